// What the two panel views do, without windows: scroll sizes by mode and
// zoom, the conversions from logical view points to panel cells and grid
// pairs, and the mouse actions of the definition and short modes. The
// window layer turns its mouse events into action codes and logical points.
#pragma once

#include <optional>

#include "panel/doc/panel_doc.h"

namespace segmo {

// Grid metrics of the views' font: average character width and line height.
struct GridMetrics {
  int w = 7;
  int h = 14;
};

struct Size {
  int width = 1, height = 1;
  bool operator==(const Size&) const = default;
};
struct Cell {
  int x = 0, y = 0;
  bool operator==(const Cell&) const = default;
};
struct Pair {
  int digit = -1, segment = -1;
  bool operator==(const Pair&) const = default;
};

// Mouse codes: left down 0, right down 1, left up 2, move 3; + 10 with
// Shift, else + 20 with Ctrl.
enum MouseKind { kLeftDown = 0, kRightDown = 1, kLeftUp = 2, kMouseMove = 3 };
int ActionCode(MouseKind kind, bool shift, bool ctrl);

Size LeftScrollSize(const CSegmoDoc& doc, const GridMetrics& m);
Size RightScrollSize(const CSegmoDoc& doc, const GridMetrics& m);

// A logical (scrolled) point of the left view to a cell of the panel.
std::optional<Cell> PanelPointToCell(const CSegmoDoc& doc, int lx, int ly);
// A logical point of the right view's grid to its pins (both inside the tables).
std::optional<Pair> GridPointToPair(const CSegmoDoc& doc, const GridMetrics& m, int lx, int ly);
// The same without the table check: a position outside gives pin -1.
Pair GridPointToPins(const CSegmoDoc& doc, const GridMetrics& m, int lx, int ly);

// The drags of the two views and the actions of their mouse codes.
class CPanelEditor {
 public:
  explicit CPanelEditor(CSegmoDoc& doc) : doc_(doc) {}

  // Left view, panel definition. `cell` is under the mouse; `releasePair`
  // is the grid pair under a left-button release (none outside the grid).
  // True when the view should capture the mouse (a drag started).
  bool LeftDefinition(int code, std::optional<Cell> cell, std::optional<Pair> releasePair);
  // Right view, panel definition: `pins` under the mouse, `releaseCell` the
  // panel cell under a release.
  bool RightDefinition(int code, Pair pins, std::optional<Cell> releaseCell);
  // Short definition: `digits` for the right view's triangle (digit pins),
  // else the left's (segment pins); a logical point.
  void Short(bool digits, int code, const GridMetrics& m, int lx, int ly);

  bool Dragging() const { return left_drag_ || right_drag_; }

 private:
  void AssignAndStep(const Cell& cell, CSegmoDoc::Step step);

  CSegmoDoc& doc_;
  bool left_drag_ = false;
  Cell drag_cell_;
  bool right_drag_ = false;
  Pair drag_pair_;
};

}  // namespace segmo
