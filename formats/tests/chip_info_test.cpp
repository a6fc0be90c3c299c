// The header check of a linked program, the section look-up and the chip
// information block.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/chip_info.h"
#include "formats/elf32_writer.h"

namespace {

using namespace formats;

// Builds a linked image with two sections whose names differ only in letter case. A non-empty
// `block` also adds .chip_info and a segment over its start. The image comes back as a vector so
// that the tests can patch or cut a copy.
std::vector<uint8_t> Program(uint16_t type = ET_EXEC, std::string block = {}) {
  Elf32Writer w(type);
  w.AddSection(".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0x8000, "\x01\x02", 2);
  w.AddSection(".DEBUG_LINE", SHT_PROGBITS, 0, 0, "first");
  w.AddSection(".debug_line", SHT_PROGBITS, 0, 0, "second");
  if (!block.empty()) {
    // The block in two segments, the second covering only its end.
    const uint32_t s = w.AddSection(".chip_info", SHT_PROGBITS, SHF_ALLOC, 0x7F00, block);
    // The section holds the whole block, but filesz stops at 0xE0, so the bytes from there on are
    // in the file without being in a segment. That lets a test tell data taken from the segment
    // from data taken from the section.
    Elf32ProgramHeader ph;
    ph.type = PT_LOAD;
    ph.paddr = 0x7F00;
    ph.filesz = ph.memsz = 0xE0;
    w.AddSegment(ph, s);
  }
  const std::string image = w.Write();
  return {image.begin(), image.end()};
}

TEST(ElfHeaderCheck, EachFieldInItsOrder) {
  const std::vector<uint8_t> good = Program();
  std::string error;
  EXPECT_TRUE(CheckElfHeader(good, &error));
  EXPECT_TRUE(IsQentraExecutable(good));
  // Offsets into the little-endian ELF32 header: e_ident from 0, e_type at 16, e_machine at 18,
  // e_version at 20, e_shstrndx at 50. Each row spoils one field of a good image, so the message
  // must name that field.
  const struct {
    size_t offset;
    uint8_t value;
    const char* error;
  } cases[] = {
      {0, 0x7E, "CheckElfHeader : Invalid ELFMAG"},
      {4, 2, "CheckElfHeader : Invalid file class"},
      {5, 2, "CheckElfHeader : Invalid endien"},
      {16, 1, "CheckElfHeader : Invalid e_type"},
      {18, 0x46, "CheckElfHeader : Invalid e_machine"},
      {20, 2, "CheckElfHeader : Invalid e_version"},
      {50, 0, "CheckElfHeader : e_shstrndx == SHN_UNDEF"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.offset] = c.value;
    // e_shstrndx takes two bytes, and both must be 0 to read as SHN_UNDEF.
    if (c.offset == 50) bad[51] = 0;
    EXPECT_FALSE(CheckElfHeader(bad, &error)) << c.error;
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(CheckElfHeader(bad, nullptr));
  }
  // An ELF32 header has 52 bytes, so 51 is one byte short.
  EXPECT_FALSE(CheckElfHeader(std::span(good).first(51), &error));
  EXPECT_EQ(error, "CheckElfHeader : Data size is too small");
  // The quick test ignores class, data encoding and e_shstrndx.
  std::vector<uint8_t> odd = good;
  odd[4] = 2;
  odd[50] = odd[51] = 0;
  EXPECT_TRUE(IsQentraExecutable(odd));
  // An object file fails both.
  const std::vector<uint8_t> object = Program(ET_REL);
  EXPECT_FALSE(CheckElfHeader(object, &error));
  EXPECT_FALSE(IsQentraExecutable(object));
}

TEST(ElfHeaderCheck, SectionLookupIgnoresCaseAndTakesTheFirst) {
  const std::vector<uint8_t> image = Program();
  uint32_t start = 0, end = 0;
  // .DEBUG_LINE and .debug_line both match. The results are file offsets, with `end` one past the
  // last byte.
  ASSERT_TRUE(GetSection(image, ".debug_line", start, end));
  EXPECT_EQ(std::string(image.begin() + start, image.begin() + end), "first");
  EXPECT_FALSE(GetSection(image, ".debug_info", start, end));
}

TEST(ChipInfo, BlockFromTheSegmentsAndItsFields) {
  std::string block(256, '\0');
  const uint32_t option_pos = 0x8400, bios = 0x8100;
  std::memcpy(&block[0xB8], &option_pos, 4);
  std::memcpy(&block[0xBC], &bios, 4);
  // Fifteen letters and the literal's NUL make up the 16 bytes.
  std::memcpy(&block[0xC0], "CHIPINFORMATION", 16);
  std::memcpy(&block[0xD0], "TQ71F000ABCDEFGH", 16);  // no NUL in its field
  block[0xE0] = 16;
  block[0xE8] = 0x01;  // 128 KB
  block[0xE9] = 0x28;
  block[0xEA] = 0x00;  // 2048 bytes
  block[0xEB] = 0x20;
  block[0xEC] = 0x48;
  const std::vector<uint8_t> image = Program(ET_EXEC, block);
  Elf32Reader elf;
  ASSERT_TRUE(elf.Parse(image));
  const ChipInfoBlock b = CollectChipInfoBlock(elf);
  EXPECT_EQ(b.OptionPos(), option_pos);
  EXPECT_EQ(b.BiosStart(), bios);
  EXPECT_TRUE(b.HasMagic());
  // The segment ends at 0xE0: the version and the sizes stay 0.
  EXPECT_EQ(b.Version(), 0);
  // The name fills 0xD0 to 0xDF; the zero left at 0xE0, where the segment stops, ends it after 16
  // characters.
  EXPECT_EQ(b.ChipName(), "TQ71F000ABCDEFGH");
  EXPECT_EQ(b.ChipName(8), "TQ71F000");

  ChipInfoBlock whole;
  std::memcpy(whole.bytes, block.data(), 256);
  std::memset(whole.bytes + 0xD0, 'Q', 40);  // a name running on
  EXPECT_EQ(whole.ChipName().size(), kChipNameMax);
  uint32_t rom = 0, ram = 0;
  // The run of Q covers 0xD0 to 0xF7 and has overwritten the size bytes, so 0xE8 to 0xEC are put
  // back before the sizes are read.
  std::memcpy(whole.bytes + 0xE8, block.data() + 0xE8, 5);
  EXPECT_TRUE(whole.RomKilobytes(rom));
  EXPECT_TRUE(whole.RamBytes(ram));
  EXPECT_EQ(rom, 128u);
  EXPECT_EQ(ram, 2048u);
  whole.bytes[0xE8] = 0x0A;
  EXPECT_FALSE(whole.RomKilobytes(rom));
  // No segment over the block: all zero.
  const std::vector<uint8_t> bare = Program();
  ASSERT_TRUE(elf.Parse(bare));
  EXPECT_EQ(CollectChipInfoBlock(elf).ChipName(), "");
}

}  // namespace
