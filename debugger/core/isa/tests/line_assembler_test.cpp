// The encoder and the disassembler: golden words and texts, the first-fit
// choice of rows, operand errors, and the round trip over every real row.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "debugger/core/isa/decoder.h"
#include "debugger/core/isa/disassembler.h"
#include "debugger/core/isa/line_assembler.h"
#include "isa_fakes.h"
#include "row_forms.h"

namespace {

using isa_test::FakeEvaluator;
using isa_test::FakeTarget;

struct Golden {
  const char* line;
  uint32_t address;
  uint32_t row;
  std::vector<uint16_t> words;
  const char* text;  // the disassembly of the words
};

TEST(LineAssembler, GoldenWordsAndTexts) {
  const Golden cases[] = {
      {"MOV R1,#5", 0x8000, 38, {0x2305}, "MOV     R1,#005h"},
      {"MOV R9,#5", 0x8000, 39, {0x3139, 0x0005}, "MOV     R9,#00005h"},
      {"mov r1,#100", 0x8000, 39, {0x3131, 0x0100}, "MOV     R1,#00100h"},
      {"NOP", 0x8000, 182, {0x0000}, "NOP"},
      {"RET", 0x8000, 190, {0x0003}, "RET"},
      {"PUSH PSW", 0x8000, 196, {0x008E}, "PUSHPSW"},
      {"POP R15", 0x8000, 197, {0x009F}, "POP     SP"},
      {"MOV R14,RB7", 0x8000, 36, {0x46FE}, "MOV     PSW,SP"},
      {"MOVF R1,(R8,R2,+0005h)", 0x8000, 55, {0x7529, 0x0005}, "MOVF    R1,(R8,R2,+0005h)"},
      {"MOVF R1,(RB6,R2,-5)", 0x8000, 55, {0x7529, 0x6FFB}, "MOVF    R1,(PSW,R2,-0005h)"},
      {"MOV.B R3,(R4,(1))", 0x8000, 24, {0x704B, 0x0001}, "MOV.B   R3,(R4,+0001h)"},
      {"MOV (--R5),R7", 0x8000, 23, {0x6B57}, "MOV     (--R5),R7"},
      {"CALLF 8200", 0x8000, 186, {0x0100, 0x0082}, "CALLF   0008200h"},
      {"JMPF 8134", 0x8000, 193, {0x0234, 0x0081}, "JMPF    0008134h"},
      {"BR 8000", 0x8000, 181, {0x1FFE}, "BR      0008000h"},
      {"BR R3", 0x8000, 180, {0x0023}, "BR      R3"},
      {"CALL R9,R2", 0x8000, 185, {0x00B2}, "CALL    R9,R2"},
      {"BZ R1,R2,8010", 0x8000, 168, {0x0D21, 0xF00C}, "BZ      R1,R2,0008010h"},
      {"BGE RX,#1234,80FE", 0x8100, 110, {0xC0FA, 0x1234}, "BGE     RX,#01234h,00080FEh"},
      {"BNZ 8100", 0x8100, 163, {0xDDFE}, "BNZ     0008100h"},
      {"BN 12,#7,8000", 0x8000, 174, {0x7C12, 0x7FFC}, "BN      00012h,#7h,0008000h"},
      {"SET1 7F10,#3", 0x8000, 209, {0xF710}, "SET1    07F10h,#3h"},
      {"INC R2,#3", 0x8000, 101, {0x3032}, "INC     R2,#3h"},
      {"MOV.B R5,RXH", 0x8000, 41, {0x30D5}, "MOV.B   R5,RXH"},
      {"ADD RX,#0FFh", 0x8000, 87, {0x59FF}, "ADD     RX,#0FFh"},
  };
  for (const Golden& c : cases) {
    FakeTarget target;
    FakeEvaluator eval(target);
    isa::AssembledInstruction got = isa::AssembleText(c.line, c.address, eval);
    ASSERT_TRUE(got.ok) << c.line;
    EXPECT_EQ(got.row, c.row) << c.line;
    EXPECT_EQ(got.Words(), c.words) << c.line;
    target.PutWords(c.address, got.Words());
    EXPECT_EQ(isa::DisassembleInstruction(target, c.address, nullptr), c.text) << c.line;
  }
}

TEST(LineAssembler, BytesAreLittleEndianWordsInOrder) {
  FakeTarget target;
  FakeEvaluator eval(target);
  isa::AssembledInstruction got = isa::AssembleText("MOV R9,#5", 0x8000, eval);
  EXPECT_EQ(got.Bytes(), (std::vector<uint8_t>{0x39, 0x31, 0x05, 0x00}));
}

TEST(LineAssembler, Failures) {
  struct Case {
    const char* line;
    uint32_t address;
    size_t furthest;  // token to report; the token count when an operand is missing
  };
  const Case cases[] = {
      {"FOO R1", 0x8000, 0},              // no such mnemonic
      {"MOV.B R1,#5", 0x8000, 2},         // no MOV.B form takes a register and an immediate
      {"MOV R1", 0x8000, 2},              // missing operand
      {"INC R1,#4", 0x8000, 2},           // immediate out of range
      {"MOV R1,#10000", 0x8000, 2},       // above 16 bits
      {"BR 8802", 0x8000, 1},             // beyond BR e's reach
      {"BR 7F00", 0x8000, 1},             // not a code address
      {"BR 8001", 0x8000, 1},             // odd target
      {"CALLF 8201", 0x8000, 1},          // odd absolute address
      {"CALL R10,R2", 0x8000, 1},         // c takes R8 and R9 only
      {"MOV R13", 0x8000, 2},
      {"MOVF R1,(R8,R2,5))", 0x8000, 4},  // a second unmatched ')'
      {"MOVF R1,(R8,R2,800)", 0x8000, 4}, // displacement out of range
      {"MOV R1,R133", 0x8000, 2},         // no such register
      {"MOV.B 100,#5", 0x8000, 1},        // not in the first 256 bytes
  };
  for (const Case& c : cases) {
    FakeTarget target;
    FakeEvaluator eval(target);
    isa::AssembledInstruction got = isa::AssembleText(c.line, c.address, eval);
    EXPECT_FALSE(got.ok) << c.line;
    EXPECT_EQ(got.furthest_token, c.furthest) << c.line;
  }
}

TEST(LineAssembler, ConversionsPerLetter) {
  FakeTarget target;
  FakeEvaluator eval(target);
  ASSERT_TRUE(isa::AssembleText("BN 12,#7,8000", 0x8000, eval).ok);
  // m by "%a", q by "%O", g by "%v"; the "t,#j,g" and "t,s,g" forms try
  // register names first and convert nothing.
  std::vector<std::pair<char, std::string>> expected = {{'a', "12"}, {'O', "7"}, {'v', "8000"}};
  EXPECT_EQ(eval.calls, expected);
}

TEST(SplitInstructionText, BlanksCommasAndComment) {
  EXPECT_EQ(isa::SplitInstructionText("  MOVF\tR1,(R8, R2,+5) ; load"),
            (std::vector<std::string>{"MOVF", "R1", "(R8", "R2", "+5)"}));
  EXPECT_TRUE(isa::SplitInstructionText(",, ;x").empty());
}

TEST(Disassembler, SymbolsByKind) {
  FakeTarget target;
  isa_test::FakeSymbols symbols;
  symbols.rows = {{0x8200, 2, "main"}, {0x0012, 1, "flags"}, {0x0005, 0, "five"}};
  target.PutWords(0x8000, {0x0100, 0x0082});  // CALLF 8200
  EXPECT_EQ(isa::DisassembleInstruction(target, 0x8000, &symbols), "CALLF   main(0008200h)");
  EXPECT_EQ(symbols.lookups.back(), std::make_pair(0x8200u, 2u));
  target.PutWords(0x8000, {0x7812, 0x0005});  // MOV.B 12,#5: m kinds 1, p kinds 1
  EXPECT_EQ(isa::DisassembleInstruction(target, 0x8000, &symbols), "MOV.B   flags(00012h),#five(005h)");
  target.PutWords(0x8000, {0x3032});  // INC R2,#3: "%Xh" looks nothing up
  symbols.lookups.clear();
  EXPECT_EQ(isa::DisassembleInstruction(target, 0x8000, &symbols), "INC     R2,#3h");
  EXPECT_TRUE(symbols.lookups.empty());
}

// Round trip over every real row. A form of a row is its match value with
// operand values packed into the fields. For every row some candidate form
// decodes to the row and assembles from its own disassembly into the same
// words through the same row; and for random forms, the disassembly always
// assembles, through the decoded row or an earlier one, and through the
// decoded row only into the same words.
TEST(RoundTrip, EveryRealRow) {
  const uint32_t address = 0x9000;
  FakeTarget target;
  FakeEvaluator eval(target);
  auto round_trip = [&](uint32_t w) {
    std::string text = isa::DisassembleWord(w, address, nullptr);
    return std::make_pair(text, isa::AssembleText(text, address, eval));
  };
  for (size_t r = 0; r < isa::kUnknownOpcodeRow; ++r) {
    const isa::OpcodeRow& row = isa::OpcodeTable[r];
    SCOPED_TRACE("row " + std::to_string(r) + " " + row.mnemonic + " " + row.operands);
    bool found = false;
    isa_test::ForEachCandidateForm(row, address, [&](const std::vector<uint32_t>& values) {
      uint32_t w = 0;
      if (!isa_test::EncodeRow(row, values, address, w) || isa::FindOpcodeRowLinear(w) != r) {
        return false;
      }
      auto [text, got] = round_trip(w);
      found = got.ok && got.row == r && got.word == w;
      return found;
    });
    EXPECT_TRUE(found) << "no form survives disassembly and assembly";
  }

  std::mt19937 rng(7);
  for (size_t r = 0; r < isa::kUnknownOpcodeRow; ++r) {
    const isa::OpcodeRow& row = isa::OpcodeTable[r];
    std::vector<const isa::OperandLetter*> fields = isa_test::RowFields(row);
    for (int n = 0; n < 50; ++n) {
      std::vector<uint32_t> values;
      for (const isa::OperandLetter* field : fields) {
        // The first two candidates are the ends of the field's range.
        std::vector<uint32_t> c = isa_test::CandidateValues(*field, address);
        int64_t a = static_cast<int32_t>(c[0]), b = static_cast<int32_t>(c[1]);
        if (field->operand_class != isa::OperandClass::kDisplacement) a = c[0], b = c[1];
        int64_t lo = std::min(a, b), hi = std::max(a, b);
        uint32_t v = static_cast<uint32_t>(lo + static_cast<int64_t>(rng() % (hi - lo + 1)));
        if (field->operand_class == isa::OperandClass::kRelative ||
            field->operand_class == isa::OperandClass::kCodeAddress) {
          v &= ~1u;
        }
        values.push_back(v);
      }
      uint32_t w = 0;
      ASSERT_TRUE(isa_test::EncodeRow(row, values, address, w)) << "row " << r;
      uint32_t decoded = isa::FindOpcodeRowLinear(w);
      auto [text, got] = round_trip(w);
      ASSERT_TRUE(got.ok) << text;
      EXPECT_LE(got.row, decoded) << text;
      if (got.row == decoded) {
        EXPECT_EQ(got.word, w) << text;
      }
    }
  }
}

}  // namespace
