// The editing view's drag cursors, drawn from pictures kept here.
#pragma once

#include <wx/cursor.h>

namespace glyph {

enum class DragCursor {
  kSelect = 133,      // fonts or positions
  kSelectDots = 134,
  kCopy = 135,        // fonts or dots
  kSwap = 136,        // fonts or placements
  kFloatPaste = 137,
  kMoveDots = 138,
};

const wxCursor& GetDragCursor(DragCursor which);

}  // namespace glyph
