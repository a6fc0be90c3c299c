// Glf2 under a private Xvfb display: /Q creates and saves a document with no
// window; then the sample chip's character ROM is edited with the mouse,
// undone and redone, a font is copied as a C table and read back from the
// clipboard, and the saved file is loaded again and compared.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "glyph/chipdb/zcd_script.h"
#include "glyph/doc/crd_file.h"
#include "glyph/doc/dot_map.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

using testing_gui::Image;
using testing_gui::Rgb;

constexpr int kTimeoutMs = 30000;
const Rgb kOutline{166, 201, 240};
const Rgb kWhite{255, 255, 255};
const Rgb kBlack{0, 0, 0};

// The delivered chip at the default magnification: 4-pixel dots, cells of
// 26 x 55 pixels, dot (0, 0) 3 pixels right of and 5 below the cell corner.
constexpr int kDot = 4, kCellHeight = 55, kDotLeft = 3, kDotTop = 5;

class Glf2Session : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path());
    ASSERT_TRUE(display_->Ok()) << display_->Error();
  }
  void TearDown() override {
    if (glf2_.Started() && glf2_.Running()) {
      glf2_.Terminate(15);
      glf2_.Wait(5000);
    }
  }
  std::string Log() { return temp_.Read("glf2.log"); }
  void Shot(const std::string& name) { display_->SavePng(testing_gui::ArtefactPath(name + ".png")); }
  bool WindowVisible() { return display_->Xdotool({"search", "--onlyvisible", "--name", "GLF2"}); }

  // Runs the IDE's create call and waits for the program to end.
  void CreateWithQuit(const std::string& path, bool* window_seen) {
    platform::Process glf2_;
    ASSERT_TRUE(display_->Start(glf2_, {QENTRA_GLF2_PROGRAM, "-IDE", "-TDTQ71F000", "-Q", path},
                                temp_.Path(), temp_.File("glf2.log")));
    bool seen = false;
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] {
          seen |= WindowVisible();
          return !glf2_.Running();
        },
        kTimeoutMs));
    ASSERT_TRUE(glf2_.Wait(kTimeoutMs).has_value());
    EXPECT_EQ(glf2_.ExitCode().value_or(-1), 0) << Log();
    if (window_seen) *window_seen = seen;
  }
  std::string ReadClipboard() {
    platform::Process xclip;
    std::string out = temp_.File("clip.txt");
    if (!display_->Start(xclip, {"xclip", "-o", "-selection", "clipboard"}, temp_.Path(), out)) return {};
    xclip.Wait(kTimeoutMs);
    return temp_.Read("clip.txt");
  }

  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  platform::Process glf2_;
};

// The top-left corner of the first cell: the first outline pixel.
bool FindFirstCell(const Image& image, int& x, int& y) {
  for (y = 0; y < image.height; ++y) {
    for (x = 0; x < image.width; ++x) {
      if (image.Near(x, y, kOutline, 2)) return true;
    }
  }
  return false;
}

TEST_F(Glf2Session, QuitCreatesAndSavesANewDocumentWithoutAWindow) {
  std::string path = temp_.File("new.crd");
  bool window_seen = true;
  CreateWithQuit(path, &window_seen);
  EXPECT_FALSE(window_seen);
  std::string bytes = temp_.Read("new.crd");
  EXPECT_EQ(bytes.rfind(";NEW.CRD ;GLF2.EXE V2.00 ;TQ71F000 ;", 0), 0u) << bytes.substr(0, 80);
  EXPECT_NE(bytes.find(":10C00000"), std::string::npos);
}

TEST_F(Glf2Session, DrawUndoRedoCopyAsCSaveAndLoadAgain) {
  std::string path = temp_.File("font.crd");
  CreateWithQuit(path, nullptr);
  std::string created = temp_.Read("font.crd");
  ASSERT_TRUE(display_->Start(glf2_, {QENTRA_GLF2_PROGRAM, path}, temp_.Path(), temp_.File("glf2.log")));
  Image image;
  int left = 0, top = 0;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FindFirstCell(i, left, top); },
                                kTimeoutMs, &image))
      << Log();
  auto dot_x = [&](int i) { return left + kDotLeft + i * kDot + kDot / 2; };
  auto dot_y = [&](int j) { return top + kDotTop + j * kDot + kDot / 2; };
  auto dot_is = [&](int i, int j, Rgb colour) {
    return display_->WaitFor([&](const Image& g) { return g.Near(dot_x(i), dot_y(j), colour); },
                             kTimeoutMs);
  };
  Shot("opened");
  ASSERT_TRUE(dot_is(0, 0, kBlack));

  // Two dots of font 00 drawn with the left colour.
  ASSERT_TRUE(display_->Click(dot_x(0), dot_y(0)));
  ASSERT_TRUE(dot_is(0, 0, kWhite));
  ASSERT_TRUE(display_->Click(dot_x(4), dot_y(6)));
  ASSERT_TRUE(dot_is(4, 6, kWhite));
  Shot("drawn");
  // Undo takes back the second stroke, redo brings it again.
  ASSERT_TRUE(display_->Xdotool({"key", "ctrl+z"}));
  ASSERT_TRUE(dot_is(4, 6, kBlack));
  EXPECT_TRUE(dot_is(0, 0, kWhite));
  Shot("undone");
  ASSERT_TRUE(display_->Xdotool({"key", "ctrl+y"}));
  ASSERT_TRUE(dot_is(4, 6, kWhite));

  // The caption selects font 00; Edit, Generate Source code, For C.
  ASSERT_TRUE(display_->Click(left + 10, top + kCellHeight - 6));
  ASSERT_TRUE(display_->Xdotool({"key", "alt+e"}));
  ASSERT_TRUE(display_->Xdotool({"key", "s"}));
  Shot("menu");
  ASSERT_TRUE(display_->Xdotool({"key", "c"}));
  const std::string expected =
      "/* CGRAM data (mode:5 x 7 dots) */\r\nunsigned char _rom CGRAM[1][7] = {\r\n"
      "\t{ /* Font-00 */\r\n\t\t0x80,0x00,0x00,0x00,0x00,0x00,0x08,\r\n\t},\r\n};\r\n";
  std::string clip;
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return (clip = ReadClipboard()) == expected; }, kTimeoutMs))
      << clip;

  // Save, then load the file as the editor would and compare.
  ASSERT_TRUE(display_->Xdotool({"key", "ctrl+s"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return temp_.Read("font.crd") != created; }, kTimeoutMs));
  Shot("saved");
  chipdb::CChipDatabase db;
  chipdb::LoadZcdScript(db, QENTRA_GLF2_DB_DIR "/TQ71F000.ZCD", {});
  glyph::GlfAppContext app;
  app.db = &db;
  glyph::CGlfDoc saved(app), expected_doc(app);
  glyph::CrdViewState state;
  std::string bytes;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return glyph::LoadCrd(saved, state, bytes = temp_.Read("font.crd")); }, kTimeoutMs));
  ASSERT_TRUE(glyph::LoadCrd(expected_doc, state, created));
  const chipdb::FontConfig& config = db.chips[0]->font_configs[0];
  glyph::WriteDot(expected_doc, nullptr, config, 0, 0, 0, 1);
  glyph::WriteDot(expected_doc, nullptr, config, 0, 4, 6, 1);
  EXPECT_EQ(saved.image, expected_doc.image);
  EXPECT_EQ(saved.image[0xC000], 0x80);
  EXPECT_EQ(saved.image[0xC006], 0x08);
  // Apart from the header line's time and the two changed bytes' record,
  // the file is the one created.
  EXPECT_EQ(bytes.substr(bytes.find("\r\n:10C010")), created.substr(created.find("\r\n:10C010")));
}

}  // namespace
