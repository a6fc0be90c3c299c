/*
 * Checks CDialogCommand::ScanExpression against tables of text, expected success and expected
 * 32-bit value. The fixture gives a fake program some symbols, source files and one source line
 * with code, while the tests set the run state and program counter of the fake target. Names, the
 * lone dot and line references are resolved through these. The last test checks that deep nesting
 * is refused without harm to later calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "debugger/command/dialog_command.h"
#include "debugger/command/tests/command_fakes.h"

namespace {

class ExpressionTest : public CommandTest {
 protected:
  ExpressionTest() {
    program.symbols["main"] = 0x8200;
    program.symbols["_start.L1"] = 0x8010;
    program.symbols["Main"] = 0x9000;
    program.files = {"src/startup.S", "src/Main.S", "lib/main.s"};
    // The key is a file index and a line number: index 1 is src/Main.S, so "12<main.s>" must give
    // 8344.
    program.lines[{1, 12}] = 0x8344;
  }
};

struct ExprCase {
  const char* text;
  bool ok;
  uint32_t value;
};

template <size_t N>
void Check(const ExprCase (&cases)[N]) {
  for (const ExprCase& c : cases) {
    // Starts from an unlikely value, so an evaluator that reports success without storing a result
    // is caught.
    uint32_t value = 0xDEAD;
    EXPECT_EQ(CDialogCommand::ScanExpression(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// Digits without a suffix are hexadecimal, so "17%5" is 23 % 5 = 3 and "10-4-2" is 16 - 4 - 2 = A.
// A colon puts its left side in the upper 16 bits: "2*3:1" is 2 * 30001 = 60002 in hex, and "-1:0"
// negates 10000 to FFFF0000.
TEST_F(ExpressionTest, NumbersAndOperators) {
  const ExprCase cases[] = {
      {"10", true, 0x10},
      {"10T", true, 10},
      {"1010Y", true, 10},
      {"1010y", true, 10},
      {"17Q", true, 15},
      {"17o", true, 15},
      {"0FFH", true, 255},
      {"ffh", true, 255},
      {"19Q", true, 1},  // stops at the first digit outside the base
      {"102Y", true, 2},
      {"8000:10", true, 0x80000010},
      {"-1", true, 0xFFFFFFFF},
      {"~0", true, 0xFFFFFFFF},
      {"+5", true, 5},
      {"1+2*3", true, 7},
      {"(1+2)*3", true, 9},
      {"(1+2*3)*2", true, 14},
      {"2*(3+4)-1", true, 13},
      {"10-4-2", true, 0xA},  // left-associative
      {"100/10/2", true, 8},
      {"1|2&3", true, 3},  // | and & share one level, left to right
      {"6&3|8", true, 0xA},
      {"1+2|4", true, 7},          // + binds tighter than |
      {"2*3:1", true, 0x60002},    // ":" binds tighter than *
      {"-1:0", true, 0xFFFF0000},  // the sign takes the whole pair
      {"-2*3", true, static_cast<uint32_t>(-6)},
      {"17%5", true, 3},
      {"FFFFFFFF+2", true, 1},     // wraps at 32 bits
      {"-1/2", true, 0x7FFFFFFF},  // unsigned division
      {"((2))", true, 2},
      {"(1+2", false, 0},
      {"1+2)", false, 0},
      {"(1))", false, 0},
      {"4/0", false, 0},
      {"4%0", false, 0},
      {"1 2", false, 0},
      {"", false, 0},
      {"G", false, 0},
      {"1+", false, 0},
      {"()", false, 0},
      {"1<", false, 0},
  };
  Check(cases);
}

TEST_F(ExpressionTest, SymbolsPcAndSourceLines) {
  // A lone dot reads the program counter, which needs a stopped target. With the counter at 8100,
  // ".+2" gives 8102.
  target.state.run_state = kRunBreak;
  target.pc = 0x8100;
  const ExprCase cases[] = {
      {".", true, 0x8100},
      {".+2", true, 0x8102},
      {".main", true, 0x8200},
      {".Main", true, 0x9000},  // names are case-sensitive
      {"..main", false, 0},     // the name is ".main"
      {"._start.L1+1", true, 0x8011},
      {".nothing", false, 0},
      {"12<main.s>", true, 0x8344},  // the first file named so, ignoring case
      {"12<MAIN.S>+2", true, 0x8346},
      {"12<startup.s>", false, 0},  // no code for that line
      {"0<main.s>", false, 0},
      {"12<other.s>", false, 0},
      {"12<main.s", false, 0},
  };
  Check(cases);
}

TEST_F(ExpressionTest, PcOnlyWhileStoppedAndSymbolsOnlyWithAProgram) {
  uint32_t value = 0;
  target.state.run_state = kRunRun;
  EXPECT_FALSE(CDialogCommand::ScanExpression(".", value));
  // A symbol's address comes from the program and not from the target, so it can be read while the
  // target runs.
  EXPECT_TRUE(CDialogCommand::ScanExpression(".main", value));
  program.loaded = false;
  EXPECT_FALSE(CDialogCommand::ScanExpression(".main", value));
  EXPECT_FALSE(CDialogCommand::ScanExpression("12<main.s>", value));
}

TEST_F(ExpressionTest, NestingIsBoundedInsteadOfExhaustingTheStack) {
  struct Nest {
    std::string open;  // repeated in front of "1"
    std::string close;  // repeated after it
  };
  // The pairs mix brackets and signs because both can nest. A limit that counted brackets alone
  // would let a long row of "-" through.
  for (const Nest& nest : {Nest{"(", ")"}, Nest{"-", ""}, Nest{"~", ""}, Nest{"(-", ")"},
                           Nest{"+(", ")"}}) {
    // Two levels of "(-" and ")" give "(-(-1))".
    auto build = [&](int levels) {
      std::string text;
      for (int i = 0; i < levels; ++i) text += nest.open;
      text += "1";
      for (int i = 0; i < levels; ++i) text += nest.close;
      return text;
    };
    uint32_t value = 0;
    // A hundred levels must work and 200000 must be refused, so the limit may lie anywhere
    // between.
    EXPECT_TRUE(CDialogCommand::ScanExpression(build(100), value)) << nest.open;
    // Far past any stack: refused, and the evaluator is still usable after.
    EXPECT_FALSE(CDialogCommand::ScanExpression(build(200000), value)) << nest.open;
    // Evaluates a short text right after the refusal: a nesting count left raised by the failure
    // would make this one fail too.
    EXPECT_TRUE(CDialogCommand::ScanExpression("(1+2)*3", value));
    EXPECT_EQ(value, 9u);
  }
  uint32_t value = 0;
  // Brackets that are never closed must be refused in the same way, with no operand ever reached.
  EXPECT_FALSE(CDialogCommand::ScanExpression(std::string(200000, '('), value));
}

}  // namespace
