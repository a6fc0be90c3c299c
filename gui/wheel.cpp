/*
 * Rounds a wheel distance up to whole lines, so 41 gives two, with the sign giving the direction.
 */
#include "gui/wheel.h"

#include <cstdlib>

namespace gui {

WheelLines WheelToLines(int distance) {
  WheelLines lines;
  if (distance == 0) return lines;
  const long magnitude = std::labs(static_cast<long>(distance));
  lines.count = static_cast<int>((magnitude + kWheelUnitsPerLine - 1) / kWheelUnitsPerLine);
  lines.up = distance > 0;
  return lines;
}

}  // namespace gui
