#include "gui/app_shell.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/mousestate.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <glib.h>

#include "gui/gtk_stacking.h"
#include "gui/wheel.h"

namespace gui {

namespace {

wxDEFINE_EVENT(kEvtShellTick, wxCommandEvent);

// The shell that drives the program (one at a time).
AppShell* g_runningShell = nullptr;

gboolean ShellTick(gpointer owner) {
  // Handled as an event, so what a handler throws meets the application's
  // own handling of exceptions in its loop.
  wxCommandEvent tick(kEvtShellTick);
  static_cast<wxEvtHandler*>(owner)->SafelyProcessEvent(tick);
  return G_SOURCE_CONTINUE;
}

}  // namespace

AppShell::AppShell(IShellClient& client) : m_client(client), m_wake(&m_timerOwner) {
  m_timerOwner.Bind(kEvtShellTick, &AppShell::OnTick, this);
  m_timerOwner.Bind(wxEVT_TIMER, &AppShell::OnWake, this, m_wake.GetId());
}

AppShell::~AppShell() { Stop(); }

void AppShell::Start() {
  if (m_bRunning) return;
  m_bRunning = true;
  g_runningShell = this;
  wxEvtHandler::AddFilter(this);
  wxTheApp->Bind(wxEVT_IDLE, &AppShell::OnIdle, this);
  WakeIdle();
}

void AppShell::Stop() {
  if (!m_bRunning) return;
  m_bRunning = false;
  if (g_runningShell == this) g_runningShell = nullptr;
  if (m_tickSource != 0) g_source_remove(m_tickSource);
  m_tickSource = 0;
  m_bResting = false;
  m_wake.Stop();
  if (wxTheApp != nullptr) wxTheApp->Unbind(wxEVT_IDLE, &AppShell::OnIdle, this);
  wxEvtHandler::RemoveFilter(this);
}

void AppShell::WakeIdle() {
  if (!m_bRunning) return;
  ResumeTicks();
  wxWakeUpIdle();
}

void AppShell::ResumeTicks() {
  if (m_bRunning && (m_tickSource == 0 || m_bResting)) StartTicks(kShellTimerMs);
}

void AppShell::OnIdle(wxIdleEvent& event) {
  event.Skip();
  // Every event the loop handles, and any work posted from another thread,
  // is followed by an idle pass: whatever it changed is looked at again.
  ResumeTicks();
  if (CallIdle()) event.RequestMore();
  // The windows' own idle handling follows in this pass.
  m_bPassWanted = false;
}

void AskForIdlePass() {
  if (g_runningShell != nullptr) g_runningShell->m_bPassWanted = true;
}

bool AppShell::CallIdle() {
  // A command run from an idle call may run a nested loop (a modal box);
  // the idle calls of that loop must not re-enter the application object.
  if (!m_bRunning || m_bInIdle) return false;
  m_bInIdle = true;
  ++m_nIdleCalls;
  const int more = m_client.Idle(m_nIdleCount++);
  m_bInIdle = false;
  if (!m_bRunning || more == 0) return false;
  const int waitMs = m_client.IdleWaitMs();
  if (waitMs <= 0) return true;
  // Only a wait is pending: sleep in the toolkit's loop rather than spin.
  if (!m_wake.IsRunning()) m_wake.StartOnce(waitMs);
  return false;
}

void AppShell::OnWake(wxTimerEvent&) { WakeIdle(); }

void AppShell::OnTick(wxCommandEvent&) {
  if (!m_bRunning) return;
  // The timer may have made work for the idle calls (a run state changed);
  // while a button is held a drag may be waiting on them (a selection held
  // outside its pane scrolls at each idle call).
  if (m_client.Timer() || ButtonsDown()) {
    WakeIdle();
    return;
  }
  if (m_client.IdleAtEveryTick() && CallIdle()) {
    WakeIdle();
    return;
  }
  // A repaint the idle call asked for is taken in the toolkit's pass, which
  // nothing else may bring for a long time.
  if (m_bPassWanted) {
    m_bPassWanted = false;
    wxWakeUpIdle();
    return;
  }
  if (!m_bResting && m_client.TimerMayRest()) StartTicks(kRestingTimerMs);
}

void AppShell::StartTicks(int periodMs) {
  // Removed from inside its own call, the old source goes once it returns.
  if (m_tickSource != 0) g_source_remove(m_tickSource);
  m_tickSource = g_timeout_add(periodMs, &ShellTick, &m_timerOwner);
  m_bResting = periodMs != kShellTimerMs;
}

bool AppShell::ButtonsDown() {
  if (m_buttonsHeld == 0) return false;
  const wxMouseState state = wxGetMouseState();
  m_buttonsHeld = (state.LeftIsDown() ? 1u : 0u) | (state.MiddleIsDown() ? 2u : 0u) |
                  (state.RightIsDown() ? 4u : 0u);
  return m_buttonsHeld != 0;
}

namespace {

InputKind KindOf(wxEventType type) {
  if (type == wxEVT_KEY_DOWN) return InputKind::kKeyDown;
  if (type == wxEVT_KEY_UP) return InputKind::kKeyUp;
  if (type == wxEVT_MOTION) return InputKind::kMouseMove;
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN) {
    return InputKind::kButtonDown;
  }
  if (type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP || type == wxEVT_MIDDLE_UP) {
    return InputKind::kButtonUp;
  }
  if (type == wxEVT_MOUSEWHEEL) return InputKind::kWheel;
  if (type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DCLICK || type == wxEVT_MIDDLE_DCLICK) {
    return InputKind::kDoubleClick;
  }
  return InputKind::kOther;
}

}  // namespace

void AppShell::FollowButtons(const wxEvent& event, InputKind kind) {
  const wxEventType type = event.GetEventType();
  const auto bit = [type](wxEventType left, wxEventType middle, wxEventType right) {
    return type == left ? 1u : type == middle ? 2u : type == right ? 4u : 0u;
  };
  switch (kind) {
    case InputKind::kButtonDown:
      m_buttonsHeld |= bit(wxEVT_LEFT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN);
      break;
    case InputKind::kDoubleClick:
      m_buttonsHeld |= bit(wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DCLICK);
      break;
    case InputKind::kButtonUp:
      m_buttonsHeld &= ~bit(wxEVT_LEFT_UP, wxEVT_MIDDLE_UP, wxEVT_RIGHT_UP);
      break;
    case InputKind::kMouseMove: {
      // A motion carries the buttons held during it: a press made outside
      // the program shows here.
      const auto& mouse = static_cast<const wxMouseEvent&>(event);
      m_buttonsHeld = (mouse.LeftIsDown() ? 1u : 0u) | (mouse.MiddleIsDown() ? 2u : 0u) |
                      (mouse.RightIsDown() ? 4u : 0u);
      break;
    }
    default: break;
  }
}

void AppShell::FollowModifiers(const wxEvent& event, InputKind kind) {
  if (kind == InputKind::kKeyDown || kind == InputKind::kKeyUp) {
    const auto& key = static_cast<const wxKeyEvent&>(event);
    m_bShiftHeld = key.ShiftDown();
    m_bCtrlHeld = key.ControlDown();
    // A modifier's own press or release may come with the keys held
    // before it.
    const bool down = kind == InputKind::kKeyDown;
    if (key.GetKeyCode() == WXK_SHIFT) m_bShiftHeld = down;
    if (key.GetKeyCode() == WXK_CONTROL) m_bCtrlHeld = down;
  } else if (kind != InputKind::kOther) {
    const auto& mouse = static_cast<const wxMouseEvent&>(event);
    m_bShiftHeld = mouse.ShiftDown();
    m_bCtrlHeld = mouse.ControlDown();
  }
}

bool AppShell::RouteWheel(wxMouseEvent& event) {
  if (m_wheelArea == nullptr || !m_client.WheelConversion()) return false;
  if (event.MiddleIsDown()) return false;
  const wxPoint screen = wxGetMousePosition();
  const wxRect area(m_wheelArea->ClientToScreen(wxPoint(0, 0)), m_wheelArea->GetClientSize());
  if (!area.Contains(screen)) return false;
  // The wheel is consumed over the main window; the window under the cursor
  // (or the nearest of its parents that scrolls by lines) gets the lines.
  // The background of the window area has none, so nothing happens there.
  // The window the turn came to is the one under the cursor: a search by
  // the point would stop at any other top-level window there (a box that
  // a window is stacked over, say).
  const WheelLines lines = WheelToLines(event.GetWheelRotation());
  auto* under = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (under == nullptr) under = wxFindWindowAtPoint(screen);
  for (wxWindow* w = under; w != nullptr && w != m_wheelArea; w = w->GetParent()) {
    if (auto* target = dynamic_cast<IWheelScrollable*>(w)) {
      // A sideways turn to the right has a positive distance.
      const bool sideways = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL;
      for (int i = 0; i < lines.count; ++i) {
        if (sideways) target->WheelScrollColumn(!lines.up);
        else target->WheelScrollLine(lines.up);
      }
      break;
    }
  }
  return true;
}

int AppShell::FilterEvent(wxEvent& event) {
  if (!m_bRunning) return Event_Skip;
  const wxEventType type = event.GetEventType();
  const InputKind kind = KindOf(type);
  // The menu bar has the keys only while one of its menus is open: they
  // are the menu's before they are the frame's accelerators.
  if (type == wxEVT_CHAR_HOOK && dynamic_cast<wxMenuBar*>(event.GetEventObject()) != nullptr &&
      TakeMenuBarKey(static_cast<wxWindow*>(event.GetEventObject()), static_cast<wxKeyEvent&>(event))) {
    return Event_Processed;
  }
  if (kind == InputKind::kOther) return Event_Skip;
  FollowButtons(event, kind);
  FollowModifiers(event, kind);
  // New input starts the idle count again, as a message loop does.
  if (kind != InputKind::kMouseMove) m_nIdleCount = 0;
  int key = 0;
  if (kind == InputKind::kKeyDown || kind == InputKind::kKeyUp) {
    key = static_cast<wxKeyEvent&>(event).GetKeyCode();
  }
  if (m_client.FilterInput(kind, key)) return Event_Processed;
  WakeIdle();
  if (type == wxEVT_MOUSEWHEEL) {
    if (RouteWheel(static_cast<wxMouseEvent&>(event))) return Event_Processed;
  } else if (type == wxEVT_MIDDLE_DOWN) {
    const wxPoint screen = wxGetMousePosition();
    if (m_client.MiddleButtonDown(screen.x, screen.y)) return Event_Processed;
  }
  return Event_Skip;
}

}  // namespace gui
