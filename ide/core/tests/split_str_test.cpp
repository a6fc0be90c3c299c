/*
 * Runs one CSplitStr object through a table of texts and compares its token list with the expected
 * one: bare words come back in upper case, quoted and bracketed ones as written.
 */
#include "ide/core/split_str.h"

#include <gtest/gtest.h>

namespace ide {
namespace {

TEST(CSplitStrTest, TokenTable) {
  struct Case {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"", {}},
      {" \t\r\n", {}},
      {"#include \"Mixed Case.h\"", {"#INCLUDE", "Mixed Case.h"}},
      {"begin_source  file_Type .c", {"BEGIN_SOURCE", "FILE_TYPE", ".C"}},
      {"<angle text> x", {"angle text", "X"}},
      {"a\"b<c d", {"A\"B<C", "D"}},      // quotes and brackets inside a bare word
      {"key \"open to the end ", {"KEY", "open to the end "}},
      {"key <open", {"KEY", "open"}},
      {"\"\" x", {"", "X"}},
      {"\xe3\x81\x82" "abc", {"\xe3\x81\x82" "ABC"}},  // multi-byte characters unchanged
  };
  CSplitStr split;
  // Leaves tokens behind on purpose: the first case expects an empty list, so it fails if Split
  // adds to an earlier result.
  split.Split("stale tokens");
  for (const Case& c : cases) {
    split.Split(c.text);
    EXPECT_EQ(split.Tokens(), c.want) << c.text;
  }
}

}  // namespace
}  // namespace ide
