#include "glyph/edit/picture_cut.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace glyph {
namespace {

struct Source {
  const unsigned char* data;
  size_t size, at;
};

void ReadSource(png_structp png, png_bytep into, png_size_t count) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (count > source->size - source->at) png_error(png, "truncated");
  std::memcpy(into, source->data + source->at, count);
  source->at += count;
}

// A picture that cannot be read is refused without a word on standard
// error: back to the decoder's set jump at once.
void Refuse(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Quiet(png_structp, png_const_charp) {}

// The decoding proper. Everything it allocates lives in `out` and `row`,
// made by the caller, so a decoding error (a long jump back here) leaves
// nothing behind but what their destructors free.
bool Decode(png_structp png, png_infop info, Source& source, int max_width, int max_height, CutPicture& out,
            std::vector<uint8_t>& row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &source, ReadSource);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_channels(png, info) != 3 || png_get_bit_depth(png, info) != 8) return false;
  out.full_width = static_cast<int>(std::min<png_uint_32>(width, 0x7FFFFFFF));
  out.full_height = static_cast<int>(std::min<png_uint_32>(height, 0x7FFFFFFF));
  out.width = static_cast<int>(std::min<png_uint_32>(width, static_cast<png_uint_32>(max_width)));
  out.height = static_cast<int>(std::min<png_uint_32>(height, static_cast<png_uint_32>(max_height)));
  const size_t kept = static_cast<size_t>(out.width) * 3;
  out.rgb.assign(kept * out.height, 0);
  // One row of the whole width at a time (libpng's row limits bound it).
  row.assign(png_get_rowbytes(png, info), 0);
  for (int pass = 0; pass < passes; ++pass) {
    // A picture without interlacing is done after the rows the cut keeps;
    // an interlaced one spreads every row over the passes, so each pass
    // is read through, the kept rows merged with what earlier passes gave.
    const png_uint_32 rows = passes == 1 ? static_cast<png_uint_32>(out.height) : height;
    for (png_uint_32 y = 0; y < rows; ++y) {
      uint8_t* cut = y < static_cast<png_uint_32>(out.height) ? out.rgb.data() + kept * y : nullptr;
      if (cut) std::memcpy(row.data(), cut, kept);
      png_read_row(png, row.data(), nullptr);
      if (cut) std::memcpy(cut, row.data(), kept);
    }
  }
  return true;
}

}  // namespace

bool CutPngPicture(std::string_view bytes, int max_width, int max_height, CutPicture& out) {
  out = CutPicture{};
  if (max_width <= 0 || max_height <= 0 || bytes.size() < 8 ||
      png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
    return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Refuse, Quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  Source source{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
  std::vector<uint8_t> row;
  const bool ok = Decode(png, info, source, max_width, max_height, out, row);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) out = CutPicture{};
  return ok;
}

}  // namespace glyph
