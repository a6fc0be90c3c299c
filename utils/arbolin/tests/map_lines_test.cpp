// The map's line kinds and groups against the reader's patterns tried on the
// whole line, over random lines made of what the patterns look for, and the
// same in the Japanese code page, where a trail byte may be a '\' or a '|'.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ide/regex/myreg.h"
#include "platform/codepage.h"
#include "utils/arbolin/map_lines.h"

namespace arbolin {
namespace {

struct WholeLinePatterns {
  WholeLinePatterns() {
    for (int kind = kSectionTitle; kind < kLineKinds; ++kind)
      handles[kind] = MyRegCompile(LinePattern(kind), true);
    odd = MyRegCompile(kOddDefinitionPattern, true);
  }
  ~WholeLinePatterns() {
    for (MYREG* h : handles) MyRegFree(h);
    MyRegFree(odd);
  }
  int Kind(std::string_view line) const {
    for (int kind = kSectionTitle; kind < kLineKinds; ++kind)
      if (MyRegSearch(0, handles[kind], line, nullptr)) return kind;
    return kOther;
  }
  MYREG* handles[kLineKinds] = {};
  MYREG* odd = nullptr;
};

// Pieces that make the patterns' choices: symbols, blanks, separators, the
// extensions, brackets, refused characters, and long runs.
std::string RandomLine(std::mt19937& random, bool japanese) {
  static const char* const kPieces[] = {
      "f", "_x1", " ", "  ", "/", "\\", ":", "lib", ".a", ".o", ".A", ".c", ".abcd", "(",
      ")", "m.o)", ".a(", "*", "|", "\"", "?", "<", "D", "$", "@@V", ".", "-"};
  static const char* const kJapanese[] = {"\x83\x5c", "\x83\x7c", "\x81\x40"};  // trail '\', '|'
  std::string line;
  const int pieces = std::uniform_int_distribution<int>(0, 14)(random);
  for (int i = 0; i < pieces; ++i) {
    if (japanese && std::uniform_int_distribution<int>(0, 5)(random) == 0)
      line += kJapanese[std::uniform_int_distribution<size_t>(0, 2)(random)];
    else
      line += kPieces[std::uniform_int_distribution<size_t>(0, std::size(kPieces) - 1)(random)];
  }
  if (std::uniform_int_distribution<int>(0, 9)(random) == 0)
    line.insert(std::uniform_int_distribution<size_t>(0, line.size())(random),
                std::string(std::uniform_int_distribution<size_t>(1, 300)(random), 'q'));
  return line;
}

void ExpectSameAsWholeLine(bool japanese, uint32_t seed) {
  const WholeLinePatterns whole;
  MapLines lines;
  std::mt19937 random(seed);
  for (int n = 0; n < 20000; ++n) {
    const std::string line = RandomLine(random, japanese);
    const int kind = whole.Kind(line);
    ASSERT_EQ(lines.Kind(line), kind) << "line: \"" << line << "\"";
    EXPECT_EQ(lines.OddDefinition(line), MyRegSearch(0, whole.odd, line, nullptr))
        << "line: \"" << line << "\"";
    lines.Kind(line);
    for (int group = 0; kind != kOther && group <= 4; ++group) {
      std::string expected;
      MyRegSearch(group, whole.handles[kind], line, &expected);
      EXPECT_EQ(lines.Group(group), expected) << "group " << group << " of \"" << line << "\"";
    }
  }
}

TEST(MapLines, KindsAndGroupsAreThoseOfThePatternsOnTheWholeLine) {
  ExpectSameAsWholeLine(false, 71);
}

TEST(MapLines, KindsAndGroupsFollowTheJapaneseCodePagesLeadBytes) {
  platform::SetAnsiCodePage(932);
  MyRegInit();
  ExpectSameAsWholeLine(true, 72);
  platform::SetAnsiCodePage(0);
  MyRegInit();
}

// Lines of the longest length the reader takes, each a worst case for a lazy
// prefix tried position by position: they are read, not hung on.
TEST(MapLines, LongestLinesAreClassified) {
  MapLines lines;
  const std::string run(8100, 'a');
  const std::string no_name = "sym " + run, object = no_name + "/b.o",
                    member = "   " + run + "/lib.a(m.o)", no_library = "   /" + run + "(m.o)";
  EXPECT_EQ(lines.Kind(no_name), kOther);
  EXPECT_EQ(lines.Kind(object), kObjectDefinition);
  EXPECT_TRUE(lines.Group(2) == run + "/b.o");
  EXPECT_EQ(lines.Kind(member), kMemberReference);
  EXPECT_TRUE(lines.Group(1) == run + "/lib.a");
  EXPECT_EQ(lines.Group(3), "m.o");
  EXPECT_EQ(lines.Kind(no_library), kOther);
}

}  // namespace
}  // namespace arbolin
