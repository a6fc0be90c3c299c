// The system debug-output channel: one line per call, whole lines even when
// several threads write at once, to standard error unless a sink is set.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

void OutputDebugLine(std::string_view text);

// A program that loads a library writing to this channel names its trace
// threshold (DEBUG_LEVEL) here, so the library's lines show only at the
// levels the program's own trace lines show.
inline constexpr const char* kTraceLevelVariable = "QENTRA_TRACE_LEVEL";
// Tests catch the channel with a sink; an empty function restores stderr.
void SetDebugOutputSink(std::function<void(const std::string&)> sink);

}  // namespace platform
