// The decoder services: opcode rows of special words, call lengths, branch
// decoding and its refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "debugger/core/isa/branch_table.h"
#include "debugger/core/isa/decoder.h"
#include "debugger/core/isa/operand_fields.h"
#include "isa_fakes.h"
#include "row_forms.h"

namespace {

using isa_test::FakeTarget;

TEST(FindOpcodeRow, AliasesAndUnknownWords) {
  EXPECT_EQ(isa::OpcodeRowIndex(isa::FindOpcodeRow(0x008E0000)), 194u);
  EXPECT_EQ(isa::OpcodeRowIndex(isa::FindOpcodeRow(0x009E0000)), 195u);
  EXPECT_EQ(isa::OpcodeRowIndex(isa::FindOpcodeRow(0x00810000)), 196u);  // PUSH R1
  const isa::OpcodeRow& unknown = isa::FindOpcodeRow(0x31800000);
  EXPECT_EQ(isa::OpcodeRowIndex(unknown), isa::kUnknownOpcodeRow);
  EXPECT_EQ(unknown.length, 2u);
  EXPECT_EQ(isa::OpcodeRowIndex(isa::FindOpcodeRow(0x00000000)), 182u);  // NOP
  // Rows that test the second word: MOV v,(s,n) needs bits 15-12 clear.
  EXPECT_EQ(isa::OpcodeRowIndex(isa::FindOpcodeRow(0x71080005)), 25u);
  EXPECT_EQ(isa::OpcodeRowIndex(isa::FindOpcodeRow(0x71081005)), isa::kUnknownOpcodeRow);
  EXPECT_EQ(isa::OpcodeRowIndex(isa::FindOpcodeRow(0x0D12F010)), 168u);  // BZ t,s,g
}

TEST(GetInstructionLength, ReadsHighByteThenLowByte) {
  FakeTarget target;
  target.PutWord(0x8000, 0x30E1);  // MASK t,#l
  target.PutWord(0x8004, 0x3180);  // no row
  EXPECT_EQ(isa::GetInstructionLength(target, 0x8000), 4u);
  ASSERT_EQ(target.reads.size(), 2u);
  EXPECT_EQ(target.reads[0], std::make_pair(0x8001u, 1u));
  EXPECT_EQ(target.reads[1], std::make_pair(0x8000u, 1u));
  EXPECT_EQ(isa::GetInstructionLength(target, 0x8004), 2u);
}

TEST(GetCallInstructionLength, CallsOnly) {
  struct Case {
    uint16_t first, second;
    uint32_t length;
  };
  const Case cases[] = {
      {0x0012, 0, 2},       // CALLR R2
      {0x1001, 0, 2},       // CALLR e
      {0x00A3, 0, 2},       // CALL R8,R3
      {0x0100, 0x0080, 4},  // CALLF
      {0x0035, 0, 2},       // ICALLR
      {0x0074, 0, 2},       // ICALL R9,R4
      {0x0300, 0x0080, 4},  // ICALLF
      {0x0043, 0, 0},       // JMP
      {0x0234, 0x0081, 0},  // JMPF
      {0x1FFE, 0, 0},       // BR e
      {0x0023, 0, 0},       // BR t
      {0x0000, 0, 0},       // NOP
  };
  for (const Case& c : cases) {
    FakeTarget target;
    target.PutWords(0x8000, {c.first, c.second});
    EXPECT_EQ(isa::GetCallInstructionLength(target, 0x8000), c.length) << std::hex << c.first;
  }
}

TEST(DecodeBranch, Examples) {
  struct Case {
    const char* what;
    uint32_t address;
    uint16_t first, second;
    uint32_t length, kind, target;
  };
  const Case cases[] = {
      {"BR e back to itself", 0x8000, 0x1FFE, 0, 2, isa::kBranchDirect, 0x8000},
      {"JMPF", 0x8000, 0x0234, 0x0081, 4, isa::kBranchDirect, 0x8134},
      {"RESET to OptionPos", 0x8000, 0x000F, 0, 2, isa::kBranchReset, 0x9000},
      {"RET", 0x8000, 0x0003, 0, 2, isa::kBranchIndirect, 0},
      {"IRET", 0x8000, 0x0002, 0, 2, isa::kBranchIndirect, 0},
      {"JMP", 0x8000, 0x0051, 0, 2, isa::kBranchIndirect, 0},
      {"BR t", 0x8000, 0x0025, 0, 2, isa::kBranchIndirect, 0},
      {"CALLR t", 0x8000, 0x0015, 0, 2, isa::kBranchIndirect, 0},
      {"CALL c,t", 0x8000, 0x00B5, 0, 2, isa::kBranchIndirect, 0},
      {"NOP", 0x8000, 0x0000, 0, 2, isa::kBranchNone, 0},
      {"MOV t,#l is no transfer", 0x8000, 0x3131, 0x1234, 4, isa::kBranchNone, 0},
      {"BGE f backwards", 0x8100, 0xD0FC, 0, 2, isa::kBranchConditional, 0x80FE},
      {"BZ t,s,g forwards", 0x8100, 0x0D12, 0xF010, 4, isa::kBranchConditional, 0x8114},
      {"in the window's RAM part", 0x80000, 0x1002, 0, 2, isa::kBranchDirect, 0x80004},
  };
  for (const Case& c : cases) {
    FakeTarget target;
    target.option_pos = 0x9000;
    target.PutWords(c.address, {c.first, c.second});
    isa::BranchInfo info;
    ASSERT_TRUE(isa::DecodeBranch(target, c.address, info)) << c.what;
    EXPECT_EQ(info.length, c.length) << c.what;
    EXPECT_EQ(info.kind, c.kind) << c.what;
    EXPECT_EQ(info.target, c.target) << c.what;
  }
}

TEST(DecodeBranch, ResetRaisesLowOptionPos) {
  FakeTarget target;
  target.option_pos = 0x7000;
  target.PutWord(0x8000, 0x000F);
  isa::BranchInfo info;
  ASSERT_TRUE(isa::DecodeBranch(target, 0x8000, info));
  EXPECT_EQ(info.target, 0x8000u);
}

TEST(DecodeBranch, RefusesOddAndNonCodeAddressesWithoutWriting) {
  FakeTarget target;
  target.PutWord(0x100, 0x1FFE);
  const uint32_t addresses[] = {0x8001, 0x100, 0x7F10, 0x40000};
  for (uint32_t address : addresses) {
    isa::BranchInfo info{7, 7, 7};
    EXPECT_FALSE(isa::DecodeBranch(target, address, info)) << std::hex << address;
    EXPECT_EQ(info.length, 7u);
    EXPECT_EQ(info.kind, 7u);
    EXPECT_EQ(info.target, 7u);
  }
}

// The kind each real row's instructions must decode with.
uint32_t ExpectedKind(size_t row, const isa::OpcodeRow& r) {
  std::string m = r.mnemonic, ops = r.operands;
  if (row >= 108 && row <= 179) return isa::kBranchConditional;
  if (m == "RESET") return isa::kBranchReset;
  if (m == "CALLF" || m == "ICALLF" || m == "JMPF" || ((m == "BR" || m == "CALLR") && ops == "e")) {
    return isa::kBranchDirect;
  }
  if (m == "BR" || m == "CALLR" || m == "CALL" || m == "ICALLR" || m == "ICALL" || m == "RET" ||
      m == "IRET" || m == "JMP") {
    return isa::kBranchIndirect;
  }
  return isa::kBranchNone;
}

// The branch table agrees with the opcode rows: every candidate form of every
// real row decodes with its mnemonic's kind and the row's length, and a
// transfer's target is the code address the row's target field holds.
TEST(DecodeBranch, AgreesWithOpcodeRows) {
  const uint32_t address = 0x9000;
  for (size_t r = 0; r < isa::kUnknownOpcodeRow; ++r) {
    const isa::OpcodeRow& row = isa::OpcodeTable[r];
    SCOPED_TRACE("row " + std::to_string(r) + " " + row.mnemonic + " " + row.operands);
    isa_test::ForEachCandidateForm(row, address, [&](const std::vector<uint32_t>& values) {
      uint32_t w = 0;
      EXPECT_TRUE(isa_test::EncodeRow(row, values, address, w));
      if (isa::FindOpcodeRowLinear(w) != r) return false;  // an earlier row decodes it
      FakeTarget target;
      target.option_pos = 0xA000;
      target.PutWords(address, {static_cast<uint16_t>(w >> 16), static_cast<uint16_t>(w)});
      isa::BranchInfo info;
      EXPECT_TRUE(isa::DecodeBranch(target, address, info));
      EXPECT_EQ(info.kind, ExpectedKind(r, row));
      EXPECT_EQ(info.length, row.length);
      uint32_t expected_target = 0;
      std::vector<const isa::OperandLetter*> fields = isa_test::RowFields(row);
      for (size_t i = 0; i < fields.size(); ++i) {
        char letter = fields[i]->letter;
        if (std::strchr("adefg", letter) != nullptr) expected_target = values[i];
      }
      if (info.kind == isa::kBranchReset) expected_target = 0xA000;
      EXPECT_EQ(info.target, expected_target) << std::hex << "W " << w;
      return false;
    });
  }
}

// The branch rows are typed by hand beside the opcode rows, so they are held
// against them over every first word, with second words that set and clear
// each bit the rows test there: the first branch row that fits (the table's
// own search) gives the kind of the first opcode row that fits, and a branch
// row's length is that opcode row's length.
TEST(BranchTable, AgreesWithOpcodeRowsOverEveryFirstWord) {
  const uint16_t seconds[] = {0x0000, 0x0FFF, 0x1000, 0x7FFF, 0x8000, 0xF000, 0xFFFF, 0x5A5A};
  size_t disagreements = 0;
  for (uint32_t first = 0; first <= 0xFFFF; ++first) {
    for (uint16_t second : seconds) {
      const uint32_t w = (first << 16) | second;
      const uint32_t r = isa::FindOpcodeRowLinear(w);
      const isa::BranchRow* branch = &isa::BranchTable.back();
      for (const isa::BranchRow& row : isa::BranchTable) {
        if (row.mask == 0 || (w & row.mask) == row.match) {
          branch = &row;
          break;
        }
      }
      const uint32_t kind = ExpectedKind(r, isa::OpcodeTable[r]);
      const bool length_agrees =
          branch->length == 0 || branch->length == isa::OpcodeTable[r].length;
      if (branch->kind != kind || !length_agrees) {
        if (++disagreements <= 10) {
          ADD_FAILURE() << std::hex << "W " << w << ": branch row "
                        << (branch - &isa::BranchTable[0]) << " kind " << branch->kind << " length "
                        << branch->length << ", opcode row " << std::dec << r << " "
                        << isa::OpcodeTable[r].mnemonic << " " << isa::OpcodeTable[r].operands
                        << " kind " << kind;
        }
      }
    }
  }
  EXPECT_EQ(disagreements, 0u);
}

}  // namespace
