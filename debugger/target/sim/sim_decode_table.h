// The simulator's decode table (160 rows, first fit wins), the precomputed
// index that gives the same first fit in one or two probes, and the table of
// the sixteen branch conditions.
#pragma once

#include <cstdint>

class CSimCore;
using SimOpHandler = void (*)(CSimCore&);

struct SimDecodeRow {
  uint32_t mask;
  uint32_t match;
  uint32_t length;  // bytes, 2 or 4
  uint32_t cycles;
  SimOpHandler handler;
};

inline constexpr int kSimDecodeRows = 160;
extern const SimDecodeRow SimDecodeTable[kSimDecodeRows];

// Decode rows with a fixed meaning outside the opcode table.
inline constexpr int kSimRowSysCall = 158;
inline constexpr int kSimRowUndefined = 159;
// The rows of two words the simulator meets without a program: 0x00000000
// (cleared memory, and the key of a decoded-word record never written) and
// 0xFFFFFFFF (an out-of-range fetch, and erased flash).
inline constexpr int kSimRowOfZeroWord = 122;
inline constexpr int kSimRowOfErasedWord = 147;

// The opcode-table row that each decode row mirrors, -1 for the merged
// conditional-branch rows (108-111) and the trap and catch-all rows.
int SimOpcodeRowOf(int decodeRow);

// First fit by a linear search of the table, as the table defines decoding.
int SimDecodeLinear(uint32_t word);

// For each first 16-bit word: the first row whose high half fits, and the row
// to take when that one's second-word bits do not fit. Every word has at
// most two candidates because only rows that test bits of the second word
// can be passed over, and the row behind them never tests any.
struct SimDecodeIndex {
  uint8_t row[0x10000][2];
  bool bComplete;  // false when some first word needed more than two probes
};
const SimDecodeIndex& SimGetDecodeIndex();

inline int SimDecodeIndexed(const SimDecodeIndex& index, uint32_t word) {
  const uint8_t* candidates = index.row[word >> 16];
  const SimDecodeRow& first = SimDecodeTable[candidates[0]];
  return (word & first.mask) == first.match ? candidates[0] : candidates[1];
}

// Whether condition number 0-15 ("BGE" .. "BZ") holds for the flags
// Z8 | Z16 << 1 | CY << 2 | OV << 3 | S << 4.
constexpr bool SimConditionHolds(int c, unsigned f) {
  const bool z8 = f & 1, z16 = f & 2, cy = f & 4, ov = f & 8, s = f & 16;
  switch (c) {
    case 0: return s == ov;                 // BGE
    case 1: return !cy;                     // BNC
    case 2: return s != ov;                 // BLT
    case 3: return cy;                      // BC
    case 4: return !z16 && s == ov;         // BGT
    case 5: return !cy && !z16;             // BHI
    case 6: return z16 || s != ov;          // BLE
    case 7: return cy || z16;               // BLS
    case 8: return !s;                      // BPL
    case 9: return !ov;                     // BNV
    case 10: return s;                      // BMI
    case 11: return ov;                     // BV
    case 12: return !z8;                    // BNZ.B
    case 13: return !z16;                   // BNZ
    case 14: return z8;                     // BZ.B
    default: return z16;                    // BZ
  }
}
// A condition's 64-bit set over the PSW's low five bits and S in bit 5
// (Z8, Z16, CY, HC, OV, S: the PSW's bits 0-4 and 6), HC left open: bit i
// set when the condition holds for that combination, so a test takes two
// bit fields of the PSW as they stand.
constexpr uint64_t SimConditionSet(int c) {
  uint64_t set = 0;
  for (unsigned i = 0; i < 64; ++i) {
    if (SimConditionHolds(c, (i & 7) | ((i >> 1) & 0x18))) set |= uint64_t{1} << i;
  }
  return set;
}
inline constexpr uint64_t kSimConditionTable[16] = {
    SimConditionSet(0),  SimConditionSet(1),  SimConditionSet(2),  SimConditionSet(3),
    SimConditionSet(4),  SimConditionSet(5),  SimConditionSet(6),  SimConditionSet(7),
    SimConditionSet(8),  SimConditionSet(9),  SimConditionSet(10), SimConditionSet(11),
    SimConditionSet(12), SimConditionSet(13), SimConditionSet(14), SimConditionSet(15),
};
