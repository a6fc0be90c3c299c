// The utility's strict HEX reader: each failure with its exit code, message
// and record number.
#include <gtest/gtest.h>

#include "testing/temp_folder.h"
#include "utils/talis2/rom_hex_reader.h"

namespace {

using talis2::RomCheck;

// Exit code and message of reading `text`; code -1 when it loaded.
std::pair<int, std::string> Read(RomCheck& rc, const std::string& text) {
  // TALIS_ERR throws instead of exiting the process, which lets one test go through many failures.
  try {
    talis2::ReadRomHexText(rc, text);
    return {-1, ""};
  } catch (const talis2::TalisExit& e) {
    return {e.code, e.message};
  }
}

TEST(ReadRomHexText, LoadsDataWithSegmentBasesAndNoWrapAt64K) {
  RomCheck rc;
  // Dirties the table first, so the last check of this test proves that the reader clears it.
  rc.font_table[1][1] = 7;
  auto r = Read(rc,
                "comment line without a record\r\n"
                "  :040000001122334452\r\n"
                ":020000021000EC\n"
                ":02FFFF00A5C398\n"  // 0x1FFFF and 0x20000: no wrap at 64 KB
                ":00000001FF\n"
                ":garbage after the end\n");
  // Text before the colon, a line without a record and garbage after the end record must all be
  // tolerated.
  EXPECT_EQ(r.first, -1) << r.second;
  EXPECT_EQ(rc.image[0], 0x11);
  EXPECT_EQ(rc.image[3], 0x44);
  // The first record fills addresses 0 to 3, so 4 is the first byte left at the preset.
  EXPECT_EQ(rc.image[4], 0xFF);
  // Segment 0x1000 gives base 0x10000; offset 0xFFFF puts A5 at 0x1FFFF and C3 on the byte after
  // it.
  EXPECT_EQ(rc.image[0x1FFFF], 0xA5);
  EXPECT_EQ(rc.image[0x20000], 0xC3);
  EXPECT_EQ(rc.written[0x20000], 1);
  EXPECT_EQ(rc.written[4], 0);
  EXPECT_EQ(rc.font_table[1][1], 0);  // preset again
}

TEST(ReadRomHexText, FailuresNameTheirRecord) {
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {":0100000011EE\n:0100000022DD\n:00000001FF\n", "Duplicate Data : Record number 2\n"},
      {"x\n:0100000011EF\n", "Check sum error : Record number 2\n"},
      {":01000000\n", "Illegal file format : Record number 1\n"},
      {":0G00000011EE\n", "Illegal file format : Record number 1\n"},
      {":0400000305000000F4\n", "Illegal file format : Record number 1\n"},  // start record
      {":020000040001F9\n", "Illegal file format : Record number 1\n"},      // linear base
      {":0100000102FC\n", "Illegal file format : Record number 1\n"},        // end with data
      {":0100000200FD\n", "Illegal file format : Record number 1\n"},        // short base
      {":020000021000EC\n:00000001FF\n", nullptr},
      {":02000002FFFFFE\n:01000F0011DF\n:0100100011DE\n", "Address error : Record number 3\n"},
      {":020000021000EC\n:020000020000FC\n:0100000011EE\n:00000001FF\n", nullptr},
      {":0100000011EE\n", "End of file detected\n"},
      {"", "End of file detected\n"},
  };
  // A null message marks text that must load. In the address case the base is 0xFFFF0: offset 0x0F
  // fills 0xFFFFF, the last byte of the image, and offset 0x10 reaches 0x100000, so record 3 is
  // the one refused.
  for (const auto& c : cases) {
    // A new RomCheck for each case keeps the cases independent.
    RomCheck rc;
    auto r = Read(rc, c.text);
    if (c.message == nullptr) {
      EXPECT_EQ(r.first, -1) << c.text << r.second;
    } else {
      EXPECT_EQ(r.first, 5) << c.text;
      EXPECT_EQ(r.second, c.message) << c.text;
    }
  }
  RomCheck rc;
  auto r = Read(rc, ":02000002FFFF\n");
  EXPECT_EQ(r.second, "Illegal file format : Record number 1\n");  // checksum byte missing
  // Two segments can name one address: 0x10000 + 0 and 0xFFF0 + 0x10 are both 0x10000, so the
  // duplicate is found by image address and not by offset. Reusing `rc` works because each read
  // starts with a reset.
  r = Read(rc, ":020000021000EC\n:0100000011EE\n:020000020FFFEE\n:0100100011DE\n:00000001FF\n");
  EXPECT_EQ(r.second, "Duplicate Data : Record number 4\n");
}

// A file that can't be opened ends with code 2, where bad contents give 5.
TEST(ReadRomHexFile, MissingFile) {
  testing_support::TempFolder t;
  RomCheck rc;
  try {
    talis2::ReadRomHexFile(rc, t.File("none.HEX"));
    // Reached only if nothing was thrown.
    FAIL();
  } catch (const talis2::TalisExit& e) {
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(e.message, t.File("none.HEX") + " file open error\n");
  }
}

}  // namespace
