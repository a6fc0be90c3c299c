// Enhanced metafiles: the header's frame and reference device, then the
// records played onto the drawing state until the end record.
#include <algorithm>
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

std::string Utf16Text(formats::ByteCursor& c, size_t units) {
  std::string out;
  for (size_t i = 0; i < units && c.Ok(); ++i) {
    uint32_t cp = c.U16le();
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

float F32(formats::ByteCursor& c) {
  const uint32_t bits = c.U32le();
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return std::isfinite(f) ? f : 0.0f;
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
  if (!c.Ok() || header < 40 || header > info.size()) return why = "bitmap header damaged", false;
  if (compression != 0 || (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)) {
    return why = "bitmap form not supported", false;
  }
  const int64_t height = h < 0 ? -int64_t{h} : h;
  if (w <= 0 || height <= 0 || w > kMaxMetafileSide || height > kMaxMetafileSide)
    return why = "bitmap size", false;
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

}  // namespace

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
  const double kx = 100.0 * mm_x / dev_x * out.width / fw,
               ky = 100.0 * mm_y / dev_y * out.height / fh;
  p.device = Affine{kx,
                    0,
                    0,
                    ky,
                    -static_cast<double>(fl) * out.width / fw,
                    -static_cast<double>(ft) * out.height / fh};

  size_t at = size;
  while (true) {
    if (bytes.size() - at < 8) {
      return Refuse(
          error, platform::StrPrintf("the picture ends at offset %zu without its end record", at));
    }
    formats::ByteCursor rec(bytes.data() + at, bytes.size() - at);
    const uint32_t kind = rec.U32le(), length = rec.U32le();
    if (length < 8 || length > bytes.size() - at) {
      return Refuse(error, platform::StrPrintf(
                               "the record at offset %zu runs past the end of the picture", at));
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
      case 2:
      case 3:
      case 4:
      case 5:
      case 6:  // poly-Bezier, polygon, polyline, and their "to" forms
      case 85:
      case 86:
      case 87:
      case 88:
      case 89: {
        const bool small = kind >= 85;
        const uint32_t k = small ? kind - 83 : kind;
        c.Skip(16);
        const Figure pts = ReadPoints(c, c.U32le(), small);
        if (!c.Ok()) break;
        if (k == 2)
          p.Beziers(pts, false);
        else if (k == 3)
          p.Draw({pts}, true);
        else if (k == 4)
          p.Draw({pts}, false);
        else if (k == 5)
          p.Beziers(pts, true);
        else
          p.LinesTo(pts);
        break;
      }
      case 7:
      case 8:
      case 90:
      case 91: {  // poly-polyline, poly-polygon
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
      case 9:
        p.dc.window_ext = {static_cast<double>(I32(c)), static_cast<double>(I32(c))};
        break;
      case 10:
        p.dc.window_org = {static_cast<double>(I32(c)), static_cast<double>(I32(c))};
        break;
      case 11:
        p.dc.viewport_ext = {static_cast<double>(I32(c)), static_cast<double>(I32(c))};
        break;
      case 12:
        p.dc.viewport_org = {static_cast<double>(I32(c)), static_cast<double>(I32(c))};
        break;
      case 15: {  // EMR_SETPIXELV
        const double x = I32(c), y = I32(c);
        const uint32_t colour = c.U32le();
        if (c.Ok()) p.Pixel({x, y}, ColourOf(colour));
        break;
      }
      case 17:
        p.dc.map_mode = c.U32le();
        break;
      case 18:
        p.dc.opaque = c.U32le() == 2;
        break;
      case 19:
        p.dc.winding = c.U32le() == 2;
        break;
      case 22:
        p.dc.align = c.U32le();
        break;
      case 24:
        p.dc.text = ColourOf(c.U32le());
        break;
      case 25:
        p.dc.background = ColourOf(c.U32le());
        break;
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
      case 33:
        p.Save();
        break;
      case 34:
        p.Restore(I32(c));
        break;
      case 35:
      case 36: {  // world transform: set, or modify
        Affine m{F32(c), F32(c), F32(c), F32(c), F32(c), F32(c)};
        const uint32_t mode = kind == 35 ? 4 : c.U32le();
        if (!c.Ok()) break;
        if (mode == 1)
          p.dc.world = Affine{};
        else if (mode == 2)
          p.dc.world = m.Then(p.dc.world);
        else if (mode == 3)
          p.dc.world = p.dc.world.Then(m);
        else if (mode == 4)
          p.dc.world = m;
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
        *o = PenObject(
            Pen{(style & 0xF) != 5, ColourOf(colour), std::fabs(static_cast<double>(width))});
        break;
      }
      case 95: {  // EMR_EXTCREATEPEN
        Object* o = object_slot(c.U32le());
        c.Skip(16);
        const uint32_t style = c.U32le(), width = c.U32le(), brush_style = c.U32le(),
                       colour = c.U32le();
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
      case 93:
      case 94:  // pattern brushes: an object that paints nothing here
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
      case 42:
      case 43:
        box(v);
        if (c.Ok())
          (kind == 42 ? p.Ellipse(v[0], v[1], v[2], v[3]) : p.Rectangle(v[0], v[1], v[2], v[3]));
        break;
      case 44: {
        box(v);
        const double w = I32(c), h = I32(c);
        if (c.Ok()) p.RoundRect(v[0], v[1], v[2], v[3], w, h);
        break;
      }
      case 45:
      case 46:
      case 47: {
        box(v);
        const Figure ends = ReadPoints(c, 2, false);
        if (c.Ok()) p.Arc(kind - 45, v[0], v[1], v[2], v[3], ends[0], ends[1]);
        break;
      }
      case 81: {  // EMR_STRETCHDIBITS
        c.Skip(16);
        const int32_t dx = I32(c), dy = I32(c), sx = I32(c), sy = I32(c), sw = I32(c), sh = I32(c);
        const uint32_t off_info = c.U32le(), info_size = c.U32le(), off_bits = c.U32le(),
                       bits_size = c.U32le();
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
        if (!DecodeDib(bytes.subspan(at + off_info, info_size),
                       bytes.subspan(at + off_bits, bits_size), sx, sy, sw, sh, rgb, why)) {
          c.Fail(why);
          break;
        }
        p.Image({static_cast<double>(dx), static_cast<double>(dy)},
                {static_cast<double>(dx) + dw, static_cast<double>(dy) + dh}, sw, sh,
                std::move(rgb));
        break;
      }
      case 59:
        p.BeginPath();
        break;
      case 60:
        p.EndPath();
        break;
      case 61:
        p.CloseFigure();
        break;
      case 62:
        p.FinishPath(true, false);
        break;
      case 63:
        p.FinishPath(true, true);
        break;
      case 64:
        p.FinishPath(false, true);
        break;
      case 68:
        p.AbortPath();
        break;
      case 83:
      case 84: {     // EMR_EXTTEXTOUTA / W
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
      default:
        break;  // records that do not change the picture
    }
    if (!c.Ok()) {
      return Refuse(error, platform::StrPrintf("the record of type %u at offset %zu is damaged: %s",
                                               kind, at, c.Error()));
    }
    if (p.too_many) return Refuse(error, "the picture holds too many points or pixels");
    at += length;
  }
  return true;
}

}  // namespace segmo::metafile_internal
