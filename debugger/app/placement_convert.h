// Placements between the layout records of the debugger's profile and our
// MDI area's own form. A record from a profile may hold anything: it comes
// back as a window that can be seen and grabbed.
#pragma once

#include "debugger/session/frame/placement.h"
#include "gui/geometry.h"

namespace qorqnt {

WindowPlacement ToRecord(const gui::Placement& placement);
// Sizes below the minimum grow to it; a hidden or unknown show command
// restores the window normally.
gui::Placement FromRecord(const WindowPlacement& record);

inline constexpr int kMinChildWidth = 120;
inline constexpr int kMinChildHeight = 40;

}  // namespace qorqnt
