// Palette settings outside the document: colour files (.crc) and the colour
// table of a 16-colour bitmap.
#pragma once

#include <string>
#include <string_view>

#include "glyph/doc/glf_doc.h"

namespace glyph {

inline constexpr char kColourSaveError[] = "Fail to save the information into the specified file.";
inline constexpr char kColourLoadError[] = "Fail to load the information from the specified file.";
inline constexpr char kBitmapError[] = "This is not a 16-colors uncompressed bitmap file.";

// The file text for the depths of the chip's pixel-bits mask.
std::string FormatColourFile(const CGlfDoc& doc);
// Takes the palettes of `text`; false (nothing changed) for a bad line.
bool ReadColourFile(CGlfDoc& doc, std::string_view text);
// Takes the bitmap's colours into the palette of `pixel_bits` (3 or 4);
// false (nothing changed) when the bytes are not such a bitmap.
bool TakeBitmapColours(CGlfDoc& doc, int pixel_bits, std::string_view bytes);

}  // namespace glyph
