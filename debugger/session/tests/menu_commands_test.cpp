/*
 * Checks the menu command table, the splitting of an entry into its command text, and the rules
 * that enable and check menu items. The rules are evaluated against a plain MenuContext, so no
 * application is started. Each rule case begins with a stopped target and changes only what it
 * needs.
 */
#include <gtest/gtest.h>

#include <set>

#include "debugger/session/menu_commands.h"
#include "debugger/session/tests/headless_host.h"

namespace {

TEST(MenuCommandTable, HoldsEveryEntryOnceInIdOrder) {
  auto rows = MenuCommandTable();
  EXPECT_EQ(rows.size(), 165u);
  // Strictly rising ids also prove that no id occurs twice.
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].id, rows[i].id);
  for (const auto& row : rows) {
    EXPECT_GE(row.id, kMenuCommandFirst);
    EXPECT_LE(row.id, kMenuCommandLast);
    std::string command;
    // An assertion, because the comparison below means nothing if the entry yields no command.
    ASSERT_TRUE(MenuCommandText(MenuCommandString(row.id), command)) << row.id;
    EXPECT_EQ(command, row.command);
  }
  // The entry for 31007 has two empty leading parts and still carries a command; 30999 has no
  // entry and gives an empty string.
  EXPECT_EQ(MenuCommandString(31000), "Cancel Current Operation\n\n@CANCEL");
  EXPECT_EQ(MenuCommandString(31007), "\n\n@window save \"$Cstyle1\"");
  EXPECT_EQ(MenuCommandString(30999), "");
}

TEST(MenuCommandText, RunsTheTextAfterTheLastOfAtLeastTwoNewlines) {
  struct Case {
    const char* entry;
    bool runs;
    const char* command;
  };
  // One newline is not enough, so "Go\n+G NOMSG" yields nothing. With three, only the text after
  // the last counts, giving "@Q". Two newlines with nothing behind them still succeed, with an
  // empty command.
  const Case cases[] = {
      {"Go\nGo program\n+G NOMSG", true, "+G NOMSG"},
      {"Go\n+G NOMSG", false, ""},
      {"a\nb\nc\n@Q", true, "@Q"},
      {"\n\n", true, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string command;
    EXPECT_EQ(MenuCommandText(c.entry, command), c.runs) << c.entry;
    if (c.runs) {
      EXPECT_EQ(command, c.command);
    }
  }
}

// Relies on the MenuContext defaults for the stopped state; the callbacks accept only the code
// window and the user template.
MenuContext StoppedContext() {
  MenuContext c;
  c.canOpenNewWindow = [](const std::string& kind) { return kind == "code"; };
  c.hasWindowTemplate = [](const std::string& name) { return name == "user"; };
  return c;
}

// The wanted state is the enable flag followed by the check mark: 1 or 0 sets or clears it, -1
// leaves it alone.
TEST(MenuItemRules, EnableAndCheckFollowTheIdRanges) {
  struct Case {
    const char* what;
    int id;
    std::function<void(MenuContext&)> set;
    MenuItemState want;
  };
  auto running = [](MenuContext& c) { c.stopped = false; };
  auto none = [](MenuContext&) {};
  // Paste needs a format that both the view and the clipboard have: 0x4 & 0x3 is 0 and disables
  // it, 0x6 & 0x2 is 2 and enables it. With the menu state off, even stop (31199) is enabled while
  // stopped, and the tool bar item reports -1 instead of a check.
  const Case cases[] = {
      {"cancel always", 31000, running, {true, -1}},
      {"load when stopped", 31050, none, {true, -1}},
      {"load not while running", 31050, running, {false, -1}},
      {"stop not while stopped", 31199, none, {false, -1}},
      {"stop while running", 31199, running, {true, -1}},
      {"tool bar 3 hidden", 41002, none, {true, 0}},
      {"tool bar 1 shown", 41000, [](MenuContext& c) { c.barVisible[0] = true; }, {true, 1}},
      {"font 15", 41007, [](MenuContext& c) { c.fontSize = 15; }, {true, 1}},
      {"font 0 not 15", 41005, [](MenuContext& c) { c.fontSize = 15; }, {true, 0}},
      {"auto-popup", 41011, none, {true, 1}},
      {"trace start: not stopped", 41100, [](MenuContext& c) { c.traceState = 2; }, {true, 1}},
      {"trace stop while running", 41101, [](MenuContext& c) { c.stopped = false; }, {true, 1}},
      {"reset restart", 41104, [](MenuContext& c) { c.resetMode = 2; }, {true, 1}},
      {"hbp break", 41150, none, {true, 1}},
      {"hbp break not while running", 41150, running, {false, 1}},
      {"hbp condition 3", 41155, [](MenuContext& c) { c.breakCondition.condition = 2; }, {true, 1}},
      {"sbp disable", 41158, [](MenuContext& c) { c.breakCondition.breakpoint_enable = 0; }, {true, 1}},
      {"LI without a log", 41080, none, {true, 0}},
      {"LO without a log", 41081, none, {false, 0}},
      {"LO with a log", 41081, [](MenuContext& c) { c.logOpen = true; }, {true, 0}},
      {"EX without a batch", 41082, none, {true, 0}},
      {"CANCELBATCH while one runs", 41083, [](MenuContext& c) { c.batchRunning = true; }, {true, 0}},
      {"cut without a view", 41084, [](MenuContext& c) { c.canCut = true; }, {false, 0}},
      {"cut of the top view", 41084, [](MenuContext& c) { c.viewOpen = c.canCut = true; }, {true, 0}},
      {"paste masked by the clipboard", 41086,
       [](MenuContext& c) { c.viewOpen = true; c.pasteFormats = 0x4; c.clipboardFormats = 0x3; }, {false, 0}},
      {"paste of a present format", 41086,
       [](MenuContext& c) { c.viewOpen = true; c.pasteFormats = 0x6; c.clipboardFormats = 0x2; }, {true, 0}},
      {"ram access words never", 42490, none, {false, 0}},
      {"new code window", 50001, none, {true, -1}},
      {"new user window refused", 50000, none, {false, -1}},
      {"user template exists", 50050, none, {true, -1}},
      {"code template missing", 50051, none, {false, -1}},
      {"MENUUI OFF: stop enabled while stopped", 31199, [](MenuContext& c) { c.menuState = false; }, {true, -1}},
      {"MENUUI OFF: checks untouched", 41000, [](MenuContext& c) { c.menuState = false; }, {true, -1}},
  };
  for (const Case& c : cases) {
    // A new context for each case keeps one case's changes out of the next.
    MenuContext context = StoppedContext();
    c.set(context);
    EXPECT_EQ(EvaluateMenuItem(c.id, context), c.want) << c.what;
  }
}

}  // namespace
