// The host's Edit commands on the active window, the system clipboard's intake
// into the windows' clipboard item, and the frame logic's clipboard.
//
// Cut, Copy and Paste (menu, Shift+Del, Ctrl+Ins, Shift+Ins, the Tool bar's
// buttons, the CUT/COPY/PASTE words) go through the active window's view and
// the windows' clipboard item (TakeInSystemClipboard, ClipboardItemFormats);
// Paste is enabled by the item's formats. Delete (WATCH, BREAK, C-watch: the
// window's Delete key) and Select All (a focused text field, else the pane's
// whole text, the USER output) are the frame's own commands 57632 and 57642.
// The system clipboard is read when a menu opens, a paste runs, and soon after
// it changes hands, from the main loop between commands (so the PASTE word and
// a function key see what another program copied): reading waits on the
// toolkit's loop, which must not run inside a command.
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/menu.h>

#include <span>
#include <vector>

#include "debugger/app/qorqnt_host.h"
#include "debugger/app/qorqnt_main_frame.h"
#include "debugger/app/qorqnt_resources.h"
#include "debugger/app/qorqnt_views.h"
#include "debugger/app/qorqnt_window_menus.h"
#include "debugger/session/zem_app.h"
#include "debugger/windows/drop_data.h"
#include "debugger/windows/wx/system_clipboard.h"
#include "debugger/windows/wx/view_windows.h"
#include "gui/clipboard_watch.h"
#include "gui/menu_builder.h"

namespace qorqnt {

// ---- the Edit commands on the active window

// A clipboard that changed hands since it was read may hold a text, so
// Paste is offered; the paste itself takes it in first.
uint32_t QorQntHost::ClipboardFormats() {
  return ClipboardItemFormats() | (m_bClipboardChanged ? uint32_t{dbgwin::DDF_TEXT} : 0u);
}

void QorQntHost::TakeInClipboard() {
  m_bClipboardChanged = false;
  TakeInSystemClipboard();
}

dbgwin_wx::ViewWindow* QorQntHost::ActiveViewWindow() const {
  if (m_frame == nullptr) return nullptr;
  const std::vector<gui::MdiChild*> children = m_frame->client->ChildrenTopFirst();
  if (children.empty()) return nullptr;
  auto* child = dynamic_cast<DebuggerChild*>(children.front());
  return child != nullptr ? child->ViewWindow() : nullptr;
}

bool QorQntHost::CanEditCommand(int id) const {
  dbgwin_wx::ViewWindow* w = ActiveViewWindow();
  if (w == nullptr || !m_app || m_app->m_bStartupBusy) return false;
  return id == kIdEditSelectAll ? w->CanSelectAll() : w->CanDelete();
}

void QorQntHost::RunEditCommand(int id) {
  if (!CanEditCommand(id)) return;
  dbgwin_wx::ViewWindow* w = ActiveViewWindow();
  if (id == kIdEditSelectAll) {
    w->SelectAll();
  } else {
    w->Delete();
  }
}

// The windows' context menus come from the window menu tables; what
// another program copied is taken in as a menu opens, so Paste's state is
// current.
void QorQntHost::InstallEditCommands() {
  dbgwin_wx::SetMenuSource([this](int menuId) -> wxMenu* {
    const std::span<const gui::MenuRow> rows = WindowMenuRows(menuId);
    if (rows.empty()) return nullptr;
    TakeInClipboard();
    return gui::BuildMenu(rows, gui::CurrentLanguage());
  });
  if (m_frame != nullptr) {
    m_frame->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
      e.Skip();
      TakeInClipboard();
    });
  }
  // Reading the clipboard waits on the toolkit's loop, which must not
  // happen while a window is being made or a command runs: a change is
  // only noted, and taken in when the user opens a menu or pastes.
  // The change is no input to the program: the idle pass that updates the
  // menus and the Paste button is woken for it.
  gui::WatchClipboardChanges([this] {
    m_bClipboardChanged = true;
    ScheduleClipboardIntake();
    if (m_shell) m_shell->WakeIdle();
  });
}

// What another program copied becomes the windows' clipboard item soon
// after, so the PASTE word and a function key see it too: from the main
// loop, between commands. While a dialog's loop runs (a command waits on
// it) the intake is left to the next menu or paste.
void QorQntHost::ScheduleClipboardIntake() {
  if (m_frame == nullptr || m_bIntakePending) return;
  m_bIntakePending = true;
  m_frame->CallAfter([this] {
    m_bIntakePending = false;
    if (!m_bClipboardChanged || m_bClosing || !m_app) return;
    if (wxEventLoopBase::GetActive() != wxTheApp->GetMainLoop()) return;
    TakeInClipboard();
  });
}

// ---- IClipboard

bool QorQntHost::SetText(const std::string& text) {
  return dbgwin_wx::SystemClipboard().SetText(text);
}

std::optional<std::string> QorQntHost::GetText() {
  std::string text;
  if (!dbgwin_wx::SystemClipboard().GetText(text)) return std::nullopt;
  return text;
}

}  // namespace qorqnt
