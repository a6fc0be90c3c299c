// Runs a console tool of the tool folder for an end-to-end test: in the
// test's folder, with a private runtime folder (no other run's build abort
// atom reaches it) and without the verbose switch unless `env` sets it.
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/path.h"
#include "testing/child_run.h"
#include "testing/temp_folder.h"

namespace e2e_test {

// `env` entries are "NAME=value"; `stdout_to` sends standard output to that
// file instead of the test's pipe (the shell only redirects: the tool gets
// its arguments as a vector).
inline testing_support::ChildRun RunSuiteTool(const testing_support::TempFolder& folder,
                                              const std::string& tool,
                                              const std::vector<std::string>& args,
                                              const std::vector<std::string>& env = {},
                                              const std::string& stdout_to = {}) {
  const std::string runtime = folder.File(".runtime");
  platform::MakeDirectories(runtime, 0700);
  std::vector<std::string> block = platform::EnvironmentBlock();
  platform::RemoveFromBlock(block, "KIWAN_GCC_STUB_DEBUG");
  platform::SetInBlock(block, "XDG_RUNTIME_DIR", runtime);
  for (const std::string& e : env)
    platform::SetInBlock(block, e.substr(0, e.find('=')), e.substr(e.find('=') + 1));
  platform::ProcessOptions options;
  const std::string program = platform::JoinPath(QENTRA_SUITE_FOLDER, tool);
  if (stdout_to.empty())
    options.argv = {program};
  else
    options.argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >" + stdout_to, program};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.cwd = folder.Path();
  options.env = block;
  return testing_support::RunChild(std::move(options));
}

}  // namespace e2e_test
