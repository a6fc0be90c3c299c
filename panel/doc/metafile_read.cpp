/*
 * Turns a header's size into pixel dimensions, and record bytes into points and UTF-8 text, for
 * the two readers that play records onto a Metafile. SizeFromHeader reports failure through
 * Refuse, whose false it returns directly.
 */
#include "panel/doc/metafile_read.h"

#include <cmath>
#include <cstring>

#include "platform/codepage.h"

namespace segmo::metafile_internal {

bool Refuse(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

bool SizeFromHeader(double w, double h, int dpi, double units_per_inch, Metafile& out,
                    std::string* error) {
  const double pw = std::round(w * dpi / units_per_inch), ph = std::round(h * dpi / units_per_inch);
  // Written as a negation so that NaN, which fails both comparisons, is refused before the casts
  // below.
  if (!(pw >= 1 && ph >= 1)) return Refuse(error, "the picture has no size");
  if (pw > kMaxMetafileSide || ph > kMaxMetafileSide ||
      pw * ph > static_cast<double>(kMaxMetafilePixels)) {
    return Refuse(error, "the picture is too large");
  }
  out.width = static_cast<int32_t>(pw);
  out.height = static_cast<int32_t>(ph);
  return true;
}

Figure ReadPoints(formats::ByteCursor& c, uint64_t count, bool small) {
  Figure f;
  // A count that CheckCount rejects gives an empty figure before reserve can act on it.
  if (!c.CheckCount(count, small ? 4 : 8)) return f;
  f.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const double x = small ? I16(c) : I32(c);
    const double y = small ? I16(c) : I32(c);
    f.push_back({x, y});
  }
  return f;
}

std::string Latin1Text(std::span<const uint8_t> bytes) {
  std::string raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  raw.resize(strnlen(raw.c_str(), raw.size()));
  std::string out;
  if (platform::ToUtf8(raw, platform::AnsiCodePage(), out)) return out;
  out.clear();
  for (unsigned char ch : raw) {
    if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else {
      // Two-byte UTF-8: 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (ch >> 6));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return out;
}

}  // namespace segmo::metafile_internal
