/*
 * Turns a chip's font configuration and the view settings into a grid of cells, and maps both ways
 * between view pixels, cells, font entries and dots. Each answer starts from Config() and Mode(),
 * which follow the chosen settings, and uses the sizes Layout() last computed, so a change to
 * chip, configuration, mode, magnification or clip area must be followed by Layout(). Tile modes
 * also go through `placement` (position to entry) and `inverse` (entry to position), which
 * NormalisePlacement() keeps as a matching pair for the current font count. Loading and saving
 * pass through the same limits and repair.
 */
#include "glyph/edit/view_model.h"

#include <algorithm>
#include <cstring>

#include "glyph/doc/dot_map.h"

namespace glyph {

namespace {

// Reads the low byte first and builds the value unsigned, so the result does not depend on the
// host's byte order and the top bit becomes the sign only in the final cast.
int32_t HeaderInt(const std::array<uint8_t, kViewHeaderBytes>& h, size_t at) {
  uint32_t v = 0;
  for (int b = 0; b < 4; ++b) v |= uint32_t{h[at + b]} << (8 * b);
  return static_cast<int32_t>(v);
}

void PutHeaderInt(std::array<uint8_t, kViewHeaderBytes>& h, size_t at, int32_t value) {
  for (int b = 0; b < 4; ++b) h[at + b] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * b));
}

// Division that rounds towards minus infinity, so points left of or above a
// dot origin never land on dot 0.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Both corners are inclusive, so x0 = 2 and x1 = 9 make 8 columns. Reversed corners give 0, which
// leaves the entry without any dot to hit.
int EntryWidth(const chipdb::FontEntry& f) { return std::clamp(f.x1 - f.x0 + 1, 0, kGlyphColumns); }
int EntryHeight(const chipdb::FontEntry& f) { return std::clamp(f.y1 - f.y0 + 1, 0, kGlyphRows); }

}  // namespace

GlfViewModel::GlfViewModel() : placement(kPlacementSlots), inverse(kPlacementSlots) {
  ResetPlacement();
}

// Writes the identity into both tables, which are their own inverse. The flag is still cleared, so
// the next NormalisePlacement() fits them to the font count.
void GlfViewModel::ResetPlacement() {
  for (size_t i = 0; i < kPlacementSlots; ++i) placement[i] = inverse[i] = static_cast<uint16_t>(i);
  placement_normalised = false;
}

void GlfViewModel::ResetForChip(const chipdb::CChipDB* new_chip) {
  chip = new_chip;
  s = ViewSettings{};
  // Chip and settings must be in place already, as PixelBits() reads them. The highest colour is
  // all ones: 2 bits give 3.
  s.left_colour = (1 << PixelBits()) - 1;
  grid = true;
  dot_select = placement_mode = false;
  sel = Selection{};
  ResetPlacement();
  Layout();
}

void GlfViewModel::Attach(const CGlfDoc& document) {
  // Set before the reset, because Layout() reads the document's last font for the editable limit.
  doc = &document;
  if (document.chip != chip) ResetForChip(document.chip);
}

bool GlfViewModel::ApplyViewHeader(const std::array<uint8_t, kViewHeaderBytes>& h,
                                   const chipdb::CChipDB* for_chip) {
  // A wrong magic returns before anything is assigned, so the view keeps its chip and settings.
  if (std::memcmp(h.data(), kViewHeaderMagic, sizeof kViewHeaderMagic) != 0) return false;
  chip = for_chip;
  s.config = HeaderInt(h, 20);
  s.mode = HeaderInt(h, 24);
  s.left_colour = HeaderInt(h, 28);
  s.right_colour = HeaderInt(h, 32);
  s.magnification = HeaderInt(h, 36);
  s.clip_left = HeaderInt(h, 40);
  s.clip_top = HeaderInt(h, 44);
  s.clip_right = HeaderInt(h, 48);
  s.clip_bottom = HeaderInt(h, 52);
  // The order matters: the configuration is limited first, since it decides how many modes there
  // are and how many colours. With 2 pixel bits, a left colour of 4 falls back to 3 and a right
  // colour of 4 to 0.
  uint32_t configs = chip ? chip->font_config_count : 0;
  if (s.config < 0 || static_cast<uint32_t>(s.config) >= configs) s.config = 0;
  uint32_t modes = Config() ? Config()->edit_mode_count : 0;
  if (s.mode < 0 || static_cast<uint32_t>(s.mode) >= modes) s.mode = 0;
  int colours = 1 << PixelBits();
  if (s.left_colour < 0 || s.left_colour >= colours) s.left_colour = colours - 1;
  if (s.right_colour < 0 || s.right_colour >= colours) s.right_colour = 0;
  if (s.magnification < 0 || s.magnification > 3) s.magnification = 1;
  // The configuration may now have another number of fonts, so an earlier repair no longer counts.
  placement_normalised = false;
  Layout();
  return true;
}

void GlfViewModel::StoreTo(CrdViewState& state) {
  // Repairs the tables first, so the positions in use are written with each entry once.
  NormalisePlacement();
  state.ResetHeader();
  PutHeaderInt(state.header, 20, s.config);
  PutHeaderInt(state.header, 24, s.mode);
  PutHeaderInt(state.header, 28, s.left_colour);
  PutHeaderInt(state.header, 32, s.right_colour);
  PutHeaderInt(state.header, 36, s.magnification);
  PutHeaderInt(state.header, 40, s.clip_left);
  PutHeaderInt(state.header, 44, s.clip_top);
  PutHeaderInt(state.header, 48, s.clip_right);
  PutHeaderInt(state.header, 52, s.clip_bottom);
  // The stored list is as long as the chip's font maximum, not the current configuration's count.
  // Slots beyond the view's table are filled with 0.
  size_t n = chip ? static_cast<size_t>(std::max(chip->max_fonts, 0)) : 0;
  state.placement.assign(placement.begin(), placement.begin() + std::min(n, kPlacementSlots));
  state.placement.resize(n, 0);
}

void GlfViewModel::LoadFrom(const CrdViewState& state) {
  ApplyViewHeader(state.header, doc ? doc->chip : chip);
  // A shorter stored list leaves the later slots as they were; the repair below then settles
  // duplicates and entries out of range.
  size_t n = std::min(state.placement.size(), kPlacementSlots);
  for (size_t i = 0; i < n; ++i) placement[i] = state.placement[i];
  placement_normalised = false;
  NormalisePlacement();
  Layout();
}

// Null without a chip or configurations, and callers test for that. The index is compared
// unsigned, so even a negative setting ends at the last configuration instead of outside the
// array.
const chipdb::FontConfig* GlfViewModel::Config() const {
  if (!chip || chip->font_config_count == 0) return nullptr;
  return &chip->font_configs[std::min<uint32_t>(s.config, chip->font_config_count - 1)];
}

const chipdb::EditModeEntry* GlfViewModel::Mode() const {
  const chipdb::FontConfig* c = Config();
  if (!c || c->edit_mode_count == 0) return nullptr;
  return &c->edit_modes[std::min<uint32_t>(s.mode, c->edit_mode_count - 1)];
}

int GlfViewModel::FontCount() const {
  const chipdb::FontConfig* c = Config();
  // Limited to the table size, so any cell below this count can index `placement` and `inverse`.
  return c ? static_cast<int>(std::min(c->fonts.size(), kPlacementSlots)) : 0;
}

int GlfViewModel::PixelBits() const {
  const chipdb::FontConfig* c = Config();
  return c ? std::clamp(c->pixel_bits, 1, 4) : 1;
}

// Makes the first FontCount() positions a permutation in two passes: the first claim on an entry
// wins, then repeated or out-of-range positions get the unclaimed entries in rising order. With
// four fonts, {2, 2, 9, 0} becomes {2, 1, 3, 0}. Code that changes the font count or writes
// `placement` directly must clear the flag first, or this returns early.
void GlfViewModel::NormalisePlacement() {
  if (placement_normalised) return;
  size_t n = static_cast<size_t>(FontCount());
  constexpr uint16_t kFree = 0xFFFF;
  std::fill(inverse.begin(), inverse.end(), kFree);
  std::vector<bool> empty(n, false);
  for (size_t p = 0; p < n; ++p) {
    uint16_t e = placement[p];
    if (e < n && inverse[e] == kFree) {
      inverse[e] = static_cast<uint16_t>(p);
    } else {
      empty[p] = true;
    }
  }
  // There are as many emptied positions as unclaimed entries, so the search finds one each time
  // and never has to start over.
  size_t next_free = 0;
  for (size_t p = 0; p < n; ++p) {
    if (!empty[p]) continue;
    while (next_free < n && inverse[next_free] != kFree) ++next_free;
    placement[p] = static_cast<uint16_t>(next_free);
    inverse[next_free] = static_cast<uint16_t>(p);
  }
  placement_normalised = true;
}

// Recomputes every derived size from the settings, and writes the limited clip area back into
// them.
void GlfViewModel::Layout() {
  const chipdb::FontConfig* c = Config();
  const chipdb::EditModeEntry* m = Mode();
  last_editable = 0x4000;
  if (chip && chip->fonts_range_end != 0 && doc && c && c->factor > 0) {
    // Document fonts are counted in units of `factor` per entry: a last font of 1023 with factor 4
    // makes 255 the last editable code.
    last_editable = static_cast<uint32_t>((int64_t{doc->last_font} + 1) / c->factor - 1);
  }
  // Magnifications 0 to 3 give dots of 2, 4, 8 and 16 pixels.
  dot = 2 << std::clamp(s.magnification, 0, 3);
  area_w = area_h = 1;
  // Kind 1 takes its area from the mode each time, so clip values from a header do not survive
  // here.
  if (c && m && m->tile_kind == 1) {
    s.clip_left = s.clip_top = 0;
    s.clip_right = std::clamp(m->tiles_across, 1, kGlyphColumns);
    s.clip_bottom = std::clamp(m->tiles_down, 1, kGlyphRows);
  }
  if (m && m->tile_kind != 0) {
    // A clip area from a file is taken as it stands; cells keep at least one
    // dot inside the glyph buffer.
    s.clip_left = std::clamp(s.clip_left, 0, kGlyphColumns - 1);
    s.clip_top = std::clamp(s.clip_top, 0, kGlyphRows - 1);
    // Limited after left and top, whose final values set the lower bound; this keeps the area at
    // least one dot wide and high.
    s.clip_right = std::clamp(s.clip_right, s.clip_left + 1, kGlyphColumns);
    s.clip_bottom = std::clamp(s.clip_bottom, s.clip_top + 1, kGlyphRows);
    area_w = s.clip_right - s.clip_left;
    area_h = s.clip_bottom - s.clip_top;
  } else if (c) {
    area_w = std::clamp(c->max_width, 1, kGlyphColumns);
    area_h = std::clamp(c->max_height, 1, kGlyphRows);
  }
  size_t name_length = c && !c->fonts.empty() ? c->fonts[0].name.size() : 0;
  caption = 0;
  if (name_length > 0) {
    // Shares twice the glyph width among the name's characters. With 4-pixel dots, 16 columns and
    // 5 characters this is 128 / 5 = 25, then 21 after the reduction.
    caption = 2 * dot * area_w / static_cast<int>(name_length);
    if (caption > 20) caption -= 4;
    caption = std::min(caption, 30);
  }
  if (TileKind()) {
    cell_w = dot * area_w;
    cell_h = dot * area_h;
  } else {
    // Plain cells leave room around the glyph: 12 by 16 dots of 4 pixels make a cell 64 wide and
    // 80 high, plus the caption.
    cell_w = 4 * dot * area_w / 3;
    cell_h = 5 * dot * area_h / 4 + caption;
  }
}

int GlfViewModel::TotalHeight() const {
  // Rounds up, so 17 fonts take two rows.
  int rows = (FontCount() + kGridColumns - 1) / kGridColumns;
  return rows * cell_h + 1;
}

int GlfViewModel::EntryAt(int cell) const {
  if (cell < 0 || cell >= FontCount()) return -1;
  return TileKind() ? placement[cell] : cell;
}

int GlfViewModel::CellOf(int entry) const {
  if (entry < 0 || entry >= FontCount()) return -1;
  // The inverse matches `placement` only after NormalisePlacement(), so direct edits to one table
  // must reach the other.
  return TileKind() ? inverse[entry] : entry;
}

PixelRect GlfViewModel::CellRect(int cell) const {
  int x = (cell % kGridColumns) * cell_w, y = (cell / kGridColumns) * cell_h;
  return {x, y, x + cell_w, y + cell_h};
}

void GlfViewModel::DotOrigin(int cell, int& x, int& y) const {
  PixelRect r = CellRect(cell);
  const chipdb::FontConfig* c = Config();
  int entry = EntryAt(cell);
  int width = c && entry >= 0 ? EntryWidth(c->fonts[entry]) : 0;
  // Centres the entry's own width, not the configuration's maximum. HitTest() repeats this
  // arithmetic, and the two must change together.
  x = r.left + (cell_w - dot * width) / 2;
  y = r.top + cell_h / 10;
}

HitResult GlfViewModel::HitTest(int x, int y) const {
  HitResult r;
  const chipdb::FontConfig* c = Config();
  // Negative points are refused before dividing, as -1 / cell_w would be 0 and hit the first
  // column.
  if (!Mode() || !c || cell_w <= 0 || cell_h <= 0 || x < 0 || y < 0) return r;
  int column = x / cell_w;
  if (column >= kGridColumns) return r;
  int row = y / cell_h;
  int cell = column + kGridColumns * row;
  if (cell >= FontCount()) return r;
  // Cell and entry are filled in even where the point then hits neither dot nor caption, so
  // callers must look at `hit` first.
  r.cell = cell;
  r.entry = EntryAt(cell);
  const chipdb::FontEntry& f = c->fonts[r.entry];
  int row_top = row * cell_h;
  if (!TileKind()) {
    int width = EntryWidth(f), height = EntryHeight(f);
    r.dx = FloorDiv(x - column * cell_w - (cell_w - dot * width) / 2, dot);
    r.dy = FloorDiv(y - row_top - cell_h / 10, dot);
    if (r.dx >= 0 && r.dx < width && r.dy >= 0 && r.dy < height) {
      r.hit = Hit::kDot;
    } else if (y >= row_top + cell_h - caption) {
      r.hit = Hit::kFont;
    }
    return r;
  }
  // While placing, the whole cell stands for its font, so no dot can be hit.
  if (placement_mode) {
    r.hit = Hit::kFont;
    return r;
  }
  // Adds the clip origin, so dots count from the glyph's corner and not the cell's.
  r.dx = (x - column * cell_w) / dot + s.clip_left;
  r.dy = (y - row_top) / dot + s.clip_top;
  if (r.dx < s.clip_right && r.dy < s.clip_bottom && r.dx < EntryWidth(f) &&
      r.dy < EntryHeight(f)) {
    r.hit = Hit::kDot;
  }
  return r;
}

bool GlfViewModel::DotRect(int entry, int dx, int dy, PixelRect& rect) const {
  const chipdb::FontConfig* c = Config();
  int cell = CellOf(entry);
  if (!c || cell < 0) return false;
  const chipdb::FontEntry& f = c->fonts[entry];
  if (dx < 0 || dy < 0 || dx >= EntryWidth(f) || dy >= EntryHeight(f)) return false;
  int x, y;
  if (TileKind()) {
    // Dots outside the clip area exist in the glyph but have no place in the cell.
    if (dx < s.clip_left || dx >= s.clip_right || dy < s.clip_top || dy >= s.clip_bottom) {
      return false;
    }
    PixelRect r = CellRect(cell);
    x = r.left + (dx - s.clip_left) * dot;
    y = r.top + (dy - s.clip_top) * dot;
  } else {
    DotOrigin(cell, x, y);
    x += dx * dot;
    y += dy * dot;
  }
  rect = {x, y, x + dot, y + dot};
  return true;
}

bool GlfViewModel::EntryEditable(int entry) const {
  const chipdb::FontConfig* c = Config();
  if (!c || entry < 0 || entry >= FontCount()) return false;
  return !c->fonts[entry].fixed && c->fonts[entry].code <= last_editable;
}

bool GlfViewModel::InFontSelection(int cell) const {
  // Plain cells and entries share one number, so the cell can be compared with either kind's
  // range.
  if (IsFontKind(sel.kind)) return cell >= sel.first && cell <= sel.last;
  return false;
}

// Expects the new configuration and mode to be set. Colours are taken from the new pixel depth,
// and the selection goes because its numbers may mean other fonts or dots now.
void GlfViewModel::AfterConfigChange() {
  s.left_colour = (1 << PixelBits()) - 1;
  s.right_colour = 0;
  sel = Selection{};
  dot_select = placement_mode = false;
  placement_normalised = false;
  NormalisePlacement();
  Layout();
}

bool GlfViewModel::SelectConfig(int n) {
  if (!chip || n < 0 || static_cast<uint32_t>(n) >= chip->font_config_count || n == s.config) {
    return false;
  }
  s.config = n;
  // Mode numbers belong to a configuration, so the old one cannot be carried over.
  s.mode = 0;
  AfterConfigChange();
  return true;
}

bool GlfViewModel::SelectEditMode(int n, const ViewSettings* clip) {
  const chipdb::FontConfig* c = Config();
  if (!c || n < 0 || static_cast<uint32_t>(n) >= c->edit_mode_count || n == s.mode) return false;
  const chipdb::EditModeEntry& m = c->edit_modes[n];
  if (m.tile_kind == 1) {
    s.clip_left = s.clip_top = 0;
    s.clip_right = m.tiles_across;
    s.clip_bottom = m.tiles_down;
  } else if (m.tile_kind == 2) {
    // Refused before anything is changed, so a missing clip area leaves the current mode intact.
    if (!clip) return false;
    s.clip_left = clip->clip_left;
    s.clip_top = clip->clip_top;
    s.clip_right = clip->clip_right;
    s.clip_bottom = clip->clip_bottom;
  }
  s.mode = n;
  AfterConfigChange();
  return true;
}

bool GlfViewModel::SetLeftColour(int n) {
  if (n < 0 || n >= PaletteSize()) return false;
  s.left_colour = n;
  return true;
}

bool GlfViewModel::SetRightColour(int n) {
  if (n < 0 || n >= PaletteSize()) return false;
  s.right_colour = n;
  return true;
}

bool GlfViewModel::SetMagnification(int n) {
  if (n < 0 || n > 3) return false;
  s.magnification = n;
  // Every cell and caption size is built from the dot size.
  Layout();
  return true;
}

}  // namespace glyph
