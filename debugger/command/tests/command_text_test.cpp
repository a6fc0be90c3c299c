/*
 * Checks how command text is split at backquotes and how outside text, such as a path, is quoted
 * to come through that processing unchanged. QuoteCommandToken is tested as the inverse of three
 * passes in a fixed order: splitting, macro expansion and tokenizing. The last test sends a quoted
 * path through the real executor to a fake family. Code pages matter throughout, because a byte
 * that is a backquote or backslash in 1252 can be the second half of a character in 932.
 */
#include "debugger/command/command_text.h"

#include <gtest/gtest.h>

#include "debugger/command/executor.h"
#include "debugger/command/tests/command_fakes.h"
#include "debugger/command/tokenizer.h"

namespace {

using Parts = std::vector<std::string_view>;

// Empty parts are kept, so a line of n splitting backquotes gives n + 1 parts. The last two rows
// use the same bytes: in 932 the 0x60 belongs to the character before it, giving two parts, while
// in 1252 it splits as well, giving three.
TEST(SplitCommandLine, Table) {
  struct Case {
    std::string text;
    Parts parts;
    int code_page = 1252;
  };
  const Case cases[] = {
      {"D 8000", {"D 8000"}},
      {"A`B`C", {"A", "B", "C"}},
      {"A \"x`y\"", {"A \"x", "y\""}},  // quotes do not protect
      {"`A`", {"", "A", ""}},
      {"A $` B", {"A $` B"}},     // an escaped backquote
      {"A $$`B", {"A $$", "B"}},  // "$$" is a dollar, then a split
      {"A $1`B", {"A $1", "B"}},
      {"A$", {"A$"}},
      {"\x83\x60`B", {"\x83\x60", "B"}, 932},  // a trail byte 0x60 never splits
      {"\x83\x60`B", {"\x83", "", "B"}, 1252},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.text, c.code_page), c.parts) << c.text;
}

// Quoting, then the executor's three passes, must give the text back as one
// token.
std::vector<std::string> RoundTrip(std::string_view text, int code_page) {
  // The words on both sides of the token show whether the quoted text broke apart or swallowed its
  // neighbour. The passes run in the executor's order, and the parts are only views, so `line` has
  // to stay alive until they are tokenized.
  std::string token;
  EXPECT_TRUE(QuoteCommandToken(text, code_page, token)) << text;
  std::string line = "LOAD " + token + " NOMSG";
  std::vector<std::string_view> parts = SplitCommandLine(line, code_page);
  EXPECT_EQ(parts.size(), 1u) << line;
  return TokenizeCommandText(ExpandCommandMacros(parts[0], code_page), code_page);
}

class QuoteTest : public CommandTest {};

TEST_F(QuoteTest, OutsideTextSurvivesAsOneToken) {
  // The texts hold what the passes would otherwise act on: backquotes, batch arguments, quotes,
  // separators and trailing backslashes. The empty text must still come back as a token of its
  // own.
  const std::string texts[] = {
      "/home/u/prog.elf",
      "/home/u/my prog`!rm -rf x`$1$C\"q\".elf",
      "a;b,c",
      "back\\slash\\",
      "\\\"",
      "ends in \\\\",
      "",
      "$",
      "@lead",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(RoundTrip(text, 1252), (std::vector<std::string>{"LOAD", text, "NOMSG"})) << text;
  }
  // In CP932 a trail byte 0x5C or 0x60 is part of its character.
  for (const std::string text : {"\x95\x5C", "dir\x95\x5C/f\x83\x60.elf", "\x95\x5C\"x"}) {
    EXPECT_EQ(RoundTrip(text, 932), (std::vector<std::string>{"LOAD", text, "NOMSG"})) << text;
  }
}

TEST_F(QuoteTest, TextNoTokenCanCarryIsRefused) {
  // Control characters, a trailing blank and half a double-byte character are refused rather than
  // altered. Byte 0x95 is incomplete in 932 but a full character in 1252, so there it passes. The
  // error text is optional.
  std::string token, error;
  EXPECT_FALSE(QuoteCommandToken("a\nb", 1252, token, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(QuoteCommandToken("tab\there", 1252, token));
  EXPECT_FALSE(QuoteCommandToken("blank ", 1252, token));
  EXPECT_FALSE(QuoteCommandToken("half\x95", 932, token));
  EXPECT_TRUE(QuoteCommandToken("half\x95", 1252, token));
}

TEST_F(QuoteTest, QuotedPathRunsOneCommandAndNothingElse) {
  FakeFamily loader("other", recorder);
  loader.patterns = {"LOAD"};
  CommandEnv().families[kFamilyOther] = &loader;
  // Argument 1 has a value, so a `$1` left unescaped would turn into ARG1 and the comparison of
  // the path would fail.
  batch.args = {"ARG1"};
  std::string path = "/tmp/odd `Q` $1 \"x\".elf";
  std::string token;
  ASSERT_TRUE(QuoteCommandToken(path, token));
  ExecuteCommandF("+LOAD %s", token.c_str());
  ASSERT_EQ(loader.taken.size(), 1u);
  EXPECT_EQ(loader.taken[0], (std::vector<std::string>{"LOAD", path}));
  // A single log entry proves that the backquotes in the path started no second command.
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"family other"}));
  EXPECT_TRUE(ui.dialogs.empty());
}

}  // namespace
