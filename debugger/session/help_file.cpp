/*
 * Starts the desktop's opener on a file without waiting for it, and lets the caller poll later for
 * a failed exit.
 */
#include "debugger/session/help_file.h"

#include "debugger/command/console.h"
#include "platform/file.h"

bool HelpViewer::Open(const std::string& path) {
  if (!platform::IsRegularFile(path)) {
    DebugTrace(3, "Help file %s not found\n", path.c_str());
    return false;
  }
  platform::ProcessOptions options;
  options.argv = {"xdg-open", path};
  options.in = platform::StreamMode::kNull;
  platform::Process process;
  std::string error;
  if (!process.Start(options, &error)) {
    DebugTrace(3, "Cannot start xdg-open: %s\n", error.c_str());
    return false;
  }
  // A viewer still running from before is left to its background waiter.
  m_process = std::move(process);
  return true;
}

bool HelpViewer::TakeFailure() {
  if (!m_process.Started() || m_process.Running()) return false;
  // A missing exit code counts as success.
  const int code = m_process.ExitCode().value_or(0);
  // Resetting the process makes Pending() false, so one outcome is reported at most once.
  m_process = platform::Process();
  if (code == 0) return false;
  DebugTrace(3, "xdg-open ended with %d\n", code);
  return true;
}
