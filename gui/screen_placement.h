// Frame rectangles brought onto this display's screens: a stored one on
// restore, the program's own first size when nothing is stored.
#pragma once

#include "gui/frame_placement.h"
#include "gui/geometry.h"

class wxTopLevelWindow;

namespace gui {

// The screens as frames are placed on them: every monitor's rectangle
// together (the virtual screen) and the work area of the first monitor (its
// rectangle less what the desktop keeps for its panels), with the icon size.
struct Screens {
  Rect virtual_screen;
  Rect work_area;
  Size icon;
};
Screens CurrentScreens();

// The rectangle to give a frame restored from `normal`: clamped to the
// virtual screen (every monitor's rectangle together), so a window left on a
// monitor that is gone comes back far enough to be grabbed, and at least
// `minimum` in each direction; one larger than the work area (stored on a
// larger monitor) fitted into it in that direction.
Rect RestoredFrameRect(const FrameEdges& normal, Size minimum);

// The rectangle to give a frame restored from `normal` that must show whole:
// no larger than the work area (but at least `minimum`), and moved onto it
// as a whole, so its title, close box and bars are all on the screen.
Rect WholeOnWorkArea(const FrameEdges& normal, Size minimum);

// The rectangle to give a frame that starts at `wanted` (its fixed first
// size) without a stored placement: fitted wholly into the work area, so a
// small screen shows all of it and its bars.
Rect FirstFrameRect(Rect wanted, Size minimum);

// The rectangle to give a program's first frame of `wanted` size when
// nothing is stored: fitted into the work area (at least `minimum`) and
// placed as the desktop's default placement does, beside or cascaded from
// the frames other programs show, never wholly over one of them when the
// screen has room (DefaultFramePlace). Without a window manager, which
// lists no frames, it is the work area's top left corner.
Rect FirstFramePlace(Size wanted, Size minimum);

// Moves a frame that is on the screen to (x, y), its outer edge there. A
// window manager places a frame itself when it maps it, whatever position
// was asked for before, and the toolkit skips a move to the position it
// believes the frame has: this one always asks.
void MoveShownFrame(wxTopLevelWindow& frame, int x, int y);

}  // namespace gui
