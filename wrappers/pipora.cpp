/*
 * Hands the arguments after its own name to RunProgram as the command line and passes the
 * resulting exit code on.
 */
#include "wrappers/pipora.h"

#include <cstdio>
#include <string>
#include <vector>

#include "wrappers/tool_runner.h"

namespace wrappers {

int PiporaMain(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("PIPORA.EXE : Redirecting stderr -> stdout\n"
               "    Usage : PIPORA.EXE program [arguments]...\n"
               "    Example : PIPORA.EXE COMPRA.EXE SAMPLE.C >ERROR.LOG\n",
               stdout);
    return kExitStartFailure;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  // Needed beside the code, since a program that did run may itself exit with 255, the value a
  // failed start gives.
  bool started = false;
  int code = RunProgram(args, true, started, nullptr);
  if (!started) {
    std::printf(" \n**** Error! Program not found(%s)\n", args[0].c_str());
    return kExitStartFailure;
  }
  return code;
}

}  // namespace wrappers
