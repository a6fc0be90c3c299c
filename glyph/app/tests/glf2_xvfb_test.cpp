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
#include "glyph/app/tests/glf2_session.h"

namespace {

using namespace glf2_test;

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
