// Reading .ZCD scripts: blocks, DECLARE, the version gate, the first bad
// line, the key table and the capacities, and the database lookup.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "glyph/chipdb/zcd_script.h"
#include "platform/file.h"
#include "testing/temp_folder.h"

namespace {

using chipdb::CChipDatabase;
using chipdb::CChipDB;
using testing_support::TempFolder;

// Bundled so that a test can fill a second database beside the fixture's own.
struct Loaded {
  CChipDatabase db;
  std::vector<std::string> messages;
};

// Gives each test a fresh temporary folder and database. Messages from successive Load calls
// collect in out.messages, so a check on their number covers all scripts loaded so far.
class ZcdScript : public ::testing::Test {
 protected:
  // Loads the scripts in order into one database.
  void Load(const std::vector<std::string>& scripts, int language = 0) {
    chipdb::ZcdOptions options{language, [&](const std::string& m) { out.messages.push_back(m); }};
    for (size_t i = 0; i < scripts.size(); ++i) {
      // The first script is s0.ZCD; the test of the error text builds its expected path from that
      // name.
      std::string path = t.Write("s" + std::to_string(i) + ".ZCD", scripts[i]);
      ASSERT_TRUE(chipdb::LoadZcdScript(out.db, path, options));
    }
  }
  // Throws for an unknown name because a fatal ASSERT cannot be used in a function that returns a
  // value.
  const CChipDB& Chip(const std::string& name) {
    const CChipDB* chip = out.db.FindChip(name);
    if (!chip) throw std::runtime_error("no chip " + name);
    return *chip;
  }
  TempFolder t;
  Loaded out;
};

// DECLARE stores the block's state as it stands at that line. GROUP and READ_ONLY come after the
// first DECLARE, so tq71x keeps -1 and 0 while TQ72 gets 0 and 1.
TEST_F(ZcdScript, KeysIgnoreCaseQuotedValuesKeepItAndDeclareKeepsTheBlockOpen) {
  Load({"begin_group \"Series A\"\r\n"
        "description one\n"
        "DESCRIPTION \"two\"\n"
        "END trailing words\n"
        "BEGIN_CHIP\n"
        "  version v2.10\n"
        "  Description \"small chip\"\n"
        "  id_string ab cd\n"
        "  DECLARE \"tq71x\"\n"
        "  GROUP \"Series A\"\n"
        "  READ_ONLY\n"
        "  CORE x\n"
        "  CLIP_WIDTH 16\n"
        "  DECLARE TQ72\n"
        "END\n"});
  EXPECT_TRUE(out.messages.empty());
  ASSERT_EQ(out.db.groups.size(), 1u);
  EXPECT_EQ(out.db.groups[0]->name, "Series A");
  // The unquoted "one" was upper-cased by the tokenizer, the quoted "two" was not; the second line
  // is appended, not put in place of the first.
  EXPECT_EQ(out.db.groups[0]->description, "ONE\ntwo");
  ASSERT_EQ(out.db.chips.size(), 2u);
  const CChipDB& first = *out.db.chips[0];
  EXPECT_EQ(first.name, "tq71x");
  EXPECT_EQ(first.version, "V2.10");
  EXPECT_EQ(first.description, "small chip");
  EXPECT_EQ(first.group, -1);
  EXPECT_EQ(first.read_only, 0);
  const CChipDB& second = *out.db.chips[1];
  EXPECT_EQ(second.name, "TQ72");
  EXPECT_EQ(second.version, "V2.10");  // keys above the first DECLARE carry on
  EXPECT_EQ(second.group, 0);
  EXPECT_EQ(second.read_only, 1);
  EXPECT_EQ(second.core, 43);  // an unparsable CORE leaves the default
  EXPECT_EQ(second.clip_width, 16);
  EXPECT_EQ(second.id_strings, (std::vector<std::string>{"AB", "CD"}));
  EXPECT_EQ(out.db.FindChipById("CD"), &first);  // the first entry that holds it
  // The bare cd in the script was stored as "CD", and ID strings are compared exactly, unlike chip
  // names.
  EXPECT_EQ(out.db.FindChipById("cd"), nullptr);
  EXPECT_EQ(out.db.FindChip("TQ71X"), &first);
}

TEST_F(ZcdScript, OnlyTheFirstBadLineIsReportedAndTheRestStillCounts) {
  std::string script;
  // Blank lines fill the gaps so that each special line sits at its own number; this works only
  // because skipped lines are counted too.
  for (int line = 1; line <= 45; ++line) {
    if (line == 1) script += "BEGIN_CHIP\n";
    else if (line == 12) script += "VERSION V2.20 ; a note\n";  // four tokens
    else if (line == 40) script += "NO_SUCH_KEY 1\n";
    else if (line == 44) script += "DECLARE C1\n";
    else if (line == 45) script += "END\n";
    else if (line == 20) script += "VERSION V2.30\n";
    else script += "\n";
  }
  Load({script});
  std::string path = t.File("s0.ZCD");
  EXPECT_EQ(out.messages,
            std::vector<std::string>{"ZCD Script Error\n    File : " + path + "\n    Line : 12"});
  EXPECT_EQ(Chip("C1").version, "V2.30");
}

// Each REQUIREDGLF replaces the one before it, so the requirement can drop back to V1.00 and let
// OK2 in. A refused entry gives its own message, and each refusal is reported, unlike bad lines.
TEST_F(ZcdScript, VersionGateRefusesNewerEntriesAndReadingGoesOn) {
  Load({"BEGIN_CHIP\nREQUIREDGLF V2.07\nDECLARE OK1\n"
        "REQUIREDGLF V2.08\nDECLARE NEW1\n"
        "REQUIREDGLF V2.07A\nDECLARE NEW2\n"
        "REQUIREDGLF V1.00\nDECLARE OK2\nEND\n"});
  EXPECT_EQ(out.messages, (std::vector<std::string>{
                              "Newer version(V2.08) of GLF.EXE is required\r  for NEW1",
                              "Newer version(V2.07A) of GLF.EXE is required\r  for NEW2"}));
  ASSERT_EQ(out.db.chips.size(), 2u);
  EXPECT_EQ(out.db.chips[0]->name, "OK1");
  EXPECT_EQ(out.db.chips[1]->name, "OK2");
}

// The second file's A takes over index 0 instead of moving behind B, so the order of first
// declaration survives a replacement.
TEST_F(ZcdScript, LaterFileReplacesAnEntryInPlace) {
  Load({"BEGIN_CHIP\nDECLARE A\nDECLARE B\nEND\n", "BEGIN_CHIP\nVERSION V9\nDECLARE A\nEND\n"});
  ASSERT_EQ(out.db.chips.size(), 2u);
  EXPECT_EQ(out.db.chips[0]->name, "A");
  EXPECT_EQ(out.db.chips[0]->version, "V9");
  EXPECT_EQ(out.db.chips[1]->name, "B");
}

// GROUP G2 comes before the group's own block: the chip's line creates the group without a
// description, and the block fills it in later. Index 0 in chip X therefore stays right.
TEST_F(ZcdScript, GroupsBlocksAndBadOutsideLines) {
  Load({"BEGIN_CHIP\nGROUP G2\nDECLARE X\nEND\n"
        "BEGIN_GROUP G2\nDESCRIPTION later\nEND\n"
        "BEGIN_GROUP G3\nDESCRIPTION never\n"});  // not closed: not registered
  ASSERT_EQ(out.db.groups.size(), 1u);
  EXPECT_EQ(out.db.groups[0]->description, "LATER");
  EXPECT_EQ(Chip("X").group, 0);
  EXPECT_TRUE(out.messages.empty());  // an open block at the end is not reported

  Loaded other;
  chipdb::ZcdOptions options{0, [&](const std::string& m) { other.messages.push_back(m); }};
  // Each script holds exactly one refused line: a key outside a block, a wrong number of
  // arguments, an END with nothing open, or a key that does not belong in the open block.
  for (std::string bad : {"VERSION V1\n", "BEGIN_CHIP X\n", "BEGIN_GROUP\n", "END\n",
                          "BEGIN_CHIP\nDECLARE\n", "BEGIN_GROUP G\nVERSION V1\n"}) {
    // The database is shared by the cases but the messages are not, so each count belongs to one
    // script.
    other.messages.clear();
    ASSERT_TRUE(chipdb::LoadZcdScript(other.db, t.Write("bad.zcd", bad), options));
    EXPECT_EQ(other.messages.size(), 1u) << bad;
  }
}

// One block is declared three times, and each chip is a snapshot: H after the HEX32 lines, E after
// the ELF line, BAD after lines that are all refused.
TEST_F(ZcdScript, FileFormatFontsRangeAndPreCopy) {
  Load({"BEGIN_CHIP\nFILE_FORMAT HEX32 0 3FF\nFONTS_RANGE 20-7f\n"
        "PRE_COPY 100/20-8000\nDECLARE H\n"
        "FILE_FORMAT elf 1000,2 1FFF,-1\nDECLARE E\n"
        "FILE_FORMAT HEX0 0 3FF\nFILE_FORMAT HEX16 zz 3FF\nFILE_FORMAT HEX16 0\n"
        "FONTS_RANGE 20\nDECLARE BAD\nEND\n"});
  const CChipDB& h = Chip("H");
  EXPECT_EQ(h.elf_form, 0);
  EXPECT_EQ(h.record_length, 32);
  EXPECT_EQ(h.start_address, 0u);
  // Addresses are read as hexadecimal without a prefix, so 3FF is 0x3FF.
  EXPECT_EQ(h.end_address, 0x3FFu);
  EXPECT_EQ(h.start_step, 0);
  EXPECT_EQ(h.end_step, 0);
  EXPECT_EQ(h.fonts_range_start, 0x20u);
  EXPECT_EQ(h.fonts_range_end, 0x7Fu);
  EXPECT_EQ(h.pre_copy_count, 1u);
  EXPECT_EQ(h.pre_copy_source[0], 0x100u);
  EXPECT_EQ(h.pre_copy_length[0], 0x20u);
  EXPECT_EQ(h.pre_copy_destination[0], 0x8000u);
  const CChipDB& e = Chip("E");
  EXPECT_EQ(e.elf_form, 1);
  // Still the 32 that the HEX32 line gave, not the default of 16.
  EXPECT_EQ(e.record_length, 32);
  EXPECT_EQ(e.start_address, 0x1000u);
  // The number after the comma is the step; it may be negative, and it is 0 when left out, as in
  // H.
  EXPECT_EQ(e.start_step, 2);
  EXPECT_EQ(e.end_step, -1);
  // The bad lines changed nothing.
  const CChipDB& bad = Chip("BAD");
  // These values carry over from the lines before E and H, which shows that a refused line leaves
  // no half-written fields. The four bad lines yield a single message.
  EXPECT_EQ(bad.elf_form, 1);
  EXPECT_EQ(bad.start_address, 0x1000u);
  EXPECT_EQ(bad.fonts_range_end, 0x7Fu);
  EXPECT_EQ(out.messages.size(), 1u);
}

// Loaded with language 1, which picks the second of two names, so "Futsuu" and KAKU are expected
// instead of the first ones.
TEST_F(ZcdScript, FontConfigurationsFontsAndEditModes) {
  Load({"BEGIN_CHIP\n"
        "FONT_CONFIG \"Normal\" \"Futsuu\"\n"
        "PIXEL_BITS 2\n"
        "CONVERT 20/10/2/1/0 0 1 2 3\n"
        "FONT 41 LETTERA 0/0/4/6 F\n"
        "FONT 42 \"\" junk\n"
        "FONT 43 B 2/1/9/3\n"
        "EDIT_MODE Draw Kaku\n"
        "TILE 2x3\n"
        "S_ROUNDING\n"
        "EDIT_MODE_END\n"
        "EDIT_MODE Clip\n"
        "TILE free4X1\n"
        "EDIT_MODE_END\n"
        "FONT_CONFIG_END\n"
        "FONT_CONFIG Second\n"
        "FONT 10 X 0/0/31/32\n"  // outside the 32 dots: bad
        "DECLARE F\nEND\n"},
       1);
  const CChipDB& chip = Chip("F");
  // Two configurations were begun but only one was ended; FONT_CONFIG_END is what raises the
  // count. The open one can still be read at index 1.
  ASSERT_EQ(chip.font_config_count, 1u);
  const chipdb::FontConfig& c = chip.font_configs[0];
  EXPECT_EQ(c.name, "Futsuu");
  EXPECT_EQ(c.pixel_bits, 2);
  EXPECT_EQ(c.factor, 1);
  EXPECT_EQ(chip.pixel_bits_mask, 2u);
  // CONVERT's first group is hexadecimal: 20 becomes 0x20 in font_factor, and the fourth value, 1,
  // is column_factor.
  EXPECT_EQ(c.font_factor, 0x20u);
  EXPECT_EQ(c.column_factor, 1u);
  EXPECT_EQ(c.bit_count, 4);
  EXPECT_EQ(c.bit_numbers[3], 3);
  ASSERT_EQ(c.fonts.size(), 3u);
  // LETTERA has seven characters and is cut to kMaxFontNameChars, which is five.
  EXPECT_EQ(c.fonts[0].name, "LETTE");
  EXPECT_EQ(c.fonts[0].code, 0x41u);
  EXPECT_EQ(c.fonts[0].fixed, 1);
  // The line for code 42 still makes an entry, although "junk" stands where the coordinates
  // belong.
  EXPECT_EQ(c.fonts[1].name, "");
  // Both ends of a box count: 9 - 2 + 1 = 8 comes from font 43, while the height 6 - 0 + 1 = 7
  // comes from font 41. The two maxima need not belong to the same font.
  EXPECT_EQ(c.max_width, 8);   // 2..9
  EXPECT_EQ(c.max_height, 7);  // 0..6
  EXPECT_EQ(chip.max_fonts, 3);
  ASSERT_EQ(c.edit_mode_count, 2u);
  EXPECT_EQ(c.edit_modes[0].name, "KAKU");
  EXPECT_EQ(c.edit_modes[0].tile_kind, 1);
  EXPECT_EQ(c.edit_modes[0].tiles_across, 2);
  EXPECT_EQ(c.edit_modes[0].tiles_down, 3);
  EXPECT_EQ(c.edit_modes[0].rounding, 2);
  EXPECT_EQ(c.edit_modes[1].name, "CLIP");  // no Japanese name: the first one
  EXPECT_EQ(c.edit_modes[1].tile_kind, 2);
  EXPECT_EQ(c.edit_modes[1].tiles_across, 4);
  EXPECT_EQ(chip.font_configs[1].name, "SECOND");
  // The box ends at row 32, one past the last dot, so the whole line is dropped and no entry is
  // added.
  EXPECT_TRUE(chip.font_configs[1].fonts.empty());
  EXPECT_EQ(out.messages.size(), 1u);
}

// Goes one step past each limit: 11 configurations, 17 copies, 33 bit numbers and 16385 fonts. The
// eleventh FONT_CONFIG_END is refused, so record 10 stays current and receives the CONVERT and
// FONT lines that follow.
TEST_F(ZcdScript, CapacitiesAreBadLinesThatTouchNothingElse) {
  std::string script = "BEGIN_CHIP\n";
  for (int i = 0; i < 11; ++i) script += "FONT_CONFIG C" + std::to_string(i) + "\nFONT_CONFIG_END\n";
  for (int i = 0; i < 17; ++i) script += "PRE_COPY 0/1-2\n";
  script += "CONVERT 1/1/1/1/1";
  for (int i = 0; i < 33; ++i) script += " " + std::to_string(i);
  script += "\n";
  for (int i = 0; i < 16385; ++i) script += "FONT 20 A 0/0/0/0\n";
  script += "DECLARE CAP\nEND\n";
  Load({script});
  const CChipDB& chip = Chip("CAP");
  EXPECT_EQ(chip.font_config_count, 10u);
  EXPECT_EQ(chip.font_configs[9].name, "C9");
  EXPECT_EQ(chip.font_configs[10].name, "C10");  // the unseen eleventh record
  EXPECT_EQ(chip.pre_copy_count, 16u);
  // The count stays 0 rather than 32: a line with too many numbers is refused as a whole, not cut
  // short.
  EXPECT_EQ(chip.font_configs[10].bit_count, 0);  // 33 bit numbers: the line is bad
  EXPECT_EQ(chip.font_configs[10].fonts.size(), chipdb::kMaxFonts);
  EXPECT_EQ(chip.max_fonts, 16384);
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_NE(out.messages[0].find("Line : 23"), std::string::npos);  // the eleventh END
}

// Files are loaded in search order, so series/sub.zcd declares A and B first and main.ZCD then
// replaces A in place. A keeps index 0 but carries the version MAIN.
TEST(LocateChipDb, SubFolderScriptsComeFirstAndLaterOnesReplace) {
  TempFolder t;
  ::setenv("XDG_CONFIG_HOME", t.File("config").c_str(), 1);
  ::unsetenv("REZAVIVE_INI_PATH");
  platform::MakeDirectories(t.File("own/GLF2_DB/series"));
  t.Write("own/GLF2_DB/main.ZCD", "BEGIN_CHIP\nVERSION MAIN\nDECLARE A\nEND\n");
  t.Write("own/GLF2_DB/series/sub.zcd",
          "BEGIN_CHIP\nVERSION SUB\nDECLARE A\nDECLARE B\nEND\n");
  CChipDatabase db;
  EXPECT_TRUE(chipdb::LocateChipDb(db, t.File("own"), {}));
  EXPECT_EQ(db.folder, t.File("own") + "/GLF2_DB/");
  ASSERT_EQ(db.chips.size(), 2u);
  EXPECT_EQ(db.chips[0]->name, "A");
  EXPECT_EQ(db.chips[0]->version, "MAIN");  // the folder's own file came after
  CChipDatabase none;
  // The program folder does not exist and no INI file names a tool folder, so both searches come
  // up empty.
  EXPECT_FALSE(chipdb::LocateChipDb(none, t.File("elsewhere"), {}));
}

}  // namespace
