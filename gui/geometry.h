// Window geometry the MDI client computes without a toolkit: cascade and
// tile arrangements, the row of minimised windows, and the maximum track
// size a window may set. Kept apart from the drawing so it is tested alone.
#pragma once

#include <vector>

namespace gui {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int w = 0;
  int h = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  int Right() const { return x + w; }
  int Bottom() const { return y + h; }
  bool Contains(Point p) const { return p.x >= x && p.y >= y && p.x < Right() && p.y < Bottom(); }
  bool operator==(const Rect&) const = default;
};

enum class ShowState {
  kNormal,
  kMinimised,
  kMaximised,
};

// Where a child window is and how it shows: the normal rectangle is kept
// while it is minimised or maximised, so a restore puts it back.
struct Placement {
  ShowState state = ShowState::kNormal;
  Rect normal;
  Point icon;  // the minimised window's position
  bool operator==(const Placement&) const = default;
};

// `count` windows stacked from the top left, each `step` pixels right and
// down of the one before, all the same size: what is left of the client
// after the offsets, but at least half of it. The first rectangle is for the
// window at the bottom of the stack.
std::vector<Rect> CascadeRects(int count, Size client, int step);

// `count` windows side by side without overlap, filling the client. With
// `horizontal` the windows are wide and stacked one above the other (in
// columns when there are more than three); otherwise they stand in columns
// (stacked in rows when more than three). The first rectangle is for the
// topmost window. Sizes never fall below 1 pixel.
std::vector<Rect> TileRects(int count, Size client, bool horizontal);

// The slot of the `index`-th minimised window: left to right along the
// bottom of the client, the next row above when a row is full.
Rect IconSlot(int index, Size client, Size icon);

// The size a window may be resized to: a limit of 0 (or from 32767 up) in
// either direction means none.
Size ClampTrackSize(Size wanted, Size maxTrack);

}  // namespace gui
