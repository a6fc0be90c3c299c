// Trace lines of the interface library, written to the debug-output channel
// (standard error here, which is the user's terminal). They are the suite's
// level-1 lines (open and set-up steps): shown when the loading program's
// trace threshold is at most 1, as the launcher and the debugger filter
// their own lines. The threshold is the one a host hands down
// (platform::kTraceLevelVariable), else the DEBUG_LEVEL of the shared INI
// file. The callers trace the failures that matter at level 3 themselves.
#pragma once

namespace usbif {

inline constexpr int kLibraryTraceLevel = 1;

void Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The threshold: the host's, else read once from DEBUG_LEVEL (3 without the
// key); tests set the latter.
int TraceThreshold();
void SetTraceThreshold(int level);

}  // namespace usbif
