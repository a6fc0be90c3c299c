/*
 * Maps dots of a font entry to bits of the ROM image and reads and writes them there. DotBitNumber
 * does the mapping; GetDot and PutDot apply it plane by plane, and the public functions add entry
 * lookup, clipping and permission checks. Writes change doc.image directly and report through
 * NoteChange, so views learn of them at the next idle. No undo step is made here: a caller that
 * wants one has to call PushUndo before writing.
 */
#include "glyph/doc/dot_map.h"

#include <algorithm>

namespace glyph {

// Packs the scaled coordinates into one word: x in bits 0-4, y in bits 6-10, plane in bits 12-14,
// code from bit 16. It adds the offset, then builds the result by picking bit bit_numbers[k] of
// the sum as bit k. With factors 1, offset 0, code 0, plane 0, x = 3 and y = 2 the word is 0x83;
// bit numbers 0, 1, 2, 6, 7, 8 give 19, which is byte 2, bit 3.
uint64_t DotBitNumber(const chipdb::FontConfig& config, uint32_t code, uint32_t x, uint32_t y,
                      uint32_t plane) {
  uint32_t m = ((config.column_factor * x) & 31) | (((config.row_factor * y) & 31) << 6) |
               (((config.plane_factor * plane) & 7) << 12) | ((config.font_factor * code) << 16);
  uint32_t t = config.offset + m;
  uint64_t r = 0;
  int bits = std::clamp(config.bit_count, 0, static_cast<int>(chipdb::kMaxConvertBits));
  for (int k = 0; k < bits; ++k) {
    r |= uint64_t{(t >> (static_cast<uint32_t>(config.bit_numbers[k]) & 31)) & 1} << k;
  }
  return r;
}

namespace {

int Planes(const chipdb::FontConfig& config) { return std::clamp(config.pixel_bits, 0, 4); }

// With off_data set the stored bits are inverted: for two planes the mask is 3, so stored zeros
// read as value 3.
uint8_t OffMask(const CGlfDoc& doc, const chipdb::FontConfig& config) {
  return doc.chip && doc.chip->off_data ? static_cast<uint8_t>((1 << Planes(config)) - 1) : 0;
}

// Plane j supplies bit j of the value. A plane without a place in the image counts as a stored 0,
// before the inversion.
uint8_t GetDot(const CGlfDoc& doc, const chipdb::FontConfig& config, uint32_t code, int x, int y) {
  uint8_t value = 0;
  for (int j = 0; j < Planes(config); ++j) {
    uint64_t r = DotBitNumber(config, code, x, y, j);
    if (r < kImageBits && (doc.image[r / 8] >> (r % 8) & 1)) value |= 1 << j;
  }
  return value ^ OffMask(doc, config);
}

// Stores the bits; true when one flipped. Dots without a place are dropped.
bool PutDot(CGlfDoc& doc, const chipdb::FontConfig& config, uint32_t code, int x, int y,
            uint8_t value) {
  // The same mask as in GetDot, so a written value reads back unchanged.
  value ^= OffMask(doc, config);
  bool changed = false;
  for (int j = 0; j < Planes(config); ++j) {
    uint64_t r = DotBitNumber(config, code, x, y, j);
    if (r >= kImageBits) continue;
    uint8_t bit = static_cast<uint8_t>(1 << (r % 8));
    uint8_t& byte = doc.image[r / 8];
    bool want = value >> j & 1;
    // Flipping only on a difference is what makes the result mean a real change; rewriting the
    // same dot doesn't mark the document.
    if (((byte & bit) != 0) != want) {
      byte ^= bit;
      changed = true;
    }
  }
  return changed;
}

// The fixed flag and the last-font limit, in that order.
bool WriteAllowed(CGlfDoc& doc, const chipdb::FontEntry& font, const chipdb::FontConfig& config) {
  // Refusing a fixed font also leaves a flag in the app context. As this test comes first, the
  // flag is set even where the last-font limit would refuse too.
  if (font.fixed && !doc.App().edit_fixed_fonts) {
    doc.App().fixed_font_touched = true;
    return false;
  }
  // An entry is writable only when the last code it needs is within last_font: code 3 with factor
  // 2 needs (3 + 1) * 2 - 1 = 7. The 64-bit arithmetic keeps large codes from wrapping.
  if (doc.chip && doc.chip->fonts_range_end != 0 &&
      int64_t{doc.last_font} < (int64_t{font.code} + 1) * config.factor - 1) {
    return false;
  }
  return true;
}

}  // namespace

// Leaves the fixed flag out of account, so a write to an editable entry can still be refused by
// WriteAllowed.
bool FontEditable(const CGlfDoc& doc, const chipdb::FontConfig& config, size_t entry) {
  if (entry >= config.fonts.size()) return false;
  const chipdb::FontEntry& font = config.fonts[entry];
  return !(doc.chip && doc.chip->fonts_range_end != 0 &&
           int64_t{doc.last_font} < (int64_t{font.code} + 1) * config.factor - 1);
}

GlyphSize ReadGlyph(const CGlfDoc& doc, const chipdb::FontConfig& config, size_t entry,
                    GlyphBuffer& out) {
  // Cleared before any early return, so cells outside the returned size are 0, also for an entry
  // that doesn't exist.
  for (auto& row : out) row.fill(0);
  if (entry >= config.fonts.size()) return {};
  const chipdb::FontEntry& f = config.fonts[entry];
  if (f.y1 < f.y0 || f.x1 < f.x0) return {};
  GlyphSize size{std::min(f.x1 - f.x0 + 1, kGlyphColumns), std::min(f.y1 - f.y0 + 1, kGlyphRows)};
  for (int dy = 0; dy < size.height; ++dy) {
    for (int dx = 0; dx < size.width; ++dx) {
      out[dy][dx] = GetDot(doc, config, f.code, f.x0 + dx, f.y0 + dy);
    }
  }
  return size;
}

// Here x is a column of the font cell, not an offset from x0, while dy counts from y0. No check is
// made against x1.
uint8_t ReadDot(const CGlfDoc& doc, const chipdb::FontConfig& config, size_t entry, int x, int dy) {
  if (entry >= config.fonts.size()) return 0;
  const chipdb::FontEntry& f = config.fonts[entry];
  if (dy < 0 || f.y0 + dy > f.y1 || x < 0) return 0;
  return GetDot(doc, config, f.code, x, f.y0 + dy);
}

bool WriteGlyph(CGlfDoc& doc, const chipdb::FontConfig& config, size_t entry,
                const GlyphBuffer& glyph) {
  if (entry >= config.fonts.size()) return false;
  const chipdb::FontEntry& f = config.fonts[entry];
  if (!WriteAllowed(doc, f, config)) return false;
  bool changed = false;
  int width = std::min(f.x1 - f.x0 + 1, kGlyphColumns);
  int height = std::min(f.y1 - f.y0 + 1, kGlyphRows);
  for (int dy = 0; dy < height; ++dy) {
    for (int dx = 0; dx < width; ++dx) {
      changed |= PutDot(doc, config, f.code, f.x0 + dx, f.y0 + dy, glyph[dy][dx]);
    }
  }
  // No sender is named, so the idle update reaches all views, including the one that started the
  // write.
  if (changed) doc.NoteChange(nullptr);
  return changed;
}

bool WriteDot(CGlfDoc& doc, CGlfViewSink* sender, const chipdb::FontConfig& config, size_t entry,
              int dx, int dy, uint8_t value) {
  if (entry >= config.fonts.size()) return false;
  const chipdb::FontEntry& f = config.fonts[entry];
  if (dx < 0 || dy < 0 || f.x0 + dx > f.x1 || f.y0 + dy > f.y1) return false;
  if (!WriteAllowed(doc, f, config)) return false;
  if (!PutDot(doc, config, f.code, f.x0 + dx, f.y0 + dy, value)) return false;
  // The sender is told at once below and is skipped by the idle update; the other views wait for
  // that update.
  doc.NoteChange(sender);
  if (sender) sender->OnDocUpdate(kHintFontChanged, static_cast<intptr_t>(entry));
  return true;
}

// An entry with no dot in the image returns the initial range, whose lowest lies above its
// highest; callers have to test for that. The range spans all planes, so bytes between the limits
// need not belong to the font.
ByteRange FontByteRange(const CGlfDoc& doc, const chipdb::FontConfig& config, size_t entry) {
  (void)doc;
  ByteRange range;
  if (entry >= config.fonts.size()) return range;
  const chipdb::FontEntry& f = config.fonts[entry];
  for (int y = f.y0; y <= std::min(f.y1, f.y0 + kGlyphRows - 1); ++y) {
    for (int x = f.x0; x <= std::min(f.x1, f.x0 + kGlyphColumns - 1); ++x) {
      for (int j = 0; j < Planes(config); ++j) {
        uint64_t r = DotBitNumber(config, f.code, x, y, j);
        if (r >= kImageBits) continue;
        range.lowest = std::min<uint32_t>(range.lowest, r / 8);
        range.highest = std::max<uint32_t>(range.highest, r / 8);
      }
    }
  }
  return range;
}

uint32_t FindLastUsedFont(const CGlfDoc& doc) {
  if (!doc.chip || doc.chip->fonts_range_end == 0) return 0;
  const chipdb::FontConfig& config = doc.chip->font_configs[0];
  if (config.fonts.empty()) return 0;
  GlyphBuffer glyph;
  // Stops at entry 1, which keeps the unsigned index from wrapping; entry 0 is the answer left
  // over, blank or not.
  for (size_t i = config.fonts.size() - 1; i >= 1; --i) {
    ReadGlyph(doc, config, i, glyph);
    for (const auto& row : glyph) {
      if (std::any_of(row.begin(), row.end(), [](uint8_t v) { return v != 0; })) {
        return config.fonts[i].code;
      }
    }
  }
  return config.fonts[0].code;
}

}  // namespace glyph
