/*
 * Turns drawing calls in logical units into shapes of the output picture, appended in the order
 * they are drawn. Outlines go through Draw, which maps their points with the current state and
 * then either stores them in the open path or hands them to Emit, which adds pen and brush. Text,
 * pixels and images append their own shapes and add none while a path is open. Path points are
 * mapped as they arrive, but colours are read only when FinishPath emits them. Point totals run
 * over the whole picture, and once the limit is passed no more outlines are drawn.
 */
#include "panel/doc/metafile_player.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace segmo::metafile_internal {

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

Affine Player::ToPicture() const {
  if (!enhanced) {
    // A Windows metafile plays with its window mapped onto the picture.
    const double sx = dc.window_ext.x != 0 ? out_.width / dc.window_ext.x : 1;
    const double sy = dc.window_ext.y != 0 ? out_.height / dc.window_ext.y : 1;
    // The offset brings the window's origin to 0. With origin 100, extent 200 and picture width
    // 400, the scale is 2 and the offset -200, so x 100 maps to 0 and x 300 to 400.
    return Affine{sx, 0, 0, sy, -dc.window_org.x * sx, -dc.window_org.y * sy};
  }
  // The order matters: world to page, page to device, then device to picture.
  return dc.world.Then(PageToDevice()).Then(device);
}

Affine Player::PageToDevice() const {
  double sx = 1, sy = 1;
  // Indexed by map mode: tenths and hundredths of a millimetre, hundredths and thousandths of an
  // inch, then twips. The first two entries only keep the index aligned.
  const double units_per_mm[] = {0, 0, 10, 100, 100 / 25.4, 1000 / 25.4, 1440 / 25.4};
  if (dc.map_mode >= 2 && dc.map_mode <= 6) {
    sx = device_per_mm_x / units_per_mm[dc.map_mode];
    // In these modes y grows upwards, hence the minus sign.
    sy = -device_per_mm_y / units_per_mm[dc.map_mode];
  } else if (dc.map_mode == 7 || dc.map_mode == 8) {
    sx = dc.window_ext.x != 0 ? dc.viewport_ext.x / dc.window_ext.x : 1;
    sy = dc.window_ext.y != 0 ? dc.viewport_ext.y / dc.window_ext.y : 1;
    if (dc.map_mode == 7) {  // isotropic: one scale, the smaller
      // Magnitudes are compared and the signs put back, so a flipped axis stays flipped: 2 and -3
      // become 2 and -2.
      const double s = std::min(std::fabs(sx), std::fabs(sy));
      sx = std::copysign(s, sx);
      sy = std::copysign(s, sy);
    }
  }
  // The offsets make the window's origin land on the viewport's origin.
  return Affine{sx,
                0,
                0,
                sy,
                dc.viewport_org.x - dc.window_org.x * sx,
                dc.viewport_org.y - dc.window_org.y * sy};
}

bool Player::Count(size_t n) {
  // The total is never reset, and too_many stays set once the limit is passed, so later calls fail
  // too.
  points_ += n;
  if (points_ > kMaxMetafilePoints) too_many = true;
  return !too_many;
}

Figure Player::Transform(const Figure& logical) {
  const Affine m = ToPicture();
  Figure f;
  if (!Count(logical.size())) return f;
  f.reserve(logical.size());
  for (const MetaPoint& p : logical) {
    const MetaPoint q = m.Apply(p);
    // One point that overflows drops the whole figure; Draw takes the empty result as nothing to
    // draw.
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return {};
    f.push_back(q);
  }
  return f;
}

void Player::Draw(const std::vector<Figure>& logical, bool area) {
  std::vector<Figure> figures;
  for (const Figure& f : logical) {
    Figure t = Transform(f);
    if (!t.empty()) figures.push_back(std::move(t));
  }
  if (too_many || figures.empty()) return;
  if (in_path_) {
    // An area enters the path as a closed figure. Brush and pen visibility wait for FinishPath.
    for (Figure& f : figures) path_.push_back({std::move(f), area});
    return;
  }
  Emit(figures, area, area && dc.brush.visible, dc.pen.visible);
}

void Player::Emit(std::vector<Figure>& figures, bool area, bool fill, bool stroke) {
  if (!fill && !stroke) return;
  MetaShape s;
  s.kind = area ? MetaShape::kArea : MetaShape::kLines;
  for (Figure& f : figures) {
    // Points of all figures lie end to end, and this list holds their counts: a triangle and a
    // square give 3, 4 and seven points.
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

void Player::MoveTo(MetaPoint p) {
  // Kept in logical units, so a later line maps it with the window in force by then.
  dc.position = p;
  if (in_path_) path_.push_back({Transform({p}), false});
}

void Player::LinesTo(const Figure& points) {
  if (points.empty()) return;
  if (in_path_) {
    // A path that opens with a line and no move starts at the current position.
    if (path_.empty()) path_.push_back({Transform({dc.position}), false});
    const Figure more = Transform(points);
    path_.back().points.insert(path_.back().points.end(), more.begin(), more.end());
  } else {
    Figure f{dc.position};
    f.insert(f.end(), points.begin(), points.end());
    Draw({f}, false);
  }
  // The position moves even if nothing was drawn, for instance with an invisible pen.
  dc.position = points.back();
}

void Player::BeginPath() {
  path_.clear();
  in_path_ = true;
}

void Player::AbortPath() {
  path_.clear();
  in_path_ = false;
}

void Player::CloseFigure() {
  // Only marks the figure; FinishPath decides how to close it.
  if (in_path_ && !path_.empty()) path_.back().closed = true;
}

void Player::FinishPath(bool fill, bool stroke) {
  in_path_ = false;
  std::vector<Figure> figures;
  bool all_closed = true;
  for (PathFigure& f : path_) {
    if (f.points.empty()) continue;
    if (!f.closed) all_closed = false;
    // Lines do not close by themselves, so the first point is repeated: a closed triangle becomes
    // four points.
    if (f.closed && !fill) f.points.push_back(f.points.front());
    figures.push_back(std::move(f.points));
  }
  path_.clear();
  if (figures.empty()) return;
  if (fill) {
    // These points are already mapped, so they go to Emit and not to Draw, which would map them
    // twice. The area carries the outline only if each figure is closed; otherwise the outline
    // follows as separate lines, without a closing edge on the open figures. Emit copies the
    // points, so the list can be used twice.
    Emit(figures, true, dc.brush.visible, stroke && dc.pen.visible && all_closed);
    if (stroke && !all_closed) Emit(figures, false, false, dc.pen.visible);
  } else if (stroke) {
    Emit(figures, false, false, dc.pen.visible);
  }
}

Figure Player::EllipsePoints(double l, double t, double r, double b, double from, double sweep,
                             int steps) {
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  Figure f;
  for (int i = 0; i <= steps; ++i) {
    const double a = from + sweep * i / steps;
    // Subtracting the sine makes angles run anticlockwise with y downwards: in a box from 0 to 10,
    // a quarter turn gives (5, 0), the top. The loop yields steps + 1 points, both ends included.
    f.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
  return f;
}

int Player::Steps(double l, double t, double r, double b) const {
  // The step count follows the size in the picture, not in logical units. A longer side of 100
  // gives 150, rounded down to 148 steps; the limits are 12 and 360.
  const double size = std::max(std::fabs(r - l), std::fabs(b - t)) * ToPicture().Scale() * 1.5;
  // A multiple of four, so the flattened outline reaches the box's sides.
  return (size >= 12 ? size <= 360 ? static_cast<int>(size) : 360 : 12) / 4 * 4;
}

void Player::Ellipse(double l, double t, double r, double b) {
  Figure f = EllipsePoints(l, t, r, b, 0, 2 * std::numbers::pi, Steps(l, t, r, b));
  // The full turn ends where it began, and an area needs no repeated point.
  f.pop_back();
  Draw({f}, true);
}

void Player::RoundRect(double l, double t, double r, double b, double w, double h) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // A corner cannot exceed the box: a width of 50 in a box 30 wide becomes 30, which makes the top
  // and bottom fully round.
  w = std::min(std::fabs(w), r - l);
  h = std::min(std::fabs(h), b - t);
  const int steps = std::max(3, Steps(0, 0, w, h) / 4);
  const double pi = std::numbers::pi;
  Figure f;
  auto corner = [&](double cl, double ct, double from) {
    const Figure q = EllipsePoints(cl, ct, cl + w, ct + h, from, pi / 2, steps);
    f.insert(f.end(), q.begin(), q.end());
  };
  // Anticlockwise from the right side, so each corner's last point joins the next corner's first
  // by a straight side.
  corner(r - w, t, 0);
  corner(l, t, pi / 2);
  corner(l, b - h, pi);
  corner(r - w, b - h, 3 * pi / 2);
  Draw({f}, true);
}

void Player::Arc(int kind, double l, double t, double r, double b, MetaPoint start, MetaPoint end) {
  const double cx = (l + r) / 2, cy = (t + b) / 2;
  const double from = std::atan2(cy - start.y, start.x - cx);
  double to = std::atan2(cy - end.y, end.x - cx);
  // Keeps the sweep anticlockwise and above zero. A start on the right (0) and an end straight
  // below (-90 degrees) sweep 270 degrees; equal angles give the full ellipse.
  if (to <= from) to += 2 * std::numbers::pi;
  Figure f = EllipsePoints(l, t, r, b, from, to - from, Steps(l, t, r, b));
  if (kind == 2) f.push_back({cx, cy});
  Draw({f}, kind != 0);
}

void Player::Beziers(Figure points, bool from_position) {
  if (from_position) points.insert(points.begin(), dc.position);
  if (points.size() < 4) return;
  Figure f{points[0]};
  // Each curve takes three more points and shares its first with the end of the one before: 7
  // points make two curves, and a leftover point or two is ignored.
  for (size_t i = 1; i + 2 < points.size(); i += 3) {
    const MetaPoint p0 = points[i - 1], p1 = points[i], p2 = points[i + 1], p3 = points[i + 2];
    for (int k = 1; k <= 16; ++k) {
      const double u = k / 16.0, v = 1 - u;
      f.push_back(
          {v * v * v * p0.x + 3 * v * v * u * p1.x + 3 * v * u * u * p2.x + u * u * u * p3.x,
           v * v * v * p0.y + 3 * v * v * u * p1.y + 3 * v * u * u * p2.y + u * u * u * p3.y});
    }
  }
  if (from_position) {
    // LinesTo supplies the current position itself, so the copy at the front must go. It also
    // moves the position to the curve's end.
    f.erase(f.begin());
    LinesTo(f);
  } else {
    Draw({f}, false);
  }
}

void Player::Text(MetaPoint at, std::string text, uint32_t options, const double* box) {
  if (dc.align & 1) at = dc.position;  // TA_UPDATECP
  const Affine m = ToPicture();
  if ((options & 2) && box) {  // ETO_OPAQUE: the box in the background colour
    // Rectangle draws with the selected pen and brush, so they are swapped for the background fill
    // and then put back.
    const Pen pen = dc.pen;
    const Brush brush = dc.brush;
    dc.pen.visible = false;
    dc.brush = {true, dc.background};
    Rectangle(box[0], box[1], box[2], box[3]);
    dc.pen = pen;
    dc.brush = brush;
  }
  // Tested after the box, so an opaque record with no characters still paints its background.
  if (text.empty() || in_path_ || !Count(1)) return;
  const MetaPoint anchor = m.Apply(at);
  if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y)) return;
  MetaShape s;
  s.kind = MetaShape::kText;
  s.points = {anchor};
  s.figures = {1};
  s.text = std::move(text);
  // The sign of the height is dropped, and a height of 0 falls back to 16.
  const double height = dc.font.height != 0 ? std::fabs(dc.font.height) * m.Scale() : 16;
  s.font_height = Pixels(height);
  s.weight = dc.font.weight;
  s.italic = dc.font.italic;
  s.face = dc.font.face;
  // Adds the turn of the mapping to the font's own angle: a = 0 and b = -1 add 90 degrees.
  s.angle = dc.font.escapement + (std::isfinite(m.a) && std::isfinite(m.b)
                                      ? std::atan2(-m.b, m.a) * 180 / std::numbers::pi
                                      : 0);
  s.text_colour = dc.text;
  // Whole fields are compared, since centre (6) contains the bit of right (2) and baseline (24)
  // that of bottom (8).
  const uint32_t h = dc.align & 6, v = dc.align & 24;
  s.halign = h == 6 ? MetaShape::kCentre : h == 2 ? MetaShape::kRight : MetaShape::kLeft;
  s.valign = v == 24 ? MetaShape::kBaseline : v == 8 ? MetaShape::kBottom : MetaShape::kTop;
  s.opaque = dc.opaque;
  s.background = dc.background;
  out_.shapes.push_back(std::move(s));
}

void Player::Pixel(MetaPoint p, MetaColour colour) {
  if (in_path_ || !Count(4)) return;
  const MetaPoint q = ToPicture().Apply(p);
  if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
  // Covers one unit square of the picture whatever the scale: (3.7, 5.2) fills 3 to 4 across and 5
  // to 6 down.
  const double x = std::floor(q.x), y = std::floor(q.y);
  MetaShape s;
  s.kind = MetaShape::kArea;
  s.points = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
  s.figures = {4};
  s.fill = true;
  s.brush = colour;
  out_.shapes.push_back(std::move(s));
}

void Player::Image(MetaPoint from, MetaPoint to, int32_t w, int32_t h, std::string rgb) {
  if (in_path_) return;
  const Affine m = ToPicture();
  const MetaPoint a = m.Apply(from), b = m.Apply(to);
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
    return;
  MetaShape s;
  s.kind = MetaShape::kImage;
  s.points = {a, b};
  s.figures = {2};
  s.image_width = w;
  s.image_height = h;
  s.rgb = std::move(rgb);
  out_.shapes.push_back(std::move(s));
}

bool Player::CountPixels(int64_t n) {
  // A running total over the picture; the caller has to act on false, as Image does not check it.
  pixels_ += n;
  return pixels_ <= kMaxMetafilePixels;
}

void Player::Select(const Object& o) {
  if (o.kind == Object::kPen) dc.pen = o.pen;
  if (o.kind == Object::kBrush) dc.brush = o.brush;
  if (o.kind == Object::kFont) dc.font = o.font;
}

void Player::Save() {
  if (saved_.size() < 4096) saved_.push_back(dc);
}

void Player::Restore(int32_t n) {
  // Negative: that many levels back; positive: the level of that number.
  size_t keep;
  if (n < 0) {
    // Widened before negation, because the lowest 32-bit value has no positive counterpart.
    if (static_cast<size_t>(-static_cast<int64_t>(n)) > saved_.size()) return;
    keep = saved_.size() - static_cast<size_t>(-static_cast<int64_t>(n));
  } else {
    if (n == 0 || static_cast<size_t>(n) > saved_.size()) return;
    keep = static_cast<size_t>(n) - 1;
  }
  // Copied before the resize destroys it. With three saved states, -1 restores the third and
  // leaves two, while 1 restores the first and leaves none.
  dc = saved_[keep];
  saved_.resize(keep);
}

}  // namespace segmo::metafile_internal
