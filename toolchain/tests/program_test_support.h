// Running the installed stand-in driver (and readelf) from the tests.
#pragma once

#include <string>
#include <vector>

namespace toolchain_test {

struct RunResult {
  int code = -1;
  std::string output;  // standard output and standard error together
};

// Runs `argv` in `cwd` with extra "NAME=value" environment entries.
RunResult RunProgram(std::vector<std::string> argv, const std::string& cwd,
                     const std::vector<std::string>& env = {});

// The installed driver: <suite>/H-x86_64-pc-linux-gnu/bin/<name>.
std::string ToolchainProgram(const std::string& name = "qentra-elf-gcc");
// A file of the source tree.
std::string SourcePath(const std::string& relative);

// A chip option object: an ELF relocatable with a 256-byte .user_option
// holding "CHIPINFORMATION" and `chip`.
std::string OptionObject(const std::string& chip);

}  // namespace toolchain_test
