/*
 * Turns a run or trace state number into its text by indexing a table, with null past the table's
 * end.
 */
#include "debugger/session/frame/status_texts.h"

#include <iterator>

namespace {

// Indexed by the state value itself, so order matters: 2 gives "CPU HALT", 8 gives null.
constexpr const char* kRunStateTexts[] = {
    "CPU BREAK", "CPU RUN",   "CPU HALT",    "CPU HOLD",
    "CPU RESET", "CPU ERROR", "CPU RESTART", "CPU HOLDX",
};
constexpr const char* kTraceStateTexts[] = {"TRACE STOP", "TRACE WAIT", "TRACE RUN"};

}  // namespace

const char* RunStatePaneText(uint32_t runState) {
  return runState < std::size(kRunStateTexts) ? kRunStateTexts[runState] : nullptr;
}

const char* TraceStatePaneText(uint32_t traceState) {
  return traceState < std::size(kTraceStateTexts) ? kTraceStateTexts[traceState] : nullptr;
}
