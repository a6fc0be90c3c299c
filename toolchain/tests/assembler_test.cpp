/*
 * Checks the assembler from source text to final bytes, along with the line splitter and the
 * expression evaluator. The byte-level tests pass a short source to Assemble, which parses it,
 * repeats layout while addresses settle, and leaves the bytes of the first section and any
 * messages in an Assembled. TestContext resolves symbols from the unit itself, in place of a link
 * step. Expected bytes come either from the debugger's line assembler or from fixed hex strings.
 */
#include <gtest/gtest.h>

#include "debugger/core/isa/line_assembler.h"
#include "toolchain/assembly_unit.h"
#include "toolchain/expression.h"

using namespace toolchain;

namespace {

// Symbols of the unit itself, as the link step would give them.
class TestContext : public ExprContext {
 public:
  explicit TestContext(AssemblyUnit& u) : unit_(u) {}
  std::optional<int64_t> SymbolValue(const std::string& name, std::string& error) override {
    // Passes itself on so that a symbol defined through others is looked up in the same context.
    // The general message below is set only if LocalValue gave none of its own.
    if (auto v = unit_.LocalValue(name, *this, error)) return v;
    if (error.empty()) error = "undefined symbol `" + name + "'";
    return std::nullopt;
  }

 private:
  AssemblyUnit& unit_;
};

struct Assembled {
  Diagnostics diags;
  AssemblyUnit unit;
  std::string text;  // the bytes of section 0
};

// Assembles `source` with its first section at `base`, to a fixed point.
void Assemble(const std::string& source, Assembled& out, uint64_t base = 0x8000) {
  // A failed ASSERT in a helper leaves only the helper, so the calling test goes on with text
  // still empty.
  ASSERT_TRUE(out.unit.Parse(SplitSourceLines(source, "t.S"), "t.o", out.diags))
      << (out.diags.Messages().empty() ? "" : out.diags.Messages()[0]);
  TestContext ctx(out.unit);
  // The first pass runs before any address is set. The loop then places the sections one after
  // another and lays them out again, because an address can change a branch's size and that moves
  // what follows. It ends when LayoutPass returns false, at the latest after 20 rounds.
  out.unit.LayoutPass(ctx, nullptr);
  for (int i = 0; i < 20; ++i) {
    uint64_t at = base;
    for (auto& s : out.unit.Sections()) {
      s.address = at;
      at += s.size;
    }
    if (!out.unit.LayoutPass(ctx, nullptr)) break;
  }
  out.text = out.unit.SectionBytes(0, ctx, out.diags);
}

std::string Hex(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) s += "0123456789ABCDEF"[c >> 4], s += "0123456789ABCDEF"[c & 15];
  return s;
}

// The debugger's line assembler with plain numbers for values.
class NumberEvaluator : public isa::IOperandEvaluator {
 public:
  bool ConvertOperand(char, std::string_view text, uint32_t& value) override {
    Expr e;
    std::string error;
    if (!ParseWholeExpression(text, {}, e, error)) return false;
    class None : public ExprContext {
     public:
      std::optional<int64_t> SymbolValue(const std::string&, std::string&) override {
        return std::nullopt;
      }
    } none;
    auto v = Evaluate(e, none, error);
    if (!v) return false;
    value = static_cast<uint32_t>(*v);
    return true;
  }
};

TEST(Assembler, CodeBytesEqualTheLineAssemblerLineByLine) {
  const char* lines[] = {
      "MOV R1,#5",       "MOV R9,#5",     "MOV R1,#300", "MOV.B 0x20,#7", "MOVF R1,(R8,R2,5)",
      "MOV R2,(R3,-4)",  "MOV (R4++),R5", "ADD R3,#2",   "JMPF 0x8134",   "CALLF 0x9000",
      "BR 0x8000",       "PUSH PSW",      "NOP",         "RET",           "SET1 0x7F10,#3",
      "BZ R1,#0,0x8000",
  };
  // Each line is assembled alone at its own address, four apart, so JMPF is at 0x8020. Both
  // assemblers must get the same address, since a relative branch encodes its distance from it.
  uint32_t address = 0x8000;
  for (const char* line : lines) {
    Assembled a;
    Assemble(std::string(line) + "\n", a, address);
    ASSERT_FALSE(a.diags.HasErrors()) << line << ": " << a.diags.Messages()[0];
    NumberEvaluator ev;
    isa::AssembledInstruction expected = isa::AssembleText(line, address, ev);
    ASSERT_TRUE(expected.ok) << line << " furthest token " << expected.furthest_token;
    auto b = expected.Bytes();
    EXPECT_EQ(Hex(a.text), Hex(std::string(b.begin(), b.end()))) << line;
    address += 4;
  }
}

TEST(Assembler, GoldenWordsOfTheOpcodeTable) {
  // Fixed bytes catch a change that alters both assemblers of the test above in the same way.
  // Words are stored low byte first, so 0x2305 appears as 0523.
  struct {
    const char* line;
    const char* bytes;
  } cases[] = {
      {"mov r1, #5", "0523"},       // MOV u,#k: 0x2305
      {"mov r9, #5", "39310500"},   // MOV t,#l: 0x3139 0x0005
      {"jmpf 0x8134", "34028100"},  // 0x0234 0x0081
      {"mov r1, #-1", "3131FFFF"},  // a 16-bit immediate
      {"push psw", "8E00"},         // the same bits as PUSHPSW
  };
  for (const auto& c : cases) {
    Assembled a;
    Assemble(std::string(c.line) + "\n", a);
    EXPECT_FALSE(a.diags.HasErrors()) << c.line;
    EXPECT_EQ(Hex(a.text), c.bytes) << c.line;
  }
}

TEST(Assembler, LocalLabelsLoopsAndSizesThatGrow) {
  // "1b" and "1f" name the nearest numeric label; a branch whose target
  // moves out of the short form's range takes the long form.
  Assembled a;
  // The "1f" and the last "1b" both mean the second label, at 0x8008, while "br 1b" means the
  // first. The last branch sits at 0x8136, 302 bytes past its target.
  Assemble(
      "1:  nop\n"
      "    bz r1, #0, 1f\n"
      "    br 1b\n"
      "1:  nop\n"
      "    .zero 300\n"
      "    bz r1, #0, 1b\n",
      a);
  ASSERT_FALSE(a.diags.HasErrors()) << a.diags.Messages()[0];
  // nop(2) bz(4) br(2) nop(2) zero(300) bz(4)
  EXPECT_EQ(a.text.size(), 314u);
  // The distance counts from the end of the two-byte branch: 0x8000 - 0x8008 = -8, which is F8 as
  // a byte.
  EXPECT_EQ(Hex(a.text.substr(6, 2)), "F81F");  // br back to 0x8000 from 0x8006: -8
}

TEST(Assembler, DataDirectivesAndLabelDifferences) {
  Assembled a;
  Assemble(
      "start: .byte 1, 'A', 0x7F\n"
      "  .2byte end - start\n"
      "  .4byte 0x12345678\n"
      "  .ascii \"ab\"\n"
      "  .string \"c\\n\"\n"
      "  .uleb128 300\n"
      "  .sleb128 -2\n"
      "  .p2align 2\n"
      "  .set twice, 2 * (end - start)\n"
      "  .2byte twice\n"
      "end:\n",
      a);
  ASSERT_FALSE(a.diags.HasErrors()) << a.diags.Messages()[0];
  // From start to end there are 3 + 2 + 4 + 2 + 3 + 2 + 1 + 3 + 2 = 22 bytes, so the forward
  // difference is 0x16 and twice is 44, or 0x2C. The three zeros pad offset 17 to 20. In ULEB128,
  // 300 is 0x2C with the continuation bit set, then 2.
  EXPECT_EQ(Hex(a.text),
            "01417F"
            "1600"
            "78563412"
            "6162"
            "630A00"
            "AC02"
            "7E"
            "000000"
            "2C00");
}

TEST(Assembler, ErrorsNameTheFileAndLine) {
  struct {
    const char* source;
    const char* message;
  } cases[] = {
      {"\n\n  movx r1, #5\n", "t.S:3: error: unknown mnemonic `movx'"},
      {"  mov r1, #0x12345\n", "t.S:1: error: value 74565 (`0x12345') out of range for MOV"},
      {"  mov r1, #undefined_symbol\n", "t.S:1: error: undefined symbol `undefined_symbol'"},
      {"  .byte 256\n", "t.S:1: error: value 256 out of range for 1-byte data"},
      {"  .frobnicate 1\n", "t.S:1: error: unknown directive `.frobnicate'"},
      {"x:\nx:\n", "t.S:2: error: symbol `x' is already defined"},
      {"  mov r1\n", "t.S:1: error: operands `r1' fit no form of MOV"},
      {"  .bss\nbuf: .zero 4\n  .byte 1\n", "t.S:3: error: contents in the no-bits section .bss"},
      {"  bz r1, #0, 1b\n",
       "t.S:1: error: operands `r1, #0, 1b' fit no form of BZ: undefined local label 1b"},
  };
  for (const auto& c : cases) {
    Diagnostics diags;
    AssemblyUnit unit;
    bool parsed = unit.Parse(SplitSourceLines(c.source, "t.S"), "t.o", diags);
    if (parsed) {
      // The first layout pass gets no diagnostics and only the second reports, so no error comes
      // from a half-settled layout. SectionBytes can add its own, and only the first message is
      // compared.
      TestContext ctx(unit);
      unit.LayoutPass(ctx, nullptr);
      unit.LayoutPass(ctx, &diags);
      for (size_t s = 0; s < unit.Sections().size(); ++s) unit.SectionBytes(s, ctx, diags);
    }
    ASSERT_FALSE(diags.Messages().empty()) << c.source;
    EXPECT_EQ(diags.Messages()[0], c.message) << c.source;
  }
}

TEST(Assembler, LongEquateChainsAreRefusedNotOverflowed) {
  std::string source = "  .set s0, 1\n";
  // Each symbol is one more than the one before, so s4999 leads through 4999 further symbols. The
  // test wants an error rather than a recursion that deep.
  for (int i = 1; i < 5000; ++i)
    source += "  .set s" + std::to_string(i) + ", s" + std::to_string(i - 1) + " + 1\n";
  source += "  .2byte s4999\n";
  Assembled a;
  Assemble(source, a);
  ASSERT_TRUE(a.diags.HasErrors());
  EXPECT_NE(a.diags.Messages()[0].find("defined through too many other symbols"), std::string::npos)
      << a.diags.Messages()[0];
}

TEST(Assembler, SemicolonsSeparateStatements) {
  // One line from a preprocessor macro: each statement keeps the line.
  SourceText t = SplitSourceLines("  .byte ';', 'a ; .ascii \"x;y\" ; nop // c;d\n", "m.S");
  // The ';' in the character constant, in the string and in the comment do not split; the one
  // after the unclosed 'a does.
  ASSERT_EQ(t.lines.size(), 3u);
  EXPECT_EQ(t.lines[0].text, "  .byte ';', 'a ");
  EXPECT_EQ(t.lines[1].text, " .ascii \"x;y\" ");
  EXPECT_EQ(t.lines[2].text, " nop ");
  EXPECT_EQ(t.lines[2].line, 1);
  Assembled a;
  Assemble("  .byte 1; .byte 2;; .2byte 3\n", a);
  EXPECT_EQ(Hex(a.text), "01020300");
}

TEST(Assembler, LineMarkersOfThePreprocessorGiveFileAndLine) {
  SourceText t = SplitSourceLines(
      "# 1 \"main.S\"\n"
      "# 1 \"sample.inc\" 1\n"
      "nop\n"
      "# 4 \"main.S\" 2\n"
      "  ret // a comment\n",
      "main.S");
  ASSERT_EQ(t.lines.size(), 2u);
  EXPECT_EQ(t.files[t.lines[0].file], "sample.inc");
  EXPECT_EQ(t.lines[0].line, 1);
  EXPECT_EQ(t.files[t.lines[1].file], "main.S");
  EXPECT_EQ(t.lines[1].line, 4);
  EXPECT_EQ(t.lines[1].text, "  ret ");
}

TEST(Expression, ValuesAndErrors) {
  struct {
    const char* text;
    int64_t value;
  } cases[] = {
      {"1 + 2 * 3", 7},
      {"(1 + 2) * 3", 9},
      {"0x10 | 0b0011", 0x13},
      {"017", 15},
      {"-1 & 0xFF", 0xFF},
      {"1 << 4 >> 2", 4},
      {"'a'", 97},
      {"~0 == -1", 1},
      {"10 % 4 + 7 / 2", 5},
      {"3 > 2 && 1 <= 1", 1},
  };
  class None : public ExprContext {
   public:
    std::optional<int64_t> SymbolValue(const std::string& n, std::string& e) override {
      e = "no " + n;
      return std::nullopt;
    }
  } none;
  for (const auto& c : cases) {
    Expr e;
    std::string error;
    ASSERT_TRUE(ParseWholeExpression(c.text, {}, e, error)) << c.text << ": " << error;
    EXPECT_EQ(Evaluate(e, none, error).value_or(-999), c.value) << c.text;
  }
  Expr e;
  std::string error;
  EXPECT_FALSE(ParseWholeExpression("1 +", {}, e, error));
  EXPECT_FALSE(ParseWholeExpression("12abc", {}, e, error));
  // Input this deep must be refused by the nesting limit, before recursion can exhaust the stack.
  EXPECT_FALSE(ParseWholeExpression(std::string(100000, '(') + "1", {}, e, error));
  EXPECT_EQ(error, "expression nested too deeply");
  EXPECT_FALSE(ParseWholeExpression(std::string(100000, '-') + "1", {}, e, error));
  // The text has no parentheses here, so a separate limit on length has to refuse it.
  std::string chain = "1";
  for (int i = 0; i < 50000; ++i) chain += "+1";
  EXPECT_FALSE(ParseWholeExpression(chain, {}, e, error));
  EXPECT_EQ(error, "expression too long");
  // The text is well formed, so the division by zero shows only in Evaluate.
  ASSERT_TRUE(ParseWholeExpression("4 / (2 - 2)", {}, e, error));
  EXPECT_FALSE(Evaluate(e, none, error).has_value());
  EXPECT_EQ(error, "division by zero");
  ExprParseOptions script;
  script.script = true;
  ASSERT_TRUE(ParseWholeExpression("32K + 1M", script, e, error));
  EXPECT_EQ(Evaluate(e, none, error).value_or(0), 32 * 1024 + 1024 * 1024);
}

}  // namespace
