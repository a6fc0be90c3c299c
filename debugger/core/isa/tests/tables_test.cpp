// Consistency of the instruction tables: row layout, the length table and the
// decode index against the first-fit scan over every first word.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "debugger/core/isa/decode_index.h"
#include "debugger/core/isa/decoder.h"
#include "debugger/core/isa/length_table.h"
#include "debugger/core/isa/opcode_table.h"
#include "debugger/core/isa/operand_fields.h"
#include "debugger/core/isa/register_names.h"

namespace {

using isa::OpcodeTable;

TEST(OpcodeTable, GoldenRows) {
  // An assertion rather than an expectation, because the code below indexes the table by fixed row
  // numbers.
  ASSERT_EQ(OpcodeTable.size(), 221u);
  const isa::OpcodeRow& last = OpcodeTable[isa::kUnknownOpcodeRow];
  // A zero mask tests no bit of the word, as suits the row that stands for words no real row fits.
  EXPECT_EQ(last.mask, 0u);
  EXPECT_STREQ(last.mnemonic, "??????");
  EXPECT_STREQ(last.operands, "");

  struct Spot {
    size_t row;
    const char* mnemonic;
    const char* operands;
    uint32_t mask, match, length;
  };
  // Several spots share a first byte and differ only in bits 15-12 of the second word. For W
  // 0x0D12F010, masking with 0xFF00F000 gives 0x0D00F000, which is the match of row 168 (BZ) and
  // not that of row 108 (BGE).
  const Spot spots[] = {
      {0, "MOV.B", "m,#p", 0xFF000000, 0x78000000, 4},
      {38, "MOV", "u,#k", 0xF1000000, 0x21000000, 2},
      {107, "SDIVLH", "", 0xFFFF0000, 0x00E80000, 2},
      {108, "BGE", "t,s,g", 0xFF00F000, 0x0D000000, 4},
      {109, "BGE", "u,#k,g", 0xF100F000, 0x20000000, 4},
      {110, "BGE", "RX,#l,d", 0xFF000000, 0xC0000000, 4},
      {111, "BGE", "f", 0xFF000000, 0xD0000000, 2},
      {160, "BNZ", "t,s,g", 0xFF00F000, 0x0D00D000, 4},
      {164, "BZ.B", "t,s,g", 0xFF00F000, 0x0D00E000, 4},
      {168, "BZ", "t,s,g", 0xFF00F000, 0x0D00F000, 4},
      {169, "BZ", "u,#k,g", 0xF100F000, 0x2000F000, 4},
      {170, "BZ", "RX,#l,d", 0xFF000000, 0xCF000000, 4},
      {171, "BZ", "f", 0xFF000000, 0xDF000000, 2},
      {172, "BN", "t,#j,g", 0xFF00F000, 0x04000000, 4},
      {194, "PUSHPSW", "", 0xFFFF0000, 0x008E0000, 2},
      {219, "RESET", "", 0xFFFF0000, 0x000F0000, 2},
  };
  for (const Spot& s : spots) {
    const isa::OpcodeRow& row = OpcodeTable[s.row];
    EXPECT_STREQ(row.mnemonic, s.mnemonic) << "row " << s.row;
    EXPECT_STREQ(row.operands, s.operands) << "row " << s.row;
    EXPECT_EQ(row.mask, s.mask) << "row " << s.row;
    EXPECT_EQ(row.match, s.match) << "row " << s.row;
    EXPECT_EQ(row.length, s.length) << "row " << s.row;
  }

  // Mnemonic and operands are joined because the mnemonic alone would merge the two CALLR forms.
  // Comparing whole sets catches a call flag that is missing as well as one set on a wrong row.
  std::set<std::string> calls;
  for (const isa::OpcodeRow& row : OpcodeTable) {
    if (row.call) calls.insert(std::string(row.mnemonic) + " " + row.operands);
  }
  EXPECT_EQ(calls, (std::set<std::string>{"CALLR t", "CALLR e", "CALL c,t", "CALLF a", "ICALLR t",
                                          "ICALL c,t", "ICALLF a"}));
}

// Every real row: match inside mask, fields inside the instruction's length,
// fields disjoint from the mask and from one another, one letter per piece.
TEST(OpcodeTable, FieldsFitTheirRows) {
  for (size_t r = 0; r < isa::kUnknownOpcodeRow; ++r) {
    const isa::OpcodeRow& row = OpcodeTable[r];
    SCOPED_TRACE("row " + std::to_string(r) + " " + row.mnemonic + " " + row.operands);
    EXPECT_TRUE(row.length == 2 || row.length == 4);
    // A match bit outside the mask could never equal the masked word, so the row would fit
    // nothing.
    EXPECT_EQ(row.match & ~row.mask, 0u);
    // Starting from the mask lets one overlap check cover both rules: a field may touch neither
    // the tested bits nor the bits of an earlier field.
    uint32_t used = row.mask;
    std::string_view rest = row.operands;
    while (!rest.empty()) {
      size_t comma = rest.find(',');
      std::string_view piece = rest.substr(0, comma);
      // The last piece has no comma. Then substr(0, npos) has already taken all that was left, and
      // the empty rest ends the loop.
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      isa::TemplatePiece split = isa::SplitTemplatePiece(piece);
      for (char c : split.suffix) EXPECT_FALSE(c >= 'a' && c <= 'z') << "two letters in " << piece;
      // A piece without a field letter takes no operand bits, so there is nothing to add to used.
      if (split.letter == 0) continue;
      const isa::OperandLetter* field = isa::FindOperandLetter(split.letter);
      // The pointer is dereferenced next, so a failure must leave the test here.
      ASSERT_NE(field, nullptr) << split.letter;
      uint32_t bits = isa::OperandFieldBits(*field);
      EXPECT_EQ(bits & used, 0u) << "letter " << split.letter << " overlaps";
      used |= bits;
    }
    // The low half of W is the following word in memory. A two-byte row that tested or filled it
    // would depend on the next instruction.
    if (row.length == 2) {
      EXPECT_EQ(used & 0xFFFF, 0u) << "a two-byte row uses the next word";
    }
  }
}

// Entries 0-15 are indexed by register number and give the preferred name; later entries are
// further names for the same registers. That is why 14 reads "PSW" although entry 16 is "R14". The
// RB names start at entry 18 with number 8, so entry 25 is register 15.
TEST(RegisterNameTable, OrderAndNumbers) {
  ASSERT_EQ(isa::RegisterNameTable.size(), 26u);
  EXPECT_STREQ(isa::RegisterText(13), "R13");
  EXPECT_STREQ(isa::RegisterText(14), "PSW");
  EXPECT_STREQ(isa::RegisterText(15), "SP");
  EXPECT_STREQ(isa::RegisterNameTable[16].name, "R14");
  EXPECT_EQ(isa::RegisterNameTable[17].number, 15u);
  EXPECT_STREQ(isa::RegisterNameTable[18].name, "RB0");
  EXPECT_EQ(isa::RegisterNameTable[18].number, 8u);
  EXPECT_EQ(isa::RegisterNameTable[25].number, 15u);
}

// Entries 1 and 2 count words: 0x0D holds 2, and the BGE row with that high byte is 4 bytes long.
// Where the entry is 3 or more, the high byte does not settle the length: 0x30E0 takes 4 bytes but
// 0x30F0 takes 2.
TEST(LengthTable, GoldenPages) {
  EXPECT_EQ(isa::LengthTable.size(), 1536u);
  EXPECT_EQ(isa::LengthTable[0x00], 1);
  EXPECT_EQ(isa::LengthTable[0x0D], 2);
  EXPECT_EQ(isa::LengthTable[0x20], 2);
  EXPECT_EQ(isa::LengthTable[0x21], 1);
  EXPECT_EQ(isa::LengthTable[0x30], 3);
  EXPECT_EQ(isa::LengthTable[0x31], 4);
  EXPECT_EQ(isa::LengthTable[0x77], 5);
  EXPECT_EQ(isa::LengthTable[0xCF], 2);
  EXPECT_EQ(isa::LengthTable[0xD0], 1);
  EXPECT_EQ(isa::LengthOfFirstWord(0x30E0), 4u);
  EXPECT_EQ(isa::LengthOfFirstWord(0x30F0), 2u);
  EXPECT_EQ(isa::LengthOfFirstWord(0x317F), 4u);
  EXPECT_EQ(isa::LengthOfFirstWord(0x3180), 2u);
  EXPECT_EQ(isa::LengthOfFirstWord(0x6008), 4u);
  EXPECT_EQ(isa::LengthOfFirstWord(0x6007), 2u);
}

// Every first word, with every combination of the second-word bits that any
// row tests (the set is taken from the table) and with the other bits clear
// and set: the index gives the first-fit row, and the length table agrees
// with that row's length unless no real row fits.
TEST(DecodeIndex, AgreesWithFirstFitAndLengthTable) {
  uint32_t tested = 0;
  for (const isa::OpcodeRow& row : OpcodeTable) tested |= row.mask & 0xFFFF;
  // If the index left out a bit that some row tests, two words needing different rows would look
  // the same to it.
  ASSERT_EQ(isa::DecodeIndex::Instance().SecondWordBits(), tested);
  const uint32_t untested[] = {0, ~tested & 0xFFFF};
  const isa::DecodeIndex& index = isa::DecodeIndex::Instance();
  size_t mismatches = 0, length_mismatches = 0;
  // The counter is wider than 16 bits, since a uint16_t would wrap to 0 and never reach the limit.
  for (uint32_t first = 0; first < 0x10000; ++first) {
    uint32_t length = isa::LengthOfFirstWord(static_cast<uint16_t>(first));
    uint32_t sub = 0;
    do {
      for (uint32_t other : untested) {
        uint32_t w = (first << 16) | sub | other;
        uint32_t linear = isa::FindOpcodeRowLinear(w);
        // The counter rises on every mismatch, but only the first five are printed; the check
        // after the loops still sees the full number.
        if (index.Find(w) != linear && ++mismatches <= 5) {
          ADD_FAILURE() << std::hex << "W " << w << ": index " << index.Find(w) << ", first fit "
                        << linear;
        }
        // Words that fit no real row are skipped, because the length table need not agree with the
        // unknown row.
        if (linear != isa::kUnknownOpcodeRow && OpcodeTable[linear].length != length &&
            ++length_mismatches <= 5) {
          ADD_FAILURE() << std::hex << "W " << w << ": row " << std::dec << linear << " has length "
                        << OpcodeTable[linear].length << ", length table " << length;
        }
      }
      // Subtracting the mask carries across the gaps between its bits. With tested 0x9000, sub
      // goes 0, 0x1000, 0x8000, 0x9000 and back to 0. Zero is both the first subset and the end
      // mark, hence the do-while.
      sub = (sub - tested) & tested;  // next subset of the tested bits
    } while (sub != 0);
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(length_mismatches, 0u);
}

}  // namespace
