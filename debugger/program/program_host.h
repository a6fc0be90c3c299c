// What the program-data object reaches of the rest of the debugger: the
// event broadcast, the application's recent files, external command and
// AFTER queue, the batch files' wait, the target reset, message boxes and
// the command executor. The application implements it; tests record it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "debugger/command/notify_codes.h"

class IProgramHost {
 public:
  virtual ~IProgramHost() = default;
  // Posts an event to every window (delivered later, in order).
  virtual void Broadcast(NotifyCode event, intptr_t lParam) = 0;
  virtual void AddRecentFile(const std::string& path) = 0;
  // Queues the AFTER command registered for the LOAD event.
  virtual void QueueAfterLoad() = 0;
  // The running batch file, if any, waits until the target is stopped.
  virtual void WaitUntilStopped() = 0;
  // Puts the target into reset (reset asserted, run state RESET).
  virtual void ResetTarget() = 0;
  // The command the next idle step runs.
  virtual void SetExternalCommand(const std::string& text) = 0;
  // Runs a command line at once.
  virtual void ExecuteCommand(const std::string& text) = 0;
  // Whether the debugger has windows of that kind at all (the console has
  // none, so a line meant for its CODE window would only be refused).
  virtual bool HasWindowKind(const std::string& /*kind*/) { return true; }
  virtual void MessageBox(const std::string& text) = 0;
};

// The settings the program load reads.
struct ProgramSettings {
  ProgramSettings() = default;
  ProgramSettings(bool optionO, std::string iniPath)
      : option_o(optionO), ini_path(std::move(iniPath)) {}

  bool option_o = false;  // command-line option O
  std::string ini_path;   // the INI file LAST_CHIP is written to; none when empty
  // SOURCE_DIRECTORY1... in order, '$' already replaced by the program folder.
  std::vector<std::string> source_dirs;
  bool net_copy = false;  // NET_COPY: read every source file's text at load
  // Where a recorded path's drive ("d:", "/cygdrive/d/") or leading '/' is
  // looked for. This system has one root for all drives.
  std::string drive_root = "/";
};
