// Arbolin: explains why library members were linked into a program.
#include <cstdio>
#include <string>
#include <vector>

#include "utils/arbolin/arbolin.h"

int main(int argc, char** argv) {
  auto print = [](std::FILE* stream) {
    return [stream](const std::string& s) {
      std::fwrite(s.data(), 1, s.size(), stream);
      std::fflush(stream);
    };
  };
  return arbolin::RunArbolin(std::vector<std::string>(argv + 1, argv + argc), print(stdout),
                             print(stderr));
}
