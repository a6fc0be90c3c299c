// The trace line of the settings readers. Every trace of this folder goes
// through this one function, so it can move onto the debugger's trace log
// in one place.
#pragma once

#include <string_view>

// Level 0 routine detail up to 3 failures; a line is written when its level
// is at least the threshold (3 unless set).
void SettingsTrace(int level, std::string_view text);
void SetSettingsTraceThreshold(int level);
