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

#include "ide/app/tests/ide_session_fixture.h"

namespace {

using namespace ide_session;

constexpr int kStopBuild = 40205, kSearchAllIncludes = 40106;

class IdeBuilds : public IdeSession {
 protected:
  void NewDemo() { NewDemoFromTheMenu(""); }
  // A double click on the console's line `line` opens the editor at the
  // source's line `at`.
  void DoubleClickOpensTheEditorAt(int line, int at) {
    ASSERT_EQ(Order("dclick-console " + std::to_string(line)), 0);
    platform::WindowHandle editor = 0;
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return (editor = desktop_->FindWindow("ScrivoProbeClass")) != 0; },
                                       kTimeoutMs))
        << Query("messages");
    EXPECT_TRUE(testing_gui::WaitUntil(
        [&] { return desktop_->SendCopyData(editor, 0, 0, "line", kTimeoutMs).value_or(-1) == at; }, kTimeoutMs));
  }
};

// A source that is a FIFO blocks the build's first tool: each Stop Build
// press shows that it was taken, and the tenth ends the build with its
// aborted line. The presses' text leaves the status bar with the build,
// killed or ended, and the tool bar's or a menu's help does not bring it
// back.
TEST_F(IdeBuilds, StopBuildShowsEachPressAndAKilledBuildSaysItWasAborted) {
  ASSERT_NO_FATAL_FAILURE(NewDemo());
  const std::string source = Project() + "/Demo.S";
  fs::remove(source);
  ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
  Command(kBuild);
  // The build's tool has the FIFO open once a writer can open it; the test
  // holds it open, so the tool waits for text that never comes.
  int writer = -1;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return (writer = ::open(source.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; },
                                     kTimeoutMs))
      << Query("console");
  struct CloseAtEnd {
    int fd;
    ~CloseAtEnd() {
      if (fd >= 0) ::close(fd);
    }
  } close_writer{writer};
  for (int press = 1; press <= 3; ++press) {
    Command(kStopBuild);
    EXPECT_TRUE(QueryBecomes("status", [&](const std::string& s) {
      return s.rfind("Stop Build " + std::to_string(press) + " of 10", 0) == 0;
    })) << Query("status") << Query("console");
  }
  Shot("01-stop-pressed");
  EXPECT_EQ(Query("running"), "1");
  // The other presses on the tool bar's Stop button, with the pointer
  // coming onto it while the third press's text is shown.
  const std::string stop = Query("tool" + std::to_string(kStopBuild));
  std::string stop_x, stop_y;
  std::istringstream(stop) >> stop_x >> stop_y;
  ASSERT_FALSE(stop_y.empty()) << stop;
  ASSERT_TRUE(display_->Xdotool({"mousemove", "--sync", stop_x, stop_y}));
  for (int press = 4; press <= 10; ++press) {
    ASSERT_TRUE(display_->Xdotool({"click", "1"}));
    if (press < 10)
      EXPECT_TRUE(QueryBecomes("status", [&](const std::string& s) {
        return s.rfind("Stop Build " + std::to_string(press) + " of 10", 0) == 0;
      })) << Query("status") << Query("console");
  }
  EXPECT_TRUE(QueryBecomes("running", [](const std::string& r) { return r == "0"; }));
  EXPECT_TRUE(QueryBecomes("console", [](const std::string& c) {
    return c.find("    ===== Build is aborted =====") != std::string::npos;
  })) << Query("console");
  Shot("02-killed");
  // Nothing runs: the presses' text went with the build. The pointer then
  // leaves the button, and a menu opens and closes: neither brings back the
  // text of a press the button's help found there (the keys follow the
  // pointer's move, so the menu shows once the move was taken).
  const auto no_stop_text = [](const std::string& s) { return s.find("Stop Build") == std::string::npos; };
  EXPECT_TRUE(QueryBecomes("status", no_stop_text)) << Query("status");
  const std::string title = Query("title");
  std::vector<std::string> ide;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !(ide = display_->ShownWindowsNamed("^" + title + "$")).empty(); },
                                     kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"mousemove", "--sync", "900", "700"}));
  ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", ide.front(), "key", "alt+h"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"key", "Escape"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
  EXPECT_TRUE(QueryBecomes("dialog", [](const std::string& d) { return d.empty(); }));
  EXPECT_TRUE(no_stop_text(Query("status"))) << Query("status");
  Shot("02b-after-a-menu");

  // A build that ends by itself after a press takes the text along too:
  // the blocked tool reads the end of its source and the next one stops.
  ::close(close_writer.fd);
  close_writer.fd = -1;
  Command(kBuild);
  int second = -1;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return (second = ::open(source.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; },
                                     kTimeoutMs))
      << Query("console");
  Command(kStopBuild);
  EXPECT_TRUE(QueryBecomes("status", [](const std::string& s) { return s.rfind("Stop Build 1 of 10", 0) == 0; }))
      << Query("status");
  ::close(second);
  EXPECT_TRUE(QueryBecomes("running", [](const std::string& r) { return r == "0"; }));
  EXPECT_TRUE(QueryBecomes("status", no_stop_text)) << Query("status") << Query("console");
  Shot("03-ended-after-a-press");
}

// A menu item's text as the menu shows it: "&&" is one '&', a lone '&'
// only underlines the next letter.
std::string AsShown(const std::string& label) {
  std::string out;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&' && i + 1 < label.size()) ++i;
    out += label[i];
  }
  return out;
}

// Names with the marks the project dialog takes are made, shown whole in
// the recent projects, built, and debugged on the simulator with the
// project's batch file, which the debugger runs.
TEST_F(IdeBuilds, ProjectNamesWithTheDialogsMarksBuildAndDebug) {
  StartIde();
  ASSERT_NO_FATAL_FAILURE(ChooseTheSimulator());
  int n = 0;
  for (const std::string name : {"x(1)&y", "$C", "h#1%2", "it's~!^{}-_"}) {
    SCOPED_TRACE(name);
    ASSERT_NO_FATAL_FAILURE(NewProjectFromTheMenu(name, ""));
    const std::string folder = temp_.File("projects/" + name);
    const std::string zpx = folder + "/" + name + ".zpx";
    EXPECT_TRUE(QueryBecomes("menu0", [&](const std::string& m) {
      return AsShown(m).find("1 " + zpx + "\n") != std::string::npos;
    })) << Query("menu0");
    const std::string out = Build();
    EXPECT_NE(out.find("Build complete without error"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(folder + "/Debug/" + name + ".elf"));
    // The batch file hands a word to the IDE's search box.
    const std::string word = "marker" + std::to_string(++n);
    {
      std::ofstream batch(folder + "/" + name + ".cmd", std::ios::app);
      batch << "FINDTEXT " << word << "\n";
    }
    ASSERT_NO_FATAL_FAILURE(StartDebuggerFromTheIde(kExecuteDebugger, temp_.File("debugger" + word + ".log")));
    EXPECT_TRUE(QueryBecomes("searchbox", [&](const std::string& t) { return t == word; })) << Query("searchbox");
    EXPECT_FALSE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ERROR$"}));
    Shot("name-" + std::to_string(n));
    ASSERT_TRUE(SendToDebugger("QQ"));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return desktop_->FindWindow("KiwanVavZemDebuggerClass") == 0; },
                                       kTimeoutMs));
  }
}

// A C source in a project: the tool chain's refusal names the file in the
// form the console opens, and a double click on it opens the editor there.
TEST_F(IdeBuilds, TheRefusalOfACSourceOpensTheSource) {
  ASSERT_NO_FATAL_FAILURE(NewDemo());
  temp_.Write("projects/Demo/err.c", "int main(void) { return 0; }\n");
  ASSERT_EQ(Order("add " + Project() + "/err.c"), 0);
  const std::string out = Build();
  EXPECT_NE(out.find("Build complete with error"), std::string::npos) << out;
  const int line = ConsoleLineWith(out, {"err.c:1: error: C compilation needs"});
  ASSERT_GE(line, 0) << out;
  Shot("c-source-refused");
  ASSERT_NO_FATAL_FAILURE(DoubleClickOpensTheEditorAt(line, 1));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsNamed("err\\.c").empty(); }, kTimeoutMs));
}

// A source saved with other include lines than its list holds is scanned
// again before the build writes its makefile: a header it no longer
// includes, gone since, is no prerequisite any more, and the one it now
// includes is.
TEST_F(IdeBuilds, ASourceSavedSinceItsScanIsScannedAgainBeforeTheBuild) {
  ASSERT_NO_FATAL_FAILURE(NewDemo());
  const std::string source = Project() + "/Demo.S";
  const std::string skeleton = ReadFile(source);
  temp_.Write("projects/Demo/missing.h", "#define MISSING 1\n");
  temp_.Write("projects/Demo/Demo.S", "#include \"missing.h\"\n" + skeleton);
  Command(kSearchAllIncludes);
  ASSERT_TRUE(QueryBecomes("tree", [](const std::string& t) { return t.find("missing.h") != std::string::npos; }))
      << Query("tree");
  // The editor's save: the include line changes and the old header goes.
  fs::remove(Project() + "/missing.h");
  temp_.Write("projects/Demo/added.h", "#define ADDED 1\n");
  temp_.Write("projects/Demo/Demo.S", "#include \"added.h\"\n" + skeleton);
  const std::string out = Build();
  EXPECT_NE(out.find("Build complete without error"), std::string::npos) << out;
  EXPECT_EQ(out.find("No rule to make target"), std::string::npos) << out;
  EXPECT_TRUE(QueryBecomes("tree", [](const std::string& t) {
    return t.find("added.h") != std::string::npos && t.find("missing.h") == std::string::npos;
  })) << Query("tree");
  const std::string makefile = ReadFile(Project() + "/Demo.mak");
  EXPECT_NE(makefile.find("added.h"), std::string::npos) << "Demo.mak holds:\n" << makefile;
  Shot("rescanned-build");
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
  const std::string out = Build();
  EXPECT_NE(out.find("Build complete with error"), std::string::npos) << out;
  // Blue: the spaced path; red: the tool's line and the make program's own.
  EXPECT_TRUE(QueryBecomes("coloured", [](const std::string& c) { return c == "1 2"; })) << Query("coloured");
  Shot("spaced-path-coloured");
  const int line = ConsoleLineWith(out, {spaced + ":5:"});
  ASSERT_GE(line, 0) << out;
  ASSERT_NO_FATAL_FAILURE(DoubleClickOpensTheEditorAt(line, 5));
}

// A chip of the database without its CHIP_TYPE: the build names the chip
// and the key.
TEST_F(IdeBuilds, AChipWithoutChipTypeIsNamedWhenTheBuildRefusesIt) {
  temp_.Write("tool/IDE_DB/TQ73N000.ZPD",
              "BEGIN_PROJECT\n  VERSION V1.00\n  REQUIREDIDE V2.02\n  PACKAGE_TYPE QFP64\n  INCLUDE TQ71F000\n"
              "  DESCRIPTION \"TQ73N000 (no chip type)\"\n  DECLARE TQ73N000\nEND\n");
  fs::create_directories(Project());
  temp_.Write("projects/Demo/Demo.zpx", "Project_Name \"Demo\"\nDirectory \"" + Project() +
                                            "\"\nCPU_Type TQ73N000\nCustomer_Code 9999\nRelease NO\n"
                                            "Begin_Source\n\tFile_Type .S\n\tSource_File \"" + Project() +
                                            "/Demo.S\"\nEnd_Source\n");
  temp_.Write("projects/Demo/Demo.S", "        .text\n");
  StartIde({Project() + "/Demo.zpx"});
  ASSERT_TRUE(QueryBecomes("tree", [](const std::string& t) { return t.find("Demo.S") != std::string::npos; }))
      << Query("tree") << Query("messages");
  Command(kBuild);
  EXPECT_TRUE(QueryBecomes("messages", [](const std::string& m) {
    return m.find("The chip \"TQ73N000\" has no CHIP_TYPE value in the chip database") != std::string::npos;
  })) << Query("messages");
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
  const std::string out = Build();
  EXPECT_NE(out.find("Build complete without error"), std::string::npos) << out.substr(out.size() - 300);
  EXPECT_NE(out.find("line 0400000 of the build step"), std::string::npos);
  EXPECT_EQ(out.find("line 0000001 of the build step"), std::string::npos);
  EXPECT_LE(out.size(), size_t{20} << 20);
  // The view takes the console's text in steps of its own: wait for the end.
  std::string view;
  EXPECT_TRUE(QueryBecomes("view", [&](const std::string& v) {
    view = v;
    return v.find("Build complete without error") != std::string::npos;
  })) << view.substr(view.size() > 300 ? view.size() - 300 : 0);
  EXPECT_LE(view.size(), size_t{20} << 20);
  [[maybe_unused]] const long after = ResidentMiB(ide_->Pid());
#if !defined(__SANITIZE_ADDRESS__)
  // The address sanitizer keeps freed blocks in quarantine, so what the IDE
  // let go of stays resident there.
  EXPECT_LT(after - before, 250) << before << " MiB before the build, " << after << " after";
#endif
  Shot("long-build");
}

}  // namespace
