/*
 * Swaps one window kind's menu in and out of the main menu bar, and lets a view fill menus before
 * they open. KindMenu keeps the shown template and its position, so the next Show can take that
 * menu out before inserting another. OfferPopups wraps each wxMenu in an adapter through which the
 * view can read the first item, clear the rest and append sub-menus.
 */
#include "debugger/app/qorqnt_kind_menu.h"

#include <wx/menu.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "debugger/app/qorqnt_window_menus.h"
#include "debugger/session/frame/window_templates.h"
#include "debugger/windows/clipboard.h"
#include "debugger/windows/view_bas.h"
#include "gui/menu_builder.h"
#include "gui/string_tables.h"

namespace qorqnt {

namespace {

// A name from the program (a function, a source file) as a menu text: no
// access key of its own, no accelerator part.
wxString NameText(const std::string& ansi) {
  std::string text;
  for (char c : dbgwin::AnsiToUtf8(ansi)) {
    // "A&B" becomes "A&&B", which the toolkit draws as "A&B"; a tab would start the accelerator
    // part.
    if (c == '&') text += '&';
    text += c == '\t' ? ' ' : c;
  }
  return wxString::FromUTF8(text);
}

class ToolkitPopup : public dbgwin::IMenuPopup {
 public:
  explicit ToolkitPopup(wxMenu& menu) : m_menu(menu) {}
  int FirstItemId() override {
    // The count is tested first because position 0 is invalid in an empty menu.
    if (m_menu.GetMenuItemCount() == 0) return 0;
    const wxMenuItem* first = m_menu.FindItemByPosition(0);
    if (first == nullptr || first->IsSubMenu() || first->IsSeparator()) return 0;
    return gui::CommandId(first->GetId());
  }
  void RemoveAfterFirst() override {
    while (m_menu.GetMenuItemCount() > 1) m_menu.Destroy(m_menu.FindItemByPosition(1));
  }
  void AppendSubMenu(const std::string& name, const std::vector<std::pair<std::string, int>>& items) override {
    auto* sub = new wxMenu;
    for (const auto& [text, id] : items) sub->Append(gui::ToolkitId(id), NameText(text));
    m_menu.AppendSubMenu(sub, NameText(name));
  }

 private:
  wxMenu& m_menu;
};

}  // namespace

void KindMenu::Show(wxMenuBar* bar, int templateId) {
  if (bar == nullptr || templateId == m_nShown) return;
  if (m_nShown != 0 && m_nPosition >= 0 && m_nPosition < static_cast<int>(bar->GetMenuCount())) {
    // Remove hands the menu back to the caller, so it is deleted here.
    delete bar->Remove(static_cast<size_t>(m_nPosition));
  }
  // Cleared before the early returns: if nothing gets inserted, the state says "none" and a later
  // call with the same id tries again.
  m_nShown = 0;
  m_nPosition = -1;
  const WindowTemplate* tmpl = WindowTemplateById(templateId);
  const auto rows = WindowMenuRows(templateId);
  if (tmpl == nullptr || rows.empty()) return;
  const int position = std::min(kKindMenuPosition, static_cast<int>(bar->GetMenuCount()));
  if (!bar->Insert(static_cast<size_t>(position), gui::BuildMenu(rows, gui::CurrentLanguage()),
                   gui::ToWx(tmpl->MenuTitle()))) {
    return;
  }
  m_nShown = templateId;
  m_nPosition = position;
}

void OfferPopups(wxMenu& menu, dbgwin::CViewBas& view, int index) {
  ToolkitPopup popup(menu);
  view.OnFrameCommand(&popup, index);
  // The count is read after the view has run, so sub-menus it just appended are offered too.
  for (size_t i = 0; i < menu.GetMenuItemCount(); ++i) {
    wxMenuItem* item = menu.FindItemByPosition(i);
    if (item != nullptr && item->IsSubMenu()) OfferPopups(*item->GetSubMenu(), view, static_cast<int>(i));
  }
}

}  // namespace qorqnt
