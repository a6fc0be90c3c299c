/*
 * Maps logical points of the two panel views to cells, pins and short pairs, and turns action
 * codes into edits of the document. The free functions keep no state of their own. CPanelEditor
 * carries a drag from press to release: code 0 remembers the source, code 2 in the same view's
 * method assigns it to the target passed in, and a code without a case ends the drag.
 */
#include "panel/doc/view_logic.h"

#include <algorithm>

namespace segmo {

namespace {

// Gives 0 without a chip and at most kMaxPins, so callers can bound a position by it without
// looking at the chip.
int Digits(const CSegmoDoc& doc) { return doc.chip ? std::clamp(doc.chip->digit_count, 0, kMaxPins) : 0; }
int Segments(const CSegmoDoc& doc) { return doc.chip ? std::clamp(doc.chip->segment_count, 0, kMaxPins) : 0; }

// Rounds down for a positive b, where plain division rounds toward zero: FloorDiv(-1, 14) is -1,
// so a point just left of a grid does not fall into column 0.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

int ActionCode(MouseKind kind, bool shift, bool ctrl) {
  return static_cast<int>(kind) + (shift ? 10 : ctrl ? 20 : 0);
}

Size LeftScrollSize(const CSegmoDoc& doc, const GridMetrics& m) {
  if (!doc.valid) return {};
  if (doc.mode == kShortDefinition) return {m.w + Segments(doc) * m.h, Segments(doc) * m.h};
  const ZoomScale z = ZoomOf(doc.zoom);
  return {std::max(1, doc.width * z.num / z.den), std::max(1, doc.height * z.num / z.den)};
}

Size RightScrollSize(const CSegmoDoc& doc, const GridMetrics& m) {
  if (!doc.valid) return {};
  if (doc.mode == kShortDefinition) return {m.w + Digits(doc) * m.h, Digits(doc) * m.h};
  // The margin of 3 * w has to match the offset that GridPointToPins subtracts.
  return {Digits(doc) * m.h + 3 * m.w, Segments(doc) * m.h + 3 * m.w};
}

std::optional<Cell> PanelPointToCell(const CSegmoDoc& doc, int lx, int ly) {
  if (!doc.valid) return std::nullopt;
  const ZoomScale z = ZoomOf(doc.zoom);
  const Cell c{FloorDiv(lx * z.den, z.num), FloorDiv(ly * z.den, z.num)};
  if (!doc.InPanel(c.x, c.y)) return std::nullopt;
  return c;
}

Pair GridPointToPins(const CSegmoDoc& doc, const GridMetrics& m, int lx, int ly) {
  Pair p;
  if (!doc.valid || doc.chip == nullptr || m.h <= 0) return p;
  // With w 7 and h 14 the cells start at 21: lx 50 gives column 2, while lx 20 gives -1 and leaves
  // the pin at -1.
  const int column = FloorDiv(lx - 3 * m.w, m.h), row = FloorDiv(ly - 3 * m.w, m.h);
  if (column >= 0 && column < Digits(doc)) p.digit = doc.chip->digits[column];
  if (row >= 0 && row < Segments(doc)) p.segment = doc.chip->segments[row];
  return p;
}

std::optional<Pair> GridPointToPair(const CSegmoDoc& doc, const GridMetrics& m, int lx, int ly) {
  const Pair p = GridPointToPins(doc, m, lx, ly);
  if (p.digit < 0 || p.segment < 0) return std::nullopt;
  return p;
}

void CPanelEditor::AssignAndStep(const Cell& cell, CSegmoDoc::Step step) {
  // A refused assignment leaves the selection where it is.
  if (doc_.AssignElement(doc_.selected_digit, doc_.selected_segment, cell.x, cell.y)) doc_.StepSelection(step);
}

bool CPanelEditor::LeftDefinition(int code, std::optional<Cell> cell, std::optional<Pair> releasePair) {
  if (!doc_.valid) return false;
  switch (code) {
    case 0:
      if (!cell) return false;
      doc_.SelectElementAt(cell->x, cell->y);
      if (doc_.ElementAt(cell->x, cell->y) >= 0) {
        left_drag_ = true;
        drag_cell_ = *cell;
        return true;
      }
      return false;
    case 1:
    case 3:
      if (cell) doc_.UnassignElementAt(cell->x, cell->y);
      doc_.ClearSelection();
      doc_.RefreshPanel();
      return false;
    case 2:
      if (left_drag_) {
        left_drag_ = false;
        if (releasePair) {
          doc_.AssignElement(releasePair->digit, releasePair->segment, drag_cell_.x, drag_cell_.y);
          doc_.ClearSelection();
          doc_.RefreshPanel();
        }
      }
      return false;
    case 13:
      // A Shift move goes on to the click's action only over a free element; over one in use it
      // neither assigns nor steps. The click itself, code 10, skips this check.
      if (!cell || !doc_.IsFreeElementAt(cell->x, cell->y)) return false;
      [[fallthrough]];
    case 10:
      if (cell) AssignAndStep(*cell, CSegmoDoc::Step::kDown);
      return false;
    case 23:
      if (!cell || !doc_.IsFreeElementAt(cell->x, cell->y)) return false;
      [[fallthrough]];
    case 20:
      if (cell) AssignAndStep(*cell, CSegmoDoc::Step::kRight);
      return false;
    default:
      // A release with Shift is code 12 and lands here, so it drops the drag without assigning.
      left_drag_ = false;
      return false;
  }
}

bool CPanelEditor::RightDefinition(int code, Pair pins, std::optional<Cell> releaseCell) {
  if (!doc_.valid) return false;
  switch (code) {
    case 0:
      if (doc_.SelectPair(pins.digit, pins.segment)) {
        right_drag_ = true;
        drag_pair_ = pins;
        return true;
      }
      return false;
    case 1:
    case 3:
      doc_.UnassignPair(pins.digit, pins.segment);
      doc_.ClearSelection();
      doc_.RefreshPanel();
      return false;
    case 2:
      if (right_drag_) {
        right_drag_ = false;
        if (releaseCell) {
          doc_.AssignElement(drag_pair_.digit, drag_pair_.segment, releaseCell->x, releaseCell->y);
          doc_.ClearSelection();
          doc_.RefreshPanel();
        }
      }
      return false;
    default:
      right_drag_ = false;
      return false;
  }
}

void CPanelEditor::Short(bool digits, int code, const GridMetrics& m, int lx, int ly) {
  if (!doc_.valid || m.h <= 0 || (code != 0 && code != 1)) return;
  const int column = FloorDiv(lx, m.h), row = FloorDiv(ly, m.h);
  const int count = digits ? Digits(doc_) : Segments(doc_);
  // Only cells strictly below the diagonal count, so a pair of pins has one cell and no pin is
  // paired with itself. With h 14, point (20, 45) is column 1, row 3, and needs a count of at
  // least 4.
  if (!(column >= 0 && column < row && row < count)) return;
  doc_.SetShort(digits, row, column, code == 0);
  doc_.modified = true;
  doc_.RefreshPanel();
}

}  // namespace segmo
