// PNG files made in a test, of any size, colour type and interlacing, with
// each pixel's colour from a function of its place.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace glyph_test {

struct PngShape {
  int width = 1, height = 1;
  int colour_type = PNG_COLOR_TYPE_RGB;  // PNG_COLOR_TYPE_...
  int bit_depth = 8;
  bool interlaced = false;
  // Samples beyond this many columns and rows are 0 without asking
  // `sample`, so a huge picture is made quickly.
  int drawn = 1 << 30;
};

// `sample(x, y, channel)` gives each stored sample (a palette index for a
// palette picture, whose palette is `palette`, RGB triples).
inline std::string MakePng(const PngShape& shape, const std::function<unsigned(int, int, int)>& sample,
                           const std::vector<png_color>& palette = {}) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t size) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), size);
      },
      nullptr);
  png_set_IHDR(png, info, shape.width, shape.height, shape.bit_depth, shape.colour_type,
               shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  const int passes = png_set_interlace_handling(png);
  std::vector<png_byte> row(png_get_rowbytes(png, info));
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < shape.height; ++y) {
      std::fill(row.begin(), row.end(), 0);
      if (y >= shape.drawn) {
        png_write_row(png, row.data());
        continue;
      }
      for (int x = 0; x < shape.width && x < shape.drawn; ++x) {
        for (int c = 0; c < channels; ++c) {
          const unsigned v = sample(x, y, c);
          const size_t bit = (static_cast<size_t>(x) * channels + c) * shape.bit_depth;
          if (shape.bit_depth == 16) {
            row[bit / 8] = static_cast<png_byte>(v >> 8);
            row[bit / 8 + 1] = static_cast<png_byte>(v);
          } else {
            row[bit / 8] |= static_cast<png_byte>(v << (8 - shape.bit_depth - bit % 8));
          }
        }
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace glyph_test
