// The trace line of the settings readers. Every trace of this folder goes
// through this one function, so the application can send it to the
// debugger's trace log in one place.
#pragma once

#include <functional>
#include <string_view>

// Level 0 routine detail up to 3 failures. Without a sink a line goes to the
// debug-output channel when its level is at least the threshold (3 unless set).
void SettingsTrace(int level, std::string_view text);
void SetSettingsTraceThreshold(int level);
// Takes every line instead (the sink applies its own threshold); an empty
// function restores the debug-output channel.
void SetSettingsTraceSink(std::function<void(int level, std::string_view text)> sink);
