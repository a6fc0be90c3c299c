// Placeable Windows metafiles: the placeable header's box and units per
// inch, then the 16-bit records played onto the drawing state until the end
// record.
#include <algorithm>
#include <cmath>

#include "formats/cursor.h"
#include "panel/doc/metafile_player.h"
#include "panel/doc/metafile_read.h"
#include "platform/strformat.h"

namespace segmo::metafile_internal {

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
      return Refuse(
          error, platform::StrPrintf("the picture ends at offset %zu without its end record", at));
    }
    formats::ByteCursor rec(bytes.data() + at, bytes.size() - at);
    const uint64_t length = uint64_t{rec.U32le()} * 2;
    const uint16_t function = rec.U16le();
    if (length < 6 || length > bytes.size() - at) {
      return Refuse(error, platform::StrPrintf(
                               "the record at offset %zu runs past the end of the picture", at));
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
      case 0x0201:
        p.dc.background = ColourOf(c.U32le());
        break;
      case 0x0209:
        p.dc.text = ColourOf(c.U32le());
        break;
      case 0x0102:
        p.dc.opaque = c.U16le() == 2;
        break;
      case 0x0106:
        p.dc.winding = c.U16le() == 2;
        break;
      case 0x012E:
        p.dc.align = c.U16le();
        break;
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
      case 0x041B:
      case 0x0418:
        box(v);
        if (c.Ok())
          (function == 0x0418 ? p.Ellipse(v[0], v[1], v[2], v[3])
                              : p.Rectangle(v[0], v[1], v[2], v[3]));
        break;
      case 0x061C: {
        const double rh = I16(c), rw = I16(c);
        box(v);
        if (c.Ok()) p.RoundRect(v[0], v[1], v[2], v[3], rw, rh);
        break;
      }
      case 0x0817:
      case 0x0830:
      case 0x081A: {
        const MetaPoint end = yx(), start = yx();
        box(v);
        if (c.Ok())
          p.Arc(function == 0x0817   ? 0
                : function == 0x0830 ? 1
                                     : 2,
                v[0], v[1], v[2], v[3], start, end);
        break;
      }
      case 0x041F: {
        const uint32_t colour = c.U32le();
        const MetaPoint q = yx();
        if (c.Ok()) p.Pixel(q, ColourOf(colour));
        break;
      }
      case 0x0324:
      case 0x0325: {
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
      case 0x001E:
        p.Save();
        break;
      case 0x0127:
        p.Restore(I16(c));
        break;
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
        if (c.Ok())
          create(PenObject(
              Pen{(style & 0xF) != 5, ColourOf(colour), std::fabs(static_cast<double>(width))}));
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
      case 0x00F7:
      case 0x01F9:
      case 0x0142:
      case 0x06FF:
        create(MakeObject(Object::kOther));
        break;
      default:
        break;
    }
    if (!c.Ok()) {
      return Refuse(error, platform::StrPrintf("the record 0x%04X at offset %zu is damaged: %s",
                                               function, at, c.Error()));
    }
    if (p.too_many) return Refuse(error, "the picture holds too many points");
    at += length;
  }
  return true;
}

}  // namespace segmo::metafile_internal
