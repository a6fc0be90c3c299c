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
#include "testing/test_user.h"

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

// With /Q nobody answers a box: a chip database that is missing or needs a
// message is reported on standard error and the run fails at once.
TEST_F(Glf2Session, QuitWithABadChipDatabaseReportsOnStderrAndFails) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    bool good_chip_too;
  } cases[] = {{"only a broken script", false}, {"a broken script beside a good one", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempFolder tool;
    fs::copy_file(QENTRA_GLF2_PROGRAM, tool.File("Glf2"));
    fs::permissions(tool.File("Glf2"), fs::perms::owner_all);
    tool.Write("GLF2_DB/BROKEN.ZCD", "CHIP\n\x01\x02 this is no script {{{\n");
    if (c.good_chip_too) fs::copy_file(QENTRA_GLF2_DB_DIR "/TQ71F000.ZCD", tool.File("GLF2_DB/TQ71F000.ZCD"));
    platform::Process glf2;
    ASSERT_TRUE(display_->Start(glf2, {tool.File("Glf2"), "-IDE", "-TDTQ71F000", "-Q", temp_.File("q.crd")},
                                temp_.Path(), temp_.File("glf2.log")));
    const std::optional<int> code = glf2.Wait(kTimeoutMs);
    if (!code) {
      Shot("waiting");
      glf2.Terminate(9);
      glf2.Wait(kTimeoutMs);
    }
    ASSERT_TRUE(code.has_value()) << "still running: " << Log();
    EXPECT_NE(*code, 0);
    EXPECT_NE(Log().find("BROKEN.ZCD"), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(temp_.File("q.crd")));
  }
}

// With /Q and a /TD name that no chip has, nobody can choose the chip: no
// window shows, the run fails with its reason on standard error, and no
// file is left behind.
TEST_F(Glf2Session, QuitWithAnUnknownChipShowsNothingAndLeavesNoFile) {
  ASSERT_TRUE(display_->Start(glf2_, {QENTRA_GLF2_PROGRAM, "-Q", "-TDNOPE", temp_.File("q3.crd")},
                              temp_.Path(), temp_.File("glf2.log")));
  bool seen = false;
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] {
        seen |= WindowVisible() || display_->Xdotool({"search", "--onlyvisible", "--name", "CPU Type"});
        return !glf2_.Running();
      },
      kTimeoutMs))
      << "still running";
  if (glf2_.Running()) Shot("waiting");
  EXPECT_FALSE(seen);
  EXPECT_NE(glf2_.Wait(kTimeoutMs).value_or(0), 0) << Log();
  EXPECT_NE(Log().find("/TD names no chip"), std::string::npos) << Log();
  EXPECT_FALSE(std::filesystem::exists(temp_.File("q3.crd")));
}

// A character-ROM file its owner made read-only is not replaced by the /Q
// save: the run fails, says why, and the file keeps its bytes.
TEST_F(Glf2Session, QuitSaveOverAWriteProtectedFileChangesNothing) {
  namespace fs = std::filesystem;
  testing_support::TestUser user;
  if (!user.Made()) GTEST_SKIP() << user.Why();
  const std::string path = temp_.File("kept.crd");
  CreateWithQuit(path, nullptr);
  const std::string before = temp_.Read("kept.crd");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The user's own folders for the run; the display serves any local user.
  fs::create_directories(temp_.File("user-run"));
  ASSERT_TRUE(user.Own(temp_.Path()));
  std::vector<std::string> argv = user.RunAs();
  for (const char* arg : {QENTRA_GLF2_PROGRAM, "-IDE", "-TDTQ71F000", "-Q"}) argv.push_back(arg);
  argv.push_back(path);
  platform::Process glf2;
  ASSERT_TRUE(display_->Start(glf2, argv, temp_.Path(), temp_.File("glf2.log"),
                              {"XDG_RUNTIME_DIR=" + temp_.File("user-run")}));
  const std::optional<int> code = glf2.Wait(kTimeoutMs);
  if (!code) glf2.Terminate(9), glf2.Wait(kTimeoutMs);
  ASSERT_TRUE(code.has_value()) << "still running: " << Log();
  EXPECT_NE(*code, 0) << Log();
  EXPECT_NE(Log().find("kept.crd"), std::string::npos) << Log();
  EXPECT_EQ(temp_.Read("kept.crd"), before);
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
