// Editing operations on a document through its view's selection: reading
// and writing transfer blocks, copy, cut and paste of fonts and bitmaps,
// region operations, swaps and copies of fonts and placements, and moving
// dots. Every change goes through WriteDot or WriteGlyph after one PushUndo.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "glyph/doc/dot_map.h"
#include "glyph/edit/view_model.h"

namespace glyph {

inline constexpr int kMaxBitmapWidth = 256;
inline constexpr int kMaxBitmapHeight = 32768;
inline constexpr char kFontClipFormat[] = "KIWAN_ZEM_GLF2_FONTS";

// One of the application's clip, work and spare blocks; storage grows with use.
enum class BlockKind { kNone, kFonts, kBitmap };

struct TransferBlock {
  BlockKind kind = BlockKind::kNone;
  std::vector<GlyphBuffer> glyphs;
  std::vector<GlyphSize> sizes;
  int width = 0, height = 0;
  std::vector<uint8_t> bitmap;  // width * height, one pixel value a byte
  uint8_t& At(int x, int y) { return bitmap[static_cast<size_t>(y) * width + x]; }
  uint8_t At(int x, int y) const { return bitmap[static_cast<size_t>(y) * width + x]; }
  void SetBitmap(int w, int h);
  // Every glyph and the bitmap filled with `value`.
  void Fill(uint8_t value);
};

// Where edits act: the document, the view's state and the view that hears
// of its own dot writes at once.
struct EditTarget {
  CGlfDoc& doc;
  GlfViewModel& view;
  CGlfViewSink* sender = nullptr;
};

enum class RegionOp { kClear, kSet, kInvertColour, kInvertVertically, kInvertHorizontally };

void ReadSelection(const EditTarget& t, TransferBlock& block);
void WriteSelection(EditTarget& t, const TransferBlock& block);

// Copy: the selection into `clip`. Cut: copy, then the selection filled
// with the right colour (one undo step).
bool CopySelection(const EditTarget& t, TransferBlock& clip);
bool CutSelection(EditTarget& t, TransferBlock& clip);
// Fonts of `clip` into a font selection of the matching kind; dropped after.
bool PasteFonts(EditTarget& t, const TransferBlock& clip);
bool ApplyRegionOp(EditTarget& t, RegionOp op);

// Font and placement drags; `target` is the entry (plain) or position (tile).
bool SwapFonts(EditTarget& t, int target);
bool CopyFonts(EditTarget& t, int target);
bool SwapPlacements(EditTarget& t, int target);
bool CopyFontsToPositions(EditTarget& t, int target);

// Moving or copying a dot selection: Begin takes the dots into `work` (and
// for a move erases the source); Drop writes them with their top-left on
// the dot `at` and drops the selection.
bool BeginDotDrag(EditTarget& t, bool copy, TransferBlock& work);
bool DropDots(EditTarget& t, const TransferBlock& work, const HitResult& at, int view_dot_x,
              int view_dot_y);

// The font clipboard format: u32 count, then count glyphs of 512 bytes.
std::string EncodeFontClip(const TransferBlock& block);
// False for a buffer that is short or names more glyphs than it holds;
// pixels are cut to `pixel_bits`.
bool DecodeFontClip(std::string_view bytes, int pixel_bits, TransferBlock& block);

// The palette index whose colour is nearest (sum of squared differences;
// the lower index on a tie).
int NearestPaletteIndex(const Colour* palette, int size, uint8_t r, uint8_t g, uint8_t b);
// An RGB picture (3 bytes a pixel) as a bitmap block, cut to 256 x 32768.
void BlockFromRgb(TransferBlock& block, int width, int height, const uint8_t* rgb,
                  const Colour* palette, int palette_size);

}  // namespace glyph
