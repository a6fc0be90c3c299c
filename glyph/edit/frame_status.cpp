/*
 * Carries a window placement to fixed-length hex text and back, and pulls a restored rectangle
 * towards the visible area. Writer and reader both go through eleven 32-bit words in one order,
 * low byte first, so the word list in one and the indexes in the other have to change together.
 * The reader collects all the bytes before it builds a record, so a short text never gives a
 * half-filled one.
 */
#include "glyph/edit/frame_status.h"

#include <algorithm>
#include <array>

namespace glyph {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string FormatFrameStatus(const FramePlacement& p) {
  const uint32_t words[11] = {
      p.length, p.flags, p.show,
      static_cast<uint32_t>(p.min_x), static_cast<uint32_t>(p.min_y),
      static_cast<uint32_t>(p.max_x), static_cast<uint32_t>(p.max_y),
      static_cast<uint32_t>(p.normal.left), static_cast<uint32_t>(p.normal.top),
      static_cast<uint32_t>(p.normal.right), static_cast<uint32_t>(p.normal.bottom)};
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(2 * FramePlacement::kBytes);
  for (uint32_t word : words) {
    for (int i = 0; i < 4; ++i) {
      // Low byte first: a word of 44 (0x2C) is written as "2C000000".
      uint8_t byte = static_cast<uint8_t>(word >> (8 * i));
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
    }
  }
  return out;
}

std::optional<FramePlacement> ParseFrameStatus(std::string_view text) {
  std::array<uint8_t, FramePlacement::kBytes> bytes{};
  size_t count = 0, i = 0;
  while (count < bytes.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size() || HexDigit(text[i]) < 0) break;
    // One digit alone is a byte too, as a two-wide hex field reads it.
    int value = HexDigit(text[i++]);
    // A second digit joins only if it follows directly: "123" gives the bytes 0x12 and 0x03, "1
    // 23" gives 0x01 and 0x23.
    if (i < text.size() && HexDigit(text[i]) >= 0) value = value * 16 + HexDigit(text[i++]);
    bytes[count++] = static_cast<uint8_t>(value);
  }
  if (count != bytes.size()) return std::nullopt;
  auto word = [&](size_t n) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= uint32_t{bytes[4 * n + k]} << (8 * k);
    return v;
  };
  auto s = [&](size_t n) { return static_cast<int32_t>(word(n)); };
  FramePlacement p;
  p.length = word(0);
  p.flags = word(1);
  p.show = word(2);
  p.min_x = s(3);
  p.min_y = s(4);
  p.max_x = s(5);
  p.max_y = s(6);
  p.normal = {s(7), s(8), s(9), s(10)};
  return p;
}

FrameRect KeepOnScreen(FrameRect r, const FrameRect& v, int icon_w, int icon_h) {
  // Each edge moves on its own, so the size can change: with v.right 1920 and icon_w 32, a frame
  // from 2000 to 2400 becomes 1888 to 2400.
  r.left = std::min(r.left, v.right - icon_w);
  r.top = std::min(r.top, v.bottom - icon_h);
  r.right = std::max(r.right, v.left + icon_w);
  r.bottom = std::max(r.bottom, v.top + icon_h);
  return r;
}

}  // namespace glyph
