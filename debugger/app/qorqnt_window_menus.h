// The debugger windows' menus as tables (library qentra_dbg_qorqnt_menus, free
// of the toolkit): each window kind's menu (its template id) and the panes'
// own variants (2230, 2430, 2730, 2930, 3030, 4130, 4131) in English and
// Japanese, shown as the windows' context menus; a right click shows the menu
// its pane or view chooses. Every item is a menu command whose text the
// application's command table holds, so a chosen item runs exactly what the
// menu bar's would; qorqnt_menus_tests checks every item against the command
// table and every template against the menus.
#pragma once

#include <span>
#include <vector>

#include "gui/resource_tables.h"

namespace qorqnt {

// The rows of menu `menuId` (its items, no enclosing pop-up row); empty
// for a menu the program does not have.
std::span<const gui::MenuRow> WindowMenuRows(int menuId);
// Every menu id the table holds, for checks over all of them.
std::vector<int> WindowMenuIds();

}  // namespace qorqnt
