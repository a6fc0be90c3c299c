#include "usbif/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>

#include "platform/debug_out.h"
#include "platform/env.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/user_folders.h"

namespace usbif {

namespace {

constexpr int kUnread = -1000;
std::atomic<int> g_threshold{kUnread};

// The INI file of the launcher and the debugger: QTMZ71_INI_PATH (the
// launcher sets it before it loads a library), else the bare QTMZ71.INI.
int ReadThreshold() {
  std::string path = platform::ToSlashes(platform::GetEnvOr("QTMZ71_INI_PATH"));
  if (path.empty()) path = "QTMZ71.INI";
  if (path.find('/') == std::string::npos) path = platform::JoinPath(platform::ConfigFolder(), path);
  return platform::IniGetInt(path, "DIVAR_ZEM71", "DEBUG_LEVEL", 3);
}

}  // namespace

int TraceThreshold() {
  // A host that keeps a trace level of its own (the debugger's DEBUG_LEVEL)
  // hands it down, and it may change while the library is loaded.
  const char* host = std::getenv(platform::kTraceLevelVariable);
  if (host != nullptr && *host != '\0') return std::atoi(host);
  int level = g_threshold.load();
  if (level == kUnread) {
    level = ReadThreshold();
    g_threshold.store(level);
  }
  return level;
}

void SetTraceThreshold(int level) { g_threshold.store(level); }

void Trace(const char* fmt, ...) {
  if (kLibraryTraceLevel < TraceThreshold()) return;
  va_list args;
  va_start(args, fmt);
  std::string line = platform::StrVPrintf(fmt, args);
  va_end(args);
  platform::OutputDebugLine(line);
}

}  // namespace usbif
