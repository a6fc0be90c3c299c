// Vectora CPU-type output.S input.elf...
#include <cstdio>
#include <string>
#include <vector>

#include "platform/path.h"
#include "utils/vectora/vectora.h"

// Hands the arguments and the program's folder to the generator, then prints the collected
// messages; a POSIX shell sees -1 as 255.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string err;
  const int code = vectora::RunVectora(args, platform::ProgramFolder(), err);
  std::fputs(err.c_str(), stderr);
  return code;
}
