// Runs a built program of the suite as a child and collects what it wrote.
#pragma once

#include <string>
#include <vector>

namespace utils_test {

struct ProgramRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `args` in `cwd`; standard output and standard error
// are collected apart.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd);

}  // namespace utils_test
