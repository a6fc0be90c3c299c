// Arbolin: explains why library members were linked into a program.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/std_output.h"
#include "utils/arbolin/arbolin.h"

int main(int argc, char** argv) {
  const int code = arbolin::RunArbolin(
      std::vector<std::string>(argv + 1, argv + argc),
      [](const std::string& s) { platform::WriteStandardOutput(s); },
      [](const std::string& s) {
        std::fwrite(s.data(), 1, s.size(), stderr);
        std::fflush(stderr);
      });
  // The report on the console is the output: losing it is the output's code.
  return platform::FinishStandardOutput(code, 2);
}
