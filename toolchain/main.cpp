// qentra-elf-gcc and qentra-elf-g++: the stand-in for the Qentra GNU tool chain.
#include <string>
#include <vector>

#include "platform/path.h"
#include "toolchain/driver.h"

int main(int argc, char** argv) {
  std::string program = argc > 0 ? platform::FileNameOf(argv[0]) : "qentra-elf-gcc";
  return toolchain::RunDriver(program, std::vector<std::string>(argv + 1, argv + argc));
}
