/*
 * Drives ConfigFx with HEX files written to a temporary folder and judges it by return code, trace
 * lines and the frames the model recorded. The second argument picks the work: 0 checks firmware
 * against the file, 1 updates it and 2 loads logic. Tests clear the recorded frames between calls,
 * so that each count belongs to one call. The last two tests need no adapter traffic: one works
 * out ImageChecksum by hand, the other asks for answers with a null handle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/intel_hex.h"
#include "platform/strformat.h"
#include "usbif/adapter_config.h"
#include "usbif/tests/library_fixture.h"

using namespace usbif_test;
using namespace usbif;

namespace {

// A HEX image of `bytes` at `address` with linear address records.
std::string HexOf(uint32_t address, const std::vector<uint8_t>& bytes) {
  formats::HexWriter w;
  // Images here reach 0x70000 bytes, more than the 16-bit address in a HEX record can hold, so the
  // upper address bits need records of their own.
  w.Data(address, bytes, 32, formats::HexAddressRecords::kLinear);
  w.End();
  return w.Text();
}

class ConfigFile : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Usbif, ConfigFile, ::testing::Values(0, 1, 2));

// Each refusal returns 11310 plus the region number, whatever the fault in the file; only the
// trace line tells the faults apart. Most header cases carry a correct checksum, so that the
// header itself is what gets refused: in :01000001AA54 the bytes add up to 0xAC and 0x54 completes
// them to 0x100, but an end record may not carry data.
TEST_P(ConfigFile, BadFilesGiveTheirCodeAndLineAndSendNothing) {
  const int n = GetParam();
  // An all-zero record adds up to zero, so its checksum cannot be the reason for refusal. The
  // blank line put before it in the table still counts, hence Line2.
  const std::string long_record = ":" + std::string(520, '0');
  struct Case {
    std::string text;
    int code;
    const char* trace;
  } cases[] = {
      {":01000000AA56\r\n:00000001FF\r\n", 11310, "    ERROR : Check-sum error Line1"},
      {":01000000AA55\r\n", 11310, "    ERROR : No EOD"},
      {":020000040008F2\r\n:01000000AA55\r\n:00000001FF\r\n", 11310,
       "    ERROR : Address too large Line2"},
      {":01000001AA54\r\n", 11310, "    ERROR : Invalid Hex header Line1"},
      {":03000002100000EB\r\n:00000001FF\r\n", 11310, "    ERROR : Invalid Hex header Line1"},
      {":00000005FB\r\n:00000001FF\r\n", 11310, "    ERROR : Invalid Hex header Line1"},
      {":00000006FA\r\n:00000001FF\r\n", 11310, "    ERROR : Invalid Hex header Line1"},
      {":0x000000AA55\r\n:00000001FF\r\n", 11310, "    ERROR : Invalid Hex header Line1"},
      {":01000000 A55\r\n:00000001FF\r\n", 11310, "    ERROR : Invalid Hex data Line1"},
      {"\r\n" + long_record + "\r\n:00000001FF\r\n", 11310, "    ERROR : Invalid Hex data Line2"},
  };
  for (const Case& c : cases) {
    // A new fixture for each file keeps the traces and frames of one case from satisfying the
    // next.
    LibraryFixture f(Generation::kFirst);
    void* h = f.Open();
    const std::string path = f.temp().Write("bad.hex", c.text);
    EXPECT_EQ(f.lib().ConfigFx(h, n, path.c_str()), c.code + n) << c.text;
    EXPECT_TRUE(f.Traced(c.trace)) << c.trace;
    EXPECT_TRUE(f.model().frames().empty());
  }
  LibraryFixture f(Generation::kSecond);
  void* h = f.Open();
  // A file that cannot be opened has its own base code, 11300, apart from the 11310 of a malformed
  // one.
  EXPECT_EQ(f.lib().ConfigFx(h, n, f.temp().File("missing.hex").c_str()), 11300 + n);
}

TEST_P(ConfigFile, DummyFirstLineIsSuccessWithoutDeviceAccess) {
  const int n = GetParam();
  LibraryFixture f(Generation::kSecond);
  void* h = f.Open();
  const std::string dummy = f.temp().Write("d.hex", "dummy\r\n");
  EXPECT_EQ(f.lib().ConfigFx(h, n, dummy.c_str()), 0);
  EXPECT_TRUE(f.Traced(dummy + " is dummy file"));
  EXPECT_TRUE(f.model().frames().empty());
  // Further down, the word is an ordinary line without a record.
  const std::string later = f.temp().Write("l.hex", ":01000000AA55\r\nDUMMY\r\n");
  // The file has no end record either, so treating the word as an ordinary line ends in the usual
  // format error instead of success.
  EXPECT_EQ(f.lib().ConfigFx(h, n, later.c_str()), 11310 + n);
}

TEST(UsbifConfigFirst, ChecksumsDecideWhatIsRewritten) {
  LibraryFixture f(Generation::kFirst);
  void* h = f.Open();
  // Firmware that the file matches in the check range but not in the update range.
  std::vector<uint8_t> file(0x70000, 0xFF);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7 + 3);
  // Only the first 0x40000 bytes are made equal. The check covers just these and passes, while the
  // update range from 0x40000 to 0x70000 still differs.
  std::copy(file.begin(), file.begin() + 0x40000, f.model().firmware.begin());
  const std::string path = f.temp().Write("fw.hex", HexOf(0, file));

  EXPECT_EQ(f.lib().ConfigFx(h, 0, path.c_str()), 0);
  EXPECT_EQ(f.model().CountFrames(kOpWrite, 0, kWordSpaceEnd), 0u);

  f.model().ClearFrames();
  ASSERT_EQ(f.lib().ConfigFx(h, 1, path.c_str()), 0);
  // The update range is 0x30000 bytes, or 98304 words, which makes 96 frames of 1024 words. The
  // second count shows that all of them fall inside the download window of 0x18000 words.
  EXPECT_EQ(f.model().CountFrames(kOpWrite, 0, kWordSpaceEnd), 96u);
  EXPECT_EQ(f.model().CountFrames(kOpWrite, kFirmwareDownload, kFirmwareDownload + 0x18000), 96u);
  for (const auto& frame : f.model().frames())
    if (frame.op == kOpWrite) {
      EXPECT_EQ(frame.count, 1024u);
    }
  EXPECT_TRUE(std::equal(file.begin() + 0x40000, file.end(), f.model().firmware.begin() + 0x40000));

  // Now equal: nothing is written again.
  f.model().ClearFrames();
  EXPECT_EQ(f.lib().ConfigFx(h, 1, path.c_str()), 0);
  EXPECT_EQ(f.model().CountFrames(kOpWrite, 0, kWordSpaceEnd), 0u);

  // A firmware the adapter does not take, and a check that fails.
  f.model().firmware.assign(0x80000, 0);
  f.model().refuse_firmware_update = true;
  // The refused update returns 11331 and the failed check 11320, so callers can tell the two
  // apart.
  EXPECT_EQ(f.lib().ConfigFx(h, 1, path.c_str()), 11331);
  EXPECT_EQ(f.lib().ConfigFx(h, 0, path.c_str()), 11320);
  EXPECT_TRUE(f.Traced(
      platform::StrPrintf("    ERROR : Sum-hex=%08X / Sum-I/F=%08X",
                          ImageChecksum(std::vector<uint8_t>(file.begin(), file.end()), 0, 0x40000),
                          f.model().FirmwareChecksum(0, 0x40000))));
}

// The stream carries H / 2 words, where H is the highest address in the file. For H = 0xFFF that
// is 2047 words, sent as 1024 and 1023. They hold 0xFFE bytes, so the last two bytes of the file
// are left out of the comparison.
TEST(UsbifConfigFirst, LogicStreamStopsBeforeTheHighestByte) {
  LibraryFixture f(Generation::kFirst);
  void* h = f.Open();
  std::vector<uint8_t> logic(0x1000);
  for (size_t i = 0; i < logic.size(); ++i) logic[i] = static_cast<uint8_t>(i);
  const std::string path = f.temp().Write("lca.hex", HexOf(0, logic));  // H = 0xFFF
  ASSERT_EQ(f.lib().ConfigFx(h, 2, path.c_str()), 0);
  std::vector<std::pair<uint32_t, uint32_t>> writes;
  for (const auto& frame : f.model().frames())
    if (frame.op == kOpWrite) writes.emplace_back(frame.address, frame.count);
  EXPECT_EQ(writes,
            (std::vector<std::pair<uint32_t, uint32_t>>{{0xF60000, 1024}, {0xF60400, 1023}}));
  EXPECT_TRUE(std::equal(logic.begin(), logic.begin() + 0xFFE, f.model().logic.begin()));

  f.model().logic_status = 13;
  // The adapter's status is added to a base: 11330 + 13 gives 11343. The download itself went
  // through; the status decides the result.
  EXPECT_EQ(f.lib().ConfigFx(h, 2, path.c_str()), 11343);
  EXPECT_TRUE(f.Traced("    ERROR : CfIsLcaConfigured(13)"));
  EXPECT_EQ(f.lib().ConfigFx(h, 7, path.c_str()), 0);  // other regions: loaded, nothing sent
}

TEST(UsbifConfigSecond, DescriptorsGiveRangesAndBlocks) {
  LibraryFixture f(Generation::kSecond);
  void* h = f.Open();
  AdapterModel& m = f.model();
  std::vector<uint8_t> file(0x3000);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 13 + 1);
  std::copy(file.begin(), file.end(), m.firmware.begin());
  // The check skips 0x1000-0x17FF but takes the byte at the gap's end.
  m.check_start = 0;
  m.check_gap_start = 0x1000;
  m.check_gap_end = 0x1800;
  m.check_end = 0x3000;
  // Both flipped bytes lie inside the gap, at its first and last address, so the check must still
  // pass.
  m.firmware[0x1000] ^= 0xFF;
  m.firmware[0x17FF] ^= 0xFF;
  const std::string path = f.temp().Write("fw.hex", HexOf(0, file));
  EXPECT_EQ(f.lib().ConfigFx(h, 0, path.c_str()), 0);
  m.firmware[0x1800] ^= 0xFF;
  EXPECT_EQ(f.lib().ConfigFx(h, 0, path.c_str()), 11320);

  // Update: 512-word writes addressed by 1 KB block.
  m.update_start = 0x800;
  m.update_end = 0x2000;
  m.ClearFrames();
  ASSERT_EQ(f.lib().ConfigFx(h, 1, path.c_str()), 0);
  std::vector<std::pair<uint32_t, uint32_t>> writes;
  for (const auto& frame : m.frames())
    if (frame.op == kOpWrite) writes.emplace_back(frame.address, frame.count);
  EXPECT_EQ(writes, (std::vector<std::pair<uint32_t, uint32_t>>{{0xF40002, 512},
                                                                {0xF40003, 512},
                                                                {0xF40004, 512},
                                                                {0xF40005, 512},
                                                                {0xF40006, 512},
                                                                {0xF40007, 512}}));

  // Logic: 1 KB blocks up to H.
  m.ClearFrames();
  ASSERT_EQ(f.lib().ConfigFx(h, 2, path.c_str()), 0);
  EXPECT_EQ(m.CountFrames(kOpWrite, kLogicDownload, kLogicDownload + 0x10000), 12u);
  // Indexing the frame list directly also requires the twelve download frames to come first, with
  // nothing sent before them.
  EXPECT_EQ(m.frames()[11].address, kLogicDownload + 11);
  EXPECT_EQ(m.frames()[11].count, 511u);  // (0x2FFF - 0x2C00) / 2
}

TEST(UsbifConfigSecond, DescriptorsBeyondTheImageAreRefused) {
  LibraryFixture f(Generation::kSecond);
  void* h = f.Open();
  AdapterModel& m = f.model();
  const std::string path = f.temp().Write("fw.hex", HexOf(0, {1, 2, 3, 4}));
  m.override_descriptors = true;
  // The first set contains 0x80001, one more than the 0x80000 at which a file address is already
  // too large. In the second, 0x100 is followed by a smaller 0x80.
  const uint32_t checks[][5] = {{0, 0, 0, 0x80001, 0}, {0x100, 0, 0, 0x80, 0}};
  for (const auto& d : checks) {
    std::copy(std::begin(d), std::end(d), m.raw_check);
    EXPECT_EQ(f.lib().ConfigFx(h, 0, path.c_str()), 11320);
  }
  const uint32_t updates[][3] = {{0x7FC00, 0xFFFFFFFF, 1}, {0x400, 0x200, 1}};
  for (const auto& d : updates) {
    std::copy(std::begin(d), std::end(d), m.raw_update);
    m.ClearFrames();
    EXPECT_EQ(f.lib().ConfigFx(h, 1, path.c_str()), 11331);
    // The range has to be judged before the first block goes out, because a refusal must leave the
    // adapter's flash untouched.
    EXPECT_EQ(m.CountFrames(kOpWrite, 0, kWordSpaceEnd), 0u);
  }
}

TEST(UsbifConfig, ChecksumOverARangeWithAGap) {
  const std::vector<uint8_t> image = {1, 2, 3, 4, 5, 6};
  // Each step multiplies the sum by 9 and adds a byte: 1, then 11, then 102.
  EXPECT_EQ(ImageChecksum(image, 0, 3), (1u * 9 + 2) * 9 + 3);
  // From the gap's start it goes on at the gap's end, whose byte is taken.
  EXPECT_EQ(ImageChecksum(image, 0, 6, 1, 4), (1u * 9 + 5) * 9 + 6);
  // An empty gap skips nothing: at index 1 the sum goes on at index 1.
  EXPECT_EQ(ImageChecksum(image, 0, 6, 1, 1), ImageChecksum(image, 0, 6));
}

// The null handle shows that these calls look at the region number alone. Regions 0 and 1 count as
// configured, region 2 does not, and unconfiguring succeeds without a frame.
TEST(UsbifConfig, ConfiguredAnswersWithoutTheDevice) {
  LibraryFixture f(Generation::kFirst);
  int configured = -1;
  for (auto [n, expected] : {std::pair{0, 1}, {1, 1}, {2, 0}}) {
    EXPECT_EQ(f.lib().GetFxConfigured(nullptr, n, &configured), 0);
    EXPECT_EQ(configured, expected);
  }
  EXPECT_EQ(f.lib().UnconfigFx(nullptr, 2), 0);
  EXPECT_TRUE(f.Traced("BiUnconfig(2)"));
  EXPECT_TRUE(f.model().frames().empty());
}

}  // namespace
