/*
 * Checks the layout arithmetic for child windows, the number of lines a wheel turn scrolls, and
 * the splitting of character cells into runs of one colour pair. Rectangles are an origin and a
 * size, their right and bottom edges lying just outside. Tiling is tested mainly by properties
 * that must hold for each count, the rest mostly by worked examples. The test for double-byte lead
 * bytes is passed in as a function, so the result does not depend on a locale.
 */
#include "gui/geometry.h"

#include <gtest/gtest.h>

#include "gui/cell_rows.h"
#include "gui/wheel.h"

namespace gui {
namespace {

bool Overlap(const Rect& a, const Rect& b) {
  // Strict comparisons let neighbours share an edge: columns 0 to 500 and 500 to 1000 do not
  // overlap.
  return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

TEST(Tile, CoversTheClientWithoutOverlapForEveryCount) {
  const Size client{1000, 675};
  for (bool horizontal : {true, false}) {
    for (int n = 1; n <= 12; ++n) {
      const auto rects = TileRects(n, client, horizontal);
      ASSERT_EQ(rects.size(), static_cast<size_t>(n));
      long area = 0;
      for (int i = 0; i < n; ++i) {
        area += static_cast<long>(rects[i].w) * rects[i].h;
        EXPECT_GE(rects[i].x, 0);
        EXPECT_LE(rects[i].Right(), client.w);
        EXPECT_LE(rects[i].Bottom(), client.h);
        for (int j = i + 1; j < n; ++j) EXPECT_FALSE(Overlap(rects[i], rects[j])) << n << " " << i << " " << j;
      }
      // Rounding must not lose a strip: 675 pixels in two rows become 337 and 338, and one lost
      // row would leave the sum 1000 short.
      EXPECT_EQ(area, static_cast<long>(client.w) * client.h) << "n=" << n << " h=" << horizontal;
    }
  }
  // Up to three windows: wide rows when horizontal, full-height columns when not.
  EXPECT_EQ(TileRects(2, client, true)[1], (Rect{0, 337, 1000, 338}));
  EXPECT_EQ(TileRects(2, client, false)[1], (Rect{500, 0, 500, 675}));
}

TEST(Cascade, StepsDownAndStartsOverWhenTheClientIsFull) {
  const auto three = CascadeRects(3, {600, 400}, 20);
  // Two steps of 20 are taken off the client, 600 - 40 by 400 - 40, so the third window ends
  // exactly at its corner.
  EXPECT_EQ(three[0], (Rect{0, 0, 560, 360}));
  EXPECT_EQ(three[2], (Rect{40, 40, 560, 360}));
  // Many windows: sizes stay at half the client and every window stays inside.
  const auto many = CascadeRects(30, {600, 400}, 20);
  for (const Rect& r : many) {
    // Room for 29 steps would leave a width of 600 - 580 = 20, so the lower limit of half the
    // client applies.
    EXPECT_EQ(r.w, 300);
    EXPECT_EQ(r.h, 200);
    EXPECT_LE(r.Right(), 600);
    EXPECT_LE(r.Bottom(), 400);
  }
  EXPECT_EQ(many[11], (Rect{0, 0, 300, 200}));  // 11 slots of 20 fit in 200 pixels
  EXPECT_TRUE(CascadeRects(0, {600, 400}, 20).empty());
}

TEST(IconSlot, FillsTheBottomRowThenTheOneAbove) {
  // Three slots of 160 fit into 500, so slot 3 opens the second row at 300 - 2 * 26 = 248.
  EXPECT_EQ(IconSlot(0, {500, 300}, {160, 26}), (Rect{0, 274, 160, 26}));
  EXPECT_EQ(IconSlot(2, {500, 300}, {160, 26}), (Rect{320, 274, 160, 26}));
  EXPECT_EQ(IconSlot(3, {500, 300}, {160, 26}), (Rect{0, 248, 160, 26}));
}

// Each direction is limited on its own, 0 means no limit, and a maximum never enlarges a smaller
// window.
TEST(TrackSize, LimitsOnlyWhereAMaximumIsSet) {
  struct Case { Size wanted, max, expected; };
  const Case cases[] = {
      {{800, 600}, {0, 0}, {800, 600}},
      {{800, 600}, {400, 0}, {400, 600}},
      {{800, 600}, {0, 300}, {800, 300}},
      {{800, 600}, {32767, 40000}, {800, 600}},  // from 32767 up means none
      {{200, 100}, {400, 300}, {200, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(ClampTrackSize(c.wanted, c.max), c.expected);
}

TEST(Wheel, OneLinePerStartedFortyUnits) {
  struct Case { int distance, count; bool up; };
  const Case cases[] = {{120, 3, true}, {-120, 3, false}, {1, 1, true},  {40, 1, true},
                        {41, 2, true},  {-80, 2, false},  {0, 0, false}, {240, 6, true}};
  // The distance is rounded up without its sign, so 41 gives 2 lines; the sign only sets the
  // direction. Zero gives no lines and counts as down.
  for (const Case& c : cases) {
    const WheelLines lines = WheelToLines(c.distance);
    EXPECT_EQ(lines.count, c.count) << c.distance;
    EXPECT_EQ(lines.up, c.up) << c.distance;
  }
}

bool ShiftJisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

TEST(CellRuns, SplitOnLetterChangesAndKeepDoubleBytePairsWhole) {
  // The literal is split because a hex escape takes in all hex digits that follow, and "cd" would
  // become part of it.
  CellRow row{"ab\x82\xa0" "cd", "AAAABB", "PPPPPP"};
  auto runs = SplitRuns(row, &ShiftJisLead);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].column, 0);
  EXPECT_EQ(runs[0].length, 4);
  EXPECT_EQ(runs[1].fg, 'B');
  // A letter change between a lead and its trail byte does not split them.
  row.fg = "AAABBB";
  // The pair takes the letter of its lead byte, so the run still ends after byte 4.
  runs = SplitRuns(row, &ShiftJisLead);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].length, 4);
  // Missing letters are foreground 'A' on background 'P'.
  runs = SplitRuns({"xyz", "", "p"}, nullptr);
  // Only the first cell has a background letter, so the default for the other two starts a second
  // run.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].bg, 'p');
  EXPECT_EQ(runs[1].bg, 'P');
  EXPECT_FALSE(BackgroundDrawn('h'));
  // 's' lies 18 letters after 'a'; a character that is no letter falls back to 0.
  EXPECT_EQ(ColourIndex('s'), 18);
  EXPECT_EQ(ColourIndex('#'), 0);
}

}  // namespace
}  // namespace gui
