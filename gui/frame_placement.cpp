#include "gui/frame_placement.h"

#include <algorithm>

namespace gui {

namespace {

uint32_t Word(std::span<const uint8_t> in, size_t word) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t{in[word * 4 + i]} << (8 * i);
  return value;
}

}  // namespace

std::array<uint8_t, FramePlacementRecord::kBytes> FramePlacementRecord::Encode() const {
  const uint32_t words[11] = {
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
  for (size_t w = 0; w < 11; ++w) {
    for (int i = 0; i < 4; ++i) out[w * 4 + i] = static_cast<uint8_t>(words[w] >> (8 * i));
  }
  return out;
}

std::optional<FramePlacementRecord> FramePlacementRecord::Decode(std::span<const uint8_t> bytes) {
  if (bytes.size() != kBytes) return std::nullopt;
  auto s = [&](size_t w) { return static_cast<int32_t>(Word(bytes, w)); };
  FramePlacementRecord r;
  r.length = Word(bytes, 0);
  r.flags = Word(bytes, 1);
  r.show = Word(bytes, 2);
  r.minimised = {s(3), s(4)};
  r.maximised = {s(5), s(6)};
  r.normal = {s(7), s(8), s(9), s(10)};
  return r;
}

FrameEdges ClampToScreen(FrameEdges e, const Rect& v, Size icon) {
  if (e.left >= v.Right() - icon.w) e.left = v.Right() - icon.w;
  if (e.top >= v.Bottom() - icon.h) e.top = v.Bottom() - icon.h;
  if (e.right <= v.x + icon.w) e.right = v.x + icon.w;
  if (e.bottom <= v.y + icon.h) e.bottom = v.y + icon.h;
  return e;
}

Rect FrameRectOf(const FrameEdges& e, Size minimum) {
  const int64_t w = int64_t{e.right} - e.left;
  const int64_t h = int64_t{e.bottom} - e.top;
  return {e.left, e.top, static_cast<int>(std::clamp<int64_t>(w, minimum.w, 1 << 16)),
          static_cast<int>(std::clamp<int64_t>(h, minimum.h, 1 << 16))};
}

}  // namespace gui
