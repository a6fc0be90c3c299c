// Mouse-wheel conversion: a wheel turn becomes line scrolls of the window
// under the cursor, one per started 40 units of distance (a standard notch
// of 120 gives three).
#pragma once

namespace gui {

inline constexpr int kWheelUnitsPerLine = 40;

struct WheelLines {
  int count = 0;    // line scrolls to send
  bool up = false;  // a positive distance scrolls up
};

WheelLines WheelToLines(int distance);

}  // namespace gui
