// The text panes of QorQnt scroll as a user scrolls them: sideways with End
// and the scroll bar, the rows with their header. Screenshots go to the
// test's artefact folder.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "debugger/app/tests/qorqnt_windows_session.h"

namespace {

using namespace qorqnt_windows;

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

}  // namespace
