// The tool bar's palette window without the toolkit: where the two pen
// swatches and the sixteen colour cells lie in a client of w x h pixels, and
// which command a click on a cell posts.
#pragma once

#include <array>

#include "glyph/edit/view_model.h"

namespace glyph {

inline constexpr int kPaletteCells = 16;

struct PaletteLayout {
  PixelRect left_swatch, right_swatch;  // the left one is drawn over the right
  std::array<PixelRect, kPaletteCells> cells;
};

PaletteLayout LayoutPalette(int w, int h);

enum class PaletteClick { kLeft, kRight, kDouble };

// The cell under (x, y), or -1 off the cells.
int PaletteCellAt(const PaletteLayout& layout, int x, int y);
// The command a click posts: the left or right colour, or for a double
// click the Set Color entry of the palette's depth; 0 for a click outside
// the `palette_size` cells in use.
int PaletteCommand(const PaletteLayout& layout, int x, int y, int palette_size, PaletteClick click);

}  // namespace glyph
