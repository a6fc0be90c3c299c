// The drawing state both metafile readers play their records onto: pens,
// brushes, fonts, the object table's entries, the mappings, and the Player
// that turns them into shapes in the picture's pixels. Internal to the
// metafile reader: only its own files include it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "panel/doc/metafile.h"

namespace segmo::metafile_internal {

// An affine map: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  MetaPoint Apply(MetaPoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // This map first, then `next`.
  Affine Then(const Affine& n) const {
    return {a * n.a + b * n.c, a * n.b + b * n.d,       c * n.a + d * n.c,
            c * n.b + d * n.d, e * n.a + f * n.c + n.e, e * n.b + f * n.d + n.f};
  }
  double Scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

struct Pen {
  bool visible = true;
  MetaColour colour{0, 0, 0};
  double width = 0;  // logical units; 0 draws one pixel
};
struct Brush {
  bool visible = true;
  MetaColour colour{255, 255, 255};
};
struct Font {
  double height = 0;  // logical units; 0: the default size
  int weight = 400;
  bool italic = false;
  std::string face;
  double escapement = 0;  // degrees
};
struct Object {
  enum Kind : uint8_t { kFree, kOther, kPen, kBrush, kFont };
  Kind kind = kFree;
  Pen pen;
  Brush brush;
  Font font;
};

struct DcState {
  Pen pen;
  Brush brush;
  Font font;
  MetaColour text{0, 0, 0}, background{255, 255, 255};
  bool opaque = true;
  bool winding = false;
  uint32_t align = 0;
  uint32_t map_mode = 1;  // MM_TEXT
  MetaPoint window_org, window_ext{1, 1}, viewport_org, viewport_ext{1, 1};
  Affine world;
  MetaPoint position;
};

Object MakeObject(Object::Kind kind);
Object PenObject(const Pen& pen);
Object BrushObject(const Brush& brush);

// A colour reference's red, green and blue.
inline MetaColour ColourOf(uint32_t ref) {
  return {static_cast<uint8_t>(ref), static_cast<uint8_t>(ref >> 8),
          static_cast<uint8_t>(ref >> 16)};
}

using Figure = std::vector<MetaPoint>;

// Plays the records of either kind onto the shape list: the drawing state,
// the object table, paths, and the shapes in the picture's pixels.
class Player {
 public:
  explicit Player(Metafile& out) : out_(out) {}

  DcState dc;
  Affine device;  // page space to the picture's pixels
  bool enhanced = true;
  std::vector<Object> objects;
  bool too_many = false;

  Affine ToPicture() const;
  Affine PageToDevice() const;
  double device_per_mm_x = 1, device_per_mm_y = 1;

  bool Count(size_t n);
  // The figure in the picture's pixels; empty when a mapping overflows.
  Figure Transform(const Figure& logical);

  // Pixels, from one up to a bound no picture needs.
  static double Pixels(double v) { return v >= 1 ? std::min(v, 4096.0) : 1; }
  double PenWidth() const { return Pixels(dc.pen.width * ToPicture().Scale()); }

  // Figures drawn by one record; `area` when they are closed and filled.
  void Draw(const std::vector<Figure>& logical, bool area);
  void Emit(std::vector<Figure>& figures, bool area, bool fill, bool stroke);

  // --- the current position and paths ---
  void MoveTo(MetaPoint p);
  // Lines from the current position through `points`.
  void LinesTo(const Figure& points);
  void BeginPath();
  void EndPath() { in_path_ = false; }
  void AbortPath();
  void CloseFigure();
  void FinishPath(bool fill, bool stroke);

  // --- shapes from boxes ---
  static Figure EllipsePoints(double l, double t, double r, double b, double from, double sweep,
                              int steps);
  int Steps(double l, double t, double r, double b) const;
  void Rectangle(double l, double t, double r, double b) {
    Draw({{{l, t}, {r, t}, {r, b}, {l, b}}}, true);
  }
  void Ellipse(double l, double t, double r, double b);
  void RoundRect(double l, double t, double r, double b, double w, double h);
  // kind 0 arc (lines), 1 chord, 2 pie; counter-clockwise from the start
  // point's direction to the end point's.
  void Arc(int kind, double l, double t, double r, double b, MetaPoint start, MetaPoint end);
  void Beziers(Figure points, bool from_position);

  void Text(MetaPoint at, std::string text, uint32_t options, const double* box);

  // One pixel of the picture, whatever the mapping.
  void Pixel(MetaPoint p, MetaColour colour);

  // A bitmap stretched over the logical box from `from` to `to`.
  void Image(MetaPoint from, MetaPoint to, int32_t w, int32_t h, std::string rgb);

  // Pixels of bitmaps, counted against the same bound as the picture's own.
  bool CountPixels(int64_t n);

  // --- objects and saved states ---
  void Select(const Object& o);
  void Save();
  void Restore(int32_t n);

 private:
  struct PathFigure {
    Figure points;
    bool closed = false;
  };
  Metafile& out_;
  bool in_path_ = false;
  std::vector<PathFigure> path_;
  std::vector<DcState> saved_;
  size_t points_ = 0;
  int64_t pixels_ = 0;
};

}  // namespace segmo::metafile_internal
