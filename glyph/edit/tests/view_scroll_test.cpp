// The view's scrolling arithmetic: which bars show and their pages, the
// positions kept in range and scaled with the grid, bar values halved to fit
// a bar, and the wheel's line count.
#include <gtest/gtest.h>

#include "glyph/edit/view_scroll.h"

namespace {

using glyph::ScrollAxis;
using glyph::ViewScroll;

constexpr int kBar = 16;

TEST(ViewScroll, BarsShowWhereTheGridExceedsWhatIsLeftBesideTheOtherBar) {
  struct Case {
    const char* what;
    int window_w, window_h, total_w, total_h;
    bool hbar, vbar;
    int page_w, page_h;
  } cases[] = {
      {"fits", 400, 300, 400, 300, false, false, 400, 300},
      {"too tall", 400, 300, 380, 1000, false, true, 384, 300},
      // Narrow enough beside no bar, but not beside the vertical one.
      {"too tall, wide", 400, 300, 390, 1000, true, true, 384, 284},
      {"too wide", 400, 300, 1697, 200, true, false, 400, 284},
      {"both", 400, 300, 1697, 1361, true, true, 384, 284},
      // A window smaller than its bars keeps ten pixels beside them.
      {"tiny", 5, 5, 1697, 1361, true, true, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewScroll s;
    s.SetTotal(c.total_w, c.total_h);
    s.Resize(c.window_w, c.window_h, kBar, kBar);
    EXPECT_EQ(s.x.bar, c.hbar);
    EXPECT_EQ(s.y.bar, c.vbar);
    EXPECT_EQ(s.x.page, c.page_w);
    EXPECT_EQ(s.y.page, c.page_h);
  }
}

TEST(ViewScroll, StepsStopAtBothEnds) {
  ViewScroll s;
  s.SetTotal(1697, 1361);
  s.Resize(400, 300, kBar, kBar);
  EXPECT_FALSE(ViewScroll::Lines(s.y, -1));
  EXPECT_TRUE(ViewScroll::Lines(s.y, 1));
  EXPECT_EQ(s.y.pos, 20);
  EXPECT_TRUE(ViewScroll::Pages(s.y, 1));
  EXPECT_EQ(s.y.pos, 20 + 284);
  EXPECT_TRUE(ViewScroll::Pages(s.y, 10));
  EXPECT_EQ(s.y.pos, 1361 - 284);
  EXPECT_FALSE(ViewScroll::Lines(s.y, 1));
  EXPECT_TRUE(ViewScroll::Thumb(s.x, 500));
  EXPECT_EQ(s.x.pos, 500);
  // A larger window pulls the position back into range.
  s.Resize(1600, 1300, kBar, kBar);
  EXPECT_EQ(s.y.pos, 1361 - 1284);
  s.Resize(2000, 2000, kBar, kBar);
  EXPECT_EQ(s.x.pos, 0);
  EXPECT_EQ(s.y.pos, 0);
  EXPECT_FALSE(s.x.bar || s.y.bar);
}

TEST(ViewScroll, ANewGridSizeKeepsEachPositionsShare) {
  ViewScroll s;
  s.SetTotal(1000, 1000);
  s.Resize(400, 300, kBar, kBar);
  ViewScroll::ScrollTo(s.x, 300);
  ViewScroll::ScrollTo(s.y, 500);
  s.SetTotal(2000, 600);
  EXPECT_EQ(s.x.pos, 600);
  EXPECT_EQ(s.y.pos, 300);
  s.SetTotal(2000, 200);  // no longer taller than the window
  EXPECT_EQ(s.y.pos, 0);
  s.SetTotal(0, 0);
  EXPECT_EQ(s.x.pos, 0);
  s.SetTotal(800, 800);  // from nothing: at the start
  EXPECT_EQ(s.x.pos, 0);
}

TEST(ViewScroll, BarValuesAreHalvedUntilTheyFitAndThumbsMultipliedBack) {
  struct Case {
    int total, shift;
  } cases[] = {{32000, 0}, {32001, 1}, {64000, 1}, {64002, 2}, {200000, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    ViewScroll s;
    s.SetTotal(400, c.total);
    s.Resize(400, 300, kBar, kBar);
    EXPECT_EQ(s.y.shift, c.shift);
    EXPECT_LE(s.y.BarRange(), ViewScroll::kBarLimit);
    EXPECT_EQ(s.y.BarPage(), s.y.page >> c.shift);
    ViewScroll::Thumb(s.y, 1000);
    EXPECT_EQ(s.y.pos, 1000 << c.shift);
    EXPECT_EQ(s.y.BarPos(), 1000);
    // The last thumb position reaches no further than the end.
    ViewScroll::Thumb(s.y, s.y.BarRange());
    EXPECT_EQ(s.y.pos, s.y.Limit());
  }
}

TEST(ViewScroll, TheWheelScrollsALineForEveryFortyUnitsBegun) {
  struct Case {
    int delta, lines;
  } cases[] = {{120, -3}, {-120, 3}, {1, -1}, {-40, 1}, {-41, 2}, {240, -6}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(ViewScroll::WheelLines(c.delta), c.lines) << c.delta;
  ViewScroll s;
  s.SetTotal(400, 2000);
  s.Resize(400, 300, kBar, kBar);
  ViewScroll::Lines(s.y, ViewScroll::WheelLines(-120));
  EXPECT_EQ(s.y.pos, 60);
}

}  // namespace
