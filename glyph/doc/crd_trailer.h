// The view header, placement table and palette block that both file forms
// carry after the image settings.
#pragma once

#include <string_view>

#include "glyph/doc/crd_file.h"

namespace glyph {

bool HasViewMagic(std::string_view header);
// The placement table and the palette block; each only when it is there whole.
void TakeViewTrailer(CGlfDoc& doc, CrdViewState& view, std::string_view bytes);

}  // namespace glyph
