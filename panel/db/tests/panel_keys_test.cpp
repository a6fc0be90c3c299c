// The keys of a chip block and the drive-line terms.
#include <gtest/gtest.h>

#include "glyph/chipdb/script_line.h"
#include "panel/db/panel_keys.h"

namespace {

using paneldb::CChipDB;
using paneldb::DriveTerm;

// Goes through the real line splitter, so the tests can write keys in lower case and quoted values
// exactly as a script would.
bool Key(CChipDB& chip, const std::string& line) {
  std::vector<std::string> tokens;
  chipdb::SplitScriptLine(line, tokens);
  return paneldb::ParsePanelKey(chip, tokens);
}

// Keys differ in how they treat extra words: LCD_PANEL and CLEAR_CHIP_LIST ignore them, while 9BIT
// and VERSION reject the line. SFR_OFFSET needs two hexadecimal values.
TEST(PanelKeys, TokenCountsDecideGoodAndBadLines) {
  struct Case {
    const char* line;
    bool good;
  } cases[] = {
      {"LCD_PANEL EXTRA", true}, {"9BIT", true},          {"9BIT EXTRA", false},
      {"VERSION", false},        {"VERSION V1 X", false}, {"SFR_OFFSET 7F00", false},
      {"SFR_OFFSET 7F00 Q", false}, {"ON_STATE", false},  {"CHIP_LIST", false},
      {"CLEAR_CHIP_LIST X", true},  {"DISABLE_MULTI", true}, {"DGRD", false},
      {"UNKNOWN 1", false},
  };
  // Every case starts from a fresh record, so no line can profit from an earlier one.
  for (const Case& c : cases) {
    CChipDB chip;
    EXPECT_EQ(Key(chip, c.line), c.good) << c.line;
  }
}

TEST(PanelKeys, SettingsTakeTheirValues) {
  CChipDB chip;
  EXPECT_EQ(chip.version, "V1.00");
  EXPECT_EQ(chip.panel_type, paneldb::kVfdPanel);
  EXPECT_EQ(chip.on_state_mask, 15);
  EXPECT_TRUE(Key(chip, "lcd_panel"));
  EXPECT_TRUE(Key(chip, "version v2.00"));
  EXPECT_TRUE(Key(chip, "REQUIREDSEGMO \"v1.01\""));
  EXPECT_TRUE(Key(chip, "DISABLE_MULTI"));
  EXPECT_TRUE(Key(chip, "CHIP_LIST a B"));
  // A second CHIP_LIST line adds to the first, giving A, B, C.
  EXPECT_TRUE(Key(chip, "CHIP_LIST c"));
  EXPECT_EQ(chip.panel_type, paneldb::kLcdPanel);
  EXPECT_EQ(chip.version, "V2.00");
  // Quotes protect the case: v1.01 stays as written, while the unquoted v2.00 above became V2.00.
  EXPECT_EQ(chip.required_version, "v1.01");
  EXPECT_EQ(chip.multi_disabled, 1);
  EXPECT_EQ(chip.chip_list, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(Key(chip, "CLEAR_CHIP_LIST"));
  EXPECT_TRUE(chip.chip_list.empty());

  // A valid ON_STATE line replaces the mask instead of adding to it. RUN is 2 and HALT is 4, so
  // the default 15 becomes 6, and the next line leaves no trace of that 6.
  EXPECT_TRUE(Key(chip, "ON_STATE RUN HALT"));
  EXPECT_EQ(chip.on_state_mask, 6);
  EXPECT_TRUE(Key(chip, "ON_STATE RESET ERROR RESTART HOLDX"));
  EXPECT_EQ(chip.on_state_mask, 16 | 32 | 64 | 128);
  CChipDB fresh;
  // One unknown state voids the whole line, so RUN is not applied even though it came first.
  EXPECT_FALSE(Key(fresh, "ON_STATE RUN SLEEP"));
  EXPECT_EQ(fresh.on_state_mask, 15);
}

TEST(PanelKeys, PinTablesKeepTheValuesBeforeABadOne) {
  CChipDB chip;
  EXPECT_FALSE(Key(chip, "DIGIT 3 4 X 5"));
  ASSERT_EQ(chip.digit_count, 2);
  EXPECT_EQ(chip.digits[0], 3);
  EXPECT_EQ(chip.digits[1], 4);
  // digit_index is the reverse of digits: it gives a pin's position in the table, or -1 for a pin
  // not listed. Pin 5 stays at -1 because reading stopped at X.
  EXPECT_EQ(chip.digit_index[3], 0);
  EXPECT_EQ(chip.digit_index[4], 1);
  EXPECT_EQ(chip.digit_index[5], -1);
  EXPECT_TRUE(Key(chip, "SEGMENT 10 0 99"));
  EXPECT_EQ(chip.segment_count, 3);
  EXPECT_EQ(chip.segment_index[99], 2);
  // Pins outside 0-99 have no place: bad, and nothing else moves.
  EXPECT_FALSE(Key(chip, "SEGMENT 100"));
  EXPECT_FALSE(Key(chip, "SEGMENT -1"));
  EXPECT_EQ(chip.segment_count, 3);
  // A full table takes no more.
  CChipDB full;
  // Pins 0 to 99 fill all 100 places, so even a pin that is already listed is refused afterwards.
  std::string line = "DIGIT";
  for (int i = 0; i < 100; ++i) line += " " + std::to_string(i % 100);
  EXPECT_TRUE(Key(full, line));
  EXPECT_FALSE(Key(full, "DIGIT 7"));
  EXPECT_EQ(full.digit_count, 100);

  // The values are hexadecimal, and zz ends the line before 30 is reached.
  EXPECT_FALSE(Key(chip, "RAMSWAP 10 1f zz 30"));
  EXPECT_EQ(chip.ram_swaps, (std::vector<int32_t>{0x10, 0x1F}));
}

// A token that does not parse is reported by name without stopping the test, so the remaining
// cases still run.
DriveTerm Term(const CChipDB& chip, const char* token) {
  DriveTerm term;
  EXPECT_TRUE(paneldb::ParseDriveTerm(chip, token, term)) << token;
  return term;
}

TEST(PanelKeys, DriveTermFormsAreTriedInOrder) {
  CChipDB chip;
  // Terms are listed as kind, address, small, large. In 40&1FF#12 the mask keeps its low byte FF,
  // and in 100/2/10 the address is hexadecimal while the 10 is decimal.
  struct Case {
    const char* token;
    DriveTerm term;
  } cases[] = {
      {"40&0F=3", {paneldb::kTermEqual, 0x40, 0x0F, 3}},
      {"40&1FF#12", {paneldb::kTermDiffers, 0x40, 0xFF, 0x12}},
      {"100/2/10", {paneldb::kTermLayout, 0x100, 2, 10}},
      {"D3-7", {paneldb::kTermDigits, 0, 3, 7}},
      {"D5", {paneldb::kTermDigits, 0, 5, 5}},  // not the number 0xD5
      {"S0-15", {paneldb::kTermSegments, 0, 0, 15}},
      {"S9", {paneldb::kTermSegments, 0, 9, 9}},
      {"E5", {paneldb::kTermNumber, 0, 0xE5, 0}},
      {"0x1A", {paneldb::kTermNumber, 0, 0x1A, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Term(chip, c.token), c.term) << c.token;
  DriveTerm term;
  EXPECT_FALSE(paneldb::ParseDriveTerm(chip, "QQ", term));
  EXPECT_FALSE(paneldb::ParseDriveTerm(chip, "", term));
}

TEST(PanelKeys, AddressesFollowTheSfrMappingAndNineBitMode) {
  CChipDB chip;
  ASSERT_TRUE(Key(chip, "SFR_OFFSET 7F00 100"));
  // Addresses from 7F00 up move to 100: 7F40 - 7F00 + 100 = 140. The address 7EFF lies below the
  // offset and stays.
  EXPECT_EQ(Term(chip, "7F40&1=1").address, 0x140);
  EXPECT_EQ(Term(chip, "7EFF&1=1").address, 0x7EFF);
  ASSERT_TRUE(Key(chip, "9BIT"));
  // Nine-bit mode doubles the address after the mapping: 140 becomes 280, all in hexadecimal.
  EXPECT_EQ(Term(chip, "7F40&1=1").address, 0x280);
  DriveTerm layout = Term(chip, "20/3/4");
  EXPECT_EQ(layout.address, 0x40);
  EXPECT_EQ(layout.small, 6);  // the step doubles too
}

TEST(PanelKeys, DriveLinesAreAddedWholeOrNotAtAll) {
  CChipDB chip;
  EXPECT_TRUE(Key(chip, "DGRD 40&1=1 D0-3 S5"));
  EXPECT_TRUE(Key(chip, "DRIVER_OFF 41&80#0"));
  EXPECT_FALSE(Key(chip, "XRAM 40&1=1 ???"));
  // The XRAM line had one good term before the bad one, and it must leave no partial line behind.
  ASSERT_EQ(chip.drive_lines.size(), 2u);
  EXPECT_EQ(chip.drive_lines[0].kind, paneldb::kLineDgrd);
  EXPECT_EQ(chip.drive_lines[0].terms[2].kind, paneldb::kTermSegments);
  // An end term follows the three parsed ones, which is how readers find the length of a line.
  EXPECT_EQ(chip.drive_lines[0].terms[3].kind, paneldb::kTermEnd);
  EXPECT_EQ(chip.drive_lines[1].kind, paneldb::kLineDriverOff);

  std::string twenty = "XRAM";
  for (int i = 0; i < 20; ++i) twenty += " S1";
  EXPECT_TRUE(Key(chip, twenty));
  EXPECT_FALSE(Key(chip, twenty + " S1"));  // a 21st term has no place
  // Three lines are in the list by now, so 97 more bring it to its limit of 100.
  for (size_t i = chip.drive_lines.size(); i < 100; ++i) ASSERT_TRUE(Key(chip, "XRAM S1"));
  EXPECT_FALSE(Key(chip, "XRAM S1"));
  EXPECT_EQ(chip.drive_lines.size(), 100u);
}

TEST(PanelKeys, ScanValuesBehavesAsScanf) {
  int32_t v[3] = {};
  EXPECT_EQ(paneldb::ScanValues("12G", "%x", v, 3), 1);
  EXPECT_EQ(v[0], 0x12);
  EXPECT_EQ(paneldb::ScanValues("-5", "%d", v, 3), 1);
  EXPECT_EQ(v[0], -5);
  // Scanning stops where the text lacks the "=", and the two values read before it still count.
  EXPECT_EQ(paneldb::ScanValues("1&2", "%x&%x=%x", v, 3), 2);
  EXPECT_EQ(paneldb::ScanValues("FFFFFFFFF", "%x", v, 3), 1);  // keeps the low 32 bits
  EXPECT_EQ(v[0], -1);
  EXPECT_EQ(paneldb::ScanValues("0x", "%x", v, 3), 1);  // the 0 alone
  EXPECT_EQ(v[0], 0);
}

}  // namespace
