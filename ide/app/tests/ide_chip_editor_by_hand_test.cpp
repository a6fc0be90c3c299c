// The chip's own editor on the delivered IdeQnts: Edit by its key on a
// project's character-ROM item that names no file yet lets the chip's
// editor make the file; the project takes it in once the editor has ended.
// What is checked comes from the screen (the project tree's rows, the
// boxes' text as the user copies it) and the files.
#include "ide/app/tests/ide_by_hand.h"

namespace {

using namespace ide_by_hand;

// A chip whose projects have a character-ROM file, made by the chip's editor.
const char kGlfChip[] =
    "BEGIN_PROJECT\n"
    "  VERSION         V1.00\n"
    "  REQUIREDIDE     V2.02\n"
    "  CHIP_TYPE       TQ71F000\n"
    "  PACKAGE_TYPE    QFP64\n"
    "  ASM_ONLY\n"
    "  NEED_GLF\n"
    "  INCLUDE         TQ71F000\n"
    "  SKELTON_ASM     \"Qentra.S\"\n"
    "  DESCRIPTION     \"A chip with a character ROM\"\n"
    "  DECLARE         GLFCHIP\n"
    "END\n";

// The project tree's character-ROM row in the IDE's first frame (below the
// project, its sources' folder, the source and the configuration files'
// folder), and the part of it a name fills (right of the mark a row with
// no name shows when chosen).
constexpr int kTreeX = 110, kCharacterRomY = 175, kNameLeft = 92, kNameRight = 220;

TEST_F(IdeSession, EditOnAMissingCharacterRomFileLetsItsEditorMakeIt) {
  temp_.Write("tool/IDE_DB/GLFCHIP.ZPD", kGlfChip);
  temp_.Write("projects/Demo/Demo.zpx", DemoProject(Project("Demo"), {}, "GLFCHIP"));
  temp_.Write("projects/Demo/Demo.S", "        .text\n");
  // The chip's editor: with /Q it makes the file, then stays until the test
  // lets it end; without /Q it opens the file and ends at once. With the
  // file "fail" there it makes nothing.
  const std::string log = temp_.File("glf.log");
  WriteScript("Glf2",
              "echo \"$@\" >> '" + log + "'\n"
              "for last; do :; done\n"
              "[ \"$3\" = /Q ] || exit 0\n"
              "[ -e '" + temp_.File("fail") + "' ] && exit 1\n"
              "head -c 300 /dev/zero > \"$last\"\n"
              "while [ ! -e '" + temp_.File("go") + "' ]; do sleep 0.05; done\n");
  const std::string crd = Project("Demo") + "/Demo.crd";
  const std::string create = "/IDE /TDTQ71F000 /Q " + crd + "\n";
  ASSERT_NO_FATAL_FAILURE(StartIdeWith({Project("Demo") + "/Demo.zpx"}));
  const std::string frame = Frame("Demo");
  ASSERT_FALSE(frame.empty());
  // Whether the character-ROM row shows a name: drawing right of its icon.
  const auto named = [&] {
    const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(frame);
    testing_gui::Image screen;
    if (!r || !display_->Grab(screen)) return false;
    int drawn = 0;
    for (int y = r->y + kCharacterRomY - 6; y < r->y + kCharacterRomY + 6; ++y)
      for (int x = r->x + kNameLeft; x < r->x + kNameRight; ++x)
        drawn += screen.Near(x, y, {255, 255, 255}, 60) ? 0 : 1;
    return drawn > 10;
  };
  Shot("chipfile-00-project");
  EXPECT_FALSE(named());

  // The editor ends without a file: the IDE says so and the project stays.
  temp_.Write("fail", "");
  ASSERT_TRUE(ClickIn(frame, kTreeX, kCharacterRomY));
  ASSERT_TRUE(Keys(frame, {"ctrl+e"}));
  const std::string told = AskedAndAnswered("ok");
  EXPECT_NE(told.find("Fail to create file\n" + crd), std::string::npos) << told << "\n" << ReadFile(log);
  EXPECT_FALSE(named());

  fs::remove(temp_.File("fail"));
  ASSERT_TRUE(ClickIn(frame, kTreeX, kCharacterRomY));
  ASSERT_TRUE(Keys(frame, {"ctrl+e"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return fs::exists(crd); }, kTimeoutMs)) << ReadFile(log);
  // The file is there, but the editor has not ended: the project waits.
  Shot("chipfile-01-editor-running");
  EXPECT_FALSE(named());
  temp_.Write("go", "");
  EXPECT_TRUE(testing_gui::WaitUntil(named, kTimeoutMs));
  // Then the editor opens on it.
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return ReadFile(log) == create + create + "/IDE /TDTQ71F000 " + crd + "\n"; }, kTimeoutMs))
      << ReadFile(log);
  Shot("chipfile-02-taken-in");
  // Saved by its key, the project names the file.
  ASSERT_TRUE(Keys(frame, {"ctrl+s"}));
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return ReadFile(Project("Demo") + "/Demo.zpx").find(crd) != std::string::npos; }, kTimeoutMs))
      << ReadFile(Project("Demo") + "/Demo.zpx");
}

}  // namespace
