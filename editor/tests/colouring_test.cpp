// Assembler sources coloured as the suite's assembler reads them: comments
// after "//" and between "/*" and "*/", ';' between two statements, the
// instruction set's words, directives, literals and preprocessor lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/source_language.h"

namespace {

// One letter a byte: . default, c comment, b block comment, n number,
// s string, q character, i instruction, w register or directive, p
// preprocessor line.
std::string Letters(const std::string& styles) {
  static const char kLetters[] = ".cbnsqiwp";
  std::string out;
  for (char s : styles) out += kLetters[static_cast<int>(s)];
  return out;
}

std::string Colour(const std::string& text, bool in_block = false) {
  static const editor::AssemblerColouring colouring;
  std::string styles;
  colouring.Colour(text, in_block, styles);
  return Letters(styles);
}

TEST(AssemblerColouring, LineByLine) {
  struct Case {
    const char* text;
    const char* styles;
  };
  const Case cases[] = {
      // ';' separates statements: what follows it is the assembler's, no comment.
      {"mov r1, #1 ; ret", "iii.ww...n...iii"},
      {"nop; nop // two", "iii..iii.cccccc"},
      {"Font_A: ; nop", "..........iii"},
      {"\tdb\t0a5h,03ch", "....nnnn.nnnn"},
      // A ';' inside a string or a character is no separator.
      {".string \"a;b\" ; nop", "wwwwwww.sssss...iii"},
      {"mov r0, #';'", "iii.ww...qqq"},
      {"// a note ; still", "ccccccccccccccccc"},
      // Directives with their dot; a dot alone, or before other words, is not one.
      {".text", "wwwww"},
      {".size _start, . - _start", "wwwww..................."},
      {"MOV.B r2, #0x12", "iii...ww...nnnn"},
      // A directive that starts with a digit is still one; another dotted number is not.
      {".2byte 1", "wwwwww.n"},
      {".4byte 0x8000", "wwwwww.nnnnnn"},
      {"\t.8byte 2b-1b", ".wwwwww.nn.nn"},
      {".3byte 1", ".nnnnn.n"},
      // Words are compared without regard to case; a label is no word.
      {"CallF add_step", "iiiii........."},
      {"1: bnz r1, #0, 1b", "n..iii.ww...n..nn"},
      // A '#' line is the preprocessor's up to a comment on it; a '#' later is an immediate.
      {"#include \"a;b.inc\" // x", "pppppppppppppppppppcccc"},
      {"  #define COUNT 6 ; six", "..ppppppppppppppppppppp"},
      {"\"open", "sssss"},
      {"'\\n' 'a", "qqqq.qq"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Colour(c.text), c.styles) << c.text;
  }
}

TEST(AssemblerColouring, BlockCommentsRunOverLines) {
  static const editor::AssemblerColouring colouring;
  std::string styles;
  std::vector<uint8_t> ends;
  // Opened on the first line, closed on the third; CR LF is one line end.
  const std::string text = "nop /* one\r\ntwo ; x\r\nthree */ ret\r\n";
  EXPECT_FALSE(colouring.Colour(text, false, styles, &ends));
  EXPECT_EQ(ends, (std::vector<uint8_t>{1, 1, 0}));
  EXPECT_EQ(Letters(styles), "iii.bbbbbbbbbbbbbbbbbbbbbbbbb.iii..");
  // Taken up again in the middle, the open comment is carried in.
  EXPECT_EQ(Colour("three */ ret", true), "bbbbbbbb.iii");
  EXPECT_EQ(Colour("never closed\n", true), "bbbbbbbbbbbbb");
  // A lone CR ends a line too: the "//" comment stops there.
  ends.clear();
  EXPECT_FALSE(colouring.Colour("// a\rret", false, styles, &ends));
  EXPECT_EQ(Letters(styles), "cccc.iii");
  EXPECT_EQ(ends.size(), 1u);
}

}  // namespace
