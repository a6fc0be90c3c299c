/*
 * Carries out the editor's operations on the selection by way of a TransferBlock, which holds
 * either whole glyphs or one dot bitmap. ReadSelection fills a block from the image and
 * WriteSelection puts one back; cut, paste, region operations and drags are built on the two or on
 * the font helpers beneath them. Operations that change the image check their conditions first and
 * push the undo step before the first write, so a refused one leaves no step. Swapping placements
 * changes the view's placement table and not the image.
 */
#include "glyph/edit/edit_ops.h"

#include <algorithm>
#include <cstring>

namespace glyph {

namespace {

constexpr size_t kClipGlyphBytes = kGlyphRows * kGlyphColumns;

const chipdb::FontConfig& ConfigOf(const EditTarget& t) { return *t.view.Config(); }

// ConfigOf dereferences the configuration without a check, so the operations test this first.
bool Ready(const EditTarget& t) { return t.view.Config() != nullptr && t.doc.chip != nullptr; }

uint8_t PixelMask(const GlfViewModel& view) {
  // For 2 bits a pixel this is (1 << 2) - 1 = 3.
  return static_cast<uint8_t>((1 << view.PixelBits()) - 1);
}

// The entries of a font selection, first to last.
std::vector<int> SelectedEntries(const GlfViewModel& view) {
  std::vector<int> out;
  for (int i = view.sel.first; i <= view.sel.last; ++i) {
    int entry = view.sel.kind == SelectionKind::kPositions ? view.EntryAt(i) : i;
    // Positions without an entry and slots past the last font are left out.
    if (entry >= 0 && i < view.FontCount()) out.push_back(entry);
  }
  return out;
}

// Sizes run parallel to glyphs. The region operations need them to flip a glyph within its own
// rectangle and not within the larger buffer.
void ReadFonts(const EditTarget& t, const std::vector<int>& entries, TransferBlock& block) {
  block.kind = BlockKind::kFonts;
  block.glyphs.assign(entries.size(), GlyphBuffer{});
  block.sizes.assign(entries.size(), GlyphSize{});
  for (size_t i = 0; i < entries.size(); ++i) {
    block.sizes[i] = ReadGlyph(t.doc, ConfigOf(t), static_cast<size_t>(entries[i]), block.glyphs[i]);
  }
}

// Glyph i to the entry at selection slot `from + i` (entries, or positions
// in tile kinds), stopping at the last one.
void WriteFonts(EditTarget& t, const TransferBlock& block, int from, bool positions) {
  if (t.doc.ReadOnly()) return;
  int count = t.view.FontCount();
  for (size_t i = 0; i < block.glyphs.size(); ++i) {
    int slot = from + static_cast<int>(i);
    if (slot < 0 || slot >= count) break;
    int entry = positions ? t.view.EntryAt(slot) : slot;
    // The write stands first in the condition so that it happens without a sender too. The sender
    // is told only of fonts in which a bit changed.
    if (WriteGlyph(t.doc, ConfigOf(t), static_cast<size_t>(entry), block.glyphs[i]) && t.sender) {
      t.sender->OnDocUpdate(kHintFontChanged, entry);
    }
  }
}

// Runs of `length` slots from `first` and from `target`, cut at the end.
int RunLength(const GlfViewModel& view, int target) {
  int length = view.sel.last - view.sel.first + 1;
  // With 10 fonts, a selection of 2-5 and target 8, the length is min(4, 10 - 8) = 2.
  return std::max(0, std::min(length, view.FontCount() - target));
}

// A font or placement drag of selection `kind` released over `target`.
bool DragTargetOk(const EditTarget& t, SelectionKind kind, int target) {
  const GlfViewModel& v = t.view;
  // A drop on the first selected slot would change nothing, so it is refused before an undo step
  // is spent on it.
  return Ready(t) && v.sel.kind == kind && target != v.sel.first && target >= 0 &&
         target < v.FontCount();
}

// The selected fonts written from `target` (an entry, or a position for
// a position selection), one undo step.
bool CopyFontRun(EditTarget& t, SelectionKind kind, int target) {
  if (!DragTargetOk(t, kind, target)) return false;
  t.doc.PushUndo();
  TransferBlock work;
  // The whole run is read before anything is written, so a target inside the selection does not
  // copy fonts already overwritten.
  ReadSelection(t, work);
  WriteFonts(t, work, target, kind == SelectionKind::kPositions);
  return true;
}

void ApplyToBitmap(TransferBlock& b, RegionOp op, uint8_t left, uint8_t right, uint8_t mask) {
  switch (op) {
    case RegionOp::kClear:
      std::fill(b.bitmap.begin(), b.bitmap.end(), right);
      break;
    case RegionOp::kSet:
      std::fill(b.bitmap.begin(), b.bitmap.end(), left);
      break;
    case RegionOp::kInvertColour:
      // The mask keeps the result within the pixel depth: at 2 bits, 1 becomes 2 and 0 becomes 3.
      for (uint8_t& v : b.bitmap) v = static_cast<uint8_t>(~v & mask);
      break;
    case RegionOp::kInvertVertically:
      // Only half the rows are visited, since going on would swap them back. With height 7, rows
      // 0-2 trade with 6-4 and row 3 stays.
      for (int y = 0; y < b.height / 2; ++y) {
        for (int x = 0; x < b.width; ++x) std::swap(b.At(x, y), b.At(x, b.height - 1 - y));
      }
      break;
    case RegionOp::kInvertHorizontally:
      for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width / 2; ++x) std::swap(b.At(x, y), b.At(b.width - 1 - x, y));
      }
      break;
  }
}

}  // namespace

// The size may be clamped, so callers loop over the block's width and height, not over those they
// asked for. All dots start at 0, which is what skipped dots keep.
void TransferBlock::SetBitmap(int w, int h) {
  kind = BlockKind::kBitmap;
  width = std::clamp(w, 0, kMaxBitmapWidth);
  height = std::clamp(h, 0, kMaxBitmapHeight);
  bitmap.assign(static_cast<size_t>(width) * height, 0);
}

// Fills both forms whatever the kind, and leaves kind and sizes alone, so a filled copy can be
// written back where the original came from.
void TransferBlock::Fill(uint8_t value) {
  for (GlyphBuffer& g : glyphs) {
    for (auto& row : g) row.fill(value);
  }
  std::fill(bitmap.begin(), bitmap.end(), value);
}

// Leaves the block as it was if there is no configuration, chip or selection.
void ReadSelection(const EditTarget& t, TransferBlock& block) {
  const GlfViewModel& v = t.view;
  if (!Ready(t)) return;
  const Selection& s = v.sel;
  if (IsFontKind(s.kind)) {
    ReadFonts(t, SelectedEntries(v), block);
  } else if (s.kind == SelectionKind::kFontDots) {
    // Selection edges are inclusive: columns 3 to 5 make a width of 3.
    block.SetBitmap(s.right - s.left + 1, s.bottom - s.top + 1);
    const chipdb::FontEntry& f = ConfigOf(t).fonts[s.first];
    for (int j = 0; j < block.height; ++j) {
      for (int i = 0; i < block.width; ++i) {
        int x = s.left + i, y = s.top + j;
        if (f.x0 + x > f.x1 || f.y0 + y > f.y1) continue;
        block.At(i, j) = ReadDot(t.doc, ConfigOf(t), s.first, f.x0 + x, y);
      }
    }
  } else if (s.kind == SelectionKind::kViewDots) {
    block.SetBitmap(s.right - s.left + 1, s.bottom - s.top + 1);
    for (int j = 0; j < block.height; ++j) {
      for (int i = 0; i < block.width; ++i) {
        // The selection counts view dots while HitTest takes view coordinates, hence the factor:
        // at dot size 8, view dot 5 is tested at 40. Each dot is looked up by itself because the
        // rectangle may cross several fonts and the gaps between them.
        HitResult h = v.HitTest((s.left + i) * v.dot, (s.top + j) * v.dot);
        if (h.hit != Hit::kDot) continue;
        const chipdb::FontEntry& f = ConfigOf(t).fonts[h.entry];
        block.At(i, j) = ReadDot(t.doc, ConfigOf(t), h.entry, f.x0 + h.dx, h.dy);
      }
    }
  }
}

// Writes nothing if the block's kind does not fit the selection's. The extent comes from the block
// and the selection gives only the start: five glyphs written to a selection of 4-5 reach fonts 4
// to 8, or stop at the last font.
void WriteSelection(EditTarget& t, const TransferBlock& block) {
  if (!Ready(t) || t.doc.ReadOnly()) return;
  const Selection& s = t.view.sel;
  if (IsFontKind(s.kind) && block.kind == BlockKind::kFonts) {
    WriteFonts(t, block, s.first, s.kind == SelectionKind::kPositions);
  } else if (s.kind == SelectionKind::kFontDots && block.kind == BlockKind::kBitmap) {
    for (int j = 0; j < block.height; ++j) {
      for (int i = 0; i < block.width; ++i) {
        WriteDot(t.doc, t.sender, ConfigOf(t), s.first, s.left + i, s.top + j, block.At(i, j));
      }
    }
  } else if (s.kind == SelectionKind::kViewDots && block.kind == BlockKind::kBitmap) {
    for (int j = 0; j < block.height; ++j) {
      for (int i = 0; i < block.width; ++i) {
        HitResult h = t.view.HitTest((s.left + i) * t.view.dot, (s.top + j) * t.view.dot);
        // Dots that fall on a gap between fonts are discarded.
        if (h.hit != Hit::kDot) continue;
        WriteDot(t.doc, t.sender, ConfigOf(t), h.entry, h.dx, h.dy, block.At(i, j));
      }
    }
  }
}

// The clip is left untouched when this returns false.
bool CopySelection(const EditTarget& t, TransferBlock& clip) {
  if (t.view.sel.kind == SelectionKind::kNone || !Ready(t)) return false;
  ReadSelection(t, clip);
  return true;
}

bool CutSelection(EditTarget& t, TransferBlock& clip) {
  if (!CopySelection(t, clip)) return false;
  t.doc.PushUndo();
  // The erasing is done with a copy, so the clip keeps the original dots. On a read-only document
  // the clip is still filled but nothing is erased.
  TransferBlock work = clip;
  work.Fill(static_cast<uint8_t>(t.view.s.right_colour));
  WriteSelection(t, work);
  t.view.DropSelection();
  return true;
}

// Takes font clips only, and only onto a selection of the font kind that the current view uses.
// Both are tested before the undo step.
bool PasteFonts(EditTarget& t, const TransferBlock& clip) {
  if (!Ready(t) || clip.kind != BlockKind::kFonts ||
      t.view.sel.kind != FontKindFor(t.view.TileKind()))
    return false;
  t.doc.PushUndo();
  WriteSelection(t, clip);
  t.view.DropSelection();
  return true;
}

bool ApplyRegionOp(EditTarget& t, RegionOp op) {
  if (!Ready(t) || t.view.sel.kind == SelectionKind::kNone) return false;
  uint8_t left = static_cast<uint8_t>(t.view.s.left_colour);
  uint8_t right = static_cast<uint8_t>(t.view.s.right_colour);
  uint8_t mask = PixelMask(t.view);
  t.doc.PushUndo();
  // Fonts are treated one at a time, so a flip mirrors each glyph in place and does not reorder
  // the selected fonts. A dot selection is handled as one bitmap, even where it spans several
  // fonts.
  if (IsFontKind(t.view.sel.kind)) {
    TransferBlock spare, work;
    ReadSelection(t, spare);
    for (size_t g = 0; g < spare.glyphs.size(); ++g) {
      GlyphSize size = spare.sizes[g];
      // The glyph's own size bounds the work: in an 8 x 8 font a vertical flip trades row 0 with
      // row 7.
      work.SetBitmap(size.width, size.height);
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) work.At(x, y) = spare.glyphs[g][y][x];
      }
      ApplyToBitmap(work, op, left, right, mask);
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) spare.glyphs[g][y][x] = work.At(x, y);
      }
    }
    WriteSelection(t, spare);
  } else {
    TransferBlock work;
    ReadSelection(t, work);
    ApplyToBitmap(work, op, left, right, mask);
    WriteSelection(t, work);
  }
  return true;
}

// Both runs are read before either is written, as the first write destroys the fonts the second
// one needs.
bool SwapFonts(EditTarget& t, int target) {
  GlfViewModel& v = t.view;
  if (!DragTargetOk(t, SelectionKind::kFonts, target)) return false;
  int length = RunLength(v, target);
  t.doc.PushUndo();
  TransferBlock work, spare;
  ReadSelection(t, work);
  std::vector<int> targets;
  for (int i = 0; i < length; ++i) targets.push_back(target + i);
  ReadFonts(t, targets, spare);
  // Selected fonts without a partner stay put. With 10 fonts, selection 2-5 and target 8, fonts 2
  // and 3 trade with 8 and 9, while 4 and 5 are not moved.
  work.glyphs.resize(std::min(work.glyphs.size(), static_cast<size_t>(length)));
  int first = v.sel.first;
  WriteFonts(t, work, target, false);
  WriteFonts(t, spare, first, false);
  // The selection follows the fonts to their new place, 8-9 in that example.
  v.sel.first = target;
  v.sel.last = target + length - 1;
  return true;
}

bool CopyFonts(EditTarget& t, int target) { return CopyFontRun(t, SelectionKind::kFonts, target); }

// Exchanges which entries the positions show. The glyphs stay as they are, and no undo step is
// pushed.
bool SwapPlacements(EditTarget& t, int target) {
  GlfViewModel& v = t.view;
  if (!DragTargetOk(t, SelectionKind::kPositions, target)) return false;
  int length = RunLength(v, target);
  std::vector<uint16_t> source(v.placement.begin() + v.sel.first,
                               v.placement.begin() + v.sel.first + length);
  std::vector<uint16_t> dest(v.placement.begin() + target, v.placement.begin() + target + length);
  std::copy(dest.begin(), dest.end(), v.placement.begin() + v.sel.first);
  std::copy(source.begin(), source.end(), v.placement.begin() + target);
  v.sel.first = target;
  v.sel.last = target + length - 1;
  // The table has just changed, so the flag is cleared before the table is normalised again.
  v.placement_normalised = false;
  v.NormalisePlacement();
  return true;
}

// Overwrites the glyphs of the entries shown at the target positions; the placement itself does
// not change.
bool CopyFontsToPositions(EditTarget& t, int target) {
  if (!CopyFontRun(t, SelectionKind::kPositions, target)) return false;
  t.view.DropSelection();
  return true;
}

// Pushes the one undo step of the whole drag, before the source is erased. DropDots pushes none,
// so a single undo reverts both erase and drop. The caller keeps the work block in between.
bool BeginDotDrag(EditTarget& t, bool copy, TransferBlock& work) {
  if (!Ready(t) || !IsDotKind(t.view.sel.kind)) return false;
  t.doc.PushUndo();
  ReadSelection(t, work);
  if (!copy) {
    TransferBlock spare = work;
    spare.Fill(static_cast<uint8_t>(t.view.s.right_colour));
    // Erasing the source of a move does not raise the fixed-font message.
    bool touched = t.doc.App().fixed_font_touched;
    WriteSelection(t, spare);
    // The earlier value is put back, not false, so that a message already due is still shown.
    t.doc.App().fixed_font_touched = touched;
  }
  t.view.DropSelection();
  return true;
}

// Returns false without writing if the release point is not on a dot. Otherwise it builds a
// selection at that point merely to tell WriteSelection where to write, and drops it afterwards.
bool DropDots(EditTarget& t, const TransferBlock& work, const HitResult& at, int view_dot_x,
              int view_dot_y) {
  if (!Ready(t) || at.hit != Hit::kDot || work.kind != BlockKind::kBitmap) return false;
  Selection s;
  if (t.view.TileKind()) {
    s.kind = SelectionKind::kViewDots;
    s.left = view_dot_x;
    s.top = view_dot_y;
  } else {
    s.kind = SelectionKind::kFontDots;
    s.first = s.last = at.entry;
    s.left = at.dx;
    s.top = at.dy;
  }
  // Edges are inclusive: left 4 and width 3 give right 6.
  s.right = s.left + work.width - 1;
  s.bottom = s.top + work.height - 1;
  t.view.sel = s;
  WriteSelection(t, work);
  t.view.DropSelection();
  return true;
}

// Writes a 4-byte count, lowest byte first, then each glyph's full buffer at one byte a dot. Sizes
// and pixel depth are not stored. A block that holds no fonts gives a count of 0.
std::string EncodeFontClip(const TransferBlock& block) {
  std::string out;
  uint32_t count = block.kind == BlockKind::kFonts ? static_cast<uint32_t>(block.glyphs.size()) : 0;
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>(count >> (8 * b)));
  for (uint32_t i = 0; i < count; ++i) {
    for (const auto& row : block.glyphs[i]) out.append(reinterpret_cast<const char*>(row.data()), row.size());
  }
  return out;
}

bool DecodeFontClip(std::string_view bytes, int pixel_bits, TransferBlock& block) {
  // Must come before the subtraction below, which would wrap for shorter input.
  if (bytes.size() < 4) return false;
  uint32_t count = 0;
  for (int b = 0; b < 4; ++b) count |= uint32_t{static_cast<uint8_t>(bytes[b])} << (8 * b);
  size_t room = (bytes.size() - 4) / kClipGlyphBytes;
  // The count comes from the input, so it is held against the slot limit and the bytes present
  // before anything is allocated. The block is unchanged on failure, and surplus bytes at the end
  // are ignored.
  if (count > kPlacementSlots || count > room) return false;
  uint8_t mask = static_cast<uint8_t>((1 << std::clamp(pixel_bits, 1, 8)) - 1);
  block.kind = BlockKind::kFonts;
  block.glyphs.assign(count, GlyphBuffer{});
  block.sizes.assign(count, GlyphSize{kGlyphColumns, kGlyphRows});
  const char* p = bytes.data() + 4;
  for (uint32_t i = 0; i < count; ++i) {
    for (auto& row : block.glyphs[i]) {
      // Values from a deeper pixel mode are cut to the current one: 3 becomes 1 at 1 bit a pixel.
      for (uint8_t& v : row) v = static_cast<uint8_t>(*p++) & mask;
    }
  }
  return true;
}

// Compares squared distances over the three channels, red being the lowest byte of a palette
// colour. With black and white entries, grey 100 is 30000 from black and 72075 from white, so
// black wins. On a tie the lower index stays, and an empty palette gives 0.
int NearestPaletteIndex(const Colour* palette, int size, uint8_t r, uint8_t g, uint8_t b) {
  int best = 0;
  int64_t best_distance = INT64_MAX;
  for (int i = 0; i < size; ++i) {
    int dr = int{r} - static_cast<int>(palette[i] & 0xFF);
    int dg = int{g} - static_cast<int>(palette[i] >> 8 & 0xFF);
    int db = int{b} - static_cast<int>(palette[i] >> 16 & 0xFF);
    int64_t d = int64_t{dr} * dr + int64_t{dg} * dg + int64_t{db} * db;
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

void BlockFromRgb(TransferBlock& block, int width, int height, const uint8_t* rgb,
                  const Colour* palette, int palette_size) {
  block.SetBitmap(width, height);
  for (int y = 0; y < block.height; ++y) {
    for (int x = 0; x < block.width; ++x) {
      // Steps by the source width, not the clamped block width, so a picture that is too wide is
      // cropped and not skewed. Pixel (2, 1) of a 10-wide picture starts at byte (1 * 10 + 2) * 3
      // = 36.
      const uint8_t* p = rgb + (static_cast<size_t>(y) * width + x) * 3;
      block.At(x, y) = static_cast<uint8_t>(NearestPaletteIndex(palette, palette_size, p[0], p[1], p[2]));
    }
  }
}

}  // namespace glyph
