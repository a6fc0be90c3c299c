/*
 * Checks Intel HEX in both directions. ParseHexRecord is tested on single records. ReadHexText
 * applies a policy for line starts, record types, address limit and end record, and passes data to
 * a sink by absolute address. The Image helper gathers those bytes so that a test can compare
 * address and value together. The writer's text is compared exactly and then read back.
 */
#include "formats/intel_hex.h"

#include <gtest/gtest.h>

#include <map>

#include "testing/temp_folder.h"

using namespace formats;

namespace {

// Collects loaded bytes by address.
struct Image {
  // Ordered by address, so begin() and rbegin() give the lowest and highest loaded bytes.
  std::map<uint32_t, uint8_t> bytes;
  // The sink holds a pointer to this Image, which must stay in place while the sink is in use. A
  // byte loaded twice keeps the later value.
  HexDataSink Sink() {
    return [this](uint32_t address, std::span<const uint8_t> data) {
      for (size_t i = 0; i < data.size(); ++i) bytes[address + static_cast<uint32_t>(i)] = data[i];
    };
  }
};

TEST(IntelHex, ParsesARecordWithEitherCaseDigits) {
  HexRecord r;
  // The bytes before the checksum add up to 0xE2, and 0xE2 + 0x1E = 0x100, so the low byte of the
  // sum is 0 as required.
  ASSERT_EQ(ParseHexRecord(":0300300002337A1E", r), HexError::kNone);
  EXPECT_EQ(r.type, 0);
  EXPECT_EQ(r.offset, 0x0030);
  EXPECT_EQ(r.data, (std::vector<uint8_t>{0x02, 0x33, 0x7A}));
  EXPECT_EQ(ParseHexRecord(":0300300002337a1e", r), HexError::kNone);
}

TEST(IntelHex, RefusesWhatLooseScanningWouldAccept) {
  // The header is the eight digits after the colon: count, offset and type. Faults there give
  // kBadHeader and later ones kBadData; the last row is well formed, but its sum is one too high.
  struct Case {
    const char* text;
    HexError error;
  } cases[] = {
      {":0x00300002337A1E", HexError::kBadHeader},  // "0x" prefix
      {": 300300002337A1E", HexError::kBadHeader},  // blank inside a field
      {":-3003000", HexError::kBadHeader},          // sign
      {":0300", HexError::kBadHeader},              // header cut short
      {":0300300002 37A1E", HexError::kBadData},    // blank in the data
      {":0300300002337A", HexError::kBadData},      // checksum missing
      {":0300300002337G1E", HexError::kBadData},    // not a hex digit
      {":0300300002337A1F", HexError::kChecksum},
  };
  for (const Case& c : cases) {
    HexRecord r;
    EXPECT_EQ(ParseHexRecord(c.text, r), c.error) << c.text;
  }
}

TEST(IntelHex, LoadsDataAtBasePlusOffsetWithoutWrap) {
  // Segment base 0x1000 << 4, then linear base 0x0002 << 16; the last data
  // record crosses 0xFFFF and goes on at 0x30000 rather than wrapping.
  const char text[] =
      "junk line\r\n"
      ":020000021000EC\r\n"
      ":01000000AA55\r\n"
      ":020000040002F8\n"
      ":02FFFF00BBCC79\n"
      ":00000001FF\n"
      ":01000000EE11\n";  // after the end: not read
  Image image;
  HexReadResult r = ReadHexText(text, HexReadPolicy{}, image.Sink());
  ASSERT_TRUE(r.Ok()) << r.reason;
  EXPECT_TRUE(r.end_seen);
  // The linear base replaces the segment base: 0x20000 + 0xFFFF puts BB at 0x2FFFF and CC one
  // above it.
  EXPECT_EQ(image.bytes,
            (std::map<uint32_t, uint8_t>{{0x10000, 0xAA}, {0x2FFFF, 0xBB}, {0x30000, 0xCC}}));
}

TEST(IntelHex, PolicyDecidesWhereARecordMayStart) {
  const char text[] = "  :01000000AA55\n:00000001FF\n";
  Image anywhere, at_start;
  HexReadPolicy policy;
  policy.colon_anywhere = true;
  EXPECT_TRUE(ReadHexText(text, policy, anywhere.Sink()).Ok());
  EXPECT_EQ(anywhere.bytes.size(), 1u);
  // The indented record is now skipped rather than reported, and the end record in the first
  // column still completes the read.
  policy.colon_anywhere = false;
  EXPECT_TRUE(ReadHexText(text, policy, at_start.Sink()).Ok());
  EXPECT_TRUE(at_start.bytes.empty());
}

TEST(IntelHex, FailuresCarryTheLineAndReason) {
  HexReadPolicy strict;
  strict.max_line = 20;
  strict.types[kHexStartSegment] = HexTypeAction::kRefuse;
  strict.address_limit = 0x100;
  struct Case {
    std::string text;
    HexError error;
    size_t line;
  } cases[] = {
      {"\n:0100000000FF\n:1000000000000000000000000000000000000000F0\n", HexError::kLineTooLong, 3},
      {":01000001AA54\n", HexError::kBadCount, 1},      // end record with data
      {":03000002100000EB\n", HexError::kBadCount, 1},  // base record of three bytes
      {":0400000300000000F9\n", HexError::kRefusedType, 1},
      {":00000006FA\n", HexError::kRefusedType, 1},  // unknown type
      {":0100FF00AA56\n:0101000011ED\n", HexError::kAddressTooLarge, 2},
      {":01000000AA55\n", HexError::kNoEnd, 0},
      {":01000000AA56\n", HexError::kChecksum, 1},
  };
  for (const Case& c : cases) {
    // With a null sink the text is checked without being loaded anywhere.
    HexReadResult r = ReadHexText(c.text, strict, nullptr);
    EXPECT_EQ(r.error, c.error) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text;
    EXPECT_FALSE(r.reason.empty());
  }
}

TEST(IntelHex, OverflowRulesAtTheAddressLimit) {
  // The second record puts AA at 0x100 and BB at 0x101, so a limit of 0x101 falls between its two
  // bytes.
  const char text[] = ":020000000102FB\n:02010000AABB98\n:00000001FF\n";
  HexReadPolicy policy;
  policy.address_limit = 0x101;
  policy.types[kHexExtendedSegment] = HexTypeAction::kSegmentBase;

  policy.overflow = HexOverflow::kFail;
  EXPECT_EQ(ReadHexText(text, policy, nullptr).error, HexError::kAddressTooLarge);

  Image clipped;
  policy.overflow = HexOverflow::kClip;
  ASSERT_TRUE(ReadHexText(text, policy, clipped.Sink()).Ok());
  EXPECT_EQ(clipped.bytes, (std::map<uint32_t, uint8_t>{{0, 1}, {1, 2}, {0x100, 0xAA}}));

  policy.address_limit = 0x100;  // second record now starts at the limit
  // kClip shortens a record that crosses the limit, but one that starts at the limit has nothing
  // to keep and fails.
  EXPECT_EQ(ReadHexText(text, policy, nullptr).error, HexError::kAddressTooLarge);
  Image ignored;
  policy.overflow = HexOverflow::kIgnore;
  ASSERT_TRUE(ReadHexText(text, policy, ignored.Sink()).Ok());
  // kIgnore drops the record at the limit and keeps the two bytes of the first.
  EXPECT_EQ(ignored.bytes.size(), 2u);
}

TEST(IntelHex, LenientCallersEndAtTheTextEnd) {
  HexReadPolicy policy;
  policy.end_required = false;
  // Type 04 would normally set the linear base; as data, its byte 77 lands at offset 0x20.
  policy.types[kHexExtendedLinear] = HexTypeAction::kData;  // a type loaded as data
  Image image;
  ASSERT_TRUE(ReadHexText(":010020047764\n", policy, image.Sink()).Ok());
  EXPECT_EQ(image.bytes, (std::map<uint32_t, uint8_t>{{0x20, 0x77}}));
}

TEST(IntelHex, WriterEmitsCrLfRecordsAndAddressRecords) {
  HexWriter w;
  std::vector<uint8_t> bytes(20);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  // Records hold up to 16 bytes but may not cross a 64 KB boundary: eight bytes reach 0xFFFF, then
  // segment 0x1000 (0x10000 >> 4) opens the record for the other twelve.
  w.Data(0xFFF8, bytes, 16, HexAddressRecords::kSegment);
  w.End();
  EXPECT_EQ(w.Text(),
            ":020000020000FC\r\n"
            ":08FFF8000001020304050607E5\r\n"
            ":020000021000EC\r\n"
            ":0C00000008090A0B0C0D0E0F1011121352\r\n"
            ":00000001FF\r\n");

  // What the writer writes, the reader reads back unchanged.
  Image image;
  ASSERT_TRUE(ReadHexText(w.Text(), HexReadPolicy{}, image.Sink()).Ok());
  ASSERT_EQ(image.bytes.size(), bytes.size());
  EXPECT_EQ(image.bytes.begin()->first, 0xFFF8u);
  EXPECT_EQ(image.bytes.rbegin()->second, 19);

  HexWriter linear;
  // 0x123456 is above 1 MB, so a linear record with its upper half, 0x0012, comes first.
  linear.Data(0x123456, std::span<const uint8_t>(bytes.data(), 1), 16,
              HexAddressRecords::kSegmentBelow1MbThenLinear);
  EXPECT_EQ(linear.Text().substr(0, 17), ":020000040012E8\r\n");
}

TEST(IntelHex, ReadsFilesAndReportsOnesThatCannotBeRead) {
  testing_support::TempFolder temp;
  std::string path = temp.Write("a.hex", ":01000000AA55\r\n:00000001FF\r\n");
  Image image;
  EXPECT_TRUE(ReadHexFile(path, HexReadPolicy{}, image.Sink()).Ok());
  EXPECT_EQ(image.bytes.size(), 1u);
  EXPECT_EQ(ReadHexFile(temp.File("missing.hex"), HexReadPolicy{}, nullptr).error, HexError::kOpen);
}

}  // namespace
