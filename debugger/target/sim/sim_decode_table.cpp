#include "debugger/target/sim/sim_decode_table.h"

#include <vector>


int SimOpcodeRowOf(int decodeRow) {
  if (decodeRow < 0 || decodeRow >= kSimDecodeRows) return -1;
  if (decodeRow <= 107) return decodeRow;
  if (decodeRow <= 111) return -1;
  if (decodeRow <= 133) return decodeRow + 60;   // 112 -> 172 ("BN") .. 133 -> 193 ("JMPF")
  if (decodeRow <= 157) return decodeRow + 62;   // 134 -> 196 ("PUSH") .. 157 -> 219
  return -1;
}

int SimDecodeLinear(uint32_t word) {
  for (int r = 0; r < kSimDecodeRows; ++r) {
    if ((word & SimDecodeTable[r].mask) == SimDecodeTable[r].match) return r;
  }
  return kSimRowUndefined;  // not reached: the last row fits every word
}

namespace {

SimDecodeIndex* BuildIndex() {
  auto* index = new SimDecodeIndex();
  index->bComplete = true;
  // The rows in table order, each visiting only the first words its high
  // half fits (every combination of the bits it leaves free), which gives
  // each first word its first fits without testing all rows against all
  // 65536 words. `taken`: candidates so far, kClosed once nothing behind can
  // be reached.
  constexpr uint8_t kClosed = 3;
  std::vector<uint8_t> taken(0x10000, 0);
  for (int r = 0; r < kSimDecodeRows; ++r) {
    const SimDecodeRow& row = SimDecodeTable[r];
    const uint32_t fixed = row.mask >> 16;
    const uint32_t want = row.match >> 16;
    if ((want & ~fixed) != 0) continue;  // no first word fits
    const uint32_t free = ~fixed & 0xFFFF;
    uint32_t sub = 0;
    do {
      const uint32_t high = want | sub;
      uint8_t& n = taken[high];
      if (n == 2) {
        index->bComplete = false;
        n = kClosed;
      } else if (n < 2) {
        index->row[high][n++] = static_cast<uint8_t>(r);
        // A row that tests no second-word bit fits every word with this
        // first word, so nothing behind it can be reached.
        if ((row.mask & 0xFFFF) == 0) {
          if (n == 1) index->row[high][1] = static_cast<uint8_t>(r);
          n = kClosed;
        }
      }
      sub = (sub - free) & free;
    } while (sub != 0);
  }
  return index;
}

}  // namespace

const SimDecodeIndex& SimGetDecodeIndex() {
  static const SimDecodeIndex* const index = BuildIndex();  // lives for the process
  return *index;
}
