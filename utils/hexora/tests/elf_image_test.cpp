/*
 * Checks how a program's loadable segments are placed into the ROM image and how the chip values
 * are then read back from it. Most cases build a small ELF file in memory, damage or vary one part
 * of it, and place it into a freshly filled image. The result is judged by the return value, by
 * the image bytes and by the trace text. The chip block is itself a segment of the built program,
 * so ReadChipValues finds something only after the placing succeeded.
 */
#include "utils/hexora/elf_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>

#include "formats/elf32_reader.h"
#include "platform/strformat.h"
#include "utils/hexora/tests/test_elf.h"

namespace hexora {
namespace {

using hexora_test::MakeProgram;
using hexora_test::Pattern;
using hexora_test::PatchHeader16;
using hexora_test::PatchHeader32;
using hexora_test::PatchSegment;
using hexora_test::TestChip;
using hexora_test::TestSegment;

// The span points into the string, which must stay alive and unchanged while it is used.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Tracing is on just when the caller passes a string for it. That string is overwritten even when
// placing fails, so a refused program's trace can be checked too.
bool Place(const std::string& elf, RomImage& image, std::string* trace = nullptr) {
  StringConsole console;
  console.tracing = trace != nullptr;
  const bool ok = PlaceElfImage(Bytes(elf), image, console);
  if (trace) *trace = console.out;
  return ok;
}

TEST(PlaceElfImage, CopiesFileBytesByPhysicalAddressAndKeepsTheFillElsewhere) {
  const std::string code = Pattern(0x30, 3);
  const std::string data = Pattern(0x10, 9);
  // The data segment's memory runs past its file bytes: those stay fill.
  std::string elf = MakeProgram(TestChip{}, {{0x8000, code}, {0x8100, data, 0x40}});
  // A fill that is neither 0x00 nor 0xFF shows that the memory past the file bytes, 0x8110 to
  // 0x813F, is not cleared as a program loader would do.
  RomImage image = NewRomImage(0x5A);
  ASSERT_TRUE(Place(elf, image));
  EXPECT_EQ(std::string(image.begin() + 0x8000, image.begin() + 0x8030), code);
  EXPECT_EQ(std::string(image.begin() + 0x8100, image.begin() + 0x8110), data);
  EXPECT_EQ(image[0x8110], 0x5A);
  EXPECT_EQ(image[0x813F], 0x5A);
  EXPECT_EQ(image[0x7EFF], 0x5A);  // just below the chip block
  EXPECT_EQ(image[0x7FD0], 'T');
  EXPECT_EQ(image[0xFFFFF], 0x5A);
}

TEST(PlaceElfImage, SkipsSegmentsThatAreNotLoadable) {
  std::string elf = MakeProgram(TestChip{}, {{0x9000, Pattern(4, 1), 0, /*PT_NOTE*/ 4}});
  RomImage image = NewRomImage(0xFF);
  ASSERT_TRUE(Place(elf, image));
  EXPECT_EQ(image[0x9000], 0xFF);
}

// Where a segment may lie: data RAM is skipped but must end by 16 MB, the
// rest must end below 1 MB.
TEST(PlaceElfImage, SegmentAreas) {
  // The start address picks the rule. 0xFFFF00 + 0x100 ends exactly at 16 MB and passes as data
  // RAM, while 0xFDFFF0 lies just below that area and falls under the 1 MB limit. 0xFFFFF000 +
  // 0x2000 would wrap to 0x1000 in 32 bits.
  struct Case {
    uint32_t paddr;
    uint32_t size;
    bool ok;
    const char* trace;  // the area line of the segment
  } cases[] = {
      {0xFE0000, 0x100, true, " Data Ram Erea Check\n"},
      {0xFFFF00, 0x100, true, " Data Ram Erea Check\n"},
      {0xFFF000, 0x2000, false, " Data Ram Erea Check\n Data Ram Erea Over Error\n"},
      {0xFFFF0, 0x10, false, " Max Size Over\n"},  // ends exactly at 1 MB
      {0xFFFF0, 0x0F, true, ""},
      {0x100000, 0x10, false, " Max Size Over\n"},
      {0xFDFFF0, 0x10, false, " Max Size Over\n"},
      // The sum wraps in 32 bits; it must not pass as "below 1 MB".
      {0xFFFFF000, 0x2000, false, " Max Size Over\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.paddr << "+" << c.size);
    std::string elf = MakeProgram(TestChip{}, {{c.paddr, Pattern(c.size, 5)}});
    RomImage image = NewRomImage(0xFF);
    std::string trace;
    EXPECT_EQ(Place(elf, image, &trace), c.ok);
    // The chip block's segment is traced first, so the last p_filesz line belongs to the segment
    // under test; what follows that line is its area message.
    const size_t at = trace.rfind("    p_filesz : ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(trace.substr(trace.find('\n', at) + 1), c.trace);
  }
}

TEST(PlaceElfImage, DataRamSegmentsLeaveTheImageAlone) {
  std::string elf = MakeProgram(TestChip{}, {{0xFE0000, Pattern(0x100, 2)}});
  RomImage image = NewRomImage(0xFF);
  ASSERT_TRUE(Place(elf, image));
  RomImage expected = NewRomImage(0xFF);
  std::string block = hexora_test::ChipBlock(TestChip{});
  // The chip block fills 0x7F00 to 0x7FFF. With it in the expected image, comparing the whole
  // megabyte shows that the data RAM segment left no byte anywhere.
  std::copy(block.begin(), block.end(), expected.begin() + 0x7F00);
  EXPECT_EQ(image, expected);
}

TEST(PlaceElfImage, TraceShowsEachLoadableSegment) {
  std::string elf = MakeProgram(TestChip{}, {{0x8000, Pattern(0x22, 1)}});
  RomImage image = NewRomImage(0xFF);
  std::string trace;
  ASSERT_TRUE(Place(elf, image, &trace));
  formats::Elf32Reader reader;
  ASSERT_TRUE(reader.Parse(Bytes(elf)));
  // Index 0 is the chip block and index 1 the segment given above. The file offsets are read from
  // the built file, as MakeProgram chooses them.
  const std::string expected = platform::StrPrintf(
      "Number of program header : 2\n"
      "Index : 0\n    p_offset : %06X\n    p_paddr  : 007F00\n    p_filesz : 000100\n"
      "Index : 1\n    p_offset : %06X\n    p_paddr  : 008000\n    p_filesz : 000022\n",
      reader.ProgramHeaders()[0].offset, reader.ProgramHeaders()[1].offset);
  EXPECT_EQ(trace, expected);
}

// Headers and segments that point outside the file are refused before
// anything is read from there.
TEST(PlaceElfImage, RefusesWhatLiesOutsideTheFile) {
  const std::string good = MakeProgram(TestChip{}, {{0x8000, Pattern(0x40, 1)}});
  // The patches use ELF32 field offsets: in a program header 4 is the file offset and 16 the file
  // size; in the file header 16 is the type, 28 the program header table's offset and 44 the
  // number of its entries. A size of 0x80000 at 0x8000 ends at 0x88000, well below 1 MB, so the
  // file's end must refuse it, not the area check.
  struct Case {
    const char* what;
    void (*patch)(std::string&);
  } cases[] = {
      {"segment offset past the end", [](std::string& e) { PatchSegment(e, 1, 4, 0xFFFFFF00); }},
      {"segment size past the end", [](std::string& e) { PatchSegment(e, 1, 16, 0x80000); }},
      {"header table past the end", [](std::string& e) { PatchHeader32(e, 28, 0xFFFFFFF0); }},
      {"more headers than the file holds", [](std::string& e) { PatchHeader16(e, 44, 0xFFFF); }},
      {"not ELF", [](std::string& e) { e[1] = 'X'; }},
      {"relocatable", [](std::string& e) { PatchHeader16(e, 16, 1); }},
      {"cut inside the file header", [](std::string& e) { e.resize(40); }},
      {"only the magic", [](std::string& e) { e.resize(4); }},
      {"empty", [](std::string& e) { e.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string elf = good;
    c.patch(elf);
    RomImage image = NewRomImage(0xFF);
    EXPECT_FALSE(Place(elf, image));
  }
  // The unpatched program passes, so the refusals above come from the patches.
  RomImage image = NewRomImage(0xFF);
  EXPECT_TRUE(Place(good, image));
}

// An executable is known by its magic and e_type alone: the rest of the
// header and the section table are not asked for, so each of these places
// the program as it is. Segments that leave the file are refused.
TEST(PlaceElfImage, OnlyTheMagicTypeAndSegmentsAreChecked) {
  const std::string good = MakeProgram(TestChip{}, {{0x8000, Pattern(0x40, 1)}});
  formats::Elf32Reader reader;
  ASSERT_TRUE(reader.Parse(Bytes(good))) << reader.Error();
  // Half of the second segment's 0x40 bytes: a file cut here still holds its headers but not the
  // whole segment.
  const uint32_t segment_end = reader.ProgramHeaders()[1].offset + 0x20;
  RomImage expected = NewRomImage(0xFF);
  ASSERT_TRUE(Place(good, expected));
  struct Case {
    const char* what;
    // One patch captures segment_end, which a plain function pointer could not hold.
    std::function<void(std::string&)> patch;
    bool placed;
  } cases[] = {
      {"64-bit class", [](std::string& e) { e[4] = 2; }, true},
      {"no class", [](std::string& e) { e[4] = 0; }, true},
      {"big-endian", [](std::string& e) { e[5] = 2; }, true},
      {"other machine", [](std::string& e) { PatchHeader16(e, 18, 0x3E); }, true},
      {"no machine", [](std::string& e) { PatchHeader16(e, 18, 0); }, true},
      {"other version", [](std::string& e) { PatchHeader32(e, 20, 2); }, true},
      {"no section-name table", [](std::string& e) { PatchHeader16(e, 50, 0); }, true},
      {"no section table",
       [](std::string& e) {
         // Clears the section table's offset, its entry count and the index of its name table, so
         // that the header consistently announces no sections.
         PatchHeader32(e, 32, 0);
         PatchHeader16(e, 48, 0);
         PatchHeader16(e, 50, 0);
       },
       true},
      {"section headers cut off", [](std::string& e) { e.resize(e.size() - 8); }, true},
      {"relocatable", [](std::string& e) { PatchHeader16(e, 16, 1); }, false},
      {"no magic", [](std::string& e) { e[1] = 'X'; }, false},
      {"cut inside a segment", [&](std::string& e) { e.resize(segment_end); }, false},
      {"data RAM segment outside the file",
       [](std::string& e) { PatchSegment(e, 0, 4, 0xFFFFFF00); PatchSegment(e, 0, 12, 0xFE0000); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string elf = good;
    c.patch(elf);
    RomImage image = NewRomImage(0xFF);
    std::string trace;
    EXPECT_EQ(Place(elf, image, &trace), c.placed) << trace;
    // A refused program must leave the image at its fill. In the cut file the chip block's segment
    // precedes the bad one, so the segments have to be checked before the first byte is copied.
    // The data RAM row shows that a segment which would not be copied must lie inside the file as
    // well.
    EXPECT_EQ(image, c.placed ? expected : NewRomImage(0xFF));
  }
}

TEST(ReadChipValues, TakesTheBlockFromTheImage) {
  // The ROM size is four nibbles, each weighted as a decimal digit: 0x0992 gives 992, and 0x00F0
  // gives 15 x 10 + 0 = 150 instead of an error. A name must begin with TQ in either case and is
  // cut to 15 characters.
  struct Case {
    const char* name;
    uint16_t rom_bcd;
    bool ok;
    const char* kept;
    uint32_t rom_kb;
  } cases[] = {
      {"TQ710000", 0x0064, true, "TQ710000", 64},
      {"tq710000", 0x0992, true, "tq710000", 992},
      {"Tq7", 0x1234, true, "Tq7", 1234},
      {"TQ0123456789ABCDEF", 0x0032, true, "TQ0123456789ABC", 32},  // 15 kept
      {"QT710000", 0x0032, false, "", 0},
      {"T", 0x0032, false, "", 0},
      {"", 0x0032, false, "", 0},
      // Digits are taken as they stand, as the nibbles give them.
      {"TQ1", 0x00F0, true, "TQ1", 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestChip chip;
    chip.name = c.name;
    chip.rom_bcd = c.rom_bcd;
    // Both positions need more than 16 bits and differ in their digits, so a shortened or swapped
    // read shows. The BIOS start lies above the option position here: reading the values does not
    // judge them, HasBiosArea does.
    chip.option_pos = 0x12345;
    chip.bios_start = 0xABCDE;
    RomImage image = NewRomImage(0xFF);
    ASSERT_TRUE(Place(MakeProgram(chip, {}), image));
    ChipValues values;
    ASSERT_EQ(ReadChipValues(image, values), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(values.chip_name, c.kept);
    EXPECT_EQ(values.rom_kb, c.rom_kb);
    EXPECT_EQ(values.option_pos, 0x12345u);
    EXPECT_EQ(values.bios_start, 0xABCDEu);
  }
}

// With nothing placed, the name field holds fill bytes, which do not begin with TQ.
TEST(ReadChipValues, AProgramWithoutABlockHasNoChip) {
  RomImage image = NewRomImage(0xFF);
  ChipValues values;
  EXPECT_FALSE(ReadChipValues(image, values));
}

}  // namespace
}  // namespace hexora
