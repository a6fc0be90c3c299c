/*
 * Turns a window placement into a fixed little-endian byte record or hexadecimal text and back,
 * and fits stored rectangles to the screen. ToHex builds on Encode and FromHex on Decode, so the
 * order of the words is set in those two alone and must stay the same in both. The screen
 * functions work on plain edges and share no state with the record.
 */
#include "platform/frame_placement.h"

#include <algorithm>

namespace platform {

namespace {

constexpr size_t kWords = FramePlacement::kBytes / 4;

// Shifts make the result independent of the host's byte order and alignment: the bytes 01 02 00 00
// give 513. The caller must keep word * 4 + 3 inside the span.
uint32_t Word(std::span<const uint8_t> in, size_t word) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t{in[word * 4 + i]} << (8 * i);
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::array<uint8_t, FramePlacement::kBytes> FramePlacement::Encode() const {
  const uint32_t words[kWords] = {
      length,
      flags,
      show,
      static_cast<uint32_t>(minimised.x),
      static_cast<uint32_t>(minimised.y),
      static_cast<uint32_t>(maximised.x),
      static_cast<uint32_t>(maximised.y),
      static_cast<uint32_t>(normal.left),
      static_cast<uint32_t>(normal.top),
      static_cast<uint32_t>(normal.right),
      static_cast<uint32_t>(normal.bottom),
  };
  std::array<uint8_t, kBytes> out{};
  for (size_t w = 0; w < kWords; ++w) {
    for (int i = 0; i < 4; ++i) out[w * 4 + i] = static_cast<uint8_t>(words[w] >> (8 * i));
  }
  return out;
}

std::optional<FramePlacement> FramePlacement::Decode(std::span<const uint8_t> bytes) {
  if (bytes.size() != kBytes) return std::nullopt;
  auto s = [&](size_t w) { return static_cast<int32_t>(Word(bytes, w)); };
  FramePlacement r;
  r.length = Word(bytes, 0);
  r.flags = Word(bytes, 1);
  r.show = Word(bytes, 2);
  r.minimised = {s(3), s(4)};
  r.maximised = {s(5), s(6)};
  r.normal = {s(7), s(8), s(9), s(10)};
  return r;
}

std::string FramePlacement::ToHex() const {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(2 * kBytes);
  for (uint8_t byte : Encode()) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

std::optional<FramePlacement> FramePlacement::FromHex(std::string_view text) {
  std::array<uint8_t, kBytes> bytes{};
  size_t count = 0, i = 0;
  while (count < bytes.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size() || HexDigit(text[i]) < 0) break;
    // One digit alone is a byte too, as a two-wide hex field reads it.
    int value = HexDigit(text[i++]);
    // "7 1F" gives the bytes 7 and 31, as the blank ends the first one after a single digit.
    if (i < text.size() && HexDigit(text[i]) >= 0) value = value * 16 + HexDigit(text[i++]);
    bytes[count++] = static_cast<uint8_t>(value);
  }
  // Text after the last byte needed is not looked at, so a longer string still decodes.
  if (count != bytes.size()) return std::nullopt;
  return Decode(bytes);
}

FrameEdges ClampToScreen(FrameEdges e, const ScreenArea& screen) {
  const FrameEdges& v = screen.virtual_screen;
  // With the screen's right edge at 1024 and an icon width of 32, a left edge of 1500 becomes 992.
  // The right edge does not move along, so the width can change.
  if (e.left >= v.right - screen.icon_width) e.left = v.right - screen.icon_width;
  if (e.top >= v.bottom - screen.icon_height) e.top = v.bottom - screen.icon_height;
  if (e.right <= v.left + screen.icon_width) e.right = v.left + screen.icon_width;
  if (e.bottom <= v.top + screen.icon_height) e.bottom = v.top + screen.icon_height;
  return e;
}

FrameEdges MoveOntoScreen(FrameEdges e, const ScreenArea& screen) {
  const FrameEdges& v = screen.virtual_screen;
  // The 64-bit difference cannot overflow, and the cap at the screen's width keeps the clamp's
  // bounds in order. On a screen of 0 to 1024, a frame from 900 to 1500 has w = 600, so left
  // becomes 424 and right 1024.
  const int64_t w = std::min<int64_t>(int64_t{e.right} - e.left, int64_t{v.right} - v.left);
  const int64_t h = std::min<int64_t>(int64_t{e.bottom} - e.top, int64_t{v.bottom} - v.top);
  const int64_t left = std::clamp<int64_t>(e.left, v.left, v.right - w);
  const int64_t top = std::clamp<int64_t>(e.top, v.top, v.bottom - h);
  return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left + w),
          static_cast<int32_t>(top + h)};
}

}  // namespace platform
