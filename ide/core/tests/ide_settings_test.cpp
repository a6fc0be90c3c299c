/*
 * Checks how the IDE finds, reads and writes its INI file and what it hands to child processes,
 * working on real files in a temporary folder. The settings tests give ReadIdeSettings an INI path
 * and the IDE's folder, then compare the defaults or a value written before. Window state and
 * search history go through their own read and write functions on the same kind of file. Batch
 * flags take another path: they are parsed into an IdeCommandLine, from which a BatchIdle picks
 * one command to give out once the idle count is reached.
 */
#include "ide/core/ide_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/file.h"
#include "platform/path.h"
#include "testing/temp_folder.h"

namespace ide {
namespace {

TEST(IdeSettingsTest, TheIniFileFollowsTheProgramsNameInTheUsersFolderSeededFromBesideIt) {
  testing_support::TempFolder temp;
  platform::MakeDirectories(temp.File("bin"));
  // A writable program folder holds no settings either.
  EXPECT_EQ(ChooseIniPath(temp.File("bin/MyIde"), temp.File("config")), temp.File("config/MyIde.ini"));
  // The last element of the program path gives the name: bin/MyIde led to MyIde.ini, bin/Ide leads
  // to Ide.ini. Only now is there a file beside the program to copy.
  temp.Write("bin/Ide.ini", "[DIVAR_IDE]\nTOOL_PATH=/t\n");
  EXPECT_EQ(ChooseIniPath(temp.File("bin/Ide"), temp.File("config")), temp.File("config/Ide.ini"));
  EXPECT_EQ(temp.Read("config/Ide.ini"), "[DIVAR_IDE]\nTOOL_PATH=/t\n");  // seeded
  // Seeded once: the user's own file is kept from then on.
  temp.Write("bin/Ide.ini", "[DIVAR_IDE]\nTOOL_PATH=/other\n");
  EXPECT_EQ(ChooseIniPath(temp.File("bin/Ide"), temp.File("config")), temp.File("config/Ide.ini"));
  EXPECT_EQ(temp.Read("config/Ide.ini"), "[DIVAR_IDE]\nTOOL_PATH=/t\n");
}

TEST(IdeSettingsTest, ChildrenGetTheToolFolderFirstAndNoEmptyPathElement) {
  // An empty inherited PATH must not leave a ':' at the end, because an empty PATH element means
  // the current folder.
  EXPECT_EQ(ChildPath("/q", ""), "/q:/q/H-x86_64-pc-linux-gnu/bin");
  EXPECT_EQ(ChildPath("/q", "/usr/bin"), "/q:/q/H-x86_64-pc-linux-gnu/bin:/usr/bin");
  IdeSettings s;
  s.ini_path = "/x/Ide.ini";
  s.tool_folder = "/q";
  // Five entries go in and three come out: PATH is extended, the old QTMZ71_INI_PATH gives way to
  // s.ini_path, HOME passes unchanged, and GCC_EXEC_PREFIX and MAKEFLAGS are dropped so that they
  // cannot steer the child's tools.
  std::vector<std::string> env = ChildEnvironment(
      {"PATH=/bin", "QTMZ71_INI_PATH=/old.ini", "GCC_EXEC_PREFIX=/gcc", "MAKEFLAGS=-j", "HOME=/h"}, s);
  // Sorting keeps the comparison independent of the order in which the entries are returned.
  std::sort(env.begin(), env.end());
  EXPECT_EQ(env, (std::vector<std::string>{"HOME=/h", "PATH=/q:/q/H-x86_64-pc-linux-gnu/bin:/bin",
                                           "QTMZ71_INI_PATH=/x/Ide.ini"}));
}

TEST(IdeSettingsTest, SettingsReadWithTheirDefaultsAndTheEditorParameterRoundTrips) {
  testing_support::TempFolder temp;
  const std::string ini = temp.File("Ide.ini");
  // No INI file exists yet, so the values checked here are defaults, with the folders derived from
  // the second argument.
  IdeSettings s = ReadIdeSettings(ini, temp.File("IDE"));
  EXPECT_EQ(s.tool_folder, temp.File("IDE"));
  EXPECT_EQ(s.db_folder, temp.File("IDE/IDE_DB"));
  EXPECT_EQ(s.debugger_folder, temp.File("IDE"));  // no launcher anywhere: the IDE's folder
  EXPECT_EQ(s.editor_parameter, "\"%F+%L\"");
  // This value starts with a double quote but does not end with one, so the round trip fails if
  // quotes are stripped or paired up on the way.
  s.editor_parameter = "\"%F\" -n%L";
  s.editor_user_define = true;
  ASSERT_TRUE(WriteEditorSettings(s));
  const IdeSettings back = ReadIdeSettings(ini, temp.File("IDE"));
  EXPECT_EQ(back.editor_parameter, "\"%F\" -n%L");
  EXPECT_TRUE(back.editor_user_define);
}

TEST(IdeSettingsTest, TheDebuggerFolderDefaultsToWhereTheLauncherIs) {
  struct Case {
    const char* what;
    std::vector<std::string> launchers;  // files made below the temporary folder
    const char* ini;
    const char* expected;
  };
  const Case cases[] = {
      {"the launcher beside the IDE, at the top of the tool folder", {"tool/Zem71"}, "", "tool"},
      {"both: the one beside the IDE wins", {"tool/Zem71", "DEBUGGER/Zem71"}, "", "tool"},
      {"only in a folder DEBUGGER beside the IDE's folder", {"DEBUGGER/Zem71"}, "", "DEBUGGER"},
      {"a folder, not a program, does not count", {"tool/Zem71/x", "DEBUGGER/Zem71"}, "", "DEBUGGER"},
      {"the INI file's value stands as it is", {"tool/Zem71"}, "DEBUGGER_PATH=/opt/dbg\n", "/opt/dbg"},
  };
  for (const Case& c : cases) {
    testing_support::TempFolder temp;
    platform::MakeDirectories(temp.File("tool"));
    for (const std::string& f : c.launchers) {
      // Making the parent folder is also what turns tool/Zem71 into a folder in the row whose
      // launcher is tool/Zem71/x.
      platform::MakeDirectories(platform::FolderOf(temp.File(f)));
      temp.Write(f, "");
    }
    const std::string ini = temp.Write("tool/IdeQnts.ini", std::string("[DIVAR_IDE]\n") + c.ini);
    // An expected value with a leading '/' is compared as it is; "DEBUGGER" becomes that folder
    // below the temporary one.
    const std::string want = c.expected[0] == '/' ? c.expected : temp.File(c.expected);
    EXPECT_EQ(ReadIdeSettings(ini, temp.File("tool")).debugger_folder, want) << c.what;
  }
}

TEST(IdeSettingsTest, HexWindowStateKeepsCompletePairsAndALastDigit) {
  testing_support::TempFolder temp;
  const std::string ini = temp.File("Ide.ini");
  ASSERT_TRUE(WriteProfileHex(ini, "FrameStatus", {0x01, 0xAB, 0xFF}));
  EXPECT_EQ(ReadProfileHex(ini, "FrameStatus", 16), (std::vector<unsigned char>{0x01, 0xAB, 0xFF}));
  // The limit counts bytes, not hex digits: 2 returns the first two of the three stored bytes.
  EXPECT_EQ(ReadProfileHex(ini, "FrameStatus", 2), (std::vector<unsigned char>{0x01, 0xAB}));
  // With an odd number of digits the last one becomes a byte of its own, so 0A1 gives 0x0A and
  // 0x01. Reading stops at the first pair that is not hex, so 0AZZ01 gives 0x0A and the 01 after
  // it is not reached.
  temp.Write("Ide.ini", "[DIVAR_IDE]\nPaneStatus=0A1\nBad=0AZZ01\n");
  EXPECT_EQ(ReadProfileHex(ini, "PaneStatus", 16), (std::vector<unsigned char>{0x0A, 0x01}));
  EXPECT_EQ(ReadProfileHex(ini, "Bad", 16), (std::vector<unsigned char>{0x0A}));
  EXPECT_TRUE(ReadProfileHex(ini, "Missing", 16).empty());
}

TEST(IdeSettingsTest, SearchHistoryRoundTripsItsTenItems) {
  testing_support::TempFolder temp;
  const std::string ini = temp.File("Ide.ini");
  // Starts as true so that the check below proves the reader sets the flag even without a file.
  bool nocase = true;
  EXPECT_EQ(ReadSearchHistory(ini, &nocase), std::vector<std::string>(10));
  EXPECT_FALSE(nocase);
  // Four items go in and ten come back. The one with a line break reads back empty and keeps its
  // place in the list.
  ASSERT_TRUE(WriteSearchHistory(ini, {"main", " lead", "?a.b?", "x\ny"}, true));
  const std::vector<std::string> back = ReadSearchHistory(ini, &nocase);
  EXPECT_TRUE(nocase);
  ASSERT_EQ(back.size(), 10u);
  EXPECT_EQ(back[0], "main");
  EXPECT_EQ(back[2], "?a.b?");
  EXPECT_EQ(back[3], "");
  EXPECT_EQ(back[9], "");
}

TEST(IdeSettingsTest, BatchFlagsInAnyCasePostOnlyTheFirstModeAtTheHundredthIdleCall) {
  // Both '-' and '/' introduce a flag, yet the project path, which also starts with '/', must end
  // up in rest.
  const IdeCommandLine line =
      ParseIdeCommandLine({"-release_and_quit", "/Rebuild_And_Quit", "/tmp/p/Sample.zpx"});
  EXPECT_TRUE(line.rebuild_and_quit);
  EXPECT_TRUE(line.release_and_quit);
  EXPECT_EQ(line.rest, std::vector<std::string>{"/tmp/p/Sample.zpx"});
  // Both modes are set, and rebuild wins although release came first on the command line. The
  // command comes at 100 and not again at 150, so it is posted once.
  BatchIdle idle(line);
  EXPECT_EQ(idle.OnIdle(99), std::nullopt);
  EXPECT_EQ(idle.OnIdle(100), kCmdRebuildAllAndQuit);
  EXPECT_EQ(idle.OnIdle(150), std::nullopt);
  EXPECT_EQ(BatchIdle(ParseIdeCommandLine({"-RELEASE_AND_QUIT"})).OnIdle(100),
            kCmdRebuildReleaseAndQuit);
}

}  // namespace
}  // namespace ide
