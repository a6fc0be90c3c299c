// The helpers of a check run: comment lines, the bit-reversal table and the
// case-insensitive order of REQUIREDTALIS.
#include <gtest/gtest.h>

#include "utils/talis2/rom_check.h"

namespace {

TEST(AddCommentWord, FortyCharacterLinesTenAtMost) {
  std::vector<std::string> lines;
  const std::string w19(19, 'a'), w20(20, 'b'), w40(40, 'c'), w41(41, 'd');
  talis2::AddCommentWord(lines, w19);
  talis2::AddCommentWord(lines, w20);  // 19 + 1 + 20 = 40 fits
  talis2::AddCommentWord(lines, "x");  // does not: a new line
  talis2::AddCommentWord(lines, w41);  // too long for any line: dropped
  talis2::AddCommentWord(lines, w40);
  EXPECT_EQ(lines, (std::vector<std::string>{w19 + " " + w20, "x", w40}));
  for (int i = 0; i < 20; ++i) talis2::AddCommentWord(lines, w40);
  EXPECT_EQ(lines.size(), 10u);
  lines.back() = "short";
  talis2::AddCommentWord(lines, "fits");  // the tenth line still takes what fits
  talis2::AddCommentWord(lines, w40);
  EXPECT_EQ(lines.back(), "short fits");
  EXPECT_EQ(lines.size(), 10u);
}

TEST(BitReversalTable, ExchangesMirroredBits) {
  const auto& t = talis2::BitReversalTable();
  EXPECT_EQ(t[0x01], 0x80);
  EXPECT_EQ(t[0x80], 0x01);
  EXPECT_EQ(t[0x12], 0x48);
  EXPECT_EQ(t[0xF0], 0x0F);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t[t[i]], i);
}

TEST(CompareNoCase, StricmpOrder) {
  EXPECT_EQ(talis2::CompareNoCase("2.21 ", "2.21 "), 0);
  EXPECT_GT(talis2::CompareNoCase("2.21 ", "2.21"), 0);
  EXPECT_LT(talis2::CompareNoCase("2.21 ", "2.21a"), 0);  // a blank sorts below a letter
  EXPECT_EQ(talis2::CompareNoCase("ABC", "abc"), 0);
  EXPECT_LT(talis2::CompareNoCase("2.21 ", "3"), 0);
}

}  // namespace
