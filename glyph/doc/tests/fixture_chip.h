// A small chip for the document tests: one 1-bit configuration of four 8 x 8
// fonts, font code c, row y and column x at image byte 8c + y, bit x.
#pragma once

#include <memory>

#include "glyph/chipdb/chip_db.h"
#include "glyph/doc/glf_doc.h"

namespace glyph {

struct ChipFixture {
  ChipFixture() {
    auto owned = std::make_unique<chipdb::CChipDB>();
    chip = owned.get();
    chip->name = "TQ71A";
    chip->id_strings = {"ML71A", "ALT"};
    chip->pixel_bits_mask = 1;
    chip->max_fonts = 4;
    chip->end_address = 0x1F;
    chipdb::FontConfig& c = config();
    c.pixel_bits = 1;
    c.factor = 1;
    c.font_factor = 1;
    c.row_factor = 1;
    c.column_factor = 1;
    // ROM bit = x (bits 0-2), y (3-5), code (6-...).
    const int bits[] = {0, 1, 2, 6, 7, 8, 16, 17, 18, 19, 20, 21, 22};
    c.bit_count = 13;
    for (int k = 0; k < 13; ++k) c.bit_numbers[k] = bits[k];
    for (uint32_t code = 0; code < 4; ++code) {
      c.fonts.push_back({code, "F" + std::to_string(code), 0, 0, 7, 7, 0});
    }
    chip->font_config_count = 1;
    db.chips.push_back(std::move(owned));
    app.db = &db;
  }
  chipdb::FontConfig& config() { return chip->font_configs[0]; }

  chipdb::CChipDatabase db;
  chipdb::CChipDB* chip = nullptr;
  GlfAppContext app;
};

}  // namespace glyph
