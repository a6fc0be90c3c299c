// The panel emulator's link to the running debugger, without windows: it
// finds the debugger's window, subscribes for the display memory every so
// many 100 ms ticks, takes the records the debugger answers with (only from
// the window it subscribed to, bounded by their length), and sends the
// debugger run commands. Everything runs on the user-interface thread; the
// program calls OnTimer, OnIdle and OnWindowMessage.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "debugger/target/panel_data.h"
#include "panel/db/panel_db.h"
#include "panel/doc/panel_doc.h"
#include "platform/desktop.h"
#include "platform/window_message.h"

namespace segmo {

inline constexpr const char* kSegmoWindowClass = "KiwanVavZemSegmoClass";
inline constexpr const char* kDebuggerWindowClass = "KiwanVavZemDebuggerClass";
inline constexpr int kLinkTimerMs = 100;
inline constexpr size_t kDisplayDataBytes = 16384;
// The record is the debugger's (debugger/target/panel_data.h); the emulator
// keeps 16 KB of its data.
inline constexpr size_t kRecordHeaderBytes = sizeof(PanelDataRecordHeader);
inline constexpr size_t kChipNameBytes = kPanelChipNameBytes;
// How long one message to the debugger may take before it counts as lost:
// the debugger's handlers only queue what they get, so this is generous.
inline constexpr int kSendTimeoutMs = 2000;

// Countdown ticks after a record, by update rate (Hi, Middle, Low).
int TicksAfterRecord(int32_t rate);
// "BREAK" ... "HOLDX" for 0-7, empty for other values.
const char* RunStateName(int32_t state);

class CDebuggerLink {
 public:
  CDebuggerLink(platform::Desktop& desktop, const paneldb::CPanelDatabase& db);

  // The emulator's own window: sent with every message and subscribed.
  void SetOwnWindow(platform::WindowHandle own) { own_ = own; }
  // The document's update rate, read when a record arrives.
  void SetUpdateRate(int32_t rate) { rate_ = rate; }

  // Timer 1, every 100 ms.
  void OnTimer() { --countdown_; }
  // The idle pass: a request once the countdown has run out.
  void OnIdle();
  // A message to the emulator's window; records of the debugger are taken.
  int64_t OnWindowMessage(const platform::WindowMessage& message);
  // Finds the debugger and sends it a command line; false when there is none.
  bool SendCommand(std::string_view text);

  bool Active() const { return active_; }
  bool DebuggerPresent();
  // Set by a change of the link, the chip, the run state or the data.
  bool TakeRedraw() {
    const bool r = redraw_;
    redraw_ = false;
    return r;
  }
  // One line to show when the link was made or lost; empty when nothing new.
  std::string TakeNotice() {
    std::string n;
    n.swap(notice_);
    return n;
  }
  // Status pane 1002: "Inactive", or the chip and run state.
  std::string LinkPaneText() const;
  DisplayState Display() const;
  const std::string& ReportedChipName() const { return reported_name_; }
  const paneldb::CChipDB* ReportedChip() const { return reported_chip_; }
  int32_t RunState() const { return run_state_; }
  int Countdown() const { return countdown_; }
  bool DataValid() const { return data_valid_; }
  // Records taken and refused so far (for tests and the benchmark).
  long RecordsTaken() const { return records_taken_; }
  long RecordsRefused() const { return records_refused_; }

 private:
  void RequestDebuggerData();
  void LoseLink(const char* why);
  platform::WindowHandle FindDebugger();
  bool StorePanelData(const platform::WindowMessage& message);

  platform::Desktop& desktop_;
  const paneldb::CPanelDatabase& db_;
  platform::WindowHandle own_ = 0;
  platform::WindowHandle debugger_ = 0;  // the window subscribed to
  pid_t debugger_pid_ = 0;
  int32_t rate_ = kRateMiddle;
  int countdown_ = 0;
  bool redraw_ = false;
  bool active_ = false;
  std::string reported_name_ = "Unknown";
  const paneldb::CChipDB* reported_chip_ = nullptr;
  int32_t run_state_ = 0;
  bool data_valid_ = false;
  std::array<uint8_t, kDisplayDataBytes> data_{};
  std::array<uint8_t, kDisplayDataBytes> second_{};  // kind 2: kept, not used
  std::string notice_;
  long records_taken_ = 0;
  long records_refused_ = 0;
};

// The emulator's idle pass over the link: a request once the countdown has
// run out, and the document lit anew from the link's last record when the
// record changed the link, the chip, the run state or the data (in
// emulation mode; hint 1, the background kept). True when it refreshed.
bool FollowDebugger(CDebuggerLink& link, CSegmoDoc& doc);

}  // namespace segmo
