// The IDE's builds under a private X display as a user meets them: Stop
// Build on a build that hangs, a stale include list, a console that keeps
// a bounded text, and error lines of paths with blanks.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ide/app/tests/ide_by_hand.h"

namespace {

using namespace ide_by_hand;

// Where the search box and the tool bar's Stop button are in the IDE's
// first frame.
constexpr int kSearchBoxX = 500, kSearchBoxY = 138, kStopX = 705, kStopY = 62;

class IdeBuilds : public IdeHands {
 protected:
  // The IDE started, and a new project Demo made from the File menu.
  void NewDemo() {
    ASSERT_NO_FATAL_FAILURE(StartIde());
    ASSERT_NO_FATAL_FAILURE(NewProjectByHand(Shown("IDE for Qentra"), "Demo"));
  }
  // A double click on the console's blue line opens the editor on `file`
  // with the caret on the line that reads `text`.
  void DoubleClickOpensTheEditorAt(const std::string& file, const std::string& text) {
    std::vector<ShownRow> blue;
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return !(blue = RowsIn(Frame("Demo"), kBlue)).empty(); }, kTimeoutMs));
    ASSERT_TRUE(DoubleClick(blue.front()));
    const std::string editor = Shown("^" + TitlePattern(file) + " - Scrivo$");
    ASSERT_FALSE(editor.empty());
    EXPECT_EQ(CopiedLine(editor), text);
  }
  // The dark pixels of the status bar's text pane, as a signature of what
  // it says (empty when it says nothing).
  std::string StatusShown(const std::string& frame) {
    const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(frame);
    testing_gui::Image screen;
    if (!r || !display_->Grab(screen)) return "(not seen)";
    std::string dark;
    for (int y = r->y + r->height - 22; y < r->y + r->height - 4; ++y)
      for (int x = r->x + 4; x < r->x + r->width * 3 / 5; ++x)
        if (screen.Near(x, y, {0x2E, 0x34, 0x36}, 60)) dark += std::to_string(x - r->x) + "," + std::to_string(y - r->y) + " ";
    return dark;
  }
};

// A source that is a FIFO blocks the build's first tool: each Stop Build
// press shows that it was taken (the status bar's text changes with each),
// and the tenth ends the build with its aborted line. The presses' text
// leaves the status bar with the build, killed or ended, and the tool bar's
// or a menu's help does not bring it back.
TEST_F(IdeBuilds, StopBuildShowsEachPressAndAKilledBuildSaysItWasAborted) {
  ASSERT_NO_FATAL_FAILURE(NewDemo());
  const std::string frame = Frame("Demo");
  const std::string source = Project("Demo") + "/Demo.S", log = Project("Demo") + "/Debug/Build.log";
  fs::remove(source);
  ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
  ASSERT_TRUE(Keys(frame, {"ctrl+b"}));
  // The build's tool has the FIFO open once a writer can open it; the test
  // holds it open, so the tool waits for text that never comes.
  int writer = -1;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return (writer = ::open(source.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; },
                                     kTimeoutMs));
  struct CloseAtEnd {
    int fd;
    ~CloseAtEnd() {
      if (fd >= 0) ::close(fd);
    }
  } close_writer{writer};
  // Each press's text, as the status bar shows it; each differs from the
  // ones before.
  std::vector<std::string> presses;
  const auto shows_a_new_press = [&] {
    const std::string now = StatusShown(frame);
    if (now.empty() || std::find(presses.begin(), presses.end(), now) != presses.end()) return false;
    presses.push_back(now);
    return true;
  };
  for (int press = 1; press <= 3; ++press) {
    ASSERT_TRUE(Keys(frame, {"alt+b", "s"}));
    EXPECT_TRUE(testing_gui::WaitUntil(shows_a_new_press, kTimeoutMs)) << press;
  }
  Shot("01-stop-pressed");
  EXPECT_FALSE(fs::exists(log));
  // The other presses on the tool bar's Stop button, with the pointer
  // coming onto it while the third press's text is shown.
  const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(frame);
  ASSERT_TRUE(r);
  ASSERT_TRUE(display_->Xdotool({"mousemove", "--sync", std::to_string(r->x + kStopX), std::to_string(r->y + kStopY)}));
  for (int press = 4; press <= 10; ++press) {
    ASSERT_TRUE(display_->Xdotool({"click", "1"}));
    if (press < 10) {
      EXPECT_TRUE(testing_gui::WaitUntil(shows_a_new_press, kTimeoutMs)) << press;
    }
  }
  EXPECT_NE(BuildLog(Project("Demo")).find("    ===== Build is aborted ====="), std::string::npos);
  Shot("02-killed");
  // Nothing runs: the presses' text went with the build. The pointer then
  // leaves the button, and a menu opens and closes: neither brings back the
  // text of a press the button's help found there.
  const auto no_stop_text = [&] {
    const std::string now = StatusShown(frame);
    return now != "(not seen)" && std::find(presses.begin(), presses.end(), now) == presses.end();
  };
  EXPECT_TRUE(testing_gui::WaitUntil(no_stop_text, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"mousemove", "--sync", "900", "700"}));
  ASSERT_TRUE(Keys(frame, {"alt+h"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"key", "Escape"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
  EXPECT_TRUE(no_stop_text());
  Shot("02b-after-a-menu");

  // A build that ends by itself after a press takes the text along too:
  // the blocked tool reads the end of its source and the next one stops.
  ::close(close_writer.fd);
  close_writer.fd = -1;
  fs::remove(log);
  ASSERT_TRUE(Keys(frame, {"ctrl+b"}));
  int second = -1;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return (second = ::open(source.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; },
                                     kTimeoutMs));
  ASSERT_TRUE(Keys(frame, {"alt+b", "s"}));
  // The first press's text again.
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return StatusShown(frame) == presses.front(); }, kTimeoutMs));
  ::close(second);
  BuildLog(Project("Demo"));
  EXPECT_TRUE(testing_gui::WaitUntil(no_stop_text, kTimeoutMs));
  Shot("03-ended-after-a-press");
}

// Names with the marks the project dialog takes are made, built, and
// debugged on the simulator with the project's batch file, which the
// debugger runs; the recent projects keep each name whole.
TEST_F(IdeBuilds, ProjectNamesWithTheDialogsMarksBuildAndDebug) {
  ASSERT_NO_FATAL_FAILURE(StartIde());
  ASSERT_NO_FATAL_FAILURE(ChooseTheSimulatorByHand(Shown("IDE for Qentra")));
  int n = 0;
  std::vector<std::string> made;
  for (const std::string name : {"x(1)&y", "$C", "h#1%2", "it's~!^{}-_"}) {
    SCOPED_TRACE(name);
    ASSERT_NO_FATAL_FAILURE(NewProjectByHand(Shown("IDE for Qentra$"), name));
    const std::string frame = Frame(name);
    const std::string folder = Project(name);
    made.push_back(folder + "/" + name + ".zpx");
    EXPECT_TRUE(testing_gui::WaitUntil([&] { return fs::exists(made.back()); }, kTimeoutMs));
    const std::string out = BuildByKey(frame, folder);
    EXPECT_NE(out.find("Build complete without error"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(folder + "/Debug/" + name + ".elf"));
    // The batch file hands a word to the IDE's search box.
    const std::string word = "marker" + std::to_string(++n);
    {
      std::ofstream batch(folder + "/" + name + ".cmd", std::ios::app);
      batch << "FINDTEXT " << word << "\n";
    }
    const std::string debugger = ExecuteDebuggerByHand(frame);
    ASSERT_FALSE(debugger.empty());
    // The search box, clicked, shows the word.
    const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(frame);
    ASSERT_TRUE(r);
    EXPECT_TRUE(testing_gui::WaitUntil([&] {
      display_->Xdotool({"windowactivate", "--sync", frame});
      display_->Click(r->x + kSearchBoxX, r->y + kSearchBoxY);
      return CopiedLine(frame) == word;
    }, kTimeoutMs)) << CopiedLine(frame);
    EXPECT_TRUE(display_->ShownWindowsNamed("^ERROR$").empty());
    Shot("name-" + std::to_string(n));
    ASSERT_NO_FATAL_FAILURE(ExitDebuggerByHand(debugger));
  }
  // File > Exit: the recent projects, newest first, each path whole.
  ASSERT_TRUE(Keys(Frame("it's~!^{}-_"), {"alt+f", "x"}));
  ASSERT_TRUE(ide_->Wait(kTimeoutMs).has_value());
  const std::string ini = ReadFile(Ini());
  for (size_t i = 0; i < made.size(); ++i)
    EXPECT_NE(ini.find("File" + std::to_string(i + 1) + "=" + made[made.size() - 1 - i] + "\n"), std::string::npos)
        << ini;
}

// A C source in a project, added through Project > Add Existing File: the
// tool chain's refusal names the file in the form the console opens, and a
// double click on it opens the editor there.
TEST_F(IdeBuilds, TheRefusalOfACSourceOpensTheSource) {
  ASSERT_NO_FATAL_FAILURE(NewDemo());
  temp_.Write("projects/Demo/err.c", "int main(void) { return 0; }\n");
  ASSERT_NO_FATAL_FAILURE(AddExistingFileByHand(Frame("Demo"), Project("Demo") + "/err.c"));
  const std::string out = BuildByKey(Frame("Demo"), Project("Demo"));
  EXPECT_NE(out.find("Build complete with error"), std::string::npos) << out;
  EXPECT_NE(out.find("err.c:1: error: C compilation needs"), std::string::npos) << out;
  Shot("c-source-refused");
  ASSERT_NO_FATAL_FAILURE(DoubleClickOpensTheEditorAt("err.c", "int main(void) { return 0; }"));
}

// A source saved with other include lines than its list holds is scanned
// again before the build writes its makefile: a header it no longer
// includes, gone since, is no prerequisite any more, and the one it now
// includes is. The list is what Save Project writes.
TEST_F(IdeBuilds, ASourceSavedSinceItsScanIsScannedAgainBeforeTheBuild) {
  ASSERT_NO_FATAL_FAILURE(NewDemo());
  const std::string frame = Frame("Demo"), zpx = Project("Demo") + "/Demo.zpx";
  const std::string source = Project("Demo") + "/Demo.S";
  const std::string skeleton = ReadFile(source);
  temp_.Write("projects/Demo/missing.h", "#define MISSING 1\n");
  temp_.Write("projects/Demo/Demo.S", "#include \"missing.h\"\n" + skeleton);
  // Project > Search All Include Files, then Save Project, by their keys.
  ASSERT_TRUE(Keys(frame, {"ctrl+a"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    Keys(frame, {"ctrl+s"});
    return testing_gui::WaitUntil([&] { return ReadFile(zpx).find("missing.h") != std::string::npos; }, 3000);
  }, kTimeoutMs)) << ReadFile(zpx);
  // The editor's save: the include line changes and the old header goes.
  fs::remove(Project("Demo") + "/missing.h");
  temp_.Write("projects/Demo/added.h", "#define ADDED 1\n");
  temp_.Write("projects/Demo/Demo.S", "#include \"added.h\"\n" + skeleton);
  const std::string out = BuildByKey(frame, Project("Demo"));
  EXPECT_NE(out.find("Build complete without error"), std::string::npos) << out;
  EXPECT_EQ(out.find("No rule to make target"), std::string::npos) << out;
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    Keys(frame, {"ctrl+s"});
    return testing_gui::WaitUntil([&] {
      const std::string saved = ReadFile(zpx);
      return saved.find("added.h") != std::string::npos && saved.find("missing.h") == std::string::npos;
    }, 3000);
  }, kTimeoutMs)) << ReadFile(zpx);
  const std::string makefile = ReadFile(Project("Demo") + "/Demo.mak");
  EXPECT_NE(makefile.find("added.h"), std::string::npos) << "Demo.mak holds:\n" << makefile;
  Shot("rescanned-build");
}

// A new project's source that includes the chip header of the tool folder
// builds again once its error is mended: the build that failed scanned it,
// and the makefile names the header where the assembler finds it, not as a
// file of the project folder that make cannot make.
TEST_F(IdeBuilds, AToolFolderHeaderDoesNotStopTheBuildAfterAFailedOne) {
  ASSERT_NO_FATAL_FAILURE(NewDemo());
  const std::string frame = Frame("Demo"), source = Project("Demo") + "/Demo.S";
  const std::string skeleton = ReadFile(source);
  temp_.Write("projects/Demo/Demo.S", "#include \"TQ71F000.inc\"\n        no_such_op r1\n" + skeleton);
  std::string out = BuildByKey(frame, Project("Demo"));
  EXPECT_NE(out.find("Build complete with error"), std::string::npos) << out;
  temp_.Write("projects/Demo/Demo.S", "#include \"TQ71F000.inc\"\n" + skeleton);
  out = BuildByKey(frame, Project("Demo"));
  EXPECT_NE(out.find("Build complete without error"), std::string::npos) << out;
  EXPECT_EQ(out.find("No rule to make target"), std::string::npos) << out;
  const std::string makefile = ReadFile(Project("Demo") + "/Demo.mak");
  EXPECT_NE(makefile.find("/KiwanInc/TQ71F000.inc\n"), std::string::npos) << "Demo.mak holds:\n" << makefile;
  Shot("tool-folder-header-build");
}

// An error in a source whose full path holds a blank is coloured and opens
// the editor at its line; a tool's own "error:" line is coloured red.
TEST_F(IdeBuilds, ErrorLinesOfPathsWithBlanksAndOfToolsAreRecognised) {
  ASSERT_NO_FATAL_FAILURE(NewDemo());
  const std::string spaced = temp_.File("sp ace/ext.S");
  fs::create_directories(temp_.File("sp ace"));
  temp_.Write("sp ace/ext.S", "        nop\n        nop\n        nop\n        nop\n        bogus\n");
  temp_.Write("projects/Demo/After_Debug_Build.sh", "echo '" + spaced +
                                                        ":5: error: no such instruction'\n"
                                                        "echo 'qentra-elf-gcc: error: util.c: No such file or directory'\n"
                                                        "exit 1\n");
  const std::string out = BuildByKey(Frame("Demo"), Project("Demo"));
  EXPECT_NE(out.find("Build complete with error"), std::string::npos) << out;
  EXPECT_NE(out.find(spaced + ":5:"), std::string::npos) << out;
  // Blue: the spaced path; red: the tool's line and the make program's own.
  const std::string frame = Frame("Demo");
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return RowsIn(frame, kBlue).size() == 1 && RowsIn(frame, kRed).size() == 2; },
                                     kTimeoutMs))
      << RowsIn(frame, kBlue).size() << " blue, " << RowsIn(frame, kRed).size() << " red";
  Shot("spaced-path-coloured");
  ASSERT_NO_FATAL_FAILURE(DoubleClickOpensTheEditorAt("ext.S", "bogus"));
}

// A chip of the database without its CHIP_TYPE: the build's box names the
// chip and the key.
TEST_F(IdeBuilds, AChipWithoutChipTypeIsNamedWhenTheBuildRefusesIt) {
  temp_.Write("tool/IDE_DB/TQ73N000.ZPD",
              "BEGIN_PROJECT\n  VERSION V1.00\n  REQUIREDIDE V2.02\n  PACKAGE_TYPE QFP64\n  INCLUDE TQ71F000\n"
              "  DESCRIPTION \"TQ73N000 (no chip type)\"\n  DECLARE TQ73N000\nEND\n");
  const std::string folder = Project("Demo");
  fs::create_directories(folder);
  temp_.Write("projects/Demo/Demo.zpx", "Project_Name \"Demo\"\nDirectory \"" + folder +
                                            "\"\nCPU_Type TQ73N000\nCustomer_Code 9999\nRelease NO\n"
                                            "Begin_Source\n\tFile_Type .S\n\tSource_File \"" + folder +
                                            "/Demo.S\"\nEnd_Source\n");
  temp_.Write("projects/Demo/Demo.S", "        .text\n");
  ASSERT_NO_FATAL_FAILURE(StartIdeWith({folder + "/Demo.zpx"}));
  ASSERT_TRUE(Keys(Frame("Demo"), {"ctrl+b"}));
  const std::string box = Box();
  ASSERT_FALSE(box.empty());
  EXPECT_NE(BoxText(box).find("The chip \"TQ73N000\" has no CHIP_TYPE value in the chip database"), std::string::npos)
      << BoxText(box);
  Shot("chip-without-type");
}

// The resident memory of a process, in MiB; -1 when it cannot be read.
long ResidentMiB(pid_t pid) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  return -1;
}

// A build that prints 40 MB: the console keeps its last part, which ends
// with the completion line, and the IDE does not keep the rest.
TEST_F(IdeBuilds, TheConsoleKeepsTheEndOfAVeryLongBuild) {
  ASSERT_NO_FATAL_FAILURE(NewDemo());
  temp_.Write("projects/Demo/After_Debug_Build.sh",
              "awk 'BEGIN { for (i = 1; i <= 400000; i++) printf \"line %07d of the build step, printed to fill the "
              "console %40s\\n\", i, \"\" }'\n");
  [[maybe_unused]] const long before = ResidentMiB(ide_->Pid());
  const std::string out = BuildByKey(Frame("Demo"), Project("Demo"));
  EXPECT_NE(out.find("Build complete without error"), std::string::npos) << out.substr(out.size() - 300);
  EXPECT_NE(out.find("line 0400000 of the build step"), std::string::npos);
  EXPECT_EQ(out.find("line 0000001 of the build step"), std::string::npos);
  EXPECT_LE(out.size(), size_t{20} << 20);
  // The view takes the console's text in steps of its own: its end, the
  // completion line, comes into sight, the last row, set in from the
  // build step's line above it.
  const std::string frame = Frame("Demo");
  std::vector<ShownRow> rows;
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    rows = RowsIn(frame, {0, 0, 0});
    return rows.size() > 3 && rows.back().x > rows[rows.size() - 2].x + 20;
  }, kTimeoutMs)) << [&] {
    std::string shown;
    for (const ShownRow& row : rows) shown += std::to_string(row.x) + "," + std::to_string(row.y) + " ";
    return shown;
  }();
  [[maybe_unused]] const long after = ResidentMiB(ide_->Pid());
#if !defined(__SANITIZE_ADDRESS__)
  // The address sanitizer keeps freed blocks in quarantine, so what the IDE
  // let go of stays resident there.
  EXPECT_LT(after - before, 250) << before << " MiB before the build, " << after << " after";
#endif
  Shot("long-build");
}

}  // namespace

namespace {

using namespace ide_by_hand;

// The keyboard in the build console (after a click in it): Alt with a
// menu's letter still opens that menu, and Alt+F then N the new-project
// dialog.
TEST_F(IdeBuilds, AMenusLetterOpensItFromTheConsole) {
  ASSERT_NO_FATAL_FAILURE(NewDemo());
  const std::string frame = Frame("Demo");
  ASSERT_FALSE(BuildByKey(frame, Project("Demo")).empty());
  const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(frame);
  ASSERT_TRUE(r);
  // The console's empty part, under the build's lines.
  ASSERT_TRUE(display_->Click(r->x + r->width * 2 / 3, r->y + r->height - 60));
  ASSERT_TRUE(Keys(frame, {"alt+f"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
  Shot("file-menu-from-the-console");
  ASSERT_TRUE(display_->Xdotool({"key", "n"}));
  EXPECT_FALSE(Shown("^Create New Project$").empty());
}

}  // namespace
