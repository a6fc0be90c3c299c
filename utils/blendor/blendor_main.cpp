// Blendor: merges pieces of memory images, one command per argument.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/std_output.h"
#include "utils/blendor/blendor.h"

int main(int argc, char** argv) {
  blendor::Console console{
      [](const std::string& s) { platform::WriteStandardOutput(s); },
      [](const std::string& s) {
        std::fputs(s.c_str(), stderr);
        std::fflush(stderr);
      },
      [] { return platform::StandardOutputError(); }};
  blendor::Blendor tool(std::move(console));
  const int result = tool.Run(std::vector<std::string>(argv + 1, argv + argc));
  if (result != 0) {
    platform::CloseStandardOutput();
    return blendor::ExitStatus(result);
  }
  // Lost only at the close: the last command's output did not arrive.
  return platform::FinishStandardOutput(0, blendor::ExitStatus(argc - 1));
}
