// A picture from the clipboard read only as far as a bitmap block keeps it:
// the size comes from the picture's header, and only the top-left
// kMaxBitmapWidth x kMaxBitmapHeight pixels are ever held, however large the
// picture says it is.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace glyph {

struct CutPicture {
  int width = 0, height = 0;   // of the cut
  int full_width = 0, full_height = 0;  // as the picture's header gives them
  std::vector<uint8_t> rgb;    // width * height * 3, row-major
};

// Decodes a PNG file's bytes into its top-left `max_width` x `max_height`
// pixels as RGB (palette and grey expanded, 16-bit channels cut to 8, alpha
// dropped). False for bytes that are not a whole PNG picture.
bool CutPngPicture(std::string_view png, int max_width, int max_height, CutPicture& out);

}  // namespace glyph
