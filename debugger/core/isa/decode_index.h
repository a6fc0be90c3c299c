// A precomputed decode index over the opcode table. For every first 16-bit
// word it holds the first-fit row outright, or, where rows also test bits of
// the second word, a small sub-table selected by those bits. The index is
// derived from the table alone and gives exactly the first-fit row.
#pragma once

#include <cstdint>
#include <vector>

#include "debugger/core/isa/opcode_table.h"

namespace isa {

class DecodeIndex {
 public:
  DecodeIndex();  // builds from OpcodeTable

  // The row number of the first row that fits W.
  uint32_t Find(uint32_t w) const {
    uint16_t entry = first_word_[w >> 16];
    if ((entry & kSubTableFlag) == 0) return entry;
    uint32_t select = (w >> select_shift_) & select_mask_;
    return sub_rows_[((entry & ~kSubTableFlag) << select_bits_) + select];
  }

  // The second-word bits that any row tests (their union).
  uint32_t SecondWordBits() const { return second_word_bits_; }

  // The index built once for the process.
  static const DecodeIndex& Instance();

 private:
  static constexpr uint16_t kSubTableFlag = 0x8000;

  std::vector<uint16_t> first_word_;  // 65,536 entries: a row, or a sub-table number
  std::vector<uint8_t> sub_rows_;     // sub-tables of 2^select_bits_ rows each
  uint32_t second_word_bits_ = 0;
  uint32_t select_shift_ = 0;
  uint32_t select_bits_ = 0;
  uint32_t select_mask_ = 0;
};

}  // namespace isa
