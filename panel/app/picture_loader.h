// The panel's pictures from files: bitmaps through the toolkit's decoders,
// and enhanced or placeable Windows metafiles read into shapes and drawn
// through the toolkit onto a white picture of the size their header gives
// at the screen's resolution. A toolkit must be running.
#pragma once

#include <string>

#include "panel/doc/metafile.h"
#include "panel/doc/panel_doc.h"

namespace segmo {

// Decodes the file at `path` into bottom-up 24-bit rows; false with a
// message for the user when it cannot.
bool LoadPicturePixels(const std::string& path, Picture& out, std::string& message);

// Draws `metafile`'s shapes, without smoothing, onto a white picture of its
// size. False when the toolkit cannot draw.
bool DrawMetafile(const Metafile& metafile, Picture& out);

}  // namespace segmo
