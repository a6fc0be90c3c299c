#include "wrappers/tool_runner.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/atom_table.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/std_output.h"

namespace wrappers {

bool VerboseFromEnvironment() { return platform::GetEnv("KIWAN_GCC_STUB_DEBUG").has_value(); }

bool AbortRequested() { return platform::GlobalFindAtom("IdeQnsConsoleAbortAtom") != 0; }

bool ReportAbort() {
  if (!AbortRequested()) return false;
  std::fputs("** Program Aborted!\n", stdout);
  return true;
}

std::string GetOwnDirectory(bool verbose) {
  std::string own = platform::ProgramFolder();
  if (own.empty() || own.back() != '/') own.push_back('/');
  if (verbose) std::printf("Own Directory : %s\n", own.c_str());
  return own;
}

bool ToolRunner::AddItem(std::string item) {
  if (items_.size() >= max_items_) {
    overflowed_ = true;
    return false;
  }
  length_sum_ += item.size();
  items_.push_back(std::move(item));
  return true;
}

std::string ToolRunner::CommandLine() const {
  std::string line;
  for (const std::string& item : items_) {
    if (!line.empty()) line.push_back(' ');
    line += '"' + item + '"';
  }
  return line;
}

int ToolRunner::RunToolChain() const {
  if (items_.empty()) return kExitStartFailure;
  if (verbose) {
    std::printf("%s\n", CommandLine().c_str());
  }
  bool started = false;
  int code = RunProgram(items_, pipe_mode, started, nullptr);
  if (!started) {
    std::fprintf(stderr, "ERROR : Fail to execute %s\n", items_[0].c_str());
    return kExitStartFailure;
  }
  return code;
}

void PipeReader(int fd) {
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::string text;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] != '\r') text.push_back(buf[i]);
    }
    // Drained to the end even when the output is lost, so the child never
    // blocks; the caller checks the output at its end.
    platform::WriteStandardOutput(text);
  }
}

int RunProgram(const std::vector<std::string>& argv, bool piped, bool& started,
               std::string* error) {
  // Our own output so far must come before the child's.
  std::fflush(stdout);
  std::fflush(stderr);
  platform::ProcessOptions options;
  options.argv = argv;
  // The child stays in our process group, so stopping the build (a signal
  // to make's group) reaches the tool too.
  options.new_process_group = false;
  if (piped) {
    options.out = platform::StreamMode::kPipe;
    options.err = platform::StreamMode::kStdout;
  }
  platform::Process child;
  started = child.Start(options, error);
  if (!started) return kExitStartFailure;
  if (piped) PipeReader(child.StdoutFd());
  std::optional<int> code = child.Wait();
  return code ? *code : kExitStartFailure;
}

}  // namespace wrappers
