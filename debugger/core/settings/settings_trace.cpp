/*
 * Hands each trace line to the sink if one is set, else to the debug-output channel when its level
 * reaches the threshold.
 */
#include "debugger/core/settings/settings_trace.h"

#include <atomic>
#include <mutex>

#include "platform/debug_out.h"

namespace {
std::atomic<int> g_threshold{3};
std::mutex g_mutex;
std::function<void(int, std::string_view)> g_sink;
}  // namespace

void SettingsTrace(int level, std::string_view text) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_sink) {
      // Runs under g_mutex, so a sink must not itself trace here.
      g_sink(level, text);
      return;
    }
  }
  if (level >= g_threshold.load()) platform::OutputDebugLine(text);
}

void SetSettingsTraceThreshold(int level) { g_threshold.store(level); }

void SetSettingsTraceSink(std::function<void(int level, std::string_view text)> sink) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sink = std::move(sink);
}
