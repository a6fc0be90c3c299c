// Spanora elf-file-name
#include <cstdio>
#include <string>
#include <vector>

#include "platform/std_output.h"
#include "utils/spanora/spanora.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string out, err;
  const int code = spanora::RunSpanora(args, out, err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  // The report is written before this call, which receives kExitOutput as the code for output that
  // could not be written.
  return platform::FinishStandardOutput(code, spanora::kExitOutput);
}
