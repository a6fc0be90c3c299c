// The chip name a program file names, from HEX images and ELF executables.
#include <gtest/gtest.h>

#include "formats/intel_hex.h"
#include "launcher/chip_name.h"
#include "launcher/tests/launcher_fixture.h"
#include "testing/temp_folder.h"

namespace {

using namespace launcher_test;
using launcher::ChipNameFromElf;
using launcher::ChipNameFromHex;

TEST(ChipNameFromHex, NeedsDataInTheProgramAreaAndAGoodFile) {
  testing_support::TempFolder temp;
  // HexNaming lays the 256-byte block over 0x7F00 to 0x7FFF, so the name sits at 0x7F00 + 0xD0 =
  // 0x7FD0. A name is reported only when data also reaches 0x8000, which is why the first case
  // adds none.
  std::string bad_sum = HexNaming("TQ71F000", 0x8000, 1);
  // Flipping the low bit always changes the character, so the record no longer checks whichever
  // digit stood there.
  bad_sum[bad_sum.find("\r\n") - 1] ^= 1;  // the first record's checksum
  const struct {
    const char* what;
    std::string text;
    std::optional<std::string> name;
  } cases[] = {
      {"data ends at 0x7FFF", HexNaming("TQ71F000", 0, 0), std::nullopt},
      {"one byte at 0x8000", HexNaming("TQ71F000", 0x8000, 1), "TQ71F000"},
      {"data far above", HexNaming("tq71f001", 0x18000, 4), "tq71f001"},
      {"not a TQ name", HexNaming("XY71F000", 0x8000, 1), std::nullopt},
      {"bad checksum", bad_sum, std::nullopt},
      {"text, no records", "hello\nworld\n", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string path = temp.Write("p.hex", c.text);
    EXPECT_EQ(ChipNameFromHex(path), c.name) << c.what;
  }
  EXPECT_EQ(ChipNameFromHex(temp.File("missing.hex")), std::nullopt);
}

TEST(ChipNameFromHex, ASegmentBaseMovesTheData) {
  testing_support::TempFolder temp;
  // 0x0700:0xF00 is 0x7F00; the extra byte at 0x0800:0x0000 is 0x8000.
  formats::HexWriter w;
  w.SegmentBase(0x7000);
  // 0x7000 + 0x0FD0 = 0x7FD0, the place of the name field. Only these four bytes of the block
  // exist, and the zero ends the name after TQ1.
  w.Record(formats::kHexData, 0x0F00 + 0xD0, std::vector<uint8_t>{'T', 'Q', '1', 0});
  w.SegmentBase(0x8000);
  w.Record(formats::kHexData, 0, std::vector<uint8_t>{1});
  w.End();
  EXPECT_EQ(ChipNameFromHex(temp.Write("p.hex", w.Text())), "TQ1");
}

TEST(ChipNameFromElf, ReadsTheLoadedBlockOfAnExecutable) {
  testing_support::TempFolder temp;
  const std::string good = ExecutableNaming("TQ71F000");
  std::string crafted = good;
  // With 255 or more entries of 32 bytes each, the table would need at least 8160 bytes.
  crafted[44] = static_cast<char>(0xFF);  // e_phnum: a table far past the end
  // The name starts 208 bytes into the segment's data, so a file cut to 0x60 = 96 bytes cannot
  // hold it, and 20 bytes are fewer than the 52 of an ELF32 header.
  const struct {
    const char* what;
    std::string bytes;
    std::optional<std::string> name;
  } cases[] = {
      {"executable", good, "TQ71F000"},
      {"relocatable object", ExecutableNaming("TQ71F000", formats::ET_REL), std::nullopt},
      {"truncated in the segment", good.substr(0, 0x60), std::nullopt},
      {"truncated in the header", good.substr(0, 20), std::nullopt},
      {"program header table past the end", crafted, std::nullopt},
      {"not TQ", ExecutableNaming("ZZ1"), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChipNameFromElf(temp.Write("p.elf", c.bytes)), c.name) << c.what;
}

}  // namespace
