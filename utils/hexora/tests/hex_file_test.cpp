/*
 * Checks the Intel HEX text: the size it covers, the timestamp in its header, and the records
 * themselves. Small texts are compared line by line, the full megabyte by length and digest, and a
 * last case reads the text back through the general HEX codec to get the image again. The texts
 * are built from images made here, so no ELF input is involved.
 */
#include "utils/hexora/hex_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "formats/intel_hex.h"
#include "platform/strformat.h"

namespace hexora {
namespace {

// For 64 KB of ROM, (64 + 32) x 1024 = 0x18000, and the next power of two is 0x20000. From 993 KB
// on the result exceeds the 1 MB image, which WriteHexFile refuses before building the text.
TEST(HexSize, SmallestPowerOfTwoCoveringRomPlusLowAreaAndOptionPos) {
  struct Case {
    uint32_t rom_kb;
    uint32_t option_pos;
    uint64_t size;
  } cases[] = {
      {64, 0, 0x20000},        // 96 KB rounds up to 128 KB
      {32, 0, 0x10000},        // exactly 64 KB
      {32, 0x8000, 0x10000},
      {32, 0x10001, 0x20000},  // the option block ends beyond the ROM
      {0, 0, 0x8000},
      {992, 0, 0x100000},      // the largest ROM fills the 1 MB space
      {993, 0, 0x200000},
      {9999, 0, 0x1000000},
      // Far beyond 32 bits' reach of a doubling u32: still ends.
      {0, 0xFFFFFFFF, uint64_t{1} << 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rom_kb << " KB, " << std::hex << c.option_pos);
    EXPECT_EQ(HexSize(c.rom_kb, c.option_pos), c.size);
  }
}

// The time zone belongs to the whole process: tzset makes each change take effect, and TZ is unset
// at the end so that the zone does not leak into later tests. A day below 10 is padded with a
// space, not a zero.
TEST(FormatTimestamp, MonthDayYearAndTimeInLocalTime) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(FormatTimestamp(1483347930), "Jan- 2-2017 09-05-30");  // 2 Jan 2017 09:05:30
  EXPECT_EQ(FormatTimestamp(1703980799), "Dec-30-2023 23-59-59");
  ::setenv("TZ", "JST-9", 1);
  ::tzset();
  // POSIX zone offsets count westward, so JST-9 is nine hours ahead of UTC: 09:05:30 becomes
  // 18:05:30.
  EXPECT_EQ(FormatTimestamp(1483347930), "Jan- 2-2017 18-05-30");
  ::unsetenv("TZ");
  ::tzset();
}

// Splits at CR LF and drops it. A remainder without that ending fails the test and is left out, so
// the last record needs its line end too.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(BuildHexText, HeaderLines) {
  RomImage image = NewRomImage(0xFF);
  HexHeader header{"prog.elf", "Jan- 2-2017 09-05-30", "TQ710000"};
  // A size of 0x10 gives a single data record. Its bytes sum to 0x10 + 16 x 0xFF = 0x1000, whose
  // low byte is 0, hence the checksum 00.
  std::vector<std::string> lines = Lines(BuildHexText(image, 0x10, &header));
  const std::vector<std::string> expected = {
      ";",
      "; ***************************************************",
      "; **                                               **",
      "; ** [File name] prog.elf                          **",
      "; ** [Timestamp] Jan- 2-2017 09-05-30              **",
      "; ** [Chip name] TQ710000                          **",
      "; **                                               **",
      "; ***************************************************",
      ";",
      ":020000020000FC",
      ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00",
      ":00000001FF",
  };
  EXPECT_EQ(lines, expected);
}

TEST(BuildHexText, EveryLineOfTheHexSizeWithASegmentRecordPer64K) {
  RomImage image = NewRomImage(0xFF);
  image[0x8000] = 0x12;
  image[0x1FFFF] = 0x34;
  std::vector<std::string> lines = Lines(BuildHexText(image, 0x20000, nullptr));
  // Two segment records, 0x20000 / 16 = 8192 data records and the end record.
  ASSERT_EQ(lines.size(), 2u + 8192u + 1u);
  EXPECT_EQ(lines[0], ":020000020000FC");
  EXPECT_EQ(lines[1], ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00");
  EXPECT_EQ(lines[1 + 0x800], ":1080000012FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF6D");
  // The segment value counts in units of 16 bytes, so 0x1000 stands for 0x10000; the data
  // addresses after it start again at 0000.
  EXPECT_EQ(lines[1 + 4096], ":020000021000EC");
  EXPECT_EQ(lines[1 + 4096 + 1], ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00");
  EXPECT_EQ(lines[lines.size() - 2], ":10FFF000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF34DC");
  EXPECT_EQ(lines.back(), ":00000001FF");
  for (const std::string& line : lines) ASSERT_FALSE(line.empty());
}

uint64_t Fnv1a64(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  // The loop variable is unsigned so that bytes from 0x80 up are not sign-extended into the hash;
  // the product wraps at 64 bits as intended.
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// The whole 1 MB file with its header, byte for byte, as a digest: every byte
// value in every column of every 64 KB region, so any change to the records,
// their checksums, the line ends or the header shows here.
TEST(BuildHexText, WholeMegabyteFileIsUnchanged) {
  RomImage image = NewRomImage(0xFF);
  // The factor 31 is odd, so 256 neighbouring bytes take 256 different values. Without the shifted
  // term the pattern would repeat every 4 KB, and swapped blocks would go unnoticed.
  for (size_t i = 0x8000; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
  const HexHeader header{"prog.elf", "Jan- 2-2017 09-05-30", "TQ710000"};
  const std::string text = BuildHexText(image, kImageSize, &header);
  // 65536 data lines of 45 characters, 16 segment records of 17, the end record of 13 and 391 for
  // the header, line ends included.
  EXPECT_EQ(text.size(), 2949796u);
  EXPECT_EQ(Fnv1a64(text), 15022051270365935809ull);
}

TEST(BuildHexText, SegmentRecordsCountUpToTheMegabyte) {
  RomImage image = NewRomImage(0x00);
  std::vector<std::string> lines = Lines(BuildHexText(image, kImageSize, nullptr));
  ASSERT_EQ(lines.size(), 16u + 65536u + 1u);
  std::vector<std::string> segments;
  // A record is a colon, two digits of length, four of address and two of type, so the type stands
  // at column 7 and the segment value at column 9.
  for (const std::string& line : lines)
    if (line.compare(7, 2, "02") == 0) segments.push_back(line.substr(9, 4));
  ASSERT_EQ(segments.size(), 16u);
  for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(segments[i], platform::StrPrintf("%X000", i));
  // And the codec reads it back as the image.
  RomImage back(kImageSize, 0xEE);
  // The image is all 0x00 and the target starts as 0xEE, so an address the records leave out would
  // show in the comparison.
  formats::HexReadResult r = formats::ReadHexText(
      BuildHexText(image, kImageSize, nullptr), formats::HexReadPolicy{},
      [&](uint32_t at, std::span<const uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), back.begin() + at);
      });
  ASSERT_TRUE(r.Ok()) << r.reason;
  EXPECT_EQ(back, image);
}

}  // namespace
}  // namespace hexora
