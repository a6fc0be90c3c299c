// The host's dialogs for the application (IUiServices): the file dialog, the
// error and confirmation boxes with Help, the beep, the abort key and the wait
// cursor. The error box is modeless; both boxes' Help opens the manual and OK
// is their default button. The abort key is any key press the toolkit has
// queued, read through the toolkit's own event queue.
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <optional>

#include "debugger/app/qorqnt_host.h"
#include "debugger/app/qorqnt_main_frame.h"
#include "debugger/app/qorqnt_resources.h"
#include "gui/common_dialogs.h"
#include "gui/gtk_stacking.h"
#include "gui/menu_builder.h"
#include "gui/wait_cursor.h"

namespace qorqnt {

// ---- IUiServices

bool QorQntHost::ShowFileDialog(FileDialogKind kind, const std::string& default_ext,
                                const std::string& filter, std::string& path) {
  return gui::ShowFileDialog(
      m_frame,
      kind == FileDialogKind::kOpen ? gui::FileDialogMode::kOpen : gui::FileDialogMode::kSaveAs,
      default_ext, filter, path);
}

wxDialog* QorQntHost::MakeMessageDialog(const std::string& text, const std::string& caption,
                                        bool cancel) {
  auto* box = new wxDialog(m_frame, wxID_ANY, gui::ToWx(caption));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(
      new wxStaticBitmap(box, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX)),
      0, wxALL, 12);
  row->Add(new wxStaticText(box, wxID_ANY, gui::ToWx(text)), 1, wxALL, 12);
  sizer->Add(row, 1, wxEXPAND);
  auto* buttons = new wxStdDialogButtonSizer;
  auto* ok = new wxButton(box, wxID_OK);
  buttons->AddButton(ok);
  if (cancel) buttons->AddButton(new wxButton(box, wxID_CANCEL));
  buttons->AddButton(new wxButton(box, wxID_HELP));
  buttons->Realize();
  sizer->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 8);
  box->SetSizerAndFit(sizer);
  // OK is the default button and has the focus when the box opens, so
  // Return closes it (Help stands first in the row and would take it).
  ok->SetDefault();
  box->Bind(wxEVT_INIT_DIALOG, [ok](wxInitDialogEvent& e) {
    e.Skip();
    ok->SetFocus();
  });
  // Help leaves the box open: the manual is read beside it.
  box->Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OpenHelp(); }, wxID_HELP);
  return box;
}

void QorQntHost::ShowErrorDialog(int, const std::string& text, bool modal) {
  const std::string caption(FrameText(kStrErrorCaption));
  wxDialog* box = MakeMessageDialog(text, caption, false);
  if (modal) {
    box->ShowModal();
    box->Destroy();
    return;
  }
  // A modeless box owns itself; several may be open. It opens over the
  // frame without taking the keyboard: typing goes on where it was (the
  // command line); a click on the box or its title, or the window manager's
  // switching, gives it the keys (Return or Escape close it). A box opened
  // while others are open comes down and right of the last one.
  box->Bind(
      wxEVT_BUTTON, [box](wxCommandEvent&) { box->Destroy(); }, wxID_OK);
  box->Bind(wxEVT_CLOSE_WINDOW, [box](wxCloseEvent&) { box->Destroy(); });
  const std::optional<wxPoint> place = NextErrorBoxPlace(box->GetSize());
  std::erase_if(m_errorBoxes, [](const wxWeakRef<wxDialog>& open) { return !open; });
  m_errorBoxes.emplace_back(box);
  if (place) box->Move(*place);
  gui::ShowWithoutKeyboard(box);
  // The window manager may place a dialog itself as it maps it.
  if (place) gui::MoveOnceMapped(*box, place->x, place->y);
}

std::optional<wxPoint> QorQntHost::NextErrorBoxPlace(wxSize size) const {
  // The box opened last that is still on the screen; the first box takes the
  // dialogs' usual place over the frame.
  wxDialog* last = nullptr;
  for (const wxWeakRef<wxDialog>& open : m_errorBoxes)
    if (open && open->IsShown() && gui::TopLevelOnScreen(open)) last = open;
  if (last == nullptr) return std::nullopt;
  // One title bar's height down and right of it.
  const wxPoint corner = last->GetPosition();
  int step = last->ClientToScreen(wxPoint(0, 0)).y - corner.y;
  if (step <= 0) step = std::max(wxSystemSettings::GetMetric(wxSYS_CAPTION_Y, last), 2 * last->GetCharHeight());
  const wxSize outer(std::max(size.x, last->GetSize().x), std::max(size.y, last->GetSize().y));
  const int screen = wxDisplay::GetFromWindow(last);
  const wxRect area = wxDisplay(screen == wxNOT_FOUND ? 0u : static_cast<unsigned>(screen)).GetClientArea();
  wxPoint next(corner.x + step, corner.y + step);
  // Past the work area's edge the row starts again at its top left.
  if (next.x + outer.x > area.GetRight() + 1 || next.y + outer.y > area.GetBottom() + 1) next = area.GetTopLeft();
  next.x = std::max(next.x, area.x);
  next.y = std::max(next.y, area.y);
  return next;
}

bool QorQntHost::ShowConfirmation(int, const std::string& text) {
  wxDialog* box = MakeMessageDialog(text, std::string(FrameText(kStrConfirmationCaption)), true);
  const bool ok = box->ShowModal() == wxID_OK;
  box->Destroy();
  return ok;
}

void QorQntHost::ShowInformation(const std::string& text) {
  MessageBox(LineBreaksOf(text), std::string(FrameText(kStrFrameTitle)), MessageBoxKind::kOkInformation);
}

void QorQntHost::Beep() { wxBell(); }
bool QorQntHost::PollKeyDown() { return gui::TakePendingKeyPress(); }
void QorQntHost::BeginWaitCursor() { gui::BeginWaitCursor(); }
void QorQntHost::EndWaitCursor() { gui::EndWaitCursor(); }

}  // namespace qorqnt
