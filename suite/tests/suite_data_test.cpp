// The sample chip's installation data read by the programs' own readers:
// every database loads without a script error and they agree with each
// other (chip names, SFR addresses, display memory, character-ROM layout).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "debugger/core/settings/chip_description.h"
#include "glyph/chipdb/zcd_script.h"
#include "glyph/doc/dot_map.h"
#include "panel/db/panel_db.h"
#include "platform/file.h"

namespace {

std::string Source(const std::string& file) {
  return std::string(QENTRA_SUITE_SOURCE) + "/" + file;
}

std::string Read(const std::string& path) {
  std::string text;
  EXPECT_TRUE(platform::ReadWholeFile(path, text)) << path;
  return text;
}

TEST(SuiteData, TheChipDescriptionGivesTheSampleChip) {
  ChipTables tables;
  ReadChipDescription(Read(Source("DEBUGGER/TQ71F000.ZLD")), tables);
  EXPECT_TRUE(tables.problems.empty()) << tables.problems.front();
  ASSERT_EQ(tables.count, 1);
  const ChipRecord& chip = tables.records[0];
  EXPECT_STREQ(chip.szName, "TQ71F000");
  EXPECT_STREQ(chip.szSubName, "DEBUGGER/TQ71F000.elf");  // the companion program
  EXPECT_STREQ(chip.szChipList, "TQ71F000/TQ71F001/");
  EXPECT_EQ(chip.dwRamEnd, 0x800u);  // the 2048 bytes of the chip block
  EXPECT_EQ(chip.dwRomSize, 0x8000u);
  EXPECT_EQ(chip.adwDispStart[0], 0x700u);
  EXPECT_EQ(chip.adwDispEnd[0], 0x707u);
  // The chip header names the same registers at the same addresses.
  const std::string header =
      Read(std::string(std::getenv("QENTRA_SUITE_DIR")) + "/KiwanInc/TQ71F000.h");
  const std::span<const SfrNameRow> sfrs = tables.ChipSfrNames(chip);
  EXPECT_EQ(sfrs.size(), 33u);
  for (const SfrNameRow& row : sfrs) {
    char line[64];
    std::snprintf(line, sizeof line, "#define %s 0x%04X\n", row.name, row.address);
    EXPECT_NE(header.find(line), std::string::npos) << line;
  }
}

TEST(SuiteData, TheCharacterRomLayoutPutsEachFontInEightBytes) {
  chipdb::CChipDatabase db;
  std::vector<std::string> messages;
  chipdb::ZcdOptions options;
  options.messages = [&](const std::string& m) { messages.push_back(m); };
  ASSERT_TRUE(chipdb::LoadZcdScript(db, Source("GLF2_DB/TQ71F000.ZCD"), options));
  EXPECT_TRUE(messages.empty()) << messages.front();
  const chipdb::CChipDB* chip = db.FindChip("TQ71F000");
  ASSERT_NE(chip, nullptr);
  EXPECT_NE(db.FindChip("TQ71F001"), nullptr);
  ASSERT_EQ(chip->font_config_count, 1u);
  const chipdb::FontConfig& config = chip->font_configs[0];
  EXPECT_EQ(config.fonts.size(), 128u);
  // Font f, row y is the byte at C000 + 8f + y; column x is bit 7 - x.
  struct Dot {
    uint32_t code, x, y, byte, bit;
  };
  for (const Dot& d : {Dot{0x00, 0, 0, 0xC000, 7}, Dot{0x41, 0, 0, 0xC208, 7},
                       Dot{0x41, 4, 6, 0xC20E, 3}, Dot{0x7F, 2, 3, 0xC3FB, 5}}) {
    EXPECT_EQ(glyph::DotBitNumber(config, d.code, d.x, d.y, 0), uint64_t{d.byte} * 8 + d.bit)
        << std::hex << d.code << " " << d.x << "," << d.y;
  }
  EXPECT_EQ(chip->end_address, 0xC3FFu);  // the file holds all 128 fonts
}

TEST(SuiteData, ThePanelReadsTheDisplayMemoryTheDebuggerSends) {
  paneldb::CPanelDatabase db;
  std::vector<std::string> messages;
  ASSERT_TRUE(paneldb::LoadZqdScript(db, Source("ZPE_DB/TQ71F000.ZQD"),
                                     [&](const std::string& m) { messages.push_back(m); }));
  EXPECT_TRUE(messages.empty()) << messages.front();
  // The debugger reports either chip of the description's chip list.
  const paneldb::CChipDB* chip = db.FindByChipList("tq71f001", true);
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(db.FindByChipList("TQ71F000", true), chip);
  EXPECT_EQ(chip->panel_type, 0);  // LCD
  ASSERT_EQ(chip->drive_lines.size(), 1u);
  const paneldb::DriveLine& line = chip->drive_lines[0];
  EXPECT_EQ(line.kind, paneldb::kLineXram);
  const paneldb::DriveTerm& layout = line.terms[0];
  const paneldb::DriveTerm& commons = line.terms[1];
  ASSERT_EQ(layout.kind, paneldb::kTermLayout);
  ASSERT_EQ(commons.kind, paneldb::kTermNumber);
  // Eight bytes of display memory (the description's V range 700-707) give
  // 64 pins: 4 commons and 16 segments.
  EXPECT_EQ(layout.address, 0);
  EXPECT_EQ(layout.large, 8);
  EXPECT_EQ(chip->digit_count, commons.small);
  EXPECT_EQ(chip->segment_count * commons.small, layout.large * 8);
}

}  // namespace
