// Editing operations through the selection: font pastes, swaps and copies,
// placements, region operations, dot moves with undo, and the clipboard's
// font format and bitmap colour mapping.
#include <gtest/gtest.h>

#include "glyph/edit/tests/edit_fixture.h"

namespace {

using namespace glyph;

// The fixture writes its pictures straight into doc.image, so the undo history is empty until an
// operation adds to it.
class EditOps : public ::testing::Test, public EditFixture {};

TEST_F(EditOps, PastingThreeFontsIntoOneOverwritesTheFollowingFontsAndStopsAtTheLast) {
  TransferBlock clip;
  SelectFonts(1, 3);
  ASSERT_TRUE(CopySelection(t, clip));
  SelectFonts(8, 8);
  // One font is selected, yet the three pictures land on 8, 9 and 10. The paste drops the
  // selection, so another must be made before the next paste.
  ASSERT_TRUE(PasteFonts(t, clip));
  EXPECT_EQ(view.sel.kind, SelectionKind::kNone);
  EXPECT_EQ(Picture(8), PictureOf(1));
  EXPECT_EQ(Picture(9), PictureOf(2));
  EXPECT_EQ(Picture(10), PictureOf(3));
  EXPECT_EQ(Picture(11), PictureOf(11));
  SelectFonts(15, 15);
  // Only font 15 is left, so it takes the first picture; the other two are dropped and the paste
  // still succeeds.
  ASSERT_TRUE(PasteFonts(t, clip));
  EXPECT_EQ(Picture(15), PictureOf(1));
  // A paste of fonts needs a font selection.
  view.sel = {SelectionKind::kFontDots, 0, 0, 0, 0, 1, 1};
  EXPECT_FALSE(PasteFonts(t, clip));
}

TEST_F(EditOps, SwapsExchangePicturesAndOverlappingRunsLetTheLaterWriteWin) {
  SelectFonts(5, 5);
  ASSERT_TRUE(SwapFonts(t, 9));
  EXPECT_EQ(Picture(5), PictureOf(9));
  EXPECT_EQ(Picture(9), PictureOf(5));
  EXPECT_EQ(view.sel.first, 9);
  // Both fonts come back, as a swap is one undo step.
  doc.Undo();
  EXPECT_EQ(Picture(5), PictureOf(5));

  SelectFonts(5, 7);
  // Source 5-7 and target 6-8 overlap. The result is that of writing old 5, 6, 7 to 6, 7, 8 and
  // then old 6, 7, 8 to 5, 6, 7: the second round overwrites 6 and 7, font 8 keeps old 7, and old
  // picture 5 is gone until the undo.
  ASSERT_TRUE(SwapFonts(t, 6));
  EXPECT_EQ(Picture(5), PictureOf(6));
  EXPECT_EQ(Picture(6), PictureOf(7));
  EXPECT_EQ(Picture(7), PictureOf(8));
  EXPECT_EQ(Picture(8), PictureOf(7));
  EXPECT_EQ(view.sel.first, 6);
  EXPECT_EQ(view.sel.last, 8);
  doc.Undo();
  for (int i = 5; i <= 8; ++i) EXPECT_EQ(Picture(i), PictureOf(i));

  // A run that would pass the last font is cut there.
  SelectFonts(2, 4);
  // The target would be 14-16, so just 2 and 3 are exchanged and font 4 keeps its picture.
  ASSERT_TRUE(SwapFonts(t, 14));
  EXPECT_EQ(Picture(14), PictureOf(2));
  EXPECT_EQ(Picture(15), PictureOf(3));
  EXPECT_EQ(Picture(2), PictureOf(14));
  EXPECT_EQ(Picture(3), PictureOf(15));
  EXPECT_EQ(Picture(4), PictureOf(4));
  EXPECT_EQ(view.sel.last, 15);
}

TEST_F(EditOps, CopyFontsKeepsTheSourceAndItsSelection) {
  SelectFonts(1, 2);
  ASSERT_TRUE(CopyFonts(t, 10));
  EXPECT_EQ(Picture(10), PictureOf(1));
  EXPECT_EQ(Picture(11), PictureOf(2));
  EXPECT_EQ(Picture(1), PictureOf(1));
  EXPECT_EQ(view.sel.first, 1);
  // The selection still starts at font 1, so this copy would land on itself and is refused.
  EXPECT_FALSE(CopyFonts(t, 1));
}

TEST_F(EditOps, PlacementsSwapWithoutTouchingTheImageAndCopiesGoThroughThem) {
  ASSERT_TRUE(view.SelectEditMode(1));
  std::vector<uint8_t> before = doc.image;
  SelectFonts(0, 1, SelectionKind::kPositions);
  // Positions 0 and 1 trade entries with 4 and 5 in the placement table. EntryAt maps a position
  // to its entry and CellOf is the inverse, so both must follow the swap.
  ASSERT_TRUE(SwapPlacements(t, 4));
  EXPECT_EQ(doc.image, before);
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_EQ(view.EntryAt(4), 0);
  EXPECT_EQ(view.EntryAt(5), 1);
  EXPECT_EQ(view.EntryAt(0), 4);
  EXPECT_EQ(view.CellOf(0), 4);

  // Position 0 now shows entry 4: copying it to position 5 writes entry 1.
  SelectFonts(0, 0, SelectionKind::kPositions);
  ASSERT_TRUE(CopyFontsToPositions(t, 5));
  EXPECT_EQ(Picture(1), PictureOf(4));
  EXPECT_EQ(view.sel.kind, SelectionKind::kNone);
}

TEST_F(EditOps, RegionOperationsOnFontsAndDots) {
  view.s.left_colour = 1;
  view.s.right_colour = 0;
  SelectFonts(3, 4);
  ASSERT_TRUE(ApplyRegionOp(t, RegionOp::kSet));
  for (int y = 0; y < 8; ++y) EXPECT_EQ(doc.image[8 * 3 + y], 0xFF);
  ASSERT_TRUE(ApplyRegionOp(t, RegionOp::kClear));
  for (int y = 0; y < 8; ++y) EXPECT_EQ(doc.image[8 * 4 + y], 0);
  doc.Undo();
  doc.Undo();
  EXPECT_EQ(Picture(3), PictureOf(3));

  // Font 6: row 0 = 0b110, row 7 = 0b111.
  SelectFonts(6, 6);
  ASSERT_TRUE(ApplyRegionOp(t, RegionOp::kInvertVertically));
  EXPECT_EQ(doc.image[8 * 6], 7);
  EXPECT_EQ(doc.image[8 * 6 + 7], 6);
  // This works on the picture already flipped above. Bit x moves to bit 7 - x, so 0b00000111
  // becomes 0xE0 and 0b00000110 becomes 0x60.
  ASSERT_TRUE(ApplyRegionOp(t, RegionOp::kInvertHorizontally));
  EXPECT_EQ(doc.image[8 * 6], 0xE0);
  EXPECT_EQ(doc.image[8 * 6 + 7], 0x60);

  // Dots (1, 0)-(2, 1) of font 6: inverted colour only inside the rectangle.
  doc.image[8 * 6] = 0b0010;
  doc.image[8 * 6 + 1] = 0;
  view.sel = {SelectionKind::kFontDots, 6, 6, 1, 0, 2, 1};
  // The corners are inclusive, so columns 1 and 2 change in rows 0 and 1: 0b0010 turns into
  // 0b0100, and 0 into 0b0110.
  ASSERT_TRUE(ApplyRegionOp(t, RegionOp::kInvertColour));
  EXPECT_EQ(doc.image[8 * 6], 0b0100);
  EXPECT_EQ(doc.image[8 * 6 + 1], 0b0110);
}

TEST_F(EditOps, CutInAFixedFontChangesNothingAndRaisesTheMessage) {
  f.config().fonts[2].fixed = 1;
  view.s.right_colour = 0;
  view.sel = {SelectionKind::kFontDots, 2, 2, 0, 0, 7, 7};
  TransferBlock clip;
  // The cut succeeds and fills the block although the font is fixed; just the erasing is held
  // back. Row 0 of font 2 is 0b10, hence the dot at (1, 0).
  ASSERT_TRUE(CutSelection(t, clip));
  EXPECT_EQ(Picture(2), PictureOf(2));
  EXPECT_TRUE(f.app.fixed_font_touched);
  EXPECT_EQ(clip.kind, BlockKind::kBitmap);
  EXPECT_EQ(clip.At(1, 0), 1);
}

TEST_F(EditOps, AMovedSelectionLeavesTheSourceErasedUntilOneUndo) {
  view.s.right_colour = 0;
  doc.image[8 * 5] = 0b0110;
  view.sel = {SelectionKind::kFontDots, 5, 5, 1, 0, 2, 0};
  TransferBlock work;
  // The source is cleared when the drag begins, not at the drop, so an abandoned drag leaves a
  // hole until an undo.
  ASSERT_TRUE(BeginDotDrag(t, false, work));
  EXPECT_EQ(doc.image[8 * 5], 0);
  EXPECT_EQ(view.sel.kind, SelectionKind::kNone);
  // The drag is cancelled (capture lost): nothing is dropped.
  doc.Undo();
  EXPECT_EQ(doc.image[8 * 5], 0b0110);
  EXPECT_FALSE(doc.CanUndo());

  // A completed move lands with its top-left on the dot released over.
  view.sel = {SelectionKind::kFontDots, 5, 5, 1, 0, 2, 0};
  ASSERT_TRUE(BeginDotDrag(t, false, work));
  HitResult at{Hit::kDot, 7, 7, 4, 3};
  // The block is two dots wide, so from dot (4, 3) it fills bits 4 and 5 of row 3. The drop joins
  // the undo step of the erasing, so one undo restores both places.
  ASSERT_TRUE(DropDots(t, work, at, 0, 0));
  EXPECT_EQ(doc.image[8 * 7 + 3], 0b110000);
  EXPECT_EQ(doc.image[8 * 5], 0);
  doc.Undo();
  EXPECT_EQ(doc.image[8 * 5], 0b0110);
  EXPECT_EQ(doc.image[8 * 7 + 3], 0);
}

TEST_F(EditOps, ReadOnlyChipsTakeNoWrites) {
  f.chip->read_only = 1;
  TransferBlock clip;
  SelectFonts(1, 1);
  ASSERT_TRUE(CopySelection(t, clip));
  SelectFonts(2, 2);
  PasteFonts(t, clip);
  EXPECT_EQ(Picture(2), PictureOf(2));
}

TEST(FontClip, RoundTripsAndRefusesCountsItsSizeCannotHold) {
  TransferBlock block;
  block.kind = BlockKind::kFonts;
  block.glyphs.assign(2, GlyphBuffer{});
  block.glyphs[1][31][15] = 0xFF;
  block.glyphs[0][0][0] = 3;
  std::string bytes = EncodeFontClip(block);
  ASSERT_EQ(bytes.size(), 4u + 2 * 512);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x02\0\0\0", 4));
  TransferBlock back;
  ASSERT_TRUE(DecodeFontClip(bytes, 1, back));
  ASSERT_EQ(back.glyphs.size(), 2u);
  EXPECT_EQ(back.glyphs[1][31][15], 1);  // cut to one bit a pixel
  EXPECT_EQ(back.glyphs[0][0][0], 1);
  std::string lying = bytes;
  // A count of 3 needs 4 + 3 * 512 = 1540 bytes, but the clip has 1028.
  lying[0] = 3;
  EXPECT_FALSE(DecodeFontClip(lying, 1, back));
  EXPECT_FALSE(DecodeFontClip(std::string("\xFF\xFF\xFF\xFF", 4), 1, back));
  EXPECT_FALSE(DecodeFontClip("ab", 1, back));
}

TEST(BitmapPaste, NearestColourWithTiesToTheLowerIndexAndTheSizeLimit) {
  Colour palette[4] = {Rgb(0, 0, 0), Rgb(100, 0, 0), Rgb(200, 0, 0), Rgb(255, 255, 255)};
  EXPECT_EQ(NearestPaletteIndex(palette, 4, 50, 0, 0), 0);
  // 150 lies 50 from both 100 and 200, so the lower index wins; 151 is 49 from 200 and 51 from
  // 100.
  EXPECT_EQ(NearestPaletteIndex(palette, 4, 150, 0, 0), 1);
  EXPECT_EQ(NearestPaletteIndex(palette, 4, 151, 0, 0), 2);
  EXPECT_EQ(NearestPaletteIndex(palette, 4, 250, 250, 240), 3);
  std::vector<uint8_t> rgb(300 * 40 * 3, 200);
  TransferBlock block;
  BlockFromRgb(block, 300, 40, rgb.data(), palette, 4);
  EXPECT_EQ(block.width, 256);
  EXPECT_EQ(block.height, 40);
  EXPECT_EQ(block.kind, BlockKind::kBitmap);
  EXPECT_EQ(block.At(255, 39), 3);
  // An absurd picture keeps only what a block holds.
  std::vector<uint8_t> wide(size_t{1000000} * 2 * 3, 0);
  BlockFromRgb(block, 1000000, 2, wide.data(), palette, 4);
  EXPECT_EQ(block.width, 256);
  EXPECT_EQ(block.bitmap.size(), 512u);
  // A negative width counts as 0 and the height is held to its limit.
  block.SetBitmap(-5, 1 << 30);
  EXPECT_EQ(block.width, 0);
  EXPECT_EQ(block.height, kMaxBitmapHeight);
  EXPECT_TRUE(block.bitmap.empty());
}

}  // namespace
