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
  // The first row whose first-word half fits each first word, found row by
  // row over only the first words that half fits (every combination of the
  // bits it leaves free) rather than by testing every row on every word.
  constexpr uint16_t kNoRow = 0xFFFF;
  std::vector<uint16_t> first_fit(0x10000, kNoRow);
  for (uint32_t r = 0; r < kOpcodeRowCount; ++r) {
    const uint32_t fixed = OpcodeTable[r].mask >> 16;
    const uint32_t want = OpcodeTable[r].match >> 16;
    if ((want & ~fixed) != 0) continue;  // no first word fits
    const uint32_t free = ~fixed & 0xFFFF;
    uint32_t sub = 0;
    do {
      uint16_t& fit = first_fit[want | sub];
      if (fit == kNoRow) fit = static_cast<uint16_t>(r);
      sub = (sub - free) & free;  // next combination of the free bits
    } while (sub != 0);
  }
  // The first fit of `w` among the rows from `from` on (no row before it
  // fits w's first word).
  auto first_fit_from = [](uint32_t w, uint32_t from) {
    for (uint32_t i = from; i < kOpcodeRowCount; ++i)
      if ((w & OpcodeTable[i].mask) == OpcodeTable[i].match) return i;
    return static_cast<uint32_t>(kUnknownOpcodeRow);
  };
  uint32_t sub_tables = 0;
  for (uint32_t first = 0; first < 0x10000; ++first) {
    const uint32_t high = first << 16;
    const uint32_t from = first_fit[first];
    // A first row that tests nothing of the second word fits the word
    // whatever it holds; one that does needs a sub-table.
    if (from == kNoRow || (OpcodeTable[from].mask & 0xFFFF) == 0) {
      first_word_[first] = static_cast<uint16_t>(from == kNoRow ? kUnknownOpcodeRow : from);
      continue;
    }
    if (sub_tables >= kSubTableFlag) throw std::length_error("decode index: too many sub-tables");
    first_word_[first] = static_cast<uint16_t>(kSubTableFlag | sub_tables++);
    for (uint32_t select = 0; select <= select_mask_; ++select) {
      sub_rows_.push_back(static_cast<uint8_t>(first_fit_from(high | (select << select_shift_), from)));
    }
  }
}

const DecodeIndex& DecodeIndex::Instance() {
  static const DecodeIndex index;
  return index;
}

}  // namespace isa
