/*
 * Divides a client area by whole-number fractions into swatches and two rows of eight cells, then
 * maps a point to a cell and the cell to a command number.
 */
#include "glyph/edit/palette_layout.h"

#include "glyph/edit/commands.h"

namespace glyph {

PaletteLayout LayoutPalette(int w, int h) {
  PaletteLayout out;
  out.right_swatch = {w / 15, h / 3, w / 5, h};
  out.left_swatch = {0, 0, 2 * w / 15, 2 * h / 3};
  for (int i = 0; i < kPaletteCells; ++i) {
    // Divisions round down: at w = 158 the cells are 15 wide, run from 31 to 151, and the strip to
    // the right belongs to no cell.
    int left = w / 5 + (i % 8) * (w / 10);
    // A one-pixel gap parts the rows.
    out.cells[i] = i < 8 ? PixelRect{left, 0, left + w / 10, h / 2}
                         : PixelRect{left, h / 2 + 1, left + w / 10, h};
  }
  return out;
}

int PaletteCellAt(const PaletteLayout& layout, int x, int y) {
  for (int i = 0; i < kPaletteCells; ++i) {
    const PixelRect& r = layout.cells[i];
    // Right and bottom edges are exclusive, so neighbours never both claim a point.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

int PaletteCommand(const PaletteLayout& layout, int x, int y, int palette_size, PaletteClick click) {
  int cell = PaletteCellAt(layout, x, y);
  if (cell < 0 || cell >= palette_size) return 0;
  switch (click) {
    case PaletteClick::kLeft: return kCmdLeftColour + cell;
    case PaletteClick::kRight: return kCmdRightColour + cell;
    case PaletteClick::kDouble: break;
  }
  int bits = palette_size >= 16 ? 4 : palette_size >= 8 ? 3 : palette_size >= 4 ? 2 : 1;
  return SetColourCommand(bits, cell);
}

}  // namespace glyph
