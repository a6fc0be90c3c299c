/*
 * Checks what CIniInfo holds after reading an INI file and then a command line, how it saves the
 * font size, and where FindIniFile looks. The table of cases uses a fresh object each time, calls
 * Load before ParseCommandLine, and compares a snapshot of the fields with the defaults plus the
 * case's own changes. The INI path comes from an environment variable, which is process-wide, so
 * the tests put its earlier value back.
 */
#include "debugger/core/settings/ini_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/file.h"
#include "testing/temp_folder.h"

namespace {

// Every field a case may change, so each case shows that nothing else moved.
struct Settings {
  std::string zcb_id, zld_file, driver_path, env_path, initial_batch, load_file;
  // These initial values are the defaults expected without an INI file, except driver_path, which
  // KeysAndOptions sets to "Emulation".
  int emulation = 1, ck_div_limit = 3, driver_no = 0, font_size = 0;
  int ram_random = 0, net_copy = 0, option_o = 0, use_wheel = 0, utf8_path = 0;
  int zpi_version = 0x100, debug_level = 3;
  std::vector<std::string> source_dirs;

  // Compares each member, so a field added here must also be copied in Snapshot, or it keeps its
  // default on the actual side and a case that changes it fails.
  bool operator==(const Settings&) const = default;
};

// gtest prints both sides with this when a case fails. std::hex stays set on the stream, so
// std::dec must follow the ZPI version or debug_level would come out in hex.
std::ostream& operator<<(std::ostream& os, const Settings& s) {
  os << "zcb=" << s.zcb_id << " zld=" << s.zld_file << " emu=" << s.emulation
     << " drv=" << s.driver_no << "," << s.driver_path << " ckdiv=" << s.ck_div_limit
     << " font=" << s.font_size << " env=" << s.env_path << " batch=" << s.initial_batch
     << " load=" << s.load_file << " ram=" << s.ram_random << " net=" << s.net_copy
     << " O=" << s.option_o << " wheel=" << s.use_wheel << " utf8=" << s.utf8_path << std::hex
     << " zpi=" << s.zpi_version << std::dec << " dbg=" << s.debug_level << " src=[";
  for (const auto& d : s.source_dirs) os << d << ";";
  return os << "]";
}

Settings Snapshot(const CIniInfo& i) {
  Settings s;
  s.zcb_id = i.m_strZcbId;
  s.zld_file = i.m_strZldFile;
  s.driver_path = i.m_strDriverPath;
  s.env_path = i.m_strEnvPath;
  s.initial_batch = i.m_strInitialBatch;
  s.load_file = i.m_strLoadFile;
  s.emulation = i.m_bEmulation;
  s.ck_div_limit = i.m_nCkDivLimit;
  s.driver_no = i.m_nDriverNo;
  s.font_size = i.m_nFontSize;
  s.ram_random = i.m_bRamRandom;
  s.net_copy = i.m_bNetCopy;
  s.option_o = i.m_bOptionO;
  s.use_wheel = i.m_bUseWheel;
  s.utf8_path = i.m_bUtf8Path;
  s.zpi_version = i.m_nZpiVersion;
  s.debug_level = i.m_nDebugLevel;
  s.source_dirs = i.m_saSourceDirs;
  return s;
}

// Each test gets its own INI file through the variable.
class IniInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty optional makes TearDown unset the variable instead of leaving the temp path behind.
    saved_ = platform::GetEnv(kIniPathVariable);
    platform::SetEnv(kIniPathVariable, temp_.File("QTMZ71.INI"));
  }
  void TearDown() override {
    if (saved_) {
      platform::SetEnv(kIniPathVariable, *saved_);
    } else {
      platform::UnsetEnv(kIniPathVariable);
    }
  }
  void WriteIni(const std::string& body) { temp_.Write("QTMZ71.INI", body); }

  testing_support::TempFolder temp_;
  std::optional<std::string> saved_;
};

struct Case {
  const char* what;
  const char* ini;  // nullptr: no INI file at all
  std::vector<std::string> args;
  std::function<void(Settings&)> expect;  // changes from the state after a missing INI
};

// Each case lists only the fields that differ from the defaults; an empty function claims that the
// input changes nothing in the end.
TEST_F(IniInfoTest, KeysAndOptions) {
  const std::string long_value(300, 'q');
  const Case cases[] = {
      {"missing file gives the defaults", nullptr, {}, [](Settings&) {}},
      {"driver with a blank in its path",
       "[DIVAR_ZEM71]\nDRIVER=3,/opt/my libs/QntIfUSB.so\n", {},
       [](Settings& s) {
         // The value splits at the first comma into number 3 and a path that keeps its blank;
         // having both turns emulation off.
         s.driver_no = 3;
         s.driver_path = "/opt/my libs/QntIfUSB.so";
         s.emulation = 0;
       }},
      {"the whole rest after the first comma",
       "[DIVAR_ZEM71]\nDRIVER=2,a,b c\n", {},
       [](Settings& s) {
         s.driver_no = 2;
         s.driver_path = "a,b c";
         s.emulation = 0;
       }},
      {"EMULATION selects the simulator", "[DIVAR_ZEM71]\nDRIVER=EMULATION\n", {},
       [](Settings&) {}},
      {"a number without a path is the simulator", "[DIVAR_ZEM71]\nDRIVER=3,\n", {},
       [](Settings&) {}},
      {"an empty DRIVER changes nothing", "[DIVAR_ZEM71]\nDRIVER=\n", {},
       [](Settings& s) { s.driver_path = ""; }},
      {"option T forces the simulator", "[DIVAR_ZEM71]\nDRIVER=3,/lib/QntIfUSB.so\n", {"-T"},
       [](Settings& s) {
         // The number and path read from the INI stay. Only emulation goes back to 1, which is the
         // default and so isn't listed.
         s.driver_no = 3;
         s.driver_path = "/lib/QntIfUSB.so";
       }},
      {"option R toggles RAM_RANDOM off", "[DIVAR_ZEM71]\nRAM_RANDOM=yes\n", {"/R"},
       [](Settings&) {}},
      {"RAM_RANDOM other than yes is off", "[DIVAR_ZEM71]\nRAM_RANDOM=No\nNET_COPY=YES\n", {},
       [](Settings& s) { s.net_copy = 1; }},
      {"toggles invert the INI values",
       "[DIVAR_ZEM71]\nNET_COPY=YES\nUSE_WHEEL=Yes\nUTF8_PATH=no\n", {"-$", "-w", "-8", "-o"},
       [](Settings& s) {
         // The options flip what Load read: net_copy and use_wheel go from 1 to 0, their defaults,
         // while utf8_path and option_o go from 0 to 1.
         s.utf8_path = 1;
         s.option_o = 1;
       }},
      {"the last plain argument is loaded", nullptr, {"first.elf", "second.elf"},
       [](Settings& s) { s.load_file = "second.elf"; }},
      {"an absolute path after an option is the program", nullptr,
       {"-T", "/home/user/work/prog.elf"},
       [](Settings& s) { s.load_file = "/home/user/work/prog.elf"; }},
      {"only the third source folder key",
       "[DIVAR_ZEM71]\nSOURCE_DIRECTORY3=/src/lib\nSOURCE_DIRECTORY10=/never\n", {},
       [](Settings& s) { s.source_dirs = {"/src/lib/"}; }},
      {"source folders in key order, then options",
       "[DIVAR_ZEM71]\nSOURCE_DIRECTORY9=$\\nine\\\nSOURCE_DIRECTORY1=/one/\n",
       {"-S/extra", "-S"},
       [](Settings& s) { s.source_dirs = {"/one/", "$/nine/", "/extra/"}; }},
      {"ZPI_VERSION hex, option X wins", "[DIVAR_ZEM71]\nZPI_VERSION=200\n", {},
       [](Settings& s) { s.zpi_version = 0x200; }},
      {"a ZPI_VERSION that does not scan keeps the value", "[DIVAR_ZEM71]\nZPI_VERSION=zz\n",
       {"-Xqq"}, [](Settings&) {}},
      {"option X", "[DIVAR_ZEM71]\nZPI_VERSION=200\n", {"-x100"},
       [](Settings& s) { s.zpi_version = 0x100; }},
      {"font size from INI and option F", "[DIVAR_ZEM71]\nFONT_SIZE=12\n", {"-F20"},
       [](Settings& s) { s.font_size = 20; }},
      {"an option F that does not scan keeps the INI value", "[DIVAR_ZEM71]\nFONT_SIZE=12\n",
       {"-Fbig"}, [](Settings& s) { s.font_size = 12; }},
      {"integers: a non-number reads 0", "[DIVAR_ZEM71]\nCKDIVLIMIT=abc\nFONT_SIZE=x\n", {},
       [](Settings& s) { s.ck_div_limit = 0; }},
      {"integers", "[DIVAR_ZEM71]\nCKDIVLIMIT=5\nDEBUG_LEVEL=0\n", {},
       [](Settings& s) {
         s.ck_div_limit = 5;
         s.debug_level = 0;
       }},
      {"texts, options B and E win",
       "[DIVAR_ZEM71]\nZCB_ID=ZCB 1\nZLD_FILE=/usr/share/a.zld\nENV_PATH=/env\n"
       "INITIAL_BATCH=start.cmd\n",
       {"-Bother.cmd", "-E/env2"},
       [](Settings& s) {
         s.zcb_id = "ZCB 1";
         s.zld_file = "/usr/share/a.zld";
         s.env_path = "/env2";
         s.initial_batch = "other.cmd";
       }},
      {"CR LF and key names in any case",
       "[divar_zem71]\r\nzcb_id=\"quoted id\"\r\nRam_Random=YES\r\n", {},
       [](Settings& s) {
         // The quotes around the value are dropped, and the CR is no part of it.
         s.zcb_id = "quoted id";
         s.ram_random = 1;
       }},
      {"unknown and empty options are ignored", nullptr, {"-Q", "-", "-Zzz"},
       [](Settings&) {}},
      {"other sections are not read", "[OTHER]\nFONT_SIZE=9\n[DIVAR_ZEM71]\nUSE_WHEEL=YES\n", {},
       [](Settings& s) { s.use_wheel = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one file name, so the last case's file must go, or a case with a null ini
    // would read it.
    std::remove(temp_.File("QTMZ71.INI").c_str());
    if (c.ini) WriteIni(c.ini);
    CIniInfo info;
    info.Load();
    // Must follow Load: the toggles invert and -B, -E, -F and -X replace what the INI gave.
    // RAM_RANDOM=yes makes 1, then /R makes 0.
    info.ParseCommandLine(c.args);
    Settings want;
    // Set before expect runs, so the empty DRIVER case can clear it to an empty text.
    want.driver_path = "Emulation";
    c.expect(want);
    EXPECT_EQ(Snapshot(info), want);
  }

  // Texts are cut where the system's buffers would cut them.
  WriteIni("[DIVAR_ZEM71]\nZLD_FILE=" + long_value + "\n");
  CIniInfo info;
  info.Load();
  // Of the 300 characters the first 255 stay.
  EXPECT_EQ(info.m_strZldFile, long_value.substr(0, 255));
}

TEST_F(IniInfoTest, ArgvSkipsTheProgramName) {
  CIniInfo info;
  // The count 3 includes the program name, which isn't taken as an argument; -R then flips the
  // default 0 to 1.
  const char* argv[] = {"/suite/QorQnt", "-R", "prog.elf"};
  info.ParseCommandLine(3, argv);
  EXPECT_EQ(info.m_bRamRandom, 1);
  EXPECT_EQ(info.m_strLoadFile, "prog.elf");
}

TEST_F(IniInfoTest, SaveFontSizeWritesForTheNextStart) {
  WriteIni("; kept\n[DIVAR_ZEM71]\nFONT_SIZE=10\n");
  CIniInfo info;
  info.Load();
  std::vector<std::pair<int, int>> shown;
  // Records the text and caption ids in place of showing a message box.
  auto box = [&](int text, int caption) { shown.emplace_back(text, caption); };

  // The same size again: no message, nothing written.
  ASSERT_TRUE(info.SaveFontSize(10, box));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(temp_.Read("QTMZ71.INI"), "; kept\n[DIVAR_ZEM71]\nFONT_SIZE=10\n");

  // 20 differs from the loaded 10, so one message appears and only the FONT_SIZE value is
  // rewritten; the comment line stays.
  ASSERT_TRUE(info.SaveFontSize(20, box));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], std::make_pair(kIdsFontAfterRestart, kIdsSelectFont));
  EXPECT_EQ(temp_.Read("QTMZ71.INI"), "; kept\n[DIVAR_ZEM71]\nFONT_SIZE=20\n");
  EXPECT_EQ(info.m_nFontSize, 10);  // takes effect at the next start

  // A second object reading the same file stands for the next start.
  CIniInfo next;
  next.Load();
  EXPECT_EQ(next.m_nFontSize, 20);
}

// Does without the fixture, since the variable has to be unset for the first part; both variables
// are saved and restored by hand.
TEST(IniFile, BareNamesLiveInTheConfigurationFolder) {
  testing_support::TempFolder temp;
  const auto saved_path = platform::GetEnv(kIniPathVariable);
  const auto saved_config = platform::GetEnv("XDG_CONFIG_HOME");
  platform::SetEnv("XDG_CONFIG_HOME", temp.Path());

  platform::UnsetEnv(kIniPathVariable);
  EXPECT_EQ(FindIniFile(), temp.Path() + "/qentra/QTMZ71.INI");
  temp.Write("qentra/QTMZ71.INI", "[DIVAR_ZEM71]\nDEBUG_LEVEL=1\nZCB_ID=here\n");
  CIniInfo info;
  info.Load();
  EXPECT_EQ(info.m_nDebugLevel, 1);
  EXPECT_EQ(info.m_strZcbId, "here");

  // The FONT command creates the configuration folder's file when needed.
  testing_support::TempFolder fresh;
  // The cfg folder isn't there yet, so SaveFontSize has to create the folders as well as the file.
  platform::SetEnv("XDG_CONFIG_HOME", fresh.Path() + "/cfg");
  CIniInfo first_run;
  // Needs neither a Load before it nor a message callback.
  EXPECT_TRUE(first_run.SaveFontSize(15, nullptr));
  EXPECT_TRUE(platform::FileExists(fresh.Path() + "/cfg/qentra/QTMZ71.INI"));

  platform::SetEnv("XDG_CONFIG_HOME", temp.Path());
  // A name without a folder is looked up in the configuration folder; an absolute path is used as
  // it is.
  platform::SetEnv(kIniPathVariable, "OTHER.INI");
  EXPECT_EQ(FindIniFile(), temp.Path() + "/qentra/OTHER.INI");
  platform::SetEnv(kIniPathVariable, "/etc/qentra/Z.INI");
  EXPECT_EQ(FindIniFile(), "/etc/qentra/Z.INI");

  // The checks above are EXPECTs, which don't return early, so this restore runs even after one
  // fails.
  saved_path ? platform::SetEnv(kIniPathVariable, *saved_path)
             : platform::UnsetEnv(kIniPathVariable);
  saved_config ? platform::SetEnv("XDG_CONFIG_HOME", *saved_config)
               : platform::UnsetEnv("XDG_CONFIG_HOME");
}

}  // namespace
