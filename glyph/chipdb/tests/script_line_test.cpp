// The shared script tokenizer, the line loop and the version gate.
#include <gtest/gtest.h>

#include "glyph/chipdb/script_line.h"
#include "glyph/chipdb/script_reader.h"

namespace {

using chipdb::SplitScriptLine;

TEST(SplitScriptLine, TokenTable) {
  struct Case {
    std::string line;
    std::vector<std::string> tokens;
  } cases[] = {
      {"", {}},
      {" \t\r\x01 ", {}},
      {"version V2.10", {"VERSION", "V2.10"}},
      {"Description \"Small Chip\"", {"DESCRIPTION", "Small Chip"}},
      {"id \"\" x", {"ID", "", "X"}},                       // "" is an empty token
      {"a\"b\"c", {"A\"B\"C"}},                              // a quote inside a bare token
      {"key \"open to end", {"KEY", "open to end"}},         // an unclosed quote
      {"x\"y z\"w", {"X\"Y", "Z\"W"}},
      {"\"a\"\"b\"", {"a", "b"}},                            // no escape for quotes
      {"k \xe4\xb8\xad abc", {"K", "\xe4\xb8\xad", "ABC"}},  // bytes from 0x80 are token bytes
      {"VERSION V2.10 ; note", {"VERSION", "V2.10", ";", "NOTE"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> tokens{"stale"};
    EXPECT_EQ(SplitScriptLine(c.line, tokens), c.tokens.size()) << c.line;
    EXPECT_EQ(tokens, c.tokens) << c.line;
  }
}

TEST(ReadScriptText, SkipsCommentsCountsEveryLineAndKeepsTheFirstBadOne) {
  std::vector<std::vector<std::string>> seen;
  auto result = chipdb::ReadScriptText(
      "good\r\n\n; comment\n  ;also\nbad\r\ngood\nbad\n", [&](const auto& tokens) {
        seen.push_back(tokens);
        return tokens[0] == "GOOD";
      });
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.first_bad_line, 5);
  EXPECT_EQ(seen.size(), 4u);  // reading goes on after a bad line
}

TEST(ReadScriptFile, MissingFileIsNotOpened) {
  bool called = false;
  auto result = chipdb::ReadScriptFile("/nonexistent/dir/x.zcd", [&](const auto&) {
    called = true;
    return true;
  });
  EXPECT_FALSE(result.opened);
  EXPECT_FALSE(called);
}

TEST(VersionGate, ComparesByteWiseAgainstTheBlankEndedConstant) {
  EXPECT_FALSE(chipdb::VersionGateRefuses("V2.07", "V2.07 "));
  EXPECT_FALSE(chipdb::VersionGateRefuses("V2.07 ", "V2.07 "));
  EXPECT_FALSE(chipdb::VersionGateRefuses("V0.00", "V2.07 "));
  EXPECT_TRUE(chipdb::VersionGateRefuses("V2.08", "V2.07 "));
  EXPECT_TRUE(chipdb::VersionGateRefuses("V2.07A", "V2.07 "));
  EXPECT_TRUE(chipdb::VersionGateRefuses("V2.07  ", "V2.07 "));
  EXPECT_TRUE(chipdb::VersionGateRefuses("v2.00", "V2.07 "));  // lower case sorts above
}

}  // namespace
