// Vector pictures (enhanced metafiles and placeable Windows metafiles) read
// into a list of shapes in the picture's own pixels, without any GUI: the
// records panel pictures are drawn with (lines, polygons, rectangles,
// ellipses, arcs, paths, pens, brushes, fonts and text, bitmaps stretched
// onto the picture, the mapping modes and the world transform). The program draws the shapes through the
// toolkit. Every read is bounded by the record and the file; a file that
// is malformed is refused with the offset and the reason.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace segmo {

struct MetaColour {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const MetaColour&) const = default;
};

struct MetaPoint {
  double x = 0, y = 0;
};

// One thing to draw, in pixels of the picture from its top-left corner.
struct MetaShape {
  enum Kind : uint8_t { kLines, kArea, kText, kImage };
  Kind kind = kLines;
  // kLines: each figure is an open run of lines (closed ones repeat their
  // first point). kArea: each figure is a closed outline, filled together.
  std::vector<MetaPoint> points;
  std::vector<uint32_t> figures;  // point counts, adding up to points.size()
  bool stroke = false;
  MetaColour pen;
  double pen_width = 1;  // pixels
  bool fill = false;
  MetaColour brush;
  bool winding = false;  // fill rule: nonzero winding, else alternate

  // kText, at points[0]: the anchor the alignment refers to.
  std::string text;  // UTF-8
  double font_height = 0;  // pixels of the character's height
  int weight = 400;
  bool italic = false;
  std::string face;  // UTF-8, may be empty
  double angle = 0;  // degrees, counter-clockwise
  MetaColour text_colour;
  enum HAlign : uint8_t { kLeft, kCentre, kRight };
  enum VAlign : uint8_t { kTop, kBaseline, kBottom };
  HAlign halign = kLeft;
  VAlign valign = kTop;
  bool opaque = false;  // the text's cell is first filled with `background`
  MetaColour background;

  // kImage: `image_width` x `image_height` pixels, rows from the top, three
  // bytes (red, green, blue) a pixel, stretched over the box from points[0]
  // to points[1] (mirrored where points[1] lies left of or above points[0]).
  int32_t image_width = 0, image_height = 0;
  std::string rgb;
};

struct Metafile {
  int32_t width = 0, height = 0;  // pixels at the reader's resolution
  std::vector<MetaShape> shapes;
};

enum class MetafileKind { kNone, kEnhanced, kPlaceable, kPlain };
// What the bytes begin with: an enhanced metafile, a placeable Windows
// metafile, a Windows metafile without the placeable header (which gives
// no size), or something else.
MetafileKind SniffMetafile(std::span<const uint8_t> bytes);

// Limits that keep a small file from asking for a huge picture or list.
inline constexpr int32_t kMaxMetafileSide = 8192;
inline constexpr int64_t kMaxMetafilePixels = int64_t{16} << 20;
inline constexpr size_t kMaxMetafilePoints = size_t{4} << 20;

// Reads an enhanced or a placeable metafile. The picture's size comes from
// its header, in hundredths of a millimetre (or its own units per inch),
// turned into pixels at `dpi` pixels per inch. False with `error` for a
// file that is cut short, malformed, empty in size or beyond the limits.
bool ReadMetafile(std::span<const uint8_t> bytes, int dpi, Metafile& out, std::string* error = nullptr);

}  // namespace segmo
