/*
 * Checks the colour palette's geometry and command numbers. LayoutPalette turns a client size into
 * rectangles, PaletteCellAt finds the cell under a point in them, and PaletteCommand combines that
 * cell, the palette size and the kind of click into a command. SplitSetColourCommand goes the
 * other way for the double-click commands, giving back the bit depth and the entry.
 */
#include "glyph/edit/palette_layout.h"

#include <gtest/gtest.h>

#include "glyph/edit/commands.h"

namespace glyph {
namespace {

// A client of 150 x 24: swatches to x 30, cells 15 wide from x 30, the
// rows 0-11 and 13-23 with row 12 between them.
TEST(PaletteLayout, SwatchesAndCellsOfAClient) {
  PaletteLayout l = LayoutPalette(150, 24);
  EXPECT_EQ(l.left_swatch.left, 0);
  EXPECT_EQ(l.left_swatch.right, 20);
  EXPECT_EQ(l.left_swatch.bottom, 16);
  EXPECT_EQ(l.right_swatch.left, 10);
  EXPECT_EQ(l.right_swatch.top, 8);
  EXPECT_EQ(l.right_swatch.right, 30);
  EXPECT_EQ(l.right_swatch.bottom, 24);
  EXPECT_EQ(l.cells[0].left, 30);
  EXPECT_EQ(l.cells[7].right, 150);
  EXPECT_EQ(l.cells[8].left, 30);
  EXPECT_EQ(l.cells[8].top, 13);
  // Right and bottom edges are exclusive: x 29 still belongs to a swatch, 30 starts the first cell
  // and 149 is the last column.
  EXPECT_EQ(PaletteCellAt(l, 30, 11), 0);
  EXPECT_EQ(PaletteCellAt(l, 30, 12), -1);
  EXPECT_EQ(PaletteCellAt(l, 149, 23), 15);
  EXPECT_EQ(PaletteCellAt(l, 29, 0), -1);
}

TEST(PaletteLayout, ClicksPostTheColourOrTheSetColourEntryOfTheDepth) {
  PaletteLayout l = LayoutPalette(150, 24);
  auto at = [&](int cell, int size, PaletteClick click) {
    const PixelRect& r = l.cells[cell];
    return PaletteCommand(l, r.left + 1, r.top + 1, size, click);
  };
  struct Case {
    int cell, size;
    PaletteClick click;
    int command;
  } cases[] = {
      {0, 2, PaletteClick::kLeft, kCmdLeftColour},
      {1, 2, PaletteClick::kRight, kCmdRightColour + 1},
      {2, 2, PaletteClick::kLeft, 0},  // beyond a 1-bit palette
      {1, 2, PaletteClick::kDouble, 33511},
      {3, 4, PaletteClick::kDouble, 33523},
      {7, 8, PaletteClick::kDouble, 33537},
      {8, 8, PaletteClick::kDouble, 0},
      {15, 16, PaletteClick::kDouble, 33555},
      {12, 16, PaletteClick::kRight, kCmdRightColour + 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(at(c.cell, c.size, c.click), c.command) << c.cell << " of " << c.size;
  }
  // The swatches are no cells.
  EXPECT_EQ(PaletteCommand(l, 2, 2, 16, PaletteClick::kLeft), 0);
}

TEST(PaletteLayout, SetColourCommandsSplitBack) {
  int bits = 0, entry = 0;
  // A set-colour command is 33500 + 10 * bits + entry, so 33545 is entry 5 at 4 bits. 33556 would
  // be entry 16, one past the last of a 4-bit palette.
  ASSERT_TRUE(SplitSetColourCommand(33545, bits, entry));
  EXPECT_EQ(bits, 4);
  EXPECT_EQ(entry, 5);
  ASSERT_TRUE(SplitSetColourCommand(33511, bits, entry));
  EXPECT_EQ(bits, 1);
  EXPECT_EQ(entry, 1);
  EXPECT_FALSE(SplitSetColourCommand(33512, bits, entry));  // 1 bit has two entries
  EXPECT_FALSE(SplitSetColourCommand(33556, bits, entry));
}

}  // namespace
}  // namespace glyph
