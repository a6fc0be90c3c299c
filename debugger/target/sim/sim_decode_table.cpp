#include "debugger/target/sim/sim_decode_table.h"

namespace {

// The first row from `from` on that fits `word`.
int FirstFitFrom(int from, uint32_t word) {
  for (int r = from; r < kSimDecodeRows; ++r) {
    if ((word & SimDecodeTable[r].mask) == SimDecodeTable[r].match) return r;
  }
  return kSimRowUndefined;  // not reached: the last row fits every word
}

}  // namespace

int SimDecodeLinear(uint32_t word) { return FirstFitFrom(0, word); }

// The own rows start with the trap (sim_execute.cpp checks it).
int SimOwnRowOf(uint32_t word) { return FirstFitFrom(kSimRowSysCall, word); }
