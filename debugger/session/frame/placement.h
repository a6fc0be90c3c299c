// Window geometry as the layout keys of a profile keep it: the 44-byte
// placement record and the rectangles the frame and its child frames are
// placed by, in the names the frame logic uses.
#pragma once

#include "platform/frame_placement.h"

using FrameRect = platform::FrameEdges;
using FramePoint = platform::FramePoint;
using WindowPlacement = platform::FramePlacement;
using ScreenArea = platform::ScreenArea;

using platform::kShowHide;
using platform::kShowMaximised;
using platform::kShowMinimised;
using platform::kShowNormal;
using platform::kShowRestore;

// Moves a rectangle so that at least an icon-sized part of it lies on the
// virtual screen.
using platform::ClampToScreen;
