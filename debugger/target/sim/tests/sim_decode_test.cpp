// The decode index against the table's own first-fit rule, the row cycles,
// the rows built from the opcode table against the rows as the simulator
// had them written out, the row correspondence with the opcode table and
// the branch conditions.
#include <gtest/gtest.h>

#include <vector>

#include "debugger/core/isa/decode_index.h"
#include "debugger/core/isa/opcode_table.h"
#include "debugger/target/sim/sim_core.h"
#include "debugger/target/sim/sim_decode_table.h"
#include "debugger/target/sim/sim_ops_alu.h"
#include "debugger/target/sim/sim_ops_flow.h"
#include "debugger/target/sim/sim_ops_move.h"

namespace {

// Every combination of the bits in `bits`.
std::vector<uint32_t> BitPatterns(uint32_t bits) {
  // Holds two to the power of the number of set bits in the end, so the callers' running time
  // doubles with each further second-word bit that a mask tests.
  std::vector<uint32_t> patterns;
  uint32_t sub = 0;
  // The body runs before the test so that the empty pattern 0 is included; with no bits given, the
  // result is the single pattern 0.
  do {
    patterns.push_back(sub);
    // Subtracting the mask in unsigned arithmetic and masking again steps to the next larger
    // subset. For bits 0x5 the sequence is 0, 1, 4, 5, and then (5 - 5) & 5 = 0 ends the loop.
    sub = (sub - bits) & bits;
  } while (sub != 0);
  return patterns;
}

// Every first word, with every combination of the second-word bits that any
// row tests: decoding through the opcode table's index must give the row of
// the linear first-fit search of the decode table.
TEST(SimDecode, IndexGivesTheFirstFitOfTheTable) {
  const isa::DecodeIndex& index = isa::DecodeIndex::Instance();
  // The tested bits of both sides are joined, so a bit that only the index or only the table looks
  // at is still varied. The table's masks contribute bits 15-12, which alone make 16 patterns for
  // each first word.
  uint32_t low_bits = index.SecondWordBits();
  for (const SimDecodeRow& row : SimDecodeTable) low_bits |= row.mask & 0xFFFF;
  // With no bits the only pattern would be 0, and the rows that test the second word would go
  // through with just one value of it.
  ASSERT_NE(low_bits, 0u);
  const std::vector<uint32_t> lows = BitPatterns(low_bits);
  int mismatches = 0;
  for (uint32_t high = 0; high < 0x10000; ++high) {
    for (uint32_t low : lows) {
      const uint32_t w = (high << 16) | low;
      // The linear search is the reference, since it applies the first-fit rule directly. The
      // counter goes up only on a difference, and the first nine are reported by word; later ones
      // are counted without flooding the output.
      if (SimDecodeIndexed(index, w) != SimDecodeLinear(w) && ++mismatches < 10) {
        ADD_FAILURE() << "word 0x" << std::hex << w;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(SimDecode, SpotWords) {
  // The words are picked at the edges of the masks. 0x70081000 has bit 19 set, which rules out the
  // short form in row 12, and a nonzero bits 15-12 field, which rules out the displacement form in
  // row 24, so it falls through to the undefined row. The four condition words carry condition 15,
  // in bits 15-12 for 0x0D00F000 and in bits 27-24 for 0xCF000000, to show that the merged rows
  // ignore that field.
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
  // Both ends of a range are included, and the ranges are grouped by cycles and not by row. A row
  // inserted in the decode table shifts the numbers of all rows after it, so the ranges behind it
  // have to move too. Unsigned division and multiplication take 18 cycles, signed division 19.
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
  // Counts the rows visited, so that a row left out of the ranges does not go unnoticed: the
  // ranges add up to 63 rows of 1 cycle, 51 of 2, 33 of 3, 8 of 4, 3 of 18 and 2 of 19, which
  // makes 160.
  int covered = 0;
  for (const auto& r : ranges) {
    for (int row = r.first; row <= r.last; ++row) {
      EXPECT_EQ(SimDecodeTable[row].cycles, r.cycles) << "row " << row;
      ++covered;
    }
  }
  EXPECT_EQ(covered, kSimDecodeRows);  // every row is in exactly one range
}

// Every field of every row built from the opcode table, against the rows as
// they were written out by hand before (mask, match, length, cycles,
// handler), with what the threaded passes tell by a row's number: whether
// it keeps the PC as the fetch set it ('P') and works on the registers
// alone ('R'), which decide where a pass, and so a step, ends.
TEST(SimDecode, BuiltRowsAreTheWrittenRows) {
  using namespace sim_ops;
  using D = Direct;
  using St = Step;
  using Fa = Far;
  using Fo = Form;
  // The position in this list is the row number, so the order matters as much as the values. A
  // word fits a row when word AND mask equals match; the last row has mask 0 and fits everything,
  // so it must stay last in a first-fit search. Bit 19 separates the plain indirect moves from
  // those with a displacement, which are 4 bytes long. As examples of the flags, a register
  // addition is "PR", a load from memory "P-", a conditional branch "-R" and a call "--".
  const struct {
    uint32_t mask, match, length, cycles;
    const char* flags;
    SimOpHandler handler;
  } rows[] = {
      // 0-11: direct and immediate-to-memory moves
      {0xFF000000, 0x78000000, 4, 2, "P-", MovImmToMem<false, D::kM>},
      {0xFF000000, 0x79000000, 4, 2, "P-", MovImmToMem<true, D::kM>},
      {0xFF000000, 0x7A000000, 4, 2, "P-", MovImmToMem<false, D::kO>},
      {0xFF000000, 0x7B000000, 4, 2, "P-", MovImmToMem<true, D::kO>},
      {0xF1000000, 0x80000000, 2, 1, "P-", MovLoadDirect<false, D::kM>},
      {0xF1000000, 0x81000000, 2, 1, "P-", MovLoadDirect<true, D::kM>},
      {0xF1000000, 0xA0000000, 2, 1, "P-", MovLoadDirect<false, D::kO>},
      {0xF1000000, 0xA1000000, 2, 1, "P-", MovLoadDirect<true, D::kO>},
      {0xF1000000, 0x90000000, 2, 1, "P-", MovStoreDirect<false, D::kM>},
      {0xF1000000, 0x91000000, 2, 1, "P-", MovStoreDirect<true, D::kM>},
      {0xF1000000, 0xB0000000, 2, 1, "P-", MovStoreDirect<false, D::kO>},
      {0xF1000000, 0xB1000000, 2, 1, "P-", MovStoreDirect<true, D::kO>},
      // 12-23: indirect moves
      {0xFF080000, 0x70000000, 2, 2, "P-", MovIndirect<false, true, St::kNone, false, Fa::kNear>},
      {0xFF080000, 0x71000000, 2, 2, "P-", MovIndirect<true, true, St::kNone, false, Fa::kNear>},
      {0xFF080000, 0x60000000, 2, 2, "P-", MovIndirect<false, true, St::kPostIncrement, false, Fa::kNear>},
      {0xFF080000, 0x61000000, 2, 2, "P-", MovIndirect<true, true, St::kPostIncrement, false, Fa::kNear>},
      {0xFF080000, 0x68000000, 2, 2, "P-", MovIndirect<false, true, St::kPreDecrement, false, Fa::kNear>},
      {0xFF080000, 0x69000000, 2, 2, "P-", MovIndirect<true, true, St::kPreDecrement, false, Fa::kNear>},
      {0xFF080000, 0x72000000, 2, 2, "P-", MovIndirect<false, false, St::kNone, false, Fa::kNear>},
      {0xFF080000, 0x73000000, 2, 2, "P-", MovIndirect<true, false, St::kNone, false, Fa::kNear>},
      {0xFF080000, 0x62000000, 2, 2, "P-", MovIndirect<false, false, St::kPostIncrement, false, Fa::kNear>},
      {0xFF080000, 0x63000000, 2, 2, "P-", MovIndirect<true, false, St::kPostIncrement, false, Fa::kNear>},
      {0xFF080000, 0x6A000000, 2, 2, "P-", MovIndirect<false, false, St::kPreDecrement, false, Fa::kNear>},
      {0xFF080000, 0x6B000000, 2, 2, "P-", MovIndirect<true, false, St::kPreDecrement, false, Fa::kNear>},
      // 24-35: indirect moves with a displacement
      {0xFF08F000, 0x70080000, 4, 3, "P-", MovIndirect<false, true, St::kNone, true, Fa::kNear>},
      {0xFF08F000, 0x71080000, 4, 3, "P-", MovIndirect<true, true, St::kNone, true, Fa::kNear>},
      {0xFF08F000, 0x60080000, 4, 3, "P-", MovIndirect<false, true, St::kPostIncrement, true, Fa::kNear>},
      {0xFF08F000, 0x61080000, 4, 3, "P-", MovIndirect<true, true, St::kPostIncrement, true, Fa::kNear>},
      {0xFF08F000, 0x68080000, 4, 3, "P-", MovIndirect<false, true, St::kPreDecrement, true, Fa::kNear>},
      {0xFF08F000, 0x69080000, 4, 3, "P-", MovIndirect<true, true, St::kPreDecrement, true, Fa::kNear>},
      {0xFF08F000, 0x72080000, 4, 3, "P-", MovIndirect<false, false, St::kNone, true, Fa::kNear>},
      {0xFF08F000, 0x73080000, 4, 3, "P-", MovIndirect<true, false, St::kNone, true, Fa::kNear>},
      {0xFF08F000, 0x62080000, 4, 3, "P-", MovIndirect<false, false, St::kPostIncrement, true, Fa::kNear>},
      {0xFF08F000, 0x63080000, 4, 3, "P-", MovIndirect<true, false, St::kPostIncrement, true, Fa::kNear>},
      {0xFF08F000, 0x6A080000, 4, 3, "P-", MovIndirect<false, false, St::kPreDecrement, true, Fa::kNear>},
      {0xFF08F000, 0x6B080000, 4, 3, "P-", MovIndirect<true, false, St::kPreDecrement, true, Fa::kNear>},
      // 36-41: register and immediate moves
      {0xFF000000, 0x46000000, 2, 1, "PR", MovRegReg},
      {0xFF000000, 0x47000000, 2, 1, "PR", MovRxImm},
      {0xF1000000, 0x21000000, 2, 1, "PR", MovRegImm8},
      {0xFFF00000, 0x31300000, 4, 2, "PR", MovRegImm16},
      {0xFFF00000, 0x30C00000, 2, 1, "PR", MovByteFromRx<false>},
      {0xFFF00000, 0x30D00000, 2, 1, "PR", MovByteFromRx<true>},
      // 42-53: far indirect moves through R8
      {0xFF080000, 0x74000000, 2, 2, "P-", MovIndirect<false, true, St::kNone, false, Fa::kR8>},
      {0xFF080000, 0x75000000, 2, 2, "P-", MovIndirect<true, true, St::kNone, false, Fa::kR8>},
      {0xFF080000, 0x64000000, 2, 2, "P-", MovIndirect<false, true, St::kPostIncrement, false, Fa::kR8>},
      {0xFF080000, 0x65000000, 2, 2, "P-", MovIndirect<true, true, St::kPostIncrement, false, Fa::kR8>},
      {0xFF080000, 0x6C000000, 2, 2, "P-", MovIndirect<false, true, St::kPreDecrement, false, Fa::kR8>},
      {0xFF080000, 0x6D000000, 2, 2, "P-", MovIndirect<true, true, St::kPreDecrement, false, Fa::kR8>},
      {0xFF080000, 0x76000000, 2, 2, "P-", MovIndirect<false, false, St::kNone, false, Fa::kR8>},
      {0xFF080000, 0x77000000, 2, 2, "P-", MovIndirect<true, false, St::kNone, false, Fa::kR8>},
      {0xFF080000, 0x66000000, 2, 2, "P-", MovIndirect<false, false, St::kPostIncrement, false, Fa::kR8>},
      {0xFF080000, 0x67000000, 2, 2, "P-", MovIndirect<true, false, St::kPostIncrement, false, Fa::kR8>},
      {0xFF080000, 0x6E000000, 2, 2, "P-", MovIndirect<false, false, St::kPreDecrement, false, Fa::kR8>},
      {0xFF080000, 0x6F000000, 2, 2, "P-", MovIndirect<true, false, St::kPreDecrement, false, Fa::kR8>},
      // 54-65: far indirect moves through a base register, with a displacement
      {0xFF080000, 0x74080000, 4, 3, "P-", MovIndirect<false, true, St::kNone, true, Fa::kBase>},
      {0xFF080000, 0x75080000, 4, 3, "P-", MovIndirect<true, true, St::kNone, true, Fa::kBase>},
      {0xFF080000, 0x64080000, 4, 3, "P-", MovIndirect<false, true, St::kPostIncrement, true, Fa::kBase>},
      {0xFF080000, 0x65080000, 4, 3, "P-", MovIndirect<true, true, St::kPostIncrement, true, Fa::kBase>},
      {0xFF080000, 0x6C080000, 4, 3, "P-", MovIndirect<false, true, St::kPreDecrement, true, Fa::kBase>},
      {0xFF080000, 0x6D080000, 4, 3, "P-", MovIndirect<true, true, St::kPreDecrement, true, Fa::kBase>},
      {0xFF080000, 0x76080000, 4, 3, "P-", MovIndirect<false, false, St::kNone, true, Fa::kBase>},
      {0xFF080000, 0x77080000, 4, 3, "P-", MovIndirect<true, false, St::kNone, true, Fa::kBase>},
      {0xFF080000, 0x66080000, 4, 3, "P-", MovIndirect<false, false, St::kPostIncrement, true, Fa::kBase>},
      {0xFF080000, 0x67080000, 4, 3, "P-", MovIndirect<true, false, St::kPostIncrement, true, Fa::kBase>},
      {0xFF080000, 0x6E080000, 4, 3, "P-", MovIndirect<false, false, St::kPreDecrement, true, Fa::kBase>},
      {0xFF080000, 0x6F080000, 4, 3, "P-", MovIndirect<true, false, St::kPreDecrement, true, Fa::kBase>},
      // 66-74: logic
      {0xFF000000, 0x40000000, 2, 1, "PR", LogicOp<Logic::kAnd, Fo::kRegReg>},
      {0xFF000000, 0x41000000, 2, 1, "PR", LogicOp<Logic::kAnd, Fo::kRxImm8>},
      {0xFFF00000, 0x31000000, 4, 2, "PR", LogicOp<Logic::kAnd, Fo::kRegImm16>},
      {0xFF000000, 0x42000000, 2, 1, "PR", LogicOp<Logic::kOr, Fo::kRegReg>},
      {0xFF000000, 0x43000000, 2, 1, "PR", LogicOp<Logic::kOr, Fo::kRxImm8>},
      {0xFFF00000, 0x31100000, 4, 2, "PR", LogicOp<Logic::kOr, Fo::kRegImm16>},
      {0xFF000000, 0x44000000, 2, 1, "PR", LogicOp<Logic::kXor, Fo::kRegReg>},
      {0xFF000000, 0x45000000, 2, 1, "PR", LogicOp<Logic::kXor, Fo::kRxImm8>},
      {0xFFF00000, 0x31200000, 4, 2, "PR", LogicOp<Logic::kXor, Fo::kRegImm16>},
      // 75-84: shifts and rotates
      {0xFF000000, 0x38000000, 2, 1, "PR", ShiftOp<Shift::kRrc, true>},
      {0xFF000000, 0x39000000, 2, 1, "PR", ShiftOp<Shift::kRrc, false>},
      {0xFF000000, 0x3A000000, 2, 1, "PR", ShiftOp<Shift::kRlc, true>},
      {0xFF000000, 0x3B000000, 2, 1, "PR", ShiftOp<Shift::kRlc, false>},
      {0xFF000000, 0x3C000000, 2, 1, "PR", ShiftOp<Shift::kShr, true>},
      {0xFF000000, 0x3D000000, 2, 1, "PR", ShiftOp<Shift::kShr, false>},
      {0xFF000000, 0x3E000000, 2, 1, "PR", ShiftOp<Shift::kShl, true>},
      {0xFF000000, 0x3F000000, 2, 1, "PR", ShiftOp<Shift::kShl, false>},
      {0xFF000000, 0x36000000, 2, 1, "PR", ShiftOp<Shift::kAsr, true>},
      {0xFF000000, 0x37000000, 2, 1, "PR", ShiftOp<Shift::kAsr, false>},
      // 85-100: addition and subtraction
      {0xFF000000, 0x49000000, 2, 1, "PR", ArithOp<Arith::kAdd, Fo::kRegReg>},
      {0xFF000000, 0x51000000, 2, 1, "PR", ArithOp<Arith::kAdd, Fo::kRegImm4>},
      {0xFF000000, 0x59000000, 2, 1, "PR", ArithOp<Arith::kAdd, Fo::kRxImm8>},
      {0xFFF00000, 0x31400000, 4, 2, "PR", ArithOp<Arith::kAdd, Fo::kRegImm16>},
      {0xFF000000, 0x4B000000, 2, 1, "PR", ArithOp<Arith::kAdc, Fo::kRegReg>},
      {0xFF000000, 0x53000000, 2, 1, "PR", ArithOp<Arith::kAdc, Fo::kRegImm4>},
      {0xFF000000, 0x5B000000, 2, 1, "PR", ArithOp<Arith::kAdc, Fo::kRxImm8>},
      {0xFFF00000, 0x31500000, 4, 2, "PR", ArithOp<Arith::kAdc, Fo::kRegImm16>},
      {0xFF000000, 0x4D000000, 2, 1, "PR", ArithOp<Arith::kSub, Fo::kRegReg>},
      {0xFF000000, 0x55000000, 2, 1, "PR", ArithOp<Arith::kSub, Fo::kRegImm4>},
      {0xFF000000, 0x5D000000, 2, 1, "PR", ArithOp<Arith::kSub, Fo::kRxImm8>},
      {0xFFF00000, 0x31600000, 4, 2, "PR", ArithOp<Arith::kSub, Fo::kRegImm16>},
      {0xFF000000, 0x4F000000, 2, 1, "PR", ArithOp<Arith::kSbc, Fo::kRegReg>},
      {0xFF000000, 0x57000000, 2, 1, "PR", ArithOp<Arith::kSbc, Fo::kRegImm4>},
      {0xFF000000, 0x5F000000, 2, 1, "PR", ArithOp<Arith::kSbc, Fo::kRxImm8>},
      {0xFFF00000, 0x31700000, 4, 2, "PR", ArithOp<Arith::kSbc, Fo::kRegImm16>},
      // 101-107: increment, decrement, multiply and divide
      {0xFFC00000, 0x30000000, 2, 1, "PR", IncDec<true>},
      {0xFFC00000, 0x30400000, 2, 1, "PR", IncDec<false>},
      {0xFFFF0000, 0x00C00000, 2, 18, "PR", DivUnsigned<false>},
      {0xFFFF0000, 0x00C80000, 2, 19, "PR", DivSigned<false>},
      {0xFFFF0000, 0x00D00000, 2, 18, "PR", MulUnsigned},
      {0xFFFF0000, 0x00E00000, 2, 18, "PR", DivUnsigned<true>},
      {0xFFFF0000, 0x00E80000, 2, 19, "PR", DivSigned<true>},
      // 108-111: conditional branches of all sixteen conditions
      {0xFF000000, 0x0D000000, 4, 2, "-R", BranchConditional<CondForm::kRegReg>},
      {0xF1000000, 0x20000000, 4, 2, "-R", BranchConditional<CondForm::kRegImm8>},
      {0xF0000000, 0xC0000000, 4, 3, "-R", BranchConditional<CondForm::kRxImm16>},
      {0xF0000000, 0xD0000000, 2, 2, "-R", BranchConditional<CondForm::kPlain>},
      // 112-119: branch on a bit
      {0xFF00F000, 0x04000000, 4, 2, "-R", BranchOnBit<false, BitSource::kRegImm>},
      {0xFF00F000, 0x06000000, 4, 2, "-R", BranchOnBit<false, BitSource::kRegReg>},
      {0xFF008000, 0x7C000000, 4, 3, "--", BranchOnBit<false, BitSource::kMemM>},
      {0xFF008000, 0x7E000000, 4, 3, "--", BranchOnBit<false, BitSource::kMemO>},
      {0xFF00F000, 0x05000000, 4, 2, "-R", BranchOnBit<true, BitSource::kRegImm>},
      {0xFF00F000, 0x07000000, 4, 2, "-R", BranchOnBit<true, BitSource::kRegReg>},
      {0xFF008000, 0x7D000000, 4, 3, "--", BranchOnBit<true, BitSource::kMemM>},
      {0xFF008000, 0x7F000000, 4, 3, "--", BranchOnBit<true, BitSource::kMemO>},
      // 120-133: branches, calls, returns and jumps
      {0xFFF00000, 0x00200000, 2, 2, "-R", BranchAlways<true>},
      {0xF0010000, 0x10000000, 2, 2, "-R", BranchAlways<false>},
      {0xFFFF0000, 0x00000000, 2, 1, "-R", Nop},
      {0xFFF00000, 0x00100000, 2, 4, "--", CallOp<Call::kRelReg, false>},
      {0xF0010000, 0x10010000, 2, 4, "--", CallOp<Call::kRelImm, false>},
      {0xFFE00000, 0x00A00000, 2, 4, "--", CallOp<Call::kFarReg, false>},
      {0xFF000000, 0x01000000, 4, 4, "--", CallOp<Call::kAbsolute, false>},
      {0xFFF00000, 0x00300000, 2, 4, "--", CallOp<Call::kRelReg, true>},
      {0xFFE00000, 0x00600000, 2, 4, "--", CallOp<Call::kFarReg, true>},
      {0xFF000000, 0x03000000, 4, 4, "--", CallOp<Call::kAbsolute, true>},
      {0xFFFF0000, 0x00030000, 2, 3, "--", Return},
      {0xFFFF0000, 0x00020000, 2, 3, "--", ReturnFromInterrupt},
      {0xFFE00000, 0x00400000, 2, 2, "--", JumpOp<Call::kFarReg>},
      {0xFF000000, 0x02000000, 4, 3, "--", JumpOp<Call::kAbsolute>},
      // 134-143: stack and single-register operations
      {0xFFF00000, 0x00800000, 2, 1, "P-", PushOp},
      {0xFFF00000, 0x00900000, 2, 1, "P-", PopOp},
      {0xFFF00000, 0x30900000, 2, 1, "PR", UnaryOp<Unary::kSwpn>},
      {0xFFF00000, 0x30800000, 2, 1, "PR", UnaryOp<Unary::kSwpb>},
      {0xFF000000, 0x32000000, 2, 2, "PR", SwapWords},
      {0xFFF00000, 0x30A00000, 2, 1, "PR", UnaryOp<Unary::kCbw>},
      {0xFFF00000, 0x30B00000, 2, 1, "PR", UnaryOp<Unary::kNot>},
      {0xFFF00000, 0x30F00000, 2, 1, "PR", UnaryOp<Unary::kRev>},
      {0xFF000000, 0x33000000, 2, 3, "P-", MaskOp<false>},
      {0xFFF00000, 0x30E00000, 4, 4, "P-", MaskOp<true>},
      // 144-151: set and clear a bit
      {0xFF000000, 0x09000000, 2, 1, "PR", BitReg<true, false>},
      {0xFF000000, 0x0B000000, 2, 1, "PR", BitReg<true, true>},
      {0xF1000000, 0xE1000000, 2, 2, "P-", BitMem<true, false>},
      {0xF1000000, 0xF1000000, 2, 2, "P-", BitMem<true, true>},
      {0xFF000000, 0x08000000, 2, 1, "PR", BitReg<false, false>},
      {0xFF000000, 0x0A000000, 2, 1, "PR", BitReg<false, true>},
      {0xF1000000, 0xE0000000, 2, 2, "P-", BitMem<false, false>},
      {0xF1000000, 0xF0000000, 2, 2, "P-", BitMem<false, true>},
      // 152-157: breaks, sleep modes and reset
      {0xFFFF0000, 0x00050000, 2, 1, "--", BreakOp},
      {0xFFFF0000, 0x00070000, 2, 1, "--", BreakOp},
      {0xFFFF0000, 0x00080000, 2, 1, "--", SleepOp<kModeHalt>},
      {0xFFFF0000, 0x000A0000, 2, 1, "--", SleepOp<kModeHold>},
      {0xFFFF0000, 0x000B0000, 2, 1, "--", SleepOp<kModeHoldX>},
      {0xFFFF0000, 0x000F0000, 2, 1, "--", ResetOp},
      // 158: system-call trap; 159: any other word
      {0xFFFF0000, 0x00010000, 2, 1, "--", SysCallOp},
      {0x00000000, 0x00000000, 2, 1, "--", UndefinedOp},
  };
  // A row missing from the list stops the build; otherwise each later row would be compared with
  // its neighbour and the loop below would read past the end.
  static_assert(std::size(rows) == kSimDecodeRows);
  for (int r = 0; r < kSimDecodeRows; ++r) {
    // The checks in the loop carry no message of their own, so this trace is what names the row
    // when one fails.
    SCOPED_TRACE(r);
    const auto& want = rows[r];
    const SimDecodeRow& row = SimDecodeTable[static_cast<size_t>(r)];
    EXPECT_EQ(row.mask, want.mask);
    EXPECT_EQ(row.match, want.match);
    EXPECT_EQ(row.length, want.length);
    EXPECT_EQ(row.cycles, want.cycles);
    // The template arguments are part of what is compared: the byte and word forms of a move are
    // different functions. The reverse does not hold, since rows 152 and 153 share BreakOp, so a
    // handler does not identify a row.
    EXPECT_TRUE(row.handler == want.handler);
    EXPECT_EQ(SimRowKeepsPc(r), want.flags[0] == 'P');
    EXPECT_EQ(SimRowRegistersOnly(r), want.flags[1] == 'R');
    // Both flags are needed here: row 36 (MovRegReg) qualifies, row 4 touches memory and row 122
    // (Nop) is not marked as keeping the PC.
    EXPECT_EQ(SimRowInLocals(r), want.flags[0] == 'P' && want.flags[1] == 'R');
  }
  // Ties the named row constants to the table. The loop has already checked the handlers by
  // number, and ResetOp, SysCallOp and UndefinedOp appear once each, so the constants can only be
  // 157, 158 and 159. They must be changed along with the table when rows move.
  EXPECT_TRUE(SimDecodeTable[kSimResetRow].handler == &ResetOp);
  EXPECT_TRUE(SimDecodeTable[kSimRowSysCall].handler == &SysCallOp);
  EXPECT_TRUE(SimDecodeTable[kSimRowUndefined].handler == &UndefinedOp);
  // These two constants stand for the decoding of an all-zero and an all-ones word, which are the
  // NOP in row 122 and the SET1 in row 147. The linear search works them out afresh, so a new row
  // that catches either word earlier shows up here.
  EXPECT_EQ(SimDecodeLinear(0x00000000), kSimRowOfZeroWord);
  EXPECT_EQ(SimDecodeLinear(0xFFFFFFFF), kSimRowOfErasedWord);
}

// Covers the rows that have no single opcode row behind them: 108 to 111 each stand for sixteen
// conditional branches, and 158 and 159 for the system-call trap and for words that fit nothing
// else.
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
    // The value -1 says that no single opcode row corresponds; RowsMatchTheOpcodeTable relies on
    // it to skip these rows.
    EXPECT_EQ(SimOpcodeRowOf(r.row), -1);
  }
  // Up to row 107 the two tables run in step. Opcode rows 108 to 171 are 64 rows merged into 4, so
  // from simulator row 112 the opcode number is 60 higher: 112 + 60 = 172 and 133 + 60 = 193.
  EXPECT_EQ(SimOpcodeRowOf(107), 107);
  EXPECT_EQ(SimOpcodeRowOf(112), 172);
  EXPECT_EQ(SimOpcodeRowOf(133), 193);
  // Opcode rows 194 and 195, PUSHPSW and POPPSW, have no simulator row of their own, which raises
  // the offset from 60 to 62: 134 + 62 = 196 and 157 + 62 = 219. Checking both ends of each
  // stretch catches a shift inside it.
  EXPECT_EQ(SimOpcodeRowOf(134), 196);
  EXPECT_EQ(SimOpcodeRowOf(157), 219);
}

// Rows that mirror an opcode row carry its mask, match and length; the
// merged conditional-branch rows cover exactly their sixteen opcode rows.
TEST(SimDecode, RowsMatchTheOpcodeTable) {
  for (int r = 0; r < kSimDecodeRows; ++r) {
    const int o = SimOpcodeRowOf(r);
    // A negative number must not reach the opcode table as an index; the merged rows are checked
    // in the second loop instead.
    if (o < 0) continue;
    const isa::OpcodeRow& op = isa::OpcodeTable[static_cast<size_t>(o)];
    EXPECT_EQ(SimDecodeTable[r].mask, op.mask) << "row " << r << " " << op.mnemonic;
    EXPECT_EQ(SimDecodeTable[r].match, op.match) << "row " << r << " " << op.mnemonic;
    EXPECT_EQ(SimDecodeTable[r].length, op.length) << "row " << r << " " << op.mnemonic;
  }
  // The opcode table lists the conditional branches by condition, with the four operand forms side
  // by side, so condition c in form f is row 108 + 4 * c + f. The last one is 108 + 60 + 3 = 171.
  for (int c = 0; c < 16; ++c) {
    for (int form = 0; form < 4; ++form) {
      const isa::OpcodeRow& op = isa::OpcodeTable[static_cast<size_t>(108 + 4 * c + form)];
      const SimDecodeRow& row = SimDecodeTable[108 + form];
      // Together with the mask check that follows, this proves containment: a word that fits the
      // opcode row also fits the merged row, because the merged row tests a subset of the same
      // bits and wants the same values in them.
      EXPECT_EQ(op.match & row.mask, row.match) << op.mnemonic << " " << op.operands;
      EXPECT_EQ(op.mask & row.mask, row.mask) << op.mnemonic << " " << op.operands;
      // The merged row has one length for all sixteen conditions, so the opcode rows behind it
      // must agree on it, or the PC would advance wrongly for some of them.
      EXPECT_EQ(op.length, row.length) << op.mnemonic;
    }
  }
}

// For every first word and second-word pattern, the simulator's row stands
// for the opcode row the debugger decodes, with the same length.
TEST(SimDecode, EveryWordDecodesAsTheOpcodeTableSays) {
  const isa::DecodeIndex& opcodes = isa::DecodeIndex::Instance();
  // A second name for the same index: it serves once to find the opcode row and once, through
  // SimDecodeIndexed, to find the simulator row.
  const isa::DecodeIndex& index = opcodes;
  uint32_t low_bits = opcodes.SecondWordBits();
  for (const SimDecodeRow& row : SimDecodeTable) low_bits |= row.mask & 0xFFFF;
  const std::vector<uint32_t> lows = BitPatterns(low_bits);
  int mismatches = 0;
  for (uint32_t high = 0; high < 0x10000; ++high) {
    for (uint32_t low : lows) {
      const uint32_t w = (high << 16) | low;
      // The expected row is worked out below from the opcode number alone, without the simulator's
      // masks, so that a wrong step from opcode row to simulator row cannot confirm itself.
      const int r = SimDecodeIndexed(index, w);
      const uint32_t o = opcodes.Find(w);
      int expected_row;
      // The remainder by 4 drops the condition and keeps the operand form: opcode row 115 gives
      // 108 + 7 % 4 = 111, the plain form.
      if (o >= 108 && o <= 171) {
        expected_row = 108 + static_cast<int>((o - 108) % 4);
      } else if (o == 194 || o == 195) {
        // The fixed distance maps 194 to 134 and 195 to 135, where R14 is handled as an ordinary
        // register operand.
        expected_row = static_cast<int>(o) - 60;  // PUSHPSW, POPPSW: PUSH, POP
      } else if (o == isa::kUnknownOpcodeRow) {
        // The opcode table does not know the system-call trap, so the debugger sees an unknown
        // word where the simulator has a row. Only the first word decides; the second may hold
        // anything.
        expected_row = (w >> 16) == 0x0001 ? kSimRowSysCall : kSimRowUndefined;
      } else {
        // The value -2 is neither a row number nor the -1 of SimOpcodeRowOf, so an opcode row that
        // no simulator row claims is counted as a mismatch.
        expected_row = -2;
        // Searches SimOpcodeRowOf backwards, from opcode row to simulator row.
        for (int k = 0; k < kSimDecodeRows; ++k) {
          if (SimOpcodeRowOf(k) == static_cast<int>(o)) expected_row = k;
        }
      }
      // The length is compared for unknown words too, so the opcode table needs an entry at
      // kUnknownOpcodeRow, with the 2 bytes that rows 158 and 159 have.
      const bool same = r == expected_row &&
                        SimDecodeTable[r].length == isa::OpcodeTable[o].length;
      if (!same && ++mismatches < 10) {
        ADD_FAILURE() << "word 0x" << std::hex << w << " row " << std::dec << r << " opcode row "
                      << o;
      }
    }
  }
  // This check fails the test for any difference, including those after the ninth that were not
  // printed.
  EXPECT_EQ(mismatches, 0);
}

// Conditions on a few PSW values; bit n of the set is condition n ("BGE" 0
// .. "BZ" 15).
TEST(SimDecode, Conditions) {
  // The core is given a pointer to this record, so the record is declared first and is destroyed
  // after the core.
  ChipRecord chip{};
  auto core = std::make_unique<CSimCore>(&chip);
  // In every group of four conditions, n and n + 2 are opposites, so exactly one of them holds;
  // each hex digit of the set is therefore 3, 6, 9 or C. BGE, bit 0, shows the signed rule: it
  // holds for 0x0000, fails for S alone (0x3666) and holds again for S with OV (0x3C99). BZ.B is
  // bit 14 and BZ bit 15, so Z8 alone turns the top digit from 3 into 6.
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
    // The whole PSW is replaced for each row, so nothing carries over from the row before on the
    // shared core.
    core->m_awReg[kRegPsw] = r.psw;
    for (int c = 0; c < 16; ++c) {
      // The result has to be exactly 0 or 1, since it is compared with a single extracted bit.
      EXPECT_EQ(core->SimTestCondition(c), (r.holds >> c) & 1) << "psw " << r.psw << " cond " << c;
    }
    // The first numbers outside the range must give 0 and not wrap round. Cut to four bits, 16
    // would become condition 0, which holds in the first row, and -1 would become condition 15,
    // which holds for PSW 0x0003.
    EXPECT_EQ(core->SimTestCondition(16), 0);
    EXPECT_EQ(core->SimTestCondition(-1), 0);
  }
}

}  // namespace
