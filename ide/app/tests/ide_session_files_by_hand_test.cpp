// The IDE's sessions on the delivered IdeQnts among the files and folders
// around it, every step a key or a click: a moved project with bad input,
// batch rebuilds, a link in the output folder, the user's settings and the
// frame's placement, a makefile and a tool folder the user cannot write,
// another user's runtime folder, the recent projects and the help files,
// keys typed into a running build, many error lines and a search through a
// thousand files. What it checks comes from the screen (the boxes' and the
// console's text as the user copies them, window titles and geometry from
// the X server, pixels) and the files.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "ide/app/tests/ide_by_hand.h"
#include "ide/app/tests/ide_session_projects.h"
#include "ide/core/ide_settings.h"
#include "ide/core/new_project.h"
#include "platform/frame_placement.h"
#include "platform/ini.h"

namespace {

using namespace ide_by_hand;
using ide_testing::kForeignProject, ide_testing::SampleProject;

// The project Demo of the sample chip in `temp`'s projects folder, its
// source the chip's skeleton from the tool folder `tool`; its file.
std::string WriteSample(testing_support::TempFolder& temp, const std::string& tool) {
  fs::create_directories(temp.File("projects/Demo"));
  temp.Write("projects/Demo/Demo.S",
             ide::SubstituteSkeleton(ReadFile(tool + "/IDE_DB/Skeleton/Qentra.S"), "TQ71F000", "Demo"));
  return temp.Write("projects/Demo/Demo.zpx", SampleProject());
}

TEST_F(IdeSession, BadInputLeavesTheIdeWorking) {
  // The moved project, with a chip this database does not know.
  fs::create_directories(Project("Demo"));
  temp_.Write("projects/Demo/Demo.zpx", kForeignProject);
  temp_.Write("projects/Demo/Demo.S", "        .text\n        .global _start\n_start:\n        jmpf _start\n");
  // A build step that prints 10 MB.
  // It waits half-way for the test, which goes on once the IDE has shown the
  // first half and still answers.
  const std::string half =
      "yes 'build output that goes on and on, line after line, 0123456789' | head -c 5242880\n";
  temp_.Write("projects/Demo/After_Debug_Build.sh", half + "while [ ! -e go ]; do sleep 0.05; done\n" + half);
  ASSERT_NO_FATAL_FAILURE(StartIdeWith({Project("Demo") + "/Demo.zpx"}));

  // The chip the database lacks is named; the project opens on the first chip.
  const std::string told = AskedAndAnswered("ok");
  EXPECT_NE(told.find("\"NOSUCHCHIP\" of this project is not in the chip database"), std::string::npos) << told;
  const std::string frame = Frame("Demo");
  ASSERT_FALSE(frame.empty());
  // The tree: the project, the sources' folder and the moved source, whose
  // expander shows the include that is gone below it.
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return TreeRows(frame) == 3; }, kTimeoutMs)) << TreeRows(frame);
  ASSERT_TRUE(ClickIn(frame, kSourceExpanderX, kTreeTopY + 2 * kTreeStep));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return TreeRows(frame) == 4; }, kTimeoutMs)) << TreeRows(frame);
  Shot("01-moved-project");

  // A folder dropped onto the tree is no project file: a box says so, and
  // the tree stays as it was.
  ASSERT_TRUE(DropIn(frame, kTreeRowX, kTreeTopY + 8 * kTreeStep, temp_.File("projects")));
  const std::string refused = AskedAndAnswered("ok");
  EXPECT_NE(refused.find("Invalid file type."), std::string::npos) << refused;
  EXPECT_NE(refused.find(temp_.File("projects")), std::string::npos) << refused;
  EXPECT_EQ(TreeRows(frame), 4);

  // The include that is gone fails the build.
  const std::string project = Project("Demo");
  std::string log = BuildByKey(frame, project);
  EXPECT_NE(log.find("Build complete with error"), std::string::npos) << log;
  Shot("02-missing-include");

  // Without it the build runs the 10 MB step. The window keeps answering
  // while the output streams in (the console's text is copied through its
  // menu), and the log and the console hold all of it.
  ASSERT_TRUE(ClickIn(frame, kTreeRowX, kTreeTopY + 3 * kTreeStep));
  ASSERT_TRUE(Keys(frame, {"ctrl+Delete"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return TreeRows(frame) == 3; }, kTimeoutMs)) << TreeRows(frame);
  fs::remove(project + "/Debug/Build.log");
  ASSERT_TRUE(Keys(frame, {"ctrl+b"}));
  std::string shown;
  EXPECT_TRUE(ConsoleBecomes(frame, [](const std::string& c) { return c.size() >= 5242880; }, &shown,
                             5 * kTimeoutMs)) << shown.size();
  EXPECT_EQ(ReadFile(project + "/Debug/Build.log").find("====="), std::string::npos) << "the build ended";
  temp_.Write("projects/Demo/go", "");
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    log = ReadFile(project + "/Debug/Build.log");
    return log.find("=====") != std::string::npos;
  }, 5 * kTimeoutMs));
  EXPECT_NE(log.find("complete without error =====\r\n"), std::string::npos) << log.substr(0, 2000);
  EXPECT_GT(log.size(), 10485760u);
  // The window catches up with the console, a slice at a time.
  EXPECT_TRUE(ConsoleBecomes(frame, [](const std::string& c) {
    return c.find("Build complete without error") != std::string::npos;
  }, &shown, 5 * kTimeoutMs)) << shown.size();
  EXPECT_GT(shown.size(), 10485760u);
  Shot("03-ten-megabytes");
}

TEST_F(IdeSession, RebuildAndQuitBuildsBothAndEnds) {
  const std::string project = WriteSample(temp_, tool_);
  // Both batch flags, in any case and with either lead: only the first runs.
  ASSERT_NO_FATAL_FAILURE(Launch({"-rebuild_and_quit", "/Release_And_Quit", project}));
  // On an error the IDE stays open; the log says how the build ended.
  testing_gui::WaitUntil([&] {
    return ReadFile(Project("Demo") + "/Debug/Build.log").find("=====") != std::string::npos;
  }, 5 * kTimeoutMs);
  const std::string log = ReadFile(Project("Demo") + "/Debug/Build.log");
  const std::optional<int> code = ide_->Wait(log.find("without error") != std::string::npos ? kTimeoutMs : 0);
  ASSERT_TRUE(code.has_value()) << log;
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(fs::exists(Project("Demo") + "/Debug/Demo.elf"));
  EXPECT_TRUE(fs::exists(Project("Demo") + "/Release/Demo.elf"));
  EXPECT_NE(log.find("Build complete without error"), std::string::npos) << log;
}

// Rebuild deletes the stale outputs of the project's own folders only: a
// Debug folder that is a link to another folder leaves that folder's files.
TEST_F(IdeSession, RebuildNeverDeletesFilesOutsideTheProject) {
  const std::string project = WriteSample(temp_, tool_);
  temp_.Write("elsewhere/keep.o", "another folder's file");
  temp_.Write("elsewhere/Demo.elf", "another folder's program");
  fs::create_symlink(temp_.File("elsewhere"), Project("Demo") + "/Debug");
  ASSERT_NO_FATAL_FAILURE(Launch({"-rebuild_and_quit", project}));
  ASSERT_TRUE(ide_->Wait(5 * kTimeoutMs).has_value()) << ReadFile(temp_.File("ide.log"));
  EXPECT_EQ(ReadFile(temp_.File("elsewhere/keep.o")), "another folder's file");
  // The build itself may write through the link; only the clean's deletion
  // is held to the project folder.
  EXPECT_TRUE(fs::exists(temp_.File("elsewhere/Demo.elf")));
  const std::string log = ReadFile(temp_.File("elsewhere/Build.log"));
  EXPECT_NE(log.find("nothing deleted there"), std::string::npos) << log;
}

// The sample project Demo in a sticky project folder open to everyone,
// where `owner` made Debug first with `mode`: its path.
std::string SharedDemoWithDebugOf(const testing_support::TestUser& owner, mode_t mode, const std::string& project) {
  EXPECT_EQ(::chmod(project.c_str(), 01777), 0);
  const std::string debug = project + "/Debug";
  EXPECT_EQ(::mkdir(debug.c_str(), 0700), 0);
  EXPECT_EQ(::chmod(debug.c_str(), mode), 0);
  EXPECT_EQ(::chown(debug.c_str(), owner.Uid(), owner.Gid()), 0);
  return debug;
}

// A Debug folder another user made first in a shared project folder, open
// to everyone, with their link where the program goes: the build does not
// write through the link, and it ends with an error, not a success.
TEST_F(IdeSession, ABuildDoesNotWriteThroughALinkAnotherUserPlacedInTheOutputFolder) {
  testing_support::TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  const std::string project = WriteSample(temp_, tool_);
  const std::string precious = temp_.Write("precious", "the user's own file");
  const std::string debug = SharedDemoWithDebugOf(other, 0777, Project("Demo"));
  if (HasFailure()) return;
  const std::string link = debug + "/Demo.elf";
  ASSERT_EQ(::symlink(precious.c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), other.Uid(), other.Gid()), 0);
  const std::string out = BuildByKeyShows(project);
  EXPECT_NE(out.find("Build complete with error"), std::string::npos) << out;
  EXPECT_EQ(out.find("complete without error"), std::string::npos) << out;
  EXPECT_EQ(ReadFile(precious), "the user's own file");
  EXPECT_TRUE(fs::is_symlink(link));
}

// A Debug folder another user made first, sticky, so that no link of theirs
// could be followed: the objects and the program the build would leave
// there could still be changed by its owner before the link and the
// debugger read them. The build is refused with a line naming the folder,
// and nothing is written into it.
TEST_F(IdeSession, ABuildIntoAnOutputFolderOfAnotherUserIsRefusedWithALine) {
  testing_support::TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  const std::string project = WriteSample(temp_, tool_);
  const std::string debug = SharedDemoWithDebugOf(other, 01777, Project("Demo"));
  if (HasFailure()) return;
  const std::string out = BuildByKeyShows(project);
  Shot("output-folder-refused");
  EXPECT_NE(out.find("The build does not write into its output folder: " + debug + " belongs to another user"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Build complete with error"), std::string::npos) << out;
  EXPECT_TRUE(fs::is_empty(debug));
}

// The settings are the user's own even where the program's folder may be
// written: a file beside the program only seeds them and stays as it was.
TEST_F(IdeSession, SettingsGoToTheUsersFolderNotBesideTheProgram) {
  fs::remove(Ini());
  const std::string seed = "[DIVAR_IDE]\nPROJECT_DIRECTORY=" + temp_.File("projects") + "\n";
  temp_.Write("tool/IdeQnts.ini", seed);
  ASSERT_NO_FATAL_FAILURE(StartIde());
  ASSERT_NO_FATAL_FAILURE(CloseByHand(Shown("IDE for Qentra")));
  EXPECT_EQ(ReadFile(tool_ + "/IdeQnts.ini"), seed);
  EXPECT_EQ(platform::IniGetString(Ini(), "DIVAR_IDE", "PROJECT_DIRECTORY", ""), temp_.File("projects"));
  EXPECT_NE(platform::IniGetString(Ini(), "DIVAR_IDE", "FrameStatus", ""), "") << ReadFile(Ini());
}

// Under a window manager the IDE comes back where it was closed and at its
// size; closed maximised, it comes back maximised, and restored it has the
// place and size it had before it was maximised.
TEST_F(IdeSession, ThePlacementComesBackUnderAWindowManager) {
  const platform::FrameEdges normal{100, 90, 900, 690};
  const testing_gui::ScreenRect wanted{normal.left, normal.top, normal.Width(), normal.Height()};
  std::string id;
  auto frame = [&] {
    const std::vector<std::string> ids = display_->ShownWindowsNamed("IDE for Qentra$");
    if (ids.empty()) return std::optional<testing_gui::ScreenRect>();
    id = ids.front();
    return display_->FrameRect(id);
  };
  for (const uint32_t show : {platform::kShowPlain, platform::kShowMaximised}) {
    SCOPED_TRACE(show);
    platform::FramePlacement placement;
    placement.show = show;
    placement.normal = normal;
    ASSERT_TRUE(platform::IniWriteString(Ini(), "DIVAR_IDE", "FrameStatus", placement.ToHex()));
    ASSERT_NO_FATAL_FAILURE(StartIde());
    std::optional<testing_gui::ScreenRect> seen;
    if (show == platform::kShowMaximised) {
      EXPECT_TRUE(testing_gui::WaitUntil([&] { return (seen = frame()) && seen->width == display_->Width(); },
                                         kTimeoutMs));
      Shot("placement-maximised");
      // A double click on the title bar restores it, as the user would.
      display_->Xdotool({"mousemove", std::to_string(display_->Width() / 2), "8", "click", "--repeat", "2",
                         "--delay", "150", "1"});
    }
    EXPECT_TRUE(testing_gui::WaitUntil([&] { return (seen = frame()) && *seen == wanted; }, kTimeoutMs))
        << (seen ? std::to_string(seen->x) + "," + std::to_string(seen->y) + " " + std::to_string(seen->width) +
                       "x" + std::to_string(seen->height)
                 : "no frame");
    Shot(show == platform::kShowMaximised ? "placement-restored" : "placement-plain");
    ASSERT_NO_FATAL_FAILURE(CloseByHand(id));
    const std::optional<platform::FramePlacement> stored =
        platform::FramePlacement::Decode(ide::ReadProfileHex(Ini(), "FrameStatus", 44));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->normal, normal);
  }
}

// A makefile its owner made read-only is not replaced by the build: the IDE
// says it cannot write it, builds nothing and leaves the file as it was.
TEST_F(IdeSession, AWriteProtectedMakefileIsNotReplaced) {
  testing_support::TestUser user;
  if (!user.Made()) GTEST_SKIP() << user.Why();
  const std::string project = WriteSample(temp_, tool_);
  const std::string makefile = temp_.Write("projects/Demo/Demo.mak", "# kept as it was\n");
  ASSERT_EQ(::chmod(makefile.c_str(), 0444), 0);
  // A header folder of the tool folder the IDE may write.
  fs::remove_all(tool_ + "/KiwanInc");
  ASSERT_NO_FATAL_FAILURE(LaunchAs(user, {tool_ + "/KiwanInc"}, {"-rebuild_and_quit", project}));
  auto boxShown = [&] { return !display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG").empty(); };
  // A build that took the makefile would end the IDE without a word.
  testing_gui::WaitUntil([&] { return boxShown() || !ide_->Running(); }, kTimeoutMs);
  EXPECT_TRUE(boxShown()) << "the IDE ended: the makefile was taken";
  Shot("makefile-refused");
  EXPECT_EQ(ReadFile(makefile), "# kept as it was\n");
  EXPECT_FALSE(fs::exists(Project("Demo") + "/Debug/Demo.elf"));
  ide_->Terminate(SIGKILL);
  ide_->Wait(kTimeoutMs);
}

// The IDE's questions show the question icon left of their text: Execute
// Debugger on a project that was never built.
TEST_F(IdeSession, AQuestionShowsTheQuestionIcon) {
  const std::string project = WriteSample(temp_, tool_);
  ASSERT_NO_FATAL_FAILURE(StartIdeWith({project}));
  const std::string frame = Frame("Demo");
  ASSERT_FALSE(frame.empty());
  const std::string box = Brought(frame, {"ctrl+d"}, "^IDE for Qentra$");
  ASSERT_FALSE(box.empty());
  std::optional<testing_gui::ScreenRect> r;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return (r = display_->FrameRect(box)).has_value(); }, kTimeoutMs));
  // Pixels unlike the box's own colour in its left part, below the text's
  // first two lines and above the button row: the icon, which is taller.
  const auto icon_shown = [&](const testing_gui::Image& i) {
    const testing_gui::Rgb plain = i.At(r->x + 4, r->y + 4);
    int drawn = 0;
    for (int y = r->y + 36; y < std::min(r->y + r->height - 40, i.height); ++y)
      for (int x = std::max(r->x, 0); x < std::min(r->x + 100, i.width); ++x)
        drawn += testing_gui::ColourDistance(i.At(x, y), plain) > 24 ? 1 : 0;
    return drawn > 40;
  };
  EXPECT_TRUE(display_->WaitFor(icon_shown, kTimeoutMs)) << r->x << "," << r->y << " " << r->width << "x" << r->height;
  Shot("question-icon");
  // Escape is the question's Cancel: nothing is built, the IDE works on.
  ASSERT_TRUE(Keys(box, {"Escape"}));
  EXPECT_TRUE(BoxGone());
  EXPECT_TRUE(ide_->Running());
  EXPECT_FALSE(fs::exists(Project("Demo") + "/Debug/Demo.elf"));
  ASSERT_NO_FATAL_FAILURE(CloseByHand(frame));
}

// A shared installation: the tool folder is root's, without the chip
// headers the IDE makes. Its user, who cannot write them, is told so once
// and works on.
TEST_F(IdeSession, AToolFolderItsUserCannotWriteStillStartsTheIde) {
  testing_support::TestUser user;
  if (!user.Made()) GTEST_SKIP() << user.Why();
  ASSERT_NO_FATAL_FAILURE(LaunchAs(user, {}, {}));
  const auto boxes = [&] { return display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG"); };
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !boxes().empty(); }, kTimeoutMs))
      << ReadFile(temp_.File("projects/ide.log"));
  Shot("headers-not-written");
  // The frame ("Untitled - IDE for Qentra"): a window of the program's
  // name that is no box.
  const auto frame_shown = [&] {
    const std::vector<std::string> shown = display_->ShownWindowsNamed("IDE for Qentra$"), open = boxes();
    return std::any_of(shown.begin(), shown.end(),
                       [&](const std::string& w) { return std::find(open.begin(), open.end(), w) == open.end(); });
  };
  ASSERT_TRUE(testing_gui::WaitUntil([&] {
    for (const std::string& box : boxes()) Answer(box, "ok");
    return testing_gui::WaitUntil([&] { return (frame_shown() && boxes().empty()) || !ide_->Running(); }, 3000);
  }, kTimeoutMs));
  EXPECT_TRUE(frame_shown()) << "the IDE ended";
  EXPECT_TRUE(ide_->Running());
  Shot("ide-started");
  EXPECT_FALSE(fs::exists(tool_ + "/KiwanInc/KiwanHeader.h"));
  ide_->Terminate(SIGKILL);
  ide_->Wait(kTimeoutMs);
}

// A runtime folder that belongs to another user is refused with a message
// naming it, and the IDE ends.
TEST_F(IdeSession, AnotherUsersRuntimeFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a folder that belongs to another user";
  const std::string squatted = display_->EndpointFolder();
  fs::create_directories(squatted);
  ASSERT_EQ(::chown(squatted.c_str(), 65534, 65534), 0);
  struct GivenBack {
    std::string folder;
    ~GivenBack() { (void)::chown(folder.c_str(), ::getuid(), ::getgid()); }  // for the tear-down
  } given_back{squatted};
  ASSERT_NO_FATAL_FAILURE(Launch({}, "ide2.log"));
  const std::string box = Shown("^IdeQnts$");
  ASSERT_FALSE(box.empty()) << ReadFile(temp_.File("ide2.log"));
  Shot("squatted-runtime");
  const std::string told = BoxText(box);
  EXPECT_NE(told.find(squatted + " belongs to another user"), std::string::npos) << told;
  EXPECT_NE(ReadFile(temp_.File("ide2.log")).find(squatted + " belongs to another user"), std::string::npos)
      << ReadFile(temp_.File("ide2.log"));
  ASSERT_NO_FATAL_FAILURE(Answer(box, "ok"));
  const std::optional<int> code = ide_->Wait(kTimeoutMs);
  EXPECT_TRUE(code.has_value() && *code != 0);
}

TEST_F(IdeSession, RecentProjectsHelpFilesAndAPlacementOffTheScreen) {
  fs::create_directories(Project("Demo"));
  const std::string zpx = temp_.Write("projects/Demo/Demo.zpx", SampleProject());
  temp_.Write("projects/Demo/Demo.S", "        .text\n");
  // The desktop's viewer, as the IDE finds it first on its children's PATH.
  const std::string viewed = temp_.File("viewed.txt");
  WriteScript("xdg-open", "echo \"$@\" >> '" + viewed + "'\n");
  // The window was last on a monitor that is gone.
  platform::FramePlacement placement;
  placement.normal = {3000, 2000, 3700, 2500};
  ASSERT_TRUE(platform::IniWriteString(Ini(), "DIVAR_IDE", "FrameStatus", placement.ToHex()));

  ASSERT_NO_FATAL_FAILURE(StartIdeWith({zpx}));
  std::string frame = Frame("Demo");
  ASSERT_FALSE(frame.empty());
  std::optional<testing_gui::ScreenRect> r;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return (r = display_->FrameRect(frame)).has_value(); }, kTimeoutMs));
  EXPECT_LE(r->x, display_->Width() - 16) << r->x << "," << r->y;
  EXPECT_LE(r->y, display_->Height() - 16) << r->x << "," << r->y;

  // The project opened is the first recent one.
  EXPECT_EQ(platform::IniGetString(Ini(), "Recent File List", "File1", ""), zpx);

  // The Help menu's files open in the viewer; one that is not there is
  // named, and its absence is the whole cause: no line on the viewer.
  struct Case {
    std::vector<std::string> keys;
    std::string file;
    const char* name;
  } help[] = {{{"alt+h", "h"}, tool_ + "/IdeQntsE.html", "IdeQntsE.html"},
              {{"alt+h", "m"}, tool_ + "/Manuals/Manuals_e.htm", "Manuals_e.htm"}};
  for (const Case& c : help) {
    ASSERT_TRUE(fs::exists(c.file)) << c.file;
    ASSERT_TRUE(Keys(frame, c.keys));
    EXPECT_TRUE(testing_gui::WaitUntil(
        [&] { return ReadFile(viewed).find(c.file + "\n") != std::string::npos; }, kTimeoutMs))
        << ReadFile(viewed);
    fs::remove(c.file);
    EXPECT_FALSE(Brought(frame, c.keys, "^IDE for Qentra$").empty()) << c.name;
    EXPECT_EQ(AskedAndAnswered("ok"), std::string("Fail to open \"") + c.name +
                                          "\".\nPlease check the existence of\n" + c.file + " [ok]");
  }
  Shot("recent-01-opened");
  ASSERT_NO_FATAL_FAILURE(CloseByHand(frame));

  // Started without a project: the list comes back; a project that is gone
  // leaves it, the one still there opens.
  const std::string gone = temp_.File("projects/Gone/Gone.zpx");
  ASSERT_TRUE(platform::IniWriteString(Ini(), "Recent File List", "File2", gone));
  placement.normal = {20, 30, 1000, 730};
  ASSERT_TRUE(platform::IniWriteString(Ini(), "DIVAR_IDE", "FrameStatus", placement.ToHex()));
  ASSERT_NO_FATAL_FAILURE(StartIde("ide-again.log"));
  frame = Frame("Untitled");
  // The File menu's height, opened by its key: a recent project is a row.
  const auto file_menu_height = [&] {
    std::optional<testing_gui::ScreenRect> menu;
    EXPECT_TRUE(testing_gui::WaitUntil([&] {
      const std::vector<std::string> menus = display_->ShownWindowsOfType("MENU");
      return !menus.empty() && (menu = display_->FrameRect(menus.front())).has_value();
    }, kTimeoutMs));
    return menu ? menu->height : -1;
  };
  ASSERT_TRUE(Keys(frame, {"alt+f"}));
  const int with_both = file_menu_height();
  Shot("recent-02-menu");
  // The second is the one that is gone: a box names it.
  ASSERT_TRUE(display_->Xdotool({"key", "2"}));
  const std::string told = AskedAndAnswered("ok");
  EXPECT_NE(told.find("not there any more"), std::string::npos) << told;
  EXPECT_NE(told.find(gone), std::string::npos) << told;
  EXPECT_EQ(platform::IniGetString(Ini(), "Recent File List", "File2", ""), "");
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
  ASSERT_TRUE(Keys(frame, {"alt+f"}));
  EXPECT_LT(file_menu_height(), with_both);
  // The first is Demo: it opens.
  ASSERT_TRUE(display_->Xdotool({"key", "1"}));
  EXPECT_FALSE(Frame("Demo").empty());
  Shot("recent-03-reopened");
}

TEST_F(IdeSession, KeysTypedIntoTheConsoleReachTheRunningBuild) {
  const std::string project = WriteSample(temp_, tool_);
  // A build step that asks for a word.
  temp_.Write("projects/Demo/After_Debug_Build.sh", "echo 'Type a word:'\nread word\necho \"The build read: $word\"\n");
  ASSERT_NO_FATAL_FAILURE(StartIdeWith({project}));
  const std::string frame = Frame("Demo");
  ASSERT_FALSE(frame.empty());
  ASSERT_TRUE(Keys(frame, {"ctrl+b"}));
  std::string out;
  ASSERT_TRUE(ConsoleBecomes(frame, [](const std::string& c) { return c.find("Type a word:") != std::string::npos; },
                             &out)) << out;
  // Typed at the keyboard into the console, after a click in it.
  ASSERT_TRUE(ClickIn(frame, kConsoleX, kConsoleY));
  ASSERT_TRUE(Type("key42"));
  Shot("typed-01-asked");
  ASSERT_TRUE(Keys(frame, {"Return"}));
  ASSERT_TRUE(ConsoleBecomes(frame, [](const std::string& c) {
    return c.find("Build complete without error") != std::string::npos;
  }, &out)) << out;
  EXPECT_NE(out.find("The build read: key42\n"), std::string::npos) << out;
  // The console shows what the build printed, not the keys themselves.
  EXPECT_EQ(out.find("key42"), out.rfind("key42")) << out;
  Shot("typed-02-read");
}

// The build console's vertical scroll bar and its ends, in the IDE's first
// frame.
constexpr int kConsoleScrollBarX = 969, kConsoleTopY = 335, kConsoleBottomY = 655;

// A build step that prints 90,000 lines: a source position, an error and a
// plain line, 30,000 times over.
TEST_F(IdeSession, ABuildWithManyErrorLinesIsColouredAsItArrives) {
  const std::string project = WriteSample(temp_, tool_);
  temp_.Write("projects/Demo/After_Debug_Build.sh",
              "awk 'BEGIN { for (i = 1; i <= 30000; i++) { print \"Demo.S:\" (i % 3 + 2) \": error: no such "
              "instruction\"; print \"** ERROR \" i \" in the build step\"; print \"    step \" i } }'\n"
              "exit 1\n");
  ASSERT_NO_FATAL_FAILURE(StartIdeWith({project}));
  const std::string frame = Frame("Demo");
  ASSERT_FALSE(frame.empty());
  const std::string log = BuildByKey(frame, Project("Demo"));
  EXPECT_NE(log.find("Build complete with error"), std::string::npos) << log.substr(log.size() - 500);
  // The lines in view at the end, and at the start once the console is
  // taken there by its key: each position line blue, each error red, as
  // many of either.
  std::vector<ShownRow> blue, red;
  const auto coloured = [&] {
    blue = RowsIn(frame, kBlue);
    red = RowsIn(frame, kRed);
    return blue.size() >= 5 && red.size() >= 5 && std::max(blue.size(), red.size()) - std::min(blue.size(), red.size()) <= 2;
  };
  // The console colours in idle time, so the rows at the end are read once
  // two looks half a second apart agree.
  const auto same = [](const std::vector<ShownRow>& a, const std::vector<ShownRow>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const ShownRow& p, const ShownRow& q) { return p.x == q.x && p.y == q.y; });
  };
  const auto settled = [&] {
    if (!coloured()) return false;
    const std::vector<ShownRow> blue_before = blue, red_before = red;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return coloured() && same(blue, blue_before) && same(red, red_before);
  };
  EXPECT_TRUE(testing_gui::WaitUntil(settled, kTimeoutMs))
      << blue.size() << " blue, " << red.size() << " red";
  Shot("many-errors-coloured");
  const ShownRow last = blue.back();
  // The rows come in a repeating pattern, so a move is told by the text's
  // pixels (more than a caret's worth of them change). A key or click the
  // busy window did not act on is given again, as a user gives it again.
  const auto console_pixels = [&] {
    std::vector<testing_gui::Rgb> pixels;
    const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(frame);
    testing_gui::Image screen;
    if (!r || !display_->Grab(screen)) return pixels;
    for (int y = kConsoleTopY; y < kConsoleBottomY; ++y)
      for (int x = 10; x < kConsoleScrollBarX - 10; ++x) pixels.push_back(screen.At(r->x + x, r->y + y));
    return pixels;
  };
  const auto differing = [](const std::vector<testing_gui::Rgb>& a, const std::vector<testing_gui::Rgb>& b) {
    size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] == b[i] ? 0 : 1;
    return n;
  };
  const auto moves = [&](const std::function<bool()>& act) {
    const std::vector<testing_gui::Rgb> before = console_pixels();
    return testing_gui::WaitUntil([&] {
      return act() && testing_gui::WaitUntil([&] { return coloured() && differing(console_pixels(), before) > 400; },
                                             5000);
    }, kTimeoutMs);
  };
  // At the start, where the console's key takes it.
  EXPECT_TRUE(moves([&] { return ClickIn(frame, kConsoleX, kConsoleY) && display_->Xdotool({"key", "ctrl+Home"}); }))
      << blue.size() << " blue, " << red.size() << " red";
  Shot("many-errors-coloured-start");
  // And half-way, where a click in the middle of the console's scroll bar
  // takes it.
  EXPECT_TRUE(moves([&] { return ClickIn(frame, kConsoleScrollBarX, (kConsoleTopY + kConsoleBottomY) / 2); }))
      << blue.size() << " blue, " << red.size() << " red";
  Shot("many-errors-coloured-half-way");
  // A double click on the last error line opens the editor at its line.
  // Given again while the busy window has not acted on it.
  ASSERT_TRUE(testing_gui::WaitUntil([&] {
    return display_->Xdotool({"key", "ctrl+End"}) &&
           testing_gui::WaitUntil([&] { return coloured() && blue.back().y == last.y; }, 5000);
  }, kTimeoutMs));
  ASSERT_TRUE(DoubleClick(blue.back()));
  const std::string editor = Shown("^Demo\\.S - Scrivo$");
  ASSERT_FALSE(editor.empty());
  std::istringstream source(ReadFile(Project("Demo") + "/Demo.S"));
  std::string line;
  std::getline(source, line);
  std::getline(source, line);
  EXPECT_EQ(CopiedLine(editor), line.substr(line.find_first_not_of(" \t")));
}

// A project whose source names 1,000 include files, every tenth with a hit.
TEST_F(IdeSession, ASearchGoesThroughAThousandFilesWithoutWaitingATickForEach) {
  fs::create_directories(Project("Demo") + "/inc");
  std::string includes, expected;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = Project("Demo") + "/inc/f" + std::to_string(i) + ".inc";
    includes += "\tInclude \"" + name + "\"\n";
    temp_.Write("projects/Demo/inc/f" + std::to_string(i) + ".inc",
                "        .equ    VALUE" + std::to_string(i) + ", 1\n\n" +
                    (i % 10 == 0 ? "        callf   add_step\n" : "        nop\n"));
    if (i % 10 == 0) expected += name + "(3):        callf   add_step\n";
  }
  std::string project = SampleProject();
  project.insert(project.find("End_Source"), includes);
  const std::string zpx = temp_.Write("projects/Demo/Demo.zpx", project);
  temp_.Write("projects/Demo/Demo.S", "        .text\n");
  ASSERT_NO_FATAL_FAILURE(StartIdeWith({zpx}));
  const std::string frame = Frame("Demo");
  ASSERT_FALSE(frame.empty());
  ASSERT_TRUE(ClickIn(frame, kSearchBoxX, kSearchBoxY));
  ASSERT_TRUE(Type("add_step"));
  ASSERT_TRUE(ClickIn(frame, kSearchButtonX, kSearchButtonY));
  EXPECT_EQ(CopiedResults(frame), expected + "    ======== Complete ========\n");
  Shot("search-thousand-files");
}

}  // namespace
