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

namespace {

// One record being played: its body at the cursor `c`, after its size and
// function.
struct Record {
  Player& p;
  formats::ByteCursor& c;
  // Kept for the handlers that serve several records and tell them apart by this number.
  uint16_t function;

  // A point, stored y first.
  MetaPoint YX() const {
    // Declarators are evaluated left to right, so y takes the first word and x the second;
    // swapping them would transpose the point.
    const double y = I16(c), x = I16(c);
    return {x, y};
  }
  // A box, stored bottom, right, top, left.
  void Box(double v[4]) const {
    // Filled from the back, so v ends as left, top, right, bottom, the order that Rectangle and
    // Ellipse take.
    v[3] = I16(c);
    v[2] = I16(c);
    v[1] = I16(c);
    v[0] = I16(c);
  }
  // A new object takes the lowest free slot of the table.
  void Create(const Object& o) const {
    // Select and delete records name an object by its slot, so the search must start at slot 0:
    // with slots 0 and 2 taken, a new object becomes number 1. When no slot is free, the object is
    // not stored.
    for (Object& slot : p.objects) {
      if (slot.kind == Object::kFree) {
        slot = o;
        return;
      }
    }
  }
};
using PlayRecord = void (*)(const Record&);

// The cursor is not checked here, because PlayPlaceable tests it after the handler returns and
// refuses the picture if the body was too short.
void PlayBackColour(const Record& r) { r.p.dc.background = ColourOf(r.c.U32le()); }
void PlayTextColour(const Record& r) { r.p.dc.text = ColourOf(r.c.U32le()); }
void PlayBackMode(const Record& r) { r.p.dc.opaque = r.c.U16le() == 2; }
void PlayFillMode(const Record& r) { r.p.dc.winding = r.c.U16le() == 2; }
void PlayTextAlign(const Record& r) { r.p.dc.align = r.c.U16le(); }

void PlayWindowOrg(const Record& r) {
  const MetaPoint o = r.YX();
  if (r.c.Ok()) r.p.dc.window_org = o;
}

void PlayWindowExt(const Record& r) {
  const MetaPoint e = r.YX();
  // A zero extent gives no usable scale, so the window set before stays in force.
  if (r.c.Ok() && e.x != 0 && e.y != 0) r.p.dc.window_ext = e;
}

void PlayMoveTo(const Record& r) {
  const MetaPoint q = r.YX();
  if (r.c.Ok()) r.p.MoveTo(q);
}

void PlayLineTo(const Record& r) {
  const MetaPoint q = r.YX();
  // The line starts at the current position, which LinesTo then moves to q.
  if (r.c.Ok()) r.p.LinesTo({q});
}

void PlayEllipseOrRectangle(const Record& r) {
  double v[4];
  r.Box(v);
  if (!r.c.Ok()) return;
  if (r.function == 0x0418)
    r.p.Ellipse(v[0], v[1], v[2], v[3]);
  else
    r.p.Rectangle(v[0], v[1], v[2], v[3]);
}

void PlayRoundRect(const Record& r) {
  // The corner's height is stored before its width, and both before the box.
  const double rh = I16(r.c), rw = I16(r.c);
  double v[4];
  r.Box(v);
  if (r.c.Ok()) r.p.RoundRect(v[0], v[1], v[2], v[3], rw, rh);
}

// Arc, pie and chord.
void PlayArc(const Record& r) {
  const MetaPoint end = r.YX(), start = r.YX();
  double v[4];
  r.Box(v);
  if (!r.c.Ok()) return;
  // Kind 0 is an open arc, 1 a chord and 2 a pie, which is the remaining function 0x081A.
  // Player::Arc fills the last two.
  const int kind = r.function == 0x0817 ? 0 : r.function == 0x0830 ? 1 : 2;
  r.p.Arc(kind, v[0], v[1], v[2], v[3], start, end);
}

void PlaySetPixel(const Record& r) {
  const uint32_t colour = r.c.U32le();
  const MetaPoint q = r.YX();
  if (r.c.Ok()) r.p.Pixel(q, ColourOf(colour));
}

// Polygon (0x0324) and polyline.
void PlayPoly(const Record& r) {
  // The count is read while the arguments are evaluated, so the cursor stands at the first point
  // when ReadPoints begins.
  const Figure pts = ReadPoints(r.c, r.c.U16le(), true);
  if (r.c.Ok()) r.p.Draw({pts}, r.function == 0x0324);
}

void PlayPolyPolygon(const Record& r) {
  formats::ByteCursor& c = r.c;
  const uint16_t polys = c.U16le();
  // The count comes from the file, so it is checked at two bytes an entry before it sizes the
  // vector.
  if (!c.CheckCount(polys, 2)) return;
  std::vector<uint16_t> counts(polys);
  // All the counts come before the first point, so they need a pass of their own.
  for (uint16_t& n : counts) n = c.U16le();
  std::vector<Figure> figures;
  for (uint16_t n : counts) figures.push_back(ReadPoints(c, n, true));
  // One Draw call keeps the figures in a single shape, so the fill mode can leave holes where they
  // overlap.
  if (c.Ok()) r.p.Draw(figures, true);
}

void PlayTextOut(const Record& r) {  // META_TEXTOUT
  const uint16_t n = r.c.U16le();
  const auto s = r.c.Bytes(n);
  // Text is padded to a whole 16-bit word: 5 characters are followed by one spare byte, 4 by none.
  r.c.Skip(n & 1);
  const MetaPoint q = r.YX();
  if (r.c.Ok()) r.p.Text(q, Latin1Text(s), 0, nullptr);
}

void PlayExtTextOut(const Record& r) {  // META_EXTTEXTOUT
  formats::ByteCursor& c = r.c;
  const MetaPoint q = r.YX();
  const uint16_t n = c.U16le(), options = c.U16le();
  double v[4];
  bool has_box = false;
  // The box is present only when bit 2 or bit 4 is set, and it is stored left side first, unlike
  // the one Record::Box reads.
  if (options & 6) {
    for (double& e : v) e = I16(c);
    has_box = true;
  }
  const auto s = c.Bytes(n);
  if (c.Ok()) r.p.Text(q, Latin1Text(s), options, has_box ? v : nullptr);
}

void PlaySave(const Record& r) { r.p.Save(); }
void PlayRestore(const Record& r) { r.p.Restore(I16(r.c)); }

void PlaySelectObject(const Record& r) {
  const uint16_t index = r.c.U16le();
  // Selecting a free slot or a kOther object is harmless: Select matches neither kind and leaves
  // the state alone.
  if (r.c.Ok() && index < r.p.objects.size()) r.p.Select(r.p.objects[index]);
}

void PlayDeleteObject(const Record& r) {
  const uint16_t index = r.c.U16le();
  // Emptying the slot lets Create reuse it. Select has copied the pen, brush or font into dc, so a
  // deleted object that is still selected goes on drawing.
  if (r.c.Ok() && index < r.p.objects.size()) r.p.objects[index] = Object{};
}

void PlayCreatePen(const Record& r) {  // META_CREATEPENINDIRECT
  formats::ByteCursor& c = r.c;
  const uint16_t style = c.U16le();
  const int16_t width = I16(c);
  // The width is stored as a point, of which only x counts.
  c.Skip(2);
  const uint32_t colour = c.U32le();
  // Style 5 in the low four bits is the null pen. It still takes a slot, and selecting it turns
  // outlines off.
  if (c.Ok())
    r.Create(
        PenObject(Pen{(style & 0xF) != 5, ColourOf(colour), std::fabs(static_cast<double>(width))}));
}

void PlayCreateBrush(const Record& r) {  // META_CREATEBRUSHINDIRECT
  const uint16_t style = r.c.U16le();
  const uint32_t colour = r.c.U32le();
  // Style 1 is the hollow brush, which fills nothing; the other styles fill with the plain colour.
  if (r.c.Ok()) r.Create(BrushObject(Brush{style != 1, ColourOf(colour)}));
}

void PlayCreateFont(const Record& r) {  // META_CREATEFONTINDIRECT
  formats::ByteCursor& c = r.c;
  Font f;
  f.height = I16(c);
  I16(c);
  // Stored in tenths of a degree, so 900 becomes 90.
  f.escapement = I16(c) / 10.0;
  I16(c);
  f.weight = std::clamp<int>(I16(c), 0, 1000);
  f.italic = c.U8() != 0;
  c.Skip(7);
  if (!c.Ok()) return;
  // The face name may be cut short by the end of the record. Taking no more than what remains
  // keeps the cursor from failing.
  f.face = Latin1Text(c.Bytes(std::min<size_t>(c.Remaining(), 32)));
  Object o = MakeObject(Object::kFont);
  o.font = std::move(f);
  r.Create(o);
}

// Palettes, pattern brushes and regions take a slot too.
void PlayOtherObject(const Record& r) { r.Create(MakeObject(Object::kOther)); }

// The records that change the picture, by their functions; every other
// record is passed over.
struct RecordRow {
  uint16_t function;
  PlayRecord play;
};
constexpr RecordRow kRecordRows[] = {
    {0x0201, PlayBackColour},   {0x0209, PlayTextColour},
    {0x0102, PlayBackMode},     {0x0106, PlayFillMode},
    {0x012E, PlayTextAlign},    {0x020B, PlayWindowOrg},
    {0x020C, PlayWindowExt},    {0x0214, PlayMoveTo},
    {0x0213, PlayLineTo},       {0x041B, PlayEllipseOrRectangle},
    {0x0418, PlayEllipseOrRectangle}, {0x061C, PlayRoundRect},
    {0x0817, PlayArc},          {0x0830, PlayArc},
    {0x081A, PlayArc},          {0x041F, PlaySetPixel},
    {0x0324, PlayPoly},         {0x0325, PlayPoly},
    {0x0538, PlayPolyPolygon},  {0x0521, PlayTextOut},
    {0x0A32, PlayExtTextOut},   {0x001E, PlaySave},
    {0x0127, PlayRestore},      {0x012D, PlaySelectObject},
    {0x01F0, PlayDeleteObject}, {0x02FA, PlayCreatePen},
    {0x02FC, PlayCreateBrush},  {0x02FB, PlayCreateFont},
    {0x00F7, PlayOtherObject},  {0x01F9, PlayOtherObject},
    {0x0142, PlayOtherObject},  {0x06FF, PlayOtherObject},
};

PlayRecord PlayerOf(uint16_t function) {
  for (const RecordRow& row : kRecordRows) {
    if (row.function == function) return row.play;
  }
  return nullptr;
}

constexpr uint16_t kMetaEof = 0;

// The placeable header's box and units per inch give the picture's size
// and the first window; false with `error` for a damaged header.
bool PlayHeader(std::span<const uint8_t> bytes, int dpi, Metafile& out, Player& p, size_t& first,
                std::string* error) {
  formats::ByteCursor head(bytes);
  head.Skip(6);  // key, handle
  const int16_t l = I16(head), t = I16(head), r = I16(head), b = I16(head);
  const uint16_t inch = head.U16le();
  head.Skip(6);  // reserved, checksum
  const uint16_t type = head.U16le(), header_words = head.U16le();
  head.Skip(6);  // version, size
  const uint16_t objects = head.U16le();
  head.Skip(6);
  // The fixed header is 9 words, or 18 bytes, and the records are expected straight after it.
  if (!head.Ok() || (type != 1 && type != 2) || header_words != 9) {
    return Refuse(error, "the Windows metafile's header is damaged");
  }
  if (inch == 0) return Refuse(error, "the Windows metafile gives no units per inch");
  const double w = static_cast<double>(r) - l, h = static_cast<double>(b) - t;
  if (!SizeFromHeader(w, h, dpi, inch, out, error)) return false;

  // Makes Player::ToPicture use the plain window mapping.
  p.enhanced = false;
  // The table gets its full size here and Create does not enlarge it.
  p.objects.resize(objects);
  // Until a window record changes it, the header's box is the window and fills the picture.
  p.dc.window_org = {static_cast<double>(l), static_cast<double>(t)};
  p.dc.window_ext = {w, h};
  first = head.Offset();
  return true;
}

}  // namespace

bool PlayPlaceable(std::span<const uint8_t> bytes, int dpi, Metafile& out, std::string* error) {
  Player p(out);
  size_t at = 0;
  if (!PlayHeader(bytes, dpi, out, p, at, error)) return false;
  while (true) {
    // The length check below keeps `at` within the picture, so this subtraction cannot wrap.
    if (bytes.size() - at < 6) {
      return Refuse(
          error, platform::StrPrintf("the picture ends at offset %zu without its end record", at));
    }
    formats::ByteCursor rec(bytes.data() + at, bytes.size() - at);
    // Sizes count 16-bit words, so 3 means 6 bytes, a record with no body. Widening first keeps
    // the doubling from overflowing.
    const uint64_t length = uint64_t{rec.U32le()} * 2;
    const uint16_t function = rec.U16le();
    // The lower limit also ensures that the loop moves forward and that length - 6 does not wrap.
    if (length < 6 || length > bytes.size() - at) {
      return Refuse(error, platform::StrPrintf(
                               "the record at offset %zu runs past the end of the picture", at));
    }
    // Bounded to this record's body, so a handler cannot read into the next record.
    formats::ByteCursor c(bytes.data() + at + 6, length - 6);
    if (function == kMetaEof) break;
    if (const PlayRecord play = PlayerOf(function)) play(Record{p, c, function});
    if (!c.Ok()) {
      return Refuse(error, platform::StrPrintf("the record 0x%04X at offset %zu is damaged: %s",
                                               function, at, c.Error()));
    }
    if (p.too_many) return Refuse(error, "the picture holds too many points");
    // Advances by the stated length, not by what the handler read, so unread trailing fields are
    // passed over.
    at += length;
  }
  return true;
}

}  // namespace segmo::metafile_internal
