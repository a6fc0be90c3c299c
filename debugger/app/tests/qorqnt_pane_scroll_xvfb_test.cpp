// The text panes of QorQnt scroll as a user scrolls them: sideways with End
// and the scroll bar, the rows with their header. Screenshots go to the
// test's artefact folder.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "debugger/app/tests/qorqnt_windows_session.h"

namespace {

using namespace qorqnt_windows;
using qorqnt_session::Thumb;
using qorqnt_session::VerticalThumb;

// Below the title bar, the tool bar and a window's control row.
constexpr int kAreaTopRows = 73 + 30;

// What text shows in a band of the screen: pixels well away from the
// light backgrounds of the panes and their headers.
bool Ink(Rgb c) { return c.r + c.g + c.b < 500; }

// The share of the ink in the band x0..x1, y0..y1 that `after` shows `dx`
// pixels left of where `before` showed it.
double ShiftedShare(const Image& before, const Image& after, int dx, int x0, int x1, int y0, int y1) {
  int ink = 0, same = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x + dx < x1; ++x) {
      const Rgb a = after.At(x, y), b = before.At(x + dx, y);
      if (!Ink(a) && !Ink(b)) continue;
      ++ink;
      same += a.r == b.r && a.g == b.g && a.b == b.b;
    }
  }
  return ink < 200 ? 0.0 : static_cast<double>(same) / ink;
}

// The vertical shift (1 to 200 pixels) under which the band of `after`
// shows best what `before` showed `dy` pixels lower, with its share.
std::pair<int, double> BestRise(const Image& before, const Image& after, int x0, int x1, int y0, int y1) {
  std::pair<int, double> best{0, 0.0};
  for (int dy = 1; dy < 200 && dy < y1 - y0 - 40; ++dy) {
    int ink = 0, same = 0;
    for (int y = y0; y + dy < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const Rgb a = after.At(x, y), b = before.At(x, y + dy);
        if (!Ink(a) && !Ink(b)) continue;
        ++ink;
        same += a.r == b.r && a.g == b.g && a.b == b.b;
      }
    }
    const double share = ink < 200 ? 0.0 : static_cast<double>(same) / ink;
    if (share > best.second) best = {dy, share};
  }
  return best;
}

// The middle row of the C-watch tree's selection bar (navy while the tree
// has the focus) below the window's check boxes, or -1.
int SelectionRow(const Image& i) {
  int first = -1, last = -1;
  for (int y = kAreaTopRows; y < i.height - 60; ++y) {
    int navy = 0;
    for (int x = 20; x < 150; ++x) navy += i.Near(x, y, Rgb{0, 0, 0x80}, 8);
    if (navy > 12) {
      if (first < 0) first = y;
      last = y;
    }
  }
  return first < 0 ? -1 : (first + last) / 2;
}

// The whole-cell shift (1 to 79 cells of 10 pixels) under which the band
// of `after` shows best what `before` showed, with its share.
std::pair<int, double> BestShift(const Image& before, const Image& after, int x0, int x1, int y0, int y1) {
  std::pair<int, double> best{0, 0.0};
  for (int cells = 1; cells < 80 && cells * 10 < x1 - x0 - 60; ++cells) {
    const double share = ShiftedShare(before, after, cells * 10, x0, x1, y0, y1);
    if (share > best.second) best = {cells, share};
  }
  return best;
}

// The shift of 1 to 200 pixels under which the band of `after` shows best
// what `before` showed that far to the right, with its share.
std::pair<int, double> BestShiftPx(const Image& before, const Image& after, int x0, int x1, int y0, int y1) {
  std::pair<int, double> best{0, 0.0};
  for (int dx = 1; dx <= 200 && dx < x1 - x0 - 60; ++dx) {
    const double share = ShiftedShare(before, after, dx, x0, x1, y0, y1);
    if (share > best.second) best = {dx, share};
  }
  return best;
}

class PaneScroll : public WindowsSession {
 protected:
  // The screen once two grabs half a second apart agree.
  Image Steady() {
    Image last, now;
    testing_gui::WaitUntil(
        [&] {
          now = Grab();
          if (!last.rgb.empty() && now.rgb == last.rgb) return true;
          last = now;
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
          return false;
        },
        kTimeoutMs);
    return now;
  }
  // The frame narrowed so that the tiled windows are narrower than their
  // text, and the windows given tiled.
  void NarrowAndTile(const std::string& windows) {
    ASSERT_TRUE(display_->Xdotool(
        {"search", "--onlyvisible", "--name", "^ZEM Debugger", "windowsize", "--sync", "600", "720"}));
    Run(windows + "WINDOW TILE\n");
  }
  void WheelScrollsPanesAndTheOutput();
  // Waits until what the band shows is `before` moved left by whole cells;
  // keeps the screenshot `shot`.
  void ExpectShiftedLeft(const Image& before, int x0, int x1, int y0, int y1, const std::string& shot) {
    std::pair<int, double> best;
    Image after;
    const bool moved = display_->WaitFor(
        [&](const Image& i) {
          best = BestShift(before, i, x0, x1, y0, y1);
          return best.second > 0.9;
        },
        kTimeoutMs, &after);
    display_->SavePng(testing_gui::ArtefactPath(shot + ".png"));
    EXPECT_TRUE(moved) << shot << ": best shift " << best.first << " cells shows " << best.second
                       << " of the text";
  }
};

// End on TRACE's cursor line and on a long source line of CODE: the rows
// and TRACE's header move left together, the line's end comes into view.
TEST_F(PaneScroll, EndScrollsTheRowsOfTraceAndCodeSideways) {
  Run("TRACE START\nSBP 8004\nG\nWAIT\nG\nWAIT\nG\nWAIT\nSBP CLEAR ALL\n");
  ASSERT_NO_FATAL_FAILURE(NarrowAndTile("WINDOW NEW TRACE\n"));
  // TRACE alone: its header and rows from the top of the work area.
  constexpr int kTop = kAreaTop + 30, kBottom = kAreaTop + 300, kLeft = 8, kRight = 560;
  Image before;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return DarkShare(i, kLeft, kRight, kTop, kBottom) > 0.01; },
                                kTimeoutMs, &before));
  Shot("trace-before-end");
  Click(200, kAreaTop + 60);
  before = Steady();
  ASSERT_TRUE(Key("End"));
  ExpectShiftedLeft(before, kLeft, kRight, kTop, kBottom, "trace-scrolled-right");

  Run("WINDOW CLOSE ALL\nWINDOW NEW CODE\nWINDOW TILE\n");
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return PcRow(i) >= 0; }, kTimeoutMs, &before));
  // The comments at the head of the source are wider than the window: the
  // cursor goes onto the first line whose text reaches the window's edge,
  // then to its end.
  int longLine = -1;
  for (int y = kAreaTop + 40; y < kAreaTop + 560 && longLine < 0; y += 2)
    if (DarkShare(before, kRight - 10, kRight + 10, y - 3, y + 3) > 0.05) longLine = y;
  ASSERT_GT(longLine, 0);
  Click(kCodeTextX + 30, longLine);
  before = Steady();
  Shot("code-before-end");
  ASSERT_TRUE(Key("End"));
  ExpectShiftedLeft(before, kCodeTextX + 2, kRight, kAreaTop + 40, kAreaTop + 560, "code-scrolled-right");
}

// TRACE opened again on a trace longer than it shows puts the cursor on
// the last entry with the last rows in view, and its scroll bar says so:
// the thumb at the lower end of its trough, not where the first rows are.
TEST_F(PaneScroll, AReopenedTraceHasItsThumbWhereItsRowsAre) {
  std::string lines = "TRACE START\nSBP 8004\n";
  for (int n = 0; n < 12; ++n) lines += "G\nWAIT\n";
  Run(lines + "SBP CLEAR ALL\nWINDOW NEW TRACE\n");
  for (int round = 1; round <= 3; ++round) {
    // Closed, and opened once the screen has come to rest.
    Run("WINDOW CLOSE ALL\n");
    Steady();
    Run("WINDOW NEW TRACE\n");
    Thumb t;
    const bool down = display_->WaitFor(
        [&](const Image& i) {
          t = VerticalThumb(i, 100, 1000, kAreaTop + 30, 650);
          return t.top > 0 && t.Down() > 0.5;
        },
        kTimeoutMs);
    Shot("trace-reopened-" + std::to_string(round));
    EXPECT_TRUE(down) << "round " << round << ": thumb " << t.top << "-" << t.bottom << " in " << t.troughTop
                      << "-" << t.troughBottom;
  }
}

// The windows' title bars crossed by column x, top down: where each
// begins and whether it shows the active window's navy.
std::vector<std::pair<int, bool>> TitleBars(const Image& i, int x) {
  const Rgb navy{0x00, 0x00, 0x80}, grey{0x80, 0x80, 0x80};
  std::vector<std::pair<int, bool>> bars;
  int run = 0;
  bool active = false;
  for (int y = 0; y <= i.height; ++y) {
    const bool n = y < i.height && i.Near(x, y, navy, 4), g = y < i.height && i.Near(x, y, grey, 4);
    if ((n || g) && (run == 0 || n == active)) {
      active = n;
      ++run;
      continue;
    }
    // The empty window area is grey too: a bar is a title's height.
    if (run >= 10 && run <= 30) bars.emplace_back(y - run, active);
    run = (n || g) ? 1 : 0;
    active = n;
  }
  return bars;
}

// A press on the scroll bar of a window behind another activates that
// window first, as a press anywhere in it does: its title turns active and
// the other's inactive.
TEST_F(PaneScroll, APressOnAnInactiveWindowsScrollBarActivatesIt) {
  Run("WINDOW NEW RAM\nWINDOW NEW CODE\nWINDOW TILE\n");
  constexpr int kTitleX = 300;
  std::vector<std::pair<int, bool>> bars;
  Thumb t;
  const bool tiled = display_->WaitFor(
      [&](const Image& i) {
        bars = TitleBars(i, kTitleX);
        if (bars.size() != 2 || !bars[0].second || bars[1].second) return false;
        t = VerticalThumb(i, 600, 1000, bars[1].first + 40, i.height - 60);
        return t.top > 0 && t.troughBottom - t.bottom > 40;
      },
      kTimeoutMs);
  Shot("scroll-bar-before-press");
  ASSERT_TRUE(tiled) << bars.size() << " title bars; RAM's thumb " << t.top << "-" << t.bottom << " in "
                     << t.troughTop << "-" << t.troughBottom;
  // RAM, below CODE, is inactive; its bar's trough below the thumb.
  const Image before = Steady();
  // RAM keeps to its content's width: its bar is where the thumb was found.
  const int barX = t.x + 4;
  ASSERT_GT(barX, 0);
  Click(barX, (t.bottom + t.troughBottom) / 2);
  const bool activated = display_->WaitFor(
      [&](const Image& i) {
        bars = TitleBars(i, kTitleX);
        return bars.size() == 2 && !bars[0].second && bars[1].second;
      },
      kTimeoutMs);
  Shot("scroll-bar-pressed");
  EXPECT_TRUE(activated) << "title bars: " << bars.size() << (bars.size() == 2 && bars[1].second ? " RAM active" : " RAM inactive");
}

// A press in the trough below a pane's thumb scrolls a page, the thumb
// moving down by a page's share of the bar, not to the pointer.
TEST_F(PaneScroll, APressInTheTroughScrollsAPage) {
  Run("WINDOW NEW RAM\nWINDOW TILE\n");
  Thumb t;
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        t = VerticalThumb(i, 600, 1000, kAreaTop + 60, i.height - 60);
        return t.top > 0 && t.Down() < 0.05;
      },
      kTimeoutMs));
  const Image before = Steady();
  // RAM keeps to its content's width: its bar is where the thumb was found.
  const int barX = t.x + 4;
  ASSERT_GT(barX, 0);
  // Near the trough's lower end, far below the thumb.
  Click(barX, t.troughBottom - 10);
  Thumb after;
  const bool moved = display_->WaitFor(
      [&](const Image& i) {
        after = VerticalThumb(i, 600, 1000, kAreaTop + 60, i.height - 60);
        return after.top > t.top;
      },
      kTimeoutMs);
  Shot("ram-trough-pressed");
  ASSERT_TRUE(moved) << "no thumb below where it was: at " << after.top;
  // RAM's 2048 lines: a page is a small share of them.
  EXPECT_LT(after.Down(), 0.2) << "the thumb went to " << after.top << "-" << after.bottom << " in "
                               << after.troughTop << "-" << after.troughBottom;
  // The rows below the first page's: the address column shows other text.
  EXPECT_LT(ShiftedShare(before, Steady(), 0, 4, 80, kRamFirstLineY - 8, kRamFirstLineY + 60), 0.9);
}

// A selection dragged above the pane and held there scrolls the text up
// a line at a time at the pace of the frame's timer, so a user can stop
// it: not to the first line at once.
TEST_F(PaneScroll, ASelectionHeldAboveThePaneScrollsAtAUsersPace) {
  Run("WINDOW NEW RAM\nWINDOW TILE\n");
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) { return DarkShare(i, 10, 70, kRamFirstLineY, kRamFirstLineY + 200) > 0.05; }, kTimeoutMs));
  // A fifth of RAM's 2048 lines down.
  Click(RamByteX(0), kRamFirstLineY + 30);
  for (int n = 0; n < 40; ++n) ASSERT_TRUE(Key("Next"));
  Thumb down;
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        down = VerticalThumb(i, 600, 1000, kAreaTop + 60, i.height - 60);
        return down.top > 0 && down.Down() > 0.1;
      },
      kTimeoutMs))
      << "the thumb at " << down.top;
  const Image before = Steady();
  down = VerticalThumb(before, 600, 1000, kAreaTop + 60, before.height - 60);
  const std::string x = std::to_string(RamByteX(4));
  ASSERT_TRUE(display_->Xdotool({"mousemove", x, std::to_string(kRamFirstLineY + 30), "mousedown", "1", "sleep",
                                 "0.2", "mousemove", x, std::to_string(kRamFirstLineY + 10), "sleep", "0.2",
                                 "mousemove", x, std::to_string(kRamFirstLineY - 30), "sleep", "0.3"}));
  // The pointer held still above the pane: the lines go on moving.
  Image moved;
  ASSERT_TRUE(display_->Grab(moved));
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) { return ShiftedShare(moved, i, 0, 4, 80, kRamFirstLineY - 8, kRamFirstLineY + 60) < 0.9; },
      10000))
      << "a pointer held above the pane scrolled nothing";
  ASSERT_TRUE(display_->Xdotool({"sleep", "1", "mouseup", "1"}));
  const Image after = Steady();
  Shot("ram-selection-held-above");
  // It scrolled: the address column shows other lines.
  EXPECT_LT(ShiftedShare(before, after, 0, 4, 80, kRamFirstLineY - 8, kRamFirstLineY + 60), 0.9);
  // But not far: the thumb is still well down its trough.
  const Thumb held = VerticalThumb(after, 600, 1000, kAreaTop + 60, after.height - 60);
  EXPECT_GT(held.Down(), down.Down() / 2) << "the thumb went from " << down.top << " to " << held.top << " in "
                                          << held.troughTop << "-" << held.troughBottom;
}

// The C-watch tree scrolls as a tree control does: more watch entries than
// the window holds are reached with End, Page Down, the wheel and the
// scroll bar, and the selection stays in view.
TEST_F(PaneScroll, TheCWatchTreeScrollsToEntriesBelowItsEdge) {
  std::string lines = "WINDOW NEW CWATCH\nWINDOW TILE\nCWP STATIC OFF\nCWP AUTO OFF\n";
  for (int n = 1; n <= 40; ++n) lines += "CWP ADD level a" + std::to_string(n) + "\n";
  Run(lines);
  const Image full = Steady();
  Shot("cwatch-forty-entries");
  // The first entry selected; End takes the selection to the last entry,
  // which the tree scrolls into view at its bottom.
  Click(32, kAreaTop + 35);
  int top = -1;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return (top = SelectionRow(i)) > 0; }, kTimeoutMs));
  ASSERT_TRUE(Key("End"));
  int bottom = -1;
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return (bottom = SelectionRow(i)) > full.height / 2; },
                                kTimeoutMs))
      << "the selection at " << bottom;
  Shot("cwatch-end");
  // Home goes back to the first; a wheel notch down moves it out of view,
  // one up brings it back.
  ASSERT_TRUE(Key("Home"));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return std::abs(SelectionRow(i) - top) < 4; }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"mousemove", "300", std::to_string(kAreaTop + 200), "click", "5"}));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return SelectionRow(i) < 0; }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"click", "4"}));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return std::abs(SelectionRow(i) - top) < 4; }, kTimeoutMs));
  // Page Down moves the selection down a page less a row, kept in view.
  ASSERT_TRUE(Key("Next"));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return SelectionRow(i) > full.height / 2; }, kTimeoutMs));
  // The bar's thumb dragged back to the top shows the first entry again.
  ASSERT_TRUE(Key("Home"));
  ASSERT_TRUE(Key("End"));
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return SelectionRow(i) > full.height / 2; }, kTimeoutMs));
  const Image atEnd = Steady();
  Shot("cwatch-scroll-bar");
  // The thumb: the bar's darker run at the window's right edge, at the
  // bottom of its trough.
  constexpr int kBarX = 988;
  int thumb = -1;
  for (int y = full.height - 120; y > kAreaTopRows && thumb < 0; --y)
    if (atEnd.At(kBarX, y).r < 160) thumb = y - 10;
  ASSERT_GT(thumb, 0);
  const std::string x = std::to_string(kBarX);
  ASSERT_TRUE(display_->Xdotool({"mousemove", x, std::to_string(thumb), "mousedown", "1", "sleep", "0.2",
                                 "mousemove", x, std::to_string(kAreaTopRows + 100), "sleep", "0.2", "mousemove",
                                 x, std::to_string(kAreaTop), "sleep", "0.2", "mouseup", "1"}));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return SelectionRow(i) < 0; }, kTimeoutMs));
  Shot("cwatch-thumb-dragged");
}

// A middle press over USER's output, which is no text pane, shows the
// wheel mark there and pans the output toward the pointer.
TEST_F(PaneScroll, AMiddlePressOverUsersOutputPansIt) {
  std::string lines;
  for (int n = 0; n < 60; ++n) lines += "? " + std::to_string(2000 + n) + "\n";
  Run(lines);
  // USER takes the console's output from here on: it is opened last.
  const std::string open = temp_.Write("user.cmd", "WINDOW NEW USER\nWINDOW TILE\n");
  ASSERT_TRUE(Send("EX \"" + open + "\"").has_value());
  constexpr int kX = 300, kY = 400;
  const bool shown = display_->WaitFor(
      [](const Image& i) { return DarkShare(i, 20, 500, kAreaTop + 10, kY) > 0.01; }, kTimeoutMs);
  Shot("user-output");
  ASSERT_TRUE(shown);
  const Image before = Steady();
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(kX), std::to_string(kY), "mousedown", "2"}));
  const auto markShown = [&](const Image& i) {
    int blue = 0;
    for (int y = kY - 10; y <= kY + 10; ++y)
      for (int x = kX - 10; x <= kX + 10; ++x) blue += i.Near(x, y, Rgb{0, 0, 0xFF}, 40);
    return blue > 40;
  };
  EXPECT_TRUE(display_->WaitFor(markShown, kTimeoutMs));
  Shot("user-wheel-mark");
  // Above the mark: lines up, the earlier output comes down. The output
  // stood at its end, so any change of its rows is that pan; a shot taken
  // while it runs shows the old rows lower down, one taken after it reached
  // the top (a slow machine) shows other rows altogether.
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(kX), std::to_string(kY - 30)}));
  std::pair<int, double> best;
  double unchanged = 1.0;
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        best = BestRise(i, before, 20, 500, kAreaTop + 10, kY - 40);
        unchanged = ShiftedShare(before, i, 0, 20, 500, kAreaTop + 10, kY - 40);
        return (best.first > 0 && best.second > 0.9) || unchanged < 0.5;
      },
      kTimeoutMs))
      << "best rise " << best.first << " shows " << best.second << ", unchanged " << unchanged;
  Shot("user-panned");
  ASSERT_TRUE(display_->Xdotool({"mouseup", "2"}));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return !markShown(i); }, kTimeoutMs));
}

// The wheel turned over the windows, the program's routing of it on or
// off: a sideways notch over RAM's pane moves its columns by three, over
// USER's output its text sideways, and a notch up over the output brings
// its earlier lines down.
void PaneScroll::WheelScrollsPanesAndTheOutput() {
  std::string lines;
  for (int n = 0; n < 60; ++n) lines += "? " + std::to_string(3000 + n) + "\n";
  // A line wider than the window, then a few more below it.
  lines += "? 1";
  for (int n = 0; n < 100; ++n) lines += "+1";
  lines += "\n? 3100\n? 3101\n";
  // RAM's first three lines get bytes that all differ.
  lines += "E 0";
  for (int n = 1; n <= 48; ++n) lines += " " + std::to_string(n);
  Run(lines + "\n");
  ASSERT_NO_FATAL_FAILURE(NarrowAndTile("WINDOW NEW RAM\n"));
  // RAM's pane right of its address column, below the header.
  constexpr int kPaneX0 = 90, kPaneX1 = 540, kRowsY0 = kRamFirstLineY - 8, kRowsY1 = kRamFirstLineY + 46;
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) { return DarkShare(i, kPaneX0, kPaneX1, kRowsY0, kRowsY1) > 0.02; }, kTimeoutMs));
  Image before = Steady();
  ASSERT_TRUE(display_->Xdotool({"mousemove", "300", std::to_string(kAreaTop + 250), "click", "7"}));
  std::pair<int, double> best;
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        best = BestShift(before, i, kPaneX0, kPaneX1, kRowsY0, kRowsY1);
        return best.first == 3 && best.second > 0.9 &&
               ShiftedShare(before, i, 0, kPaneX0, kPaneX1, kRowsY0, kRowsY1) < 0.5;
      },
      kTimeoutMs))
      << "RAM: best shift " << best.first << " cells shows " << best.second;
  Shot("ram-wheel-sideways");

  // USER takes the console's output from here on: it is opened last.
  const std::string open = temp_.Write("user.cmd", "WINDOW CLOSE ALL\nWINDOW NEW USER\nWINDOW TILE\n");
  ASSERT_TRUE(Send("EX \"" + open + "\"").has_value());
  constexpr int kOutX0 = 10, kOutX1 = 560, kOutY0 = kAreaTop + 10, kOutY1 = kAreaTop + 400;
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) { return DarkShare(i, kOutX0, kOutX1, kOutY0, kOutY1) > 0.01; }, kTimeoutMs));
  before = Steady();
  ASSERT_TRUE(display_->Xdotool({"mousemove", "300", std::to_string(kAreaTop + 250), "click", "7"}));
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        best = BestShiftPx(before, i, kOutX0, kOutX1, kOutY0, kOutY1);
        return best.first > 0 && best.second > 0.9;
      },
      kTimeoutMs))
      << "USER sideways: best shift " << best.first << " pixels shows " << best.second;
  Shot("user-wheel-sideways");
  before = Steady();
  ASSERT_TRUE(display_->Xdotool({"click", "4"}));
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        // The earlier lines came down: what shows now stood higher before.
        best = BestRise(i, before, kOutX0, kOutX1, kOutY0, kOutY1);
        return best.first > 0 && best.second > 0.9;
      },
      kTimeoutMs))
      << "USER up: best rise " << best.first << " pixels shows " << best.second;
  Shot("user-wheel-up");
}

TEST_F(PaneScroll, TheWheelScrollsPanesSidewaysAndUsersOutput) { WheelScrollsPanesAndTheOutput(); }

// PORT's header shows the columns its pane shows: scrolled sideways with
// the pane by its bar, by as many columns.
TEST_F(PaneScroll, PortsHeaderScrollsSidewaysWithItsPane) {
  ASSERT_NO_FATAL_FAILURE(NarrowAndTile("WINDOW NEW PORT\n"));
  // Its bottom-right corner dragged in, as a user narrows it below the
  // width of its columns.
  // Tiled alone, PORT is as wide as its columns: its corner is at 240,667.
  ASSERT_TRUE(display_->Xdotool({"mousemove", "239", "666", "mousedown", "1", "sleep", "0.3", "mousemove", "220",
                                 "640", "sleep", "0.3", "mousemove", "190", "560", "sleep", "0.3", "mouseup", "1"}));
  // The header's line above the pane's rows, from the window's left edge.
  constexpr int kLeft = 6, kRight = 172, kHeaderY0 = kAreaTop + 38, kHeaderY1 = kAreaTop + 56;
  constexpr int kRowsY0 = kAreaTop + 58, kRowsY1 = kAreaTop + 300;
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) { return DarkShare(i, kLeft, kRight, kRowsY0, kRowsY1) > 0.02; }, kTimeoutMs));
  const Image before = Steady();
  Shot("port-before-scroll");
  // The horizontal bar's trough right of its thumb.
  Click(160, 551);
  std::pair<int, double> rows;
  Image after;
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        rows = BestShift(before, i, kLeft, kRight, kRowsY0, kRowsY1);
        return rows.second > 0.9;
      },
      kTimeoutMs, &after))
      << "rows: best shift " << rows.first << " cells shows " << rows.second;
  after = Steady();
  Shot("port-scrolled-by-bar");
  rows = BestShift(before, after, kLeft, kRight, kRowsY0, kRowsY1);
  const std::pair<int, double> header = BestShift(before, after, kLeft, kRight, kHeaderY0, kHeaderY1);
  EXPECT_EQ(header.first, rows.first) << "header shows " << header.second << ", rows " << rows.second;
  EXPECT_GT(header.second, 0.9);
}

// A word-space window without the focus shows what changed on the target
// while the user's hands rest: the idle calls go on with the frame's timer.
TEST_F(PaneScroll, AnUnfocusedWordSpaceWindowShowsChangesWhileTheUserIsIdle) {
  Run("WINDOW NEW ZEM\nWINDOW NEW RAM\nWINDOW TILE\n#D A:0\n");
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) { return DarkShare(i, 10, 70, kRamFirstLineY, kRamFirstLineY + 100) > 0.05; },
      kTimeoutMs));
  // RAM has the keyboard.
  Click(RamByteX(8), kRamFirstLineY + 20);
  Image shown = Steady();
  Shot("zem-before");
  // The first two words of ZEM's first row, tiled below RAM.
  constexpr int kWordsX0 = 84, kWordsX1 = 184, kRowY0 = kAreaTop + 350, kRowY1 = kAreaTop + 366;
  const char* edits[] = {"E 0 12 34", "E 0 56 78", "E 0 9A BC"};
  for (const char* edit : edits) {
    ASSERT_TRUE(Send(edit).has_value());
    const bool changed = display_->WaitFor(
        [&](const Image& i) {
          for (int y = kRowY0; y < kRowY1; ++y)
            for (int x = kWordsX0; x < kWordsX1; ++x) {
              const Rgb a = shown.At(x, y), b = i.At(x, y);
              if (a.r != b.r || a.g != b.g || a.b != b.b) return true;
            }
          return false;
        },
        kTimeoutMs);
    Shot(std::string("zem-after-") + edit);
    EXPECT_TRUE(changed) << edit << ": the word space still shows what it showed before";
    shown = Steady();
  }
}

// A line typed into USER's command line that changes what another window
// shows appears there while the user's hands rest after it, though that
// window has no keyboard: the word space (repainted at its tenth idle
// call), RAM (at the memory's change) and REGISTER (at the registers').
// No input follows the line's Return; each window shows every change.
TEST_F(PaneScroll, ALineTypedInUserShowsInTheOtherWindowsWithoutFurtherInput) {
  struct Case {
    const char* window;
    const char* setup;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"ZEM", "#D A:0\n", {"E 0 12 34", "E 0 56 78", "E 0 9A BC", "E 0 DE F0", "E 0 11 22"}},
      {"RAM", "", {"E 0 12 34", "E 0 56 78", "E 0 9A BC"}},
      {"REGISTER", "", {"R R3=1234", "R R3=5678", "R R3=9ABC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    // The window alone (the console's output goes to the log again), then
    // USER tiled below it: USER takes the output from then on.
    Run(std::string("WINDOW CLOSE ALL\nWINDOW NEW ") + c.window + "\n" + c.setup);
    const std::string user = temp_.Write(std::string("user-") + c.window + ".cmd",
                                         std::string("WINDOW NEW USER\nWINDOW ") + c.window + "\nWINDOW TILE\n");
    ASSERT_TRUE(Send("EX \"" + user + "\"").has_value());
    int line = -1;
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return (line = SettledCommandLineY()) > kAreaTop + 500; }, kTimeoutMs))
        << "USER's command line at " << line;
    Click(200, line);
    // The other window's rows, above USER.
    constexpr int kX0 = 4, kX1 = 990, kY0 = kAreaTop + 30, kY1 = kAreaTop + 250;
    const auto rows = [](const Image& i) {
      std::string band;
      for (int y = kY0; y < kY1; ++y)
        for (int x = kX0; x < kX1; ++x) {
          const Rgb p = i.At(x, y);
          band += static_cast<char>(p.r), band += static_cast<char>(p.g), band += static_cast<char>(p.b);
        }
      return band;
    };
    Image shown = Steady();
    Shot(std::string(c.window) + "-typed-before");
    for (const std::string& typed : c.lines) {
      ASSERT_NO_FATAL_FAILURE(Type(typed));
      ASSERT_TRUE(Key("Return"));
      const std::string before = rows(shown);
      const bool changed = display_->WaitFor([&](const Image& i) { return rows(i) != before; }, kTimeoutMs);
      Shot(std::string(c.window) + "-typed-" + typed);
      EXPECT_TRUE(changed) << typed << ": " << c.window << " still shows what it showed before";
      shown = Steady();
    }
  }
}

// The default settings leave the wheel to the toolkit, which brings it to
// the window under the pointer: a notch over RAM scrolls it three lines.
class PaneScrollDefaultWheel : public PaneScroll {
 protected:
  std::string WheelSetting() override { return {}; }
};

TEST_F(PaneScrollDefaultWheel, TheWheelScrollsPanesSidewaysAndUsersOutput) { WheelScrollsPanesAndTheOutput(); }

TEST_F(PaneScrollDefaultWheel, AWheelNotchOverRamScrollsItThreeLines) {
  Run("WINDOW NEW RAM\nWINDOW TILE\n");
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return DarkShare(i, 10, 70, kRamFirstLineY, kRamFirstLineY + 200) > 0.05; },
                                kTimeoutMs));
  const Image before = Steady();
  // The address column's lines.
  const int pitch = LinePitch(before, 10, 70);
  ASSERT_GT(pitch, 8);
  ASSERT_TRUE(display_->Xdotool({"mousemove", "400", std::to_string(kAreaTop + 300), "click", "5"}));
  std::pair<int, double> best;
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        // The address column: its lines differ from each other, the
        // bytes may not.
        best = BestRise(before, i, 4, 80, kRamFirstLineY - 8, kAreaTop + 560);
        return best.first == 3 * pitch && best.second > 0.9;
      },
      kTimeoutMs))
      << "best rise " << best.first << " pixels shows " << best.second << "; a line is " << pitch;
  Shot("ram-default-wheel");
}

// The first and last row with text-dark pixels between x0 and x1 around
// row y; a row dark across half the width or more is a box's edge.
std::pair<int, int> InkRows(const Image& i, int x0, int x1, int y) {
  int first = -1, last = -1;
  for (int row = y - 12; row <= y + 12; ++row) {
    int dark = 0;
    for (int x = x0; x < x1; ++x) {
      const Rgb c = i.At(x, row);
      dark += c.r < 90 && c.g < 90 && c.b < 90;
    }
    if (dark == 0 || 2 * dark >= x1 - x0) continue;
    if (first < 0) first = row;
    last = row;
  }
  return {first, last};
}

// The H/W trigger form's mode label is drawn in the form's own font, from
// the field's first cell ("Disable" is cut where the gap column ending its
// box begins): as tall as the address digits beside it.
TEST_F(PaneScroll, TheTriggerModeLabelHasTheFormsFont) {
  ASSERT_TRUE(Send("WINDOW NEW _HBP").has_value());
  int line = -1;
  std::vector<std::pair<int, int>> boxes;
  Image form;
  const bool shown = display_->WaitFor(
      [&](const Image& i) {
        const int top = FormTop(i);
        if (top < 0) return false;
        const auto [x0, x1] = TitleSpan(i, top + 5);
        line = FindFieldRow(i, top + 20, x0, x1, 30, [&](const std::vector<std::pair<int, int>>& runs) {
          if (runs.size() != 4 || runs[0].second - runs[0].first < 40) return false;
          boxes = runs;
          return true;
        });
        return line > 0 && InkRows(i, boxes[0].first, boxes[0].second, line).first > 0;
      },
      kTimeoutMs, &form);
  Shot("hbp-mode-label");
  ASSERT_TRUE(shown);
  const auto label = InkRows(form, boxes[0].first, boxes[0].second, line);
  const auto digits = InkRows(form, boxes[1].first, boxes[1].second, line);
  EXPECT_EQ(label.second - label.first, digits.second - digits.first)
      << "the label's text spans rows " << label.first << "-" << label.second << ", the digits' "
      << digits.first << "-" << digits.second;
}

}  // namespace
