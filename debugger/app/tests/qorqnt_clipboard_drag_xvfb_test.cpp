// What the debugger windows in QorQnt under a private Xvfb display hand on:
// the Edit keys and menu copy and paste between the windows, the USER
// command line and other programs through the clipboard, and a name
// dragged from CODE onto WATCH or C-watch adds its watch point.
// Screenshots go to the test's artefact folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/app/tests/qorqnt_windows_session.h"

namespace {

using namespace qorqnt_windows;
using qorqnt_session::CodeCursorBand;
using qorqnt_session::CodeCursorBehindLevel;
using qorqnt_session::CodeLevelLine;

// The Edit keys on the active window: a RAM range copied with Ctrl+Insert
// is pasted with Shift+Insert into WATCH (a watch point); Select All from
// the Edit menu highlights the whole pane; the WATCH row's context menu
// clears the watch point.
TEST_F(WindowsSession, EditKeysCopyFromRamPasteIntoWatchAndSelectAll) {
  Run("WINDOW NEW RAM\nWINDOW TILE\n");
  display_->WaitFor([&](const Image& i) { return TextRows(i, 4, 80, kAreaTop + 40, 300) >= 5; },
                    kTimeoutMs);
  // The selection shows before it is copied.
  SelectRamBytes4To7();
  Shot("edit-ram-selected");
  ASSERT_TRUE(display_->Xdotool({"key", "ctrl+Insert"}));

  Run("WINDOW CLOSE ALL\nWINDOW NEW WATCH\nWINDOW TILE\n");
  const auto watchRows = [&](const Image& i) {
    return TextRows(i, 4, 300, kAreaTop + 36, kAreaTop + 60);
  };
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return watchRows(i) == 0; }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"key", "shift+Insert"}));
  Image pasted;
  EXPECT_TRUE(
      display_->WaitFor([&](const Image& i) { return watchRows(i) == 1; }, kTimeoutMs, &pasted))
      << Log();
  Shot("edit-watch-pasted");
  // The row's own menu: "Clear This Watchpoint" by its access key.
  ASSERT_TRUE(display_->Xdotool({"mousemove", "100", std::to_string(kAreaTop + 48), "click", "3"}));
  Image menu;
  ASSERT_TRUE(
      display_->WaitFor([&](const Image& i) { return i.rgb != pasted.rgb; }, kTimeoutMs, &menu));
  Shot("edit-watch-context-menu");
  ASSERT_TRUE(display_->Xdotool({"key", "c"}));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return watchRows(i) == 0; }, kTimeoutMs))
      << Log();
  Shot("edit-watch-cleared");

  Run("WINDOW CLOSE ALL\n");

  // Select All from the Edit menu: the pane turns to the selection's colour.
  Run("WINDOW NEW RAM\nWINDOW TILE\n");
  Image before;
  display_->WaitFor([&](const Image& i) { return TextRows(i, 4, 80, kAreaTop + 40, 300) >= 5; },
                    kTimeoutMs, &before);
  Click(RamByteX(0), kRamFirstLineY);
  ASSERT_TRUE(display_->Xdotool({"key", "alt+e"}));
  ASSERT_TRUE(display_->Xdotool({"key", "a"}));
  const double plain = DarkShare(before, 90, 560, 460, 640);
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) { return DarkShare(i, 90, 560, 460, 640) > plain + 0.25; }, kTimeoutMs));
  Shot("edit-ram-select-all");
}

// Edit > Paste into the USER command line: the bytes a RAM range copied
// show in the field as the menu item runs, with no further input to the
// program, and run as the data of the typed E line.
TEST_F(WindowsSession, EditMenuPasteLandsInTheUserCommandLineAtOnce) {
  Run("E 4 1 2 3 4\nWINDOW NEW RAM\nWINDOW TILE\n");
  display_->WaitFor([&](const Image& i) { return TextRows(i, 4, 80, kAreaTop + 40, 300) >= 5; },
                    kTimeoutMs);
  SelectRamBytes4To7();
  ASSERT_TRUE(Key("ctrl+Insert"));
  // The key and the commands below come by different ways: the copy is
  // seen on the clipboard before the RAM window closes. A drag under load
  // may end a byte early; the bytes copied are the ones expected back.
  std::string copied;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return (copied = ClipboardText()).find(" 1 2") == 0; },
                                     kTimeoutMs))
      << copied;
  std::string dumped;
  std::istringstream bytes(copied);
  for (std::string b; bytes >> b;) dumped += (dumped.empty() ? "0" : " 0") + b;
  // While USER is open the console writes there, so its window is waited
  // for on screen.
  ASSERT_TRUE(Send("EX \"" +
                   temp_.Write("user.cmd", "WINDOW CLOSE ALL\nWINDOW NEW USER\nWINDOW TILE\n") +
                   "\"")
                  .has_value());
  const int line = SettledCommandLineY();
  const Image open = Grab();
  Shot("paste-user-open");
  ASSERT_GT(line, 0);
  Click(200, line);
  FocusFrame();
  Type("E 10");
  // The typed text shows: more dark pixels than the blinking cursor has.
  const auto dark = [&](const Image& i) {
    int n = 0;
    for (int y = line - 7; y <= line + 7; ++y)
      for (int x = 8; x < 60; ++x) {
        const Rgb c = i.At(x, y);
        n += c.r < 90 && c.g < 90 && c.b < 90;
      }
    return n;
  };
  const int empty = dark(open);
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return dark(i) > empty + 40; }, kTimeoutMs));
  // The pasted text comes selected.
  const auto selected = [&](const Image& i) { return FieldSelected(i, line); };
  ASSERT_FALSE(selected(Grab()));
  OpenMenu("alt+e");
  PickItem("p");
  EXPECT_TRUE(display_->WaitFor(selected, kTimeoutMs)) << Log();
  Shot("paste-user-pasted");
  // The pasted text stays selected: the line goes on after it.
  ASSERT_TRUE(Key("End"));
  ASSERT_TRUE(Key("Return"));
  // One batch: a command sent meanwhile would replace an unrun one.
  Run("WINDOW CLOSE ALL\nD 10 13\n");
  EXPECT_NE(Log().find(dumped), std::string::npos) << dumped << "\n" << Log();
}

// Text another program copies: the Tool bar's Paste follows the clipboard's
// change of owner with no input to the program meanwhile, and the Edit
// menu pastes the text into the USER command line.
TEST_F(WindowsSession, TextAnotherProgramCopiesIsOfferedAndPasted) {
  ASSERT_TRUE(
      Send("EX \"" + temp_.Write("user.cmd", "WINDOW NEW USER\nWINDOW TILE\n") + "\"").has_value());
  const int line = SettledCommandLineY();
  ASSERT_GT(line, 0);
  // The Tool bar's "Paste" label: black while Paste can run, grey when not.
  const auto pasteEnabled = [](const Image& i) {
    int n = 0;
    for (int y = 28; y < 44; ++y)
      for (int x = 212; x < 252; ++x) {
        const Rgb c = i.At(x, y);
        n += c.r < 90 && c.g < 90 && c.b < 90;
      }
    return n > 20;
  };
  // An opened menu reads the (empty) clipboard: nothing to paste.
  FocusFrame();
  OpenMenu("alt+e");
  PickItem("Escape");
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return !pasteEnabled(i); }, kTimeoutMs));
  Shot("paste-disabled");
  // Another program takes the clipboard; it serves the text until the
  // display ends.
  platform::Process xclip;
  ASSERT_TRUE(display_->Start(
      xclip, {"xclip", "-selection", "clipboard", "-i", temp_.Write("copied.txt", "E 20 5 6 7 8")},
      temp_.Path(), temp_.File("xclip.log")));
  EXPECT_TRUE(display_->WaitFor(pasteEnabled, kTimeoutMs));
  Shot("paste-enabled");
  ASSERT_NO_FATAL_FAILURE(PasteIntoCommandLine(line, "paste-pasted"));
  ASSERT_TRUE(Key("End"));
  ASSERT_TRUE(Key("Return"));
  Run("WINDOW CLOSE ALL\nD 20 23\n");
  EXPECT_NE(Log().find("05 06 07 08"), std::string::npos) << Log();
}

// What another program copies reaches the PASTE word and a function key set
// to it, with no menu opened in between.
TEST_F(WindowsSession, TextAnotherProgramCopiesReachesThePasteWordAndAKey) {
  // The USER window shows the console from now on.
  ASSERT_TRUE(Send("EX \"" +
                   temp_.Write("keyuser.cmd", "KD F6 PST PASTE\nWINDOW NEW USER\nWINDOW TILE\n") +
                   "\"")
                  .has_value());
  const int line = SettledCommandLineY();
  ASSERT_GT(line, 0);
  // `text` copied by another program, pasted by `paste`, run from the field.
  auto pasteAndRun = [&](const std::string& text, const std::function<void()>& paste,
                         const std::string& name) {
    platform::Process xclip;
    ASSERT_TRUE(display_->Start(
        xclip, {"xclip", "-selection", "clipboard", "-i", temp_.Write(name + ".txt", text)},
        temp_.Path(), temp_.File(name + ".log")));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return ClipboardText() == text; }, kTimeoutMs));
    paste();
    const bool pasted =
        display_->WaitFor([&](const Image& i) { return FieldSelected(i, line); }, kTimeoutMs);
    Shot(name);
    ASSERT_TRUE(pasted) << Log();
    Click(200, line);
    ASSERT_TRUE(Key("End"));
    ASSERT_TRUE(Key("Return"));
  };
  ASSERT_NO_FATAL_FAILURE(pasteAndRun(
      "E 20 5 6 7 8", [&] { ASSERT_TRUE(Send("PASTE").has_value()); }, "paste-word"));
  ASSERT_NO_FATAL_FAILURE(pasteAndRun(
      "E 30 1 2 3 4",
      [&] {
        Click(200, line);
        ASSERT_TRUE(Key("F6"));
      },
      "paste-key"));
  Run("WINDOW CLOSE ALL\nD 20 23\nD 30 33\n");
  EXPECT_NE(Log().find("05 06 07 08"), std::string::npos) << Log();
  EXPECT_NE(Log().find("01 02 03 04"), std::string::npos) << Log();
}

// A copied text that is not UTF-8 is pasted with every byte: a byte that
// went missing would join two tokens into another command ("E 20 1", "2"
// into "E 20 12", which runs); kept, the parameter is refused.
TEST_F(WindowsSession, ACopiedTextThatIsNotUtf8KeepsEveryByte) {
  ASSERT_TRUE(Send("EX \"" + temp_.Write("user.cmd", "WINDOW NEW USER\nWINDOW TILE\n") + "\"")
                  .has_value());
  const int line = SettledCommandLineY();
  ASSERT_GT(line, 0);
  const std::string text = "E 20 1\xFF" "2";
  platform::Process xclip;
  ASSERT_TRUE(display_->Start(xclip,
                              {"xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-i",
                               temp_.Write("odd.txt", text)},
                              temp_.Path(), temp_.File("xclip.log")));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return ClipboardText() == text; }, kTimeoutMs));
  ASSERT_NO_FATAL_FAILURE(PasteIntoCommandLine(line, "odd-pasted"));
  Click(200, line);
  ASSERT_TRUE(Key("End"));
  ASSERT_TRUE(Key("Return"));
  // The command ran as pasted: its parameter is refused in a box.
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return !display_->ShownWindowsNamed("^ERROR$").empty(); }, kTimeoutMs));
  Shot("odd-run");
}

// A symbol carried from CODE onto WATCH: "counter", the last word of its
// line, selected by a drag past the line's end, then pressed and dragged
// in steps over the WATCH pane. The row it adds is the one WP counter adds.
TEST_F(WindowsSession, ASymbolDraggedFromCodeOntoWatchAddsItsWatchPoint) {
  Run("WINDOW NEW CODE\nWINDOW NEW WATCH\nWINDOW TILE\n");
  // WATCH tiles above CODE.
  const auto watchRows = [&](const Image& i) {
    return TextRows(i, 10, 600, kAreaTop + 36, kAreaTop + 60);
  };
  Image code;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return PcRow(i) > 360; }, kTimeoutMs, &code));
  ASSERT_EQ(watchRows(code), 0);
  const auto band = [](const Image& i) { return CodeCursorBand(i); };
  // A first click past the end of the pane's top line gives CODE the focus
  // and moves its cursor there; the positions below are taken once the
  // pane shows that click (the view may scroll when it takes the focus).
  Click(700, 430);
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) { return band(i) >= 0 && std::abs(band(i) - PcRow(i)) > 8; }, kTimeoutMs,
      &code));
  const int pitch = LinePitch(code, kAddressX0, kAddressX1);
  ASSERT_GT(pitch, 8);
  // Three lines below the PC's CALLF: "        mov     r2, #counter".
  const int y = PcRow(code) + 3 * pitch;
  // Onto the name's last character and past the line's end.
  ASSERT_TRUE(SelectInCode(y, 21, {24, 27, 33}, 27));
  Shot("drag-code-selected");
  ASSERT_TRUE(CarryFromCode(y, 24));
  Image dropped;
  ASSERT_TRUE(
      display_->WaitFor([&](const Image& i) { return watchRows(i) == 1; }, kTimeoutMs, &dropped))
      << Log();
  Shot("drag-watch-dropped");
  // The same watch point through the word shows the same row.
  EXPECT_TRUE(WatchRowIsWps("counter", dropped)) << Log();
  Shot("drag-watch-by-word");
}

// A C variable carried from CODE onto C-watch: "level" of the sample's
// hand-written variables, selected on its label's line and dropped on the
// tree, becomes a watch entry below the Static and Auto groups.
TEST_F(WindowsSession, AVariableDraggedFromCodeOntoCWatchAddsAWatchEntry) {
  Run("WINDOW NEW CODE\nWINDOW NEW CWATCH\nWINDOW TILE\nCODE MODULE VARS.S 17\n");
  const auto treeRows = [](const Image& i) { return TextRows(i, 20, 150, kAreaTop + 25, 350); };
  // "level:  .2byte  1234": a click past its end gives CODE the focus and
  // puts the cursor (a dark block) behind the line's last character. The
  // line is found by its text: CODE can paint a frame or two while it still
  // lays itself out, so a position taken from an earlier frame (the cursor
  // band's, say) can point at another line.
  const auto levelLine = [](const Image& i) { return CodeLevelLine(i); };
  Image code;
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) { return levelLine(i) > 0 && treeRows(i) == 2; }, kTimeoutMs, &code));
  const auto cursorBehindTheLine = [&](const Image& i) {
    return CodeCursorBehindLevel(i, levelLine(i));
  };
  bool placed = false;
  for (int attempt = 0; attempt < 3 && !placed; ++attempt) {
    if (attempt > 0)
      display_->WaitFor([&](const Image& i) { return levelLine(i) > 0; }, kTimeoutMs, &code);
    Click(700, levelLine(code));
    placed = display_->WaitFor(cursorBehindTheLine, attempt < 2 ? 5000 : kTimeoutMs, &code);
  }
  if (!placed) Shot("drag-code-cursor-not-placed");
  ASSERT_TRUE(placed);
  const int y = levelLine(code);
  ASSERT_TRUE(SelectInCode(y, 0, {3, 5}, 4));  // the colon stays out
  Shot("drag-code-variable-selected");
  ASSERT_TRUE(CarryFromCode(y, 2));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return treeRows(i) == 3; }, kTimeoutMs))
      << Log();
  Shot("drag-cwatch-dropped");
}

}  // namespace
