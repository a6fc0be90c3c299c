// The decode index against the table's own first-fit rule, the row cycles,
// the row correspondence with the opcode table and the branch conditions.
#include <gtest/gtest.h>

#include <vector>

#include "debugger/core/isa/decode_index.h"
#include "debugger/core/isa/opcode_table.h"
#include "debugger/target/sim/sim_core.h"
#include "debugger/target/sim/sim_decode_table.h"

namespace {

// Every combination of the bits in `bits`.
std::vector<uint32_t> BitPatterns(uint32_t bits) {
  std::vector<uint32_t> patterns;
  uint32_t sub = 0;
  do {
    patterns.push_back(sub);
    sub = (sub - bits) & bits;
  } while (sub != 0);
  return patterns;
}

// Every first word, with every combination of the second-word bits that any
// row tests: the index must give the row of the linear first-fit search.
TEST(SimDecode, IndexGivesTheFirstFitOfTheTable) {
  const SimDecodeIndex& index = SimGetDecodeIndex();
  ASSERT_TRUE(index.bComplete);
  uint32_t low_bits = 0;
  for (const SimDecodeRow& row : SimDecodeTable) low_bits |= row.mask & 0xFFFF;
  ASSERT_NE(low_bits, 0u);
  const std::vector<uint32_t> lows = BitPatterns(low_bits);
  int mismatches = 0;
  for (uint32_t high = 0; high < 0x10000; ++high) {
    for (uint32_t low : lows) {
      const uint32_t w = (high << 16) | low;
      if (SimDecodeIndexed(index, w) != SimDecodeLinear(w) && ++mismatches < 10) {
        ADD_FAILURE() << "word 0x" << std::hex << w;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(SimDecode, SpotWords) {
  const struct {
    uint32_t word;
    int row;
  } rows[] = {
      {0x00010000, kSimRowSysCall},     // the system-call trap
      {0x008E0000, 134},                // "PUSHPSW" is PUSH of R14
      {0x009E0000, 135},                // "POPPSW" is POP of R14
      {0x31800000, kSimRowUndefined},   // fits no other row
      {0xFFFFFFFF, 147},                // "SET1" 0x7FFF,#7
      {0x00000000, 122},                // "NOP"
      {0x0D00F000, 108},                // every condition of "t,s,g"
      {0x2000F000, 109},
      {0xCF000000, 110},
      {0xDF000000, 111},
      {0x70081000, kSimRowUndefined},   // "(s,n)" needs bits 15-12 clear
      {0x04001000, kSimRowUndefined},   // "BN t,#j,g" as well
  };
  for (const auto& r : rows) EXPECT_EQ(SimDecodeLinear(r.word), r.row) << std::hex << r.word;
}

// The base cycles of every row, as the instruction set charges them.
TEST(SimDecode, RowCycles) {
  const struct {
    int first, last;
    uint32_t cycles;
  } ranges[] = {
      {4, 11, 1},    {36, 38, 1},   {40, 41, 1},   {66, 67, 1},   {69, 70, 1},   {72, 73, 1},
      {75, 87, 1},   {89, 91, 1},   {93, 95, 1},   {97, 99, 1},   {101, 102, 1}, {122, 122, 1},
      {134, 137, 1}, {139, 141, 1}, {144, 145, 1}, {148, 149, 1}, {152, 159, 1}, {0, 3, 2},
      {12, 23, 2},   {39, 39, 2},   {42, 53, 2},   {68, 68, 2},   {71, 71, 2},   {74, 74, 2},
      {88, 88, 2},   {92, 92, 2},   {96, 96, 2},   {100, 100, 2}, {108, 109, 2}, {111, 113, 2},
      {116, 117, 2}, {120, 121, 2}, {132, 132, 2}, {138, 138, 2}, {146, 147, 2}, {150, 151, 2},
      {24, 35, 3},   {54, 65, 3},   {110, 110, 3}, {114, 115, 3}, {118, 119, 3}, {130, 131, 3},
      {133, 133, 3}, {142, 142, 3}, {123, 129, 4}, {143, 143, 4}, {103, 103, 18}, {105, 106, 18},
      {104, 104, 19}, {107, 107, 19},
  };
  int covered = 0;
  for (const auto& r : ranges) {
    for (int row = r.first; row <= r.last; ++row) {
      EXPECT_EQ(SimDecodeTable[row].cycles, r.cycles) << "row " << row;
      ++covered;
    }
  }
  EXPECT_EQ(covered, kSimDecodeRows);  // every row is in exactly one range
}

TEST(SimDecode, MergedAndExtraRows) {
  const struct {
    int row;
    uint32_t mask, match, length;
  } rows[] = {
      {108, 0xFF000000, 0x0D000000, 4}, {109, 0xF1000000, 0x20000000, 4},
      {110, 0xF0000000, 0xC0000000, 4}, {111, 0xF0000000, 0xD0000000, 2},
      {158, 0xFFFF0000, 0x00010000, 2}, {159, 0x00000000, 0x00000000, 2},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(SimDecodeTable[r.row].mask, r.mask) << r.row;
    EXPECT_EQ(SimDecodeTable[r.row].match, r.match) << r.row;
    EXPECT_EQ(SimDecodeTable[r.row].length, r.length) << r.row;
    EXPECT_EQ(SimOpcodeRowOf(r.row), -1);
  }
  EXPECT_EQ(SimOpcodeRowOf(107), 107);
  EXPECT_EQ(SimOpcodeRowOf(112), 172);
  EXPECT_EQ(SimOpcodeRowOf(133), 193);
  EXPECT_EQ(SimOpcodeRowOf(134), 196);
  EXPECT_EQ(SimOpcodeRowOf(157), 219);
}

// Rows that mirror an opcode row carry its mask, match and length; the
// merged conditional-branch rows cover exactly their sixteen opcode rows.
TEST(SimDecode, RowsMatchTheOpcodeTable) {
  for (int r = 0; r < kSimDecodeRows; ++r) {
    const int o = SimOpcodeRowOf(r);
    if (o < 0) continue;
    const isa::OpcodeRow& op = isa::OpcodeTable[static_cast<size_t>(o)];
    EXPECT_EQ(SimDecodeTable[r].mask, op.mask) << "row " << r << " " << op.mnemonic;
    EXPECT_EQ(SimDecodeTable[r].match, op.match) << "row " << r << " " << op.mnemonic;
    EXPECT_EQ(SimDecodeTable[r].length, op.length) << "row " << r << " " << op.mnemonic;
  }
  for (int c = 0; c < 16; ++c) {
    for (int form = 0; form < 4; ++form) {
      const isa::OpcodeRow& op = isa::OpcodeTable[static_cast<size_t>(108 + 4 * c + form)];
      const SimDecodeRow& row = SimDecodeTable[108 + form];
      EXPECT_EQ(op.match & row.mask, row.match) << op.mnemonic << " " << op.operands;
      EXPECT_EQ(op.mask & row.mask, row.mask) << op.mnemonic << " " << op.operands;
      EXPECT_EQ(op.length, row.length) << op.mnemonic;
    }
  }
}

// For every first word and second-word pattern, the simulator's row stands
// for the opcode row the debugger decodes, with the same length.
TEST(SimDecode, EveryWordDecodesAsTheOpcodeTableSays) {
  const isa::DecodeIndex& opcodes = isa::DecodeIndex::Instance();
  const SimDecodeIndex& index = SimGetDecodeIndex();
  uint32_t low_bits = opcodes.SecondWordBits();
  for (const SimDecodeRow& row : SimDecodeTable) low_bits |= row.mask & 0xFFFF;
  const std::vector<uint32_t> lows = BitPatterns(low_bits);
  int mismatches = 0;
  for (uint32_t high = 0; high < 0x10000; ++high) {
    for (uint32_t low : lows) {
      const uint32_t w = (high << 16) | low;
      const int r = SimDecodeIndexed(index, w);
      const uint32_t o = opcodes.Find(w);
      int expected_row;
      if (o >= 108 && o <= 171) {
        expected_row = 108 + static_cast<int>((o - 108) % 4);
      } else if (o == 194 || o == 195) {
        expected_row = static_cast<int>(o) - 60;  // PUSHPSW, POPPSW: PUSH, POP
      } else if (o == isa::kUnknownOpcodeRow) {
        expected_row = (w >> 16) == 0x0001 ? kSimRowSysCall : kSimRowUndefined;
      } else {
        expected_row = -2;
        for (int k = 0; k < kSimDecodeRows; ++k) {
          if (SimOpcodeRowOf(k) == static_cast<int>(o)) expected_row = k;
        }
      }
      const bool same = r == expected_row &&
                        SimDecodeTable[r].length == isa::OpcodeTable[o].length;
      if (!same && ++mismatches < 10) {
        ADD_FAILURE() << "word 0x" << std::hex << w << " row " << std::dec << r << " opcode row "
                      << o;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Conditions on a few PSW values; bit n of the set is condition n ("BGE" 0
// .. "BZ" 15).
TEST(SimDecode, Conditions) {
  ChipRecord chip{};
  auto core = std::make_unique<CSimCore>(&chip);
  const struct {
    uint16_t psw;
    uint16_t holds;
  } rows[] = {
      {0x0000, 0x3333},  // all clear
      {0x0003, 0xC3C3},  // Z8 and Z16
      {0x0001, 0x6333},  // Z8 only: BZ.B, not BZ
      {0x0040, 0x3666},  // S without OV
      {0x0054, 0x3C99},  // S, OV and CY
      {0x005C, 0x3C99},  // the same with HC
      {0xFFA8, 0x3333},  // N, WS, IL, IE, PT, HC do not count
  };
  for (const auto& r : rows) {
    core->m_awReg[kRegPsw] = r.psw;
    for (int c = 0; c < 16; ++c) {
      EXPECT_EQ(core->SimTestCondition(c), (r.holds >> c) & 1) << "psw " << r.psw << " cond " << c;
    }
    EXPECT_EQ(core->SimTestCondition(16), 0);
    EXPECT_EQ(core->SimTestCondition(-1), 0);
  }
}

}  // namespace
