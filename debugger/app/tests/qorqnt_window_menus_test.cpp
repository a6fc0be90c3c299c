// The windows' menus against the application's command table and the
// window templates: a menu item the table has no command for would do
// nothing when chosen, and a window kind without a menu would show none.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "debugger/app/qorqnt_window_menus.h"
#include "debugger/session/menu_commands.h"
#include "debugger/session/frame/window_templates.h"

namespace {

TEST(WindowMenus, EveryItemRunsACommandOfTheTable) {
  for (const int menu : qorqnt::WindowMenuIds()) {
    SCOPED_TRACE(menu);
    const auto rows = qorqnt::WindowMenuRows(menu);
    ASSERT_FALSE(rows.empty());
    // Well formed as the contents of one pop-up.
    std::vector<gui::MenuRow> popup{{gui::MenuRowKind::kPopup, 0, "", ""}};
    popup.insert(popup.end(), rows.begin(), rows.end());
    popup.push_back({gui::MenuRowKind::kEnd, 0, nullptr, nullptr});
    EXPECT_EQ(gui::FirstBadMenuRow(popup), -1);
    for (const gui::MenuRow& row : rows) {
      if (row.kind != gui::MenuRowKind::kItem && row.kind != gui::MenuRowKind::kCheckItem) continue;
      std::string command;
      EXPECT_TRUE(MenuCommandText(MenuCommandString(row.id), command)) << row.id;
      EXPECT_FALSE(command.empty()) << row.id;
      EXPECT_NE(row.japanese, nullptr) << row.id;
    }
  }
}

TEST(WindowMenus, EveryWindowKindAndPaneVariantHasOne) {
  for (const WindowTemplate& t : WindowTemplateTable()) {
    SCOPED_TRACE(t.kind);
    EXPECT_FALSE(qorqnt::WindowMenuRows(t.id).empty());
  }
  // The panes' own menus (the ids their context-menu tests answer).
  for (const int pane : {2230, 2430, 2730, 2930, 3030, 4130, 4131}) {
    SCOPED_TRACE(pane);
    EXPECT_FALSE(qorqnt::WindowMenuRows(pane).empty());
  }
  EXPECT_TRUE(qorqnt::WindowMenuRows(0).empty());
  EXPECT_TRUE(qorqnt::WindowMenuRows(1000).empty());
}

// A pane's variant acts on the line right-clicked: it offers the items
// that name that line, and the window's own menu does not.
TEST(WindowMenus, PaneVariantsAddTheirLineItems) {
  const auto ids = [](int menu) {
    std::set<int> out;
    for (const gui::MenuRow& row : qorqnt::WindowMenuRows(menu))
      if (row.kind == gui::MenuRowKind::kItem) out.insert(row.id);
    return out;
  };
  struct Case {
    int window, pane;
    std::set<int> paneOnly;
  };
  const Case cases[] = {
      {2200, 2230, {32252, 32253}}, {2900, 2930, {32950, 32951, 32952}}, {2400, 2430, {32450, 32451}},
      {2700, 2730, {32709}},        {3000, 3030, {33001, 33003}},        {4100, 4131, {34107, 34108, 34109}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pane);
    const std::set<int> window = ids(c.window), pane = ids(c.pane);
    for (const int id : c.paneOnly) {
      EXPECT_TRUE(pane.count(id)) << id;
      EXPECT_FALSE(window.count(id)) << id;
    }
    EXPECT_TRUE(pane.count(31014) || c.pane == 0);
  }
}

}  // namespace
