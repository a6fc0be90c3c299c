// Assembler and C tables of selected fonts, compared with hand-worked text
// for the small fixture mapping (one byte a row, bit x) and the delivered
// chip's mapping (the leftmost dot in bit 7, fonts from C000).
#include <gtest/gtest.h>

#include "glyph/chipdb/zcd_script.h"
#include "glyph/doc/dot_map.h"
#include "glyph/doc/tests/fixture_chip.h"
#include "glyph/edit/source_table.h"

namespace {

using namespace glyph;

// Sets up two fonts with known bytes, 01-08 and 11-18 in hex, and names holding a space and a plus
// sign, which cannot stand in a label.
class SourceTable : public ::testing::Test {
 protected:
  void SetUp() override {
    f.config().name = "CFG";
    f.config().fonts[0].name = "A b";
    f.config().fonts[1].name = "B+";
    ASSERT_TRUE(doc.SetupForChip(f.chip, true));
    for (int i = 0; i < 8; ++i) {
      doc.image[i] = static_cast<uint8_t>(i + 1);
      doc.image[8 + i] = static_cast<uint8_t>(0x11 + i);
    }
  }
  std::string Table(int command) { return GenerateSourceTable(doc, f.config(), {0, 1}, command); }
  ChipFixture f;
  // Must follow f: members are built in the order they are declared, and doc is built from f.app.
  CGlfDoc doc{f.app};
};

// Assembler lines end without a comma, while the C lines below keep one after the last byte. Both
// end in CR LF.
constexpr char kAsmA[] = "\tdb\t001h,002h,003h,004h,005h,006h,007h,008h\r\n";
constexpr char kAsmB[] = "\tdb\t011h,012h,013h,014h,015h,016h,017h,018h\r\n";
constexpr char kCA[] = "\t\t0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,\r\n";
constexpr char kCB[] = "\t\t0x11,0x12,0x13,0x14,0x15,0x16,0x17,0x18,\r\n";

// Cores 42 and 43 share the assembler form, and 44 has its own directive, number form and
// comments. For C, 43 alone uses _rom and the others const. Labels turn the space and the plus
// sign into underscores, while the comments keep the name as it is.
TEST_F(SourceTable, EveryDialectAndCommand) {
  struct Case {
    int core, command;
    std::string expected;
  } cases[] = {
      {43, kSourceAssembler,
       std::string("; CGRAM data (mode:CFG)\r\n") + "Font_A_b: ; Font-A b\r\n" + kAsmA +
           "Font_B_: ; Font-B+\r\n" + kAsmB},
      {42, kSourceAssembler,
       std::string("; CGRAM data (mode:CFG)\r\n") + "Font_A_b: ; Font-A b\r\n" + kAsmA +
           "Font_B_: ; Font-B+\r\n" + kAsmB},
      {44, kSourceAssembler,
       "/* CGRAM data (mode:CFG) */\r\nFont_A_b: /* Font-A b */\r\n"
       "\t.byte\t0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08\r\n"
       "Font_B_: /* Font-B+ */\r\n\t.byte\t0x11,0x12,0x13,0x14,0x15,0x16,0x17,0x18\r\n"},
      {43, kSourceAssemblerData, std::string(kAsmA) + kAsmB},
      {44, kSourceAssemblerData,
       "\t.byte\t0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08\r\n"
       "\t.byte\t0x11,0x12,0x13,0x14,0x15,0x16,0x17,0x18\r\n"},
      {43, kSourceC,
       std::string("/* CGRAM data (mode:CFG) */\r\nunsigned char _rom CGRAM[2][8] = {\r\n") +
           "\t{ /* Font-A b */\r\n" + kCA + "\t},\r\n\t{ /* Font-B+ */\r\n" + kCB +
           "\t},\r\n};\r\n"},
      {42, kSourceC,
       std::string("/* CGRAM data (mode:CFG) */\r\nconst unsigned char CGRAM[2][8] = {\r\n") +
           "\t{ /* Font-A b */\r\n" + kCA + "\t},\r\n\t{ /* Font-B+ */\r\n" + kCB +
           "\t},\r\n};\r\n"},
      {44, kSourceC,
       std::string("/* CGRAM data (mode:CFG) */\r\nconst unsigned char CGRAM[2][8] = {\r\n") +
           "\t{ /* Font-A b */\r\n" + kCA + "\t},\r\n\t{ /* Font-B+ */\r\n" + kCB +
           "\t},\r\n};\r\n"},
      {43, kSourceCData, std::string(kCA) + kCB},
      {43, 33134, ""},
  };
  for (const Case& c : cases) {
    // The core is read when a table is generated, so the document needs no new setup between
    // cases. The last case has a command that is no table command and yields empty text.
    f.chip->core = c.core;
    EXPECT_EQ(Table(c.command), c.expected) << "core " << c.core << " command " << c.command;
  }
}

TEST_F(SourceTable, LinesHoldClipWidthBytesWithoutATrailingComma) {
  // The eight bytes of a font split into lines of 3, 3 and 2.
  f.chip->clip_width = 3;
  EXPECT_EQ(GenerateSourceTable(doc, f.config(), {0}, kSourceAssemblerData),
            "\tdb\t001h,002h,003h\r\n\tdb\t004h,005h,006h\r\n\tdb\t007h,008h\r\n");
  EXPECT_EQ(GenerateSourceTable(doc, f.config(), {0}, kSourceCData),
            "\t\t0x01,0x02,0x03,\r\n\t\t0x04,0x05,0x06,\r\n\t\t0x07,0x08,\r\n");
}

TEST_F(SourceTable, FontsAtFallingAddressesAreListedLastFirst) {
  // With a font factor of 0 every font covers the same bytes, so only the
  // order of the labels tells the blocks apart.
  f.config().font_factor = 0;
  std::string text = Table(kSourceAssembler);
  EXPECT_LT(text.find("Font_B_:"), text.find("Font_A_b:"));
  // The factor too is read on each call: with 1 the second font lies above the first and the
  // listing goes forwards again.
  f.config().font_factor = 1;
  text = Table(kSourceAssembler);
  EXPECT_LT(text.find("Font_A_b:"), text.find("Font_B_:"));
}

TEST(SourceTableDeliveredChip, TheLeftmostDotIsBitSevenOfTheFontsFirstRow) {
  // Declared before app and doc because app keeps a plain pointer to it; locals are destroyed in
  // reverse order, so db outlives both.
  chipdb::CChipDatabase db;
  chipdb::LoadZcdScript(db, QENTRA_GLF2_DB_DIR "/TQ71F000.ZCD", {});
  ASSERT_FALSE(db.chips.empty());
  GlfAppContext app;
  app.db = &db;
  CGlfDoc doc(app);
  ASSERT_TRUE(doc.SetupForChip(db.chips[0].get(), true));
  const chipdb::FontConfig& config = db.chips[0]->font_configs[0];
  doc.last_font = 0x7F;
  ASSERT_TRUE(WriteDot(doc, nullptr, config, 1, 0, 0, 1));
  // Column 4 is bit 7 - 4 = 3, so row 6 of the font becomes 0x08, the seventh and last byte
  // listed.
  ASSERT_TRUE(WriteDot(doc, nullptr, config, 1, 4, 6, 1));
  // Font 1 starts at C000 + 8, so fonts lie eight bytes apart although the tables below list just
  // the seven rows of the configuration.
  EXPECT_EQ(doc.image[0xC008], 0x80);
  EXPECT_EQ(GenerateSourceTable(doc, config, {1}, kSourceAssembler),
            "; CGRAM data (mode:5 x 7 dots)\r\nFont_01: ; Font-01\r\n"
            "\tdb\t080h,000h,000h,000h,000h,000h,008h\r\n");
  EXPECT_EQ(GenerateSourceTable(doc, config, {1}, kSourceC),
            "/* CGRAM data (mode:5 x 7 dots) */\r\nunsigned char _rom CGRAM[1][7] = {\r\n"
            "\t{ /* Font-01 */\r\n\t\t0x80,0x00,0x00,0x00,0x00,0x00,0x08,\r\n\t},\r\n};\r\n");
}

}  // namespace
