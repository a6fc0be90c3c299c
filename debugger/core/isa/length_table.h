// The length table: an instruction's length from its first 16-bit word alone.
// Page 0, indexed by the high byte of the word (the byte at address+1),
// names a page 1-5; that page, indexed by the low byte, holds the length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace isa {

inline constexpr size_t kLengthPageSize = 256;
extern const std::array<uint8_t, 6 * kLengthPageSize> LengthTable;

// 2 or 4, from the two bytes of the first word.
inline uint32_t LengthFromBytes(uint8_t high, uint8_t low) {
  return LengthTable[LengthTable[high] * kLengthPageSize + low];
}
inline uint32_t LengthOfFirstWord(uint16_t first_word) {
  return LengthFromBytes(static_cast<uint8_t>(first_word >> 8),
                         static_cast<uint8_t>(first_word));
}

}  // namespace isa
