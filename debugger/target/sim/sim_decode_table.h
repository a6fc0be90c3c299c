// The simulator's decode table (160 rows, first fit wins) and the compile-
// time builder that makes it from the opcode table: a row names the opcode
// row whose encoding it takes (or merges the sixteen conditions of a
// conditional-branch form, each of the four forms one row; or is one of the
// simulator's own rows, the system-call trap and the catch-all for words the
// opcode table leaves undefined) and adds its cycles and handler; the rows
// themselves are in sim_execute.cpp. The
// opcode table's decode index serves the simulator too, through the map from
// opcode rows to decode rows. Also the table of the sixteen branch
// conditions.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "debugger/core/isa/decode_index.h"
#include "debugger/core/isa/opcode_table.h"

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
extern const std::array<SimDecodeRow, kSimDecodeRows> SimDecodeTable;

// Decode rows with a fixed meaning outside the opcode table: the
// simulator's own rows, which come last.
inline constexpr int kSimRowSysCall = 158;
inline constexpr int kSimRowUndefined = 159;
// The rows of two words the simulator meets without a program: 0x00000000
// (cleared memory, and the key of a decoded-word record never written) and
// 0xFFFFFFFF (an out-of-range fetch, and erased flash).
inline constexpr int kSimRowOfZeroWord = 122;
inline constexpr int kSimRowOfErasedWord = 147;

// What the threaded passes know of a row by its number (sim_execute.cpp
// holds the rows' handlers to these numbers).
// Whether decode row `row` leaves the PC as the fetch set it and the
// simulated time alone: every row but the branches, calls, returns and jumps
// (108-133) and the breaks, sleep modes, reset, trap and undefined word
// (152-159).
constexpr bool SimRowKeepsPc(int row) { return row < 108 || (row >= 134 && row < 152); }
// The reset row: it starts the simulated time again and ends the passes.
// (Rows are told by number: two different handlers' addresses do not
// compare as a constant in a position-independent build.)
inline constexpr int kSimResetRow = 157;
// Whether decode row `row` works on the registers alone: no memory access,
// so no SFR, data break or odd address; no stop cause, CPU mode or reset.
// Such a row cannot change what ends the quiet passes but the time.
constexpr bool SimRowRegistersOnly(int row) {
  return (row >= 36 && row < 42) || (row >= 66 && row < 114) || (row >= 116 && row < 118) ||
         (row >= 120 && row < 123) || (row >= 136 && row < 142) || row == 144 || row == 145 ||
         row == 148 || row == 149;
}
// The rows whose handler reads nothing of the pass but its instruction word
// and the registers, and writes nothing but registers: the PC, the previous
// PC, the instruction's address, its cycles and the simulated time stay in
// locals across them.
constexpr bool SimRowInLocals(int row) { return SimRowKeepsPc(row) && SimRowRegistersOnly(row); }

// The opcode-table row that each decode row mirrors, -1 for the merged
// conditional-branch rows (108-111) and the trap and catch-all rows.
int SimOpcodeRowOf(int decodeRow);

// First fit by a linear search of the table, as the table defines decoding.
int SimDecodeLinear(uint32_t word);

// Where a decode row's mask, match and length come from.
struct SimEncoding {
  uint32_t mask;
  uint32_t match;
  uint32_t length;
  int opcode_row;  // the opcode row it mirrors; -1 for a merged or an own row
  bool own;        // a row of the simulator's own
};

// Whether the text `a` is `b` (the cheap test first: most rows differ in
// the first letter, and a compile-time search of every row is counted in
// steps).
constexpr bool SimSameText(const char* a, std::string_view b) {
  for (size_t i = 0; i < b.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return a[b.size()] == '\0';
}

// The opcode row of a mnemonic and operand template. A pair the table does
// not hold exactly once does not compile.
constexpr SimEncoding SimOpcode(std::string_view mnemonic, std::string_view operands) {
  int found = -1;
  const char first = mnemonic.empty() ? '\0' : mnemonic.front();
  for (size_t r = 0; r < isa::kOpcodeRowCount; ++r) {
    const isa::OpcodeRow& row = isa::OpcodeTable[r];
    if (row.mnemonic[0] == first && SimSameText(row.mnemonic, mnemonic) &&
        SimSameText(row.operands, operands)) {
      if (found >= 0) throw "two opcode rows with this mnemonic and template";
      found = static_cast<int>(r);
    }
  }
  if (found < 0) throw "no opcode row with this mnemonic and template";
  const isa::OpcodeRow& row = isa::OpcodeTable[static_cast<size_t>(found)];
  return {row.mask, row.match, row.length, found, false};
}

// The conditional-branch form with this operand template, of all sixteen
// conditions, as one row: the bits that tell the conditions apart are left
// untested (the handler reads the condition from the word), so the row fits
// exactly the words of the form's sixteen opcode rows.
constexpr SimEncoding SimAllConditions(std::string_view operands) {
  size_t form = isa::kConditionalFormCount;
  for (size_t f = 0; f < isa::kConditionalFormCount; ++f) {
    if (SimSameText(isa::OpcodeTable[isa::kFirstConditionalRow + f].operands, operands)) {
      if (form != isa::kConditionalFormCount) throw "two conditional-branch forms with this template";
      form = f;
    }
  }
  if (form == isa::kConditionalFormCount) throw "no conditional-branch form with this template";
  const isa::OpcodeRow& first = isa::OpcodeTable[isa::kFirstConditionalRow + form];
  uint32_t differ = 0;
  for (size_t c = 0; c < isa::kConditionCount; ++c) {
    const isa::OpcodeRow& row =
        isa::OpcodeTable[isa::kFirstConditionalRow + c * isa::kConditionalFormCount + form];
    if (row.mask != first.mask || row.length != first.length ||
        !SimSameText(row.operands, operands))
      throw "a conditional-branch form differs between conditions";
    differ |= row.match ^ first.match;
  }
  // Sixteen conditions in four tested bits: each combination is a condition.
  if (std::popcount(differ) != 4 || (differ & ~first.mask) != 0)
    throw "the conditions of a form are not a field of four tested bits";
  const uint32_t mask = first.mask & ~differ;
  return {mask, first.match & mask, first.length, -1, false};
}

// A row of the simulator's own, for words that fit no opcode row but the
// last ("??????").
constexpr SimEncoding SimOwnRow(uint32_t mask, uint32_t match, uint32_t length) {
  return {mask, match, length, -1, true};
}

// A decode row as it is written: where its encoding comes from, its base
// cycles and its handler.
struct SimRowSource {
  SimEncoding encoding;
  uint32_t cycles;
  SimOpHandler handler;
};

// The decode table made from its sources, with what decoding through the
// opcode table's index needs: for each opcode row the decode row that takes
// its words, and the first of the own rows (which take the words of the
// last opcode row, first fit among them).
template <size_t N>
struct SimDecodeTables {
  std::array<SimDecodeRow, N> rows{};
  std::array<int16_t, N> opcode_row_of{};
  std::array<uint8_t, isa::kOpcodeRowCount> row_of_opcode{};
  int first_own_row = -1;
};

// Whether some word fits both encodings.
constexpr bool SimEncodingsMeet(uint32_t mask_a, uint32_t match_a, uint32_t mask_b,
                                uint32_t match_b) {
  return ((mask_a & mask_b) & (match_a ^ match_b)) == 0;
}

// The table of `sources`, checked so that first fit in it and decoding
// through the opcode table's index agree on every word: a misspelt opcode
// row, an opcode row no decode row takes whole, a decode row an earlier one
// hides and an own row that takes words of the opcode table do not compile.
template <size_t N>
constexpr SimDecodeTables<N> BuildSimDecodeTables(const SimRowSource (&sources)[N]) {
  static_assert(N <= 0x100, "a decode row number is a byte");
  SimDecodeTables<N> t;
  for (size_t r = 0; r < N; ++r) {
    const SimEncoding& e = sources[r].encoding;
    if (e.length != 2 && e.length != 4) throw "a decode row of neither 2 nor 4 bytes";
    if ((e.match & ~e.mask) != 0) throw "a decode row that no word fits";
    t.rows[r] = {e.mask, e.match, e.length, sources[r].cycles, sources[r].handler};
    t.opcode_row_of[r] = static_cast<int16_t>(e.opcode_row);
    if (e.own && t.first_own_row < 0) t.first_own_row = static_cast<int>(r);
    if (!e.own && t.first_own_row >= 0) throw "the own rows come last";
  }
  if (t.first_own_row < 0 || t.rows[N - 1].mask != 0) throw "the last row fits every word";
  // Each opcode row's words go to the first decode row that fits all of
  // them, and no decode row before that one may fit any of them (so first
  // fit in this table gives that row too). The last opcode row's words are
  // the ones no other opcode row takes: they go to the own rows.
  for (size_t o = 0; o < isa::kOpcodeRowCount; ++o) {
    const isa::OpcodeRow& op = isa::OpcodeTable[o];
    size_t r = 0;
    while (r < N &&
           !((t.rows[r].mask & ~op.mask) == 0 && (op.match & t.rows[r].mask) == t.rows[r].match))
      ++r;
    if (r == N) throw "an opcode row that no decode row covers";
    if ((static_cast<int>(r) >= t.first_own_row) != (o == isa::kUnknownOpcodeRow))
      throw "an own row covers an opcode row";
    if (o != isa::kUnknownOpcodeRow) {
      for (size_t k = 0; k < r; ++k) {
        if (SimEncodingsMeet(t.rows[k].mask, t.rows[k].match, op.mask, op.match))
          throw "an earlier decode row takes some words of an opcode row";
      }
    }
    t.row_of_opcode[o] = static_cast<uint8_t>(r);
  }
  // The own rows take only words that fit no opcode row but the last.
  for (size_t r = static_cast<size_t>(t.first_own_row); r < N - 1; ++r) {
    for (size_t o = 0; o < isa::kUnknownOpcodeRow; ++o) {
      const isa::OpcodeRow& op = isa::OpcodeTable[o];
      if (SimEncodingsMeet(t.rows[r].mask, t.rows[r].match, op.mask, op.match))
        throw "an own row that takes words of an opcode row";
    }
  }
  // A row that mirrors an opcode row is the row its words go to; a merged
  // row is the row of each opcode row it merges.
  for (size_t r = 0; r < N; ++r) {
    const int o = t.opcode_row_of[r];
    if (o >= 0 && t.row_of_opcode[static_cast<size_t>(o)] != r)
      throw "a decode row that an earlier row hides";
    if (o < 0 && r < static_cast<size_t>(t.first_own_row)) {
      bool taken = false;
      for (size_t k = 0; k < isa::kOpcodeRowCount; ++k) taken = taken || t.row_of_opcode[k] == r;
      if (!taken) throw "a merged decode row that takes no opcode row";
    }
  }
  return t;
}

// For each opcode row, the decode row that takes its words (the last
// opcode row's go to the own rows).
extern const std::array<uint8_t, isa::kOpcodeRowCount> SimRowOfOpcodeRow;

// The decode row of a word the opcode table leaves undefined: the first own
// row that fits.
int SimOwnRowOf(uint32_t word);

// The decode row of `word` through the opcode table's decode index.
inline int SimDecodeIndexed(const isa::DecodeIndex& index, uint32_t word) {
  const uint32_t o = index.Find(word);
  if (o == isa::kUnknownOpcodeRow) [[unlikely]]
    return SimOwnRowOf(word);
  return SimRowOfOpcodeRow[o];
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
