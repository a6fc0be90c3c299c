// The font keywords of the ROM check scripts: filling the font table from
// the image and checking it, and the glyph window of the font pages.
#include <cstdio>

#include "utils/talis2/zrd_parse.h"

namespace talis2 {

namespace {

// Fills the font table of the check state from the image, compares rows in it, and stores the
// window for the font pages. The handlers parse their packed arguments with sscanf and return
// false when the text or a range is unusable, while a glyph that fails its check ends the run with
// code 10. The checks read only the table, so a script has to fill it first. A range whose last
// number is below its first counts as empty and passes.
bool FontRange(uint32_t first, uint32_t last) { return first <= last && last < kFontCount; }

// "%X/%d/%d/%d/%c/%x-%x": start, font step, row step, row count, bit order,
// first and last font. `left` fills bits 15-8, else bits 7-0.
bool FillFonts(RomCheck& rc, ZrdArgs args, bool left) {
  unsigned start, first, last;
  int font_step, row_step, rows;
  char order;
  if (std::sscanf(args[0].c_str(), "%X/%d/%d/%d/%c/%x-%x", &start, &font_step, &row_step, &rows,
                  &order, &first, &last) != 7) {
    return false;
  }
  if (order != 'M' && order != 'L') return false;
  if (last < first) return true;
  // Both numbers index font_table, so they are limited before the loops. A zero or negative row
  // count fills nothing.
  if (last >= kFontCount || rows > kFontRows) return false;
  const auto& reverse = BitReversalTable();
  for (unsigned f = first; f <= last; ++f) {
    for (int r = 0; r < rows; ++r) {
      // The sum is 64-bit because the steps are signed and may lead below zero or past the image.
      // For 1000/8/1/8/M/41-42, row 1 of font 0x42 is 0x1000 + 8 + 1 = 0x1009.
      int64_t address = int64_t{start} + int64_t{f - first} * font_step + int64_t{r} * row_step;
      // Rows filled before a bad address keep their new contents.
      if (address < 0 || address >= kImageBytes) return false;
      uint8_t byte = rc.image[static_cast<size_t>(address)];
      if (order == 'L') byte = reverse[byte];
      uint16_t& row = rc.font_table[f][static_cast<size_t>(r)];
      // Keeps the other half of the row, so one L and one R line together build a glyph 16 bits
      // wide.
      row = left ? static_cast<uint16_t>((row & 0x00FF) | byte << 8)
                 : static_cast<uint16_t>((row & 0xFF00) | byte);
    }
  }
  return true;
}

}  // namespace

bool ZrdGlfFormatL(RomCheck& rc, ZrdArgs args) { return FillFonts(rc, args, true); }
bool ZrdGlfFormatR(RomCheck& rc, ZrdArgs args) { return FillFonts(rc, args, false); }

bool ZrdGlfOutside(RomCheck& rc, ZrdArgs args) {
  unsigned first, last, mask, value;
  int row0, row1;
  if (std::sscanf(args[0].c_str(), "%x-%x", &first, &last) != 2 ||
      std::sscanf(args[1].c_str(), "%d-%d", &row0, &row1) != 2 ||
      std::sscanf(args[2].c_str(), "%x/%x", &mask, &value) != 2) {
    return false;
  }
  if (first > last || row0 > row1) return true;
  if (!FontRange(first, last) || row0 < 0 || row1 >= kFontRows) return false;
  for (unsigned f = first; f <= last; ++f) {
    for (int r = row0; r <= row1; ++r) {
      // The bits under the mask must equal the value: FF/0 wants the low half empty, 8000/8000
      // wants the top bit set.
      if ((rc.font_table[f][static_cast<size_t>(r)] & mask) != value) {
        TALIS_ERR(10, "Bit exist outside font : Font-%02X Row-%d\n", f, r);
      }
    }
  }
  return true;
}

bool ZrdGlfFixedFont(RomCheck& rc, ZrdArgs args) {
  uint32_t font;
  if (!ScanHex(args[0], font) || font >= kFontCount) return false;
  std::vector<uint32_t> rows;
  // All rows are parsed before the first comparison, so a malformed one refuses the line even if
  // an earlier row differs.
  for (const std::string& a : args.subspan(1)) {
    uint32_t v;
    if (!ScanHex(a, v)) return false;
    rows.push_back(v);
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    // The keyword table allows at most kFontRows row arguments, which keeps r inside the font.
    if (rc.font_table[font][r] != rows[r]) {
      TALIS_ERR(10, "Fixed font mismatch : Font-%02X Row-%d\n", font, static_cast<int>(r));
    }
  }
  return true;
}

bool ZrdGlfCompareFont(RomCheck& rc, ZrdArgs args) {
  unsigned first, last, other;
  if (std::sscanf(args[0].c_str(), "%x-%x/%x", &first, &last, &other) != 3) return false;
  if (first > last) return true;
  // The second range has the length of the first and must fit too. Should its end wrap around, it
  // falls below its start and FontRange refuses it.
  if (!FontRange(first, last) || !FontRange(other, other + (last - first))) return false;
  for (unsigned f = first; f <= last; ++f) {
    unsigned g = other + (f - first);
    if (rc.font_table[f] != rc.font_table[g]) {
      TALIS_ERR(10, "Compare font mismatch : Font-%02X/%02X\n", f, g);
    }
  }
  return true;
}

bool ZrdGlfDefine(RomCheck& rc, ZrdArgs args) {
  GlyphWindow w;
  const char* t = args[0].c_str();
  if (std::sscanf(t, "(%d-%d)X(%d-%d)-%d", &w.first_column, &w.column_count, &w.first_row,
                  &w.row_count, &w.style) != 5) {
    // A failed scan of the long form may already have set some fields, so the short form starts
    // again from the defaults.
    w = GlyphWindow{};
    if (std::sscanf(t, "%dX%d-%d", &w.column_count, &w.row_count, &w.style) != 3) return false;
  }
  // The page reads rows of the font table and draws at most 256 columns.
  if (w.first_column < 0 || w.column_count < 0 || w.column_count > 256 || w.first_row < 0 ||
      w.row_count < 0 || w.first_row + w.row_count > kFontRows) {
    return false;
  }
  // Stored after the checks, so a refused line leaves the earlier window in place.
  rc.glyph = w;
  return true;
}

}  // namespace talis2
