/*
 * Tests the firmware image without any device: HEX text is parsed into a CFuiFirm's image, file
 * specs are split into windows and loaded, and the image is turned back into HEX text. Bytes that
 * no record fills are expected to read 0xFF. The tests that use files first move into a temp
 * folder, because their specs hold bare file names.
 */
#include <gtest/gtest.h>

#include "firmware/updater/fui_firm.h"
#include "testing/temp_folder.h"

namespace {

struct Chdir {
  explicit Chdir(const std::string& to) { EXPECT_EQ(chdir(to.c_str()), 0); }
};

TEST(HexRead, RecordTypesAndChecks) {
  CFuiFirm firm;
  // Type 04 to 0x10000, then data; no end record.
  ASSERT_TRUE(firm.ReadHexText(":020000040001F9\n:02001000AABB89\n", 0, 0x1FFFFF, 0));
  // The type 04 record gives the upper 16 address bits: 0x0001 << 16 plus the data record's offset
  // 0x0010 is 0x10010.
  EXPECT_EQ(firm.image[0x10010], 0xAA);
  EXPECT_EQ(firm.image[0x10011], 0xBB);
  // Type 02 segment base, lower-case digits, ignored type 05.
  ASSERT_TRUE(firm.ReadHexText(":020000021000ec\n:0400000512345678E3\n:01000000CC33\n", 0, 0x1FFFFF, 0));
  // A type 02 base counts in steps of 16 bytes: 0x1000 * 16 + 0 is 0x10000.
  EXPECT_EQ(firm.image[0x10000], 0xCC);
  // Data after an end record is not read.
  ASSERT_TRUE(firm.ReadHexText(":00000001FF\n:01000000DD22\n", 0, 0x1FFFFF, 0));
  EXPECT_EQ(firm.image[0], 0xFF);

  // In order: an unknown type 06, a wrong checksum, a digit that is not hex, a record cut short,
  // and a type 02 record with one data byte instead of two. The first and last have correct
  // checksums, so only their type and length can refuse them.
  const char* bad[] = {":01000006DD1C\n", ":01000000DD23\n", ":0100000GDD22\n", ":0100000\n",
                       ":01000002DD20\n"};
  for (const char* text : bad) EXPECT_FALSE(firm.ReadHexText(text, 0, 0x1FFFFF, 0)) << text;
}

TEST(HexRead, WindowMovesData) {
  CFuiFirm firm;
  // The record covers 0x10-0x13 and the window keeps 0x11-0x12, so 02 lands at 0x100 and 03 at
  // 0x101, while 01 and 04 are dropped.
  ASSERT_TRUE(firm.ReadHexText(":0400100001020304E2\n", 0x11, 0x12, 0x100));
  EXPECT_EQ(firm.image[0x100], 0x02);
  EXPECT_EQ(firm.image[0x101], 0x03);
  EXPECT_EQ(firm.image[0x102], 0xFF);
  EXPECT_EQ(firm.image[0x10], 0xFF);
}

TEST(HexSpec, PartsAndRejectedForms) {
  testing_support::TempFolder temp;
  Chdir in(temp.Path());
  temp.Write("boot.hex", ":040000001122334452\n:00000001FF\n");
  temp.Write("main.hex", ":028000005566C3\n");
  CFuiFirm firm;
  firm.file_spec = "boot.hex|0-7FFF>0,main.hex|8000-1FFFF>8000";
  ASSERT_TRUE(firm.LoadHex(nullptr));
  EXPECT_EQ(firm.image[1], 0x22);
  EXPECT_EQ(firm.image[0x8001], 0x66);

  // Refused in turn: an empty part after the comma, a window that ends before it starts, a target
  // that runs past the image, a missing target, and a target that is not plain hex digits.
  for (const char* spec : {"boot.hex|0-7FFF>0,", "boot.hex|8000-7FFF>0", "boot.hex|0-FF>1FFFFF",
                           "boot.hex|0-FF", "boot.hex|0-FF>0x"}) {
    std::vector<std::string> shown;
    firm.file_spec = spec;
    EXPECT_FALSE(firm.LoadHex([&](int, const std::string& t) { shown.push_back(t); })) << spec;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::string("HEX file data definition is incorrect\n") + spec);
  }
  firm.file_spec = "dump%d.hex";
  EXPECT_TRUE(firm.LoadHex(nullptr));  // a read-out loads nothing

  // Names are byte-exact: Boot.HEX is not boot.hex.
  std::vector<std::string> shown;
  firm.file_spec = "Boot.HEX";
  EXPECT_FALSE(firm.LoadHex([&](int, const std::string& t) { shown.push_back(t); }));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "HEX file reading error\nBoot.HEX");
}

TEST(ReadOut, FileNamesAndRecords) {
  testing_support::TempFolder temp;
  Chdir in(temp.Path());
  CFuiFirm firm;
  firm.file_spec = "dump%d-%s.hex";  // only the counter is put in
  firm.image[0] = 0x12;
  firm.WriteReadOut(16);
  firm.WriteReadOut(16);
  EXPECT_EQ(firm.read_out_counter, 2);
  std::string first = temp.Read("dump0-%s.hex");
  EXPECT_EQ(first, ":020000020000FC\r\n:1000000012FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFED\r\n:00000001FF\r\n");
  EXPECT_EQ(temp.Read("dump1-%s.hex"), first);

  std::string text = firm.ReadOutText(0x100010);
  // Type 02 bases with offset 0 reach no higher than 0xF0000, so from 0x100000 on the text has to
  // change to type 04.
  EXPECT_NE(text.find("\n:020000021000EC\n:10000000"), std::string::npos);
  EXPECT_NE(text.find("\n:020000040010EA\n:10000000"), std::string::npos);
  CFuiFirm back;
  ASSERT_TRUE(back.ReadHexText(text, 0, 0x1FFFFF, 0));
  EXPECT_EQ(back.image[0], 0x12);
}

TEST(Blocks, OverlapAndCount) {
  CFuiFirm firm;
  firm.range_start = {0x100, 0x400};
  firm.range_end = {0x1FF, 0x400};
  EXPECT_TRUE(firm.Overlaps(0x1F0, 0x20));
  EXPECT_FALSE(firm.Overlaps(0x200, 0x100));
  EXPECT_EQ(firm.FindBlock(0x400, 0x100), firm.image.data() + 0x400);
  EXPECT_EQ(firm.FindBlock(0x300, 0x100), nullptr);
  // Range ends are inclusive, so the second range is the single byte 0x400. Blocks 1 (0x100-0x1FF)
  // and 4 (0x400-0x4FF) touch a range.
  EXPECT_EQ(firm.CountBlocks(0, 0x100, 8), 2);
  firm.range_start = {0x1FFFFF};
  firm.range_end = {0x3FFFFF};
  EXPECT_EQ(firm.FindBlock(0x1FFF00, 0x200), nullptr);  // past the image
}

}  // namespace
