// Vector pictures made by hand, drawn through the toolkit on a private Xvfb
// display in this process: the pixels of each shape, the document cutting
// the drawn picture into elements, and damaged files refused. The drawn
// pictures are kept as PNG artefacts.
#include "panel/app/picture_loader.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <cmath>
#include <memory>

#include "panel/doc/tests/doc_fixture.h"
#include "panel/doc/tests/metafile_fixture.h"
#include "testing/gui/in_process_toolkit.h"
#include "testing/temp_folder.h"

namespace {

using segmo::Bgr;
using segmo::Picture;
using segmo_test::EmfWriter;
using segmo_test::Rgb;
using segmo_test::WmfWriter;

// The toolkit on a display of this process's own, for all its tests.
class Toolkit : public ::testing::Environment {
 public:
  void SetUp() override {
    toolkit_ = std::make_unique<testing_gui::InProcessToolkit>(temp_.Path(), "picture-loader-test");
    ASSERT_TRUE(toolkit_->Ok()) << toolkit_->Error();
    wxInitAllImageHandlers();
  }
  void TearDown() override { toolkit_.reset(); }

 private:
  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::InProcessToolkit> toolkit_;
};
const auto* const g_toolkit = ::testing::AddGlobalTestEnvironment(new Toolkit);

void SaveArtefact(const Picture& p, const std::string& name) {
  wxImage image(p.width, p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const Bgr c = p.At(x, y);
      image.SetRGB(x, y, c.r, c.g, c.b);
    }
  }
  image.SaveFile(wxString::FromUTF8(testing_gui::ArtefactPath(name)), wxBITMAP_TYPE_PNG);
}

constexpr Bgr kWhite{255, 255, 255}, kRed{0, 0, 255}, kBlue{255, 0, 0}, kGreen{0, 128, 0};
constexpr uint32_t kNullPen = 0x80000008;

// Three separate shapes in three colours with no outline, on white.
std::string ThreeShapes() {
  return EmfWriter(60, 40)
      .Rec(37, {kNullPen})
      .Rec(39, {1, 0, Rgb(255, 0, 0), 0})
      .Rec(37, {1})
      .Rec(43, {10, 10, 30, 20})
      .Rec(39, {2, 0, Rgb(0, 0, 255), 0})
      .Rec(37, {2})
      .Rec(42, {36, 4, 56, 24})
      .Rec(39, {3, 0, Rgb(0, 128, 0), 0})
      .Rec(37, {3})
      .Rec(3, {0, 0, 0, 0, 3, 4, 28, 24, 28, 4, 38})
      .Bytes();
}

TEST(PictureDrawing, ShapesFillTheirPixelsExactlyOnWhite) {
  testing_support::TempFolder t;
  Picture p;
  std::string message;
  ASSERT_TRUE(segmo::LoadPicturePixels(t.Write("shapes.emf", ThreeShapes()), p, message)) << message;
  SaveArtefact(p, "shapes.png");
  // The size at the screen's resolution; the picture is 60 x 40 pixels at 100.
  const double k = wxGetDisplayPPI().y / 100.0;
  ASSERT_EQ(p.width, std::lround(60 * k));
  ASSERT_EQ(p.height, std::lround(40 * k));
  auto at = [&](double x, double y) { return p.At(static_cast<int>(x * k), static_cast<int>(y * k)); };
  EXPECT_EQ(at(20, 15), kRed);
  EXPECT_EQ(at(46, 14), kBlue);
  EXPECT_EQ(at(12, 32), kGreen);
  EXPECT_EQ(p.At(p.width - 1, 0), kWhite);
  EXPECT_EQ(at(2, 2), kWhite);
  // Without smoothing every pixel is one of the four colours.
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const Bgr c = p.At(x, y);
      EXPECT_TRUE(c == kWhite || c == kRed || c == kBlue || c == kGreen) << x << "," << y;
    }
  }
}

TEST(PictureDrawing, TheDocumentCutsADrawnPictureIntoItsShapes) {
  testing_support::TempFolder t;
  Picture p;
  std::string message;
  ASSERT_TRUE(segmo::LoadPicturePixels(t.Write("shapes.emf", ThreeShapes()), p, message)) << message;
  const paneldb::CPanelDatabase db = segmo_test::TestDatabase();
  segmo::CSegmoDoc doc(db);
  ASSERT_TRUE(doc.NewPanelLayout(db.FindChip("VFD4X7")));
  ASSERT_TRUE(doc.ApplyDefinitionPicture(p, &message)) << message;
  EXPECT_EQ(doc.element_count, 3);
  EXPECT_EQ(doc.width, p.width);
}

TEST(PictureDrawing, PlaceablePicturesAndTextAreDrawn) {
  testing_support::TempFolder t;
  // 400 x 200 units at 1000 an inch, with a black rectangle outline and a
  // line of text in red.
  const std::string wmf = WmfWriter(0, 0, 400, 200, 1000)
                              .Rec(0x02FC, {1, 0, 0, 0})  // hollow brush: slot 0
                              .Rec(0x012D, {0})
                              .Rec(0x041B, {190, 390, 10, 10})
                              .Rec(0x0209, {0x00FF, 0})  // text colour red
                              .Rec(0x0102, {1})          // transparent
                              .Rec(0x02FB, {-120, 0, 0, 0, 700, 0, 0, 0, 0, 'L' | 'i' << 8, 'b' | 'e' << 8,
                                            'r' | 'a' << 8, 't' | 'i' << 8, 'o' | 'n' << 8, ' ' | 'S' << 8,
                                            'a' | 'n' << 8, 's'})
                              .Rec(0x012D, {1})
                              .Rec(0x0521, {2, '8' | '8' << 8, 40, 60})
                              .Bytes();
  Picture p;
  std::string message;
  ASSERT_TRUE(segmo::LoadPicturePixels(t.Write("panel.wmf", wmf), p, message)) << message;
  SaveArtefact(p, "placeable.png");
  const double k = wxGetDisplayPPI().y / 1000.0;
  ASSERT_EQ(p.width, std::lround(400 * k));
  ASSERT_EQ(p.height, std::lround(200 * k));
  // Each side of the outline on the pixels nearest its place.
  const auto near = [](double v) { return static_cast<int>(std::lround(v)); };
  const int left = near(10 * p.width / 400.0), right = near(390 * p.width / 400.0);
  const int top = near(10 * p.height / 200.0), bottom = near(190 * p.height / 200.0);
  EXPECT_EQ(p.At(left, p.height / 2), (Bgr{0, 0, 0})) << "left side";
  EXPECT_EQ(p.At(right, p.height / 2), (Bgr{0, 0, 0})) << "right side";
  EXPECT_EQ(p.At(p.width / 2, top), (Bgr{0, 0, 0})) << "top side";
  EXPECT_EQ(p.At(p.width / 2, bottom), (Bgr{0, 0, 0})) << "bottom side";
  EXPECT_EQ(p.At(p.width * 3 / 4, p.height / 2), kWhite) << "inside, with a hollow brush";
  int red = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) red += p.At(x, y).r > 128 && p.At(x, y).g < 100;
  }
  EXPECT_GT(red, 5) << "the text's strokes";
}

// A bitmap in the picture is stretched pixel for pixel, without smoothing.
TEST(PictureDrawing, BitmapsAreStretchedWithoutSmoothing) {
  testing_support::TempFolder t;
  // Red, green above blue, white; rows from the bottom.
  const std::string bits("\xFF\x00\x00" "\xFF\xFF\xFF" "\x00\x00" "\x00\x00\xFF" "\x00\xFF\x00" "\x00\x00", 16);
  const std::string emf =
      EmfWriter(50, 50).Bitmap(10, 10, 30, 30, EmfWriter::DibHeader(2, 2, 24), bits, 0, 0, 2, 2).Bytes();
  Picture p;
  std::string message;
  ASSERT_TRUE(segmo::LoadPicturePixels(t.Write("bitmap.emf", emf), p, message)) << message;
  SaveArtefact(p, "bitmap.png");
  const double k = wxGetDisplayPPI().y / 100.0;
  auto at = [&](double x, double y) { return p.At(static_cast<int>(x * k), static_cast<int>(y * k)); };
  EXPECT_EQ(at(14, 14), kRed);
  EXPECT_EQ(at(36, 14), (Bgr{0, 255, 0}));
  EXPECT_EQ(at(14, 36), kBlue);
  EXPECT_EQ(at(36, 36), kWhite);
  EXPECT_EQ(at(5, 5), kWhite);
  // The quarters meet without blended pixels.
  for (int x = static_cast<int>(11 * k); x < static_cast<int>(39 * k); ++x) {
    const Bgr c = p.At(x, static_cast<int>(20 * k));
    EXPECT_TRUE(c == kRed || c == (Bgr{0, 255, 0})) << x;
  }
}

TEST(PictureDrawing, DamagedPicturesAreRefusedWithTheirReason) {
  testing_support::TempFolder t;
  const std::string whole = ThreeShapes();
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"cut in a record", whole.substr(0, whole.size() - 30), "runs past"},
      {"cut before its end record", whole.substr(0, whole.size() - 20), "without its end record"},
      {"no placeable header", std::string("\x01\x00\x09\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 18),
       "size is unknown"},
  };
  for (const Case& c : cases) {
    Picture p;
    std::string message;
    EXPECT_FALSE(segmo::LoadPicturePixels(t.Write("bad.emf", c.bytes), p, message)) << c.what;
    EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
  }
  Picture p;
  std::string message;
  EXPECT_FALSE(segmo::LoadPicturePixels(t.File("missing.emf"), p, message));
  EXPECT_EQ(message, "Bitmap file open error!");
}

}  // namespace
