// A frame's placement as programs keep it in their profile (the 44-byte
// record of platform/frame_placement.h) in the window layer's geometry: a
// stored rectangle brought back onto the screen and made a window's.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/geometry.h"
#include "platform/frame_placement.h"

namespace gui {

using FrameEdges = platform::FrameEdges;
using FramePlacementRecord = platform::FramePlacement;

// Show commands a record carries.
inline constexpr uint32_t kShowCmdNormal = platform::kShowNormal;
inline constexpr uint32_t kShowCmdMinimised = platform::kShowMinimised;
inline constexpr uint32_t kShowCmdMaximised = platform::kShowMaximised;
inline constexpr uint32_t kShowCmdShow = platform::kShowPlain;

// Each edge that lies off the virtual screen is drawn back by itself, so an
// icon-sized strip of the window stays where it can be grabbed.
FrameEdges ClampToScreen(FrameEdges edges, const Rect& virtualScreen, Size icon);

// The rectangle to give a frame from its edges: at least `minimum` in each
// direction, so a record with its corners swapped still makes a window.
Rect FrameRectOf(const FrameEdges& edges, Size minimum);

// The rectangle a stored frame `edges` is restored to: its edges clamped to
// `virtualScreen` as ClampToScreen does; where it was stored wider or taller
// than `workArea` (on a larger monitor), it is fitted into the work area in
// that direction, so its title buttons and bars are on the screen.
Rect RestoredRect(const FrameEdges& edges, const Rect& virtualScreen, const Rect& workArea, Size icon,
                  Size minimum);

// A frame opened at `wanted` without a stored placement, made to lie wholly
// inside `workArea`: no larger than it (but at least `minimum`), then moved
// in by the edges that stick out.
Rect FitInWorkArea(Rect wanted, const Rect& workArea, Size minimum);

// Where a program's first frame of `size` opens when nothing is stored, as
// the desktop's own default placement does it: inside `workArea`, on the
// spot that covers the least of the frames already on the screen
// (`others`, their outer rectangles): beside them where there is room,
// else cascaded from one of them, never wholly over one of them nor wholly
// inside one. With no other frame it is the work area's top left corner.
Rect DefaultFramePlace(Size size, const Rect& workArea, const std::vector<Rect>& others);

}  // namespace gui
