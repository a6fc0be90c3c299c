// The IDE under a private X display, as a user works with it: a new project
// for the sample chip, a second source, builds with and without an error,
// the editor opened at an error line, the search, the debugger's hand-over
// and a restart that brings the project and the layout back. The frame is
// read and its dialogs are filled through the test build's probe endpoint;
// commands reach it as other programs send them, through its window.
#include "ide/app/tests/ide_session_fixture.h"
#include "ide/core/ide_settings.h"

namespace {

using namespace ide_session;

const char kCountSource[] =
    "#include \"Count.inc\"\n"
    "        .text\n"
    "        .global add_step\n"
    "add_step:\n"
    "        add     r3, #STEP\n"
    "        ret\n";

TEST_F(IdeSession, NewProjectBuildErrorEditorSearchAndRestart) {
  StartIde();
  Shot("01-empty");

  // New project for the sample chip, through the project dialog.
  Command(kNewProject);
  ASSERT_TRUE(DialogOpen("Create New Project")) << Query("messages");
  EXPECT_NE(Query("dialog").find("no-ok"), std::string::npos) << "OK before a name and a chip";
  ASSERT_EQ(Order("set 2101 Demo"), 0);
  ASSERT_EQ(Order("set 2104 " + std::string(kChip)), 0);
  ASSERT_TRUE(QueryBecomes("dialog", [](const std::string& d) {
    return d.find("\nok") != std::string::npos;
  }));
  Shot("02-new-project-dialog");
  ASSERT_EQ(Order("press 5100"), 0);  // OK
  ASSERT_TRUE(QueryBecomes("tree", [](const std::string& t) {
    return t.find("Demo.S") != std::string::npos;
  })) << Query("messages");
  EXPECT_NE(Query("messages").find("Create the following files as the skelton."), std::string::npos);
  EXPECT_TRUE(fs::exists(Project() + "/Demo.zpx"));
  EXPECT_TRUE(fs::exists(Project() + "/Demo.S"));

  // A second assembler source with an include, dropped onto the project.
  temp_.Write("projects/Demo/Count.inc", "#define STEP 2\n");
  temp_.Write("projects/Demo/Count.S", kCountSource);
  ASSERT_EQ(Order("add " + Project() + "/Count.S"), 0);
  ASSERT_TRUE(QueryBecomes("tree", [](const std::string& t) {
    return t.find("Count.S") != std::string::npos;
  }));

  std::string out = Build();
  EXPECT_NE(out.find("Build complete without error"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(Project() + "/Debug/Demo.elf"));
  EXPECT_NE(ReadFile(Project() + "/Debug/Build.log").find("complete without error"),
            std::string::npos);
  Shot("03-built");

  // An error: its line is coloured and a double click opens the editor there.
  temp_.Write("projects/Demo/Count.S",
              std::string(kCountSource) + "        bogus   r1, r2\n");
  out = Build();
  EXPECT_NE(out.find("Build complete with error"), std::string::npos) << out;
  const std::string coloured = Query("coloured");
  EXPECT_NE(coloured.substr(0, 2), "0 ") << coloured << "\n" << out;
  Shot("04-error");
  // The console line that names Count.S and line 7.
  const int error_line = ConsoleLineWith(out, {"Count.S:7:"});
  ASSERT_GE(error_line, 0) << out;
  ASSERT_EQ(Order("dclick-console " + std::to_string(error_line)), 0);
  platform::WindowHandle editor = 0;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return (editor = desktop_->FindWindow("ScrivoProbeClass")) != 0; }, kTimeoutMs))
      << Query("messages");
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return desktop_->SendCopyData(editor, 0, 0, "line", kTimeoutMs).value_or(-1) == 7; },
      kTimeoutMs));
  Shot("05-editor-at-error");

  // Fixed, the build is clean again.
  temp_.Write("projects/Demo/Count.S", kCountSource);
  out = Build();
  EXPECT_NE(out.find("Build complete without error"), std::string::npos) << out;
  Shot("06-fixed");

  // The editor goes; the rest of the session is the IDE's.
  const platform::WindowHandle editor_window = desktop_->FindWindow("KiwanVavZemEditorClass");
  ASSERT_NE(editor_window, 0u);
  desktop_->PostMessage(editor_window, platform::kWmSysCommand, platform::kScClose, 0);
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !desktop_->IsWindow(editor_window); }, kTimeoutMs));

  // The debugger on the simulator, through the debugger dialog and the
  // launcher; its start-up batch hands a word to the IDE's search box.
  Command(kDebuggerConfig);
  ASSERT_TRUE(DialogOpen("Debugger Configuration"));
  ASSERT_EQ(Order("set 2501 1"), 0);
  Shot("07-debugger-configuration");
  ASSERT_EQ(Order("press 5100"), 0);
  ASSERT_TRUE(QueryBecomes("dialog", [](const std::string& d) { return d.empty(); }));
  EXPECT_EQ(platform::IniGetString(Ini(), "DIVAR_IDE", "USE_EMULATION", ""), "YES");
  {
    std::ofstream batch(Project() + "/Demo.cmd", std::ios::app);
    batch << "FINDTEXT add_step\n";
  }
  Command(kExecuteDebugger);
  // The launcher asks which debugger to start; its default is the simulator.
  const std::vector<std::string> loader = {"search", "--onlyvisible", "--name", "ZEM71 Program Loader"};
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return display_->Xdotool(loader); }, kTimeoutMs))
      << Query("messages");
  Shot("08-launcher");
  // Return on the focused dialog presses its OK; tried again until the
  // debugger's window is there, since the dialog may still be mapping.
  std::vector<std::string> press = loader;
  press.insert(press.end(), {"windowfocus", "--sync", "key", "Return"});
  ASSERT_TRUE(testing_gui::WaitUntil([&] {
    if (desktop_->FindWindow("KiwanVavZemDebuggerClass") != 0) return true;
    display_->Xdotool(press);
    return testing_gui::WaitUntil(
        [&] { return desktop_->FindWindow("KiwanVavZemDebuggerClass") != 0; }, 2000);
  }, kTimeoutMs)) << Query("messages");
  EXPECT_EQ(platform::IniGetString(Ini(), "DIVAR_ZEM71", "INITIAL_BATCH", ""),
            Project() + "/Demo.cmd");
  ASSERT_TRUE(QueryBecomes("searchbox", [](const std::string& t) { return t == "add_step"; }))
      << Query("searchbox");
  Shot("09-findtext");

  // Search in the project's files for the word the debugger handed over.
  Command(kSearch);
  ASSERT_TRUE(QueryBecomes("results", [](const std::string& r) {
    return r.find("Complete") != std::string::npos;
  }));
  const std::string results = Query("results");
  EXPECT_NE(results.find("Count.S(3):        .global add_step\n"), std::string::npos) << results;
  EXPECT_EQ(results.find("Complete"), results.rfind("Complete")) << results;
  Shot("10-search");

  // The project's and a file's properties and the editor settings, looked
  // at and left as they were.
  ASSERT_EQ(Order("select Count.S"), 0);
  const struct {
    int command;
    const char* title;
    const char* shot;
  } dialogs[] = {{kProjectProperties, "Properties of Project", "11-project-properties"},
                 {kFileProperties, "Source File Properties", "12-file-properties"},
                 {kEditorConfig, "External Editor Configuration", "13-editor-configuration"}};
  const std::string project_file = ReadFile(Project() + "/Demo.zpx");
  for (const auto& d : dialogs) {
    Command(d.command);
    ASSERT_TRUE(DialogOpen(d.title)) << d.title << ": " << Query("dialog");
    Shot(d.shot);
    ASSERT_EQ(Order("press 5101"), 0);  // Cancel
    ASSERT_TRUE(QueryBecomes("dialog", [](const std::string& t) { return t.empty(); }));
  }
  Command(40003);  // Save Project
  EXPECT_TRUE(QueryBecomes("title", [](const std::string& t) { return !t.empty(); }));
  EXPECT_EQ(ReadFile(Project() + "/Demo.zpx"), project_file);

  // Closed and started again with the project: the tree and the window
  // layout come back.
  const std::string tree = Query("tree");
  const std::string rect = Query("rect");
  Command(kExit);
  ASSERT_TRUE(ide_->Wait(kTimeoutMs).has_value());
  StartIde({Project() + "/Demo.zpx"});
  ASSERT_TRUE(QueryBecomes("tree", [&](const std::string& t) { return t == tree; }))
      << Query("tree") << "\nwas\n" << tree;
  EXPECT_EQ(Query("rect"), rect);
  Shot("14-reopened");
}

// A project made on another machine, moved here: its folder and the paths
// below it come along; a path outside it stays as it was.
const char kForeignProject[] =
    "; Project Database generated by IdeQnts.EXE\n"
    "Project_Name \"Demo\"\n"
    "Directory \"/home/someone/work/Demo\"\n"
    "CPU_Type NOSUCHCHIP\n"
    "Customer_Code 9999\n"
    "Release NO\n"
    "Begin_Source\n"
    "\tFile_Type .S\n"
    "\tSource_File \"/home/someone/work/Demo/Demo.S\"\n"
    "\tUnique_Option NO\n"
    "\tInclude \"/mnt/other-disk/shared/Gone.inc\"\n"
    "End_Source\n";

TEST_F(IdeSession, BadInputLeavesTheIdeWorking) {
  // The moved project, with a chip this database does not know.
  fs::create_directories(Project());
  temp_.Write("projects/Demo/Demo.zpx", kForeignProject);
  temp_.Write("projects/Demo/Demo.S",
              "        .text\n        .global _start\n_start:\n        jmpf _start\n");
  // A build step that prints 10 MB.
  // It waits half-way for the test, which goes on once the IDE has shown the
  // first half and still answers.
  const std::string half =
      "yes 'build output that goes on and on, line after line, 0123456789' | head -c 5242880\n";
  std::string script = half + "while [ ! -e go ]; do sleep 0.05; done\n" + half;
  temp_.Write("projects/Demo/After_Debug_Build.sh", script);
  StartIde({Project() + "/Demo.zpx"});
  ASSERT_TRUE(QueryBecomes("tree", [](const std::string& t) {
    return t.find("    Demo.S") != std::string::npos && t.find("Gone.inc") != std::string::npos;
  })) << Query("tree") << Query("messages");
  Shot("01-moved-project");

  // The chip the database lacks is named; the project opens on the first chip.
  EXPECT_NE(Query("messages").find("\"NOSUCHCHIP\" of this project is not in the chip database"),
            std::string::npos)
      << Query("messages");

  // A folder dropped onto the tree is no project file.
  const std::string before = Query("tree");
  const std::string said = Query("messages");
  ASSERT_EQ(Order("drop 10 10 " + temp_.File("projects")), 0);
  EXPECT_TRUE(QueryBecomes("messages", [&](const std::string& m) { return m.size() > said.size(); }));
  EXPECT_EQ(Query("tree"), before);

  // The include that is gone fails the build; the console says so.
  std::string out = Build();
  EXPECT_NE(out.find("Build complete with error"), std::string::npos) << out;
  Shot("02-missing-include");

  // Without it the build runs the 10 MB step. The window keeps answering
  // while the output streams in, and the log and the console hold all of it.
  ASSERT_EQ(Order("select Gone.inc"), 0);
  Command(40104);  // Remove from Project
  ASSERT_TRUE(QueryBecomes("tree", [](const std::string& t) {
    return t.find("Gone.inc") == std::string::npos;
  }));
  Command(kBuild);
  EXPECT_TRUE(QueryBecomes("view", [](const std::string& v) { return v.size() >= 5242880; }))
      << Query("view").size();
  EXPECT_EQ(Query("running"), "1");
  temp_.Write("projects/Demo/go", "");
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return Query("console").find("=====") != std::string::npos; }, 5 * kTimeoutMs));
  ASSERT_TRUE(QueryBecomes("running", [](const std::string& r) { return r == "0"; }));
  out = Query("console");
  EXPECT_NE(out.find("Build complete without error"), std::string::npos) << out.substr(0, 2000);
  EXPECT_GT(out.size(), 10485760u);
  const std::string log = ReadFile(Project() + "/Debug/Build.log");
  EXPECT_GT(log.size(), 10485760u);
  EXPECT_NE(log.find("complete without error =====\r\n"), std::string::npos);
  // The window catches up with the console, a slice at a time.
  EXPECT_TRUE(QueryBecomes("view", [](const std::string& v) {
    return v.find("Build complete without error") != std::string::npos;
  }));
  EXPECT_GT(Query("view").size(), 10485760u);
  Shot("03-ten-megabytes");
}

TEST_F(IdeSession, RebuildAndQuitBuildsBothAndEnds) {
  fs::create_directories(Project());
  std::string project = kForeignProject;
  project.replace(project.find("NOSUCHCHIP"), 10, "TQ71F000");
  project.erase(project.find("\tInclude"), project.find("End_Source") - project.find("\tInclude"));
  temp_.Write("projects/Demo/Demo.zpx", project);
  // The chip's skeleton, whose chip block the HEX conversion checks.
  temp_.Write("projects/Demo/Demo.S",
              ide::SubstituteSkeleton(ReadFile(tool_ + "/IDE_DB/Skeleton/Qentra.S"), "TQ71F000", "Demo"));
  // Both batch flags, in any case and with either lead: only the first runs.
  StartIde({"-rebuild_and_quit", "/Release_And_Quit", Project() + "/Demo.zpx"});
  // On an error the IDE stays open; the log says how the build ended.
  testing_gui::WaitUntil([&] {
    return ReadFile(Project() + "/Debug/Build.log").find("=====") != std::string::npos;
  }, 5 * kTimeoutMs);
  const std::string log = ReadFile(Project() + "/Debug/Build.log");
  const std::optional<int> code =
      ide_->Wait(log.find("without error") != std::string::npos ? kTimeoutMs : 0);
  ASSERT_TRUE(code.has_value()) << log;
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(fs::exists(Project() + "/Debug/Demo.elf"));
  EXPECT_TRUE(fs::exists(Project() + "/Release/Demo.elf"));
  EXPECT_NE(log.find("Build complete without error"), std::string::npos) << log;
}

// A project of the sample chip with one source, as a file on disk.
std::string SampleProject(const std::string& chip = "TQ71F000") {
  std::string project = kForeignProject;
  project.replace(project.find("NOSUCHCHIP"), 10, chip);
  project.erase(project.find("\tInclude"), project.find("End_Source") - project.find("\tInclude"));
  return project;
}

// Rebuild deletes the stale outputs of the project's own folders only: a
// Debug folder that is a link to another folder leaves that folder's files.
TEST_F(IdeSession, RebuildNeverDeletesFilesOutsideTheProject) {
  fs::create_directories(Project());
  temp_.Write("projects/Demo/Demo.zpx", SampleProject());
  temp_.Write("projects/Demo/Demo.S",
              ide::SubstituteSkeleton(ReadFile(tool_ + "/IDE_DB/Skeleton/Qentra.S"), "TQ71F000", "Demo"));
  temp_.Write("elsewhere/keep.o", "another folder's file");
  temp_.Write("elsewhere/Demo.elf", "another folder's program");
  fs::create_symlink(temp_.File("elsewhere"), Project() + "/Debug");
  StartIde({"-rebuild_and_quit", Project() + "/Demo.zpx"});
  ASSERT_TRUE(ide_->Wait(5 * kTimeoutMs).has_value()) << ReadFile(temp_.File("ide.log"));
  EXPECT_EQ(ReadFile(temp_.File("elsewhere/keep.o")), "another folder's file");
  // The build itself may write through the link; only the clean's deletion
  // is held to the project folder.
  EXPECT_TRUE(fs::exists(temp_.File("elsewhere/Demo.elf")));
  const std::string log = ReadFile(temp_.File("elsewhere/Build.log"));
  EXPECT_NE(log.find("nothing deleted there"), std::string::npos) << log;
}

// The settings are the user's own even where the program's folder may be
// written: a file beside the program only seeds them and stays as it was.
TEST_F(IdeSession, SettingsGoToTheUsersFolderNotBesideTheProgram) {
  fs::remove(Ini());
  const std::string seed = "[DIVAR_IDE]\nPROJECT_DIRECTORY=" + temp_.File("projects") + "\n";
  temp_.Write("tool/IdeQnts.ini", seed);
  ASSERT_NO_FATAL_FAILURE(StartIde());
  Close();
  EXPECT_EQ(ReadFile(tool_ + "/IdeQnts.ini"), seed);
  EXPECT_EQ(platform::IniGetString(Ini(), "DIVAR_IDE", "PROJECT_DIRECTORY", ""), temp_.File("projects"));
  EXPECT_NE(platform::IniGetString(Ini(), "DIVAR_IDE", "FrameStatus", ""), "") << ReadFile(Ini());
}

// Under a window manager the IDE comes back where it was closed and at its
// size; closed maximised, it comes back maximised, and restored it has the
// place and size it had before it was maximised.
TEST_F(IdeSession, ThePlacementComesBackUnderAWindowManager) {
  ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
  const platform::FrameEdges normal{100, 90, 900, 690};
  const testing_gui::ScreenRect wanted{normal.left, normal.top, normal.Width(), normal.Height()};
  auto frame = [&] {
    const std::vector<std::string> ids = display_->ShownWindowsNamed("IDE for Qentra$");
    return ids.empty() ? std::nullopt : display_->FrameRect(ids.front());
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
    Close();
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
  fs::create_directories(Project());
  temp_.Write("projects/Demo/Demo.zpx", SampleProject());
  temp_.Write("projects/Demo/Demo.S",
              ide::SubstituteSkeleton(ReadFile(tool_ + "/IDE_DB/Skeleton/Qentra.S"), "TQ71F000", "Demo"));
  const std::string makefile = temp_.Write("projects/Demo/Demo.mak", "# kept as it was\n");
  ASSERT_EQ(::chmod(makefile.c_str(), 0444), 0);
  // A header folder of the tool folder the IDE may write.
  fs::remove_all(tool_ + "/KiwanInc");
  StartDeliveredIdeAs(user, {tool_ + "/KiwanInc"}, {"-rebuild_and_quit", Project() + "/Demo.zpx"});
  if (HasFatalFailure()) return;
  auto boxShown = [&] { return !display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG").empty(); };
  // A build that took the makefile would end the IDE without a word.
  testing_gui::WaitUntil([&] { return boxShown() || !ide_->Running(); }, kTimeoutMs);
  EXPECT_TRUE(boxShown()) << "the IDE ended: the makefile was taken";
  Shot("makefile-refused");
  EXPECT_EQ(ReadFile(makefile), "# kept as it was\n");
  EXPECT_FALSE(fs::exists(Project() + "/Debug/Demo.elf"));
  ide_->Terminate(SIGKILL);
  ide_->Wait(kTimeoutMs);
}

// The IDE's questions show the question icon left of their text: the
// delivered program, asked to debug a project that was never built.
TEST_F(IdeSession, AQuestionShowsTheQuestionIcon) {
  fs::create_directories(Project());
  temp_.Write("projects/Demo/Demo.zpx", SampleProject());
  temp_.Write("projects/Demo/Demo.S",
              ide::SubstituteSkeleton(ReadFile(tool_ + "/IDE_DB/Skeleton/Qentra.S"), "TQ71F000", "Demo"));
  fs::remove(tool_ + "/IdeQnts");
  fs::copy_file(std::string(QENTRA_BUILT_SUITE) + "/IdeQnts", tool_ + "/IdeQnts");
  ide_ = std::make_unique<platform::Process>();
  ASSERT_TRUE(display_->Start(*ide_, {tool_ + "/IdeQnts", Project() + "/Demo.zpx"}, temp_.Path(),
                              temp_.File("ide.log")));
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return (ide_window_ = desktop_->FindWindow("KiwanVavZemIdeClassNotParent")) != 0; }, kTimeoutMs))
      << ReadFile(temp_.File("ide.log"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsNamed("Demo").empty(); }, kTimeoutMs));
  Command(kExecuteDebugger);
  std::vector<std::string> boxes;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return !(boxes = display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG")).empty(); }, kTimeoutMs))
      << ReadFile(temp_.File("ide.log"));
  const std::optional<testing_gui::ScreenRect> box = display_->FrameRect(boxes.front());
  ASSERT_TRUE(box.has_value());
  // Pixels unlike the box's own colour in its left part, below the text's
  // first two lines and above the button row: the icon, which is taller.
  const auto icon_shown = [&](const testing_gui::Image& i) {
    const testing_gui::Rgb plain = i.At(box->x + 4, box->y + 4);
    int drawn = 0;
    for (int y = box->y + 36; y < std::min(box->y + box->height - 40, i.height); ++y)
      for (int x = std::max(box->x, 0); x < std::min(box->x + 100, i.width); ++x)
        drawn += testing_gui::ColourDistance(i.At(x, y), plain) > 24 ? 1 : 0;
    return drawn > 40;
  };
  EXPECT_TRUE(display_->WaitFor(icon_shown, kTimeoutMs))
      << box->x << "," << box->y << " " << box->width << "x" << box->height;
  Shot("question-icon");
  // Escape is the question's Cancel: nothing is built, the IDE works on.
  ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", boxes.front(), "key", "Escape"}));
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG").empty(); }, kTimeoutMs));
  EXPECT_TRUE(ide_->Running());
  EXPECT_FALSE(fs::exists(Project() + "/Debug/Demo.elf"));
  Close();
}

// A shared installation: the tool folder is root's, without the chip
// headers the IDE makes. Its user, who cannot write them, is told so once
// and works on.
TEST_F(IdeSession, AToolFolderItsUserCannotWriteStillStartsTheIde) {
  testing_support::TestUser user;
  if (!user.Made()) GTEST_SKIP() << user.Why();
  StartDeliveredIdeAs(user, {}, {});
  if (HasFatalFailure()) return;
  std::vector<std::string> boxes;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return !(boxes = display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG")).empty(); }, kTimeoutMs))
      << ReadFile(temp_.File("projects/ide.log"));
  Shot("headers-not-written");
  auto frame_shown = [&] { return !display_->ShownWindowsNamed("IDE for Qentra").empty(); };
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] {
        for (const std::string& box : display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG"))
          display_->Xdotool({"windowfocus", "--sync", box, "key", "Return"});
        return testing_gui::WaitUntil([&] { return frame_shown() || !ide_->Running(); }, 3000);
      },
      kTimeoutMs));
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
  auto boxShown = [&] {
    return testing_gui::WaitUntil(
        [&] { return !display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG").empty(); }, kTimeoutMs);
  };
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a folder that belongs to another user";
  const std::string squatted = display_->EndpointFolder();
  fs::create_directories(squatted);
  ASSERT_EQ(::chown(squatted.c_str(), 65534, 65534), 0);
  ide_ = std::make_unique<platform::Process>();
  ASSERT_TRUE(display_->Start(*ide_, {tool_ + "/IdeQnts"}, temp_.Path(), temp_.File("ide2.log")));
  EXPECT_TRUE(boxShown());
  Shot("squatted-runtime");
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] {
        return ReadFile(temp_.File("ide2.log")).find(squatted + " belongs to another user") !=
               std::string::npos;
      },
      kTimeoutMs))
      << ReadFile(temp_.File("ide2.log"));
  for (const std::string& box : display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG"))
    display_->Xdotool({"windowfocus", "--sync", box, "key", "Return"});
  const std::optional<int> code = ide_->Wait(kTimeoutMs);
  EXPECT_TRUE(code.has_value() && *code != 0);
  ASSERT_EQ(::chown(squatted.c_str(), ::getuid(), ::getgid()), 0);  // for the tear-down
}

TEST_F(IdeSession, RecentProjectsHelpFilesAndAPlacementOffTheScreen) {
  fs::create_directories(Project());
  temp_.Write("projects/Demo/Demo.zpx", SampleProject());
  temp_.Write("projects/Demo/Demo.S", "        .text\n");
  // The desktop's viewer, as the IDE finds it first on its children's PATH.
  const std::string viewed = temp_.File("viewed.txt");
  WriteScript("xdg-open", "echo \"$@\" >> '" + viewed + "'\n");
  // The window was last on a monitor that is gone.
  platform::FramePlacement placement;
  placement.normal = {3000, 2000, 3700, 2500};
  ASSERT_TRUE(platform::IniWriteString(Ini(), "DIVAR_IDE", "FrameStatus", placement.ToHex()));

  StartIde({Project() + "/Demo.zpx"});
  ASSERT_TRUE(QueryBecomes("tree", [](const std::string& t) { return t.find("Demo.S") != std::string::npos; }));
  std::istringstream rect(Query("rect"));
  int x = 0, y = 0;
  rect >> x >> y;
  EXPECT_LE(x, testing_gui::XvfbDisplay::kWidth - 16) << Query("rect");
  EXPECT_LE(y, testing_gui::XvfbDisplay::kHeight - 16) << Query("rect");

  // The project opened is the first recent one, in the INI file and on the File menu.
  const std::string zpx = Project() + "/Demo.zpx";
  EXPECT_EQ(platform::IniGetString(Ini(), "Recent File List", "File1", ""), zpx);
  EXPECT_NE(Query("menu0").find("&1 " + zpx + "\n-\nE&xit\n"), std::string::npos) << Query("menu0");

  // The Help menu's files open in the viewer; one that is not there is named.
  struct Case {
    int command;
    std::string file;
    const char* name;
  } help[] = {{57667, tool_ + "/IdeQntsE.html", "IdeQntsE.html"},
              {40600, tool_ + "/Manuals/Manuals_e.htm", "Manuals_e.htm"}};
  for (const Case& c : help) {
    ASSERT_TRUE(fs::exists(c.file)) << c.file;
    Command(c.command);
    EXPECT_TRUE(testing_gui::WaitUntil(
        [&] { return ReadFile(viewed).find(c.file + "\n") != std::string::npos; }, kTimeoutMs))
        << ReadFile(viewed) << Query("messages");
    fs::remove(c.file);
    Command(c.command);
    EXPECT_TRUE(QueryBecomes("messages", [&](const std::string& m) {
      // A missing file is the whole cause: no line on the viewer follows.
      return m.find(std::string("! Fail to open \"") + c.name + "\".\nPlease check the existence of\n" +
                    c.file + "\n") != std::string::npos &&
             m.find("No viewer") == std::string::npos;
    })) << Query("messages");
  }
  Shot("recent-01-opened");
  Close();

  // Started without a project: the list comes back; a project that is gone
  // leaves it, the one still there opens.
  const std::string gone = temp_.File("projects/Gone/Gone.zpx");
  ASSERT_TRUE(platform::IniWriteString(Ini(), "Recent File List", "File2", gone));
  placement.normal = {20, 30, 1000, 730};
  ASSERT_TRUE(platform::IniWriteString(Ini(), "DIVAR_IDE", "FrameStatus", placement.ToHex()));
  StartIde();
  ASSERT_TRUE(QueryBecomes("menu0", [&](const std::string& m) {
    return m.find("&1 " + zpx + "\n&2 " + gone + "\n-\n") != std::string::npos;
  })) << Query("menu0");
  display_->Click(40, 42);  // the File menu, for the picture
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Shot("recent-02-menu");
  display_->Xdotool({"key", "Escape"});
  Command(57617);
  EXPECT_TRUE(QueryBecomes("messages", [&](const std::string& m) {
    return m.find("not there any more") != std::string::npos && m.find(gone) != std::string::npos;
  })) << Query("messages");
  EXPECT_TRUE(QueryBecomes("menu0", [&](const std::string& m) { return m.find(gone) == std::string::npos; }));
  EXPECT_EQ(platform::IniGetString(Ini(), "Recent File List", "File2", ""), "");
  Command(57616);
  EXPECT_TRUE(QueryBecomes("tree", [](const std::string& t) { return t.find("Demo.S") != std::string::npos; }))
      << Query("tree") << Query("messages");
  Shot("recent-03-reopened");
}

TEST_F(IdeSession, KeysTypedIntoTheConsoleReachTheRunningBuild) {
  fs::create_directories(Project());
  temp_.Write("projects/Demo/Demo.zpx", SampleProject());
  temp_.Write("projects/Demo/Demo.S",
              ide::SubstituteSkeleton(ReadFile(tool_ + "/IDE_DB/Skeleton/Qentra.S"), "TQ71F000", "Demo"));
  // A build step that asks for a word.
  temp_.Write("projects/Demo/After_Debug_Build.sh",
              "echo 'Type a word:'\nread word\necho \"The build read: $word\"\n");
  StartIde({Project() + "/Demo.zpx"});
  ASSERT_TRUE(QueryBecomes("tree", [](const std::string& t) { return t.find("Demo.S") != std::string::npos; }));
  Command(kBuild);
  ASSERT_TRUE(QueryBecomes("console", [](const std::string& c) { return c.find("Type a word:") != std::string::npos; }))
      << Query("console") << Query("messages");
  ASSERT_EQ(Order("focus-console"), 0);
  // Typed at the keyboard into the IDE's window; the console keeps the focus.
  const std::vector<std::string> window = {"search", "--onlyvisible", "--name", "IDE for Qentra"};
  std::vector<std::string> type = window;
  type.insert(type.end(), {"windowfocus", "--sync", "type", "--delay", "30", "key42"});
  ASSERT_TRUE(display_->Xdotool(type));
  Shot("typed-01-asked");
  std::vector<std::string> enter = window;
  enter.insert(enter.end(), {"windowfocus", "--sync", "key", "Return"});
  ASSERT_TRUE(display_->Xdotool(enter));
  ASSERT_TRUE(QueryBecomes("console", [](const std::string& c) {
    return c.find("Build complete without error") != std::string::npos;
  })) << Query("console");
  const std::string out = Query("console");
  EXPECT_NE(out.find("The build read: key42\n"), std::string::npos) << out;
  // The console shows what the build printed, not the keys themselves.
  EXPECT_EQ(out.find("key42"), out.rfind("key42")) << out;
  Shot("typed-02-read");
}

// A build step that prints 90,000 lines: a source position, an error and a
// plain line, 30,000 times over.
TEST_F(IdeSession, ABuildWithManyErrorLinesIsColouredAsItArrives) {
  fs::create_directories(Project());
  temp_.Write("projects/Demo/Demo.zpx", SampleProject());
  temp_.Write("projects/Demo/Demo.S",
              ide::SubstituteSkeleton(ReadFile(tool_ + "/IDE_DB/Skeleton/Qentra.S"), "TQ71F000", "Demo"));
  temp_.Write("projects/Demo/After_Debug_Build.sh",
              "awk 'BEGIN { for (i = 1; i <= 30000; i++) { print \"Demo.S:\" (i % 3 + 2) \": error: no such "
              "instruction\"; print \"** ERROR \" i \" in the build step\"; print \"    step \" i } }'\n"
              "exit 1\n");
  StartIde({Project() + "/Demo.zpx"});
  ASSERT_TRUE(QueryBecomes("tree", [](const std::string& t) { return t.find("Demo.S") != std::string::npos; }));
  Command(kBuild);
  // Every such line gets its colour, the window answering meanwhile; the
  // make program's own "*** ... Error 1" line is one more red one.
  EXPECT_TRUE(QueryBecomes("coloured", [](const std::string& c) { return c == "30000 30001"; }))
      << Query("coloured");
  const std::string out = Query("console");
  EXPECT_NE(out.find("Build complete with error"), std::string::npos) << out.substr(out.size() - 500);
  Shot("many-errors-coloured");
  // A double click on the last error line opens the editor at its line.
  const size_t last = out.rfind("Demo.S:2: error");
  ASSERT_NE(last, std::string::npos);
  const long line = static_cast<long>(std::count(out.begin(), out.begin() + last, '\n'));
  ASSERT_EQ(Order("dclick-console " + std::to_string(line)), 0);
  platform::WindowHandle editor = 0;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return (editor = desktop_->FindWindow("ScrivoProbeClass")) != 0; }, kTimeoutMs))
      << Query("messages");
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return desktop_->SendCopyData(editor, 0, 0, "line", kTimeoutMs).value_or(-1) == 2; },
      kTimeoutMs));
}

// A project whose source names 1,000 include files, every tenth with a hit.
TEST_F(IdeSession, ASearchGoesThroughAThousandFilesWithoutWaitingATickForEach) {
  fs::create_directories(Project() + "/inc");
  std::string includes, expected;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = Project() + "/inc/f" + std::to_string(i) + ".inc";
    includes += "\tInclude \"" + name + "\"\n";
    temp_.Write("projects/Demo/inc/f" + std::to_string(i) + ".inc",
                "        .equ    VALUE" + std::to_string(i) + ", 1\n\n" +
                    (i % 10 == 0 ? "        callf   add_step\n" : "        nop\n"));
    if (i % 10 == 0) expected += name + "(3):        callf   add_step\n";
  }
  std::string project = SampleProject();
  project.insert(project.find("End_Source"), includes);
  temp_.Write("projects/Demo/Demo.zpx", project);
  temp_.Write("projects/Demo/Demo.S", "        .text\n");
  StartIde({Project() + "/Demo.zpx"});
  ASSERT_TRUE(QueryBecomes("tree", [](const std::string& t) { return t.find("f999.inc") != std::string::npos; }))
      << Query("messages");
  ASSERT_EQ(Order("setsearch add_step"), 0);
  Command(kSearch);
  ASSERT_TRUE(QueryBecomes("results", [](const std::string& r) { return r.find("Complete") != std::string::npos; }))
      << Query("results").size();
  EXPECT_EQ(Query("results"), expected + "    ======== Complete ========\n");
  Shot("search-thousand-files");
}

// A running process's command line, word by word.
std::vector<std::string> ProcessArguments(int pid) {
  const std::string all = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> words;
  for (size_t start = 0; start < all.size();) {
    const size_t end = all.find('\0', start);
    words.push_back(all.substr(start, end - start));
    start = end == std::string::npos ? all.size() : end + 1;
  }
  return words;
}

// Searches of the project Demo whose source names include files.
class IdeSearch : public IdeSession {
 protected:
  // Writes the include files (names under the project folder, texts), opens
  // the project and searches for add_step until the completion line is in
  // the results window.
  void SearchIncludes(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string project = SampleProject();
    for (const auto& [name, text] : files) {
      temp_.Write("projects/Demo/" + name, text);
      project.insert(project.find("End_Source"), "\tInclude \"" + Project() + "/" + name + "\"\n");
    }
    temp_.Write("projects/Demo/Demo.zpx", project);
    temp_.Write("projects/Demo/Demo.S", "        .text\n");
    StartIde({Project() + "/Demo.zpx"});
    // The tree shows the last file's name; what it makes of bytes that are
    // not UTF-8 is its own business.
    std::string last = files.back().first.substr(files.back().first.rfind('/') + 1);
    last = last.substr(0, std::find_if(last.begin(), last.end(), [](char c) { return c & 0x80; }) - last.begin());
    ASSERT_TRUE(QueryBecomes("tree", [&](const std::string& t) { return t.find(last) != std::string::npos; }))
        << Query("messages");
    ASSERT_EQ(Order("setsearch add_step"), 0);
    Command(kSearch);
    ASSERT_TRUE(QueryBecomes("results-end", [](const std::string& r) { return r == "    ======== Complete ========"; }))
        << Query("results-end");
  }
};

// Five include files with a hit each, on lines 3 to 7: a double click on a
// row of the results window opens its file in the editor at its line.
TEST_F(IdeSearch, ADoubleClickOnAResultRowOpensTheEditorAtItsLine) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 5; ++i) {
    std::string text;
    for (int line = 1; line <= 10; ++line) text += line == 3 + i ? "        callf   add_step\n" : "        nop\n";
    files.emplace_back("inc/f" + std::to_string(i) + ".inc", text);
  }
  ASSERT_NO_FATAL_FAILURE(SearchIncludes(files));
  // The fourth row is f3.inc's hit on line 6.
  std::istringstream rows(Query("results"));
  std::string row;
  for (int i = 0; i < 4; ++i) std::getline(rows, row);
  ASSERT_EQ(row, Project() + "/inc/f3.inc(6):        callf   add_step") << Query("results");
  const std::optional<testing_gui::ScreenRect> r = ResultRowOnScreen(3);
  ASSERT_TRUE(r) << Query("results-view");
  const std::string x = std::to_string(r->x + r->width / 4), y = std::to_string(r->y + r->height / 2);
  ASSERT_TRUE(display_->Xdotool({"mousemove", "--sync", x, y, "click", "--repeat", "2", "--delay", "60", "1"}));
  Shot("search-row-double-clicked");
  platform::WindowHandle editor = 0;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return (editor = desktop_->FindWindow("ScrivoProbeClass")) != 0; },
                                     kTimeoutMs))
      << Query("messages");
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return desktop_->SendCopyData(editor, 0, 0, "line", kTimeoutMs).value_or(-1) == 6; }, kTimeoutMs));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsNamed("f3\\.inc").empty(); }, kTimeoutMs));
}

// A file whose name is not UTF-8 (a Latin-1 e): its row shows a replacement
// character, and a double click hands the editor the file's own name.
TEST_F(IdeSearch, ADoubleClickOnTheRowOfAFileWhoseNameIsNotUtf8OpensThatFile) {
  ASSERT_NO_FATAL_FAILURE(SearchIncludes({{"caf\xE9.inc", "        nop\n        nop\n        callf   add_step\n"}}));
  const std::optional<testing_gui::ScreenRect> r = ResultRowOnScreen(0);
  ASSERT_TRUE(r) << Query("results-view");
  ASSERT_TRUE(display_->Xdotool({"mousemove", "--sync", std::to_string(r->x + r->width / 4),
                                 std::to_string(r->y + r->height / 2), "click", "--repeat", "2", "--delay", "60", "1"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return desktop_->FindWindow("ScrivoProbeClass") != 0; }, kTimeoutMs))
      << Query("messages");
  // The editor's command line names the file itself.
  std::vector<std::string> argv;
  for (const platform::WindowInfo& w : desktop_->EnumWindows())
    if (w.window_class == "ScrivoProbeClass") argv = ProcessArguments(w.pid);
  EXPECT_FALSE(argv.empty());
  EXPECT_EQ(argv.empty() ? "" : argv.back(), Project() + "/caf\xE9.inc");
  EXPECT_EQ(Query("messages"), "");
}

// The results are text to copy from: rows chosen with a click and
// Shift+Down go to the clipboard with Ctrl+C, as shown, a line each; Edit >
// Copy with the window's keyboard copies them too.
TEST_F(IdeSearch, ChosenResultRowsCopyToTheClipboard) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 3; ++i) files.emplace_back("inc/f" + std::to_string(i) + ".inc", "        callf   add_step\n");
  ASSERT_NO_FATAL_FAILURE(SearchIncludes(files));
  const std::optional<testing_gui::ScreenRect> r = ResultRowOnScreen(1);
  ASSERT_TRUE(r) << Query("results-view");
  ASSERT_TRUE(display_->Xdotool({"mousemove", "--sync", std::to_string(r->x + 20),
                                 std::to_string(r->y + r->height / 2), "click", "1"}));
  const std::string rows = Project() + "/inc/f1.inc(1):        callf   add_step\n" + Project() +
                           "/inc/f2.inc(1):        callf   add_step\n";
  const auto clipboard = [&] { return display_->Clipboard(); };
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    display_->Xdotool({"key", "shift+Down", "ctrl+c"});
    return clipboard() == rows;
  }, kTimeoutMs)) << clipboard();
  // The clipboard changes hands; Edit > Copy takes the rows again.
  platform::Process owner;
  ASSERT_TRUE(display_->Start(owner, {"sh", "-c", "printf other | xclip -i -selection clipboard"}, temp_.Path(),
                              temp_.File("xclip.log")));
  owner.Wait(kTimeoutMs);
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return clipboard() == "other"; }, kTimeoutMs));
  Command(kCopy);
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return clipboard() == rows; }, kTimeoutMs)) << clipboard();
}

// Without a project a search has no files: the window is emptied (the
// prompt goes) and nothing comes, not even the completion line.
TEST_F(IdeSession, ASearchWithoutAProjectEmptiesTheResults) {
  StartIde();
  ASSERT_TRUE(QueryBecomes("results", [](const std::string& r) { return r.find("Enter the text") == 0; }))
      << Query("results");
  ASSERT_EQ(Order("setsearch add_step"), 0);
  Command(kSearch);
  EXPECT_TRUE(QueryBecomes("results", [](const std::string& r) { return r.empty(); })) << Query("results");
  // A search box's history still takes the text.
  EXPECT_TRUE(QueryBecomes("searchbox", [](const std::string& t) { return t == "add_step"; }));
}

// 30,000 hits in one file: the results window lists every one, read from
// the top, and End in it brings the completion line into view.
TEST_F(IdeSearch, ALargeResultSetShowsItsLastLine) {
  std::string big;
  for (int i = 1; i <= 30000; ++i) big += "        callf   add_step ; " + std::to_string(i) + "\n";
  ASSERT_NO_FATAL_FAILURE(SearchIncludes({{"Big.inc", big}}));
  const std::string complete = "    ======== Complete ========";
  const std::string first = Project() + "/Big.inc(1):        callf   add_step ; 1\n";
  EXPECT_EQ(Query("results-view").rfind(first, 0), 0u) << Query("results-view");
  // The window takes the keys after a click on its first row.
  const std::optional<testing_gui::ScreenRect> top = ResultRowOnScreen(0);
  ASSERT_TRUE(top) << Query("results-view");
  ASSERT_TRUE(display_->Xdotool({"mousemove", "--sync", std::to_string(top->x + 20),
                                 std::to_string(top->y + top->height / 2), "click", "1"}));
  ASSERT_TRUE(display_->Xdotool({"key", "End"}));
  ASSERT_TRUE(QueryBecomes("results-view", [&](const std::string& v) {
    return v.size() > complete.size() && v.substr(v.size() - complete.size() - 1) == complete + "\n";
  })) << Query("results-view");
  const std::string view = Query("results-view");
  EXPECT_NE(view.find(Project() + "/Big.inc(30000):        callf   add_step ; 30000\n"), std::string::npos) << view;
  // The completion line is drawn: its row on the screen holds text, pixels
  // unlike the row's ground at its right end.
  const std::optional<testing_gui::ScreenRect> last = ResultRowOnScreen(30000);
  ASSERT_TRUE(last) << view;
  EXPECT_TRUE(display_->WaitFor(
      [&](const testing_gui::Image& image) {
        const testing_gui::Rgb ground = image.At(last->x + last->width - 4, last->y + last->height / 2);
        for (int x = last->x; x < last->x + std::min(last->width, 400); ++x)
          for (int y = last->y; y < last->y + last->height; ++y)
            if (!image.Near(x, y, ground, 100)) return true;
        return false;
      },
      kTimeoutMs));
  Shot("search-large-last-line");
}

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

TEST_F(IdeSession, EditOnAMissingCharacterRomFileLetsItsEditorMakeIt) {
  temp_.Write("tool/IDE_DB/GLFCHIP.ZPD", kGlfChip);
  fs::create_directories(Project());
  temp_.Write("projects/Demo/Demo.zpx", SampleProject("GLFCHIP"));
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
  const std::string crd = Project() + "/Demo.crd";
  const std::string create = "/IDE /TDTQ71F000 /Q " + crd + "\n";
  StartIde({Project() + "/Demo.zpx"});
  ASSERT_TRUE(QueryBecomes("tree", [](const std::string& t) { return t.find("Configuration Files") != std::string::npos; }))
      << Query("tree") << Query("messages");

  // The editor ends without a file: the IDE says so and the project stays.
  temp_.Write("fail", "");
  ASSERT_EQ(Order("select "), 0);  // the character-ROM item, which has no name yet
  Command(40110);                  // Edit
  EXPECT_TRUE(QueryBecomes("messages", [&](const std::string& m) {
    return m.find("! Fail to create file\n" + crd) != std::string::npos;
  })) << Query("messages") << ReadFile(log);
  EXPECT_EQ(Query("tree").find("Demo.crd"), std::string::npos);

  fs::remove(temp_.File("fail"));
  ASSERT_EQ(Order("select "), 0);
  Command(40110);
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return fs::exists(crd); }, kTimeoutMs)) << ReadFile(log);
  // The file is there, but the editor has not ended: the project waits.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Query("tree").find("Demo.crd"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  Shot("chipfile-01-editor-running");
  temp_.Write("go", "");
  ASSERT_TRUE(QueryBecomes("tree", [](const std::string& t) { return t.find("Demo.crd") != std::string::npos; }))
      << Query("tree") << Query("messages");
  // Then the editor opens on it.
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return ReadFile(log) == create + create + "/IDE /TDTQ71F000 " + crd + "\n"; }, kTimeoutMs))
      << ReadFile(log);
  Shot("chipfile-02-taken-in");
}

TEST_F(IdeSession, TheDialogsSpeakTheUsersLanguage) {
  StartIde({}, {"LC_ALL=ja_JP.UTF-8"});
  EXPECT_NE(Query("menu0").find("新規プロジェクトの作成(&N)"), std::string::npos) << Query("menu0");
  const struct {
    int command;
    const char* title;
    std::vector<std::string> labels;
  } dialogs[] = {
      {kNewProject, "新規プロジェクトの作成", {"プロジェクト名", "初期ソースファイル", "C のスケルトンを作成"}},
      {kDebuggerConfig, "デバッガの設定", {"エミュレーションモード", "起動済みのデバッガを確認しない"}},
      {kEditorConfig, "外部エディタの設定", {"参照...", "通常は外部エディタを使う"}},
  };
  int shot = 0;
  for (const auto& d : dialogs) {
    Command(d.command);
    ASSERT_TRUE(DialogOpen(d.title)) << d.title << ": " << Query("dialog");
    const std::string labels = Query("labels");
    for (const std::string& l : d.labels) EXPECT_NE(labels.find(l + "\n"), std::string::npos) << l << "\n" << labels;
    Shot("japanese-0" + std::to_string(++shot));
    ASSERT_EQ(Order("press 5101"), 0);  // Cancel
    ASSERT_TRUE(QueryBecomes("dialog", [](const std::string& t) { return t.empty(); }));
  }
}

}  // namespace
