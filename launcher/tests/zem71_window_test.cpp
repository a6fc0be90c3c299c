// Zem71's windowed front end as a user meets it, on a private Xvfb display:
// the question when no adapter answers, the loader dialog, and the debugger
// started on the emulation record. Screenshots are kept as artefacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launcher/tests/recording_debugger.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_gui::Image;
using testing_gui::XvfbDisplay;

constexpr int kTimeoutMs = 30000;

// A tool folder with the launcher, the interface library, one emulation
// record for the TQ71F000 and a debugger that records its arguments.
void MakeToolFolder(testing_support::TempFolder& tool) {
  fs::copy_file(QENTRA_ZEM71_PROGRAM, tool.File("Zem71"));
  fs::copy_file(platform::GetEnvOr("QENTRA_SUITE_DIR") + "/QntIfUSB.so", tool.File("QntIfUSB.so"));
  fs::create_directories(tool.File("zld"));
  tool.Write("zld/sim.zld", "1:Simulator\r\n2:EMULATION\r\n4:QorQnt\r\n5:TQ71F000/\r\n9:\r\n");
  tool.Write("QTMZ71.INI", "[DIVAR_ZEM71]\r\nENV_PATH=" + tool.File("zld") + "\r\n");
  launcher_test::InstallRecordingDebugger(tool, "QorQnt");
}

// Zem71 started by hand (no INI path from a caller) on the tool folder's
// record for the TQ71F001, up to the question that no adapter answers.
void StartUntilTheQuestion(XvfbDisplay& display, testing_support::TempFolder& temp,
                           testing_support::TempFolder& tool, platform::Process& launcher) {
  MakeToolFolder(tool);
  platform::UnsetEnv("QTMZ71_INI_PATH");
  ASSERT_TRUE(display.Start(launcher, {tool.File("Zem71"), "/CTQ71F001"}, tool.Path(),
                            temp.File("launcher.log")));
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return display.Xdotool({"search", "--name", "ZEM Loader Error"}); }, kTimeoutMs));
}

TEST(Zem71Window, AsksThenProposesTheEmulationRecordAndStartsTheDebugger) {
  testing_support::TempFolder temp;
  XvfbDisplay display(temp.Path());
  ASSERT_TRUE(display.Ok()) << display.Error();
  testing_support::TempFolder tool;
  platform::Process launcher;
  ASSERT_NO_FATAL_FAILURE(StartUntilTheQuestion(display, temp, tool, launcher));

  // The question waits for an answer, in the middle of the bare root window.
  Image question;
  EXPECT_TRUE(display.WaitFor(
      [](const Image& i) {
        return !i.Near(XvfbDisplay::kWidth / 2, XvfbDisplay::kHeight / 2, i.At(5, 5));
      },
      kTimeoutMs, &question));
  EXPECT_TRUE(display.SavePng(testing_gui::ArtefactPath("question.png")));
  ASSERT_TRUE(display.Xdotool({"key", "Return"}));  // YES, the default

  // The proposal is not sure of the chip: the list opens and the start
  // follows after the longer wait.
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return display.Xdotool({"search", "--name", "ZEM71 Program Loader"}); }, kTimeoutMs));
  display.SavePng(testing_gui::ArtefactPath("loader.png"));
  EXPECT_EQ(launcher.Wait(60000), 0) << temp.Read("launcher.log");
  EXPECT_EQ(launcher_test::RecordedArgs(tool, "QorQnt"), std::vector<std::string>{"/CTQ71F001"});
  EXPECT_EQ(platform::IniGetString(tool.File("QTMZ71.INI"), "DIVAR_ZEM71", "DRIVER"), "EMULATION");
}

// The candidate list shows only its drop-down button, and the list it drops
// (opened by the launcher itself when the chip is not the record's) is two
// thirds of the dialog's client area wide, starting at the button.
TEST(Zem71Window, TheCandidateListIsItsButtonAndDropsTwoThirdsOfTheDialog) {
  testing_support::TempFolder temp;
  XvfbDisplay display(temp.Path());
  ASSERT_TRUE(display.Ok()) << display.Error();
  testing_support::TempFolder tool;
  platform::Process launcher;
  ASSERT_NO_FATAL_FAILURE(StartUntilTheQuestion(display, temp, tool, launcher));
  ASSERT_TRUE(display.Xdotool({"key", "Return"}));

  std::vector<std::string> dialogs;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return !(dialogs = display.ShownWindowsNamed("^ZEM71 Program Loader$")).empty(); },
      kTimeoutMs));
  std::string dropped;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] {
        for (const std::string& id : display.ShownWindowsOfProcess(launcher.Pid()))
          if (id != dialogs.front()) dropped = id;
        return !dropped.empty();
      },
      kTimeoutMs))
      << temp.Read("launcher.log");
  const std::optional<testing_gui::ScreenRect> dialog = display.FrameRect(dialogs.front());
  const std::optional<testing_gui::ScreenRect> list = display.FrameRect(dropped);
  ASSERT_TRUE(dialog && list);
  Image screen;
  ASSERT_TRUE(display.Grab(screen));
  display.SavePng(testing_gui::ArtefactPath("dropped.png"));
  EXPECT_NEAR(list->width, dialog->width * 2 / 3, 3) << "dialog " << dialog->width;
  // Right of the button, on the row the list drops from, only the dialog's
  // ground shows: no edit part with the entry's text.
  const int row = list->y - 8;
  const testing_gui::Rgb ground = screen.At(dialog->x + dialog->width - 3, row);
  int marked = 0;
  for (int x = list->x + 40; x < dialog->x + dialog->width - 3; ++x)
    if (!screen.Near(x, row, ground, 24)) ++marked;
  EXPECT_EQ(marked, 0) << "pixels that are not the dialog's ground right of the button";
  EXPECT_EQ(launcher.Wait(60000), 0) << temp.Read("launcher.log");
}

// Help that no viewer can show (xdg-open's "no method available", the usual
// case without a browser) ends in a box naming the manual, not in nothing.
TEST(Zem71Window, HelpThatNoViewerShowsGetsABoxNamingTheManual) {
  testing_support::TempFolder temp;
  XvfbDisplay display(temp.Path());
  ASSERT_TRUE(display.Ok()) << display.Error();
  testing_support::TempFolder tool;
  fs::copy_file(QENTRA_ZEM71_PROGRAM, tool.File("Zem71"));
  fs::create_directories(tool.File("Manuals"));
  tool.Write("Manuals/ZEM71_E.html", "<html></html>\n");
  fs::create_directories(tool.File("viewer"));
  const std::string viewer =
      tool.Write("viewer/xdg-open", "#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n");
  fs::permissions(viewer, fs::perms::owner_all);

  platform::UnsetEnv("QTMZ71_INI_PATH");
  platform::Process launcher;
  ASSERT_TRUE(display.Start(launcher, {tool.File("Zem71"), "/H"}, tool.Path(), temp.File("launcher.log"),
                            {"PATH=" + tool.File("viewer") + ":/usr/bin:/bin", "LANG=C"}));
  auto box = [&] { return display.Xdotool({"search", "--onlyvisible", "--name", "^ZEM71 Program Loader$"}); };
  ASSERT_TRUE(testing_gui::WaitUntil(box, kTimeoutMs)) << temp.Read("launcher.log");
  EXPECT_TRUE(display.WaitFor(
      [](const Image& i) {
        return !i.Near(XvfbDisplay::kWidth / 2, XvfbDisplay::kHeight / 2, i.At(5, 5));
      },
      kTimeoutMs));
  display.SavePng(testing_gui::ArtefactPath("help-viewer-failed.png"));
  EXPECT_NE(temp.Read("launcher.log").find("The help viewer did not start; the manual is "), std::string::npos)
      << temp.Read("launcher.log");
  EXPECT_NE(temp.Read("launcher.log").find("Manuals/ZEM71_E.html"), std::string::npos) << temp.Read("launcher.log");
  ASSERT_TRUE(display.Xdotool({"search", "--onlyvisible", "--name", "^ZEM71 Program Loader$", "windowfocus"}) &&
              display.Xdotool({"key", "Return"}));
  EXPECT_EQ(launcher.Wait(60000), 0) << temp.Read("launcher.log");
}

}  // namespace
