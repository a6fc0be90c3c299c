#include "debugger/core/settings/settings_trace.h"

#include <atomic>

#include "platform/debug_out.h"

namespace {
std::atomic<int> g_threshold{3};
}

void SettingsTrace(int level, std::string_view text) {
  if (level >= g_threshold.load()) platform::OutputDebugLine(text);
}

void SetSettingsTraceThreshold(int level) { g_threshold.store(level); }
