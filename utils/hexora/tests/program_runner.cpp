/*
 * Starts child processes for the tests and hands back their exit code and output. The ways of
 * running the converter differ only in the words placed before its arguments; all of them go
 * through Start, which prepares the environment and working folder. The runtime folder made by the
 * constructor is both passed to the child and used for the abort atom, so the atom must be added
 * before the run that should see it.
 */
#include "utils/hexora/tests/program_runner.h"

#include <stdexcept>

#include "platform/atom_table.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/user_folders.h"
#include "testing/child_run.h"

namespace hexora_test {

namespace {

// A child that never started throws, so it cannot be mistaken for one that ran and returned an
// error code.
RunResult RunChild(platform::ProcessOptions options) {
  testing_support::ChildRun run = testing_support::RunChild(std::move(options));
  if (!run.started) throw std::runtime_error(run.err);
  return {run.code, std::move(run.out), std::move(run.err)};
}

}  // namespace

// Relies on temp_ being declared before runtime_ in the class, since members are initialised in
// that order.
ProgramFolder::ProgramFolder() : runtime_(temp_.File(".runtime")) {
  platform::MakeDirectories(runtime_, 0700);
}

RunResult ProgramFolder::Run(const std::vector<std::string>& args,
                             const std::vector<std::string>& env) const {
  return Start({HEXORA_PROGRAM}, args, env);
}

RunResult ProgramFolder::RunWithin(const std::vector<std::string>& args, int seconds) const {
  return Start({"timeout", "-s", "KILL", std::to_string(seconds), HEXORA_PROGRAM}, args, {});
}

// The program and its arguments reach the shell as $0 and "$@", outside the script text, so they
// need no quoting. With 64 blocks the limit is 64 * 512 = 32768 bytes.
RunResult ProgramFolder::RunOnFullDisk(const std::vector<std::string>& args, int blocks) const {
  // An ignored SIGXFSZ stays ignored across exec.
  return Start({"/bin/sh", "-c",
                "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; exec \"$0\" \"$@\"",
                HEXORA_PROGRAM},
               args, {});
}

RunResult ProgramFolder::Start(const std::vector<std::string>& program,
                               const std::vector<std::string>& args,
                               const std::vector<std::string>& env) const {
  std::vector<std::string> block = platform::EnvironmentBlock();
  // Removed rather than emptied, because an empty value still turns the trace on.
  platform::RemoveFromBlock(block, "KIWAN_GCC_STUB_DEBUG");
  platform::SetInBlock(block, "XDG_RUNTIME_DIR", runtime_);
  platform::SetInBlock(block, "TZ", "UTC");
  // Applied after the defaults above, so a caller's entry wins over them.
  for (const std::string& e : env) {
    // Only the first '=' separates, so "A=b=c" sets A to "b=c", and "A=" sets an empty value
    // instead of removing A.
    const size_t eq = e.find('=');
    if (eq == std::string::npos)
      platform::RemoveFromBlock(block, e);
    else
      platform::SetInBlock(block, e.substr(0, eq), e.substr(eq + 1));
  }
  platform::ProcessOptions options;
  options.argv = program;
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.cwd = temp_.Path();
  options.env = block;
  return RunChild(std::move(options));
}

void ProgramFolder::AddAbortAtom() const {
  // In the session of this process, which the program inherits.
  const std::string folder = platform::JoinPath(runtime_, "qentra/" + platform::SessionKey());
  platform::MakeDirectories(folder, 0700);
  platform::AtomTable table(folder, "atoms");
  if (table.Add("IdeQnsConsoleAbortAtom") == 0) throw std::runtime_error("cannot add the atom");
}

RunResult RunTool(const std::vector<std::string>& argv) {
  platform::ProcessOptions options;
  options.argv = argv;
  return RunChild(std::move(options));
}

}  // namespace hexora_test
