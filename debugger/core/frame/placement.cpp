/*
 * Turns a WindowPlacement into its fixed byte record and back. Encode and Decode go through Put
 * and Get, which address the record by word index, so the field order in Encode and the indices in
 * Decode must stay in step.
 */
#include "debugger/core/frame/placement.h"

namespace {

void Put(std::array<uint8_t, WindowPlacement::kBytes>& out, size_t word, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[word * 4 + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Get(std::span<const uint8_t> in, size_t word) {
  uint32_t value = 0;
  // Widened before the shift, since a byte promoted to int would reach the sign bit at 24.
  for (int i = 0; i < 4; ++i) value |= uint32_t{in[word * 4 + i]} << (8 * i);
  return value;
}

}  // namespace

std::array<uint8_t, WindowPlacement::kBytes> WindowPlacement::Encode() const {
  std::array<uint8_t, kBytes> out{};
  const uint32_t words[] = {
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
  for (size_t i = 0; i < 11; ++i) Put(out, i, words[i]);
  return out;
}

bool WindowPlacement::Decode(std::span<const uint8_t> bytes, WindowPlacement& out) {
  // Checked before any Get, which does no bounds test.
  if (bytes.size() != kBytes) return false;
  auto s = [&](size_t word) { return static_cast<int32_t>(Get(bytes, word)); };
  out.length = Get(bytes, 0);
  out.flags = Get(bytes, 1);
  out.show = Get(bytes, 2);
  out.minimised = {s(3), s(4)};
  out.maximised = {s(5), s(6)};
  out.normal = {s(7), s(8), s(9), s(10)};
  return true;
}
