/*
 * Follows a typed line until it is a list of tokens. ExpandCommandMacros replaces the "$" macros,
 * TokenizeCommandText splits the result, and the CDialogCommand constructor does both and also
 * handles the prefix and the echo. Since macros are replaced before the split, an empty value adds
 * no token, and a value with blanks needs quotes to stay whole. The outcome also depends on shared
 * state: the command environment, the SHOW flag and the console's capture mode.
 */
#include "debugger/command/tokenizer.h"

#include <gtest/gtest.h>

#include "debugger/command/command_environment.h"
#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/notify_codes.h"
#include "debugger/command/tests/command_fakes.h"
#include "platform/codepage.h"

namespace {

using Tokens = std::vector<std::string>;

struct TokenCase {
  const char* name;
  std::string text;
  Tokens tokens;
  int code_page = 1252;
};

// The code page decides what byte 5C is. In CP932 the pair 95 5C is one character, so the quote
// after it closes the text and Y is a token of its own. In CP1252 the 5C is a backslash that
// escapes the quote, so the text runs on to the end of the line.
TEST(TokenizeCommandText, Table) {
  const TokenCase cases[] = {
      {"comma, blank and semicolon", "A,B C;D", {"A", "B", "C"}},
      {"blanks separate", "  D\t8000\r 10\v\f2  \x1A", {"D", "8000", "10", "2"}},
      {"every control byte separates", "PAUSE a\x01" "b\x08" "c\x1B" "d\x1F" "e \x1B",
       {"PAUSE", "a", "b", "c", "d", "e"}},
      {"newline ends the line", "A B\nC", {"A", "B"}},
      {"empty line", "", {}},
      {"blanks only", "   ", {}},
      {"quoted text keeps blanks, ; and ,", "EX \"a b;c,d\" x", {"EX", "a b;c,d", "x"}},
      {"backslash-quote inside quotes", R"(S "say \"hi\"")", {"S", "say \"hi\""}},
      {"other backslash stays", R"(S "C:\dir\f")", {"S", R"(C:\dir\f)"}},
      {"tab inside quotes becomes a blank", "S \"a\tb\"", {"S", "a b"}},
      {"quoted trailing blanks are lost", "S \"ab  \" c", {"S", "ab", "c"}},
      {"quote inside a token joins", "abc\"d e\"f", {"abcd ef"}},
      {"empty quotes make an empty token", "X \"\" Y", {"X", "", "Y"}},
      {"unterminated quote runs to the end", "X \"a b", {"X", "a b"}},
      {"newline ends an open quote", "X \"a\nb\" c", {"X", "a"}},
      {"bytes above 0x7F are not blanks", "X \xA0\xE9 Y", {"X", "\xA0\xE9", "Y"}},
      {"CP932 trail 0x5C is no escape", "X \"\x95\x5C\" Y", {"X", "\x95\x5C", "Y"}, 932},
      {"the same bytes in CP1252 escape the quote", "X \"\x95\x5C\" Y", {"X", "\x95\" Y"}},
      {"CP932 trail bytes in a token", "\x83\x60\x95\x5C,Z", {"\x83\x60\x95\x5C", "Z"}, 932},
      {"lead byte at the very end", "X \x95", {"X", "\x95"}, 932},
  };
  for (const TokenCase& c : cases) {
    EXPECT_EQ(TokenizeCommandText(c.text, c.code_page), c.tokens) << c.name;
  }
}

class MacroTest : public CommandTest {};

TEST_F(MacroTest, ExpansionTable) {
  FakeView top("top", recorder);
  FakeView below("below", recorder);
  // Both views answer the address query, and the expected 8000 shows that the first view wins. The
  // line query has no answer from top, so it falls through to below and gives 17.
  below.answers[ZN_QUERY_ADDRESS] = "9000";
  below.answers[ZN_QUERY_LINE] = "17";
  top.answers[ZN_QUERY_ADDRESS] = "8000";
  views.views = {&top, &below};
  batch.name = "run.cmd";
  batch.args = {"first", "second"};
  CommandEnv().last_value = 0xBEEF;
  target.state.run_state = kRunHold;

  struct Case {
    const char* raw;
    std::string expanded;
  };
  // An unknown letter loses just its dollar, and a dollar at the very end stays. Arguments past
  // the last one are empty, so "$3." leaves only the dot.
  const Case cases[] = {
      {"D $$", "D $"},
      {"D 8000$", "D 8000$"},
      {"D $q", "D q"},
      {"$0 $1 $2 $3.", "run.cmd first second ."},
      {"$a $L", "8000 17"},
      {"$S $R $T $X $Y $Z",
       "<Source> <RAM_Address> <Trace_Number> <Pramater1> <Paramater2> <Paramater3>"},
      {"$.", "BEEF"},
      {"$%", "3"},
      {"$P$F", "/work/prog/prog.elf"},
      {"$`", "`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandCommandMacros(c.raw, 1252), c.expanded) << c.raw;
  }
  EXPECT_EQ(ExpandCommandMacros("$C", 1252), settings.Path() + "/");
}

TEST_F(MacroTest, BatchArgumentsAreEmptyWithoutBatch) {
  CommandEnv().batch = nullptr;
  CDialogCommand command("D $1 8000", 0);
  // "$1" becomes nothing, and the two blanks left around it separate without making an empty
  // token.
  EXPECT_EQ(command.m_astrTokens, (Tokens{"D", "8000"}));
}

TEST_F(MacroTest, ExitAddress) {
  target.state.run_state = kRunBreak;
  EXPECT_EQ(ExpandCommandMacros("G $E", 1252), "G 8234");
  target.unwind_ok = false;
  CDialogCommand failed("G $E", 0);
  // The macro gives its message in quotes, so the failure text arrives as one token and cannot be
  // taken for several parameters.
  EXPECT_EQ(failed.m_astrTokens, (Tokens{"G", "Exit address unknown"}));
  target.unwind_ok = true;
  target.state.run_state = kRunRun;
  // Unwinding would succeed here, yet the text is the same: the exit address also needs a stopped
  // target.
  EXPECT_EQ(ExpandCommandMacros("$E", 1252), "\"Exit address unknown\"");
}

TEST_F(MacroTest, DoubleByteDollarPairStaysWhole) {
  // "$" followed by a double-byte character gives that whole character.
  EXPECT_EQ(ExpandCommandMacros("$\x83\x60", 932), "\x83\x60");
  // A lead byte claims the byte after it, so this 24 is not taken for a dollar and no argument
  // macro is expanded.
  EXPECT_EQ(ExpandCommandMacros("\x83\x24\x31", 932), "\x83\x24\x31");
}

class EchoTest : public CommandTest {};

// The second constructor argument asks for the echo. A prefixed line loses its prefix either way
// but is echoed only while SHOW is on; a plain line is echoed regardless, and an empty one adds a
// bare newline.
TEST_F(EchoTest, PrefixIsStrippedAndEchoedOnlyUnderShow) {
  CDialogCommand quiet("@D 8000", 1);
  EXPECT_EQ(quiet.m_astrTokens, (Tokens{"D", "8000"}));
  EXPECT_EQ(TheConsole().m_strConsole, "");

  g_bShowEcho = 1;
  CDialogCommand shown("+D 8000", 1);
  EXPECT_EQ(TheConsole().m_strConsole, "D 8000\n");

  CDialogCommand plain("D 9000", 1);
  CDialogCommand empty("", 1);
  EXPECT_EQ(TheConsole().m_strConsole, "D 8000\nD 9000\n\n");
}

// The prefix is taken off only as part of echoing to the console. Without that step, by argument
// or by capture mode, it stays on the first token and nothing is printed.
TEST_F(EchoTest, NoEchoOrCaptureKeepsThePrefix) {
  CDialogCommand parsed("@D 8000", 0);
  EXPECT_EQ(parsed.m_astrTokens[0], "@D");
  TheConsole().m_bCapture = true;
  CDialogCommand captured("_D 8000", 1);
  EXPECT_EQ(captured.m_astrTokens[0], "_D");
  EXPECT_EQ(TheConsole().m_strCapture, "");
  EXPECT_EQ(TheConsole().m_strConsole, "");
}

TEST_F(EchoTest, FreshCommandDefaults) {
  CDialogCommand command("X", 0);
  EXPECT_EQ(command.m_strFilter, "All files (*.*)|*.*||");
  EXPECT_EQ(command.m_strDefaultExt, "");
  EXPECT_EQ(command.m_nFurthestToken, 0);
  EXPECT_EQ(command.m_nErrorCode, 0);
  // The line has one token, so index 1 lies past its end and gives the missing-parameter code with
  // "<EOL>". Index 0 exists, so the second call replaces both values and names the token.
  command.SetParamError(1);
  EXPECT_EQ(command.m_nErrorCode, 21052);
  EXPECT_EQ(command.m_strErrorParam, "<EOL>");
  command.SetParamError(0);
  EXPECT_EQ(command.m_nErrorCode, 21051);
  EXPECT_EQ(command.m_strErrorParam, "X");
}

}  // namespace
