// Trace lines of the interface library, written to the debug-output channel.
#pragma once

namespace usbif {

// At trace level 1 (adapter detail): a host's trace threshold above it
// hides the line (platform::kTraceLevelVariable).
void Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace usbif
