// SAVEROM and RESTOREROM: the file's records, its bytes as an outside tool
// reads them back, the check against the loaded program, and the errors.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/families/tests/family_fixture.h"
#include "platform/strformat.h"

namespace {

// 0x10000 bytes of ROM starting at 8000 run up to 17FFF, so a saved image crosses the 64 KB border
// and needs a second segment record.
ChipRecord SmallRomChip() {
  ChipRecord chip = TestChip();
  chip.dwRomSize = 0x10000;
  return chip;
}

class RomImageTest : public FamilyTest {
 protected:
  RomImageTest() : FamilyTest({SmallRomChip()}) {
    rom.resize(0x10000);
    // The product alone repeats every 256 bytes. Adding the page number makes neighbouring pages
    // differ, so data from the wrong page is noticed.
    for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    io->AccessMemory(CIo::kOpSet, rom.data(), kRomStart, static_cast<int>(rom.size()));
    // Gives the target's flash the same bytes as the loaded program. SAVEROM compares the two, and
    // a test that wants a mismatch changes the flash afterwards.
    io->SetFlashFound(rom.data(), kRomStart, static_cast<uint32_t>(rom.size()));
    for (int i = 0; i < 256; ++i) option[i] = static_cast<uint8_t>(0xA0 ^ i);
    io->DtIodOpt(CIo::kOpSet, 256, option);
  }
  std::string Path(const char* name) { return temp.File(name); }
  static std::string ReadAll(const std::string& path) {
    // Binary mode keeps the CR LF pairs as they are in the file, which the record tests depend on.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<uint8_t> RomNow(uint32_t address, uint32_t length) {
    std::vector<uint8_t> out(length);
    io->AccessMemory(CIo::kOpGet, out.data(), address, static_cast<int>(length));
    return out;
  }
  std::vector<uint8_t> rom;
  uint8_t option[256];
};

TEST_F(RomImageTest, SaveWritesSegmentsAndRecordsWithCrLf) {
  const std::string path = Path("rom.hex");
  EXPECT_EQ(Run("SAVEROM " + path), "");
  const std::string text = ReadAll(path);
  // The checksum makes the bytes of a record add up to zero: 02 + 02 is 04, leaving FC. For
  // segment 1000 the sum is 14, leaving EC.
  EXPECT_TRUE(text.starts_with(":020000020000FC\r\n")) << text.substr(0, 40);
  EXPECT_TRUE(text.ends_with(":00000001FF\r\n"));
  EXPECT_NE(text.find("\r\n:020000021000EC\r\n"), std::string::npos);
  // 0x18000 bytes in 16-byte records, two segment records and the end.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 0x1800 + 3);
  EXPECT_EQ(text.find('\n') - 1, text.find('\r'));
  EXPECT_NE(text.find("\r\n:10FFF000"), std::string::npos);  // last record of segment 0x1000
  EXPECT_NE(text.find("\r\n:107FF000"), std::string::npos);  // the last ROM record at 0x17FF0
  // In the second segment, offset 8000 would be address 18000, the first one past the ROM. No
  // record may start there.
  EXPECT_EQ(text.find(":1080000", text.find(":020000021000EC")), std::string::npos);
}

TEST_F(RomImageTest, SavedFileReadsBackAsTheSameBytes) {
  const std::string hex = Path("back.hex");
  const std::string bin = Path("back.bin");
  Run("SAVEROM " + hex);
  const std::string command = "objcopy -I ihex -O binary '" + hex + "' '" + bin + "'";
  // Needs objcopy on the path. Reading the file with another program catches mistakes that the
  // debugger's own reader might share with its writer.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string bytes = ReadAll(bin);
  ASSERT_EQ(bytes.size(), 0x18000u);
  // The image starts at address 0, so offsets are addresses: option bytes at 7F00, ROM from 8000,
  // and FF wherever nothing else is stored.
  std::vector<uint8_t> expected(0x18000, 0xFF);
  std::copy(option, option + 256, expected.begin() + 0x7F00);
  std::copy(rom.begin(), rom.end(), expected.begin() + 0x8000);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                         reinterpret_cast<const uint8_t*>(bytes.data())));
}

TEST_F(RomImageTest, RefusesWhenTheTargetHoldsAnotherProgram) {
  uint8_t other = 0x5A;
  // A single differing byte at the last ROM address is enough for a refusal, so the comparison has
  // to reach the very end. The program holds F2 there.
  io->SetFlashFound(&other, kRomStart + 0xFFFF, 1);
  const std::string path = Path("no.hex");
  std::string text = Run("SAVEROM " + path);
  EXPECT_EQ(LastErrorCode(text), 21750) << text;
  // The check comes before the file is created, so a refused save leaves nothing behind.
  EXPECT_FALSE(std::ifstream(path).good());
  EXPECT_EQ(LastErrorCode(Run("RESTOREROM ALL .")), 21750);
}

TEST_F(RomImageTest, WriteFailureNamesTheFile) {
  const std::string path = Path("missing/dir/rom.hex");
  std::string text = Run("SAVEROM " + path);
  EXPECT_EQ(LastErrorCode(text), 21054) << text;
  EXPECT_NE(text.find(path), std::string::npos);
}

TEST_F(RomImageTest, RestoreFromFileWritesOnlyTheRange) {
  const std::string path = Path("restore.hex");
  {
    std::ofstream out(path, std::ios::binary);
    // A line that does not begin with a colon is skipped, not treated as an error.
    out << "comment line\r\n"
        << ":020000020800F4\r\n"          // segment 0x8000
        << ":040010001122334442\r\n"      // 0x8010
        << ":00000001FF\r\n";
  }
  host.events.clear();
  EXPECT_EQ(Run("RESTOREROM 8010 8011 " + path), "");
  // The record carries four bytes, but the range ends at 8011. 33 and 44 are dropped and the ROM
  // keeps its own bytes there.
  EXPECT_EQ(RomNow(0x8010, 4), (std::vector<uint8_t>{0x11, 0x22, rom[0x12], rom[0x13]}));
  EXPECT_EQ(host.events, (std::vector<NotifyCode>{ZN_MEMORY_RELOADED}));
  // Everything else of the range comes from the 0xFF-filled image.
  EXPECT_EQ(Run("RESTOREROM 8000 8001 " + path), "");
  EXPECT_EQ(RomNow(0x8000, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
}

TEST_F(RomImageTest, RestoreRejectsBadFiles) {
  struct Case {
    const char* what;
    const char* text;
  };
  // Each file has one fault. The first checksum should be 42. In the second the checksums are
  // right, but sixteen bytes from FFFF8 run past 100000.
  const Case cases[] = {
      {"bad checksum", ":040010001122334443\r\n:00000001FF\r\n"},
      {"above one megabyte", ":02000002F0000C\r\n:10FFF80000000000000000000000000000000000F9\r\n:00000001FF\r\n"},
      {"no end record", ":040010001122334442\r\n"},
  };
  for (const Case& c : cases) {
    const std::string path = Path("bad.hex");
    std::ofstream(path, std::ios::binary) << c.text;
    host.events.clear();
    std::string text = Run("RESTOREROM ALL " + path);
    EXPECT_EQ(LastErrorCode(text), 21053) << c.what << "\n" << text;
    EXPECT_NE(text.find(path), std::string::npos) << c.what;
    // No notice and unchanged ROM: the file is judged as a whole before any of it is written.
    EXPECT_TRUE(host.events.empty()) << c.what;
    EXPECT_EQ(RomNow(0x8010, 2), (std::vector<uint8_t>{rom[0x10], rom[0x11]})) << c.what;
  }
}

TEST_F(RomImageTest, RestoreFromTheTargetCopiesItsRom) {
  std::vector<uint8_t> changed = {1, 2, 3, 4};
  // Only the flash changes here, not the loaded program, so the new bytes can reach the program
  // only through the dot, which names the target as the source.
  io->SetFlashFound(changed.data(), 0x9000, 4);
  EXPECT_EQ(Run("RESTOREROM 9000 9003 ."), "");
  EXPECT_EQ(RomNow(0x9000, 4), changed);
  EXPECT_EQ(LastErrorCode(Run("RESTOREROM 100 200 .")), 21051);  // not program memory
}

}  // namespace
