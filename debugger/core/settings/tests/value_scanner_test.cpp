/*
 * Checks ValueScanner against the results expected of scanf-style formats: which texts convert,
 * where a number saturates, and how one failed step ends a chain of reads.
 */
#include "debugger/core/settings/value_scanner.h"

#include <gtest/gtest.h>

namespace {

TEST(ValueScanner, NumbersAsTheScanFunctionsReadThem) {
  // "-99999999999" in hexadecimal saturates to 0xFFFFFFFF and is then negated in 32 bits, which
  // gives 1.
  struct Case {
    const char* text;
    bool hex_ok;
    uint32_t hex;
    bool dec_ok;
    int dec;
  } cases[] = {
      {"1F", true, 0x1F, true, 1},
      {"  0x1f", true, 0x1F, true, 0},
      {"0xZ", true, 0, true, 0},  // "0" scans, the x stays
      {"-1", true, 0xFFFFFFFF, true, -1},
      {"+10", true, 0x10, true, 10},
      {"FFFFFFFFF", true, 0xFFFFFFFF, false, 0},  // saturates, never wraps
      {"99999999999", true, 0xFFFFFFFF, true, 2147483647},
      {"-99999999999", true, 1, true, -2147483647 - 1},
      {"", false, 0, false, 0},
      {"  ", false, 0, false, 0},
      {"-", false, 0, false, 0},
      {"g", false, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting from 0 lets the failing rows, which expect 0, show that the target was not touched.
    uint32_t h = 0;
    EXPECT_EQ(ValueScanner(c.text).Hex(h), c.hex_ok);
    EXPECT_EQ(h, c.hex);
    int d = 0;
    EXPECT_EQ(ValueScanner(c.text).Decimal(d), c.dec_ok);
    EXPECT_EQ(d, c.dec);
  }
}

TEST(ValueScanner, SeparatorsMatchExactlyAndStopTheScan) {
  uint32_t a = 7, b = 7, c = 7;
  ValueScanner s("10-20 /30");
  // Hex takes 10, '-' matches, Hex takes 20, then '/' meets the blank and the && chain ends.
  EXPECT_FALSE(s.Hex(a) && s.Literal('-') && s.Hex(b) && s.Literal('/') && s.Hex(c));
  EXPECT_EQ(a, 0x10u);
  EXPECT_EQ(b, 0x20u);
  EXPECT_EQ(c, 7u);  // a blank is not the '/' of the format: unchanged
  EXPECT_EQ(s.Fields(), 2);
  EXPECT_FALSE(s.Hex(c));  // a stopped scan stays stopped

  std::string word;
  ValueScanner w("7F00   FF\tABCDEFGHIJKLMNOPQ rest");
  EXPECT_TRUE(w.Hex(a) && w.Blanks() && w.Hex(b) && w.Blanks() && w.Word(word, 15));
  // The limit of 15 splits the word; the rest stays for the next read.
  EXPECT_EQ(word, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(w.Rest(), "PQ rest");
}

}  // namespace
