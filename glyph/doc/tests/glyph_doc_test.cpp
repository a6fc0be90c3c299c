// The document model: dot mapping, refused writes, the pending-change flush
// and the undo ring.
#include <gtest/gtest.h>

#include "glyph/doc/dot_map.h"
#include "glyph/doc/tests/fixture_chip.h"

namespace {

using namespace glyph;

struct Recorder : CGlfViewSink {
  std::vector<std::pair<int, intptr_t>> hints;
  void OnDocUpdate(int hint, intptr_t object) override { hints.emplace_back(hint, object); }
};

// The chip's blank image is all zero bits. With off_data set, a 2-bit dot stored as 00 reads as 3,
// and writing 0 is what sets bits.
TEST(GlyphDots, InvertedStorageReadsBlankAsFullValueAndStoresItAsZero) {
  ChipFixture f;
  f.chip->off_data = 1;
  f.config().pixel_bits = 2;
  CGlfDoc doc(f.app);
  ASSERT_TRUE(doc.SetupForChip(f.chip, true));
  GlyphBuffer glyph;
  GlyphSize size = ReadGlyph(doc, f.config(), 1, glyph);
  EXPECT_EQ(size.width, 8);
  EXPECT_EQ(size.height, 8);
  EXPECT_EQ(glyph[7][7], 3);
  EXPECT_EQ(glyph[8][0], 0);  // outside the rectangle
  // The dot already reads 3, so writing 3 flips nothing. The call returns false and every image
  // byte stays 0.
  EXPECT_FALSE(WriteDot(doc, nullptr, f.config(), 1, 0, 0, 3));
  EXPECT_TRUE(std::all_of(doc.image.begin(), doc.image.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(WriteDot(doc, nullptr, f.config(), 1, 2, 1, 0));
  EXPECT_EQ(ReadDot(doc, f.config(), 1, 2, 1), 0);
  // The neighbour dot still reads 3, so the write above touched no bits but its own.
  EXPECT_EQ(ReadDot(doc, f.config(), 1, 3, 1), 3);
}

TEST(GlyphDots, TheConvertRuleMapsOneDotToOneBit) {
  ChipFixture f;  // font code c, row y, column x: byte 8c + y, bit x
  CGlfDoc doc(f.app);
  ASSERT_TRUE(doc.SetupForChip(f.chip, true));
  // Font 2, column 5, row 3 gives byte 8 * 2 + 3 = 19 and bit 5, so bit number 19 * 8 + 5 = 157.
  EXPECT_EQ(DotBitNumber(f.config(), 2, 5, 3, 0), (8u * 2 + 3) * 8 + 5);
  ASSERT_TRUE(WriteDot(doc, nullptr, f.config(), 2, 5, 3, 1));
  EXPECT_EQ(doc.image[8 * 2 + 3], 1 << 5);
  // Eight rows of one byte each, starting at 8 * 2, make the range 16 to 23, both ends included.
  ByteRange range = FontByteRange(doc, f.config(), 2);
  EXPECT_EQ(range.lowest, 16u);
  EXPECT_EQ(range.highest, 23u);
  EXPECT_EQ(ReadDot(doc, f.config(), 2, 5, 8), 0);  // below y1
  EXPECT_FALSE(WriteDot(doc, nullptr, f.config(), 2, 8, 0, 1));  // right of x1
}

// The offset sets bit 31, and the eleven added bit numbers copy it into bits 13-23. That puts the
// first dot at 2^24 - 2^13 = 16769024, past the end of the image, so the write must be refused and
// not wrapped.
TEST(GlyphDots, BitNumbersBeyondTheImageAreNeitherReadNorWritten) {
  ChipFixture f;
  f.config().offset = 0x80000000;  // bits 13-23 of the bit number all come from bit 31
  f.config().bit_count = 24;
  for (int k = 13; k < 24; ++k) f.config().bit_numbers[k] = 31;
  CGlfDoc doc(f.app);
  ASSERT_TRUE(doc.SetupForChip(f.chip, true));
  EXPECT_GE(DotBitNumber(f.config(), 0, 0, 0, 0), kImageBits);
  EXPECT_FALSE(WriteDot(doc, nullptr, f.config(), 0, 0, 0, 1));
}

// Two separate reasons refuse a write here: the entry is marked fixed, or its code lies beyond
// doc.last_font. Only the first of them is lifted by edit_fixed_fonts.
TEST(GlyphDots, FixedFontsAndFontsPastTheLastFontAreRefused) {
  ChipFixture f;
  f.config().fonts[1].fixed = 1;
  f.chip->fonts_range_start = 0;
  f.chip->fonts_range_end = 2;
  f.config().factor = 1;
  CGlfDoc doc(f.app);
  ASSERT_TRUE(doc.SetupForChip(f.chip, true));
  EXPECT_EQ(doc.last_font, 2u);
  for (int dx = 0; dx < 8; ++dx) EXPECT_FALSE(WriteDot(doc, nullptr, f.config(), 1, dx, 0, 1));
  EXPECT_TRUE(f.app.fixed_font_touched);  // the application shows its message once
  // Refused writes must not queue a change, or the next idle pass would mark an untouched document
  // as modified.
  EXPECT_FALSE(doc.ChangePending());
  // Lowering the last font to 1 shuts out font 2, although the chip's own range still ends at 2.
  // Font 0 stays editable.
  doc.last_font = 1;
  EXPECT_FALSE(FontEditable(doc, f.config(), 2));
  EXPECT_FALSE(WriteDot(doc, nullptr, f.config(), 2, 0, 0, 1));
  EXPECT_TRUE(FontEditable(doc, f.config(), 0));
  EXPECT_TRUE(std::all_of(doc.image.begin(), doc.image.end(), [](uint8_t b) { return b == 0; }));
  f.app.edit_fixed_fonts = true;
  EXPECT_TRUE(WriteDot(doc, nullptr, f.config(), 1, 0, 0, 1));
}

TEST(GlyphDots, LastUsedFontIsTheHighestNonBlankEntry) {
  ChipFixture f;
  f.chip->fonts_range_end = 3;
  CGlfDoc doc(f.app);
  ASSERT_TRUE(doc.SetupForChip(f.chip, true));
  // A blank image gives 0, the same answer as an image in which font 0 alone has dots.
  EXPECT_EQ(FindLastUsedFont(doc), 0u);
  ASSERT_TRUE(WriteDot(doc, nullptr, f.config(), 2, 1, 1, 1));
  EXPECT_EQ(FindLastUsedFont(doc), 2u);
}

// A dot write goes out in two stages: the writing view gets a hint for the font at once, while the
// modified flag and the other views wait for OnIdle. The writer is left out of the later round
// because it has already been told.
TEST(GlyphDoc, DotWritesTellTheWriterAtOnceAndTheOthersWhenIdle) {
  ChipFixture f;
  CGlfDoc doc(f.app);
  ASSERT_TRUE(doc.SetupForChip(f.chip, true));
  Recorder writer, other;
  doc.AddView(&writer);
  doc.AddView(&other);
  for (int dx = 0; dx < 4; ++dx) WriteDot(doc, &writer, f.config(), 1, dx, 0, 1);
  EXPECT_EQ(writer.hints.size(), 4u);
  EXPECT_EQ(writer.hints[0], std::make_pair(int{kHintFontChanged}, intptr_t{1}));
  EXPECT_TRUE(other.hints.empty());
  EXPECT_FALSE(doc.modified);
  doc.OnIdle();
  // The second call finds nothing pending. If the flush did not clear its state, the other view
  // would hold two hints below.
  doc.OnIdle();
  EXPECT_TRUE(doc.modified);
  EXPECT_EQ(writer.hints.size(), 4u);
  ASSERT_EQ(other.hints.size(), 1u);
  EXPECT_EQ(other.hints[0].first, kHintImageChanged);
}

// WriteGlyph takes no sender, so no view is left out of the idle round. Two flipped dots still
// give each view a single hint.
TEST(GlyphDoc, BlockWritesTellEveryViewWhenIdle) {
  ChipFixture f;
  CGlfDoc doc(f.app);
  ASSERT_TRUE(doc.SetupForChip(f.chip, true));
  Recorder a, b;
  doc.AddView(&a);
  doc.AddView(&b);
  GlyphBuffer glyph{};
  glyph[0][0] = 1;
  glyph[7][7] = 1;
  EXPECT_TRUE(WriteGlyph(doc, f.config(), 3, glyph));
  EXPECT_FALSE(WriteGlyph(doc, f.config(), 3, glyph));  // no bit flips the second time
  // Font 3 starts at byte 24. Column 0 of row 0 is bit 0 there, and column 7 of row 7 is bit 7 of
  // byte 31, hence 0x80.
  EXPECT_EQ(doc.image[8 * 3], 1);
  EXPECT_EQ(doc.image[8 * 3 + 7], 0x80);
  EXPECT_TRUE(a.hints.empty());
  doc.OnIdle();
  EXPECT_EQ(a.hints.size(), 1u);
  EXPECT_EQ(b.hints.size(), 1u);
}

TEST(GlyphDoc, FilePropertyTakesOnlyWhatChanged) {
  ChipFixture f;
  CGlfDoc doc(f.app);
  ASSERT_TRUE(doc.SetupForChip(f.chip, true));
  doc.ApplyFileProperty({f.chip, doc.comment, 7});  // no font range: the last font stays
  EXPECT_FALSE(doc.modified);
  f.chip->fonts_range_end = 9;
  doc.ApplyFileProperty({f.chip, "other", 7});
  EXPECT_TRUE(doc.modified);
  EXPECT_EQ(doc.last_font, 7u);
  EXPECT_EQ(doc.comment, "other");
  // The flag is set after setup and still counts: the comment "third" is not taken.
  f.chip->read_only = 1;
  doc.ApplyFileProperty({f.chip, "third", 8});
  EXPECT_EQ(doc.comment, "other");
}

class GlyphUndo : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(doc.SetupForChip(f.chip, true)); }
  // Takes the snapshot before the change, the order PushUndo needs, and sets the byte directly so
  // that no dot-writing rule plays a part.
  void Edit(uint8_t value) {
    doc.PushUndo();
    doc.image[0] = value;
  }
  // Must be declared before doc, which is constructed from f.app.
  ChipFixture f;
  CGlfDoc doc{f.app};
};

// Eleven edits push the images 0 to 10, but ten are kept, so the snapshot holding 0 is gone. Undo
// walks back from 10 to 1, and one more call changes nothing.
TEST_F(GlyphUndo, TenStepsBackAtMost) {
  for (int i = 1; i <= 11; ++i) Edit(static_cast<uint8_t>(i));
  for (int i = 10; i >= 1; --i) {
    ASSERT_TRUE(doc.CanUndo());
    doc.Undo();
    EXPECT_EQ(doc.image[0], i);
  }
  EXPECT_FALSE(doc.CanUndo());
  doc.Undo();
  EXPECT_EQ(doc.image[0], 1);
}

TEST_F(GlyphUndo, UndoThenRedoComesBackToTheEditedImage) {
  Recorder view;
  doc.AddView(&view);
  Edit(7);
  EXPECT_FALSE(doc.CanRedo());
  doc.Undo();
  EXPECT_EQ(doc.image[0], 0);
  // The selection is dropped before the views are told of the new image.
  EXPECT_EQ(view.hints, (std::vector<std::pair<int, intptr_t>>{{kHintDropSelection, 0},
                                                                {kHintImageChanged, 0}}));
  ASSERT_TRUE(doc.CanRedo());
  doc.Redo();
  EXPECT_EQ(doc.image[0], 7);
  EXPECT_FALSE(doc.CanRedo());
}

TEST_F(GlyphUndo, AnEditAfterUndoDropsTheRedoSteps) {
  Edit(1);
  Edit(2);
  Edit(3);
  doc.Undo();
  doc.Undo();
  EXPECT_EQ(doc.image[0], 1);
  // The ring holds 0 and 1 behind the current image when 9 is written. The new step replaces the
  // undone 2 and 3, so undo leads to 1 and then 0.
  Edit(9);
  EXPECT_FALSE(doc.CanRedo());
  doc.Undo();
  EXPECT_EQ(doc.image[0], 1);
  doc.Undo();
  EXPECT_EQ(doc.image[0], 0);
}

TEST_F(GlyphUndo, APrintJobLocksUndoAndRedo) {
  Edit(1);
  doc.undo_lock = 1;
  EXPECT_FALSE(doc.CanUndo());
  doc.Undo();
  EXPECT_EQ(doc.image[0], 1);
  // The lock is lifted for one undo so that a redo step exists. The refusal that follows can then
  // come only from the lock.
  doc.undo_lock = 0;
  doc.Undo();
  doc.undo_lock = 1;
  EXPECT_FALSE(doc.CanRedo());
  doc.Redo();
  EXPECT_EQ(doc.image[0], 0);
}

TEST_F(GlyphUndo, ReadOnlyChipsKeepNoUndo) {
  f.chip->read_only = 1;
  // The byte is still written, since Edit bypasses the document's checks, but PushUndo keeps no
  // snapshot.
  Edit(1);
  EXPECT_FALSE(doc.CanUndo());
}

TEST(GlyphDoc, SetupTitlesAndPalettes) {
  ChipFixture f;
  f.chip->blank_data = 1;
  CGlfDoc doc(f.app);
  // A failed setup leaves the document usable: the next call succeeds.
  EXPECT_FALSE(doc.SetupForChip(nullptr, false));  // the dialog was cancelled
  ASSERT_TRUE(doc.SetupForChip(f.chip, true));
  EXPECT_EQ(doc.image[5], 0xFF);
  EXPECT_EQ(doc.comment, "Generated by GLF2");
  // The part before the separator is kept and the old chip name after it is replaced.
  EXPECT_EQ(doc.MakeTitle("a.crd : OLD"), "a.crd : TQ71A");
  EXPECT_EQ(doc.palette2[0], Rgb(0, 0, 255));
  EXPECT_EQ(doc.palette3[3], Rgb(0, 255, 255));
  EXPECT_EQ(doc.palette1[1], 0x00FFFFFFu);
  EXPECT_FALSE(doc.SetPaletteEntry(2, 0, 1));  // the chip has no 2-bit mode
  EXPECT_TRUE(doc.SetPaletteEntry(1, 0, Rgb(1, 2, 3)));
  EXPECT_TRUE(doc.modified);
}

}  // namespace
