#include "debugger/core/isa/length_table.h"

namespace isa {
namespace {

// Page 0: high byte ranges to page numbers.
struct HighByteRange {
  uint8_t first;
  uint8_t last;
  uint8_t page_even;  // page for even high bytes
  uint8_t page_odd;   // page for odd high bytes
};

constexpr HighByteRange kPageZero[] = {
    {0x00, 0x00, 1, 1}, {0x01, 0x07, 2, 2}, {0x08, 0x0C, 1, 1}, {0x0D, 0x0D, 2, 2},
    {0x0E, 0x1F, 1, 1}, {0x20, 0x2F, 2, 1}, {0x30, 0x30, 3, 3}, {0x31, 0x31, 4, 4},
    {0x32, 0x5F, 1, 1}, {0x60, 0x77, 5, 5}, {0x78, 0x7F, 2, 2}, {0x80, 0xBF, 1, 1},
    {0xC0, 0xCF, 2, 2}, {0xD0, 0xFF, 1, 1},
};

// Pages 1-5: the length of a low byte with (low & mask) == match, and of any other.
struct LengthPage {
  uint8_t mask;
  uint8_t match;
  uint8_t length_if_match;
  uint8_t length_otherwise;
};

constexpr LengthPage kPages[5] = {
    {0x00, 0x00, 2, 2},  // page 1: always 2
    {0x00, 0x00, 4, 4},  // page 2: always 4
    {0xF0, 0xE0, 4, 2},  // page 3: 4 for 0xE0-0xEF
    {0x80, 0x00, 4, 2},  // page 4: 4 for 0x00-0x7F
    {0x08, 0x08, 4, 2},  // page 5: 4 when bit 3 is set
};

constexpr std::array<uint8_t, 6 * kLengthPageSize> BuildLengthTable() {
  std::array<uint8_t, 6 * kLengthPageSize> table{};
  for (const HighByteRange& range : kPageZero) {
    for (unsigned high = range.first; high <= range.last; ++high) {
      table[high] = (high & 1) ? range.page_odd : range.page_even;
    }
  }
  for (unsigned page = 1; page <= 5; ++page) {
    const LengthPage& rule = kPages[page - 1];
    for (unsigned low = 0; low < kLengthPageSize; ++low) {
      table[page * kLengthPageSize + low] =
          (low & rule.mask) == rule.match ? rule.length_if_match : rule.length_otherwise;
    }
  }
  return table;
}

}  // namespace

constinit const std::array<uint8_t, 6 * kLengthPageSize> LengthTable = BuildLengthTable();

}  // namespace isa
