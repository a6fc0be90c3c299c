#include "debugger/core/isa/decode_index.h"

#include <bit>
#include <stdexcept>

#include "debugger/core/isa/decoder.h"

namespace isa {

DecodeIndex::DecodeIndex() : first_word_(0x10000) {
  for (const OpcodeRow& row : OpcodeTable) second_word_bits_ |= row.mask & 0xFFFF;
  // The sub-table selector spans the tested second-word bits; bits inside the
  // span that no row tests only duplicate entries.
  if (second_word_bits_ != 0) {
    select_shift_ = static_cast<uint32_t>(std::countr_zero(second_word_bits_));
    select_bits_ = 32 - static_cast<uint32_t>(std::countl_zero(second_word_bits_)) - select_shift_;
    select_mask_ = (1u << select_bits_) - 1;
  }
  static_assert(kOpcodeRowCount <= 0xFF);
  uint32_t sub_tables = 0;
  for (uint32_t first = 0; first < 0x10000; ++first) {
    uint32_t high = first << 16;
    // The rows that can fit this first word, in order, up to the first one
    // that tests nothing of the second word.
    bool needs_second_word = false;
    for (const OpcodeRow& row : OpcodeTable) {
      if ((high & row.mask & 0xFFFF0000) != (row.match & 0xFFFF0000)) continue;
      if ((row.mask & 0xFFFF) == 0) break;
      needs_second_word = true;
      break;
    }
    if (!needs_second_word) {
      first_word_[first] = static_cast<uint16_t>(FindOpcodeRowLinear(high));
      continue;
    }
    if (sub_tables >= kSubTableFlag) throw std::length_error("decode index: too many sub-tables");
    first_word_[first] = static_cast<uint16_t>(kSubTableFlag | sub_tables++);
    for (uint32_t select = 0; select <= select_mask_; ++select) {
      sub_rows_.push_back(static_cast<uint8_t>(FindOpcodeRowLinear(high | (select << select_shift_))));
    }
  }
}

const DecodeIndex& DecodeIndex::Instance() {
  static const DecodeIndex index;
  return index;
}

}  // namespace isa
