// The editing view's state without any toolkit: the persistent header, the
// tile placement, the selection, the layout of the font grid, the hit test
// and its inverse, and the view's own commands. The window draws from it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "glyph/doc/crd_file.h"
#include "glyph/doc/glf_doc.h"

namespace glyph {

inline constexpr size_t kPlacementSlots = 16384;
inline constexpr int kGridColumns = 16;

// The settings the 128-byte view header carries (offsets 20-52).
struct ViewSettings {
  int32_t config = 0, mode = 0, left_colour = 1, right_colour = 0, magnification = 1;
  int32_t clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;
};

// What a selection holds: first and last run over font entries (kFonts,
// plain edit mode) or placement positions (kPositions, tile edit modes); the
// rectangle holds dots of the entry `first` relative to its x0, y0
// (kFontDots, plain) or dots of the whole view, view pixel / dot size
// (kViewDots, tile).
enum class SelectionKind { kNone, kFonts, kPositions, kFontDots, kViewDots };

// The font kind of the plain (false) or tile edit modes.
constexpr SelectionKind FontKindFor(bool tile) {
  return tile ? SelectionKind::kPositions : SelectionKind::kFonts;
}
constexpr bool IsFontKind(SelectionKind k) {
  return k == SelectionKind::kFonts || k == SelectionKind::kPositions;
}
constexpr bool IsDotKind(SelectionKind k) {
  return k == SelectionKind::kFontDots || k == SelectionKind::kViewDots;
}

struct Selection {
  SelectionKind kind = SelectionKind::kNone;
  int first = 0, last = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
};

enum class Hit { kNothing = 0, kFont = 1, kDot = 2 };
struct HitResult {
  Hit hit = Hit::kNothing;
  int cell = -1;   // grid position
  int entry = -1;  // font entry shown there
  int dx = 0, dy = 0;
};

struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

class GlfViewModel {
 public:
  GlfViewModel();

  const CGlfDoc* doc = nullptr;
  const chipdb::CChipDB* chip = nullptr;
  ViewSettings s;
  bool placement_normalised = false;
  std::vector<uint16_t> placement, inverse;
  bool dot_select = false;
  bool grid = true;
  bool placement_mode = false;
  Selection sel;

  // Layout results.
  int dot = 4, caption = 0, cell_w = 0, cell_h = 0;
  int area_w = 0, area_h = 0;  // dots per cell (plain: max width, height)
  uint32_t last_editable = 0x4000;

  // Defaults of a new view for `chip` (the document's).
  void ResetForChip(const chipdb::CChipDB* new_chip);
  // Takes the document; when its chip differs, the view starts afresh.
  void Attach(const CGlfDoc& document);
  // False unless `bytes` start with the header magic; else the values are
  // taken and limited to what `for_chip` has.
  bool ApplyViewHeader(const std::array<uint8_t, kViewHeaderBytes>& bytes,
                       const chipdb::CChipDB* for_chip);
  // The file's state from this view and back.
  void StoreTo(CrdViewState& state);
  void LoadFrom(const CrdViewState& state);

  const chipdb::FontConfig* Config() const;
  const chipdb::EditModeEntry* Mode() const;
  bool TileKind() const { return Mode() && Mode()->tile_kind != 0; }
  int FontCount() const;
  int PixelBits() const;
  int PaletteSize() const { return 1 << PixelBits(); }

  void NormalisePlacement();
  void ResetPlacement();
  void Layout();
  int TotalWidth() const { return kGridColumns * cell_w + 1; }
  int TotalHeight() const;

  // The entry shown at grid position `cell`.
  int EntryAt(int cell) const;
  // Grid position of an entry (its placement position in tile kinds).
  int CellOf(int entry) const;
  PixelRect CellRect(int cell) const;
  // Plain kind: the top-left pixel of dot (0, 0) of the entry in cell `cell`.
  void DotOrigin(int cell, int& x, int& y) const;
  HitResult HitTest(int x, int y) const;
  // The pixel rectangle of dot (dx, dy) of `entry`; false when it is not shown.
  bool DotRect(int entry, int dx, int dy, PixelRect& rect) const;
  // Whether writes reach the entry (the grid's not-editable colour else).
  bool EntryEditable(int entry) const;
  bool InFontSelection(int cell) const;

  // View commands; each returns whether anything changed.
  bool SelectConfig(int n);
  // Tile kind 2 takes `clip` (left, top, right, bottom exclusive) from the
  // clipping-area dialog; other kinds ignore it.
  bool SelectEditMode(int n, const ViewSettings* clip = nullptr);
  bool SetLeftColour(int n);
  bool SetRightColour(int n);
  bool SetMagnification(int n);
  void DropSelection() { sel = Selection{}; }

 private:
  void AfterConfigChange();
};

}  // namespace glyph
