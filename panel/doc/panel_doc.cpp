/*
 * Keeps a panel as a grid of cells holding element numbers, and a table that gives each element
 * its digit and segment pin. A definition picture is cut into elements by a flood fill, edits
 * change the table, and RefreshPanel redraws the image from both before calling on_refresh. Cells
 * refer to elements by number, so the cells, the table and element_count have to change together.
 * NewPanelLayout sets valid, which the pictures, pair selection and shorts require.
 */
#include "panel/doc/panel_doc.h"

#include <algorithm>
#include <deque>

namespace segmo {

using paneldb::CChipDB;

// Rows are stored bottom-up, so y is flipped: in a picture 3 wide and 2 high the stride is 12, and
// (1, 0) starts at byte (2 - 1 - 0) * 12 + 3 = 15. A point outside, or past the end of short rows,
// reads as black.
Bgr Picture::At(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  const size_t at = static_cast<size_t>(height - 1 - y) * Stride(width) + static_cast<size_t>(x) * 3;
  if (at + 3 > rows.size()) return {};
  return {rows[at], rows[at + 1], rows[at + 2]};
}

ZoomScale ZoomOf(int32_t zoom) {
  switch (zoom) {
    case -2: return {1, 4};
    case -1: return {1, 2};
    case 1: return {2, 1};
    case 2: return {4, 1};
    default: return {1, 1};
  }
}

CSegmoDoc::CSegmoDoc(const paneldb::CPanelDatabase& db)
    : elements(kMaxElements), db_(db) {
  Reset();
}

// The chip, cells and elements stay as they were; clearing valid is what makes ValidPair and the
// other checks refuse them.
void CSegmoDoc::Reset() {
  mode = kEmulation;
  multiple = 0;
  valid = 0;
  zoom = 0;
  rate = kRateMiddle;
  ClearSelection();
}

void CSegmoDoc::ClearSelection() {
  selected_digit = kNoPin;
  selected_segment = kNoPin;
  selected_element = -1;
}

// Width and height must be set first. Cells are reset along with the image, so fill them
// afterwards.
void CSegmoDoc::AllocatePanelImage() {
  const size_t count = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
  cells.assign(count, PanelCell{kBackground, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}});
  image.width = width;
  image.height = height;
  image.rows.assign(static_cast<size_t>(Picture::Stride(width)) * std::max(height, 0), 0);
}

bool CSegmoDoc::NewPanelLayout(const CChipDB* choice) {
  ClearSelection();
  mode = kEmulation;
  multiple = 0;
  zoom = 0;
  rate = kRateMiddle;
  valid = 0;
  // The state is already reset here, so a null choice leaves a document that is not valid, with
  // the old chip and cells still in place.
  if (choice == nullptr) return false;
  chip = choice;
  valid = 1;
  const int digits = std::clamp(chip->digit_count, 0, kMaxPins);
  const int segments = std::clamp(chip->segment_count, 0, kMaxPins);
  // Elements are numbered digit by digit: with 8 segments, digit position 1 and segment position 2
  // give element 1 * 8 + 2 = 10.
  element_count = digits * segments;
  std::fill(elements.begin(), elements.end(), PanelElement{});
  for (int i = 0; i < digits; ++i) {
    for (int j = 0; j < segments; ++j) {
      PanelElement& e = elements[i * segments + j];
      e.digit = static_cast<uint8_t>(chip->digits[i]);
      e.segment = static_cast<uint8_t>(chip->segments[j]);
      e.x = e.y = 0;
    }
  }
  for (auto& row : shorts) row.fill(0);
  width = 10 * digits;
  height = 10 * segments;
  AllocatePanelImage();
  for (PanelCell& c : cells) c = PanelCell{kBackground, {}, {}};
  for (int i = 0; i < digits; ++i) {
    for (int j = 0; j < segments; ++j) {
      // Each element is an 8 x 8 block inside a 10 x 10 square, leaving two background cells
      // between neighbours. Element 10 above covers x 11 to 18 and y 21 to 28.
      for (int y = 10 * j + 1; y <= 10 * j + 8; ++y) {
        for (int x = 10 * i + 1; x <= 10 * i + 8; ++x) {
          // Blue, green, red: pale yellow when lit, dark grey when not.
          cells[static_cast<size_t>(y) * width + x] =
              PanelCell{static_cast<int16_t>(i * segments + j), {0x80, 0xFF, 0xFF}, {0x40, 0x40, 0x40}};
        }
      }
    }
  }
  return true;
}

int CSegmoDoc::ElementAt(int x, int y) const {
  if (!InPanel(x, y)) return kBackground;
  return cells[static_cast<size_t>(y) * width + x].element;
}

// Takes pin numbers, not table positions; a negative index entry marks a pin the chip does not
// use. The range test has to come before the lookups.
bool CSegmoDoc::ValidPair(int digit, int segment) const {
  if (!valid || chip == nullptr) return false;
  if (digit < 0 || digit >= kMaxPins || segment < 0 || segment >= kMaxPins) return false;
  return chip->digit_index[digit] >= 0 && chip->segment_index[segment] >= 0;
}

bool CSegmoDoc::MultipleAllowed() const { return valid && chip != nullptr && !chip->multi_disabled; }

// Turning this off leaves existing multiple connections alone; the next AssignElement of such a
// pair removes them.
void CSegmoDoc::ToggleMultiple() {
  if (MultipleAllowed()) multiple = multiple ? 0 : 1;
}

bool CSegmoDoc::AssignElement(int digit, int segment, int x, int y, bool no_refresh) {
  if (!ValidPair(digit, segment)) return false;
  const int e = ElementAt(x, y);
  if (e < 0 || e >= element_count) return false;
  // The pair's earlier elements are cleared before the new one is written; afterwards, this loop
  // would erase the new connection too.
  if (!multiple) {
    for (int k = 0; k < element_count; ++k) {
      if (elements[k].digit == digit && elements[k].segment == segment) elements[k] = PanelElement{};
    }
  }
  // Replaces whatever the element was connected to. The position is kept so that SegmentElements
  // can find the element again after a new cut.
  elements[e] = PanelElement{static_cast<uint8_t>(digit), static_cast<uint8_t>(segment),
                             static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
  if (!no_refresh) {
    Touch();
    Refresh();
  }
  return true;
}

void CSegmoDoc::UnassignPair(int digit, int segment) {
  if (!ValidPair(digit, segment)) return;
  bool any = false;
  // Runs through the whole table, since a pair may hold several elements when multiple is on.
  for (int k = 0; k < element_count; ++k) {
    if (elements[k].digit == digit && elements[k].segment == segment) {
      elements[k] = PanelElement{};
      any = true;
    }
  }
  if (any) {
    Touch();
    Refresh();
  }
}

void CSegmoDoc::UnassignElementAt(int x, int y) {
  const int e = ElementAt(x, y);
  if (e < 0 || e >= element_count || !elements[e].Connected()) return;
  elements[e] = PanelElement{};
  Touch();
  Refresh();
}

void CSegmoDoc::UnassignAll() {
  if (!valid) return;
  std::fill(elements.begin(), elements.end(), PanelElement{});
  Touch();
  Refresh();
}

void CSegmoDoc::QueryPair(int digit, int segment, bool& connected, bool& selected) const {
  connected = false;
  for (int k = 0; k < element_count && !connected; ++k) {
    connected = elements[k].digit == digit && elements[k].segment == segment;
  }
  selected = digit == selected_digit && segment == selected_segment;
}

bool CSegmoDoc::IsFreeElementAt(int x, int y) const {
  const int e = ElementAt(x, y);
  return e >= 0 && e < element_count && !elements[e].Connected();
}

// Dropping selected_element leaves the pair alone to decide the highlight, so every element
// connected to it is shown as selected.
bool CSegmoDoc::SelectPair(int digit, int segment) {
  if (!ValidPair(digit, segment)) return false;
  selected_digit = static_cast<uint8_t>(digit);
  selected_segment = static_cast<uint8_t>(segment);
  selected_element = -1;
  Refresh();
  return true;
}

void CSegmoDoc::SelectElementAt(int x, int y) {
  const int e = ElementAt(x, y);
  if (e < 0 || e >= element_count) return;
  selected_element = static_cast<int16_t>(e);
  // A free element sets both pins to kNoPin, so StepSelection then has no current pair to move
  // from.
  selected_digit = elements[e].digit;
  selected_segment = elements[e].segment;
  Refresh();
}

void CSegmoDoc::StepSelection(Step step) {
  if (!valid || chip == nullptr || chip->digit_count <= 0 || chip->segment_count <= 0) return;
  const int na = std::min(chip->digit_count, kMaxPins), nb = std::min(chip->segment_count, kMaxPins);
  // Steps move through table positions, not pin numbers. A missing selection, or a pin the chip
  // lacks, gives -1 and starts again at the first pair.
  int a = selected_digit < kMaxPins ? chip->digit_index[selected_digit] : -1;
  int b = selected_segment < kMaxPins ? chip->segment_index[selected_segment] : -1;
  if (a < 0 || b < 0 || a >= na || b >= nb) {
    a = 0;
    b = 0;
  } else {
    switch (step) {
      case Step::kRight:
        // Passing the end of one table moves on in the other: with 3 digits and 8 segments, right
        // from (2, 7) wraps to (0, 0).
        if (++a >= na) a = 0, b = (b + 1) % nb;
        break;
      case Step::kLeft:
        // Adding nb before the remainder keeps b from going negative: 0 becomes 7 when nb is 8.
        if (--a < 0) a = na - 1, b = (b + nb - 1) % nb;
        break;
      case Step::kDown:
        if (++b >= nb) b = 0, a = (a + 1) % na;
        break;
      case Step::kUp:
        if (--b < 0) b = nb - 1, a = (a + na - 1) % na;
        break;
    }
  }
  SelectPair(chip->digits[a], chip->segments[b]);
}

const uint8_t* CSegmoDoc::ShortCell(bool digits, int pos_a, int pos_b) const {
  if (!valid || chip == nullptr) return nullptr;
  const auto& table = digits ? chip->digits : chip->segments;
  const int count = std::min(digits ? chip->digit_count : chip->segment_count, kMaxPins);
  if (pos_a == pos_b || pos_a < 0 || pos_b < 0 || pos_a >= count || pos_b >= count) return nullptr;
  // Ordered by table position, not by pin number, so both argument orders reach the same cell. If
  // positions 1 and 4 hold pins 10 and 6, a digit short is shorts[10][6] and a segment short is
  // shorts[6][10].
  const int p = table[std::min(pos_a, pos_b)], q = table[std::max(pos_a, pos_b)];
  if (p < 0 || q < 0 || p >= kMaxPins || q >= kMaxPins) return nullptr;
  // Digit shorts [earlier][later], segment shorts [later][earlier].
  return digits ? &shorts[p][q] : &shorts[q][p];
}

void CSegmoDoc::SetShort(bool digits, int pos_a, int pos_b, bool shorted) {
  // Casting const away is allowed because the cell belongs to this document's own shorts, and this
  // method is not const.
  if (const uint8_t* cell = ShortCell(digits, pos_a, pos_b)) *const_cast<uint8_t*>(cell) = shorted ? 1 : 0;
}

bool CSegmoDoc::IsShorted(bool digits, int pos_a, int pos_b) const {
  const uint8_t* cell = ShortCell(digits, pos_a, pos_b);
  return cell != nullptr && *cell != 0;
}

// Fills each connected area of kUncut cells with the next number. Columns are scanned left to
// right, each from the top, which fixes the numbering. Areas touching only at a corner become
// separate elements.
bool CSegmoDoc::SegmentElements(std::string* message) {
  bool complete = true;
  int next = 0;
  std::deque<std::pair<int, int>> seeds;  // grows as a large region needs
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      PanelCell& start = cells[static_cast<size_t>(y) * width + x];
      if (start.element != kUncut) continue;
      // With the table full, the remaining foreground turns into background cell by cell, so no
      // kUncut cell is left after the scan.
      if (next >= kMaxElements) {
        complete = false;
        start.element = kBackground;
        continue;
      }
      const int16_t e = static_cast<int16_t>(next++);
      seeds.assign(1, {x, y});
      while (!seeds.empty()) {
        // The pair is copied out, because pop_front destroys the original.
        auto [sx, sy] = seeds.front();
        seeds.pop_front();
        auto at = [&](int cx, int cy) -> PanelCell& { return cells[static_cast<size_t>(cy) * width + cx]; };
        // Another run may have filled this cell since it was queued.
        if (at(sx, sy).element != kUncut) continue;
        int left = sx;
        while (left > 0 && at(left - 1, sy).element == kUncut) --left;
        bool aboveRun = false, belowRun = false;
        for (int cx = left; cx < width && at(cx, sy).element == kUncut; ++cx) {
          at(cx, sy).element = e;
          // One seed per run of the rows above and below.
          const bool above = sy > 0 && at(cx, sy - 1).element == kUncut;
          // Only the first open cell of a run is queued, because the walk to the left and right
          // finds the others. If the row above is open, open, closed, open, it gets two seeds.
          if (above && !aboveRun) seeds.emplace_back(cx, sy - 1);
          aboveRun = above;
          const bool below = sy + 1 < height && at(cx, sy + 1).element == kUncut;
          if (below && !belowRun) seeds.emplace_back(cx, sy + 1);
          belowRun = below;
        }
      }
    }
  }
  // Must be set before the connections are restored, because AssignElement rejects elements at or
  // past this count.
  element_count = next;
  // Connections follow their positions into the new cut.
  const std::vector<PanelElement> old = elements;
  std::fill(elements.begin(), elements.end(), PanelElement{});
  for (const PanelElement& e : old) {
    // A connection is lost when its old position is now background. When two land in the same new
    // element, the later one in the old table wins. Refreshing is left to the caller, once for all
    // of them.
    if (e.Connected()) AssignElement(e.digit, e.segment, e.x, e.y, true);
  }
  if (!complete && message) {
    *message = "The picture has more than " + std::to_string(kMaxElements) +
               " elements; the rest is left as background.";
  }
  return complete;
}

bool CSegmoDoc::ApplyDefinitionPicture(const Picture& picture, std::string* message) {
  if (!valid) return false;
  // All checks come before the first change, so a refused picture leaves the document as it was.
  if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxPanelSide ||
      picture.height > kMaxPanelSide ||
      int64_t{picture.width} * picture.height > kMaxPanelCells ||
      picture.rows.size() < static_cast<size_t>(Picture::Stride(picture.width)) * picture.height) {
    if (message) *message = "The picture is too large for a panel.";
    return false;
  }
  width = picture.width;
  height = picture.height;
  AllocatePanelImage();
  // The top-right pixel sets the background colour. The match is exact, so a slightly different
  // shade counts as foreground. Every cell also takes it as its unlit colour until a background
  // picture is applied.
  const Bgr key = picture.At(width - 1, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Bgr colour = picture.At(x, y);
      cells[static_cast<size_t>(y) * width + x] =
          PanelCell{colour == key ? kBackground : kUncut, colour, key};
    }
  }
  SegmentElements(message);
  mode = kPanelDefinition;
  Touch();
  Refresh();
  return true;
}

void CSegmoDoc::ApplyBackgroundPicture(const Picture& picture) {
  if (!valid) return;
  // Only the overlap is recoloured; cells beyond a smaller picture keep their unlit colour, and
  // the elements do not change.
  const int w = std::min(width, picture.width), h = std::min(height, picture.height);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) cells[static_cast<size_t>(y) * width + x].display = picture.At(x, y);
  }
  mode = kEmulation;
  Touch();
  Refresh();
}

void CSegmoDoc::SetMode(int32_t new_mode) {
  if (!valid || new_mode < kEmulation || new_mode > kShortDefinition) return;
  // Shorts can be edited only for a VFD panel; for other chips the request is ignored.
  if (new_mode == kShortDefinition && (chip == nullptr || chip->panel_type != paneldb::kVfdPanel)) return;
  mode = new_mode;
  Refresh();
}

void CSegmoDoc::SetZoom(int32_t new_zoom) {
  if (new_zoom < -2 || new_zoom > 2) return;
  zoom = new_zoom;
  Refresh();
}

void CSegmoDoc::RefreshPanel(int hint) {
  if (valid && chip != nullptr) {
    // The lit matrix has to be current before RenderEmulationImage reads it. Short definition mode
    // draws nothing here, so the image keeps its last content, but on_refresh is still called.
    if (mode == kEmulation) {
      ComputeLitMatrix(*chip, display_.reported_chip, display_.run_state, shorts,
                       DisplayBytes(display_.data), lit);
      RenderEmulationImage();
    } else if (mode == kPanelDefinition) {
      RenderDefinitionImage();
    }
  }
  if (on_refresh) on_refresh(hint);
}

namespace {

// Uses the same flipped row order as Picture::At but checks no bounds: x and y must lie inside the
// image.
void Put(Picture& image, int x, int y, Bgr colour) {
  const size_t at =
      static_cast<size_t>(image.height - 1 - y) * Picture::Stride(image.width) + static_cast<size_t>(x) * 3;
  image.rows[at] = colour.b;
  image.rows[at + 1] = colour.g;
  image.rows[at + 2] = colour.r;
}

}  // namespace

void CSegmoDoc::RenderEmulationImage() {
  if (image.width != width || image.height != height) AllocatePanelImage();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const PanelCell& c = cells[static_cast<size_t>(y) * width + x];
      bool on = false;
      // Background is negative and fails this test, so it shows its unlit colour.
      if (c.element >= 0 && c.element < element_count) {
        const PanelElement& e = elements[c.element];
        on = e.Connected() && e.segment < kMaxPins && e.digit < kMaxPins && lit[e.digit][e.segment];
      }
      Put(image, x, y, on ? c.definition : c.display);
    }
  }
}

void CSegmoDoc::RenderDefinitionImage() {
  if (image.width != width || image.height != height) AllocatePanelImage();
  constexpr Bgr kWhite{255, 255, 255}, kYellow{0, 255, 255}, kGrey{128, 128, 128},
      kLightRed{128, 128, 255}, kBlue{255, 0, 0};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int e = cells[static_cast<size_t>(y) * width + x].element;
      Bgr colour = kWhite;
      if (e >= 0 && e < element_count) {
        const PanelElement& el = elements[e];
        const bool isSelected = e == selected_element;
        // Free elements have to be tested first: their digit and segment are kNoPin, as in a
        // cleared selection, so the pair comparison below would highlight them all.
        if (!el.Connected()) {
          colour = isSelected ? kYellow : kGrey;
        } else if (isSelected || (el.digit == selected_digit && el.segment == selected_segment)) {
          colour = kLightRed;
        } else {
          colour = kBlue;
        }
      }
      Put(image, x, y, colour);
    }
  }
}

}  // namespace segmo
