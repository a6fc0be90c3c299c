// The ROM check script tokenizer.
#include <gtest/gtest.h>

#include "utils/talis2/zrd_tokenizer.h"

namespace {

TEST(TokenizeZrdLine, TokenTable) {
  struct Case {
    std::string line;
    std::vector<std::string> tokens;
  } cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"; comment here", {";", "COMMENT", "HERE"}},
      {"text \"Keep  Case\"\tprint", {"TEXT", "Keep  Case", "PRINT"}},
      {"if 7F00-FF/12 mask", {"IF", "7F00-FF/12", "MASK"}},
      {"name \"open", {"NAME", "open"}},
      {"a\"b c\"", {"A\"B", "C\""}},
      {"end\r\n", {"END"}},
      {"one\x01two three", {"ONE"}},  // a control character ends the line
      {"x\vy", {"X"}},
      {"\"\" x", {"", "X"}},
  };
  for (const Case& c : cases) EXPECT_EQ(talis2::TokenizeZrdLine(c.line), c.tokens) << c.line;
  EXPECT_EQ(talis2::TokenizeZrdLine("; c"), (std::vector<std::string>{";", "C"}));
  // Only the first 4095 characters of a line are read.
  std::string longline = "TEXT " + std::string(5000, 'a');
  auto tokens = talis2::TokenizeZrdLine(longline);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[1].size(), 4090u);
}

}  // namespace
