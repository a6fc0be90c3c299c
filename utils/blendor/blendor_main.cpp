// Blendor: merges pieces of memory images, one command per argument.
#include <cstdio>
#include <string>
#include <vector>

#include "utils/blendor/blendor.h"

int main(int argc, char** argv) {
  blendor::Console console{
      [](const std::string& s) {
        std::fputs(s.c_str(), stdout);
        std::fflush(stdout);
      },
      [](const std::string& s) {
        std::fputs(s.c_str(), stderr);
        std::fflush(stderr);
      }};
  blendor::Blendor tool(std::move(console));
  return blendor::ExitStatus(tool.Run(std::vector<std::string>(argv + 1, argv + argc)));
}
