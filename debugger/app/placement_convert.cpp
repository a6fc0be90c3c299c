/*
 * Converts a window placement between the GUI's form, a position with a size, and the record's
 * form, two corners; the way back bounds whatever numbers the record holds.
 */
#include "debugger/app/placement_convert.h"

#include <algorithm>
#include <limits>

namespace qorqnt {

WindowPlacement ToRecord(const gui::Placement& placement) {
  WindowPlacement record;
  switch (placement.state) {
    case gui::ShowState::kMinimised: record.show = kShowMinimised; break;
    case gui::ShowState::kMaximised: record.show = kShowMaximised; break;
    default: record.show = kShowNormal; break;
  }
  record.minimised = {placement.icon.x, placement.icon.y};
  const gui::Rect& r = placement.normal;
  // Right and bottom are edges, not sizes: x 10 with width 200 gives right 210.
  record.normal = {r.x, r.y, r.x + r.w, r.y + r.h};
  return record;
}

gui::Placement FromRecord(const WindowPlacement& record) {
  gui::Placement placement;
  switch (record.show) {
    case kShowMinimised: placement.state = gui::ShowState::kMinimised; break;
    case kShowMaximised: placement.state = gui::ShowState::kMaximised; break;
    // An unknown show value falls back to a normal window.
    default: placement.state = gui::ShowState::kNormal; break;
  }
  // Widths in 64 bits: a garbage record may hold any pair of corners.
  auto clampInt = [](int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, -32768, 32767));
  };
  const int x = clampInt(record.normal.left), y = clampInt(record.normal.top);
  // Uses the raw corners, not the clamped x: left 40000 and right 40300 still give width 300,
  // though x becomes 32767.
  const int64_t w = int64_t{record.normal.right} - record.normal.left;
  const int64_t h = int64_t{record.normal.bottom} - record.normal.top;
  placement.normal = {x, y, std::max(clampInt(w), kMinChildWidth),
                      std::max(clampInt(h), kMinChildHeight)};
  placement.icon = {clampInt(record.minimised.x), clampInt(record.minimised.y)};
  return placement;
}

}  // namespace qorqnt
