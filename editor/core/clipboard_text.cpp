#include "editor/core/clipboard_text.h"

#include <cstdint>

namespace editor {

namespace {

// The length of the well-formed sequence at `p` (at most `left` bytes), 0
// when there is none: no overlong forms, no surrogates, nothing past
// U+10FFFF.
size_t SequenceLength(const uint8_t* p, size_t left) {
  const uint8_t b = p[0];
  if (b >= 0x01 && b <= 0x7F) return 1;
  size_t n = 0;
  uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (left < n || p[1] < low || p[1] > high) return 0;
  for (size_t i = 2; i < n; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  }
  return n;
}

}  // namespace

std::string DecodableUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = SequenceLength(p + i, bytes.size() - i);
    if (n == 0) {
      ++i;
      continue;
    }
    out.append(bytes.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace editor
