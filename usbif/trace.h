// Trace lines of the interface library, written to the debug-output channel.
#pragma once

namespace usbif {

void Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace usbif
