// Dots of a font entry as bits of the ROM image, by the configuration's
// CONVERT rule, and the reads and writes that every tool goes through.
#pragma once

#include <array>
#include <cstdint>

#include "glyph/doc/glf_doc.h"

namespace glyph {

inline constexpr int kGlyphRows = 32;
inline constexpr int kGlyphColumns = 16;
using GlyphBuffer = std::array<std::array<uint8_t, kGlyphColumns>, kGlyphRows>;

inline constexpr uint64_t kImageBits = uint64_t{kImageBytes} * 8;

// The ROM bit number of dot (x, y), plane j, of a font with `code`. Bit
// numbers of kImageBits and above have no place in the image.
uint64_t DotBitNumber(const chipdb::FontConfig& config, uint32_t code, uint32_t x, uint32_t y,
                      uint32_t plane);

struct GlyphSize {
  int width = 0, height = 0;
};

// The entry's picture; dots beyond the 16 x 32 buffer are cut off.
GlyphSize ReadGlyph(const CGlfDoc& doc, const chipdb::FontConfig& config, size_t entry,
                    GlyphBuffer& out);
// The value of dot (x, y0 + dy); 0 below y1.
uint8_t ReadDot(const CGlfDoc& doc, const chipdb::FontConfig& config, size_t entry, int x, int dy);
// Stores a whole picture; true when a bit flipped.
bool WriteGlyph(CGlfDoc& doc, const chipdb::FontConfig& config, size_t entry,
                const GlyphBuffer& glyph);
// Stores one dot at (x0 + dx, y0 + dy) for `sender`, which hears at once
// that the font changed; true when a bit flipped.
bool WriteDot(CGlfDoc& doc, CGlfViewSink* sender, const chipdb::FontConfig& config, size_t entry,
              int dx, int dy, uint8_t value);
// Whether writes to the entry would be accepted by the last-font limit.
bool FontEditable(const CGlfDoc& doc, const chipdb::FontConfig& config, size_t entry);

struct ByteRange {
  uint32_t lowest = 0x100000, highest = 0;
};
ByteRange FontByteRange(const CGlfDoc& doc, const chipdb::FontConfig& config, size_t entry);

// The code of the last entry, of the chip's first configuration, whose
// picture is not blank (entry 0's when all are); 0 without a font range.
uint32_t FindLastUsedFont(const CGlfDoc& doc);

}  // namespace glyph
