// The host's menus: the frame's and a guide button's context menus, the Window
// menu's list of the open windows, the File menu's recent files and the active
// window's own menu in the menu bar.
//
// A right click on a tool bar, the window area's background or the status bar
// shows the Window menu: the open windows (the first nine, then "More
// Windows..."), saving and restoring the three window styles of the settings
// folder, closing the top window. The File menu lists the last four program
// files loaded (kept in the per-user store, section "Recent File List"); one
// chosen is loaded again. Menu items are enabled only where the active window
// can do them.
#include <wx/menu.h>

#include <algorithm>
#include <memory>

#include "debugger/app/qorqnt_host.h"
#include "debugger/app/qorqnt_main_frame.h"
#include "debugger/app/qorqnt_resources.h"
#include "debugger/session/zem_app.h"
#include "debugger/command/console.h"
#include "debugger/session/frame/pf_keys.h"
#include "debugger/session/frame/window_templates.h"
#include "gui/menu_builder.h"
#include "platform/user_store.h"

namespace qorqnt {

void QorQntHost::ShowFrameMenu() {
  if (m_frame == nullptr || !m_app || m_app->m_bStartupBusy || m_bClosing) return;
  std::unique_ptr<wxMenu> menu(
      gui::BuildMenu(MainMenuPopupRows(kIdCloseAllWindows), gui::CurrentLanguage()));
  ListOpenWindows(*menu);
  m_frame->PopupMenu(menu.get());
}

void QorQntHost::ShowGuideMenu(int key) {
  if (m_frame == nullptr || !m_app || m_app->m_bStartupBusy || m_bClosing) return;
  const PfKeyTable& table = m_dbgFrame->Guide().Table();
  wxMenu menu;
  for (int state = 0; state < kPfStates; ++state) {
    const int entry = state * kPfKeys + key;
    // An empty label shows as the button shows it.
    const std::string& label = table.labels[entry];
    menu.Append(gui::ToolkitId(kPfKeyIdFirst + entry),
                label.empty() ? wxString("     ") : wxString::FromUTF8(label));
  }
  menu.AppendSeparator();
  menu.Append(gui::ToolkitId(kIdPfKeySheet), gui::ToWx(FrameText(kStrSetPfKey)));
  m_frame->PopupMenu(&menu);
}

// ---- the window menus

// The toolkit builds a menu bar's window when its menus change: the active
// window's menu follows after the event that moved the windows, never from
// inside a menu's own command (its item closing its window).
void QorQntHost::InstallWindowMenus() {
  if (m_frame == nullptr) return;
  m_frame->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
    e.Skip();
    wxMenu* menu = e.GetMenu();
    // Sub-menus were offered with the menu that holds them.
    if (menu == nullptr || menu->GetParent() != nullptr || !m_app || m_app->m_bStartupBusy) return;
    dbgwin::CViewBas* view = TopView();
    if (view == nullptr) return;
    int index = 0;
    if (wxMenuBar* bar = m_frame->GetMenuBar()) {
      for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        if (bar->GetMenu(i) == menu) index = static_cast<int>(i);
    }
    OfferPopups(*menu, *view, index);
  });
  ScheduleKindMenu();
}

// Below the Window menu's items, the open windows, the active one checked:
// "&1 CODE:1" and so on, and past nine the entry that lists them all.
void QorQntHost::ListOpenWindows(wxMenu& menu) {
  for (int i = 0; i <= kListedWindows; ++i) {
    if (wxMenuItem* item = menu.FindChildItem(gui::ToolkitId(kIdFirstListedWindow + i)))
      menu.Destroy(item);
  }
  const size_t count = menu.GetMenuItemCount();
  if (count > 0 && menu.FindItemByPosition(count - 1)->IsSeparator())
    menu.Destroy(menu.FindItemByPosition(count - 1));
  const std::vector<CDocBas*> docs = m_dbgFrame->Windows().DocumentsTopFirst();
  if (docs.empty()) return;
  menu.AppendSeparator();
  for (int i = 0; i < kListedWindows && i < static_cast<int>(docs.size()); ++i) {
    const std::string label = "&" + std::to_string(i + 1) + " " + docs[i]->title;
    menu.AppendCheckItem(gui::ToolkitId(kIdFirstListedWindow + i), gui::ToWx(label))->Check(i == 0);
  }
  if (docs.size() > static_cast<size_t>(kListedWindows)) {
    menu.Append(gui::ToolkitId(kIdMoreWindows), gui::ToWx(FrameText(kStrMoreWindows)));
  }
}

void QorQntHost::ChooseListedWindow(int index) {
  if (!m_dbgFrame || m_app->m_bStartupBusy) return;
  if (index >= kListedWindows) return ShowWindowList();
  const std::vector<CDocBas*> docs = m_dbgFrame->Windows().DocumentsTopFirst();
  if (index < static_cast<int>(docs.size())) BringChildToTop(docs[index]->frame, true);
}

void QorQntHost::SetRegistryKey(const std::string&, int recentFiles) {
  // The per-user store of the program stands in for the registry key.
  const int size = std::clamp(recentFiles, 0, kIdLastRecentFile - kIdFirstRecentFile + 1);
  m_recent = std::make_unique<platform::RecentFileList>(static_cast<size_t>(size));
  m_recent->ReadList(platform::UserStore(kUserStoreName));
  ShowRecentFiles();
}

void QorQntHost::AddRecentFile(const std::string& path) {
  if (!m_recent) return;
  m_recent->Add(path);
  platform::UserStore store(kUserStoreName);
  std::string error;
  if (!m_recent->WriteList(store, &error))
    ::DebugTrace(1, "Recent files not saved: %s\n", error.c_str());
  ShowRecentFiles();
}

// Between the File menu's last two separators, or a disabled place holder
// while there are none.
void QorQntHost::ShowRecentFiles() {
  if (m_frame == nullptr || !m_recent || m_frame->GetMenuBar() == nullptr) return;
  wxMenu* file = m_frame->GetMenuBar()->GetMenu(0);
  const size_t size = m_recent->Size();
  gui::ShowRecentFiles(file, kIdFirstRecentFile, size, m_recent->Entries(), 2);
  if (m_recent->Entries().empty() && size > 0) {
    const size_t count = file->GetMenuItemCount();
    file->Insert(count - 2, gui::ToolkitId(kIdFirstRecentFile),
                 gui::ToWx(FrameText(kStrRecentFile)))
        ->Enable(false);
  }
}

void QorQntHost::ScheduleKindMenu() {
  if (m_frame == nullptr || m_bKindMenuPending) return;
  m_bKindMenuPending = true;
  m_frame->CallAfter([this] {
    m_bKindMenuPending = false;
    UpdateKindMenu();
  });
}

void QorQntHost::UpdateKindMenu() {
  if (m_frame == nullptr || m_bClosing) return;
  int templateId = 0;
  const std::vector<gui::MdiChild*> children = m_frame->client->ChildrenTopFirst();
  if (!children.empty()) {
    if (auto* child = dynamic_cast<DebuggerChild*>(children.front())) {
      for (const WindowTemplate& t : WindowTemplateTable()) {
        if (child->Kind() == t.kind) {
          templateId = t.id;
          break;
        }
      }
    }
  }
  m_kindMenu.Show(m_frame->GetMenuBar(), templateId);
  // The menu is laid out as it opens: its list is kept in step beforehand.
  if (wxMenuBar* bar = m_frame->GetMenuBar()) {
    wxMenu* windowMenu = nullptr;
    if (bar->FindItem(gui::ToolkitId(kIdCloseAllWindows), &windowMenu) != nullptr &&
        windowMenu != nullptr)
      ListOpenWindows(*windowMenu);
  }
}

dbgwin::CViewBas* QorQntHost::TopView() const {
  if (!m_app || m_app->m_views.empty()) return nullptr;
  return dynamic_cast<dbgwin::CViewBas*>(m_app->m_views.front());
}

}  // namespace qorqnt
