// What the two kinds of external-program interface share: the target facts
// they publish, a command run in capture mode, and bounded text moves
// between the debugger and a shared block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CZemApp;

namespace ext_if {

// The target's state as the blocks carry it, read together under the
// target's lock.
struct TargetFacts {
  int runState = -1;    // 0-7, -1 otherwise (or without a target)
  int traceState = -1;  // 0-2, -1 otherwise
  std::string chip;     // current chip name
};
TargetFacts ReadTargetFacts(CZemApp& app);

// Says on the console, in one line, that the interface could not be made
// and why (another user's object under its name, say); traced as well.
void ReportNotMade(const std::string& why);

// What an event changes in the blocks: everything (a program load), the
// run state, the trace state, or nothing.
enum class EventScope { kNone, kAll, kRunState, kTraceState };
EventScope ScopeOf(int code);
inline bool WritesRunState(EventScope scope) {
  return scope == EventScope::kAll || scope == EventScope::kRunState;
}
inline bool WritesTraceState(EventScope scope) {
  return scope == EventScope::kAll || scope == EventScope::kTraceState;
}

// The texts the first kind writes: "BREAK" ... "HOLDX" and "TRC_STOP" ...
// "TRC_RUN", "????" for anything else.
const char* RunStateName(int code);
const char* TraceStateName(int code);

// The loaded program's folder (with its trailing '/') and its file name
// without extension; empty when none.
std::string ProgramFolder(CZemApp& app);
std::string ProgramName(CZemApp& app);

// A command line run in capture mode: its console output, and the string
// number of the error it reported (0 for none).
struct CapturedCommand {
  std::string text;
  uint32_t error = 0;
};
CapturedCommand RunCaptured(std::string_view line);

// `text` into a field of `size` bytes, cut to size - 1 and terminated.
void PutText(char* field, size_t size, std::string_view text);
template <size_t N>
void PutText(char (&field)[N], std::string_view text) {
  PutText(field, N, text);
}
// The text of a field an outside program wrote: up to its first NUL, and
// never past size - 1 bytes, whether or not the writer terminated it.
std::string TakeText(const char* field, size_t size);

// Words of a block an outside program reads and writes while we do.
inline void StoreShared(uint32_t& word, uint32_t value) {
  std::atomic_ref<uint32_t>(word).store(value, std::memory_order_release);
}
inline void StoreShared(int32_t& word, int32_t value) {
  std::atomic_ref<int32_t>(word).store(value, std::memory_order_release);
}
inline uint32_t LoadShared(uint32_t& word) {
  return std::atomic_ref<uint32_t>(word).load(std::memory_order_acquire);
}

}  // namespace ext_if
