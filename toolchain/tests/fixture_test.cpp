// The build's fixture pipeline: its outputs exist and have the shape the
// debugger's readers are tested with.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/elf32_reader.h"
#include "platform/file.h"
#include "toolchain/tests/program_test_support.h"

using namespace toolchain_test;

namespace {

// Keeps the file's bytes beside the reader that parsed a view of them; declared first, they are
// destroyed after it.
struct Loaded {
  std::string bytes;
  formats::Elf32Reader elf;
};

// Returns void because the ASSERT macros need that. A failed one leaves this function and not the
// calling test, which carries on with the failure recorded.
void Load(const char* path, Loaded& out) {
  ASSERT_TRUE(platform::ReadWholeFile(path, out.bytes)) << path;
  ASSERT_TRUE(out.elf.Parse({reinterpret_cast<const uint8_t*>(out.bytes.data()), out.bytes.size()}))
      << out.elf.Error();
}

// The 256 bytes at 0x7F00 as the debugger gathers them from PT_LOAD data.
std::string ChipBlock(const formats::Elf32Reader& elf) {
  // Addresses that no segment covers stay zero.
  std::string block(256, '\0');
  for (const auto& ph : elf.ProgramHeaders()) {
    if (ph.type != formats::PT_LOAD) continue;
    auto data = elf.SegmentData(ph);
    // Matching goes by load address. Testing a >= ph.paddr first keeps the unsigned difference
    // from wrapping: for a segment at 0x8000, 0x7F00 fails there and is skipped.
    for (uint32_t a = 0x7F00; a < 0x8000; ++a)
      if (a >= ph.paddr && a - ph.paddr < data.size()) block[a - 0x7F00] = data[a - ph.paddr];
  }
  return block;
}

void ExpectQentraExecutable(const Loaded& f) {
  // e_machine read as bytes: 0xAD45, little-endian.
  ASSERT_GE(f.bytes.size(), 20u);
  EXPECT_EQ(static_cast<uint8_t>(f.bytes[18]), 0x45);
  EXPECT_EQ(static_cast<uint8_t>(f.bytes[19]), 0xAD);
  EXPECT_EQ(f.elf.Header().type, formats::ET_EXEC);
  EXPECT_EQ(f.elf.Header().version, 1u);
  EXPECT_NE(f.elf.Header().shstrndx, 0);
  std::string block = ChipBlock(f.elf);
  // The 15 letters and their zero byte fill 0xC0 to 0xCF, right up to the chip name at 0xD0.
  EXPECT_EQ(std::string(&block[0xC0]), "CHIPINFORMATION");
  EXPECT_EQ(std::string(&block[0xD0]), "TQ71F000");
}

// Reads the 2-byte version that follows the 4-byte unit length. A missing or too short section
// gives 0, which matches neither 2 nor 3 and so fails the caller's check.
uint16_t UnitVersion(const formats::Elf32Reader& elf) {
  const formats::Elf32Section* info = elf.FindSection(".debug_info");
  if (!info) return 0;
  auto d = elf.SectionData(*info);
  return d.size() > 6 ? static_cast<uint16_t>(d[4] | d[5] << 8) : 0;
}

TEST(FixturePipeline, StandinProgramIsBuilt) {
  Loaded f;
  Load(QENTRA_SAMPLE_ELF, f);
  ExpectQentraExecutable(f);  // its chip block comes from chip_info.inc
  EXPECT_NE(f.elf.FindSection(".debug_line"), nullptr);
  EXPECT_NE(f.elf.FindSection(".debug_frame"), nullptr);
  std::string map;
  // The map lies beside the executable: the last 4 characters of the path, taken to be .elf, are
  // replaced by .map.
  EXPECT_TRUE(platform::ReadWholeFile(
      std::string(QENTRA_SAMPLE_ELF).substr(0, std::strlen(QENTRA_SAMPLE_ELF) - 4) + ".map", map));
}

#ifdef QENTRA_DWARF3_FIXTURE
TEST(FixturePipeline, HostCompilerFixturesCarryTheTypesAndLocationLists) {
  struct {
    const char* path;
    uint16_t version;
    const char* language;  // strict DWARF 2 names C89; DWARF 3 may name C99
  } fixtures[] = {{QENTRA_DWARF3_FIXTURE, 3, "DW_AT_language    : 12\t(ANSI C99)"},
                  {QENTRA_DWARF2_FIXTURE, 2, "DW_AT_language    : 1\t(ANSI C)"}};
  for (const auto& fx : fixtures) {
    Loaded f;
    Load(fx.path, f);
    ExpectQentraExecutable(f);
    EXPECT_EQ(UnitVersion(f.elf), fx.version) << fx.path;
    for (const char* s : {".debug_info", ".debug_abbrev", ".debug_line", ".debug_frame"})
      EXPECT_NE(f.elf.FindSection(s), nullptr) << fx.path << " " << s;
    EXPECT_EQ(f.elf.FindSection(".eh_frame"), nullptr) << fx.path;
    // Needs readelf on the machine. A run that fails shows up as tags missing from the output.
    auto info = RunProgram({"readelf", "--debug-dump=info", fx.path}, ".").output;
    for (const char* tag :
         {"DW_TAG_structure_type", "DW_TAG_union_type", "DW_AT_bit_size", "DW_TAG_array_type",
          "DW_TAG_subrange_type", "DW_TAG_enumeration_type", "DW_TAG_typedef", "DW_TAG_variable",
          "DW_TAG_formal_parameter", fx.language})
      EXPECT_NE(info.find(tag), std::string::npos) << fx.path << ": " << tag;
  }
  // The optimised build keeps locals in location lists.
  Loaded f;
  Load(QENTRA_DWARF3_FIXTURE, f);
  const formats::Elf32Section* loc = f.elf.FindSection(".debug_loc");
  ASSERT_NE(loc, nullptr);
  EXPECT_GT(loc->header.size, 0u);
}
#endif

}  // namespace
