// The application shell: drives a toolkit-free application object from the
// toolkit's loop. Idle calls repeat while the object reports more work (with
// a count that starts again at 0 after user input), a 200 ms timer ticks,
// user input passes the object's filter first (quiet ticks, key waits), the
// mouse wheel becomes line scrolls of the window under the cursor, and a
// middle-button press may start a pan.
#pragma once

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/timer.h>

#include <memory>

namespace gui {

enum class InputKind {
  kKeyDown,
  kKeyUp,
  kMouseMove,
  kButtonDown,
  kButtonUp,
  kWheel,
  kDoubleClick,
  kOther,
};

// What the shell drives; the program's application object behind it.
class IShellClient {
 public:
  virtual ~IShellClient() = default;
  // One idle call; nonzero when more idle work is wanted.
  virtual int Idle(int count) = 0;
  // After an idle call that wanted more: how long the shell may wait before
  // the next one because only a timed wait is pending; 0 for at once.
  virtual int IdleWaitMs() { return 0; }
  // The 200 ms timer; true when the tick made work for the idle calls (the
  // shell then asks for them; a tick that changed nothing lets the loop sleep).
  virtual bool Timer() = 0;
  // True while the object wants an idle call at every tick even when the
  // tick made no work (a window that shows what changes by itself): the
  // shell makes the call from the tick, without a pass of the toolkit's
  // idle handling (which visits every window and updates their controls).
  virtual bool IdleAtEveryTick() { return false; }
  // After a tick that made no work: true when no later tick can change
  // anything until an event comes (input, a message, work from another
  // thread), but for what the idle calls made from the ticks serve (an
  // outside program's request). The timer then ticks every
  // kRestingTimerMs, and at its own pace again from the next idle pass
  // (every event the loop hands on brings one) or WakeIdle: a program left
  // alone sleeps but for a look a second.
  virtual bool TimerMayRest() { return false; }
  // Input before the toolkit handles it; true when consumed. `key` is the
  // toolkit's key code for key input, 0 otherwise.
  virtual bool FilterInput(InputKind kind, int key) = 0;
  // Wheel conversion is on (a program setting); off leaves the wheel to
  // the toolkit.
  virtual bool WheelConversion() { return true; }
  // A middle-button press at a screen position; true when it started a pan
  // (the press is then consumed).
  virtual bool MiddleButtonDown(int /*screenX*/, int /*screenY*/) { return false; }
};

// A window that scrolls by lines when the wheel turns over it, and by
// columns when a sideways wheel does (a window without columns ignores it).
class IWheelScrollable {
 public:
  virtual ~IWheelScrollable() = default;
  virtual void WheelScrollLine(bool up) = 0;
  virtual void WheelScrollColumn(bool /*left*/) {}
};

inline constexpr int kShellTimerMs = 200;
inline constexpr int kRestingTimerMs = 1000;

// A window left work for the toolkit's next idle pass (a pane's changed
// rows to take and paint) where no pass may follow: from the application
// object's idle call that a tick of the timer made, not from an event. The
// running shell then asks for one pass as the tick ends; a pass under way,
// or one that an event brings, does the work without it.
void AskForIdlePass();

class AppShell : public wxEventFilter {
 public:
  // Hooks itself to the running application; `wheelArea` is the window
  // whose client area takes the converted wheel (the main frame).
  explicit AppShell(IShellClient& client);
  ~AppShell() override;
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;

  void SetWheelArea(wxWindow* window) { m_wheelArea = window; }
  // Starts the idle calls and the timer.
  void Start();
  // Stops both; the client is no longer called.
  void Stop();
  // Asks for an idle call soon (something arrived outside the toolkit).
  void WakeIdle();
  // Whether the timer rests (ticks slowly while the client says nothing
  // can change; for tests and benchmarks).
  bool Resting() const { return m_bResting; }

  int FilterEvent(wxEvent& event) override;

  // Whether a mouse button is held, as the press and release events that
  // reached the program say; while they say one is, the display is asked
  // too, since a release may have gone elsewhere (into a menu's grab).
  bool ButtonsDown();

  // Whether Shift and Ctrl are held, as the key and mouse events that
  // reached the program say (each carries the keys held with it): asking
  // the display instead is a round trip.
  bool ShiftHeld() const { return m_bShiftHeld; }
  bool CtrlHeld() const { return m_bCtrlHeld; }

  // Idle calls made so far (for tests and benchmarks).
  long IdleCalls() const { return m_nIdleCalls; }

 private:
  void OnIdle(wxIdleEvent& event);
  // One idle call unless one is running; true when more are wanted at once
  // (a timed wait is started for those that may wait).
  bool CallIdle();
  void OnTick(wxCommandEvent& event);
  // Ticks at the timer's own pace again after a rest.
  void ResumeTicks();
  void StartTicks(int periodMs);
  void OnWake(wxTimerEvent& event);
  friend void AskForIdlePass();
  bool RouteWheel(wxMouseEvent& event);
  void FollowButtons(const wxEvent& event, InputKind kind);
  void FollowModifiers(const wxEvent& event, InputKind kind);

  IShellClient& m_client;
  wxEvtHandler m_timerOwner;
  // The tick is a source of the toolkit's own loop rather than a toolkit
  // timer, which would ask for an idle pass (and an update of every
  // window's controls) each time it fired.
  unsigned m_tickSource = 0;
  wxTimer m_wake;
  wxWindow* m_wheelArea = nullptr;
  bool m_bRunning = false;
  bool m_bResting = false;
  // Work waits for the toolkit's idle pass since the last one.
  bool m_bPassWanted = false;
  bool m_bInIdle = false;
  int m_nIdleCount = 0;
  long m_nIdleCalls = 0;
  // The buttons held by the events seen (bit 0 left, 1 middle, 2 right).
  unsigned m_buttonsHeld = 0;
  bool m_bShiftHeld = false;
  bool m_bCtrlHeld = false;
};

}  // namespace gui
