// The application's switchboard: the view list in Z order, the event
// broadcast with its sent and posted delivery, and the AFTER command.
#include <algorithm>

#include "debugger/session/zem_app.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/notify_codes.h"

void CZemApp::RebuildViewList() {
  const int before = m_nViews;
  m_views.clear();
  m_docs.clear();
  m_pFormFrame = nullptr;
  for (const FrameEntry& entry : m_host.Windows().FramesTopFirst()) {
    if (entry.is_form && m_pFormFrame == nullptr) {
      m_pFormFrame = entry.frame;
      m_nQuietTicks = 0;
    }
    if (entry.view == nullptr) continue;
    m_views.push_back(entry.view);
    m_docs.push_back(entry.document);
  }
  m_nViews = static_cast<int>(m_views.size());
  if (m_nViews != before) m_bRenumberTitles = 1;
}

bool CZemApp::ViewAlive(CViewBas* view) {
  return std::find(m_views.begin(), m_views.end(), view) != m_views.end();
}

void CZemApp::ViewDestroyed(CViewBas* view) {
  std::erase_if(m_posted, [view](const PostedEvent& e) { return e.view == view; });
  auto it = std::find(m_views.begin(), m_views.end(), view);
  if (it == m_views.end()) return;
  m_docs.erase(m_docs.begin() + (it - m_views.begin()));
  m_views.erase(it);
}

void CZemApp::Notify(int code, intptr_t lParam, bool synchronous, CViewBas* sender) {
  if (synchronous) {
    // A view may close while it handles the event: each is checked first.
    const std::vector<CViewBas*> views = m_views;
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
      if (*it != sender && ViewAlive(*it)) (*it)->OnNotify(code, lParam);
    }
  } else {
    const bool wasEmpty = m_posted.empty();
    for (CViewBas* view : m_views) {
      if (view != sender) m_posted.push_back({view, code, lParam});
    }
    if (wasEmpty && !m_posted.empty()) m_host.PostedEventsWaiting();
  }

  m_pPrgData->Notify(code, lParam);
  m_pPrgData->NotifyProviders(code, lParam);
  if (code == ZN_PROGRAM_LOADED) {
    const int comparison = static_cast<int>(lParam);
    if (m_fnRestoreBreakConditions) m_fnRestoreBreakConditions(comparison);
    if (m_fnRestoreBreakpoints) m_fnRestoreBreakpoints(comparison);
    if (m_pIo) {
      platform::ReentrantLock& lock = m_pIo->Lock();
      lock.Lock();
      m_pIo->UpdateFlashAfterLoad();
      lock.Unlock();
    }
  }
  m_pExtIf->Notify(code);
}

int CZemApp::DeliverPostedEvents() {
  int delivered = 0;
  // Events posted while one is handled join the end of the queue and arrive
  // in the same pass, as a message loop empties its queue before idling.
  while (!m_posted.empty()) {
    PostedEvent event = m_posted.front();
    m_posted.pop_front();
    if (!ViewAlive(event.view)) continue;
    event.view->OnNotify(event.code, event.lParam);
    ++delivered;
  }
  return delivered;
}

namespace {

struct AfterEventRow {
  const char* name;
  int first;
  int last;
};

// The event names in the order they are tried, and the slots each fills.
const AfterEventRow kAfterEvents[] = {
    {"ALL", 1, 9},   {"RESET", 1, 1}, {"EXCEPTION", 2, 2}, {"HBP", 3, 3},
    {"SBP", 4, 4},   {"STOP", 1, 5},  {"LOAD", 6, 6},
};

}  // namespace

int CZemApp::AfterCommand(CDialogCommand& command) {
  const bool clear = command.Match(1, "CLEAR") != 0;
  const AfterEventRow* event = nullptr;
  for (const AfterEventRow& row : kAfterEvents) {
    const int r = clear ? command.Match(2, row.name) : command.Match(1, row.name);
    if (clear ? r == -1 : r != 0) {
      event = &row;
      break;
    }
  }
  if (event == nullptr) return 0;
  std::string text;
  // A command with blanks must come as one quoted token.
  if (!clear && command.Match(2, "%s", &text) != -1) return 0;
  for (int slot = event->first; slot <= event->last; ++slot) m_strAfter[slot] = text;
  return 1;
}

void CZemApp::QueueAfterCommand(int slot) {
  if (slot < 1 || slot >= kAfterSlots) return;
  m_strPendingCommand = m_strAfter[slot];
}
