/*
 * Passes calls on to an optional pane and asks an optional host about windows, focus and menus.
 * Either pointer may be null, so the methods test it first and then do nothing or give a neutral
 * answer such as 0 or false. Mouse positions are moved into the pane's own coordinates before the
 * pane sees them. Tab, Enter and focus changes are settled here with the host's list of children.
 */
#include "debugger/windows/view_bas.h"

#include "debugger/windows/wnd_text.h"

namespace dbgwin {

void CViewBas::LoadState(const std::string& prefix, CProfile& profile) {
  if (m_pPane != nullptr) m_pPane->LoadState(prefix, profile);
}

void CViewBas::SaveState(const std::string& prefix, CProfile& profile) {
  if (m_pPane != nullptr) m_pPane->SaveState(prefix, profile);
}

int CViewBas::OnIdle(int count) { return m_pPane != nullptr ? m_pPane->OnIdle(count) : 0; }

bool CViewBas::AnswerQuery(int code, std::string& text) {
  // A query is a sent event whose answer the pane writes into the text; the
  // text arrives holding the preset, so a changed text is an answer.
  if (m_pPane == nullptr) return false;
  const std::string before = text;
  // The pane gets the address of the caller's string, valid only during this call. An answer equal
  // to the preset is reported as no answer.
  m_pPane->OnNotify(code, reinterpret_cast<intptr_t>(&text));
  return text != before;
}

void CViewBas::OnNotify(int code, intptr_t lParam) {
  if (m_pPane != nullptr) m_pPane->OnNotify(code, lParam);
}

// Changes x and y only on success. The right and bottom edges are outside: for a pane at (10, 20)
// of size 100 by 50, (10, 20) becomes (0, 0) and (110, 20) fails.
bool CViewBas::IsPointInPane(int32_t& x, int32_t& y) {
  int32_t px = 0, py = 0, w = 0, h = 0;
  if (m_pPane == nullptr || m_pHost == nullptr || !m_pHost->PaneRect(px, py, w, h)) return false;
  if (x < px || y < py || x >= px + w || y >= py + h) return false;
  x -= px;
  y -= py;
  return true;
}

uint32_t CViewBas::CanDropAt(int32_t x, int32_t y) {
  return IsPointInPane(x, y) ? m_pPane->CanDropAt(x, y) : 0;
}

void CViewBas::DropAt(int32_t x, int32_t y, const CDropData& item) {
  if (IsPointInPane(x, y)) m_pPane->DropAt(x, y, item);
}

bool CViewBas::CanCut() { return m_pPane != nullptr && m_pPane->CanCut() != 0; }
void CViewBas::Cut() {
  if (m_pPane != nullptr) m_pPane->Cut();
}
bool CViewBas::CanCopy() { return m_pPane != nullptr && m_pPane->CanCopy() != 0; }
void CViewBas::Copy() {
  if (m_pPane != nullptr) m_pPane->Copy();
}
uint32_t CViewBas::CanPaste() { return m_pPane != nullptr ? m_pPane->CanPaste() : 0; }
void CViewBas::Paste() {
  if (m_pPane != nullptr) m_pPane->Paste();
}

bool CViewBas::CanSelectAll() { return m_pPane != nullptr && m_pPane->CanSelectAll(); }
void CViewBas::SelectAll() {
  if (m_pPane != nullptr) m_pPane->SelectAll();
}

void CViewBas::OnContextMenu(int32_t screenX, int32_t screenY) {
  if (m_app.StartupBusy() || m_pHost == nullptr) return;
  int menu = 0;
  int32_t vx = screenX, vy = screenY;
  m_pHost->ScreenToView(vx, vy);
  if (m_pPane != nullptr) {
    int32_t px = vx, py = vy, x0 = 0, y0 = 0, w = 0, h = 0;
    if (m_pHost->PaneRect(x0, y0, w, h)) {
      px -= x0;
      py -= y0;
    }
    menu = m_pPane->GetContextMenuId(px, py);
  }
  // The pane chooses first; its 0 hands the choice to the view's own virtual method, which works
  // in view coordinates.
  if (menu == 0) menu = GetContextMenuId(vx, vy);
  if (menu != 0) m_pHost->PopupMenu(menu & 0xFFFF, screenX, screenY);
}

bool CViewBas::PreTranslateChar(int ch, bool shift, bool aimedAtPane) {
  if (m_pHost == nullptr) return false;
  if (ch == kTabChar && !aimedAtPane) {
    const int focused = m_pHost->FocusedChild();
    const std::vector<ViewChild> children = m_pHost->Children();
    const int n = static_cast<int>(children.size());
    int from = -1;
    for (int i = 0; i < n; ++i) {
      if (children[i].id == focused) from = i;
    }
    if (from < 0) return false;
    for (int step = 1; step < n; ++step) {
      // Adding n before the second remainder keeps the index positive: with n = 4, from = 0 and
      // Shift, step 1 gives -1, then 3.
      const ViewChild& c = children[((from + (shift ? -step : step)) % n + n) % n];
      if (!c.tabStop) continue;
      m_pHost->FocusChild(c.id);
      if (c.isPane && m_pPane != nullptr) {
        if (shift) {
          m_pPane->CursorToLastStop();
        } else {
          m_pPane->CursorToFirstStop();
        }
      }
      return true;
    }
    return false;  // back at the starting child
  }
  if (ch == kEnterChar && m_pHost->IsFormFrame()) {
    m_app.ExecuteCommand("@OK");
    return true;
  }
  return false;
}

void CViewBas::OnSetFocus() {
  if (m_pHost == nullptr) return;
  for (const ViewChild& c : m_pHost->Children()) {
    if (c.tabStop) {
      m_pHost->FocusChild(c.id);
      break;
    }
  }
  m_pHost->RebuildViewList();
}

void CViewBas::OnDestroy() {
  if (m_pHost == nullptr) return;
  // SaveState is virtual, so a derived view's extra state is written too; the host must still be
  // set here.
  if (CProfile* profile = m_pHost->DefaultProfile()) SaveState(m_pHost->DocumentTitle(), *profile);
}

void CViewBas::FitFrameToContent(int32_t width, int32_t height) {
  if (m_pHost != nullptr) m_pHost->SetMaxClientSize(width, height);
}

}  // namespace dbgwin
