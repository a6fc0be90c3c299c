// The debugger windows in QorQnt under a private Xvfb display, on the
// simulator with the sample program: CODE follows the PC and takes
// breakpoints from its gutter, the register, stack, trace, memory and
// watch windows show and edit the target, the active window's menu sits
// in the menu bar. Screenshots go to the test's artefact folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "debugger/app/tests/qorqnt_windows_session.h"

namespace {

using namespace qorqnt_windows;
using window_state::kAreaTop;

// The active window's own menu sits in the menu bar while it is active and
// runs what its context menu runs; with no window open there is none.
// CODE's "Refer" lists the program's modules with their functions, and a
// function chosen there moves the window to it.
TEST_F(WindowsSession, TheActiveWindowsMenuIsInTheMenuBarAndRunsItsCommands) {
  const std::string bare = MenuBarRow(Grab());
  Run("WINDOW NEW CODE\nWINDOW TILE\n");
  Image code;
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) { return MenuBarRow(i) != bare && PcRow(i) >= 0; }, kTimeoutMs, &code));
  const std::string withCode = MenuBarRow(code);
  FocusFrame();
  // "CODE." by its access key, then "Set Breakpoint" at the cursor line,
  // which a new window on a stopped target puts at the PC.
  OpenMenu("alt+period");
  Shot("menubar-code-menu");
  PickItem("b");
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        const int pc = PcRow(i), bp = BreakpointRow(i);
        return pc >= 0 && bp >= 0 && std::abs(pc - bp) < 8;
      },
      kTimeoutMs))
      << Log();
  Shot("menubar-code-breakpoint");

  // Refer > count_step.S > add_step: the cursor goes to the routine.
  FocusFrame();
  OpenMenu("alt+period");
  OpenMenu("r");
  Shot("menubar-code-refer");
  // After "Addressed by PC" the modules in address order: count_step.S
  // first. The sub-menu opens level with the highlighted "Refer"; Down
  // until its second item is highlighted (it may open with none).
  constexpr int kMenuX = 300, kSubMenuX = 560;
  const int top = HighlightAt(Grab(), kMenuX, 30);
  ASSERT_GT(top, 0);
  int itemY = -1;
  for (int press = 0; press < 4 && itemY < 0; ++press) {
    const int now = HighlightAt(Grab(), kSubMenuX, top - 8);
    if (now > top + 8) {
      itemY = now;
      break;
    }
    ASSERT_TRUE(Key("Down"));
    display_->WaitFor([&](const Image& i) { return HighlightAt(i, kSubMenuX, top - 8) != now; },
                      5000);
  }
  ASSERT_GT(itemY, 0);
  // The module's sub-menu may open by itself on the highlight; Right opens
  // it or moves into it, with its first function (add_step) highlighted.
  ASSERT_TRUE(Key("Right"));
  constexpr int kModuleMenuX = 700;
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        return std::abs(HighlightAt(i, kModuleMenuX, itemY - 12) - itemY) < 6;
      },
      kTimeoutMs));
  Shot("menubar-code-refer-module");
  PickItem("Return");
  // $A is the CODE window's cursor address.
  Run("? $A\n");
  EXPECT_TRUE(LogHas("(8016)h")) << Log();
  Shot("menubar-code-jumped");

  // Another kind's window brings its own menu; closing every window takes
  // the last one away.
  Run("WINDOW NEW REGISTER\n");
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) { return MenuBarRow(i) != withCode && MenuBarRow(i) != bare; },
      kTimeoutMs));
  Run("WINDOW CLOSE ALL\n");
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return MenuBarRow(i) == bare; }, kTimeoutMs));
}

// A word-space window takes RUN: the batch file runs, and inside it the
// short words are the window's.
TEST_F(WindowsSession, WordSpaceWindowRunsItsBatchWords) {
  Run("WINDOW NEW ZEM\nWINDOW TILE\n");
  const std::string batch = temp_.Write("words.cmd", "? 4321\n");
  ASSERT_TRUE(Send("RUN \"" + batch + "\"").has_value());
  EXPECT_TRUE(LogHas("(4321)h")) << Log();
  Shot("word-space-run");
}

TEST_F(WindowsSession, CodeFollowsThePcAndTakesABreakpointFromItsGutter) {
  Run("WINDOW NEW CODE\nWINDOW TILE\n");
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return PcRow(i) >= 0; }, kTimeoutMs));
  Shot("code-at-pc");
  Run("P\n");
  ASSERT_TRUE(LogHas("PC=008008")) << Log();
  Image stepped;
  ASSERT_TRUE(
      display_->WaitFor([&](const Image& i) { return PcRow(i) >= 0; }, kTimeoutMs, &stepped));
  Shot("code-stepped-over");
  // A double click in the gutter two lines below the PC toggles a
  // breakpoint there: its triangle appears, and a run stops on it with the
  // PC circle beside the triangle.
  const int pitch = LinePitch(stepped, kAddressX0, kAddressX1);
  ASSERT_GT(pitch, 8);
  const int target = PcRow(stepped) + 2 * pitch;
  Click(60, target, 2);
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) { return std::abs(BreakpointRow(i) - target) < pitch / 2; }, kTimeoutMs))
      << Log();
  Shot("code-breakpoint");
  Run("G\nWAIT\n");
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        const int pc = PcRow(i), bp = BreakpointRow(i);
        return pc >= 0 && bp >= 0 && std::abs(pc - bp) < pitch / 2;
      },
      kTimeoutMs));
  Shot("code-at-breakpoint");
  // Into the routine: CODE shows the other source with the PC on it.
  Run("SBP CLEAR ALL\nRESET\nSBP 8004\nG\nWAIT\nSBP CLEAR ALL\nT\n");
  EXPECT_TRUE(LogHas("PC=008016")) << Log();
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return PcRow(i) >= 0; }, kTimeoutMs));
  Shot("code-stepped-in");
}

// CODE's cursor line when CODE fills the work area, or -1.
int CodeBand(const Image& i) {
  return qorqnt_session::CodeCursorBand(i, kAreaTop + 60, i.height - 60);
}

// CODE's search field: Return finds the next line with its text, Shift and
// Return the one before. The Shift is the one held with that Return, even
// when it is let go at once: the chord below lets both keys go before the
// field has handled the Return.
TEST_F(WindowsSession, CodeSearchFieldGoesBackWithShiftAndReturn) {
  Run("WINDOW NEW CODE\nWINDOW TILE\n");
  // The control row below CODE's title bar: the module list, then the
  // search field.
  int rowY = -1, fieldX = -1;
  Image shown;
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        int title = -1;
        for (int y = 0; y < i.height / 2; ++y)
          if (i.Near(500, y, kNavy, 8)) title = y;
        if (title < 0 || PcRow(i) < 0 || CodeBand(i) < 0) return false;
        rowY = title + 19;
        // Below the fields' text.
        const auto fields = WhiteRuns(i, rowY + 9, 120);
        if (fields.size() < 2) return false;
        fieldX = (fields[1].first + fields[1].second) / 2;
        return true;
      },
      kTimeoutMs, &shown));
  Click(fieldX, rowY);
  Type("counter");
  // The cursor line after a key, once it has left `from`.
  const auto after = [&](const std::string& key, int from) {
    EXPECT_TRUE(display_->Xdotool({"key", "--delay", "0", key}));
    int row = -1;
    display_->WaitFor([&](const Image& i) { return (row = CodeBand(i)) >= 0 && row != from; },
                      kTimeoutMs);
    return row;
  };
  const int first = after("Return", CodeBand(shown));
  const int second = after("Return", first);
  Shot("code-search-forward");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, first);
  EXPECT_EQ(after("shift+Return", second), first) << Log();
  Shot("code-search-backward");
}

TEST_F(WindowsSession, RegisterEditStackFramesAndTraceRows) {
  Run("WINDOW NEW REGISTER\nWINDOW TILE\n");
  Shot("register");
  // R3's value: line 4, columns 14-17 of the register form.
  Click(4 + 14 * 10 + 5, kAreaTop + 2 + 4 * 19 + 9);
  Type("1234");
  Run("R\n");
  EXPECT_TRUE(LogHas("R3=1234")) << Log();
  Shot("register-edited");
  // Inside the routine the stack shows its frame and the caller's.
  Run("WINDOW CLOSE ALL\nT\nWINDOW NEW STACK\nWINDOW TILE\n");
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) { return TextRows(i, 4, 400, kAreaTop, 300) >= 2; }, kTimeoutMs));
  Shot("stack");
  // A traced run: the TRACE window lists its rows below the header.
  Run("WINDOW CLOSE ALL\nTRACE START\nG\nWAIT\nWINDOW NEW TRACE\nWINDOW TILE\n");
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) { return TextRows(i, 20, 500, kAreaTop + 20, 640) >= 7; }, kTimeoutMs));
  Shot("trace");
  // The mask form over the TRACE window; CANCEL closes it.
  ASSERT_TRUE(Send("WINDOW NEW _TRCMASK").has_value());
  ASSERT_TRUE(LogHas("WINDOW NEW _TRCMASK"));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return FormTop(i) > kAreaTop; }, kTimeoutMs))
      << Log();
  Shot("trace-mask");
}

// The RAM and ROM windows' column labels stand over their columns: the
// first label's ink starts in the cell where the first byte's does.
TEST_F(WindowsSession, MemoryColumnLabelsStandOverTheirColumns) {
  // The leftmost dark pixel right of the address column between rows y0 and
  // y1, or -1.
  const auto firstInk = [](const Image& i, int y0, int y1) {
    for (int x = 76; x < 700; ++x)
      for (int y = y0; y < y1; ++y) {
        const Rgb c = i.At(x, y);
        if (c.r < 90 && c.g < 90 && c.b < 90) return x;
      }
    return -1;
  };
  for (const char* window : {"RAM", "ROM"}) {
    SCOPED_TRACE(window);
    Run(std::string("WINDOW CLOSE ALL\nWINDOW NEW ") + window + "\nWINDOW TILE\n");
    Image shown;
    ASSERT_TRUE(display_->WaitFor(
        [&](const Image& i) { return TextRows(i, 4, 80, kAreaTop + 40, 300) >= 5; }, kTimeoutMs,
        &shown));
    Shot(std::string("labels-") + window);
    // The labels' row lies between the window's selector row and the first
    // line of bytes.
    const int labels = firstInk(shown, kRamFirstLineY - 22, kRamFirstLineY - 8);
    const int bytes = firstInk(shown, kRamFirstLineY - 6, kRamFirstLineY + 6);
    ASSERT_GT(labels, 0);
    ASSERT_GT(bytes, 0);
    EXPECT_LT(std::abs(labels - bytes), 5) << "labels from x " << labels << ", bytes from x " << bytes;
  }
}

TEST_F(WindowsSession, RamEditShowsInDumpAndWatchWindowsShowTheVariables) {
  Run("WINDOW NEW RAM\nWINDOW TILE\n");
  // Byte 4 of the first line (pane columns 12-13, right of the address column).
  Image ram;
  display_->WaitFor([&](const Image& i) { return TextRows(i, 4, 80, kAreaTop + 40, 300) >= 5; },
                    kTimeoutMs, &ram);
  Shot("ram");
  Click(82 + 12 * 10 + 5, kAreaTop + 66);
  Type("5A");
  Run("D 4 4\n");
  EXPECT_TRUE(LogHas("5A")) << Log();
  Shot("ram-edited");
  // Watch points by symbol, and the C variables opened in the C-watch tree.
  Run("WINDOW CLOSE ALL\nWINDOW NEW WATCH\nWP level\nWP setup\nWINDOW NEW CWATCH\nWINDOW TILE\n");
  Shot("watch-cwatch");
  // The buttons of the Static group, the sample's unit and the structure
  // (rows of the item height, one indent further each level).
  constexpr int kTreeTop = kAreaTop + 25, kItem = 21, kIndent = 19;
  const auto row = [&](int n) { return kTreeTop + n * kItem + kItem / 2; };
  Click(10, row(0));
  Click(10 + kIndent, row(1));
  Click(10 + 2 * kIndent, row(4));
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) { return TextRows(i, 20, 150, kTreeTop, 360) >= 9; }, kTimeoutMs));
  Shot("cwatch-setup");
  // A double click on the bit field's value opens its in-place edit; the
  // value typed there changes only the field's five bits.
  Run("D .setup .setup\n");
  Click(400, row(6), 2);
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        return i.Near(420, row(6), Rgb{166, 202, 240}, 4);  // the edit's blue
      },
      kTimeoutMs));
  Shot("cwatch-edit");
  // The edit opens with nothing selected, the caret at the end: the text
  // is selected back to its start before the new value is typed.
  ASSERT_TRUE(display_->Xdotool({"key", "End", "shift+Home"}));
  Type("3\n");
  // Return closes the edit; the next command comes after that, as a user's
  // would (one that came first would close the edit before it took the keys).
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        return !i.Near(420, row(6), Rgb{166, 202, 240}, 4);
      },
      kTimeoutMs));
  Run("D .setup .setup\n");
  Shot("cwatch-edited");
  const std::string log = Log();
  const size_t first = log.find("D .setup .setup");
  ASSERT_NE(first, std::string::npos) << log;
  const size_t second = log.find("D .setup .setup", first + 1);
  ASSERT_NE(second, std::string::npos) << log;
  // "* 0000010F XX": the byte after the address.
  const auto byteAfter = [&](size_t from) {
    const size_t at = log.find("* ", from);
    const auto value = testing_support::NumberIn(at == std::string::npos ? "" : log.substr(at + 11, 2), 16);
    EXPECT_TRUE(value.has_value()) << temp_.File("console.log") << " held \"" << log << "\"";
    return value.value_or(-1);
  };
  EXPECT_EQ(byteAfter(second), (byteAfter(first) & 0x07u) | (3u << 3)) << log;
}

// RAM over the counter while the program runs round its loop: the row
// changes on its own while the target runs.
// The sample chip as one with the real-time RAM monitor, which the
// simulator serves: memory reads while the program runs.
class LiveRamSession : public WindowsSession {
 protected:
  std::string ChipLines() override { return "P:R\n"; }
};

TEST_F(LiveRamSession, RamFollowsARunningCounter) {
  const uint32_t counter = PrintedValue("? .counter");
  ASSERT_GT(counter, 0u);
  char hide[32];
  std::snprintf(hide, sizeof hide, "@RAM DISABLE 0 %X\n", counter - 1);
  // The program's closing BRK becomes BR 8002, back before its loop, so
  // it stores a growing sum until it is stopped.
  Run("E 8014 EC 1F\nU 8014 8014\nWINDOW NEW RAM\nWINDOW TILE\n" + std::string(hide));
  ASSERT_TRUE(LogHas("BR      0008002h")) << Log();
  // The counter's line is the first; its bytes are the only ones that change.
  const auto line = [&](const Image& i) {
    std::string out;
    for (int y = kAreaTop + 44; y < kAreaTop + 90; ++y)
      for (int x = 90; x < 700; ++x) {
        const Rgb c = i.At(x, y);
        out.push_back(static_cast<char>(c.r ^ (c.g << 1) ^ (c.b << 2)));
      }
    return out;
  };
  Image stopped;
  ASSERT_TRUE(
      display_->WaitFor([&](const Image& i) { return TextRows(i, 4, 80, kAreaTop + 40, 300) >= 3; },
                        kTimeoutMs, &stopped));
  Shot("ram-counter-stopped");
  Send("G");
  ASSERT_TRUE(LogHas("G")) << Log();
  std::string seen = line(stopped);
  int changes = 0;
  for (; changes < 3; ++changes) {
    Image now;
    if (!display_->WaitFor([&](const Image& i) { return line(i) != seen; }, kTimeoutMs, &now))
      break;
    seen = line(now);
  }
  Shot("ram-counter-running");
  EXPECT_EQ(changes, 3);
  Run("STOP\n");
  // Stopped, the line holds still and shows what D reads.
  Run("D .counter .counter+1\n");
  Shot("ram-counter-after-stop");
}

}  // namespace
