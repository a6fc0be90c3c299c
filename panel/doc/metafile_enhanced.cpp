// Enhanced metafiles: the header's frame and reference device, then the
// records played onto the drawing state until the end record.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

#include "formats/cursor.h"
#include "panel/doc/metafile_player.h"
#include "panel/doc/metafile_read.h"
#include "platform/strformat.h"

namespace segmo::metafile_internal {

namespace {

// The stock objects a file may select without making them.
std::optional<Object> StockObject(uint32_t n) {
  // Fields that a branch does not set keep the defaults of Object, which is all that the stock
  // fonts and numbers 18 and 19 get.
  Object o;
  // Numbers 0 to 4 are the stock brushes from white to black and index this table directly.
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
    // Unassigned numbers such as 9 and 15 give no object, and the selection is then ignored.
    return std::nullopt;
  }
  return o;
}

// Turns up to `units` UTF-16 units into UTF-8. A zero unit ends the text early, as in a face name
// shorter than its field, and the cursor then stands right after that unit.
std::string Utf16Text(formats::ByteCursor& c, size_t units) {
  std::string out;
  for (size_t i = 0; i < units && c.Ok(); ++i) {
    uint32_t cp = c.U16le();
    // A pair needs a second unit inside the text. D83D DE00 gives 10000 + F400 + 200 = 1F600. If
    // the second unit is no low surrogate, it is used up too, and one U+FFFD stands for both.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units) {
      const uint32_t low = c.U16le();
      ++i;
      cp =
          low >= 0xDC00 && low < 0xE000 ? 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp == 0) break;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // E9, for example, becomes the two bytes C3 A9.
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

// The bits are copied through memcpy, since reading the integer as a float through a pointer is
// undefined. Infinities and NaN become 0, so they cannot spread through the transforms.
float F32(formats::ByteCursor& c) {
  const uint32_t bits = c.U32le();
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return std::isfinite(f) ? f : 0.0f;
}

Font ReadLogFontW(formats::ByteCursor& c) {
  Font f;
  f.height = I32(c);
  // Unused fields are still read, because each read moves the cursor on to the next field.
  I32(c);  // width
  // Stored in tenths of a degree: 900 becomes 90.
  f.escapement = I32(c) / 10.0;
  I32(c);  // orientation
  f.weight = std::clamp(I32(c), 0, 1000);
  f.italic = c.U8() != 0;
  c.Skip(7);  // underline, strike-out, character set, precisions, quality, pitch
  // The name field is 32 units of two bytes. A record that ends before it keeps an empty face and
  // is not treated as damaged.
  if (c.Remaining() >= 64) {
    f.face = Utf16Text(c, 32);
  }
  return f;
}

// The source rectangle of a device-independent bitmap (header, colour
// table and bits given apart) as rows of red, green and blue from the top.
// Uncompressed bitmaps of 1, 4, 8, 24 and 32 bits a pixel; false for any
// other form or for a rectangle outside the bitmap.
bool DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits, int32_t sx, int32_t sy,
               int32_t sw, int32_t sh, std::string& rgb, const char*& why) {
  formats::ByteCursor c(info);
  const uint32_t header = c.U32le();
  const int32_t w = I32(c), h = I32(c);
  c.Skip(2);
  const uint16_t depth = c.U16le();
  const uint32_t compression = c.U32le();
  c.Skip(12);
  uint32_t colours = c.U32le();
  // The header's stated size must fit into the data because the colour table is looked for right
  // behind it. The comma sets the reason and then yields false.
  if (!c.Ok() || header < 40 || header > info.size()) return why = "bitmap header damaged", false;
  if (compression != 0 || (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)) {
    return why = "bitmap form not supported", false;
  }
  // Negated in 64 bits, since the lowest 32-bit value has no positive counterpart.
  const int64_t height = h < 0 ? -int64_t{h} : h;
  if (w <= 0 || height <= 0 || w > kMaxMetafileSide || height > kMaxMetafileSide)
    return why = "bitmap size", false;
  // The sums are made in 64 bits: a large sx plus sw would overflow 32 bits and slip past the
  // test.
  if (sx < 0 || sy < 0 || sw <= 0 || sh <= 0 || int64_t{sx} + sw > w || int64_t{sy} + sh > height) {
    return why = "source outside the bitmap", false;
  }
  // Zero, or more colours than the depth can address, means a full table: 16 entries at 4 bits a
  // pixel.
  if (depth <= 8 && (colours == 0 || colours > (1u << depth))) colours = 1u << depth;
  std::vector<MetaColour> table;
  if (depth <= 8) {
    c.Seek(header);
    // Checked before the loop, so that a table cut short is refused and not filled with made-up
    // entries.
    if (!c.CheckCount(colours, 4)) return why = "colour table cut short", false;
    for (uint32_t i = 0; i < colours; ++i) {
      // Entries are stored blue first, with an unused fourth byte that has to be read as well.
      const uint8_t b = c.U8(), g = c.U8(), r = c.U8();
      c.U8();
      table.push_back({r, g, b});
    }
  }
  // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) /
  // 32 * 4 gives 12 bytes.
  const uint64_t stride = (uint64_t{static_cast<uint32_t>(w)} * depth + 31) / 32 * 4;
  // With the bits known to hold all rows, and the rectangle known to lie inside the bitmap, the
  // row pointers below need no further checks.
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
        // At 32 bits the pixels are four bytes apart and the fourth byte is ignored.
        const uint8_t* p = line + px * (depth / 8);
        colour = {p[2], p[1], p[0]};
      } else {
        const uint32_t bit = static_cast<uint32_t>(px * depth);
        // The leftmost pixel sits in the highest bits. At 4 bits a pixel, pixel 3 starts at bit
        // 12, which is byte 1 with a shift of 8 - 4 - 4 = 0, the low half.
        const uint32_t index = (line[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        // An index beyond a short colour table gives black.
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

// One record being played: its body at the cursor `c` (after its type and
// size), and where it lies in the file, for the records that point into
// themselves.
struct Record {
  Player& p;
  // A reference, so that a read failing inside a player is seen by PlayEnhanced, which looks at
  // the cursor after the call.
  formats::ByteCursor& c;
  std::span<const uint8_t> bytes;  // the whole file
  size_t at;                       // the record's offset in it
  uint32_t kind;
  uint32_t length;

  // The object table's slot of a record's index; slot 0 is reserved.
  Object* Slot(uint32_t index) const {
    // An index of 0 or one past the table gives null, and the players then leave the table and the
    // drawing state alone.
    return index > 0 && index < p.objects.size() ? &p.objects[index] : nullptr;
  }
  void Box(double v[4]) const {
    for (int i = 0; i < 4; ++i) v[i] = I32(c);
  }
  MetaPoint Point() const {
    const double x = I32(c), y = I32(c);
    return {x, y};
  }
};
using PlayRecord = void (*)(const Record&);

// Poly-Bezier, polygon, polyline, and their "to" forms, of 32-bit points
// (2 to 6) or 16-bit ones (85 to 89).
void PlayPoly(const Record& r) {
  const bool small = r.kind >= 85;
  // Maps the 16-bit types onto the 32-bit ones: 85 becomes 2 and 89 becomes 6.
  const uint32_t k = small ? r.kind - 83 : r.kind;
  // These 16 bytes are the record's bounding box, which the drawing does not need.
  r.c.Skip(16);
  const Figure pts = ReadPoints(r.c, r.c.U32le(), small);
  // A damaged point list must not be drawn in part. The failed cursor makes PlayEnhanced refuse
  // the file.
  if (!r.c.Ok()) return;
  if (k == 2)
    r.p.Beziers(pts, false);
  else if (k == 3)
    r.p.Draw({pts}, true);
  else if (k == 4)
    r.p.Draw({pts}, false);
  else if (k == 5)
    r.p.Beziers(pts, true);
  else
    r.p.LinesTo(pts);
}

// Poly-polyline and poly-polygon (7, 8; of 16-bit points 90, 91).
void PlayPolyPoly(const Record& r) {
  const bool small = r.kind >= 90;
  formats::ByteCursor& c = r.c;
  c.Skip(16);
  const uint32_t polys = c.U32le(), total = c.U32le();
  // Tested before the vector is made, so that a false count cannot ask for more memory than the
  // record could fill.
  if (!c.CheckCount(polys, 4)) return;
  std::vector<uint32_t> counts(polys);
  uint64_t sum = 0;
  // Added up in 64 bits, so that huge counts cannot wrap round and happen to match the total.
  for (uint32_t& n : counts) sum += n = c.U32le();
  if (sum != total) {
    c.Fail("point counts disagree");
    return;
  }
  const Figure all = ReadPoints(c, total, small);
  if (!c.Ok()) return;
  std::vector<Figure> figures;
  size_t from = 0;
  for (uint32_t n : counts) {
    // Cuts the one point list into figures: counts 3 and 4 take points 0 to 2 and 3 to 6. The
    // matching sum checked above keeps these ranges inside the list.
    figures.emplace_back(all.begin() + from, all.begin() + from + n);
    from += n;
  }
  r.p.Draw(figures, r.kind == 8 || r.kind == 91);
}

// The window's and viewport's extents and origins.
template <MetaPoint DcState::*field>
void PlayDcPoint(const Record& r) {
  // Braced initialisers are evaluated from left to right, so the horizontal value is read first,
  // as it is stored.
  r.p.dc.*field = {static_cast<double>(I32(r.c)), static_cast<double>(I32(r.c))};
}

void PlaySetPixel(const Record& r) {  // EMR_SETPIXELV
  const MetaPoint at = r.Point();
  const uint32_t colour = r.c.U32le();
  if (r.c.Ok()) r.p.Pixel(at, ColourOf(colour));
}

void PlayMapMode(const Record& r) { r.p.dc.map_mode = r.c.U32le(); }
// In GDI mode 2 is opaque and 1 is transparent.
void PlayBackMode(const Record& r) { r.p.dc.opaque = r.c.U32le() == 2; }
void PlayFillMode(const Record& r) { r.p.dc.winding = r.c.U32le() == 2; }
void PlayTextAlign(const Record& r) { r.p.dc.align = r.c.U32le(); }
void PlayTextColour(const Record& r) { r.p.dc.text = ColourOf(r.c.U32le()); }
void PlayBackColour(const Record& r) { r.p.dc.background = ColourOf(r.c.U32le()); }

void PlayMoveTo(const Record& r) {
  const MetaPoint to = r.Point();
  if (r.c.Ok()) r.p.MoveTo(to);
}

void PlayLineTo(const Record& r) {
  const MetaPoint to = r.Point();
  if (r.c.Ok()) r.p.LinesTo({to});
}

void PlaySave(const Record& r) { r.p.Save(); }
// The number is signed: in GDI -1 stands for the latest saved state.
void PlayRestore(const Record& r) { r.p.Restore(I32(r.c)); }

// The world transform: set (35), or modified as the record's mode says (36).
void PlayWorldTransform(const Record& r) {
  // The braces also fix the order of the six reads, which function call arguments would not.
  Affine m{F32(r.c), F32(r.c), F32(r.c), F32(r.c), F32(r.c), F32(r.c)};
  // Type 35 has no mode field, so it is played as mode 4, which replaces the transform.
  const uint32_t mode = r.kind == 35 ? 4 : r.c.U32le();
  if (!r.c.Ok()) return;
  Affine& world = r.p.dc.world;
  // Mode 2 applies the record's transform before the current one, mode 3 after it. With a current
  // scale of 2 and a record that moves by 10, x becomes 2(x + 10) in mode 2 and 2x + 10 in mode 3.
  // Other modes change nothing.
  if (mode == 1)
    world = Affine{};
  else if (mode == 2)
    world = m.Then(world);
  else if (mode == 3)
    world = world.Then(m);
  else if (mode == 4)
    world = m;
}

void PlaySelectObject(const Record& r) {  // EMR_SELECTOBJECT
  const uint32_t index = r.c.U32le();
  // The top bit marks a stock object, and the remaining bits are its number. Without it the value
  // is a slot of the file's own table.
  if (index & 0x80000000u) {
    if (const auto stock = StockObject(index & 0x7FFFFFFFu)) r.p.Select(*stock);
  } else if (Object* o = r.Slot(index)) {
    r.p.Select(*o);
  }
}

void PlayDeleteObject(const Record& r) {
  // The slot is emptied but stays in the table, so the other indices keep their meaning and a
  // later record can fill it again.
  if (Object* o = r.Slot(r.c.U32le())) *o = Object{};
}

void PlayCreatePen(const Record& r) {  // EMR_CREATEPEN
  formats::ByteCursor& c = r.c;
  Object* o = r.Slot(c.U32le());
  // A style whose low four bits are 5 is the null pen, which draws nothing.
  const uint32_t style = c.U32le();
  const int32_t width = I32(c);
  // The width is stored as a point, and its y part is not used.
  c.Skip(4);
  const uint32_t colour = c.U32le();
  // Tested after the last read, so that a record cut short never leaves a half-read pen in the
  // table.
  if (!c.Ok() || !o) return;
  *o = PenObject(Pen{(style & 0xF) != 5, ColourOf(colour), std::fabs(static_cast<double>(width))});
}

void PlayExtCreatePen(const Record& r) {  // EMR_EXTCREATEPEN
  formats::ByteCursor& c = r.c;
  Object* o = r.Slot(c.U32le());
  // Passes over the offsets and sizes of a pattern bitmap.
  c.Skip(16);
  // Style 5 in the low four bits, or the hollow brush style 1, makes the pen invisible. The width
  // is capped at 1 << 20, because the field may hold any 32-bit value.
  const uint32_t style = c.U32le(), width = c.U32le(), brush_style = c.U32le(), colour = c.U32le();
  if (!c.Ok() || !o) return;
  *o = PenObject(Pen{(style & 0xF) != 5 && brush_style != 1, ColourOf(colour),
                     static_cast<double>(std::min<uint32_t>(width, 1u << 20))});
}

// EMR_CREATEBRUSHINDIRECT: solid and hatched brushes paint in their colour.
void PlayCreateBrush(const Record& r) {
  Object* o = r.Slot(r.c.U32le());
  // Style 1 is the hollow brush. The hatch pattern that follows the colour is not read.
  const uint32_t style = r.c.U32le(), colour = r.c.U32le();
  if (!r.c.Ok() || !o) return;
  *o = BrushObject(Brush{style != 1, ColourOf(colour)});
}

// Pattern brushes: an object that paints nothing here.
void PlayPatternBrush(const Record& r) {
  // The slot is still filled, so that selecting it replaces the brush in use; otherwise later
  // shapes would be painted with the previous brush.
  if (Object* o = r.Slot(r.c.U32le())) *o = BrushObject(Brush{false, {}});
}

void PlayCreateFont(const Record& r) {  // EMR_EXTCREATEFONTINDIRECTW
  Object* o = r.Slot(r.c.U32le());
  Font f = ReadLogFontW(r.c);
  // The font is read in full before this test, so a record cut short is noticed even when its slot
  // is invalid.
  if (!r.c.Ok() || !o) return;
  *o = MakeObject(Object::kFont);
  o->font = std::move(f);
}

void PlayEllipseOrRectangle(const Record& r) {
  double v[4];
  r.Box(v);
  if (!r.c.Ok()) return;
  if (r.kind == 42)
    r.p.Ellipse(v[0], v[1], v[2], v[3]);
  else
    r.p.Rectangle(v[0], v[1], v[2], v[3]);
}

void PlayRoundRect(const Record& r) {
  double v[4];
  r.Box(v);
  // Width and height of the ellipse that rounds the corners.
  const double w = I32(r.c), h = I32(r.c);
  if (r.c.Ok()) r.p.RoundRect(v[0], v[1], v[2], v[3], w, h);
}

// Arc, chord and pie (45 to 47).
void PlayArc(const Record& r) {
  double v[4];
  r.Box(v);
  const Figure ends = ReadPoints(r.c, 2, false);
  // The first argument becomes 0 for an arc, 1 for a chord and 2 for a pie. The cursor is tested
  // first because a failed read may not have delivered the two end points.
  if (r.c.Ok()) r.p.Arc(static_cast<int>(r.kind - 45), v[0], v[1], v[2], v[3], ends[0], ends[1]);
}

// The offsets in this record count from its start, including the 8 bytes of type and size. Hence
// the lower bound of 8 below and the r.at added to each of them.
void PlayStretchDib(const Record& r) {  // EMR_STRETCHDIBITS
  formats::ByteCursor& c = r.c;
  c.Skip(16);
  const int32_t dx = I32(c), dy = I32(c), sx = I32(c), sy = I32(c), sw = I32(c), sh = I32(c);
  const uint32_t off_info = c.U32le(), info_size = c.U32le(), off_bits = c.U32le(),
                 bits_size = c.U32le();
  c.Skip(8);  // colour use, raster operation
  const int32_t dw = I32(c), dh = I32(c);
  if (!c.Ok()) return;
  const uint32_t length = r.length;
  // Size and offset are compared by subtraction because their sum could wrap in 32 bits. In a
  // record of 100 bytes a header of 40 may start at 60 at the latest.
  if (off_info < 8 || info_size > length || off_info > length - info_size || off_bits < 8 ||
      bits_size > length || off_bits > length - bits_size) {
    c.Fail("the bitmap lies outside its record");
    return;
  }
  // The pixels are counted before decoding, so a small file that repeats large bitmaps is stopped
  // before memory is taken. An empty or negative source rectangle draws nothing and is no error.
  if (sw <= 0 || sh <= 0 || !r.p.CountPixels(int64_t{sw} * sh)) {
    if (sw > 0 && sh > 0) r.p.too_many = true;
    return;
  }
  std::string rgb;
  const char* why = "";
  if (!DecodeDib(r.bytes.subspan(r.at + off_info, info_size),
                 r.bytes.subspan(r.at + off_bits, bits_size), sx, sy, sw, sh, rgb, why)) {
    // Failing the cursor carries the decoder's reason into the message that PlayEnhanced builds.
    c.Fail(why);
    return;
  }
  // The far corner is added up as doubles, so it cannot overflow. A negative destination size puts
  // it left of or above the first corner, which mirrors the picture.
  r.p.Image({static_cast<double>(dx), static_cast<double>(dy)},
            {static_cast<double>(dx) + dw, static_cast<double>(dy) + dh}, sw, sh, std::move(rgb));
}

void PlayBeginPath(const Record& r) { r.p.BeginPath(); }
void PlayEndPath(const Record& r) { r.p.EndPath(); }
void PlayCloseFigure(const Record& r) { r.p.CloseFigure(); }
// The two arguments say whether to fill and whether to stroke.
void PlayFillPath(const Record& r) { r.p.FinishPath(true, false); }
void PlayStrokeAndFillPath(const Record& r) { r.p.FinishPath(true, true); }
void PlayStrokePath(const Record& r) { r.p.FinishPath(false, true); }
void PlayAbortPath(const Record& r) { r.p.AbortPath(); }

void PlayTextOut(const Record& r) {  // EMR_EXTTEXTOUTA / W
  formats::ByteCursor& c = r.c;
  c.Skip(28);  // bounds, graphics mode, scales
  const MetaPoint at = r.Point();
  const uint32_t chars = c.U32le(), offset = c.U32le(), options = c.U32le();
  double box[4];
  r.Box(box);
  if (!c.Ok()) return;
  const bool wide = r.kind == 84;
  const size_t unit = wide ? 2 : 1;
  // The byte count is formed in 64 bits: 80000000 hexadecimal characters of two bytes would wrap
  // to 0 in 32 bits and pass.
  if (offset < 8 || offset > r.length || uint64_t{chars} * unit > r.length - offset) {
    c.Fail("the text lies outside its record");
    return;
  }
  // The text gets a cursor of its own, limited to the characters, so the record's cursor stays
  // where it is.
  formats::ByteCursor s(r.bytes.data() + r.at + offset, uint64_t{chars} * unit);
  std::string text = wide ? Utf16Text(s, chars) : Latin1Text(s.Bytes(chars));
  r.p.Text(at, std::move(text), options, box);
}

// The records that change the picture, by their types; every other record
// is passed over.
struct RecordRow {
  uint32_t first, last;  // the types it plays
  PlayRecord play;
};
// A new record type needs a row here and a player. Ranges include both ends, and where two rows
// overlapped the later one would win.
constexpr RecordRow kRecordRows[] = {
    {2, 6, PlayPoly},
    {7, 8, PlayPolyPoly},
    {9, 9, PlayDcPoint<&DcState::window_ext>},
    {10, 10, PlayDcPoint<&DcState::window_org>},
    {11, 11, PlayDcPoint<&DcState::viewport_ext>},
    {12, 12, PlayDcPoint<&DcState::viewport_org>},
    {15, 15, PlaySetPixel},
    {17, 17, PlayMapMode},
    {18, 18, PlayBackMode},
    {19, 19, PlayFillMode},
    {22, 22, PlayTextAlign},
    {24, 24, PlayTextColour},
    {25, 25, PlayBackColour},
    {27, 27, PlayMoveTo},
    {33, 33, PlaySave},
    {34, 34, PlayRestore},
    {35, 36, PlayWorldTransform},
    {37, 37, PlaySelectObject},
    {38, 38, PlayCreatePen},
    {39, 39, PlayCreateBrush},
    {40, 40, PlayDeleteObject},
    {42, 43, PlayEllipseOrRectangle},
    {44, 44, PlayRoundRect},
    {45, 47, PlayArc},
    {54, 54, PlayLineTo},
    {59, 59, PlayBeginPath},
    {60, 60, PlayEndPath},
    {61, 61, PlayCloseFigure},
    {62, 62, PlayFillPath},
    {63, 63, PlayStrokeAndFillPath},
    {64, 64, PlayStrokePath},
    {68, 68, PlayAbortPath},
    {81, 81, PlayStretchDib},
    {82, 82, PlayCreateFont},
    {83, 84, PlayTextOut},
    {85, 89, PlayPoly},
    {90, 91, PlayPolyPoly},
    {93, 94, PlayPatternBrush},
    {95, 95, PlayExtCreatePen},
};

// The player of each record type below 128 (nullptr: none), from the rows.
constexpr auto kPlayByType = [] {
  // Entries without a row stay null. The table is built at compile time, so a row with a type of
  // 128 or more does not compile.
  std::array<PlayRecord, 128> by_type{};
  for (const RecordRow& row : kRecordRows) {
    for (uint32_t type = row.first; type <= row.last; ++type) by_type[type] = row.play;
  }
  return by_type;
}();

// Has no row in the table, because PlayEnhanced itself ends on it.
constexpr uint32_t kEmrEof = 14;

// The header: the frame gives the picture's size; the reference device
// and the frame map the records' device pixels onto it. False with
// `error` for a damaged header.
bool PlayHeader(std::span<const uint8_t> bytes, int dpi, Metafile& out, Player& p, size_t& first,
                std::string* error) {
  formats::ByteCursor head(bytes);
  const uint32_t type = head.U32le(), size = head.U32le();
  head.Skip(16);  // bounds in device pixels
  const int32_t fl = I32(head), ft = I32(head), fr = I32(head), fb = I32(head);
  const uint32_t signature = head.U32le();
  head.Skip(12);  // version, bytes, records
  const uint16_t handles = head.U16le();
  head.Skip(14);
  const int32_t dev_x = I32(head), dev_y = I32(head), mm_x = I32(head), mm_y = I32(head);
  // The fields read above add up to 88 bytes, the least a header can have. Its stated size may be
  // larger but must lie within the file.
  if (!head.Ok() || type != 1 || signature != kEmfSignature || size < 88 || size > bytes.size()) {
    return Refuse(error, "the enhanced metafile's header is damaged");
  }
  // All four values are divisors in the scales below or in their inverses, so zero must not get
  // past this point.
  if (dev_x <= 0 || dev_y <= 0 || mm_x <= 0 || mm_y <= 0) {
    return Refuse(error, "the enhanced metafile names no reference device");
  }
  // Subtracted as doubles, since the difference of two 32-bit edges can overflow. The 2540 in the
  // next call is hundredths of a millimetre per inch.
  const double fw = static_cast<double>(fr) - fl, fh = static_cast<double>(fb) - ft;
  if (!SizeFromHeader(fw, fh, dpi, 2540, out, error)) return false;

  // At least one slot is made, the reserved slot 0, even if the header claims no handles.
  p.objects.resize(std::max<size_t>(handles, 1));
  p.device_per_mm_x = static_cast<double>(dev_x) / mm_x;
  p.device_per_mm_y = static_cast<double>(dev_y) / mm_y;
  // Reference-device pixels to hundredths of a millimetre, then the frame
  // onto the picture.
  const double kx = 100.0 * mm_x / dev_x * out.width / fw,
               ky = 100.0 * mm_y / dev_y * out.height / fh;
  // The last two values shift the frame's top-left corner to the picture's origin, as a frame need
  // not start at 0.
  p.device = Affine{kx,
                    0,
                    0,
                    ky,
                    -static_cast<double>(fl) * out.width / fw,
                    -static_cast<double>(ft) * out.height / fh};
  // The records start after the stated header size, so longer headers are stepped over whole.
  first = size;
  return true;
}

}  // namespace

bool PlayEnhanced(std::span<const uint8_t> bytes, int dpi, Metafile& out, std::string* error) {
  // The player is bound to the caller's picture, so shapes are in it even when a later record
  // fails. ReadMetafile clears it in that case.
  Player p(out);
  size_t at = 0;
  if (!PlayHeader(bytes, dpi, out, p, at, error)) return false;
  while (true) {
    // `at` never exceeds the file's size, thanks to the length test below, so this subtraction
    // cannot wrap. A file that runs out before the end record is refused, even if all its records
    // were good.
    if (bytes.size() - at < 8) {
      return Refuse(
          error, platform::StrPrintf("the picture ends at offset %zu without its end record", at));
    }
    formats::ByteCursor rec(bytes.data() + at, bytes.size() - at);
    const uint32_t kind = rec.U32le(), length = rec.U32le();
    // A length below 8 would not cover the record's own head, and a length of 0 would keep the
    // loop on the same record forever.
    if (length < 8 || length > bytes.size() - at) {
      return Refuse(error, platform::StrPrintf(
                               "the record at offset %zu runs past the end of the picture", at));
    }
    // Limited to the body of this record, so a player reading too far fails instead of running
    // into the next one.
    formats::ByteCursor c(bytes.data() + at + 8, length - 8);
    if (kind == kEmrEof) break;
    if (kind < kPlayByType.size() && kPlayByType[kind]) kPlayByType[kind](Record{p, c, bytes, at, kind, length});
    // Covers the players that simply return after a failed read: the failure stays in the cursor
    // and is reported here with the record's type and offset.
    if (!c.Ok()) {
      return Refuse(error, platform::StrPrintf("the record of type %u at offset %zu is damaged: %s",
                                               kind, at, c.Error()));
    }
    // Tested after each record, so that the picture stops growing soon after a limit is reached.
    if (p.too_many) return Refuse(error, "the picture holds too many points or pixels");
    at += length;
  }
  return true;
}

}  // namespace segmo::metafile_internal
