// The option, size and blank keywords of the ROM check scripts, the
// keyword table rules and the address expressions.
#include <gtest/gtest.h>

#include "utils/talis2/tests/zrd_test_support.h"

namespace {

using talis2::RomCheck;
using talis2_test::Exec;

// An image with an option area of 0x40 bytes at 0x7F00.
class ZrdKeywords : public ::testing::Test {
 protected:
  // OPT_POS has to run before OPT_SIZE, which copies the bytes at the current position into
  // option_data.
  void SetUp() override {
    // Each byte equals the low byte of its address, so option offset 0x10 starts out as 0x10 and
    // no byte of the area is 0xFF.
    for (uint32_t a = 0x7F00; a < 0x7F40; ++a) rc.image[a] = static_cast<uint8_t>(a & 0xFF);
    ASSERT_EQ(Exec(rc, "OPT_POS 7F00").result, 1);
    ASSERT_EQ(Exec(rc, "OPT_SIZE 40").result, 1);
  }
  // Writes the image and the copy together, because OPT_SIZE has already run and a change to the
  // image alone would not reach option_data.
  void SetOption(uint32_t offset, uint8_t byte) {
    rc.image[0x7F00 + offset] = byte;
    rc.option_data[offset] = byte;
  }
  RomCheck rc;
};

// Result 1 lets the run go on and 0 refuses the line. Argument counts are checked against the
// table before a handler runs, so "version" fails with none and "version 1 2" with two, while
// "type rom" passes the count and is refused by its handler.
TEST_F(ZrdKeywords, TableRulesSkippingAndArgumentCounts) {
  struct Case {
    const char* line;
    int result;
  } cases[] = {
      {"", 1},           {"   ", 1},         {"; note", 1},       {";x y", 1},
      {"NOSUCH", 0},     {"version", 0},     {"version 1 2", 0},  {"select_begin x", 0},
      {"hex_size", 0},   {"hex_size 0 0 0", 0}, {"type otp", 1},  {"type rom", 0},
      {"if", 0},         {"if foo", 0},      {"Rom_Size 100001", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Exec(rc, c.line).result, c.result) << c.line;
  EXPECT_EQ(rc.rom_kind, talis2::kRomOtp);
  std::string many = "TEXT";
  for (int i = 0; i < 64; ++i) many += " x";
  EXPECT_EQ(Exec(rc, many).result, 0);  // 65 tokens
}

// One state goes through all the lines, so each expectation depends on the lines before it. The
// byte 0x5A at 0x100 decides the image conditions: masked with 0x0F it gives 0x0A, with 0xF0 it
// gives 0x50.
TEST_F(ZrdKeywords, IfSkipsToEndifAndDoesNotNest) {
  rc.rom_kind = talis2::kRomFlash;
  rc.image[0x100] = 0x5A;
  EXPECT_EQ(Exec(rc, "IF OTP").result, 1);
  EXPECT_FALSE(rc.skip);  // OTP holds for a flash chip
  EXPECT_EQ(Exec(rc, "IF FLASH 100-FF/5A").result, 1);
  EXPECT_FALSE(rc.skip);
  EXPECT_EQ(Exec(rc, "IF MASK 100-FF/5A").result, 1);
  EXPECT_TRUE(rc.skip);
  EXPECT_EQ(Exec(rc, "TEXT skipped").result, 1);
  EXPECT_EQ(Exec(rc, "END").result, 1);  // END is skipped too
  EXPECT_EQ(Exec(rc, "REQUIREDTALIS 9 9").result, 1);  // counts are not checked while skipping
  EXPECT_EQ(Exec(rc, "IF 100-0F/0A").result, 1);       // evaluated again inside the region
  EXPECT_FALSE(rc.skip);
  EXPECT_EQ(Exec(rc, "IF 100-F0/00").result, 1);
  EXPECT_TRUE(rc.skip);
  EXPECT_EQ(Exec(rc, "ENDIF whatever").result, 1);
  EXPECT_FALSE(rc.skip);
  EXPECT_EQ(Exec(rc, "IF 100000-FF/00").result, 0);  // outside the image
  // TEXT would have added a line, so the empty report shows that its handler did not run.
  EXPECT_TRUE(rc.report.Bytes().empty());
}

// opt_pos2 differs from the 0x7F00 of SetUp to show which position the name OPT_POS stands for:
// the second one, 0x8000. Offsets are hex, so ROM_END+10 is 0x10000 + 0x10.
TEST_F(ZrdKeywords, AddressExpressions) {
  rc.rom_size = 0x10000;
  rc.opt_pos2 = 0x8000;
  struct Case {
    const char* text;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"ROM_END", true, 0x10000},   {"ROM_END+10", true, 0x10010}, {"ROM_END-1", true, 0xFFFF},
      {"OPT_POS", true, 0x8000},    {"OPT_POS+2", true, 0x8002},   {"OPT_POS-100", true, 0x7F00},
      {"7f00", true, 0x7F00},       {"ROM_ENDX", false, 0},        {"XYZ", false, 0},
  };
  for (const auto& c : cases) {
    uint32_t value = 0;
    EXPECT_EQ(talis2::ParseZrdAddress(rc, c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// Sizes are matched as hex but used as decimal kilobytes: byte 0x64 matches "64" and gives 64 *
// 1024 = 65536.
TEST_F(ZrdKeywords, GetRomSizeForms) {
  SetOption(0x1F, 0x64);
  EXPECT_EQ(Exec(rc, "GET_ROM_SIZE 1F 32 64").result, 1);
  EXPECT_EQ(rc.rom_size, 65536u);
  SetOption(0x1F, 0x48);
  auto o = Exec(rc, "GET_ROM_SIZE 1F 32 64");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.message, "ROM size illegal[7F1F]\n");
  // The two-byte forms read the high byte first, here 0x0096, and GET_ROM_SIZE3 adds 32 KB to the
  // size it matched.
  SetOption(0x10, 0x00);
  SetOption(0x11, 0x96);
  EXPECT_EQ(Exec(rc, "GET_ROM_SIZE3 10 64 96").result, 1);
  EXPECT_EQ(rc.rom_size, (96u + 32) * 1024);
  SetOption(0x10, 0x01);
  SetOption(0x11, 0x28);
  EXPECT_EQ(Exec(rc, "GET_ROM_SIZE2 10 128").result, 1);
  EXPECT_EQ(rc.rom_size, 128u * 1024);
  EXPECT_EQ(Exec(rc, "GET_ROM_SIZE 10000 64").result, 0);  // beyond the option data
  SetOption(0x12, 0x99);
  EXPECT_EQ(Exec(rc, "GET_ROM_SIZE 12 99").result, 1);
  SetOption(0x12, 0x20);
  SetOption(0x13, 0x00);
  EXPECT_EQ(Exec(rc, "GET_ROM_SIZE2 12 2000").result, 0);  // 2000 KB does not fit the image
}

TEST_F(ZrdKeywords, OptionConditionsAndTheirMessages) {
  SetOption(0x05, 0x3C);
  SetOption(0x06, 0x00);
  EXPECT_EQ(Exec(rc, "ID_VALUE 5-F0/30").result, 1);
  EXPECT_EQ(Exec(rc, "ID_VALUE 6-FF/12").result, 1);  // a zero byte passes
  auto o = Exec(rc, "ID_VALUE 5-FF/30");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.message, "Chip fix data missmatch [7F05]:3C");
  o = Exec(rc, "RAM_VALUE 5-0F/00");
  EXPECT_EQ(o.message, "RAM size data is not correct [7F05]:3C");

  // The pairs apply to successive bytes: 0x3C under F0 is 30 at offset 5, then 00 at offset 6.
  EXPECT_EQ(Exec(rc, "FIX_DATA 0005-F0/30-FF/00").result, 1);
  o = Exec(rc, "FIX_DATA 0005-FF/3C-FF/01");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.message, "Option fix data illegal : address [7F06] 00-01");
  EXPECT_EQ(Exec(rc, "FIX_DATA 005-FF/3C").result, 0);
  EXPECT_EQ(Exec(rc, "FIX_DATA 0005-FF").result, 0);

  // Of the two SELECT lines just the first holds in full, which leaves the counter at the 1 that
  // SELECT_END asks for.
  EXPECT_EQ(Exec(rc, "SELECT_BEGIN").result, 1);
  EXPECT_EQ(Exec(rc, "SELECT 5-FF/3C 6-FF/00").result, 1);
  EXPECT_EQ(Exec(rc, "SELECT 5-FF/00").result, 1);
  EXPECT_EQ(Exec(rc, "SELECT_END \"Clock select\"").result, 1);
  // SELECT_END does not reset the counter, so without a new SELECT_BEGIN this match raises it to
  // 2. The message lists the addresses of this last SELECT alone.
  EXPECT_EQ(Exec(rc, "SELECT 6-FF/00").result, 1);
  o = Exec(rc, "SELECT_END \"Clock select\"");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.message, "Clock select[7F06]\n");
  EXPECT_EQ(Exec(rc, "SELECT nonsense").result, 0);

  EXPECT_EQ(Exec(rc, "INVALID_COMBINATION \"Bad pair\" 5-FF/3C 6-FF/01").result, 1);
  o = Exec(rc, "INVALID_COMBINATION \"Bad pair\" 5-FF/3C 6-FF/00");
  EXPECT_EQ(o.message, "Bad pair[7F05/7F06]");
}

TEST_F(ZrdKeywords, SecondOptionAreaAndVersion) {
  // The u32 at option offset 0x20 points to a second area at 0x9000.
  SetOption(0x20, 0x00);
  SetOption(0x21, 0x90);
  SetOption(0x22, 0x00);
  SetOption(0x23, 0x00);
  rc.image[0x9000] = 0x12;
  rc.image[0x9001] = 0x3A;
  EXPECT_EQ(Exec(rc, "OPT_POS2 20").result, 1);
  EXPECT_EQ(rc.opt_pos2, 0x9000u);
  // The second area is appended to the copy behind the 0x40 bytes of the first, so option offset
  // 0x41 maps to image address 0x9001.
  EXPECT_EQ(Exec(rc, "OPT_SIZE2 2").result, 1);
  EXPECT_EQ(rc.option_data[0x40], 0x12);
  EXPECT_EQ(rc.OptionAddress(0x41), 0x9001u);
  EXPECT_EQ(Exec(rc, "GET_VERSION 40").result, 1);
  EXPECT_EQ(rc.opt_version, "1.23A");
  rc.option_data[0x41] = 0x30;
  EXPECT_EQ(Exec(rc, "GET_VERSION 40").result, 1);
  EXPECT_EQ(rc.opt_version, "1.23 ");
  EXPECT_EQ(Exec(rc, "OPT_SIZE2 FFC1").result, 0);  // 0x40 + 0xFFC1 > 64 KB
  EXPECT_EQ(Exec(rc, "OPT_SIZE 10001").result, 0);
  // OPT_POS takes the position as it is; the size line that follows checks where the area ends.
  EXPECT_EQ(Exec(rc, "OPT_POS FFFFF").result, 1);
  EXPECT_EQ(Exec(rc, "OPT_SIZE 2").result, 0);  // the area would end past 1 MB
  // Four bytes from 0xFFFD would end at 0x10001, one past the 64 KB of option data.
  EXPECT_EQ(Exec(rc, "OPT_POS2 FFFD").result, 0);
}

TEST_F(ZrdKeywords, BlankCheckJumpsOverTheOptionAreas) {
  rc.blank = 0xFF;
  EXPECT_EQ(Exec(rc, "BLANK_CHECK 7E00 8000").result, 1);  // the area is jumped over
  auto o = Exec(rc, "BLANK_CHECK 7F10 8000");              // starts inside it
  EXPECT_EQ(o.code, 4);
  EXPECT_EQ(o.message, "Nonuse data(FF) check error: address=0x07F10\n");
  EXPECT_EQ(Exec(rc, "BLANK_CHECK 9000 8000").result, 1);  // start above end
  EXPECT_EQ(Exec(rc, "BLANK_DATA 100").result, 0);
  EXPECT_EQ(Exec(rc, "BLANK_DATA 0").result, 1);
  o = Exec(rc, "BLANK_CHECK 0 10");
  EXPECT_EQ(o.message, "Nonuse data(00) check error: address=0x00000\n");
  // The end address is inclusive, so 0x100000, one past the last image byte, is refused.
  EXPECT_EQ(Exec(rc, "BLANK_CHECK FFFF0 100000").result, 0);
}

TEST_F(ZrdKeywords, HexSizeAndVersionGate) {
  // With bytes 0 to 0x7FFF marked as written, 8000 is the exact size: 8001 fails on the first
  // missing byte and 4000 on the first one too many.
  std::fill(rc.written.begin(), rc.written.begin() + 0x8000, 1);
  EXPECT_EQ(Exec(rc, "HEX_SIZE 8000").result, 1);
  auto o = Exec(rc, "HEX_SIZE 8001");
  EXPECT_EQ(o.code, 5);
  EXPECT_EQ(o.message, "08000 data missing\n");
  o = Exec(rc, "HEX_SIZE 4000");
  EXPECT_EQ(o.message, "04000 exceed address\n");
  // With a second argument the addresses from 0x4000 to 0x7FFF may be written or not.
  EXPECT_EQ(Exec(rc, "HEX_SIZE 4000 8000").result, 1);
  EXPECT_EQ(Exec(rc, "HEX_SIZE 100001").result, 0);

  EXPECT_EQ(Exec(rc, "REQUIREDTALIS 2.21").result, 1);
  EXPECT_EQ(Exec(rc, "REQUIREDTALIS \"2.21 \"").result, 1);
  EXPECT_EQ(Exec(rc, "REQUIREDTALIS 1.50").result, 1);
  o = Exec(rc, "REQUIREDTALIS 2.22");
  EXPECT_EQ(o.code, 11);
  EXPECT_EQ(o.message, "Required new TALIS2.EXE for this chip\n");

  // With no IF or SELECT_BEGIN open, END leaves by the exit path even on success, so the outcome
  // is a code and not a result.
  o = Exec(rc, "END of script");
  EXPECT_EQ(o.code, 0);
}

}  // namespace
