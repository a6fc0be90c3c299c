/*
 * Hands an existing help file to xdg-open; true means that xdg-open was started, not that a viewer
 * has shown the page, and both failures leave a trace.
 */
#include "debugger/core/app/help_file.h"

#include "debugger/core/command/console.h"
#include "platform/file.h"
#include "platform/process.h"

bool OpenHelpFile(const std::string& path) {
  if (!platform::IsRegularFile(path)) {
    DebugTrace(3, "Help file %s not found\n", path.c_str());
    return false;
  }
  platform::ProcessOptions options;
  options.argv = {"xdg-open", path};
  platform::Process process;
  std::string error;
  if (process.Start(options, &error)) return true;
  DebugTrace(3, "Cannot start xdg-open: %s\n", error.c_str());
  return false;
}
