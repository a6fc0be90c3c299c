// The system debug-output channel: one line per call, whole lines even when
// several threads write at once, to standard error unless a sink is set.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

void OutputDebugLine(std::string_view text);
// Tests catch the channel with a sink; an empty function restores stderr.
void SetDebugOutputSink(std::function<void(const std::string&)> sink);

}  // namespace platform
