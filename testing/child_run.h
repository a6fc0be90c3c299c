// Runs a program to its end for a test, with its standard output and
// standard error collected apart. Both pipes are drained together, so a
// child that writes much to one never stalls while the other is read.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"

namespace testing_support {

struct ChildRun {
  bool started = false;
  int code = -1;  // the exit code, or 128 + the signal that ended it
  std::string out;
  std::string err;  // when the program could not start: the reason
};

// Standard input comes from /dev/null; `options`' stream modes are replaced.
ChildRun RunChild(platform::ProcessOptions options);
// Runs `program` with `args` in the folder `cwd`.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const std::string& cwd);

}  // namespace testing_support
