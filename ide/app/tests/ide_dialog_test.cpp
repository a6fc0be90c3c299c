// The IDE's project dialog under a private X display as a user types into
// it: the folder taken as typed, the chip in upper case, and properties mode
// with no initial-file choice made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ide/app/tests/ide_session_fixture.h"
#include "ide/core/ide_settings.h"

namespace {

using namespace ide_session;

class IdeDialogs : public IdeSession {
 protected:
  // The keys go to the dialog that is open.
  void FocusDialog() {
    std::vector<std::string> shown;
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] { return !(shown = display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG")).empty(); },
        kTimeoutMs));
    ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", shown.back()}));
  }
  bool FieldBecomes(int id, const std::string& value) {
    return QueryBecomes("field" + std::to_string(id),
                        [&](const std::string& f) { return f.substr(0, f.find('\n')) == value; });
  }
};

TEST_F(IdeDialogs, TheProjectFolderIsTakenAsTypedKeyByKey) {
  StartIde();
  Command(kNewProject);
  ASSERT_TRUE(DialogOpen("Create New Project")) << Query("messages");
  ASSERT_NO_FATAL_FAILURE(FocusDialog());
  // The name field has the focus; the folder is next.
  const std::string typed = temp_.File("typed") + "/";
  ASSERT_TRUE(display_->Xdotool({"key", "Tab", "ctrl+a"}));
  ASSERT_TRUE(display_->Xdotool({"type", "--delay", "60", typed}));
  EXPECT_TRUE(FieldBecomes(2102, typed)) << Query("field2102");
  Shot("01-folder-typed");
  // The folder then follows the name.
  ASSERT_TRUE(display_->Xdotool({"key", "shift+Tab"}));
  ASSERT_TRUE(display_->Xdotool({"type", "--delay", "60", "Uni"}));
  EXPECT_TRUE(FieldBecomes(2102, typed + "Uni")) << Query("field2102");
  // The chip is shown in upper case as it is typed.
  std::string lower = kChip;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_EQ(Order("set 2104 " + lower), 0);
  std::string upper = kChip;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(FieldBecomes(2104, upper)) << Query("field2104");
  ASSERT_TRUE(QueryBecomes("dialog", [](const std::string& d) { return d.find("\nok") != std::string::npos; }));
  Shot("02-name-and-chip");
  ASSERT_EQ(Order("press 5100"), 0);
  const std::string project = temp_.File("typed/Uni/Uni.zpx");
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return fs::exists(project); }, kTimeoutMs))
      << project << " is missing; " << Query("messages");
  const auto kept = platform::IniReadDocument(Ini()).Find(ide::kIdeSection, "PROJECT_DIRECTORY");
  EXPECT_EQ(kept.value_or("(none)"), temp_.File("typed")) << ReadFile(Ini());

  // Properties: no initial-file choice is made, and none can be.
  Command(kProjectProperties);
  ASSERT_TRUE(DialogOpen("Properties of Project")) << Query("messages");
  Shot("03-properties");
  for (int id = 2111; id <= 2115; ++id)
    EXPECT_EQ(Query("field" + std::to_string(id)), "0\ndisabled") << id;
  ASSERT_EQ(Order("press 5101"), 0);
}

// A new user's first project: the folder it was made in is remembered, and
// the next new project starts there, though the user's settings folder did
// not exist before.
TEST_F(IdeDialogs, ANewUsersFirstProjectFolderIsRemembered) {
  fs::remove_all(temp_.File("config"));
  StartIde();
  Command(kNewProject);
  ASSERT_TRUE(DialogOpen("Create New Project")) << Query("messages");
  ASSERT_EQ(Order("set 2101 First"), 0);
  ASSERT_EQ(Order("set 2102 " + temp_.File("mine/First")), 0);
  ASSERT_EQ(Order("set 2104 " + std::string(kChip)), 0);
  ASSERT_TRUE(QueryBecomes("dialog", [](const std::string& d) { return d.find("\nok") != std::string::npos; }));
  ASSERT_EQ(Order("press 5100"), 0);
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return fs::exists(temp_.File("mine/First/First.zpx")); }, kTimeoutMs))
      << Query("messages");
  const auto kept = platform::IniReadDocument(Ini()).Find(ide::kIdeSection, "PROJECT_DIRECTORY");
  EXPECT_EQ(kept.value_or("(none)"), temp_.File("mine")) << ReadFile(Ini());
  // Dismiss the list of the files made, then ask for the next project.
  for (const std::string& box : display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG"))
    display_->Xdotool({"windowfocus", "--sync", box, "key", "Return"});
  Command(kNewProject);
  ASSERT_TRUE(DialogOpen("Create New Project")) << Query("messages");
  EXPECT_TRUE(FieldBecomes(2102, temp_.File("mine"))) << Query("field2102");
  Shot("next-project-folder");
  ASSERT_EQ(Order("press 5101"), 0);
}

// The file dialogs are named by what they do.
TEST_F(IdeDialogs, TheOpenProjectDialogHasATitle) {
  StartIde();
  Command(40002);
  std::vector<std::string> shown;
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !(shown = display_->ShownWindowsNamed("^Open$")).empty(); },
                                     kTimeoutMs))
      << "no window named Open";
  Shot("open-project-titled");
  if (!shown.empty()) display_->Xdotool({"windowfocus", "--sync", shown.front(), "key", "Escape"});
}

}  // namespace
