// Trace lines of the interface library, written to the debug-output channel
// (standard error here, which is the user's terminal). They are the suite's
// level-1 lines (open and set-up steps): shown when the DEBUG_LEVEL of the
// shared INI file the loading program reads is at most 1, as the launcher
// and the debugger filter their own lines. The callers trace the failures
// that matter at level 3 themselves.
#pragma once

namespace usbif {

inline constexpr int kLibraryTraceLevel = 1;

void Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The threshold, read once from DEBUG_LEVEL (3 without the key); tests set it.
int TraceThreshold();
void SetTraceThreshold(int level);

}  // namespace usbif
