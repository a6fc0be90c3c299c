// The launcher's start-up: the INI file and its keys, the arguments, the
// interface libraries under its folder, and the start of the debugger.
#include <filesystem>

#include "gui/string_tables.h"
#include "launcher/loader_strings.h"
#include "launcher/tests/launcher_fixture.h"
#include "launcher/tests/recording_debugger.h"
#include "platform/debug_out.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "testing/temp_folder.h"

namespace launcher_test {
namespace {

namespace fs = std::filesystem;

// Restores the variables the launcher sets.
class EnvGuard {
 public:
  // An unset variable is saved as nullopt, so the destructor can remove it again instead of
  // leaving it set to an empty string.
  EnvGuard() {
    for (const char* name : {"QTMZ71_INI_PATH", "PATH", "XDG_CONFIG_HOME"})
      saved_.emplace_back(name, platform::GetEnv(name));
  }
  ~EnvGuard() {
    for (const auto& [name, value] : saved_)
      value ? platform::SetEnv(name, *value) : platform::UnsetEnv(name);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class AppTest : public ::testing::Test {
 protected:
  // The own folder is Zem71 inside the temporary folder, so the INI file, manuals and libraries
  // the tests expect lie one level above it. Pointing XDG_CONFIG_HOME here keeps the fallback INI
  // file out of the user's own settings.
  AppTest() : app_(ui_) {
    platform::UnsetEnv("QTMZ71_INI_PATH");
    platform::SetEnv("XDG_CONFIG_HOME", temp_.File("config"));
    app_.SetOwnFolder(temp_.File("Zem71"));
  }
  std::string Ini(const std::string& keys) {
    return temp_.Write("QTMZ71.INI", "[DIVAR_ZEM71]\r\n" + keys);
  }

  // Declared first, so the variables are saved before the constructor's body changes them and
  // restored after the other members are gone.
  EnvGuard env_;
  testing_support::TempFolder temp_;
  RecordingUi ui_;
  CZem71App app_;
};

TEST_F(AppTest, TheIniFileComesFromTheVariableTheOwnFolderOrTheConfigFolder) {
  app_.ReadIni();  // nothing there yet: the bare name's place
  EXPECT_EQ(app_.m_strIniPath, temp_.File("config") + "/qentra/QTMZ71.INI");
  EXPECT_EQ(platform::GetEnv("QTMZ71_INI_PATH"), app_.m_strIniPath);
  // ReadIni has exported the path it chose. Without this reset the second call would take that
  // path from the variable and miss the file just written above the own folder.
  platform::UnsetEnv("QTMZ71_INI_PATH");
  Ini("");
  app_.ReadIni();
  EXPECT_EQ(app_.m_strIniPath, temp_.File("QTMZ71.INI"));
  EXPECT_EQ(platform::GetEnv("QTMZ71_INI_PATH"), app_.m_strIniPath);
  // shared.ini is never written: the variable wins over the existing QTMZ71.INI even when it names
  // a file that is not there.
  platform::SetEnv("QTMZ71_INI_PATH", temp_.File("shared.ini"));
  app_.ReadIni();
  EXPECT_EQ(app_.m_strIniPath, temp_.File("shared.ini"));
}

TEST_F(AppTest, KeysReadWithTheirDefaultsAndAbsurdValues) {
  // The second row shows a Windows path rewritten: D:\env becomes D:/env/. In the last two rows,
  // 5000 and 300 characters are both cut to 255, and the root's closing slash is added after the
  // cut. A DRIVER number too large for an int reads as 0, while -2 after a blank keeps its sign.
  const struct {
    std::string keys;
    int last_interface;
    std::string zld_root;  // relative to the temporary folder when not absolute
    std::string last_chip;
    int threshold;
  } cases[] = {
      {"", 0, "", "", 3},
      {"DRIVER=3,C:\\Tools\\QntIfUSB.dll\r\nENV_PATH=D:\\env\r\nLAST_CHIP=TQ71F000\r\n"
       "DEBUG_LEVEL=1\r\n",
       3, "D:/env/", "TQ71F000", 1},
      {"DRIVER=EMULATION\r\nENV_PATH=/data/zld/\r\n", 0, "/data/zld/", "", 3},
      {"DRIVER=99999999999999,/x\r\nDEBUG_LEVEL=-7777777777\r\nLAST_CHIP=" +
           std::string(5000, 'Q') + "\r\n",
       0, "", std::string(255, 'Q'), 0},
      {"DRIVER= -2,/x\r\nDEBUG_LEVEL=junk\r\nENV_PATH=" + std::string(300, 'e') + "\r\n", -2,
       std::string(255, 'e') + "/", "", 0},
  };
  for (const auto& c : cases) {
    // A new app for each row, so that a value left from the row before cannot pass for a default.
    // QTMZ71_INI_PATH stays set between rows, but it names the same file, which each row writes
    // anew.
    CZem71App app(ui_);
    app.SetOwnFolder(temp_.File("Zem71"));
    Ini(c.keys);
    app.ReadIni();
    EXPECT_EQ(app.m_nLastInterface, c.last_interface) << c.keys;
    // An empty zld_root in a row stands for the default, the folder above the own folder with a
    // slash at its end.
    EXPECT_EQ(app.m_strZldRoot, c.zld_root.empty() ? temp_.Path() + "/" : c.zld_root) << c.keys;
    EXPECT_EQ(app.m_strLastChip, c.last_chip) << c.keys;
    // A threshold of 0 in a row means that the result is not checked, as for the overflowing and
    // the non-numeric DEBUG_LEVEL.
    if (c.threshold) {
      EXPECT_EQ(app.Trace().Threshold(), c.threshold) << c.keys;
    }
  }
}

// prog.hex and prog.elf name different chips; only.hex names a third.
void WritePrograms(const testing_support::TempFolder& temp) {
  temp.Write("prog.hex", HexNaming("TQ71HEX", 0x8000, 1));
  temp.Write("prog.elf", ExecutableNaming("TQ71ELF"));
  temp.Write("only.hex", HexNaming("TQ71ONLY", 0x8000, 1));
}

TEST_F(AppTest, ArgumentsSetTheCpuNameAndPassOnUnchanged) {
  WritePrograms(temp_);
  const std::string prog = temp_.File("prog");
  // For a name without extension, prog.elf is preferred to prog.hex, and only.hex is found when
  // there is no .elf. /T alone asks for emulation and keeps the file's chip; /TTQ71F000 also names
  // the chip. A bare /C leaves the name empty even after prog, and /CTQ1 survives a file that is
  // missing.
  const struct {
    std::vector<std::string> args;
    std::string cpu;
    bool emulation;
  } cases[] = {
      {{prog}, "TQ71ELF", false},
      {{temp_.File("only")}, "TQ71ONLY", false},
      {{temp_.File("only.hex")}, "TQ71ONLY", false},
      {{prog, "/T"}, "TQ71ELF", true},
      {{"/TTQ71F000"}, "TQ71F000", true},
      {{prog, "/C"}, "", false},
      {{"-cTQ71F001", "/X", "-Q"}, "TQ71F001", false},
      {{"/CTQ1", temp_.File("missing")}, "TQ1", false},
      {{"a \"quoted\" arg", "with blank", "", "$(rm -rf x)"}, "", false},
  };
  for (const auto& c : cases) {
    CZem71App app(ui_);
    EXPECT_TRUE(app.ParseArguments(c.args));
    EXPECT_EQ(app.m_strCpuName, c.cpu);
    EXPECT_EQ(app.m_bEmulation, c.emulation);
    // Blanks, quotes, empty strings and shell characters must all be kept, because this list is
    // what the debugger is later started with.
    EXPECT_EQ(app.m_saArguments, c.args);
  }
  EXPECT_TRUE(ui_.helpOpened.empty());
}

TEST_F(AppTest, HelpOptionsOpenTheHelpAndEnd) {
  for (const char* option : {"-h", "/H", "/Hx", "/?"}) {
    RecordingUi ui;
    CZem71App app(ui);
    app.SetOwnFolder(temp_.File("Zem71"));
    EXPECT_FALSE(app.ParseArguments({"/TTQ1", option, "never.read"})) << option;
    EXPECT_EQ(ui.helpOpened, std::vector<std::string>{temp_.File("Manuals/ZEM71_E.html")}) << option;
    // Parsing stops at the help option: /TTQ1 and the option itself are kept, and never.read is
    // not reached.
    EXPECT_EQ(app.m_saArguments.size(), 2u);
  }
}

std::string SuiteFile(const char* name) { return platform::GetEnvOr("QENTRA_SUITE_DIR") + "/" + name; }

TEST_F(AppTest, LibrariesOfSubFoldersComeFirstAndIncompleteOnesAreSkipped) {
  fs::create_directories(temp_.File("b"));
  fs::create_directories(temp_.File("A/deep"));
  // The lower-case name checks that case is ignored in the search; the short name, the three
  // characters after the prefix, keeps the file's own spelling, here "usb".
  fs::copy_file(SuiteFile("QntIfUSB.so"), temp_.File("qntifusb.so"));
  fs::copy_file(SuiteFile("QntIfUS2.so"), temp_.File("b/QntIfUS2.so"));
  fs::copy_file(SuiteFile("QntIfUSB.so"), temp_.File("A/deep/QntIfUSB.so"));
  fs::copy_file(QENTRA_STUB_LIBRARY, temp_.File("A/QntIfUS2.so"));  // lacks an export
  temp_.Write("QntIfNotALibrary.so", "text");
  // A link back to the top: if it were followed, the libraries would turn up again below b/loop.
  fs::create_symlink(temp_.Path(), temp_.File("b/loop"));
  ASSERT_TRUE(app_.FindInterfaceLibraries());
  std::vector<std::string> found;
  for (const auto& entry : app_.Interfaces()) found.push_back(entry->Path() + " " + entry->ShortName());
  // A/deep comes before b by folder name, and the file at the top comes last. The stub in A is
  // left out.
  EXPECT_EQ(found, std::vector<std::string>({temp_.File("A/deep/QntIfUSB.so") + " USB",
                                             temp_.File("b/QntIfUS2.so") + " US2",
                                             temp_.File("qntifusb.so") + " usb"}));
  EXPECT_NE(platform::GetEnvOr("PATH").find(":" + temp_.Path() + "/"), std::string::npos);
  EXPECT_TRUE(ui_.errors.empty());
}

TEST_F(AppTest, NoCompleteLibraryShowsTheMessageAndEnds) {
  // The stub has a fitting name but lacks an export, so the search ends as if no file were there,
  // and the message shows the pattern in place of %s.
  fs::copy_file(QENTRA_STUB_LIBRARY, temp_.File("QntIfUS2.so"));
  EXPECT_FALSE(app_.FindInterfaceLibraries());
  ASSERT_EQ(ui_.ErrorIds(), std::vector<int>{kIdsNoInterfaceLibrary});
  EXPECT_EQ(ui_.errors[0].description, "DLL file not found.\nQntIf???.so");
  EXPECT_EQ(ui_.errors[0].kind, ErrorKind::kOk);
}

TEST_F(AppTest, TheTableStopsAtSixteenLibraries) {
  // Makes QntIf00.so to QntIf16.so. Files are taken in name order, so QntIf15.so fills the last
  // place and QntIf16.so is the one left over, which must be traced exactly once.
  for (int i = 0; i < 17; ++i)
    fs::copy_file(SuiteFile("QntIfUSB.so"), temp_.File(platform::StrPrintf("QntIf%02d.so", i)));
  std::vector<std::string> traces;
  platform::SetDebugOutputSink([&](const std::string& line) { traces.push_back(line); });
  ASSERT_TRUE(app_.FindInterfaceLibraries());
  platform::SetDebugOutputSink({});
  ASSERT_EQ(app_.Interfaces().size(), kMaxInterfaces);
  EXPECT_EQ(app_.Interfaces().back()->Path(), temp_.File("QntIf15.so"));
  EXPECT_EQ(std::count_if(traces.begin(), traces.end(),
                          [](const std::string& t) { return t.find("QntIf16.so") != t.npos; }),
            1);
}

TEST_F(AppTest, LaunchWritesTheKeysAndRunsTheDebuggerWithTheArgumentsUnchanged) {
  InstallRecordingDebugger(temp_, "QorQnt");
  Ini("DRIVER=0,/old\r\nLAST_CHIP=TQ1\r\n");
  app_.ReadIni();
  const std::vector<std::string> args = {"/T", "a \"quoted\" arg", "with blank", "`x` $y"};
  ASSERT_TRUE(app_.ParseArguments(args));
  LaunchChoice choice;
  // The arguments contain /T, yet DRIVER below gets the adapter's number and library: the choice
  // decides what is written, not the argument.
  choice.emulation = false;
  choice.deviceIndex = 2;
  choice.libraryPath = "/suite/QntIfUSB.so";
  choice.zcbId = "00010002-0003-0004";
  choice.zldPath = "/suite/zld/board.zld";
  choice.debuggerName = "QorQnt";
  EXPECT_EQ(app_.LaunchDebugger(choice), 3);
  EXPECT_TRUE(ui_.errors.empty());
  EXPECT_EQ(RecordedArgs(temp_, "QorQnt"), args);
  // What is compared here is the path of the INI file, not its contents.
  EXPECT_EQ(temp_.Read("QorQnt.ini"), temp_.File("QTMZ71.INI"));
  const std::string ini = temp_.File("QTMZ71.INI");
  EXPECT_EQ(platform::IniGetString(ini, "DIVAR_ZEM71", "DRIVER"), "2,/suite/QntIfUSB.so");
  EXPECT_EQ(platform::IniGetString(ini, "DIVAR_ZEM71", "ZCB_ID"), "00010002-0003-0004");
  EXPECT_EQ(platform::IniGetString(ini, "DIVAR_ZEM71", "ZLD_FILE"), "/suite/zld/board.zld");
  EXPECT_EQ(platform::IniGetString(ini, "DIVAR_ZEM71", "DEBUGGER"), "QorQnt");
  // The launch leaves LAST_CHIP alone, so the value written at the start is still there.
  EXPECT_EQ(platform::IniGetString(ini, "DIVAR_ZEM71", "LAST_CHIP"), "TQ1");

  choice.emulation = true;
  choice.zcbId = "----";
  EXPECT_EQ(app_.LaunchDebugger(choice), 3);
  // The choice still holds device 2 and a library path; with emulation set, the single word
  // replaces both.
  EXPECT_EQ(platform::IniGetString(ini, "DIVAR_ZEM71", "DRIVER"), "EMULATION");
  EXPECT_EQ(platform::IniGetString(ini, "DIVAR_ZEM71", "ZCB_ID"), "----");
}

TEST_F(AppTest, ADebuggerOutsideTheSuiteOrMissingIsNotStarted) {
  Ini("DRIVER=EMULATION\r\nDEBUGGER=Before\r\n");
  app_.ReadIni();
  // A program the names below would reach if they were used as paths.
  InstallRecordingDebugger(temp_, "x");
  // Names that are empty, are ".." or contain a slash or backslash are refused before any key is
  // written. Missing is a well-formed name, so the keys are written first and only the start
  // fails.
  const struct {
    std::string name;
    bool keys_written;
  } cases[] = {{"../x", false}, {"..", false}, {"x/x", false}, {"sub\\x", false},
               {"", false},     {"/bin", false}, {"Missing", true}};
  for (const auto& c : cases) {
    ui_.errors.clear();
    LaunchChoice choice;
    choice.debuggerName = c.name;
    choice.zcbId = "----";
    choice.zldPath = "/z.zld";
    EXPECT_EQ(app_.LaunchDebugger(choice), std::nullopt) << c.name;
    ASSERT_EQ(ui_.ErrorIds(), std::vector<int>{kIdsDebuggerMissing}) << c.name;
    EXPECT_EQ(ui_.errors[0].description, "Debugger in not found.\n  Debugger name : " + c.name);
    // For a refused name such as ../x the key still reads Before, so the comparison is false, as
    // keys_written says.
    EXPECT_EQ(platform::IniGetString(temp_.File("QTMZ71.INI"), "DIVAR_ZEM71", "DEBUGGER") == c.name,
              c.keys_written)
        << c.name;
  }
  // x.argv would be there if one of the names had reached the recording debugger x.
  EXPECT_FALSE(platform::FileExists(temp_.File("x.argv")));
}

// A text missing from one language would show the other's, or nothing.
TEST(LoaderStrings, BothLanguagesCarryEveryText) {
  EXPECT_TRUE(LoaderStringTable().UnmatchedIds().empty());
  for (int dialog : {kDialogLoader, kDialogErrorOk, kDialogErrorYesNo}) {
    ASSERT_NE(DialogTable(dialog), nullptr) << dialog;
    EXPECT_EQ(DialogTable(dialog)->UnmatchedIds(), std::vector<int>{}) << dialog;
  }
  EXPECT_EQ(DialogTable(kDialogLoader + 50), nullptr);
  EXPECT_EQ(DialogText(kDialogLoader + 50, kControlCaption, false), "");
  EXPECT_EQ(LoaderString(kIdsHelpName, true), "ZEM71_J");
  // The two error dialogs spell this label differently, so a lookup in the wrong table would show.
  EXPECT_EQ(DialogText(kDialogErrorYesNo, kControlCodeLabel, false), "Code : ");
  EXPECT_EQ(DialogText(kDialogErrorOk, kControlCodeLabel, false), "CODE : ");
}

}  // namespace
}  // namespace launcher_test
