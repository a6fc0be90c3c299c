#include "panel/doc/metafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

#include "formats/cursor.h"
#include "platform/codepage.h"
#include "platform/strformat.h"

namespace segmo {

namespace {

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

// An affine map: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  MetaPoint Apply(MetaPoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // This map first, then `next`.
  Affine Then(const Affine& n) const {
    return {a * n.a + b * n.c, a * n.b + b * n.d, c * n.a + d * n.c,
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

Object MakeObject(Object::Kind kind) {
  Object o;
  o.kind = kind;
  return o;
}
Object PenObject(const Pen& pen) {
  Object o = MakeObject(Object::kPen);
  o.pen = pen;
  return o;
}
Object BrushObject(const Brush& brush) {
  Object o = MakeObject(Object::kBrush);
  o.brush = brush;
  return o;
}

MetaColour ColourOf(uint32_t ref) {
  return {static_cast<uint8_t>(ref), static_cast<uint8_t>(ref >> 8), static_cast<uint8_t>(ref >> 16)};
}

// The stock objects a file may select without making them.
std::optional<Object> StockObject(uint32_t n) {
  Object o;
  static constexpr uint8_t kBrushGrey[] = {255, 192, 128, 64, 0};
  if (n <= 4) {
    o.kind = Object::kBrush;
    o.brush.colour = {kBrushGrey[n], kBrushGrey[n], kBrushGrey[n]};
  } else if (n == 5) {
    o.kind = Object::kBrush;
    o.brush.visible = false;
  } else if (n == 6 || n == 7) {
    o.kind = Object::kPen;
    const uint8_t v = n == 6 ? 255 : 0;
    o.pen.colour = {v, v, v};
  } else if (n == 8) {
    o.kind = Object::kPen;
    o.pen.visible = false;
  } else if ((n >= 10 && n <= 14) || n == 16 || n == 17) {
    o.kind = Object::kFont;
  } else if (n == 18) {
    o.kind = Object::kBrush;
  } else if (n == 19) {
    o.kind = Object::kPen;
  } else {
    return std::nullopt;
  }
  return o;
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
      out += static_cast<char>(0xC0 | (ch >> 6));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return out;
}

std::string Utf16Text(formats::ByteCursor& c, size_t units) {
  std::string out;
  for (size_t i = 0; i < units && c.Ok(); ++i) {
    uint32_t cp = c.U16le();
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units) {
      const uint32_t low = c.U16le();
      ++i;
      cp = low >= 0xDC00 && low < 0xE000 ? 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp == 0) break;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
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

  Affine ToPicture() const {
    if (!enhanced) {
      // A Windows metafile plays with its window mapped onto the picture.
      const double sx = dc.window_ext.x != 0 ? out_.width / dc.window_ext.x : 1;
      const double sy = dc.window_ext.y != 0 ? out_.height / dc.window_ext.y : 1;
      return Affine{sx, 0, 0, sy, -dc.window_org.x * sx, -dc.window_org.y * sy};
    }
    return dc.world.Then(PageToDevice()).Then(device);
  }

  Affine PageToDevice() const {
    double sx = 1, sy = 1;
    const double units_per_mm[] = {0, 0, 10, 100, 100 / 25.4, 1000 / 25.4, 1440 / 25.4};
    if (dc.map_mode >= 2 && dc.map_mode <= 6) {
      sx = device_per_mm_x / units_per_mm[dc.map_mode];
      sy = -device_per_mm_y / units_per_mm[dc.map_mode];
    } else if (dc.map_mode == 7 || dc.map_mode == 8) {
      sx = dc.window_ext.x != 0 ? dc.viewport_ext.x / dc.window_ext.x : 1;
      sy = dc.window_ext.y != 0 ? dc.viewport_ext.y / dc.window_ext.y : 1;
      if (dc.map_mode == 7) {  // isotropic: one scale, the smaller
        const double s = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(s, sx);
        sy = std::copysign(s, sy);
      }
    }
    return Affine{sx, 0, 0, sy, dc.viewport_org.x - dc.window_org.x * sx, dc.viewport_org.y - dc.window_org.y * sy};
  }
  double device_per_mm_x = 1, device_per_mm_y = 1;

  bool Count(size_t n) {
    points_ += n;
    if (points_ > kMaxMetafilePoints) too_many = true;
    return !too_many;
  }

  // The figure in the picture's pixels; empty when a mapping overflows.
  Figure Transform(const Figure& logical) {
    const Affine m = ToPicture();
    Figure f;
    if (!Count(logical.size())) return f;
    f.reserve(logical.size());
    for (const MetaPoint& p : logical) {
      const MetaPoint q = m.Apply(p);
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) return {};
      f.push_back(q);
    }
    return f;
  }

  // Pixels, from one up to a bound no picture needs.
  static double Pixels(double v) { return v >= 1 ? std::min(v, 4096.0) : 1; }
  double PenWidth() const { return Pixels(dc.pen.width * ToPicture().Scale()); }

  // Figures drawn by one record; `area` when they are closed and filled.
  void Draw(const std::vector<Figure>& logical, bool area) {
    std::vector<Figure> figures;
    for (const Figure& f : logical) {
      Figure t = Transform(f);
      if (!t.empty()) figures.push_back(std::move(t));
    }
    if (too_many || figures.empty()) return;
    if (in_path_) {
      for (Figure& f : figures) path_.push_back({std::move(f), area});
      return;
    }
    Emit(figures, area, area && dc.brush.visible, dc.pen.visible);
  }

  void Emit(std::vector<Figure>& figures, bool area, bool fill, bool stroke) {
    if (!fill && !stroke) return;
    MetaShape s;
    s.kind = area ? MetaShape::kArea : MetaShape::kLines;
    for (Figure& f : figures) {
      s.figures.push_back(static_cast<uint32_t>(f.size()));
      s.points.insert(s.points.end(), f.begin(), f.end());
    }
    s.stroke = stroke;
    s.pen = dc.pen.colour;
    s.pen_width = PenWidth();
    s.fill = fill;
    s.brush = dc.brush.colour;
    s.winding = dc.winding;
    out_.shapes.push_back(std::move(s));
  }

  // --- the current position and paths ---
  void MoveTo(MetaPoint p) {
    dc.position = p;
    if (in_path_) path_.push_back({Transform({p}), false});
  }
  // Lines from the current position through `points`.
  void LinesTo(const Figure& points) {
    if (points.empty()) return;
    if (in_path_) {
      if (path_.empty()) path_.push_back({Transform({dc.position}), false});
      const Figure more = Transform(points);
      path_.back().points.insert(path_.back().points.end(), more.begin(), more.end());
    } else {
      Figure f{dc.position};
      f.insert(f.end(), points.begin(), points.end());
      Draw({f}, false);
    }
    dc.position = points.back();
  }
  void BeginPath() {
    path_.clear();
    in_path_ = true;
  }
  void EndPath() { in_path_ = false; }
  void AbortPath() {
    path_.clear();
    in_path_ = false;
  }
  void CloseFigure() {
    if (in_path_ && !path_.empty()) path_.back().closed = true;
  }
  void FinishPath(bool fill, bool stroke) {
    in_path_ = false;
    std::vector<Figure> figures;
    bool all_closed = true;
    for (PathFigure& f : path_) {
      if (f.points.empty()) continue;
      if (!f.closed) all_closed = false;
      if (f.closed && !fill) f.points.push_back(f.points.front());
      figures.push_back(std::move(f.points));
    }
    path_.clear();
    if (figures.empty()) return;
    if (fill) {
      Emit(figures, true, dc.brush.visible, stroke && dc.pen.visible && all_closed);
      if (stroke && !all_closed) Emit(figures, false, false, dc.pen.visible);
    } else if (stroke) {
      Emit(figures, false, false, dc.pen.visible);
    }
  }

  // --- shapes from boxes ---
  static Figure EllipsePoints(double l, double t, double r, double b, double from, double sweep, int steps) {
    const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
    Figure f;
    for (int i = 0; i <= steps; ++i) {
      const double a = from + sweep * i / steps;
      f.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
    return f;
  }
  int Steps(double l, double t, double r, double b) const {
    const double size = std::max(std::fabs(r - l), std::fabs(b - t)) * ToPicture().Scale() * 1.5;
    // A multiple of four, so the flattened outline reaches the box's sides.
    return (size >= 12 ? size <= 360 ? static_cast<int>(size) : 360 : 12) / 4 * 4;
  }
  void Rectangle(double l, double t, double r, double b) { Draw({{{l, t}, {r, t}, {r, b}, {l, b}}}, true); }
  void Ellipse(double l, double t, double r, double b) {
    Figure f = EllipsePoints(l, t, r, b, 0, 2 * std::numbers::pi, Steps(l, t, r, b));
    f.pop_back();
    Draw({f}, true);
  }
  void RoundRect(double l, double t, double r, double b, double w, double h) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    w = std::min(std::fabs(w), r - l);
    h = std::min(std::fabs(h), b - t);
    const int steps = std::max(3, Steps(0, 0, w, h) / 4);
    const double pi = std::numbers::pi;
    Figure f;
    auto corner = [&](double cl, double ct, double from) {
      const Figure q = EllipsePoints(cl, ct, cl + w, ct + h, from, pi / 2, steps);
      f.insert(f.end(), q.begin(), q.end());
    };
    corner(r - w, t, 0);
    corner(l, t, pi / 2);
    corner(l, b - h, pi);
    corner(r - w, b - h, 3 * pi / 2);
    Draw({f}, true);
  }
  // kind 0 arc (lines), 1 chord, 2 pie; counter-clockwise from the start
  // point's direction to the end point's.
  void Arc(int kind, double l, double t, double r, double b, MetaPoint start, MetaPoint end) {
    const double cx = (l + r) / 2, cy = (t + b) / 2;
    const double from = std::atan2(cy - start.y, start.x - cx);
    double to = std::atan2(cy - end.y, end.x - cx);
    if (to <= from) to += 2 * std::numbers::pi;
    Figure f = EllipsePoints(l, t, r, b, from, to - from, Steps(l, t, r, b));
    if (kind == 2) f.push_back({cx, cy});
    Draw({f}, kind != 0);
  }
  void Beziers(Figure points, bool from_position) {
    if (from_position) points.insert(points.begin(), dc.position);
    if (points.size() < 4) return;
    Figure f{points[0]};
    for (size_t i = 1; i + 2 < points.size(); i += 3) {
      const MetaPoint p0 = points[i - 1], p1 = points[i], p2 = points[i + 1], p3 = points[i + 2];
      for (int k = 1; k <= 16; ++k) {
        const double u = k / 16.0, v = 1 - u;
        f.push_back({v * v * v * p0.x + 3 * v * v * u * p1.x + 3 * v * u * u * p2.x + u * u * u * p3.x,
                     v * v * v * p0.y + 3 * v * v * u * p1.y + 3 * v * u * u * p2.y + u * u * u * p3.y});
      }
    }
    if (from_position) {
      f.erase(f.begin());
      LinesTo(f);
    } else {
      Draw({f}, false);
    }
  }

  void Text(MetaPoint at, std::string text, uint32_t options, const double* box) {
    if (dc.align & 1) at = dc.position;  // TA_UPDATECP
    const Affine m = ToPicture();
    if ((options & 2) && box) {  // ETO_OPAQUE: the box in the background colour
      const Pen pen = dc.pen;
      const Brush brush = dc.brush;
      dc.pen.visible = false;
      dc.brush = {true, dc.background};
      Rectangle(box[0], box[1], box[2], box[3]);
      dc.pen = pen;
      dc.brush = brush;
    }
    if (text.empty() || in_path_ || !Count(1)) return;
    const MetaPoint anchor = m.Apply(at);
    if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y)) return;
    MetaShape s;
    s.kind = MetaShape::kText;
    s.points = {anchor};
    s.figures = {1};
    s.text = std::move(text);
    const double height = dc.font.height != 0 ? std::fabs(dc.font.height) * m.Scale() : 16;
    s.font_height = Pixels(height);
    s.weight = dc.font.weight;
    s.italic = dc.font.italic;
    s.face = dc.font.face;
    s.angle = dc.font.escapement + (std::isfinite(m.a) && std::isfinite(m.b) ? std::atan2(-m.b, m.a) * 180 / std::numbers::pi : 0);
    s.text_colour = dc.text;
    const uint32_t h = dc.align & 6, v = dc.align & 24;
    s.halign = h == 6 ? MetaShape::kCentre : h == 2 ? MetaShape::kRight : MetaShape::kLeft;
    s.valign = v == 24 ? MetaShape::kBaseline : v == 8 ? MetaShape::kBottom : MetaShape::kTop;
    s.opaque = dc.opaque;
    s.background = dc.background;
    out_.shapes.push_back(std::move(s));
  }

  // One pixel of the picture, whatever the mapping.
  void Pixel(MetaPoint p, MetaColour colour) {
    if (in_path_ || !Count(4)) return;
    const MetaPoint q = ToPicture().Apply(p);
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
    const double x = std::floor(q.x), y = std::floor(q.y);
    MetaShape s;
    s.kind = MetaShape::kArea;
    s.points = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
    s.figures = {4};
    s.fill = true;
    s.brush = colour;
    out_.shapes.push_back(std::move(s));
  }

  // A bitmap stretched over the logical box from `from` to `to`.
  void Image(MetaPoint from, MetaPoint to, int32_t w, int32_t h, std::string rgb) {
    if (in_path_) return;
    const Affine m = ToPicture();
    const MetaPoint a = m.Apply(from), b = m.Apply(to);
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    MetaShape s;
    s.kind = MetaShape::kImage;
    s.points = {a, b};
    s.figures = {2};
    s.image_width = w;
    s.image_height = h;
    s.rgb = std::move(rgb);
    out_.shapes.push_back(std::move(s));
  }

  // Pixels of bitmaps, counted against the same bound as the picture's own.
  bool CountPixels(int64_t n) {
    pixels_ += n;
    return pixels_ <= kMaxMetafilePixels;
  }

  // --- objects and saved states ---
  void Select(const Object& o) {
    if (o.kind == Object::kPen) dc.pen = o.pen;
    if (o.kind == Object::kBrush) dc.brush = o.brush;
    if (o.kind == Object::kFont) dc.font = o.font;
  }
  void Save() {
    if (saved_.size() < 4096) saved_.push_back(dc);
  }
  void Restore(int32_t n) {
    // Negative: that many levels back; positive: the level of that number.
    size_t keep;
    if (n < 0) {
      if (static_cast<size_t>(-static_cast<int64_t>(n)) > saved_.size()) return;
      keep = saved_.size() - static_cast<size_t>(-static_cast<int64_t>(n));
    } else {
      if (n == 0 || static_cast<size_t>(n) > saved_.size()) return;
      keep = static_cast<size_t>(n) - 1;
    }
    dc = saved_[keep];
    saved_.resize(keep);
  }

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

bool Refuse(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

bool SizeFromHeader(double w, double h, int dpi, double units_per_inch, Metafile& out, std::string* error) {
  const double pw = std::round(w * dpi / units_per_inch), ph = std::round(h * dpi / units_per_inch);
  if (!(pw >= 1 && ph >= 1)) return Refuse(error, "the picture has no size");
  if (pw > kMaxMetafileSide || ph > kMaxMetafileSide || pw * ph > static_cast<double>(kMaxMetafilePixels)) {
    return Refuse(error, "the picture is too large");
  }
  out.width = static_cast<int32_t>(pw);
  out.height = static_cast<int32_t>(ph);
  return true;
}

int32_t I32(formats::ByteCursor& c) { return static_cast<int32_t>(c.U32le()); }
int16_t I16(formats::ByteCursor& c) { return static_cast<int16_t>(c.U16le()); }
float F32(formats::ByteCursor& c) {
  const uint32_t bits = c.U32le();
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return std::isfinite(f) ? f : 0.0f;
}

// Points of 32 or 16 bits each.
Figure ReadPoints(formats::ByteCursor& c, uint64_t count, bool small) {
  Figure f;
  if (!c.CheckCount(count, small ? 4 : 8)) return f;
  f.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const double x = small ? I16(c) : I32(c);
    const double y = small ? I16(c) : I32(c);
    f.push_back({x, y});
  }
  return f;
}

Font ReadLogFontW(formats::ByteCursor& c) {
  Font f;
  f.height = I32(c);
  I32(c);  // width
  f.escapement = I32(c) / 10.0;
  I32(c);  // orientation
  f.weight = std::clamp(I32(c), 0, 1000);
  f.italic = c.U8() != 0;
  c.Skip(7);  // underline, strike-out, character set, precisions, quality, pitch
  if (c.Remaining() >= 64) {
    f.face = Utf16Text(c, 32);
  }
  return f;
}

// The source rectangle of a device-independent bitmap (header, colour
// table and bits given apart) as rows of red, green and blue from the top.
// Uncompressed bitmaps of 1, 4, 8, 24 and 32 bits a pixel; false for any
// other form or for a rectangle outside the bitmap.
bool DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits, int32_t sx, int32_t sy, int32_t sw,
               int32_t sh, std::string& rgb, const char*& why) {
  formats::ByteCursor c(info);
  const uint32_t header = c.U32le();
  const int32_t w = I32(c), h = I32(c);
  c.Skip(2);
  const uint16_t depth = c.U16le();
  const uint32_t compression = c.U32le();
  c.Skip(12);
  uint32_t colours = c.U32le();
  if (!c.Ok() || header < 40 || header > info.size()) return why = "bitmap header damaged", false;
  if (compression != 0 || (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)) {
    return why = "bitmap form not supported", false;
  }
  const int64_t height = h < 0 ? -int64_t{h} : h;
  if (w <= 0 || height <= 0 || w > kMaxMetafileSide || height > kMaxMetafileSide) return why = "bitmap size", false;
  if (sx < 0 || sy < 0 || sw <= 0 || sh <= 0 || int64_t{sx} + sw > w || int64_t{sy} + sh > height) {
    return why = "source outside the bitmap", false;
  }
  if (depth <= 8 && (colours == 0 || colours > (1u << depth))) colours = 1u << depth;
  std::vector<MetaColour> table;
  if (depth <= 8) {
    c.Seek(header);
    if (!c.CheckCount(colours, 4)) return why = "colour table cut short", false;
    for (uint32_t i = 0; i < colours; ++i) {
      const uint8_t b = c.U8(), g = c.U8(), r = c.U8();
      c.U8();
      table.push_back({r, g, b});
    }
  }
  const uint64_t stride = (uint64_t{static_cast<uint32_t>(w)} * depth + 31) / 32 * 4;
  if (stride * height > bits.size()) return why = "bitmap bits cut short", false;
  rgb.resize(static_cast<size_t>(sw) * sh * 3);
  for (int32_t y = 0; y < sh; ++y) {
    // Rows are stored from the bottom unless the height is negative.
    const int64_t row = h < 0 ? sy + y : height - 1 - (sy + y);
    const uint8_t* line = bits.data() + row * stride;
    for (int32_t x = 0; x < sw; ++x) {
      const int64_t px = sx + x;
      MetaColour colour;
      if (depth >= 24) {
        const uint8_t* p = line + px * (depth / 8);
        colour = {p[2], p[1], p[0]};
      } else {
        const uint32_t bit = static_cast<uint32_t>(px * depth);
        const uint32_t index = (line[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        colour = index < table.size() ? table[index] : MetaColour{};
      }
      char* out = &rgb[(static_cast<size_t>(y) * sw + x) * 3];
      out[0] = static_cast<char>(colour.r);
      out[1] = static_cast<char>(colour.g);
      out[2] = static_cast<char>(colour.b);
    }
  }
  return true;
}

bool PlayEnhanced(std::span<const uint8_t> bytes, int dpi, Metafile& out, std::string* error) {
  formats::ByteCursor head(bytes);
  const uint32_t type = head.U32le(), size = head.U32le();
  head.Skip(16);  // bounds in device pixels
  const int32_t fl = I32(head), ft = I32(head), fr = I32(head), fb = I32(head);
  const uint32_t signature = head.U32le();
  head.Skip(12);  // version, bytes, records
  const uint16_t handles = head.U16le();
  head.Skip(14);
  const int32_t dev_x = I32(head), dev_y = I32(head), mm_x = I32(head), mm_y = I32(head);
  if (!head.Ok() || type != 1 || signature != kEmfSignature || size < 88 || size > bytes.size()) {
    return Refuse(error, "the enhanced metafile's header is damaged");
  }
  if (dev_x <= 0 || dev_y <= 0 || mm_x <= 0 || mm_y <= 0) {
    return Refuse(error, "the enhanced metafile names no reference device");
  }
  const double fw = static_cast<double>(fr) - fl, fh = static_cast<double>(fb) - ft;
  if (!SizeFromHeader(fw, fh, dpi, 2540, out, error)) return false;

  Player p(out);
  p.objects.resize(std::max<size_t>(handles, 1));
  p.device_per_mm_x = static_cast<double>(dev_x) / mm_x;
  p.device_per_mm_y = static_cast<double>(dev_y) / mm_y;
  // Reference-device pixels to hundredths of a millimetre, then the frame
  // onto the picture.
  const double kx = 100.0 * mm_x / dev_x * out.width / fw, ky = 100.0 * mm_y / dev_y * out.height / fh;
  p.device = Affine{kx, 0, 0, ky, -static_cast<double>(fl) * out.width / fw, -static_cast<double>(ft) * out.height / fh};

  size_t at = size;
  while (true) {
    if (bytes.size() - at < 8) {
      return Refuse(error, platform::StrPrintf("the picture ends at offset %zu without its end record", at));
    }
    formats::ByteCursor rec(bytes.data() + at, bytes.size() - at);
    const uint32_t kind = rec.U32le(), length = rec.U32le();
    if (length < 8 || length > bytes.size() - at) {
      return Refuse(error, platform::StrPrintf("the record at offset %zu runs past the end of the picture", at));
    }
    formats::ByteCursor c(bytes.data() + at + 8, length - 8);
    if (kind == 14) break;  // EMR_EOF
    auto object_slot = [&](uint32_t index) -> Object* {
      return index > 0 && index < p.objects.size() ? &p.objects[index] : nullptr;
    };
    auto box = [&](double v[4]) {
      for (int i = 0; i < 4; ++i) v[i] = I32(c);
    };
    double v[4];
    switch (kind) {
      case 2: case 3: case 4: case 5: case 6:  // poly-Bezier, polygon, polyline, and their "to" forms
      case 85: case 86: case 87: case 88: case 89: {
        const bool small = kind >= 85;
        const uint32_t k = small ? kind - 83 : kind;
        c.Skip(16);
        const Figure pts = ReadPoints(c, c.U32le(), small);
        if (!c.Ok()) break;
        if (k == 2) p.Beziers(pts, false);
        else if (k == 3) p.Draw({pts}, true);
        else if (k == 4) p.Draw({pts}, false);
        else if (k == 5) p.Beziers(pts, true);
        else p.LinesTo(pts);
        break;
      }
      case 7: case 8: case 90: case 91: {  // poly-polyline, poly-polygon
        const bool small = kind >= 90;
        c.Skip(16);
        const uint32_t polys = c.U32le(), total = c.U32le();
        if (!c.CheckCount(polys, 4)) break;
        std::vector<uint32_t> counts(polys);
        uint64_t sum = 0;
        for (uint32_t& n : counts) sum += n = c.U32le();
        if (sum != total) {
          c.Fail("point counts disagree");
          break;
        }
        const Figure all = ReadPoints(c, total, small);
        if (!c.Ok()) break;
        std::vector<Figure> figures;
        size_t from = 0;
        for (uint32_t n : counts) {
          figures.emplace_back(all.begin() + from, all.begin() + from + n);
          from += n;
        }
        p.Draw(figures, kind == 8 || kind == 91);
        break;
      }
      case 9: p.dc.window_ext = {static_cast<double>(I32(c)), static_cast<double>(I32(c))}; break;
      case 10: p.dc.window_org = {static_cast<double>(I32(c)), static_cast<double>(I32(c))}; break;
      case 11: p.dc.viewport_ext = {static_cast<double>(I32(c)), static_cast<double>(I32(c))}; break;
      case 12: p.dc.viewport_org = {static_cast<double>(I32(c)), static_cast<double>(I32(c))}; break;
      case 15: {  // EMR_SETPIXELV
        const double x = I32(c), y = I32(c);
        const uint32_t colour = c.U32le();
        if (c.Ok()) p.Pixel({x, y}, ColourOf(colour));
        break;
      }
      case 17: p.dc.map_mode = c.U32le(); break;
      case 18: p.dc.opaque = c.U32le() == 2; break;
      case 19: p.dc.winding = c.U32le() == 2; break;
      case 22: p.dc.align = c.U32le(); break;
      case 24: p.dc.text = ColourOf(c.U32le()); break;
      case 25: p.dc.background = ColourOf(c.U32le()); break;
      case 27: {
        const double x = I32(c), y = I32(c);
        if (c.Ok()) p.MoveTo({x, y});
        break;
      }
      case 54: {
        const double x = I32(c), y = I32(c);
        if (c.Ok()) p.LinesTo({{x, y}});
        break;
      }
      case 33: p.Save(); break;
      case 34: p.Restore(I32(c)); break;
      case 35: case 36: {  // world transform: set, or modify
        Affine m{F32(c), F32(c), F32(c), F32(c), F32(c), F32(c)};
        const uint32_t mode = kind == 35 ? 4 : c.U32le();
        if (!c.Ok()) break;
        if (mode == 1) p.dc.world = Affine{};
        else if (mode == 2) p.dc.world = m.Then(p.dc.world);
        else if (mode == 3) p.dc.world = p.dc.world.Then(m);
        else if (mode == 4) p.dc.world = m;
        break;
      }
      case 37: {  // EMR_SELECTOBJECT
        const uint32_t index = c.U32le();
        if (index & 0x80000000u) {
          if (const auto stock = StockObject(index & 0x7FFFFFFFu)) p.Select(*stock);
        } else if (Object* o = object_slot(index)) {
          p.Select(*o);
        }
        break;
      }
      case 40:
        if (Object* o = object_slot(c.U32le())) *o = Object{};
        break;
      case 38: {  // EMR_CREATEPEN
        Object* o = object_slot(c.U32le());
        const uint32_t style = c.U32le();
        const int32_t width = I32(c);
        c.Skip(4);
        const uint32_t colour = c.U32le();
        if (!c.Ok() || !o) break;
        *o = PenObject(Pen{(style & 0xF) != 5, ColourOf(colour), std::fabs(static_cast<double>(width))});
        break;
      }
      case 95: {  // EMR_EXTCREATEPEN
        Object* o = object_slot(c.U32le());
        c.Skip(16);
        const uint32_t style = c.U32le(), width = c.U32le(), brush_style = c.U32le(), colour = c.U32le();
        if (!c.Ok() || !o) break;
        *o = PenObject(Pen{(style & 0xF) != 5 && brush_style != 1, ColourOf(colour),
                           static_cast<double>(std::min<uint32_t>(width, 1u << 20))});
        break;
      }
      case 39: {  // EMR_CREATEBRUSHINDIRECT: solid and hatched brushes paint in their colour
        Object* o = object_slot(c.U32le());
        const uint32_t style = c.U32le(), colour = c.U32le();
        if (!c.Ok() || !o) break;
        *o = BrushObject(Brush{style != 1, ColourOf(colour)});
        break;
      }
      case 93: case 94:  // pattern brushes: an object that paints nothing here
        if (Object* o = object_slot(c.U32le())) {
          *o = BrushObject(Brush{false, {}});
        }
        break;
      case 82: {  // EMR_EXTCREATEFONTINDIRECTW
        Object* o = object_slot(c.U32le());
        Font f = ReadLogFontW(c);
        if (!c.Ok() || !o) break;
        *o = MakeObject(Object::kFont);
        o->font = std::move(f);
        break;
      }
      case 42: case 43: box(v); if (c.Ok()) (kind == 42 ? p.Ellipse(v[0], v[1], v[2], v[3]) : p.Rectangle(v[0], v[1], v[2], v[3])); break;
      case 44: {
        box(v);
        const double w = I32(c), h = I32(c);
        if (c.Ok()) p.RoundRect(v[0], v[1], v[2], v[3], w, h);
        break;
      }
      case 45: case 46: case 47: {
        box(v);
        const Figure ends = ReadPoints(c, 2, false);
        if (c.Ok()) p.Arc(kind - 45, v[0], v[1], v[2], v[3], ends[0], ends[1]);
        break;
      }
      case 81: {  // EMR_STRETCHDIBITS
        c.Skip(16);
        const int32_t dx = I32(c), dy = I32(c), sx = I32(c), sy = I32(c), sw = I32(c), sh = I32(c);
        const uint32_t off_info = c.U32le(), info_size = c.U32le(), off_bits = c.U32le(), bits_size = c.U32le();
        c.Skip(8);  // colour use, raster operation
        const int32_t dw = I32(c), dh = I32(c);
        if (!c.Ok()) break;
        if (off_info < 8 || info_size > length || off_info > length - info_size || off_bits < 8 ||
            bits_size > length || off_bits > length - bits_size) {
          c.Fail("the bitmap lies outside its record");
          break;
        }
        if (sw <= 0 || sh <= 0 || !p.CountPixels(int64_t{sw} * sh)) {
          if (sw > 0 && sh > 0) p.too_many = true;
          break;
        }
        std::string rgb;
        const char* why = "";
        if (!DecodeDib(bytes.subspan(at + off_info, info_size), bytes.subspan(at + off_bits, bits_size), sx, sy, sw,
                       sh, rgb, why)) {
          c.Fail(why);
          break;
        }
        p.Image({static_cast<double>(dx), static_cast<double>(dy)},
                {static_cast<double>(dx) + dw, static_cast<double>(dy) + dh}, sw, sh, std::move(rgb));
        break;
      }
      case 59: p.BeginPath(); break;
      case 60: p.EndPath(); break;
      case 61: p.CloseFigure(); break;
      case 62: p.FinishPath(true, false); break;
      case 63: p.FinishPath(true, true); break;
      case 64: p.FinishPath(false, true); break;
      case 68: p.AbortPath(); break;
      case 83: case 84: {  // EMR_EXTTEXTOUTA / W
        c.Skip(28);  // bounds, graphics mode, scales
        const double x = I32(c), y = I32(c);
        const uint32_t chars = c.U32le(), offset = c.U32le(), options = c.U32le();
        for (double& e : v) e = I32(c);
        if (!c.Ok()) break;
        const size_t unit = kind == 84 ? 2 : 1;
        if (offset < 8 || offset > length || uint64_t{chars} * unit > length - offset) {
          c.Fail("the text lies outside its record");
          break;
        }
        formats::ByteCursor s(bytes.data() + at + offset, uint64_t{chars} * unit);
        std::string text = kind == 84 ? Utf16Text(s, chars) : Latin1Text(s.Bytes(chars));
        p.Text({x, y}, std::move(text), options, v);
        break;
      }
      default: break;  // records that do not change the picture
    }
    if (!c.Ok()) {
      return Refuse(error, platform::StrPrintf("the record of type %u at offset %zu is damaged: %s", kind, at,
                                              c.Error()));
    }
    if (p.too_many) return Refuse(error, "the picture holds too many points or pixels");
    at += length;
  }
  return true;
}

bool PlayPlaceable(std::span<const uint8_t> bytes, int dpi, Metafile& out, std::string* error) {
  formats::ByteCursor head(bytes);
  head.Skip(6);  // key, handle
  const int16_t l = I16(head), t = I16(head), r = I16(head), b = I16(head);
  const uint16_t inch = head.U16le();
  head.Skip(6);  // reserved, checksum
  const uint16_t type = head.U16le(), header_words = head.U16le();
  head.Skip(6);  // version, size
  const uint16_t objects = head.U16le();
  head.Skip(6);
  if (!head.Ok() || (type != 1 && type != 2) || header_words != 9) {
    return Refuse(error, "the Windows metafile's header is damaged");
  }
  if (inch == 0) return Refuse(error, "the Windows metafile gives no units per inch");
  const double w = static_cast<double>(r) - l, h = static_cast<double>(b) - t;
  if (!SizeFromHeader(w, h, dpi, inch, out, error)) return false;

  Player p(out);
  p.enhanced = false;
  p.objects.resize(objects);
  p.dc.window_org = {static_cast<double>(l), static_cast<double>(t)};
  p.dc.window_ext = {w, h};

  size_t at = head.Offset();
  while (true) {
    if (bytes.size() - at < 6) {
      return Refuse(error, platform::StrPrintf("the picture ends at offset %zu without its end record", at));
    }
    formats::ByteCursor rec(bytes.data() + at, bytes.size() - at);
    const uint64_t length = uint64_t{rec.U32le()} * 2;
    const uint16_t function = rec.U16le();
    if (length < 6 || length > bytes.size() - at) {
      return Refuse(error, platform::StrPrintf("the record at offset %zu runs past the end of the picture", at));
    }
    formats::ByteCursor c(bytes.data() + at + 6, length - 6);
    if (function == 0) break;  // META_EOF
    // A new object takes the lowest free slot of the table.
    auto create = [&](const Object& o) {
      for (Object& slot : p.objects) {
        if (slot.kind == Object::kFree) {
          slot = o;
          return;
        }
      }
    };
    auto yx = [&]() -> MetaPoint {
      const double y = I16(c), x = I16(c);
      return {x, y};
    };
    auto box = [&](double v[4]) {  // stored bottom, right, top, left
      v[3] = I16(c);
      v[2] = I16(c);
      v[1] = I16(c);
      v[0] = I16(c);
    };
    double v[4];
    switch (function) {
      case 0x0201: p.dc.background = ColourOf(c.U32le()); break;
      case 0x0209: p.dc.text = ColourOf(c.U32le()); break;
      case 0x0102: p.dc.opaque = c.U16le() == 2; break;
      case 0x0106: p.dc.winding = c.U16le() == 2; break;
      case 0x012E: p.dc.align = c.U16le(); break;
      case 0x020B: {
        const MetaPoint o = yx();
        if (c.Ok()) p.dc.window_org = o;
        break;
      }
      case 0x020C: {
        const MetaPoint e = yx();
        if (c.Ok() && e.x != 0 && e.y != 0) p.dc.window_ext = e;
        break;
      }
      case 0x0214: {
        const MetaPoint q = yx();
        if (c.Ok()) p.MoveTo(q);
        break;
      }
      case 0x0213: {
        const MetaPoint q = yx();
        if (c.Ok()) p.LinesTo({q});
        break;
      }
      case 0x041B: case 0x0418:
        box(v);
        if (c.Ok()) (function == 0x0418 ? p.Ellipse(v[0], v[1], v[2], v[3]) : p.Rectangle(v[0], v[1], v[2], v[3]));
        break;
      case 0x061C: {
        const double rh = I16(c), rw = I16(c);
        box(v);
        if (c.Ok()) p.RoundRect(v[0], v[1], v[2], v[3], rw, rh);
        break;
      }
      case 0x0817: case 0x0830: case 0x081A: {
        const MetaPoint end = yx(), start = yx();
        box(v);
        if (c.Ok()) p.Arc(function == 0x0817 ? 0 : function == 0x0830 ? 1 : 2, v[0], v[1], v[2], v[3], start, end);
        break;
      }
      case 0x041F: {
        const uint32_t colour = c.U32le();
        const MetaPoint q = yx();
        if (c.Ok()) p.Pixel(q, ColourOf(colour));
        break;
      }
      case 0x0324: case 0x0325: {
        const Figure pts = ReadPoints(c, c.U16le(), true);
        if (c.Ok()) p.Draw({pts}, function == 0x0324);
        break;
      }
      case 0x0538: {
        const uint16_t polys = c.U16le();
        if (!c.CheckCount(polys, 2)) break;
        std::vector<uint16_t> counts(polys);
        for (uint16_t& n : counts) n = c.U16le();
        std::vector<Figure> figures;
        for (uint16_t n : counts) figures.push_back(ReadPoints(c, n, true));
        if (c.Ok()) p.Draw(figures, true);
        break;
      }
      case 0x0521: {  // META_TEXTOUT
        const uint16_t n = c.U16le();
        const auto s = c.Bytes(n);
        c.Skip(n & 1);
        const MetaPoint q = yx();
        if (c.Ok()) p.Text(q, Latin1Text(s), 0, nullptr);
        break;
      }
      case 0x0A32: {  // META_EXTTEXTOUT
        const MetaPoint q = yx();
        const uint16_t n = c.U16le(), options = c.U16le();
        bool has_box = false;
        if (options & 6) {
          for (double& e : v) e = I16(c);
          has_box = true;
        }
        const auto s = c.Bytes(n);
        if (c.Ok()) p.Text(q, Latin1Text(s), options, has_box ? v : nullptr);
        break;
      }
      case 0x001E: p.Save(); break;
      case 0x0127: p.Restore(I16(c)); break;
      case 0x012D: {
        const uint16_t index = c.U16le();
        if (c.Ok() && index < p.objects.size()) p.Select(p.objects[index]);
        break;
      }
      case 0x01F0: {
        const uint16_t index = c.U16le();
        if (c.Ok() && index < p.objects.size()) p.objects[index] = Object{};
        break;
      }
      case 0x02FA: {  // META_CREATEPENINDIRECT
        const uint16_t style = c.U16le();
        const int16_t width = I16(c);
        c.Skip(2);
        const uint32_t colour = c.U32le();
        if (c.Ok()) create(PenObject(Pen{(style & 0xF) != 5, ColourOf(colour), std::fabs(static_cast<double>(width))}));
        break;
      }
      case 0x02FC: {  // META_CREATEBRUSHINDIRECT
        const uint16_t style = c.U16le();
        const uint32_t colour = c.U32le();
        if (!c.Ok()) break;
        create(BrushObject(Brush{style != 1, ColourOf(colour)}));
        break;
      }
      case 0x02FB: {  // META_CREATEFONTINDIRECT
        Font f;
        f.height = I16(c);
        I16(c);
        f.escapement = I16(c) / 10.0;
        I16(c);
        f.weight = std::clamp<int>(I16(c), 0, 1000);
        f.italic = c.U8() != 0;
        c.Skip(7);
        if (!c.Ok()) break;
        f.face = Latin1Text(c.Bytes(std::min<size_t>(c.Remaining(), 32)));
        Object o = MakeObject(Object::kFont);
        o.font = std::move(f);
        create(o);
        break;
      }
      // Palettes, pattern brushes and regions take a slot too.
      case 0x00F7: case 0x01F9: case 0x0142: case 0x06FF: create(MakeObject(Object::kOther)); break;
      default: break;
    }
    if (!c.Ok()) {
      return Refuse(error, platform::StrPrintf("the record 0x%04X at offset %zu is damaged: %s", function, at,
                                              c.Error()));
    }
    if (p.too_many) return Refuse(error, "the picture holds too many points");
    at += length;
  }
  return true;
}

}  // namespace

MetafileKind SniffMetafile(std::span<const uint8_t> bytes) {
  formats::ByteCursor c(bytes);
  const uint32_t first = c.U32le();
  if (!c.Ok()) return MetafileKind::kNone;
  if (first == kPlaceableKey) return MetafileKind::kPlaceable;
  c.Seek(40);
  if (first == 1 && c.U32le() == kEmfSignature && c.Ok()) return MetafileKind::kEnhanced;
  // A Windows metafile's own header: in memory or on disk, nine words long.
  if ((first == 0x00090001 || first == 0x00090002)) return MetafileKind::kPlain;
  return MetafileKind::kNone;
}

bool ReadMetafile(std::span<const uint8_t> bytes, int dpi, Metafile& out, std::string* error) {
  out = Metafile{};
  if (dpi <= 0 || dpi > 4800) return Refuse(error, "no screen resolution");
  bool ok = false;
  switch (SniffMetafile(bytes)) {
    case MetafileKind::kEnhanced: ok = PlayEnhanced(bytes, dpi, out, error); break;
    case MetafileKind::kPlaceable: ok = PlayPlaceable(bytes, dpi, out, error); break;
    case MetafileKind::kPlain:
      return Refuse(error, "the Windows metafile has no placeable header, so its size is unknown");
    case MetafileKind::kNone: return Refuse(error, "not a metafile");
  }
  if (!ok) out = Metafile{};
  return ok;
}

}  // namespace segmo
