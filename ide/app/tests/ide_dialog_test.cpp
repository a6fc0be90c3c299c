// The IDE's project dialog on the delivered IdeQnts as a user types into
// it key by key: the folder taken as typed, the chip in upper case, the
// folder of a new user's first project remembered, and properties mode with
// no initial-file choice made; the Open Project dialog's title. What is
// checked comes from the fields as the user copies them, the screen and the
// files.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "ide/app/tests/ide_by_hand.h"
#include "ide/core/ide_settings.h"
#include "platform/ini.h"

namespace {

using namespace ide_by_hand;

class IdeDialogs : public IdeHands {
 protected:
  // File > Create New Project by its keys; the dialog, the keyboard on the
  // name field.
  std::string OpenNewProject() {
    EXPECT_TRUE(Keys(Shown("IDE for Qentra"), {"alt+f", "n"}));
    return Shown("^Create New Project$");
  }
  // The field after the keyboard's one (Tab), read as the user copies it.
  std::string NextField(const std::string& dialog) {
    EXPECT_TRUE(Keys(dialog, {"Tab"}));
    return FieldText(dialog);
  }
  // The initial-file choices of the project dialog `id` as drawn: how
  // many pixels of their group show an enabled label's dark text, and how
  // many the blue of a chosen button.
  struct Choices {
    int enabled = -1, chosen = -1;
  };
  Choices InitialFileChoices(const std::string& id) {
    const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(id);
    testing_gui::Image screen;
    Choices c;
    if (!r || !display_->Grab(screen)) return c;
    c.enabled = c.chosen = 0;
    for (int y = r->y + 240; y < r->y + 345; ++y)
      for (int x = r->x + 12; x < r->x + 320; ++x) {
        c.enabled += screen.Near(x, y, {0x2E, 0x34, 0x36}, 40) ? 1 : 0;
        c.chosen += screen.Near(x, y, {0x35, 0x84, 0xE4}, 60) ? 1 : 0;
      }
    return c;
  }
  std::string KeptFolder() {
    return platform::IniReadDocument(Ini()).Find(ide::kIdeSection, "PROJECT_DIRECTORY").value_or("(none)");
  }
};

TEST_F(IdeDialogs, TheProjectFolderIsTakenAsTypedKeyByKey) {
  ASSERT_NO_FATAL_FAILURE(StartIde());
  const std::string dialog = OpenNewProject();
  ASSERT_FALSE(dialog.empty());
  // The name field has the keyboard; the folder is next.
  const std::string typed = temp_.File("typed") + "/";
  ASSERT_TRUE(Keys(dialog, {"Tab", "ctrl+a", "BackSpace"}));
  ASSERT_TRUE(Type(typed));
  EXPECT_EQ(FieldText(dialog), typed);
  Shot("01-folder-typed");
  // The folder then follows the name.
  ASSERT_TRUE(Keys(dialog, {"shift+Tab", "End"}));
  ASSERT_TRUE(Type("Uni"));
  EXPECT_EQ(NextField(dialog), typed + "Uni");
  // The chip is shown in upper case as it is typed.
  std::string lower = kChipName, upper = kChipName;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(Keys(dialog, {"Tab", "Tab", "ctrl+a", "BackSpace"}));
  ASSERT_TRUE(Type(lower));
  EXPECT_EQ(FieldText(dialog), upper);
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return DialogOk(dialog) == true; }, kTimeoutMs));
  // Here the choices are there to make, one made.
  const Choices offered = InitialFileChoices(dialog);
  EXPECT_GT(offered.enabled, 100);
  EXPECT_GT(offered.chosen, 10);
  Shot("02-name-and-chip");
  ASSERT_TRUE(Keys(dialog, {"End", "Return"}));
  const std::string project = temp_.File("typed/Uni/Uni.zpx");
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return fs::exists(project); }, kTimeoutMs)) << project << " is missing";
  EXPECT_NE(AskedAndAnswered("ok").find("Create the following files as the skelton."), std::string::npos);
  EXPECT_EQ(KeptFolder(), temp_.File("typed")) << ReadFile(Ini());

  // Properties: no initial-file choice is made, and none can be.
  const std::string frame = Frame("Uni");
  ASSERT_FALSE(frame.empty());
  ASSERT_TRUE(Keys(frame, {"alt+f", "p"}));
  const std::string properties = Shown("^Properties of Project$");
  ASSERT_FALSE(properties.empty());
  // The dialog drawn (its OK shown) with every choice greyed, none made.
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return DialogOk(properties) == true; }, kTimeoutMs));
  const Choices none = InitialFileChoices(properties);
  EXPECT_EQ(none.enabled, 0);
  EXPECT_EQ(none.chosen, 0);
  Shot("03-properties");
  ASSERT_TRUE(Keys(properties, {"Escape"}));
  EXPECT_TRUE(Gone("^Properties of Project$"));
}

// A new user's first project: the folder it was made in is remembered, and
// the next new project starts there, though the user's settings folder did
// not exist before.
TEST_F(IdeDialogs, ANewUsersFirstProjectFolderIsRemembered) {
  fs::remove_all(temp_.File("config"));
  ASSERT_NO_FATAL_FAILURE(StartIde());
  std::string dialog = OpenNewProject();
  ASSERT_FALSE(dialog.empty());
  ASSERT_TRUE(Keys(dialog, {"ctrl+a", "BackSpace"}));
  ASSERT_TRUE(Type("First"));
  ASSERT_TRUE(Keys(dialog, {"Tab", "ctrl+a", "BackSpace"}));
  ASSERT_TRUE(Type(temp_.File("mine/First")));
  ASSERT_TRUE(Keys(dialog, {"Tab", "Tab", "ctrl+a", "BackSpace"}));
  ASSERT_TRUE(Type(kChipName));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return DialogOk(dialog) == true; }, kTimeoutMs));
  ASSERT_TRUE(Keys(dialog, {"Return"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return fs::exists(temp_.File("mine/First/First.zpx")); }, kTimeoutMs));
  // The list of the files made taken, then the next project asked for.
  EXPECT_NE(AskedAndAnswered("ok").find("Create the following files as the skelton."), std::string::npos);
  EXPECT_EQ(KeptFolder(), temp_.File("mine")) << ReadFile(Ini());
  ASSERT_FALSE(Frame("First").empty());
  dialog = OpenNewProject();
  ASSERT_FALSE(dialog.empty());
  EXPECT_EQ(NextField(dialog), temp_.File("mine"));
  Shot("next-project-folder");
  ASSERT_TRUE(Keys(dialog, {"Escape"}));
  EXPECT_TRUE(Gone("^Create New Project$"));
}

// The file dialogs are named by what they do.
TEST_F(IdeDialogs, TheOpenProjectDialogHasATitle) {
  ASSERT_NO_FATAL_FAILURE(StartIde());
  ASSERT_TRUE(Keys(Shown("IDE for Qentra"), {"ctrl+o"}));
  const std::string chooser = Shown("^Open$");
  ASSERT_FALSE(chooser.empty()) << "no window named Open";
  Shot("open-project-titled");
  ASSERT_TRUE(Keys(chooser, {"Escape"}));
  EXPECT_TRUE(Gone("^Open$"));
}

}  // namespace
