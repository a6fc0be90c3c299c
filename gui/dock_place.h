// Where a docking bar sits: along one of the four edges of the frame's work
// area (in a layer and a row, both counted from the area outwards, at a
// position along the row), or floating
// in a small frame of its own at a screen point. Kept as one short text per
// bar in the programs' per-user store, so a stored text that is damaged or
// from elsewhere is refused rather than trusted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gui/geometry.h"

namespace gui {

enum class DockSide {
  kTop,
  kBottom,
  kLeft,
  kRight,
  kFloating,
};

struct DockPlace {
  DockSide side = DockSide::kTop;
  int layer = 0;     // docked: layers from the work area outwards
  int row = 0;       // docked: rows inside the layer, from the area outwards
  int position = 0;  // docked: along the row, in the toolkit's units
  Point origin;      // floating: the small frame's top left on the screen
  bool operator==(const DockPlace&) const = default;
};

// Layers, rows and positions a stored text may hold; beyond them it is
// refused.
inline constexpr int kMaxDockLayer = 15;
inline constexpr int kMaxDockRow = 15;
inline constexpr int kMaxDockPosition = 1 << 16;

// "top 1 0 120" (side, layer, row, position), "float 300 200" (the top left).
std::string FormatDockPlace(const DockPlace& place);
std::optional<DockPlace> ParseDockPlace(std::string_view text);

// A floating bar's top left moved so that at least `keep` pixels of a bar of
// `size` lie on `screen` each way, whatever screen it was saved on.
Point KeepOnScreen(Point origin, Size size, const Rect& screen, int keep);

}  // namespace gui
