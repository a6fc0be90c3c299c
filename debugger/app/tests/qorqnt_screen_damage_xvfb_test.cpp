// What a step and an idle QorQnt draw on the screen, as the X server sees
// it: the damage it reports while six debugger windows are open. A step
// repaints what changed, not the whole window area; a stopped target with
// nothing changing draws nothing at all. Counted, never timed.
//
// The server reports the bounding box of what one paint drew, and paints
// that come close together may be one: the windows are those a step changes
// apart from USER (whose console output beside them could make one box of
// the whole area), with BREAK, which a step leaves as it is, in its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "debugger/app/tests/qorqnt_session.h"
#include "testing/gui/screen_damage.h"
#include "testing/process_use.h"

namespace {

using qorqnt_session::kTimeoutMs;
using testing_gui::ScreenDamage;

// The window area of the frame (at the screen's top left, no window
// manager) that the tiled windows fill.
constexpr long kWindowArea = 993L * 646L;
// The Step button of the Debug tool bar with the suite's pinned theme and fonts.
constexpr int kStepX = 377;
constexpr int kStepY = 36;
// Inside REGISTER's pane, the top right window of the tile.
constexpr int kRegisterX = 820;
constexpr int kRegisterY = 200;
// Damage stops once the screen has had nothing new for this long.
constexpr int kQuietMs = 1000;

class ScreenDamageSession : public qorqnt_session::QorQntSession {
 protected:
  void OpenSixWindows() {
    RunBatch("windows.cmd",
             "WINDOW NEW CODE\nWINDOW NEW REGISTER\nWINDOW NEW RAM\nWINDOW NEW TRACE\n"
             "WINDOW NEW WATCH\nWINDOW NEW BREAK\nWINDOW TILE\n? 998\n",
             "(0998)h");
  }
  // Runs `lines` and waits until the console (shown in USER or not)
  // answered the "? <number>" that ends them.
  void RunThen(const std::string& lines, int number) {
    const std::string query = std::to_string(number);
    const std::string batch = temp_.Write("then.cmd", lines + "? " + query + "\n");
    ASSERT_TRUE(Send("EX \"" + batch + "\"").has_value());
    ASSERT_TRUE(ConsoleHas("(0" + query + ")h")) << Console();
  }
  static long Area(const std::vector<ScreenDamage::Report>& reports) {
    std::vector<ScreenDamage::Rect> rects;
    for (const auto& r : reports) rects.push_back(r.rect);
    return ScreenDamage::UnionArea(rects);
  }
  // A window of the test's own covers the window area for a moment:
  // uncovered, the windows are drawn whole, and the screen must not change
  // by a pixel from what the changes drawn one by one left. `name` names
  // the screenshots.
  void ExpectDrawingWholeChangesNothing(ScreenDamage& screen, const std::string& name) {
    testing_gui::Image stepped;
    ASSERT_TRUE(display_->Grab(stepped));
    Shot(name + "-after-steps");
    // The window area, below the tool bars and above the guide bar.
    constexpr int kTop = 50, kBottom = 672, kRight = 998;
    screen.ExposeArea(0, kTop, kRight, kBottom - kTop);
    const auto redrawn = screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
    ASSERT_GT(Area(redrawn), long{kRight} * (kBottom - kTop) / 2) << "the windows were not drawn again";
    testing_gui::Image whole;
    ASSERT_TRUE(display_->Grab(whole));
    Shot(name + "-drawn-again");
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = kTop; y < kBottom; ++y) {
      for (int x = 0; x < kRight; ++x) {
        if (stepped.At(x, y) == whole.At(x, y)) continue;
        if (differ++ == 0) firstX = x, firstY = y;
      }
    }
    EXPECT_EQ(differ, 0) << "pixels that drawing the windows whole changed, the first at " << firstX << ","
                         << firstY;
  }
};

TEST_F(ScreenDamageSession, AStepRepaintsWhatChangedAndAnIdleFrameNothing) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenSixWindows());
  ScreenDamage screen(display_->Display());
  ASSERT_TRUE(screen.Ok()) << screen.Error();
  // Opened, tiled and first painted.
  screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
  Shot("damage-before-step");

  // Steps from the tool bar: each changes the PC, the registers and the
  // trace, and repaints much less than the window area. The first may
  // still meet a first paint's caches.
  long largest = 0;
  int painted = 0;
  for (int step = 0; step < 4; ++step) {
    screen.Click(kStepX, kStepY);
    const auto seen = screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
    if (step == 0) continue;
    painted += seen.empty() ? 0 : 1;
    largest = std::max(largest, Area(seen));
  }
  Shot("damage-after-steps");
  EXPECT_EQ(painted, 3) << "a step showed nothing";
  EXPECT_LT(largest, kWindowArea * 9 / 10) << "a step repainted " << largest << " of " << kWindowArea;
  RecordProperty("largest_step_damage", static_cast<int>(largest));

  // Stopped, with nothing changing: the idle ticks (two seconds of them
  // take REGISTER's idle refresh twice) draw nothing.
  const auto idle = screen.CollectUntilQuiet(4500, 4500);
  EXPECT_TRUE(idle.empty()) << idle.size() << " damage reports while idle, the first "
                            << (idle.empty() ? 0 : idle.front().rect.x) << ","
                            << (idle.empty() ? 0 : idle.front().rect.y) << " "
                            << (idle.empty() ? 0 : idle.front().rect.width) << "x"
                            << (idle.empty() ? 0 : idle.front().rect.height);

  // REGISTER with the keyboard focus repaints at every idle tick: it still
  // draws nothing, and the ticks do not drive one another (a repaint that
  // asked for another idle pass kept a core busy).
  screen.Click(512, 12);
  screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
  screen.Click(kRegisterX, kRegisterY);
  screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
  double before = 0, after = 0, peak = 0;
  ASSERT_TRUE(testing_support::ProcessUse(qorqnt_.Pid(), before, peak));
  const auto focused = screen.CollectUntilQuiet(4500, 4500);
  ASSERT_TRUE(testing_support::ProcessUse(qorqnt_.Pid(), after, peak));
  EXPECT_TRUE(focused.empty()) << focused.size() << " damage reports with REGISTER focused";
  EXPECT_LT(after - before, 0.2 * 4500) << "ms of CPU in 4.5 s with REGISTER focused";
  QuitQuietly();
}

// A step draws only what changed in each window; what the windows show
// after steps must still be what drawing them whole shows: USER's and
// TRACE's new lines after they scrolled, CODE's PC mark on its new line
// and none on the old one after steps and after a run to a breakpoint, the
// headers, selectors and scroll bars as they are now. A window of the
// test's own covers the window area for a moment: uncovered, the windows
// are drawn whole, and the screen must not change by a pixel.
TEST_F(ScreenDamageSession, AfterStepsEachWindowShowsWhatDrawingItWholeShows) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  RunThen("WINDOW NEW CODE\nWINDOW NEW REGISTER\nWINDOW NEW RAM\nWINDOW NEW TRACE\nWINDOW NEW WATCH\n"
          "WINDOW NEW USER\nWINDOW TILE\n",
          990);
  ScreenDamage screen(display_->Display());
  ASSERT_TRUE(screen.Ok()) << screen.Error();
  screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
  // The keyboard to REGISTER's pane, whose cursor stays put: USER's
  // command line would blink its caret between the two pictures.
  screen.Click(kRegisterX, kRegisterY);
  screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
  // Steps from the tool bar, and steps with the register report that
  // scrolls USER, past the breakpoint and around the counting loop.
  for (int step = 0; step < 4; ++step) {
    screen.Click(kStepX, kStepY);
    screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
    ASSERT_NO_FATAL_FAILURE(RunThen("T\n", 991 + step));
    screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
  }
  // A run to the breakpoint: the PC's mark jumps lines.
  ASSERT_NO_FATAL_FAILURE(RunThen("G\nWAIT\n", 995));
  screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
  ExpectDrawingWholeChangesNothing(screen, "whole");
  QuitQuietly();
}

// TRACE alone fills the window area, its header's entry number in sight:
// a step draws again only the header's characters that changed (the
// number's last digit, most steps), a mask the B or PC cell it lights or
// puts out; drawn whole, the header must look the same.
TEST_F(ScreenDamageSession, TheTraceHeaderShowsEachNewNumberAndMaskCell) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  RunThen("WINDOW NEW TRACE\nWINDOW TILE\n", 980);
  ScreenDamage screen(display_->Display());
  ASSERT_TRUE(screen.Ok()) << screen.Error();
  screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
  // Past nine entries, so the number grows a digit; the program's end is
  // some twenty steps away.
  ASSERT_NO_FATAL_FAILURE(RunThen("T 8\n", 981));
  for (int step = 0; step < 3; ++step) {
    screen.Click(kStepX, kStepY);
    screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
  }
  ASSERT_NO_FATAL_FAILURE(RunThen("T 3\nTRACE MASK INTERRUPT:0\n", 982));
  screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
  ASSERT_NO_FATAL_FAILURE(ExpectDrawingWholeChangesNothing(screen, "trace-header-masked"));
  ASSERT_NO_FATAL_FAILURE(RunThen("TRACE MASK CLEAR\nTRACE MASK PC:1X\nT\n", 983));
  screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
  ExpectDrawingWholeChangesNothing(screen, "trace-header");
  QuitQuietly();
}

// RAM alone, on a range table of many runs (every other byte of the first
// 160 hidden): its thumb pressed at the top of the bar and swept to the
// bottom in one drag, through many track steps. The last rows must show as
// drawing the window whole shows them, with no row keeping the pixels of
// the rows shown before the jump.
TEST_F(ScreenDamageSession, RamShowsItsLastRowsAfterAThumbSweptToTheBottom) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  std::string lines = "WINDOW CLOSE ALL\nWINDOW NEW RAM\nWINDOW TILE\nRAM ALL\n";
  for (int a = 0; a < 0xA0; a += 2) {
    char line[32];
    std::snprintf(line, sizeof line, "RAM DISABLE %X\n", a);
    lines += line;
  }
  ASSERT_NO_FATAL_FAILURE(RunThen(lines, 970));
  ScreenDamage screen(display_->Display());
  ASSERT_TRUE(screen.Ok()) << screen.Error();
  qorqnt_session::Thumb t;
  ASSERT_TRUE(display_->WaitFor(
      [&](const testing_gui::Image& i) {
        t = qorqnt_session::VerticalThumb(i, 500, 1000, 90, 670);
        return t.top > 0 && t.Down() < 0.05;
      },
      kTimeoutMs))
      << "no thumb at the top of RAM's bar";
  const int barX = t.x + 4;
  ASSERT_GT(barX, 0);
  screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
  // Pressed on the thumb, then down in small steps, past the
  // trough's end, and released there.
  const std::string x = std::to_string(barX);
  std::vector<std::string> drag = {"mousemove", x, std::to_string(t.top + 5), "mousedown", "1", "sleep", "0.3"};
  // A step of the pointer every 20 ms: the toolkit's track steps come
  // one by one, between the paints of those before them.
  for (int y = t.top + 15; y < t.troughBottom + 40; y += 10)
    drag.insert(drag.end(), {"mousemove", x, std::to_string(y), "sleep", "0.02"});
  drag.insert(drag.end(), {"sleep", "0.3", "mouseup", "1"});
  ASSERT_TRUE(display_->Xdotool(drag));
  qorqnt_session::Thumb down;
  EXPECT_TRUE(display_->WaitFor(
      [&](const testing_gui::Image& i) {
        down = qorqnt_session::VerticalThumb(i, 500, 1000, 90, 670);
        return down.top > 0 && down.bottom >= down.troughBottom - 3;
      },
      kTimeoutMs))
      << "the thumb stayed at " << down.top << " in " << down.troughTop << "-" << down.troughBottom;
  screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
  ExpectDrawingWholeChangesNothing(screen, "ram-thumb-swept");
  // The thumb at the end of the bar shows the last line: a wheel notch
  // down has nothing left to show.
  testing_gui::Image swept;
  ASSERT_TRUE(display_->Grab(swept));
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(barX - 200), "300", "click", "5"}));
  screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
  testing_gui::Image notched;
  ASSERT_TRUE(display_->Grab(notched));
  int moved = 0;
  for (int y = 90; y < 670; ++y)
    for (int x = 0; x < barX - 10; ++x) moved += swept.At(x, y) == notched.At(x, y) ? 0 : 1;
  EXPECT_EQ(moved, 0) << "a wheel notch after the thumb reached the end scrolled RAM further";
  Shot("ram-thumb-swept-then-wheel");
  QuitQuietly();
}

// A command shows the wait cursor over the frame while it runs: KD alone
// runs until its key sheet is closed. The shape under the pointer is the
// server's own, read beside the screen.
TEST_F(ScreenDamageSession, TheWaitCursorShowsWhileACommandRunsAndGoesWithIt) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ScreenDamage screen(display_->Display());
  ASSERT_TRUE(screen.Ok()) << screen.Error();
  // On the status bar's left, away from where the sheet opens.
  ASSERT_TRUE(display_->Xdotool({"mousemove", "20", "705"}));
  std::string idle;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] {
        const std::string now = screen.PointerShape();
        const bool settled = !now.empty() && now == idle;
        idle = now;
        return settled;
      },
      kTimeoutMs));
  ASSERT_TRUE(Send("KD").has_value());
  auto findSheet = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^Set PF-Key$"}); };
  ASSERT_TRUE(testing_gui::WaitUntil(findSheet, kTimeoutMs));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return screen.PointerShape() != idle; }, kTimeoutMs))
      << "no wait cursor while the command runs";
  Shot("wait-cursor-sheet");
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^Set PF-Key$", "windowfocus"}) &&
              display_->Xdotool({"key", "Escape"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !findSheet(); }, kTimeoutMs));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return screen.PointerShape() == idle; }, kTimeoutMs))
      << "the wait cursor stayed after the command";
  ASSERT_TRUE(Send("? 66").has_value());
  EXPECT_TRUE(ConsoleHas("(0066)h")) << Console();
}

}  // namespace
