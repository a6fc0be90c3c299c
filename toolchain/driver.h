// The stand-in driver: qentra-elf-gcc and qentra-elf-g++. It preprocesses,
// checks and packs assembler sources into objects (-c), preprocesses only
// (-E), or links objects into an executable. C and C++ are refused: there
// is no compiler for the Qentra core on this platform.
#pragma once

#include <string>
#include <vector>

namespace toolchain {

// Runs one command line; the result is the program's exit code.
int RunDriver(const std::string& program, const std::vector<std::string>& args);

}  // namespace toolchain
