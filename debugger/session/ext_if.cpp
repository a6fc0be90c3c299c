// CreateExtIf and what both kinds of external-program interface share.
#include "debugger/session/ext_if.h"

#include <algorithm>
#include <cstring>

#include "debugger/session/ext_if_support.h"
#include "debugger/session/zem_app.h"
#include "debugger/command/console.h"
#include "debugger/command/executor.h"
#include "debugger/command/notify_codes.h"
#include "debugger/target/cio.h"

// Only the second kind is given the version, because it publishes the number in its shared block.
std::unique_ptr<CExtIf> CreateExtIf(int version, CZemApp& app) {
  switch (version) {
    case kZpiVersion1:
      return std::make_unique<CExtIf1>(app);
    case kZpiVersion2:
      return std::make_unique<CExtIf2>(app, version);
    default:
      return nullptr;
  }
}

namespace ext_if {

namespace {

// The index in this table is the run state's number, so the order must follow the target's
// numbering: 0 is BREAK, 1 is RUN.
constexpr const char* kRunStateNames[] = {"BREAK", "RUN",   "HALT",    "HOLD",
                                          "RESET", "ERROR", "RESTART", "HOLDX"};
constexpr const char* kTraceStateNames[] = {"TRC_STOP", "TRC_WAIT", "TRC_RUN"};
constexpr const char* kUnknownState = "????";

template <size_t N>
int CodeOrUnknown(uint32_t value, const char* const (&)[N]) {
  return value < N ? static_cast<int>(value) : -1;
}

template <size_t N>
const char* NameOf(int code, const char* const (&names)[N]) {
  return code >= 0 && static_cast<size_t>(code) < N ? names[code] : kUnknownState;
}

}  // namespace

void ReportNotMade(const std::string& why) {
  // One line on the console only: a trace line of the same would show
  // beside it wherever the console is the terminal.
  ::PrintConsole("External Program Interface is not available: %s\n", why.c_str());
}

// Without a target the default facts are returned. Otherwise the lock is held across all the
// reads, so that run state, trace state and chip belong to the same moment.
TargetFacts ReadTargetFacts(CZemApp& app) {
  TargetFacts facts;
  ITargetIo* target = app.m_pIo.get();
  if (target == nullptr) return facts;
  platform::ReentrantLock& lock = target->Lock();
  lock.Lock();
  facts.runState =
      CodeOrUnknown(static_cast<uint32_t>(target->ReadRunState().run_state), kRunStateNames);
  facts.traceState = CodeOrUnknown(target->TraceState(), kTraceStateNames);
  if (CIo* io = target->Io()) {
    const ChipRecord& chip = io->CurrentChip();
    // The length is bounded by the field, as a name that fills it may have no terminator. The text
    // is copied before the lock is released.
    facts.chip.assign(chip.szName, strnlen(chip.szName, sizeof chip.szName));
  }
  lock.Unlock();
  return facts;
}

// Decides which fields an event refreshes. For kNone the OnNotify methods return before they read
// the target.
EventScope ScopeOf(int code) {
  switch (code) {
    case ZN_PROGRAM_LOADED:
      return EventScope::kAll;
    case ZN_TARGET_STATE:
    case ZN_STOPPED:
    case ZN_RUNNING:
    case ZN_RESET:
      return EventScope::kRunState;
    case ZN_TRACE_CHANGED:
    case ZN_TRACE_STARTED:
      return EventScope::kTraceState;
    default:
      return EventScope::kNone;
  }
}

const char* RunStateName(int code) { return NameOf(code, kRunStateNames); }

const char* TraceStateName(int code) { return NameOf(code, kTraceStateNames); }

std::string ProgramFolder(CZemApp& app) {
  return app.m_pPrgData ? app.m_pPrgData->PathText() : std::string();
}

std::string ProgramName(CZemApp& app) {
  return app.m_pPrgData ? app.m_pPrgData->FileText() : std::string();
}

// Runs one line with the console output diverted into a buffer. Text and error are cleared first,
// so the answer holds this command's results only; the swap then leaves the console's buffer
// empty.
CapturedCommand RunCaptured(std::string_view line) {
  CConsole& console = TheConsole();
  console.m_bCapture = true;
  console.m_strCapture.clear();
  console.m_nCaptureError = 0;
  ExecuteCommand(line);
  console.m_bCapture = false;
  CapturedCommand result;
  result.text.swap(console.m_strCapture);
  result.error = static_cast<uint32_t>(console.m_nCaptureError);
  return result;
}

// Cuts the text to fit and always terminates it: a field of 8 takes 7 characters and the zero.
// Bytes behind the zero keep their old content.
void PutText(char* field, size_t size, std::string_view text) {
  if (size == 0) return;
  const size_t length = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// Another process may have filled the field without a terminator, so at most size - 1 characters
// are read.
std::string TakeText(const char* field, size_t size) {
  if (size == 0) return {};
  return std::string(field, strnlen(field, size - 1));
}

}  // namespace ext_if
