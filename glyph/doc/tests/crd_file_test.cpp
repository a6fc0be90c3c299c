// Documents through both file forms, the record layout of the text form, the
// ELF layout, cut-off trailers, colour files and bitmaps.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/elf32_reader.h"
#include "glyph/doc/colour_file.h"
#include "glyph/doc/crd_file.h"
#include "glyph/doc/default_image.h"
#include "glyph/doc/tests/fixture_chip.h"
#include "testing/temp_folder.h"

namespace {

using namespace glyph;

// Each test starts with a document whose parts all differ from what a fresh one holds, so a part
// lost between saving and loading shows up in ExpectSame. `doc` is the side that is saved and
// `loaded` the side that is read into; both share the fixture's app context and chip.
class CrdFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc.SetupForChip(f.chip, true));
    view.ResetHeader();
    view.header[20] = 1;
    // Reversed on purpose: the ascending order is what the writer fills in for missing slots and
    // would hide a lost table.
    view.placement = {3, 2, 1, 0};
    // Gives 1, 8, 15 up to 218: no zero and no repeat, so shifted or missing bytes can't go
    // unnoticed.
    for (size_t i = 0; i < 0x20; ++i) doc.image[i] = static_cast<uint8_t>(i * 7 + 1);
    doc.comment = "note";
    doc.palette1[0] = Rgb(1, 2, 3);
  }
  // Saves and loads into a fresh document; the loaded one is checked.
  bool RoundTrip(bool force_text, std::string* bytes_out = nullptr) {
    std::string bytes = SaveCrd(doc, view, "font.crd", &when, force_text);
    if (bytes_out) *bytes_out = bytes;
    return LoadCrd(loaded, loaded_view, bytes);
  }
  void ExpectSame() {
    EXPECT_EQ(loaded.chip, f.chip);
    EXPECT_EQ(loaded.comment, "note");
    EXPECT_EQ(loaded.image, doc.image);
    EXPECT_EQ(loaded_view.header, view.header);
    EXPECT_EQ(loaded_view.placement, view.placement);
    EXPECT_EQ(loaded.palette1, doc.palette1);
  }
  ChipFixture f;
  CGlfDoc doc{f.app}, loaded{f.app};
  CrdViewState view, loaded_view;
  std::tm when = [] {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 print as 26 and 12.
    t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 15, t.tm_hour = 7, t.tm_min = 5, t.tm_sec = 9;
    return t;
  }();
};

TEST_F(CrdFile, TextFormRoundTripsAndLaysOutItsRecords) {
  std::string bytes;
  ASSERT_TRUE(RoundTrip(false, &bytes));
  ExpectSame();
  EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")), ";FONT.CRD ;GLF2.EXE V2.00 ;ML71A ;26/12/15 ;07h05m09s");
  std::string records = bytes.substr(bytes.find("\r\n") + 2);
  // 10 is the byte count of 16, 0000 the offset and 00 the data type.
  EXPECT_EQ(records.substr(0, 9), ":10000000");  // no segment record below 64 KB
  // Pins the order behind the records: end record, 0x1A, comment, 0x1A, and the view header with
  // nothing between.
  EXPECT_NE(records.find(":00000001FF\r\n\x1Anote\r\n\x1AGLFHEADER20"), std::string::npos);
}

TEST_F(CrdFile, ElfFormRoundTripsAndIsAnObjectTheToolChainReads) {
  // Switches SaveCrd to the ELF form as long as the text form isn't forced.
  f.chip->elf_form = 1;
  std::string bytes;
  ASSERT_TRUE(RoundTrip(false, &bytes));
  ExpectSame();
  formats::Elf32Reader reader;
  std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_TRUE(reader.Parse(span)) << reader.Error();
  EXPECT_EQ(reader.Header().machine, 0xAD45);
  // 1 is ET_REL, a relocatable object that a linker accepts as input.
  EXPECT_EQ(reader.Header().type, 1);
  const formats::Elf32Section* rom = reader.FindSection(".cg_rom");
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(rom->header.offset, 0x200u);  // 0x1C8 + 8 + 8 raised to 256
  EXPECT_EQ(rom->header.size, 0x20u);
  std::vector<formats::Elf32SymbolEntry> symbols;
  ASSERT_TRUE(reader.ReadSymbols(symbols));
  // Entry 0 is the null symbol that each ELF symbol table begins with, so the two named ones
  // follow at 1 and 2.
  ASSERT_EQ(symbols.size(), 3u);
  EXPECT_EQ(symbols[1].name, "__cg_rom_size");
  EXPECT_EQ(symbols[1].symbol.value, 0x20u);
  // 0xFFF1 is SHN_ABS: the size is a plain number that linking doesn't move, while the address
  // symbol below belongs to section 4.
  EXPECT_EQ(symbols[1].symbol.shndx, 0xFFF1);
  EXPECT_EQ(symbols[2].name, "__cg_rom_address");
  EXPECT_EQ(symbols[2].symbol.shndx, 4);
}

// The chip still asks for ELF when the text is loaded again, so the loader must not depend on
// elf_form to tell the forms apart.
TEST_F(CrdFile, ShiftCtrlWritesTheTextFormForAnElfChip) {
  f.chip->elf_form = 1;
  std::string bytes;
  ASSERT_TRUE(RoundTrip(true, &bytes));
  EXPECT_EQ(bytes[0], ';');
  ExpectSame();
}

// The placement table takes two bytes per font and the palette block 8. With 152 fonts the parts
// end at 0x1C8 + 304 + 8 = 0x300, already a multiple of 256, and the data starts right there; with
// 153 they end at 0x302 and the data moves up to 0x400.
TEST_F(CrdFile, ElfDataStartsAtTheNextMultipleOf256) {
  f.chip->elf_form = 1;
  struct Case {
    int max_fonts;
    uint32_t data;
  } cases[] = {{(0x2FF + 1 - 0x1C8 - 8) / 2, 0x300}, {(0x300 - 0x1C8 - 8) / 2, 0x300},
               {(0x302 - 0x1C8 - 8) / 2, 0x400}};
  for (const Case& c : cases) {
    f.chip->max_fonts = c.max_fonts;
    std::string bytes = WriteCrdElf(doc, view);
    uint32_t shoff;
    // Offset 0x20 of an ELF32 header holds the position of the section headers, which come right
    // behind the 0x20 data bytes. memcpy avoids an unaligned read.
    std::memcpy(&shoff, bytes.data() + 0x20, 4);
    EXPECT_EQ(shoff, c.data + 0x20) << c.max_fonts;
  }
}

TEST_F(CrdFile, SegmentRecordsAndRecordLength) {
  struct Case {
    uint32_t start, end;
    int length;
    size_t data_records;
    bool segment_first;
  } cases[] = {{0, 0x3FF, 32, 32, false}, {0, 0xFFFF, 0x40, 0x400, false},
               {0, 0x1000F, 0x40, 0x401, true}};
  for (const Case& c : cases) {
    f.chip->start_address = c.start;
    f.chip->end_address = c.end;
    f.chip->record_length = c.length;
    std::string bytes = WriteCrdText(doc, view, "a.crd", nullptr);
    std::string body = bytes.substr(bytes.find("\r\n") + 2);
    EXPECT_EQ(body.rfind(":02000002", 0) == 0, c.segment_first) << c.end;
    size_t records = 0;
    // Walks from colon to colon and stops at the end record, where compare returns 0.
    for (size_t at = body.find(":"); at != std::string::npos && body.compare(at, 11, ":00000001FF");
         at = body.find(":", at + 1)) {
      // The type sits behind the colon, two count digits and four offset digits, hence at 7.
      if (body.compare(at + 7, 2, "00") == 0) ++records;
    }
    EXPECT_EQ(records, c.data_records) << c.end;
    EXPECT_TRUE(LoadCrd(loaded, loaded_view, bytes)) << c.end;
    EXPECT_EQ(loaded.image, doc.image);
  }
}

TEST_F(CrdFile, ATextDocumentWithoutTrailerKeepsTheViewAndPalettes) {
  std::string bytes = SaveCrd(doc, view, "a.crd", nullptr, false);
  // 13 is the end record's 11 characters plus CR LF, so the cut drops the first 0x1A and
  // everything after it.
  bytes.resize(bytes.find(":00000001FF") + 13);
  loaded_view.ResetHeader();
  ASSERT_TRUE(LoadCrd(loaded, loaded_view, bytes));
  EXPECT_EQ(loaded.image, doc.image);
  // Nothing in the file supplies these values: the comment and the black first colour come from
  // SetupForChip, the header byte from ResetHeader.
  EXPECT_EQ(loaded.comment, "Generated by GLF2");
  EXPECT_EQ(loaded_view.header[20], 0);
  EXPECT_EQ(loaded.palette1[0], 0u);
}

// Each sample breaks one thing, and a failed load must also take away the chip that the document
// held before.
TEST_F(CrdFile, BrokenDocumentsFailAndLeaveNoChip) {
  std::string text = SaveCrd(doc, view, "a.crd", nullptr, false);
  std::string bad_sum = text;
  // Changes the first data digit, so the record no longer agrees with its checksum.
  bad_sum[bad_sum.find(":10000000") + 9] ^= 1;
  std::string no_end = text.substr(0, text.find(":00000001FF"));
  std::string bad_type = text;
  // The checksum FD fits type 03, so it is the record type that gets refused, and the end record
  // is missing as well.
  bad_type.replace(bad_type.find(":00000001FF"), 11, ":00000003FD");
  std::string unknown_id = text;
  unknown_id.replace(unknown_id.find(";ML71A"), 6, ";NOONE");
  f.chip->elf_form = 1;
  std::string elf = SaveCrd(doc, view, "a.crd", nullptr, false);
  // The data starts at 0x200 and is 0x20 bytes long, so this cut leaves half of it.
  std::string elf_cut = elf.substr(0, 0x210);
  std::string elf_no_header = elf;
  elf_no_header[0x148] = 'X';
  for (const std::string& bytes :
       {bad_sum, no_end, bad_type, unknown_id, elf_cut, elf_no_header, std::string("x"),
        std::string(";"), std::string("\x7F" "ELF", 4)}) {
    // Set anew for each sample; otherwise the null check would pass on the result of the one
    // before.
    loaded.chip = f.chip;
    EXPECT_FALSE(LoadCrd(loaded, loaded_view, bytes)) << bytes.substr(0, 40);
    EXPECT_EQ(loaded.chip, nullptr);
  }
}

// Sixteen characters fill the ID field at 0x34 completely. The nonzero last font that follows is
// then read as part of the ID, and no chip in the database matches.
TEST_F(CrdFile, ALongElfIdIsCutAndNotRecognised) {
  f.chip->elf_form = 1;
  f.chip->id_strings = {"ABCDEFGHIJKLMNOP"};
  doc.last_font = 5;  // runs on from the ID without a terminator
  std::string bytes = SaveCrd(doc, view, "a.crd", nullptr, false);
  EXPECT_EQ(bytes.substr(0x34, 16), "ABCDEFGHIJKLMNOP");
  EXPECT_FALSE(LoadCrd(loaded, loaded_view, bytes));
}

TEST_F(CrdFile, LastFontOutsideTheRangeBecomesTheRangeEndAndMovesTheRange) {
  f.chip->fonts_range_start = 1;
  f.chip->fonts_range_end = 3;
  f.chip->end_step = 8;
  f.chip->end_address = 7;
  // An end address of 7 plus two steps of 8 gives 0x17 as the last byte of the range.
  doc.last_font = 2;
  // The text form writes whole records of 16 bytes, which carry on to 0x1F; 0x20 is the first byte
  // that doesn't reach the file.
  doc.image[0x20] = 5;
  std::string bytes;
  ASSERT_TRUE(RoundTrip(false, &bytes));
  EXPECT_EQ(loaded.last_font, 2u);
  EXPECT_NE(bytes.find(" ;2\r\n"), std::string::npos);
  EXPECT_EQ(loaded.image[0x17], doc.image[0x17]);
  EXPECT_EQ(loaded.image[0x20], 0);  // beyond the range of last font 2
  // 0 lies below fonts_range_start, so loading has to replace it with the range end, 3.
  doc.last_font = 0;
  ASSERT_TRUE(RoundTrip(false));
  EXPECT_EQ(loaded.last_font, 3u);
}

TEST_F(CrdFile, TheCommandLineChipReplacesTheFilesChip) {
  // A copy has the same ID strings but another address, so only the pointer and the name tell the
  // two chips apart.
  auto other = std::make_unique<chipdb::CChipDB>(*f.chip);
  other->name = "OTHER";
  f.app.command_line_chip = other.get();
  // Filling the cache beforehand keeps SetupForChip from loading a file. 0x55 differs from the
  // saved first byte, 1, so the last check shows that the image is the new chip's default and not
  // the file's data.
  f.app.default_images[other.get()] = std::vector<uint8_t>(kImageBytes, 0x55);
  ASSERT_TRUE(RoundTrip(false));
  EXPECT_EQ(loaded.chip, other.get());
  EXPECT_EQ(loaded.image[0], 0x55);
}

TEST_F(CrdFile, PreCopiesRunBeforeSaving) {
  f.chip->pre_copy_count = 1;
  f.chip->pre_copy_source[0] = 0;
  f.chip->pre_copy_length[0] = 4;
  f.chip->pre_copy_destination[0] = 0x10;
  ASSERT_TRUE(RoundTrip(false));
  // The copy is made in the saved document itself, not just in the bytes written: image[0x12] was
  // 127 before and is now 15, like image[2].
  EXPECT_EQ(doc.image[0x12], doc.image[2]);
  EXPECT_EQ(loaded.image[0x13], doc.image[3]);
}

TEST_F(CrdFile, OpenAndSaveThroughFiles) {
  testing_support::TempFolder t;
  std::string path = t.File("doc.crd");
  std::string error;
  ASSERT_TRUE(SaveGlfDocument(doc, view, path, false, &error)) << error;
  CrdViewState other_view;
  ASSERT_TRUE(OpenGlfDocument(loaded, &other_view, path, &error)) << error;
  EXPECT_EQ(loaded.image, doc.image);
  // With the IDE flag and a command-line chip, opening a path that doesn't exist succeeds and
  // gives a document for that chip.
  f.app.ide = true;
  f.app.command_line_chip = f.chip;
  CGlfDoc fresh(f.app);
  ASSERT_TRUE(OpenGlfDocument(fresh, &other_view, t.File("new.crd"), &error));
  EXPECT_EQ(fresh.chip, f.chip);
  EXPECT_EQ(t.Read("new.crd"), "");
  t.Write("bad.crd", "garbage");
  EXPECT_FALSE(OpenGlfDocument(fresh, &other_view, t.File("bad.crd"), &error));
  EXPECT_EQ(error, "Unexpected file format.");
}

TEST_F(CrdFile, ColourFilesRoundTripAndFailWhole) {
  // Depths 1 and 4 are on, so the 4-bit section follows the 1-bit one in the text.
  f.chip->pixel_bits_mask = 0b1001;
  doc.palette4[15] = Rgb(10, 20, 30);
  std::string text = FormatColourFile(doc);
  EXPECT_EQ(text.substr(0, 51), "; GLF2.EXE Color-Palete(RGB format)\r\n[1bit/pixel]\r\n");
  EXPECT_NE(text.find("[4bit/pixel]\r\n0,0,0\r\n"), std::string::npos);
  EXPECT_TRUE(ReadColourFile(loaded, text));
  EXPECT_EQ(loaded.palette4[15], Rgb(10, 20, 30));
  EXPECT_EQ(loaded.palette1[0], Rgb(1, 2, 3));
  // In turn: a colour before any section, a third colour for a depth that has two, a component
  // above 255, and a line that is no colour.
  const char* bad[] = {"255,0,0\r\n", "[1bit/pixel]\r\n1,1,1\r\n2,2,2\r\n3,3,3\r\n",
                       "[2bit/pixel]\r\n256,0,0\r\n", "[2bit/pixel]\r\nred\r\n"};
  for (const char* line : bad) {
    EXPECT_FALSE(ReadColourFile(loaded, line)) << line;
    EXPECT_EQ(loaded.palette4[15], Rgb(10, 20, 30));
  }
  // Comments, empty lines and a bracket that isn't in the first column are passed over. The 2-bit
  // section is accepted although the chip's mask lacks that depth, and its single colour leaves
  // the other three entries alone.
  EXPECT_TRUE(ReadColourFile(loaded, "; note\r\n\r\n [skipped\r\n[2bit/pixel]\r\n9,8,7\r\n"));
  EXPECT_EQ(loaded.palette2[0], Rgb(9, 8, 7));
  EXPECT_EQ(loaded.palette2[1], Rgb(0, 255, 0));
}

TEST_F(CrdFile, BitmapColourTables) {
  // 14 bytes of file header, 40 of info header and a table of 16 colours with four bytes each.
  std::string info(54 + 64, '\0');
  // 14 holds the size of the second header, 26 the plane count and 28 the bits per pixel.
  info[0] = 'B', info[1] = 'M', info[14] = 40, info[26] = 1, info[28] = 4;
  info[54] = 3, info[55] = 2, info[56] = 1;  // blue, green, red
  // A depth of 3 takes its eight colours from the front of the sixteen in the table.
  EXPECT_TRUE(TakeBitmapColours(doc, 3, info));
  EXPECT_EQ(doc.palette3[0], Rgb(1, 2, 3));
  // The older core header is 12 bytes long and its table has three bytes per colour, so the last
  // entry starts at 26 + 45, with blue first.
  std::string core(26 + 48, '\0');
  core[0] = 'B', core[1] = 'M', core[14] = 12, core[22] = 1, core[24] = 4;
  core[26 + 45] = 9;
  EXPECT_TRUE(TakeBitmapColours(doc, 4, core));
  EXPECT_EQ(doc.palette4[15], Rgb(0, 0, 9));
  std::string compressed = info;
  // Offset 30 is the compression field; any value but 0 means the pixels aren't stored plainly.
  compressed[30] = 1;
  for (const std::string& b : {compressed, info.substr(0, 60), std::string("BM")}) {
    EXPECT_FALSE(TakeBitmapColours(doc, 4, b));
  }
}

TEST(DefaultImage, UsesCleanRecordsOnlyAndReportsMissingFilesOncePerChip) {
  std::vector<uint8_t> image(kImageBytes, 0);
  // The segment value 0x0100 puts the base at 0x1000. The data record sums to 0xBD, so 43 is its
  // right checksum; the next one would need BB instead of 33. The record after the end record must
  // not be read.
  ReadDefaultImageText(":020000020100FB\r\n:0200000011AA43\r\n:02001000112233\r\njunk\r\n"
                       ":00000001FF\r\n:0100200077\r\n",
                       image);
  EXPECT_EQ(image[0x1000], 0x11);
  EXPECT_EQ(image[0x1001], 0xAA);
  EXPECT_EQ(image[0x1010], 0);  // bad checksum
  ChipFixture f;
  testing_support::TempFolder t;
  f.db.folder = t.Path() + "/";
  f.chip->default_image_file = "font.hex";
  std::vector<std::string> messages;
  f.app.message = [&](const std::string& m) { messages.push_back(m); };
  CGlfDoc doc(f.app);
  ASSERT_TRUE(doc.SetupForChip(f.chip, false));
  // The second setup finds the zero image cached by the first, so the message isn't repeated.
  ASSERT_TRUE(doc.SetupForChip(f.chip, false));
  EXPECT_EQ(messages, std::vector<std::string>{"font.hex : Default GLF file not found"});
  // A second fixture brings its own app context and cache; the first would go on serving the
  // zeros.
  ChipFixture g;
  g.db.folder = t.Path() + "/";
  g.chip->default_image_file = "font.hex";
  t.Write("font.hex", ":0100050042B8\r\n:00000001FF\r\n");
  CGlfDoc other(g.app);
  ASSERT_TRUE(other.SetupForChip(g.chip, false));
  EXPECT_EQ(other.image[5], 0x42);
}

}  // namespace

namespace {

using namespace glyph;

TEST_F(CrdFile, LongRecordsAndLongFileNamesLoadAgain) {
  f.chip->end_address = 0x3FF;
  for (int i = 0; i < 0x400; ++i) doc.image[i] = static_cast<uint8_t>(i * 13 + 5);
  // A record takes 11 + 2 * length characters, so these lines run from 257 to 521; the long file
  // name stretches the header line as well.
  for (int length : {123, 124, 200, 255}) {
    f.chip->record_length = length;
    std::string bytes = SaveCrd(doc, view, std::string(240, 'n') + ".crd", &when, true);
    CGlfDoc back(f.app);
    CrdViewState back_view;
    std::string why;
    ASSERT_TRUE(LoadCrd(back, back_view, bytes, &why)) << length << ": " << why;
    EXPECT_TRUE(std::equal(doc.image.begin(), doc.image.begin() + 0x400, back.image.begin()));
  }
}

TEST_F(CrdFile, ALineBeyondTheBoundIsNamedInTheError) {
  std::string bytes = SaveCrd(doc, view, "a.crd", nullptr, true);
  bytes.insert(bytes.find("\r\n") + 2, std::string(kMaxCrdLineChars + 1, 'x') + "\r\n");
  std::string why;
  EXPECT_FALSE(LoadCrd(loaded, loaded_view, bytes, &why));
  EXPECT_EQ(why, "Line 2 is longer than 4096 characters.");
  EXPECT_EQ(loaded.chip, nullptr);

  testing_support::TempFolder t;
  t.Write("long.crd", bytes);
  std::string error;
  EXPECT_FALSE(OpenGlfDocument(loaded, &loaded_view, t.File("long.crd"), &error));
  // Opening through a file puts the general message first and the loader's reason on a second
  // line.
  EXPECT_EQ(error, "Unexpected file format.\nLine 2 is longer than 4096 characters.");
}

TEST_F(CrdFile, AChipMissingFromTheDatabaseIsSaidSo) {
  for (int elf : {0, 1}) {
    f.chip->elf_form = elf;
    std::string bytes = SaveCrd(doc, view, "a.crd", nullptr, false);
    // Renamed after saving, so the file names an ID that the database no longer has. The IDs are
    // put back below for the ELF pass.
    f.chip->id_strings = {"GONE"};
    std::string why;
    EXPECT_FALSE(LoadCrd(loaded, loaded_view, bytes, &why));
    EXPECT_EQ(why, kChipNotInDatabase);
    f.chip->id_strings = {"ML71A", "ALT"};
  }
}

TEST_F(CrdFile, DocumentsCutAtEveryOffsetFailCleanlyOrKeepWhatTheyHold) {
  for (int elf : {0, 1}) {
    f.chip->elf_form = elf;
    std::string bytes = SaveCrd(doc, view, "a.crd", &when, false);
    // The text form is complete once the end record's 11 characters are there, even without its
    // line end. For ELF this is where the data starts; the image comparison covers the data
    // itself.
    size_t records_end = elf ? 0x200 : bytes.find(":00000001FF") + 11;
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      // A fresh document for each cut, so nothing from a longer or shorter load can carry over.
      CGlfDoc back(f.app);
      CrdViewState back_view;
      bool ok = LoadCrd(back, back_view, std::string_view(bytes).substr(0, cut));
      if (!ok) {
        EXPECT_EQ(back.chip, nullptr);
      } else {
        // A text document cut in its trailer, or an ELF one cut after its
        // data, still holds the whole image.
        EXPECT_GE(cut, records_end) << cut;
        EXPECT_EQ(back.image, doc.image);
      }
    }
  }
}

TEST_F(CrdFile, AFailedSaveKeepsTheDocumentAndTheFileThere) {
  testing_support::TempFolder t;
  doc.modified = true;
  std::string error;
  EXPECT_FALSE(SaveGlfDocument(doc, view, t.File("missing/doc.crd"), false, &error));
  EXPECT_FALSE(error.empty());
  // The flag must survive a failed save, or the unsaved edits would pass for stored ones.
  EXPECT_TRUE(doc.modified);
  // The target is a folder with a file inside: the save fails and the
  // folder and its file stay.
  t.Write("taken.crd/inside", "keep");
  error.clear();
  EXPECT_FALSE(SaveGlfDocument(doc, view, t.File("taken.crd"), false, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(t.Read("taken.crd/inside"), "keep");
  EXPECT_TRUE(doc.modified);
}

}  // namespace
