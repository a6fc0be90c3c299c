// The debugger windows' menus as tables: each window kind's menu (its
// template id) and the panes' own variants, shown as the windows' context
// menus. Every item is a menu command whose text the application's command
// table holds, so a chosen item runs exactly what the menu bar's would.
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
