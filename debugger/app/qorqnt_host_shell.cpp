// The host as the application shell's client (gui::IShellClient): the idle
// passes, the stop polls after a start, the timer, the input filter and the
// wheel; and the session's end.
//
// After a step or run begins the host polls for the stop every 2 ms for 250
// ms, so a step's end shows at once rather than at the next timer tick; longer
// runs are left to the timer's polls. With USE_WHEEL (option W inverts it) the
// wheel scrolls the window under the cursor by lines and a middle press over a
// pane starts the wheel mark's pan (WheelMarkController); without it the
// toolkit handles both. SIGTERM and SIGHUP (the end of the session) close the
// frame without asking, saving the bars, the layout, the key table and the
// profile as a close does. The timer ticks once a second instead of five
// times while the target is stopped and nothing it looks at can change until
// the next event.
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>

#include "debugger/app/qorqnt_host.h"
#include "debugger/app/qorqnt_main_frame.h"
#include "debugger/session/batch.h"
#include "debugger/session/zem_app.h"
#include "debugger/core/settings/ini_info.h"
#include "debugger/target/cio.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/wnd_text.h"
#include "debugger/windows/wx/wheel_mark_window.h"

namespace qorqnt {

// ---- gui::IShellClient

int QorQntHost::Idle(int count) {
  if (!m_app) return 0;
  if (m_bStopNoticed.exchange(false, std::memory_order_acquire)) OnStopPoll();
  // A start made since the last pass is looked at before the events go
  // out: a single step has ended by now, so its start and its stop reach
  // the windows together and they paint once, not once for each.
  FollowRunStart();
  m_app->DeliverPostedEvents();
  const int more = m_app->OnIdle(count);
  // Starts made by this pass (a batch line); what their stop posted goes
  // out with the next pass, which is asked for.
  FollowRunStart();
  return more != 0 || m_app->PostedEventsPending() ? 1 : 0;
}

namespace {

// How often, and how long after a start, the stop is polled for: a single
// step or a short run ends well inside the span.
constexpr int kStopPollMs = 2;
constexpr std::chrono::milliseconds kStopPollSpan{250};
// How soon the end of the session looks again for a dialog's loop to end.
constexpr int kEndRetryMs = 20;

class CallbackTimer : public wxTimer {
 public:
  explicit CallbackTimer(std::function<void()> notify) : m_notify(std::move(notify)) {}
  void Notify() override { m_notify(); }

 private:
  std::function<void()> m_notify;
};

}  // namespace

void QorQntHost::FollowRunStart() {
  if (!m_app || !m_app->m_pIo || m_bClosing) return;
  const bool stopped = m_app->m_pIo->ReadRunState().Stopped();
  if (!stopped && m_bTargetStopped) {
    m_runStart = std::chrono::steady_clock::now();
    if (!m_stopPoll) m_stopPoll = std::make_unique<CallbackTimer>([this] { OnStopPoll(); });
    // A single step has usually ended already: the first look is at once.
    if (!m_stopPoll->IsRunning()) {
      OnStopPoll();
      return;
    }
  }
  m_bTargetStopped = stopped;
}

void QorQntHost::OnStopPoll() {
  if (!m_app || !m_app->m_pIo || m_bClosing) return;
  m_app->m_pIo->UpdateRunState();
  UpdateStatePanes();
  m_bTargetStopped = m_app->m_pIo->ReadRunState().Stopped();
  if (m_stopPoll && !m_bTargetStopped &&
      std::chrono::steady_clock::now() - m_runStart < kStopPollSpan)
    m_stopPoll->StartOnce(kStopPollMs);
  // What the stop posted goes out with the next idle call.
  if (m_shell) m_shell->WakeIdle();
}

void QorQntHost::EndSession() {
  if (m_frame == nullptr || m_bClosing || !m_dbgFrame) return;
  // A box or sheet waiting for an answer is cancelled; the frame closes once
  // its loop has returned, never from inside it.
  if (wxEventLoopBase::GetActive() != wxTheApp->GetMainLoop()) {
    for (wxWindow* w : wxTopLevelWindows) {
      if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog != nullptr && dialog->IsModal()) {
        dialog->EndModal(wxID_CANCEL);
      }
    }
    if (!m_endRetry) m_endRetry = std::make_unique<CallbackTimer>([this] { EndSession(); });
    m_endRetry->StartOnce(kEndRetryMs);
    return;
  }
  m_dbgFrame->Frame().OnEndSession();
}

int QorQntHost::IdleWaitMs() { return m_app && m_app->IdleOnlyWaiting() ? m_app->IdleWaitMs() : 0; }

bool QorQntHost::Timer() {
  if (!m_dbgFrame || !m_app || !m_app->m_pIo) return false;
  const auto before = m_app->m_pIo->ReadRunState();
  m_dbgFrame->Frame().OnTimer();
  UpdateStatePanes();
  if (m_helpViewer.TakeFailure()) ShowHelpNotOpened();
  // While the target runs each tick may bring a stop, output or an AFTER
  // command for the idle calls; a stopped target whose state this tick left
  // alone has nothing for them.
  const auto after = m_app->m_pIo->ReadRunState();
  return !after.Stopped() || before.run_state != after.run_state ||
         before.step_sequence != after.step_sequence;
}

bool QorQntHost::IdleAtEveryTick() {
  // An outside program's command waits in a shared block that no event
  // announces: the tick's idle pass is what finds it.
  return m_app && (PaneRepaintsAtEveryIdleTick() || (m_app->m_pExtIf && m_app->m_pExtIf->AwaitsRequests()));
}

bool QorQntHost::TimerMayRest() {
  // What a tick looks at: the run state (a stopped target whose status only
  // our own requests change shows nothing new), the form window that comes
  // forward after quiet ticks, the help viewer's outcome, the stop polls and
  // batch waits that follow a start; and panes that repaint at every tick
  // (they do it at every slow tick, with the idle pass that also serves an
  // outside program's requests).
  if (!m_app || !m_app->m_pIo || m_bClosing || m_helpViewer.Pending()) return false;
  if ((m_stopPoll && m_stopPoll->IsRunning()) || m_app->m_pBatch->Running()) return false;
  for (::CViewBas* view : m_app->m_views) {
    const auto* own = dynamic_cast<const dbgwin::CViewBas*>(view);
    const dbgwin::CWndText* pane = own != nullptr ? own->Pane() : nullptr;
    if (pane != nullptr && pane->m_nRefreshMode == 3 && !pane->RefreshShowsOnlyTargetState()) return false;
  }
  CIo* io = m_app->m_pIo->Io();
  return io != nullptr && m_app->FormPopupSettled() && io->StoppedStatusSettled();
}

bool QorQntHost::PaneRepaintsAtEveryIdleTick() const {
  // A pane that shows what may change without an event (the test listing,
  // the word space) is repainted from the idle calls, thinned while it has
  // no focus: each tick brings one of them.
  for (::CViewBas* view : m_app->m_views) {
    const auto* own = dynamic_cast<const dbgwin::CViewBas*>(view);
    if (own != nullptr && own->Pane() != nullptr && own->Pane()->m_nRefreshMode == 3) return true;
  }
  return false;
}

bool QorQntHost::FilterInput(gui::InputKind kind, int key) {
  if (!m_app) return false;
  InputKind k = InputKind::kOther;
  switch (kind) {
    case gui::InputKind::kKeyDown:
      k = InputKind::kKeyDown;
      break;
    case gui::InputKind::kKeyUp:
      k = InputKind::kKeyUp;
      break;
    case gui::InputKind::kMouseMove:
      k = InputKind::kMouseMove;
      break;
    case gui::InputKind::kButtonDown:
      k = InputKind::kButtonDown;
      break;
    case gui::InputKind::kButtonUp:
      k = InputKind::kButtonUp;
      break;
    case gui::InputKind::kWheel:
      k = InputKind::kWheel;
      break;
    case gui::InputKind::kDoubleClick:
      k = InputKind::kDoubleClick;
      break;
    default:
      break;
  }
  return m_app->PreTranslateInput(k, key == WXK_ESCAPE ? kKeyEscape : key);
}

bool QorQntHost::WheelConversion() {
  return m_app && m_app->m_pIniInfo && m_app->m_pIniInfo->m_bUseWheel != 0;
}

bool QorQntHost::MiddleButtonDown(int screenX, int screenY) {
  return WheelConversion() && m_wheelMark && m_wheelMark->OnMiddleButtonDown(screenX, screenY);
}

}  // namespace qorqnt
