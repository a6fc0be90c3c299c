/*
 * Keeps a subscription to the debugger's window alive and holds the latest record it sent. OnTimer
 * counts down, OnIdle sends the requests, and the answers come back through OnWindowMessage into
 * StorePanelData, which sets redraw_ when something visible changed. FollowDebugger then hands the
 * stored state to the document. The own window must be set before the first request, because its
 * handle is what the debugger is told to answer to.
 */
#include "panel/link/debugger_link.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <strings.h>

namespace segmo {

namespace {

constexpr uint64_t kCommandKind = kPanelCommandRequest;
constexpr uint64_t kDisplayKind = kPanelDataRequest;  // also the answer's kind
constexpr uint64_t kSecondKind = 2;
// Ticks to the next request when the debugger did not answer (5 s) or is
// not there (1.1 s).
constexpr int kNoAnswerTicks = 50;
constexpr int kNoDebuggerTicks = 10;

// Low byte first whatever the host's byte order: 0x01020304 is sent as 04 03 02 01.
std::string HandleBytes(platform::WindowHandle h) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(h >> (8 * i));
  return b;
}

}  // namespace

int TicksAfterRecord(int32_t rate) {
  switch (rate) {
    case kRateHi: return 0;
    case kRateLow: return 10;
    default: return 4;
  }
}

const char* RunStateName(int32_t state) {
  static constexpr const char* kNames[] = {"BREAK", "RUN", "HALT", "HOLD", "RESET", "ERROR", "RESTART", "HOLDX"};
  return state >= 0 && state < 8 ? kNames[state] : "";
}

CDebuggerLink::CDebuggerLink(platform::Desktop& desktop, const paneldb::CPanelDatabase& db)
    : desktop_(desktop), db_(db) {}

platform::WindowHandle CDebuggerLink::FindDebugger() {
  // Only this user's windows are listed; another user's cannot be found.
  return desktop_.FindWindow(kDebuggerWindowClass);
}

bool CDebuggerLink::DebuggerPresent() { return FindDebugger() != 0; }

void CDebuggerLink::OnIdle() {
  // The count has to fall below zero, so a start value of n means a request on tick n + 1: 50
  // gives 51 ticks, 10 gives 11 and 0 gives 1.
  if (countdown_ < 0) {
    // Set before the request, since LoseLink or a record handled during the sends puts in a
    // shorter wait that must not be overwritten.
    countdown_ = kNoAnswerTicks;
    RequestDebuggerData();
  }
}

void CDebuggerLink::LoseLink(const char* why) {
  // Notice and redraw come only when a working link is lost, not on each failed look-up after
  // that.
  if (active_) {
    active_ = false;
    redraw_ = true;
    notice_ = why;
  }
  data_valid_ = false;
  data_.fill(0);
  second_.fill(0);
  debugger_ = 0;
  debugger_pid_ = 0;
  countdown_ = kNoDebuggerTicks;
}

void CDebuggerLink::RequestDebuggerData() {
  const platform::WindowHandle found = FindDebugger();
  if (found == 0) {
    LoseLink("The debugger has ended; the panel is dark.");
    return;
  }
  // The new window is stored before the sends, so that a record arriving during them already
  // passes the check in StorePanelData.
  if (found != debugger_) {
    const auto info = desktop_.GetWindowInfo(found);
    debugger_pid_ = info ? info->pid : 0;
    debugger_ = found;
  }
  // Request 2 is subscribed as the debugger expects, then request 1, whose
  // answer comes later as a record of its own.
  const std::string me = HandleBytes(own_);
  // The second send is skipped if the first fails. A failure while the window still exists keeps
  // the link, and the request is repeated when the countdown runs out.
  const bool sent = desktop_.SendCopyData(found, own_, kSecondKind, me, kSendTimeoutMs).has_value() &&
                    desktop_.SendCopyData(found, own_, kDisplayKind, me, kSendTimeoutMs).has_value();
  // A window that went away between the look-up and the send is missing.
  if (!sent && !desktop_.IsWindow(found)) LoseLink("The debugger has ended; the panel is dark.");
}

int64_t CDebuggerLink::OnWindowMessage(const platform::WindowMessage& message) {
  if (!message.has_copy_data) return 0;
  if (StorePanelData(message)) {
    ++records_taken_;
  } else {
    ++records_refused_;
  }
  return 1;
}

bool CDebuggerLink::StorePanelData(const platform::WindowMessage& m) {
  if (m.copy_kind != kDisplayKind && m.copy_kind != kSecondKind) return false;
  // Records only from the debugger window subscribed to, and whole.
  if (debugger_ == 0 || m.wparam != debugger_) return false;
  if (debugger_pid_ != 0 && m.sender_pid != 0 && m.sender_pid != debugger_pid_) return false;
  // The name and run state are read from the header, and the size subtraction below would wrap
  // around on a shorter record.
  if (m.copy_data.size() < kRecordHeaderBytes) return false;
  countdown_ = TicksAfterRecord(rate_);
  std::array<uint8_t, kDisplayDataBytes>& target = m.copy_kind == kDisplayKind ? data_ : second_;
  if (m.copy_kind == kDisplayKind) data_valid_ = true;
  if (!active_) {
    active_ = true;
    redraw_ = true;
    notice_ = "Linked to the debugger.";
  }
  const char* bytes = m.copy_data.data();
  // A name that fills its field has no NUL, so the length is bounded by the field.
  const std::string name(bytes, strnlen(bytes, kChipNameBytes));
  if (strncasecmp(name.c_str(), reported_name_.c_str(), kChipNameBytes) != 0) {
    reported_name_ = name;
    reported_chip_ = db_.FindByChipList(reported_name_, true);
    redraw_ = true;
  }
  int32_t state;
  std::memcpy(&state, bytes + offsetof(PanelDataRecordHeader, nRunState), sizeof state);
  if (state != run_state_) {
    run_state_ = state;
    redraw_ = true;
  }
  // Only the bytes sent are compared and copied: a record with 8 data bytes updates 0 to 7 and
  // leaves the rest as it was. Data beyond kDisplayDataBytes is cut.
  const size_t n = std::min(m.copy_data.size() - kRecordHeaderBytes, kDisplayDataBytes);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes + kRecordHeaderBytes);
  if (!std::equal(data, data + n, target.begin())) {
    std::copy(data, data + n, target.begin());
    redraw_ = true;
  }
  return true;
}

bool CDebuggerLink::SendCommand(std::string_view text) {
  const platform::WindowHandle found = FindDebugger();
  // Looks the window up afresh, so a command needs no active link.
  if (found == 0) return false;
  std::string record(text);
  record.push_back('\0');
  return desktop_.SendCopyData(found, own_, kCommandKind, record, kSendTimeoutMs).has_value();
}

std::string CDebuggerLink::LinkPaneText() const {
  if (!active_) return "Inactive";
  return reported_name_ + "/" + RunStateName(run_state_);
}

DisplayState CDebuggerLink::Display() const {
  // The span points into data_ rather than at a copy, so it must not outlive the link, and later
  // records show through it.
  return DisplayState{reported_chip_, run_state_, std::span<const uint8_t>(data_.data(), data_.size())};
}

bool FollowDebugger(CDebuggerLink& link, CSegmoDoc& doc) {
  link.SetUpdateRate(doc.rate);
  link.OnIdle();
  // Taking the flag clears it even when the document is not in emulation mode; the state is still
  // handed over below, but nothing is relit.
  if (!link.TakeRedraw()) return false;
  doc.SetDisplayState(link.Display());
  if (!doc.valid || doc.mode != kEmulation) return false;
  doc.RefreshPanel(1);
  return true;
}

}  // namespace segmo
