#include "ide/regex/myreg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/codepage.h"

namespace {

// Picks the encoding of a code page for one test and restores the locale's.
class CodePageScope {
 public:
  explicit CodePageScope(int code_page) {
    platform::SetAnsiCodePage(code_page);
    MyRegInit();
  }
  ~CodePageScope() {
    platform::SetAnsiCodePage(0);
    MyRegInit();
  }
};

std::string Group(int group, MYREG* handle, const char* text, int size = -1) {
  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  if (!MyRegSearch(group, handle, text, buffer, size)) return "<no>";
  return buffer;
}

TEST(MyRegHandles, RefusesNullBadAndFreedHandles) {
  EXPECT_EQ(MyRegCompile(nullptr, false), nullptr);
  EXPECT_EQ(MyRegCompile("(unclosed", false), nullptr);
  EXPECT_EQ(MyRegCompile("[z-a]", true), nullptr);
  EXPECT_FALSE(MyRegFree(nullptr));
  EXPECT_FALSE(MyRegSearch(0, nullptr, "a", nullptr, 0));

  MYREG* h = MyRegCompile("a", false);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(MyRegSearch(0, h, static_cast<const char*>(nullptr), nullptr, 0));
  EXPECT_TRUE(MyRegFree(h));
  // The block is gone: the second free and any search are refused.
  EXPECT_FALSE(MyRegFree(h));
  EXPECT_FALSE(MyRegSearch(0, h, "a", nullptr, 0));

  // A block that merely carries the tag was never compiled here.
  alignas(MYREG*) char foreign[64] = "MYREG";
  EXPECT_FALSE(MyRegFree(reinterpret_cast<MYREG*>(foreign)));
}

TEST(MyRegHandles, LiveListSurvivesFreesInAnyOrderAndCleanup) {
  MYREG* a = MyRegCompile("a", false);
  MYREG* b = MyRegCompile("b", false);
  MYREG* c = MyRegCompile("c", false);
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(MyRegFree(b));  // middle of the list
  EXPECT_TRUE(MyRegSearch(0, a, "xa", nullptr, 0));
  EXPECT_TRUE(MyRegSearch(0, c, "xc", nullptr, 0));
  EXPECT_TRUE(MyRegFree(c));  // head of the list
  EXPECT_TRUE(MyRegSearch(0, a, "a", nullptr, 0));
  MYREG* d = MyRegCompile("d", false);
  ASSERT_NE(d, nullptr);

  MyRegCleanup();
  EXPECT_FALSE(MyRegFree(a));
  EXPECT_FALSE(MyRegSearch(0, d, "d", nullptr, 0));

  // The library starts again for patterns compiled after a cleanup.
  MyRegInit();
  MYREG* e = MyRegCompile("e+", false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Group(0, e, "xeee"), "eee");
  EXPECT_TRUE(MyRegFree(e));
}

TEST(MyRegSearch, GroupsCutsAndMatchTests) {
  MYREG* alt = MyRegCompile("(a)|(b)", false);
  ASSERT_NE(alt, nullptr);
  // Group 2 took no part in the match: true with an empty text.
  EXPECT_EQ(Group(2, alt, "a"), "");
  EXPECT_EQ(Group(1, alt, "a"), "a");
  EXPECT_EQ(Group(3, alt, "a"), "<no>");
  EXPECT_EQ(Group(0, alt, "c"), "<no>");
  MyRegFree(alt);

  MYREG* word = MyRegCompile("=([0-9]+)", false);
  ASSERT_NE(word, nullptr);
  struct Case {
    int group, size;
    const char* expected;
  } cases[] = {
      {1, 4, "012"},             // cut to size - 1
      {1, 11, "0123456789"},     // exactly enough room
      {1, -1, "0123456789"},     // text length + 10
      {-1, -1, "=0123456789"},   // the default group is the whole match
      {1, 1, ""},                // room for the terminator only
  };
  for (const auto& c : cases)
    EXPECT_EQ(Group(c.group, word, "x=0123456789y", c.size), c.expected) << c.size;
  // No buffer: a pure match test.
  EXPECT_TRUE(MyRegSearch(1, word, "=5", nullptr, 0));
  // Size 0 leaves no room: the buffer stays untouched.
  char untouched[4] = "abc";
  EXPECT_TRUE(MyRegSearch(1, word, "=5", untouched, 0));
  EXPECT_STREQ(untouched, "abc");

  std::string out = "old";
  EXPECT_TRUE(MyRegSearch(1, word, std::string_view("=42"), &out));
  EXPECT_EQ(out, "42");
  EXPECT_FALSE(MyRegSearch(1, word, std::string_view("=x"), &out));
  MyRegFree(word);
}

TEST(MyRegSearch, RubySyntaxAndCase) {
  MYREG* exact = MyRegCompile("^(\\h{1,6})-(\\h{1,6})$", false);
  MYREG* folded = MyRegCompile("^(\\h{1,6})-(\\h{1,6})$", true);
  MYREG* word = MyRegCompile("^yes$", true);
  ASSERT_TRUE(exact && folded && word);
  EXPECT_EQ(Group(2, exact, "100-1fF"), "1fF");
  EXPECT_EQ(Group(0, exact, "100-1fFFFFF"), "<no>");
  EXPECT_EQ(Group(0, exact, "100-1g"), "<no>");
  EXPECT_TRUE(MyRegSearch(0, word, "YeS", nullptr, 0));
  EXPECT_FALSE(MyRegSearch(0, word, "yess", nullptr, 0));
  MYREG* plain = MyRegCompile("^yes$", false);
  EXPECT_FALSE(MyRegSearch(0, plain, "YES", nullptr, 0));
  for (MYREG* h : {exact, folded, word, plain}) EXPECT_TRUE(MyRegFree(h));
}

TEST(MyRegSearch, FindGivesTheWholeMatchsOffsets) {
  MYREG* h = MyRegCompile("b+c", false);
  ASSERT_TRUE(h);
  size_t begin = 0, end = 0;
  const std::string text("a\0bbc d", 8);  // NUL bytes are text too
  EXPECT_TRUE(MyRegFind(h, text, &begin, &end));
  EXPECT_EQ(begin, 2u);
  EXPECT_EQ(end, 5u);
  EXPECT_FALSE(MyRegFind(h, "abd", &begin, &end));
  MyRegFree(h);
  EXPECT_FALSE(MyRegFind(h, text, &begin, &end));  // a freed handle finds nothing
}

TEST(MyRegEncoding, PickedFromTheAnsiCodePage) {
  struct Case {
    int code_page;
    const char* name;
  } cases[] = {{932, "Shift_JIS"}, {936, "GB18030"}, {949, "EUC-KR"},   {950, "BIG5"},
               {65001, "US-ASCII"}, {1252, "US-ASCII"}, {437, "US-ASCII"}};
  for (const auto& c : cases) {
    CodePageScope scope(c.code_page);
    EXPECT_STREQ(MyRegEncodingName(), c.name) << c.code_page;
  }
}

TEST(MyRegEncoding, DoubleByteCharactersInCodePage932) {
  CodePageScope scope(932);
  // "\x83\x41" is one character; its trail byte is not a letter of its own.
  MYREG* one = MyRegCompile("^.$", false);
  MYREG* letter = MyRegCompile("a", true);
  MYREG* kana = MyRegCompile("\x83\x41", false);
  ASSERT_TRUE(one && letter && kana);
  EXPECT_TRUE(MyRegSearch(0, one, "\x83\x41", nullptr, 0));
  EXPECT_FALSE(MyRegSearch(0, letter, "\x83\x61", nullptr, 0));
  EXPECT_FALSE(MyRegSearch(0, kana, "\x83\x83\x41", nullptr, 0));
  EXPECT_TRUE(MyRegSearch(0, kana, "x\x83\x41", nullptr, 0));
  for (MYREG* h : {one, letter, kana}) MyRegFree(h);
}

TEST(MyRegEncoding, BytesAboveAsciiInSingleByteCodePages) {
  for (int code_page : {1252, 65001}) {
    CodePageScope scope(code_page);
    // Byte-wise: a pattern with a byte above 127 compiles and matches it.
    MYREG* high = MyRegCompile("caf\xE9", false);
    MYREG* one = MyRegCompile("^.$", false);
    MYREG* letter = MyRegCompile("a", true);
    ASSERT_TRUE(high && one && letter) << code_page;
    EXPECT_TRUE(MyRegSearch(0, high, "un caf\xE9", nullptr, 0));
    EXPECT_TRUE(MyRegSearch(0, one, "\xE9", nullptr, 0));
    EXPECT_FALSE(MyRegSearch(0, one, "\xC3\xA9", nullptr, 0));  // two characters here
    EXPECT_TRUE(MyRegSearch(0, letter, "\x83\x61", nullptr, 0));
    for (MYREG* h : {high, one, letter}) MyRegFree(h);
  }
}

}  // namespace
