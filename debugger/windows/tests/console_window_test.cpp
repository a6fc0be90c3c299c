// The USER window on the real command executor and console: a typed line
// runs, and what the command prints appears in the output pane.
#include <gtest/gtest.h>

#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/tests/command_fakes.h"
#include "debugger/windows/executor_app.h"
#include "debugger/windows/tests/window_fakes.h"
#include "debugger/windows/user_window.h"

namespace dbgwin::test {
namespace {

// A family that answers D with a dump line, as the memory commands do.
struct DumpFamily : ICommandFamily {
  int OnCommand(CDialogCommand& command) override {
    uint32_t address = 0;
    if (command.Match(0, "D %H", &address) != -1) return 0;
    PrintConsole("* %06X  12 34\n", address);
    return 1;
  }
};

class ConsoleWindowTest : public CommandTest {
 protected:
  ConsoleWindowTest() : app(clipboard), view(app, app.Clipboard(), TheConsole()) {
    CommandEnv().families[kFamilyDebug2] = &dump;
    view.OnSize(400, 240);
  }
  ~ConsoleWindowTest() override { TheConsole().m_pUserView = nullptr; }
  FakeClipboard clipboard;
  ExecutorWindowApp app;
  DumpFamily dump;
  CViewUsr view;
};

TEST_F(ConsoleWindowTest, ATypedCommandRunsAndItsOutputAppears) {
  PrintConsole("* banner\n");
  view.OnPaint();
  view.CommandLine().SetText("D 100");
  view.CommandLine().OnEnter(false);
  // The echo of the line, then what it printed.
  EXPECT_EQ(view.Output().Text(), "* banner\nD 100\n* 000100  12 34\n");
  EXPECT_EQ(view.CommandLine().m_items, (std::vector<std::string>{"D 100"}));
  // A line nobody takes is reported, not lost.
  view.CommandLine().SetText("NOSUCHWORD");
  view.CommandLine().OnEnter(false);
  EXPECT_EQ(view.Output().Text(), "* banner\nD 100\n* 000100  12 34\nNOSUCHWORD\n");
  EXPECT_FALSE(ui.dialogs.empty());
}

TEST_F(ConsoleWindowTest, DuringStartUpTheLineWaits) {
  app.m_startupBusy = [] { return true; };
  view.OnPaint();
  view.CommandLine().SetText("D 100");
  view.CommandLine().OnEnter(false);
  EXPECT_EQ(view.Output().Text(), "");
  EXPECT_EQ(view.CommandLine().m_strText, "D 100");
}

}  // namespace
}  // namespace dbgwin::test
