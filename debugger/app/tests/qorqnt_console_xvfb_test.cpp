// The console of QorQnt as its user meets it under a private Xvfb display:
// commands typed in the USER window's command line that close that window,
// the one console buffer that a USER window opened later (or restored with
// the layout) shows, a key press that aborts a long dump, Return on an error
// box, and the windows' menus with their check marks.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "debugger/app/tests/error_box.h"
#include "debugger/app/tests/qorqnt_session.h"

namespace {

using namespace qorqnt_session;

class QorQntConsole : public QorQntSession {
 protected:
  int SettledCommandLineY() { return SettledUserCommandLineY(*display_); }
  // Types a line into the USER window's command line and presses Return.
  void TypeLine(const std::string& line) {
    const int y = SettledCommandLineY();
    ASSERT_GT(y, 0) << "no command line";
    ASSERT_TRUE(display_->Click(200, y));
    ASSERT_TRUE(display_->Xdotool({"type", "--delay", "40", line}));
    ASSERT_TRUE(display_->Xdotool({"key", "Return"}));
  }
  // The text the topmost USER window shows: its output selected and copied
  // as a user does, read from the clipboard as another program reads it.
  std::string ShownText() {
    const int y = SettledCommandLineY();
    if (y < 0) return {};
    // Edit > Select All and Edit > Copy with the output focused.
    display_->Click(200, y - 60);
    display_->Xdotool({"key", "alt+e"});
    display_->Xdotool({"key", "a"});
    display_->Xdotool({"key", "alt+e"});
    display_->Xdotool({"key", "c"});
    return ClipboardText(*display_);
  }
  // Waits until the topmost USER window shows `text`.
  bool Shows(const std::string& text) {
    std::string shown;
    const bool ok = testing_gui::WaitUntil(
        [&] {
          shown = ShownText();
          if (shown.find(text) != std::string::npos) return true;
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          return false;
        },
        kTimeoutMs);
    if (!ok) ADD_FAILURE() << "USER shows:\n" << shown;
    return ok;
  }
  // Runs lines from a batch file and waits for the marker on the console.
  void RunLines(const std::string& lines, const std::string& marker) {
    const std::string batch = temp_.Write("lines.cmd", lines + "? " + marker + "\n");
    ASSERT_TRUE(Send("EX \"" + batch + "\"").has_value());
    ASSERT_TRUE(ConsoleHas("(" + marker + ")h")) << Console();
  }
};

// A command typed in USER's command line may close USER itself: the program
// goes on, and its next output, with no USER window left, reaches standard
// output.
TEST_F(QorQntConsole, ACommandLineThatClosesItsOwnWindowLeavesTheProgramRunning) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  struct Case {
    const char* windows;  // opened before, USER last (on top)
    const char* typed;
  };
  const Case cases[] = {
      {"WINDOW NEW USER\nWINDOW TILE\n", "WINDOW CLOSE USER"},
      {"WINDOW NEW CODE\nWINDOW NEW USER\n", "WINDOW CLOSE ALL"},
      {"WINDOW NEW CODE\nWINDOW NEW USER\n", "WINDOW CLOSE"},
  };
  int n = 0x4100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_NO_FATAL_FAILURE(RunLines(std::string("WINDOW CLOSE ALL\n") + c.windows, std::to_string(++n)));
    ASSERT_NO_FATAL_FAILURE(TypeLine(c.typed));
    const std::string marker = std::to_string(++n);
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] {
          if (!qorqnt_.Running()) return false;
          Send("? " + marker);
          return Log().find("(" + marker + ")h") != std::string::npos;
        },
        kTimeoutMs))
        << "running: " << qorqnt_.Running() << "\n" << Log();
    Shot("closed-" + std::to_string(&c - cases + 1));
  }
  EXPECT_TRUE(qorqnt_.Running());
}

// One console buffer: what was printed while no USER window was shown (the
// banner, the start-up batch, the error of a RELOAD that closed USER first)
// shows in the USER window opened next.
TEST_F(QorQntConsole, OutputWithoutAUserWindowShowsInTheNextOne) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(RunLines("WINDOW NEW USER\nWINDOW TILE\n", "4201"));
  EXPECT_TRUE(Shows("Debugger for the Qentra core"));
  EXPECT_TRUE(Shows("* PC=00800A"));
  Shot("banner");
  // RELOAD closes every window before it reads the status file, here a
  // damaged one; the error goes to the console only.
  const std::string damaged = temp_.Write("damaged.zds", "not a status file\n");
  ASSERT_NO_FATAL_FAILURE(RunLines("ERROR USER\n", "4202"));
  ASSERT_TRUE(Send("RELOAD \"" + damaged + "\"").has_value());
  ASSERT_TRUE(ConsoleHas("Code:21053")) << Console();
  ASSERT_NO_FATAL_FAILURE(RunLines("WINDOW NEW USER\nWINDOW TILE\n", "4203"));
  EXPECT_TRUE(Shows("Code:21053"));
  EXPECT_TRUE(Shows("Debugger for the Qentra core"));
  Shot("reload-error");
}

// A settings file that cannot be read is named in USER in one line, with
// the reason and the name it was kept under.
TEST_F(QorQntConsole, AnUnreadableSettingsFileIsNamedInUserInOneLine) {
  const std::string file = temp_.File("settings/QorQnt/QorQnt.ZPF");
  temp_.Write("settings/QorQnt/QorQnt.ZPF", "random bytes \x01\x02\x03");
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(RunLines("WINDOW NEW USER\nWINDOW TILE\n", "4401"));
  EXPECT_TRUE(Shows("Settings file " + file + " could not be read (not a profile file); it was kept as " +
                    file + ".bak\n"));
  Shot("unreadable-settings");
}

// A USER window restored with the layout at start-up is the console: a
// command typed in it prints its result there, not on standard output.
TEST_F(QorQntConsole, AUserWindowRestoredAtStartIsTheConsole) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(RunLines("WINDOW NEW USER\nWINDOW TILE\n", "4301"));
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  // The breakpoint is kept with the program's state: the second start-up
  // only shows the registers.
  temp_.Write("start.cmd", "LI \"" + temp_.File("session.log") + "\"\nR\n");
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(TypeLine("? 1357"));
  ASSERT_TRUE(ConsoleHas("(1357)h")) << Console();
  EXPECT_TRUE(Shows("* Result : (1357)h"));
  Shot("restored-user");
  EXPECT_EQ(Log().find("(1357)h"), std::string::npos) << Log();
}

// A key pressed during a long dump stops it at its next keyboard poll; the
// next typed command runs.
TEST_F(QorQntConsole, AKeyPressAbortsALongDump) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(RunLines("WINDOW NEW USER\nWINDOW TILE\n", "4401"));
  ASSERT_NO_FATAL_FAILURE(TypeLine("D 0 1FFFFF"));
  ASSERT_TRUE(ConsoleHas("* 00000100 ")) << Console();
  ASSERT_TRUE(display_->Xdotool({"key", "space"}));
  ASSERT_TRUE(ConsoleHas("* Command Aborted")) << Console().substr(0, 2000);
  Shot("aborted");
  // Stopped far short of its last line.
  EXPECT_EQ(Console().find("* 001FFFF0"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(TypeLine("? 2468"));
  ASSERT_TRUE(ConsoleHas("(2468)h"));
  const std::string console = Console();
  EXPECT_LT(console.find("* Command Aborted"), console.find("(2468)h"));
  EXPECT_EQ(console.find("* 001FFFF0"), std::string::npos);
}

// Return on an error box is its OK: the box closes.
TEST_F(QorQntConsole, ReturnClosesTheErrorBox) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  auto findBox = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^ERROR$"}); };
  ASSERT_TRUE(Send("RELOAD \"" + temp_.File("missing.zds") + "\"").has_value());
  ASSERT_TRUE(testing_gui::WaitUntil(findBox, kTimeoutMs)) << Log();
  Shot("error-box");
  EXPECT_TRUE(qorqnt_tests::CloseErrorBox(*display_, "Return", kTimeoutMs));
  Shot("error-box-closed");
  EXPECT_TRUE(qorqnt_.Running());
}

}  // namespace

namespace {

using namespace qorqnt_session;

// The windows' menus whose items carry the target's state as check marks
// (reset mode, trigger operation and condition, breakpoints, trace): each
// opens on a right click and closes with Escape, the last one with its item
// that closes its own window; the session's end checks that the toolkit
// found nothing wrong with the marks.
TEST_F(QorQntSession, TheWindowMenusWithCheckMarksOpen) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  int n = 0x4500;
  for (const char* kind : {"REGISTER", "BREAK", "TRACE"}) {
    SCOPED_TRACE(kind);
    const std::string marker = std::to_string(++n);
    RunBatch(std::string("m") + kind + ".cmd",
             std::string("WINDOW CLOSE ALL\nWINDOW NEW ") + kind + "\nWINDOW TILE\n? " + marker + "\n",
             "(" + marker + ")h");
    // REGISTER and BREAK are no wider than their content: the column is
    // near the left.
    Image before;
    ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return TitleBands(i, 200) == 1; }, kTimeoutMs, &before));
    ASSERT_TRUE(display_->Xdotool({"mousemove", "100", "300", "click", "3"}));
    ASSERT_TRUE(display_->WaitFor(
        [&](const Image&) { return !display_->ShownWindowsOfType("_MENU").empty(); }, kTimeoutMs));
    Shot(std::string("menu-") + kind);
    // The last one closes its own window with its item "Close This Window".
    ASSERT_TRUE(display_->Xdotool({"key", std::string(kind) == "TRACE" ? "x" : "Escape"}));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return display_->ShownWindowsOfType("_MENU").empty(); }, kTimeoutMs));
  }
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return TitleBands(i, 200) == 0; }, kTimeoutMs));
  Shot("menu-closed-its-window");
  ASSERT_TRUE(Send("? 4599").has_value());
  EXPECT_TRUE(LogHas("(4599)h")) << Log();
}

// Under a window manager, as a user's desktop has it.
class ManagedConsole : public QorQntConsole {
 protected:
  bool UnderWindowManager() const override { return true; }
};

// After a failed command the modeless error box stays up; a click on
// USER's command line takes the keyboard there: the whole line typed after
// it runs, its first space presses no OK of the box, and the box stays.
TEST_F(ManagedConsole, TypingAfterAClickOnTheCommandLineGoesThereWithTheErrorBoxUp) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(RunLines("WINDOW CLOSE ALL\nWINDOW NEW USER\nWINDOW TILE\n", "4501"));
  ASSERT_NO_FATAL_FAILURE(TypeLine("NOSUCHWORD"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return qorqnt_tests::ErrorBoxShown(*display_); }, kTimeoutMs))
      << Console();
  Shot("error-box-up");
  // The user reads the box, a click beside its text giving it the keyboard.
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ERROR$", "mousemove", "--window", "%1", "20",
                                 "70", "click", "1"}));
  ASSERT_NO_FATAL_FAILURE(TypeLine("? 4502"));
  EXPECT_TRUE(ConsoleHas("(4502)h")) << Console();
  Shot("typed-after-the-box");
  EXPECT_TRUE(qorqnt_tests::ErrorBoxShown(*display_)) << "a key closed the box";
  EXPECT_TRUE(qorqnt_tests::CloseErrorBox(*display_, "Escape", kTimeoutMs));
}

}  // namespace
