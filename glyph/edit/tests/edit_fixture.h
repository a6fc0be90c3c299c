// Sixteen 8 x 8 fonts (byte 8c + y of the image is row y of font c, bit x
// column x) with a plain and a tile edit mode, a document and a view.
#pragma once

#include "glyph/doc/dot_map.h"
#include "glyph/doc/tests/fixture_chip.h"
#include "glyph/edit/edit_ops.h"

namespace glyph {

struct EditFixture {
  EditFixture() {
    f.chip->max_fonts = 16;
    f.chip->end_address = 16 * 8 - 1;
    chipdb::FontConfig& c = f.config();
    c.name = "8x8";
    c.max_width = c.max_height = 8;
    for (uint32_t code = 4; code < 16; ++code) {
      c.fonts.push_back({code, "F" + std::to_string(code), 0, 0, 7, 7, 0});
    }
    c.edit_mode_count = 2;
    c.edit_modes[0] = {"Plain", 0, 0, 0, 0};
    c.edit_modes[1] = {"Tiles", 1, 2, 2, 0};
    doc.SetupForChip(f.chip, true);
    view.Attach(doc);
    view.Layout();
    // Font c shows c in its first row and c + 1 in its last.
    for (int code = 0; code < 16; ++code) {
      doc.image[8 * code] = static_cast<uint8_t>(code);
      doc.image[8 * code + 7] = static_cast<uint8_t>(code + 1);
    }
  }
  // Row 0 and row 7 of a font, as a short picture id.
  int Picture(int entry) const { return doc.image[8 * entry] | doc.image[8 * entry + 7] << 8; }
  int PictureOf(int code) const { return code | (code + 1) << 8; }
  void SelectFonts(int first, int last, SelectionKind kind = SelectionKind::kFonts) {
    view.sel = {kind, first, last, 0, 0, 0, 0};
  }

  ChipFixture f;
  CGlfDoc doc{f.app};
  GlfViewModel view;
  EditTarget t{doc, view, nullptr};
};

}  // namespace glyph
