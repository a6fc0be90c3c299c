// The active debugger window's own menu in the main menu bar: the menu of its
// kind's template (from the window menu table), titled "CODE&." and the like,
// inserted as the sixth menu while a window of that kind is active and removed
// when no window is open; it follows after the event that changed the windows'
// order. And the pop-ups a window fills as they open: every menu that opens
// (menu bar or context menu), with its sub-menus, is offered to the topmost
// view first (CViewBas::OnFrameCommand), so CODE's "Refer" lists the program's
// modules and functions; ids 52000-57000 go to the topmost view.
#pragma once

class wxMenu;
class wxMenuBar;

namespace dbgwin {
class CViewBas;
}

namespace qorqnt {

class KindMenu {
 public:
  // Shows the menu of window template `templateId` in `bar` (0, or a
  // template without a menu: none). The menu replaces the one shown before;
  // showing the same template again keeps it.
  void Show(wxMenuBar* bar, int templateId);
  int Shown() const { return m_nShown; }

 private:
  int m_nShown = 0;
  int m_nPosition = -1;
};

// Offers `menu` (at `index` in its parent) and then each of its sub-menus
// to `view` as a pop-up about to open. The toolkit makes a sub-menu's
// window as its parent shows, so sub-menus are filled beforehand.
void OfferPopups(wxMenu& menu, dbgwin::CViewBas& view, int index);

}  // namespace qorqnt
