// The host's MDI layer of the frame logic (IMdiHost): the debugger windows'
// frames in the main frame's MDI area, their titles, order and placements.
#include <wx/choicdlg.h>

#include <algorithm>
#include <vector>

#include "debugger/app/placement_convert.h"
#include "debugger/app/qorqnt_host.h"
#include "debugger/app/qorqnt_main_frame.h"
#include "debugger/session/zem_app.h"
#include "debugger/session/frame/window_templates.h"
#include "gui/app_shell.h"
#include "gui/common_dialogs.h"

namespace qorqnt {

// ---- IMdiHost

gui::MdiChild* QorQntHost::ChildOf(FrameHandle frame) const {
  if (m_frame == nullptr) return nullptr;
  for (gui::MdiChild* child : m_frame->client->ChildrenTopFirst()) {
    if (child == frame) return child;
  }
  return nullptr;
}

OpenedChild QorQntHost::OpenChildFrame(const WindowTemplate& tmpl) {
  if (m_frame == nullptr || m_bClosing) return {};
  gui::MdiClient* client = m_frame->client;
  const int n = static_cast<int>(client->ChildrenTopFirst().size());
  const gui::Rect r = client->NewChildRect(n, tmpl.IsForm());
  auto* child = new DebuggerChild(client, tmpl.document, wxRect(r.x, r.y, r.w, r.h), tmpl.kind, tmpl.IsForm());
  // Opened before the frame is laid out (by the start-up batch), it takes
  // its place again once the window area has its size.
  child->PlaceAsNew(n, tmpl.IsForm());
  // The close box is pressed inside the child's own mouse handler: the child
  // goes once that handler has returned.
  child->SetCloseRequest([this](gui::MdiChild* c) {
    if (m_frame != nullptr) m_frame->CallAfter([this, c] { DestroyChildFrame(c); });
  });
  child->SetOnGone([this](DebuggerChild* c) { OnChildGone(c); });
  // The new window takes the keyboard once it is set up, unless another
  // one went on top of it meanwhile (a layout being restored). Till then
  // the window itself holds it: a focus left in the window below would
  // reach it late (when the frame gets the keyboard back, say) and put
  // that window on top again.
  child->SetFocus();
  m_frame->CallAfter([this, child] {
    if (m_frame != nullptr && ChildOf(child) != nullptr && m_frame->client->Active() == child &&
        child->Content() != nullptr)
      child->Content()->SetFocus();
  });
  if (m_app) m_app->m_bRenumberTitles = 1;
  if (m_shell) m_shell->WakeIdle();
  return {child, child->View()};
}

void QorQntHost::OnChildGone(DebuggerChild* child) {
  if (m_dbgFrame) m_dbgFrame->Windows().OnChildFrameClosing(child);
  if (m_app) m_app->m_bRenumberTitles = 1;
}

void QorQntHost::DestroyChildFrame(FrameHandle frame) {
  gui::MdiChild* child = ChildOf(frame);
  if (child == nullptr) return;
  delete child;
}

std::vector<FrameHandle> QorQntHost::ChildFramesTopFirst() {
  std::vector<FrameHandle> out;
  if (m_frame == nullptr) return out;
  for (gui::MdiChild* child : m_frame->client->ChildrenTopFirst()) out.push_back(child);
  return out;
}

void QorQntHost::SetChildTitle(FrameHandle frame, const std::string& title) {
  if (gui::MdiChild* child = ChildOf(frame)) child->SetTitle(wxString::FromUTF8(title));
  // The Window menu lists the titles.
  ScheduleKindMenu();
}

void QorQntHost::BringChildToTop(FrameHandle frame, bool restore) {
  if (gui::MdiChild* child = ChildOf(frame)) m_frame->client->Activate(child, restore);
}

bool QorQntHost::GetChildPlacement(FrameHandle frame, WindowPlacement& placement) {
  gui::MdiChild* child = ChildOf(frame);
  if (child == nullptr) return false;
  placement = ToRecord(child->GetPlacement());
  return true;
}

void QorQntHost::SetChildPlacement(FrameHandle frame, const WindowPlacement& placement) {
  if (gui::MdiChild* child = ChildOf(frame)) child->SetPlacement(FromRecord(placement));
}

void QorQntHost::ShowWindowList() {
  if (m_frame == nullptr || !m_dbgFrame) return;
  std::vector<CDocBas*> docs = m_dbgFrame->Windows().DocumentsTopFirst();
  if (docs.empty()) return;
  wxArrayString titles;
  for (CDocBas* doc : docs) titles.Add(wxString::FromUTF8(doc->title));
  wxSingleChoiceDialog dialog(m_frame, "Select a window", "Windows", titles);
  gui::GiveChoiceListRows(dialog, 8);
  if (dialog.ShowModal() != wxID_OK) return;
  const int chosen = dialog.GetSelection();
  // The list may have changed while the dialog was up.
  docs = m_dbgFrame->Windows().DocumentsTopFirst();
  if (chosen >= 0 && chosen < static_cast<int>(docs.size()))
    BringChildToTop(docs[chosen]->frame, true);
}

void QorQntHost::ActivateNextChild() {
  if (m_frame != nullptr) m_frame->client->ActivateNext();
}
void QorQntHost::CascadeChildren() {
  if (m_frame != nullptr) m_frame->client->Cascade();
}
void QorQntHost::TileChildrenHorizontally() {
  if (m_frame != nullptr) m_frame->client->Tile(true);
}
void QorQntHost::ArrangeMinimisedChildren() {
  if (m_frame != nullptr) m_frame->client->ArrangeIcons();
}

}  // namespace qorqnt
