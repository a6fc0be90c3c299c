/*
 * Builds small metafiles in memory with the fixture writers, passes them to ReadMetafile and
 * compares the resulting shapes, sizes or refusals with values worked out by hand. Pictures that
 * must be accepted go through Read, while the refusal tests call ReadMetafile themselves to see
 * both the result and the reason. Geometry is mostly checked at 100 dpi, so expected boxes can be
 * compared directly with the coordinates in the records. Each test makes its own bytes, so the
 * tests depend on no order.
 */
#include "panel/doc/metafile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "panel/doc/tests/metafile_fixture.h"

using namespace segmo;
using segmo_test::EmfWriter;
using segmo_test::Rgb;
using segmo_test::WmfWriter;

namespace {

// The span borrows the string's bytes. A temporary passed here lasts until the end of the full
// expression, which is long enough for a call but not for a stored span.
std::span<const uint8_t> Span(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A refusal is recorded as a failure but does not stop the test, so callers assert the shape count
// before indexing.
Metafile Read(const std::string& bytes, int dpi = 100) {
  Metafile m;
  std::string error;
  EXPECT_TRUE(ReadMetafile(Span(bytes), dpi, m, &error)) << error;
  return m;
}

struct Box {
  double l, t, r, b;
};
// Starts inside out so that the first point sets all four sides. A shape without points keeps left
// at 1e9 and right at -1e9, which matches no expected box. Pen width plays no part.
Box BoxOf(const MetaShape& s) {
  Box box{1e9, 1e9, -1e9, -1e9};
  for (const MetaPoint& p : s.points) {
    box = {std::min(box.l, p.x), std::min(box.t, p.y), std::max(box.r, p.x), std::max(box.b, p.y)};
  }
  return box;
}
void ExpectBox(const MetaShape& s, Box want, const char* what) {
  const Box got = BoxOf(s);
  EXPECT_NEAR(got.l, want.l, 0.01) << what;
  EXPECT_NEAR(got.t, want.t, 0.01) << what;
  EXPECT_NEAR(got.r, want.r, 0.01) << what;
  EXPECT_NEAR(got.b, want.b, 0.01) << what;
}

// The high bit marks a stock object of the system rather than a slot in the file's table, so these
// can be selected without being created.
constexpr uint32_t kNullPen = 0x80000008, kNullBrush = 0x80000005;

// The size comes from the frame in hundredths of a millimetre at the
// screen's resolution, and from the box in the file's own units per inch.
TEST(Metafile, SizeFollowsTheHeaderAtTheScreenResolution) {
  // A 40-pixel picture has a frame of 40 x 254 / 10 = 1016 hundredths of a millimetre, or 0.4
  // inch, which is 40 pixels at 100 dpi.
  EXPECT_EQ(Read(EmfWriter(40, 20).Bytes()).width, 40);
  // The frame is 2540 by 1270 hundredths of a millimetre, one inch by half an inch, hence 96 by
  // 48.
  const Metafile at96 = Read(EmfWriter(100, 50).Bytes(), 96);
  EXPECT_EQ(at96.width, 96);
  EXPECT_EQ(at96.height, 48);
  // 2000 units at 1000 per inch are two inches, so 192 pixels at 96 dpi.
  const Metafile wmf = Read(WmfWriter(0, 0, 2000, 1000, 1000).Bytes(), 96);
  EXPECT_EQ(wmf.width, 192);
  EXPECT_EQ(wmf.height, 96);
}

// Each drawing record, with the state it draws in, gives one shape in the
// picture's pixels.
TEST(Metafile, EnhancedRecordsBecomeShapesInPicturePixels) {
  struct Case {
    const char* what;
    EmfWriter picture;
    MetaShape::Kind kind;
    Box box;
    bool fill, stroke;
    MetaColour brush;
  };
  const MetaColour white{255, 255, 255}, red{255, 0, 0};
  // Each row must yield exactly one shape. Points of 16 bits are packed with x in the low half and
  // y in the high half, and 0x40000000 is the float 2.0. The anisotropic row maps 200 window units
  // onto 100 pixels, halving everything. In the metric row 100 units make 10 pixels and rise from
  // the viewport origin at y 40, so the box spans 30 to 40. The saved-state row changes both
  // transform and brush, so restoring has to bring back both.
  Case cases[] = {
      {"rectangle in the default pen and brush", EmfWriter(40, 40).Rec(43, {10, 10, 30, 20}), MetaShape::kArea,
       {10, 10, 30, 20}, true, true, white},
      {"a brush made and chosen",
       EmfWriter(40, 40).Rec(39, {1, 0, Rgb(255, 0, 0), 0}).Rec(37, {1}).Rec(37, {kNullPen}).Rec(43, {1, 2, 3, 4}),
       MetaShape::kArea, {1, 2, 3, 4}, true, false, red},
      {"polyline of 16-bit points", EmfWriter(40, 40).Rec(87, {0, 0, 0, 0, 3, 5 | 6u << 16, 9 | 6u << 16, 9 | 12u << 16}),
       MetaShape::kLines, {5, 6, 9, 12}, false, true, white},
      {"polygon without a brush", EmfWriter(40, 40).Rec(37, {kNullBrush}).Rec(3, {0, 0, 0, 0, 3, 1, 1, 8, 1, 8, 8}),
       MetaShape::kArea, {1, 1, 8, 8}, false, true, white},
      {"window and viewport of the anisotropic mode",
       EmfWriter(40, 40).Rec(17, {8}).Rec(9, {200, 100}).Rec(11, {100, 50}).Rec(43, {0, 0, 200, 100}),
       MetaShape::kArea, {0, 0, 100, 50}, true, true, white},
      {"window origin moves the drawing", EmfWriter(40, 40).Rec(10, {5, 5}).Rec(43, {10, 10, 20, 20}),
       MetaShape::kArea, {5, 5, 15, 15}, true, true, white},
      {"world transform doubling", EmfWriter(40, 40).Rec(35, {0x40000000, 0, 0, 0x40000000, 0, 0}).Rec(43, {1, 1, 5, 5}),
       MetaShape::kArea, {2, 2, 10, 10}, true, true, white},
      {"a state saved and brought back",
       EmfWriter(40, 40).Rec(33, {}).Rec(35, {0x40000000, 0, 0, 0x40000000, 0, 0}).Rec(37, {kNullBrush}).Rec(34,
                                                                                                        {0xFFFFFFFF})
           .Rec(43, {1, 1, 5, 5}),
       MetaShape::kArea, {1, 1, 5, 5}, true, true, white},
      {"ellipse", EmfWriter(40, 40).Rec(42, {4, 6, 24, 16}), MetaShape::kArea, {4, 6, 24, 16}, true, true, white},
      {"rounded rectangle", EmfWriter(40, 40).Rec(44, {2, 2, 22, 12, 6, 4}), MetaShape::kArea, {2, 2, 22, 12}, true,
       true, white},
      {"metric mode turns y upwards", EmfWriter(40, 40).Rec(17, {5}).Rec(12, {0, 40}).Rec(43, {0, 0, 100, 100}),
       MetaShape::kArea, {0, 30, 10, 40}, true, true, white},
      {"a filled path", EmfWriter(40, 40).Rec(59, {}).Rec(27, {2, 2}).Rec(54, {12, 2}).Rec(54, {12, 9}).Rec(61, {})
           .Rec(60, {}).Rec(62, {0, 0, 0, 0}),
       MetaShape::kArea, {2, 2, 12, 9}, true, false, white},
  };
  for (Case& c : cases) {
    const Metafile m = Read(c.picture.Bytes());
    // An assertion, because shapes[0] is read next; it ends the whole test, including the rows
    // still to come.
    ASSERT_EQ(m.shapes.size(), 1u) << c.what;
    const MetaShape& s = m.shapes[0];
    EXPECT_EQ(s.kind, c.kind) << c.what;
    ExpectBox(s, c.box, c.what);
    EXPECT_EQ(s.fill, c.fill) << c.what;
    EXPECT_EQ(s.stroke, c.stroke) << c.what;
    // Rows without a fill carry white only as a filler, so their brush is not compared.
    if (c.fill) {
      EXPECT_EQ(s.brush, c.brush) << c.what;
    }
    // The figures hold point counts, and their sum must use up the point list exactly for the
    // points to be divisible into outlines.
    size_t sum = 0;
    for (uint32_t n : s.figures) sum += n;
    EXPECT_EQ(sum, s.points.size()) << c.what;
  }
}

TEST(Metafile, PolyPolygonKeepsItsFiguresAndTheFillRule) {
  // After four words of bounds come two polygons, seven points in all, the counts 3 and 4, and
  // then the seven x, y pairs. The fill mode is set first because a shape takes the state in force
  // when its record is read.
  const Metafile m = Read(EmfWriter(40, 40)
                              .Rec(19, {2})
                              .Rec(8, {0, 0, 0, 0, 2, 7, 3, 4, 0, 0, 0, 10, 10, 10, 1, 1, 1, 2, 2, 2, 2, 1})
                              .Bytes());
  ASSERT_EQ(m.shapes.size(), 1u);
  EXPECT_EQ(m.shapes[0].figures, (std::vector<uint32_t>{3, 4}));
  EXPECT_TRUE(m.shapes[0].winding);
}

TEST(Metafile, TextTakesTheFontColourAndAlignment) {
  // The font is created in slot 2 and then selected, and colour, background mode and alignment are
  // all set before the text that uses them.
  const Metafile m = Read(EmfWriter(60, 40)
                              .Font(2, -12, "Liberation Sans", 900)
                              .Rec(37, {2})
                              .Rec(24, {Rgb(0, 0, 255)})
                              .Rec(18, {1})
                              .Rec(22, {6 | 24})
                              .Text(30, 20, "8.8")
                              .Bytes());
  ASSERT_EQ(m.shapes.size(), 1u);
  const MetaShape& s = m.shapes[0];
  EXPECT_EQ(s.kind, MetaShape::kText);
  EXPECT_EQ(s.text, "8.8");
  EXPECT_EQ(s.face, "Liberation Sans");
  // The height is given as -12; the shape holds its magnitude.
  EXPECT_NEAR(s.font_height, 12, 0.01);
  // Escapement counts tenths of a degree, so 900 is 90 degrees.
  EXPECT_NEAR(s.angle, 90, 0.01);
  EXPECT_EQ(s.text_colour, (MetaColour{0, 0, 255}));
  EXPECT_EQ(s.halign, MetaShape::kCentre);
  EXPECT_EQ(s.valign, MetaShape::kBaseline);
  EXPECT_FALSE(s.opaque);
  EXPECT_NEAR(s.points[0].x, 30, 0.01);
  EXPECT_NEAR(s.points[0].y, 20, 0.01);
}

// Bitmaps of each depth give their source box as rows from the top,
// stretched over the destination in the picture's pixels.
TEST(Metafile, BitmapsGiveTheirSourceBoxFromTheTop) {
  // 2 x 2 pixels: red, green above blue, white (24 bits, rows from the bottom).
  const std::string bits24("\xFF\x00\x00" "\xFF\xFF\xFF" "\x00\x00" "\x00\x00\xFF" "\x00\xFF\x00" "\x00\x00", 16);
  // The expected pixels are red, green, blue per pixel, whereas the bitmaps store blue first. A
  // 24-bit row of two pixels takes 6 bytes and is padded to 8. The lengths are passed explicitly
  // because the literals contain zero bytes.
  const std::string rgbw("\xFF\x00\x00" "\x00\xFF\x00" "\x00\x00\xFF" "\xFF\xFF\xFF", 12);
  // The same in 32 bits with rows from the top; and 1 bit from a table of
  // red and blue, bits 01 in the bottom row and 10 in the top one.
  const std::string bits32("\x00\x00\xFF\x00" "\x00\xFF\x00\x00" "\xFF\x00\x00\x00" "\xFF\xFF\xFF\x00", 16);
  const std::string palette("\x00\x00\xFF\x00" "\xFF\x00\x00\x00", 8);
  // The highest bit is the leftmost pixel and each row fills four bytes. 0x80 on top reads entries
  // 1, 0, so blue then red; 0x40 below reads 0, 1, so red then blue.
  const std::string bits1("\x40\0\0\0" "\x80\0\0\0", 8);
  // The source box counts rows from the top: (1, 1) is the white pixel at the lower right. Counted
  // from the bottom it would be the green one.
  struct Case {
    const char* what;
    std::string info, bits;
    int32_t sx, sy, sw, sh;
    std::string rgb;
  } cases[] = {
      {"24 bits", EmfWriter::DibHeader(2, 2, 24), bits24, 0, 0, 2, 2, rgbw},
      {"32 bits from the top", EmfWriter::DibHeader(2, -2, 32), bits32, 0, 0, 2, 2, rgbw},
      {"a source box of one pixel", EmfWriter::DibHeader(2, 2, 24), bits24, 1, 1, 1, 1, "\xFF\xFF\xFF"},
      {"1 bit and its table", EmfWriter::DibHeader(2, 2, 1, palette), bits1, 0, 0, 2, 2,
       std::string("\x00\x00\xFF" "\xFF\x00\x00" "\xFF\x00\x00" "\x00\x00\xFF", 12)},
  };
  for (const Case& c : cases) {
    const Metafile m = Read(EmfWriter(40, 40).Bitmap(10, 10, 20, -20, c.info, c.bits, c.sx, c.sy, c.sw, c.sh).Bytes());
    ASSERT_EQ(m.shapes.size(), 1u) << c.what;
    const MetaShape& s = m.shapes[0];
    EXPECT_EQ(s.kind, MetaShape::kImage) << c.what;
    EXPECT_EQ(s.image_width, c.sw) << c.what;
    EXPECT_EQ(s.rgb, c.rgb) << c.what;
    ASSERT_EQ(s.points.size(), 2u);
    // The second point is the destination corner opposite the origin: 10 + 20 = 30 across and 10 -
    // 20 = -10 down.
    EXPECT_NEAR(s.points[1].x, 30, 0.01) << c.what;
    EXPECT_NEAR(s.points[1].y, -10, 0.01) << c.what << ": a negative height mirrors";
  }
  // A source box past the bitmap, and bits cut short, are refused.
  for (const std::string& bad :
       {EmfWriter(40, 40).Bitmap(0, 0, 4, 4, EmfWriter::DibHeader(2, 2, 24), bits24, 1, 1, 2, 1).Bytes(),
        EmfWriter(40, 40).Bitmap(0, 0, 4, 4, EmfWriter::DibHeader(2, 2, 24), bits24.substr(0, 12), 0, 0, 2, 2).Bytes(),
        EmfWriter(40, 40).Bitmap(0, 0, 4, 4, EmfWriter::DibHeader(2, 2, 16), bits24, 0, 0, 2, 2).Bytes()}) {
    Metafile m;
    std::string error;
    EXPECT_FALSE(ReadMetafile(Span(bad), 100, m, &error));
    // The reason must speak of the bitmap, so a refusal on other grounds does not pass. The third
    // picture has bits enough for its size and is refused for its depth of 16.
    EXPECT_NE(error.find("bitmap"), std::string::npos) << error;
  }
}

// The window of a Windows metafile is mapped onto the picture, and a new
// object takes the lowest free slot of the table.
TEST(Metafile, PlaceableRecordsMapTheirWindowAndReuseFreedSlots) {
  // 400 by 200 units at 1000 per inch make 40 by 20 pixels, ten units to a pixel, so the
  // rectangle's 100 to 300 becomes 10 to 30. The later extent of 200 by 100 halves that to five
  // units, and the ellipse covers the whole picture.
  const Metafile m = Read(WmfWriter(0, 0, 400, 200, 1000)
                              .Rec(0x02FC, {0, 0x00FF, 0, 0})  // red brush: slot 0
                              .Rec(0x02FC, {0, 0xFF00, 0, 0})  // green brush: slot 1
                              .Rec(0x01F0, {0})                // slot 0 free again
                              .Rec(0x02FC, {0, 0, 0x00FF, 0})  // blue brush: slot 0
                              .Rec(0x012D, {0})
                              .Rec(0x041B, {150, 300, 50, 100})  // bottom, right, top, left
                              .Rec(0x020C, {100, 200})           // window extent y, x
                              .Rec(0x0418, {100, 200, 0, 0})
                              .Bytes());
  ASSERT_EQ(m.width, 40);
  ASSERT_EQ(m.shapes.size(), 2u);
  ExpectBox(m.shapes[0], {10, 5, 30, 15}, "rectangle");
  // Blue shows that the third brush went into the freed slot 0, the one selected afterwards.
  EXPECT_EQ(m.shapes[0].brush, (MetaColour{0, 0, 255}));
  ExpectBox(m.shapes[1], {0, 0, 40, 20}, "ellipse over the new window");
}

// Malformed pictures are refused with a reason, at every length they can
// be cut to; only the whole file reads.
TEST(Metafile, RefusesEveryCutOfAPicture) {
  const std::string emf = EmfWriter(40, 20).Rec(39, {1, 0, 0xFF, 0}).Rec(37, {1}).Text(1, 1, "ab").Rec(42, {1, 1, 9, 9}).Bytes();
  const std::string wmf = WmfWriter(0, 0, 400, 200, 1000).Rec(0x041B, {150, 300, 50, 100}).Rec(0x0521, {2, 0x6261, 3, 4}).Bytes();
  for (const std::string* file : {&emf, &wmf}) {
    for (size_t n = 0; n < file->size(); ++n) {
      Metafile m;
      std::string error;
      EXPECT_FALSE(ReadMetafile(Span(file->substr(0, n)), 100, m, &error)) << n;
      EXPECT_FALSE(error.empty()) << n;
      // Holds even for cuts that come after a complete drawing record: a refused picture hands
      // over no partial list.
      EXPECT_TRUE(m.shapes.empty()) << n;
    }
    // Guards the loop above, which would also pass if the uncut pictures were refused.
    EXPECT_FALSE(Read(*file).shapes.empty());
  }
}

TEST(Metafile, RefusesDamagedHeadersAndRecords) {
  // Works on a copy, so the good picture serves every row. In it, offset 72 is the device width
  // and 32 the frame's right side. The first record starts at 88, which puts its size at 92 and
  // its point count at 112.
  auto patched = [](std::string s, size_t at, uint32_t v) {
    std::memcpy(&s[at], &v, 4);
    return s;
  };
  const std::string good = EmfWriter(40, 20).Rec(3, {0, 0, 0, 0, 2, 1, 1, 5, 5}).Bytes();
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"not a picture", "BM not a metafile at all, a bitmap", "not a metafile"},
      {"no reference device", patched(good, 72, 0), "reference device"},
      {"a frame without width", patched(good, 32, 0), "no size"},
      {"a frame beyond the limits", patched(good, 32, 0x7FFFFFFF), "too large"},
      {"a record shorter than its head", patched(good, 92, 4), "runs past"},
      {"a record longer than the file", patched(good, 92, 0x10000), "runs past"},
      {"more points than the record holds", patched(good, 112, 1000), "damaged"},
      {"a Windows metafile without its size",
       std::string("\x01\x00\x09\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 18),
       "no placeable header"},
      {"a placeable one without units", [] {
         // Clears the units field alone and leaves the checksum as it was; the units are still the
         // expected reason.
         std::string w = WmfWriter(0, 0, 10, 10, 1000).Bytes();
         w[14] = w[15] = 0;
         return w;
       }(), "units per inch"},
  };
  for (const Case& c : cases) {
    Metafile m;
    std::string error;
    EXPECT_FALSE(ReadMetafile(Span(c.bytes), 100, m, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // Text whose string lies outside its record.
  std::string text = EmfWriter(40, 20).Text(1, 1, "abc").Bytes();
  // Skips the 88-byte header, the record's 8-byte head and 40 bytes of body to reach the string
  // offset, normally 76.
  text = patched(text, 88 + 8 + 40, 4000);
  Metafile m;
  std::string error;
  EXPECT_FALSE(ReadMetafile(Span(text), 100, m, &error));
  EXPECT_NE(error.find("outside its record"), std::string::npos) << error;
}

// Mappings that overflow draw nothing rather than shapes at no place.
TEST(Metafile, ShapesBeyondAnyPlaceAreLeftOut) {
  const uint32_t huge = 0x7F000000;  // about 1.7e38
  EmfWriter w(40, 40);
  w.Rec(35, {huge, 0, 0, huge, 0, 0});
  // Ten factors of 2 to the 127th give 2 to the 1270th, beyond even a double, so the overflow does
  // not depend on the reader using floats.
  for (int i = 0; i < 9; ++i) w.Rec(36, {huge, 0, 0, huge, 0, 0, 2});
  w.Rec(43, {1, 1, 5, 5}).Rec(42, {1, 1, 0x7FFFFFFF, 0x7FFFFFFF}).Text(1, 1, "x").Rec(15, {1, 1, 0});
  // Resets the transform and repeats the first rectangle, showing that reading goes on after the
  // dropped shapes and that the overflow does not linger.
  w.Rec(36, {0, 0, 0, 0, 0, 0, 1}).Rec(43, {1, 1, 5, 5});
  const Metafile m = Read(w.Bytes());
  ASSERT_EQ(m.shapes.size(), 1u);
  ExpectBox(m.shapes[0], {1, 1, 5, 5}, "after the transform is reset");
}

TEST(Metafile, SniffsTheKindFromTheBytesAlone) {
  EXPECT_EQ(SniffMetafile(Span(EmfWriter(4, 4).Bytes())), MetafileKind::kEnhanced);
  EXPECT_EQ(SniffMetafile(Span(WmfWriter(0, 0, 4, 4, 96).Bytes())), MetafileKind::kPlaceable);
  // Four bytes are enough to name the kind. Recognition does not mean acceptance: ReadMetafile
  // refuses a Windows metafile without the placeable header.
  EXPECT_EQ(SniffMetafile(Span(std::string("\x02\x00\x09\x00", 4))), MetafileKind::kPlain);
  EXPECT_EQ(SniffMetafile(Span(std::string("BM\x10\x00\x00\x00", 6))), MetafileKind::kNone);
  EXPECT_EQ(SniffMetafile(Span(std::string("\x01", 1))), MetafileKind::kNone);
}

}  // namespace
