// A stored frame rectangle brought back onto this display's screens.
#pragma once

#include "gui/frame_placement.h"
#include "gui/geometry.h"

namespace gui {

// The rectangle to give a frame restored from `normal`: clamped to the
// virtual screen (every monitor's rectangle together), so a window left on a
// monitor that is gone comes back far enough to be grabbed, and at least
// `minimum` in each direction.
Rect RestoredFrameRect(const FrameEdges& normal, Size minimum);

}  // namespace gui
