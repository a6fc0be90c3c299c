/*
 * Moves palettes between a document and two outside forms: a text file with one section per colour
 * depth, and the colour table of a 16-colour bitmap. Both readers collect into local arrays and
 * write to the document only after the input has passed every check, so a refused file leaves the
 * palettes alone. They then finish through Changed, which marks the document and refreshes its
 * views. A Colour keeps red in its low byte, then green, then blue.
 */
#include "glyph/doc/colour_file.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/strformat.h"

namespace glyph {

namespace {

constexpr const char* kSections[4] = {"[1bit/pixel]", "[2bit/pixel]", "[3bit/pixel]",
                                      "[4bit/pixel]"};

// Reads up to four bytes, lowest first: 28 00 00 00 gives 40. The caller must have checked the
// length. The cast to uint8_t stops bytes from 0x80 up from spreading sign bits over the result.
uint32_t Le(std::string_view b, size_t at, int size) {
  uint32_t v = 0;
  for (int i = 0; i < size; ++i) v |= uint32_t{static_cast<uint8_t>(b[at + i])} << (8 * i);
  return v;
}

// A read-only document shows the new colours but is not marked as modified.
void Changed(CGlfDoc& doc) {
  if (!doc.ReadOnly()) doc.modified = true;
  doc.UpdateAllViews(nullptr, kHintLayout);
}

}  // namespace

std::string FormatColourFile(const CGlfDoc& doc) {
  std::string out = "; GLF2.EXE Color-Palete(RGB format)\r\n";
  // Without a chip the mask is 0 and the text is just the heading line.
  uint32_t mask = doc.chip ? doc.chip->pixel_bits_mask : 0;
  for (int d = 1; d <= 4; ++d) {
    if (!(mask >> (d - 1) & 1)) continue;
    platform::StrAppendf(out, "[%dbit/pixel]\r\n", d);
    const Colour* colours = doc.Palette(d);
    for (int i = 0; i < (1 << d); ++i) {
      platform::StrAppendf(out, "%d,%d,%d\r\n", colours[i] & 0xFF, colours[i] >> 8 & 0xFF,
                           colours[i] >> 16 & 0xFF);
    }
  }
  return out;
}

bool ReadColourFile(CGlfDoc& doc, std::string_view text) {
  std::array<std::array<Colour, 16>, 4> work{};
  // Starting from the current palettes lets a file be partial: a missing section, or the tail of a
  // short one, keeps its colours.
  for (int d = 1; d <= 4; ++d) std::copy_n(doc.Palette(d), 1 << d, work[d - 1].begin());
  int section = -1, count = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string line(text.substr(pos, eol - pos));
    pos = eol + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // As a signed value a byte from 0x80 up is negative, so lines starting with one are skipped
    // along with those starting with a blank or control character.
    if (line.empty() || static_cast<signed char>(line[0]) <= 0x20 || line[0] == ';') continue;
    auto header = std::find(std::begin(kSections), std::end(kSections), line);
    if (header != std::end(kSections)) {
      section = static_cast<int>(header - std::begin(kSections));
      // A repeated header starts again at colour 0 and overwrites what its first section gave.
      count = 0;
      continue;
    }
    int r = 0, g = 0, b = 0;
    // Section index 0 is depth 1, so 2 << section is the number of colours: 2 for the first, 16
    // for the last. A surplus colour line, or one before any header, refuses the file.
    if (section < 0 || count >= (2 << section) ||
        std::sscanf(line.c_str(), "%d,%d,%d", &r, &g, &b) != 3 || r < 0 || r > 255 || g < 0 ||
        g > 255 || b < 0 || b > 255) {
      return false;
    }
    work[section][count++] = Rgb(r, g, b);
  }
  for (int d = 1; d <= 4; ++d) std::copy_n(work[d - 1].begin(), 1 << d, doc.Palette(d));
  Changed(doc);
  return true;
}

bool TakeBitmapColours(CGlfDoc& doc, int pixel_bits, std::string_view b) {
  if (pixel_bits < 3 || pixel_bits > 4) return false;
  // The 30 bytes cover the fixed fields read before the header size is known and those of the
  // 12-byte header.
  if (b.size() < 30 || b[0] != 'B' || b[1] != 'M' || Le(b, 6, 2) || Le(b, 8, 2)) return false;
  std::array<Colour, 16> colours{};
  size_t count = 0;
  uint32_t info = Le(b, 14, 4);
  if (info == 40) {
    if (b.size() < 50 || Le(b, 26, 2) != 1 || Le(b, 28, 2) != 4 || Le(b, 30, 4) != 0) return false;
    // A stored count of 0 stands for the full 16, and larger counts are cut to 16, the size of the
    // local array.
    count = std::min<uint32_t>(Le(b, 46, 4) ? Le(b, 46, 4) : 16, 16);
    // A table that the file does not hold whole is refused.
    if (b.size() < 54 + 4 * count) return false;
    for (size_t i = 0; i < count; ++i) {
      // Entries are four bytes in the order blue, green, red, unused, so red of entry 0 is at 56.
      // The 12-byte header below has three-byte entries from 26 on.
      colours[i] = Rgb(b[56 + 4 * i], b[55 + 4 * i], b[54 + 4 * i]);
    }
  } else if (info == 12) {
    count = 16;
    if (Le(b, 22, 2) != 1 || Le(b, 24, 2) != 4 || b.size() < 26 + 3 * count) return false;
    for (size_t i = 0; i < count; ++i) {
      colours[i] = Rgb(b[28 + 3 * i], b[27 + 3 * i], b[26 + 3 * i]);
    }
  } else {
    return false;
  }
  // Depth 3 takes the first 8 colours of a full table. A table of 5 replaces 5 and leaves the rest
  // of the palette as it was.
  std::copy_n(colours.begin(), std::min<size_t>(count, size_t{1} << pixel_bits),
              doc.Palette(pixel_bits));
  Changed(doc);
  return true;
}

}  // namespace glyph
