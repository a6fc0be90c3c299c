// QorQnt's frame under a private Xvfb display: the guide bar hidden and
// shown with its menus, the frame's and the tool bars' menus, the Window
// menu's list and styles, the end of the session, a second debugger on the
// same settings, the help commands, the windows' font and the Japanese
// messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/app/tests/error_box.h"
#include "debugger/app/tests/qorqnt_session.h"
#include "testing/test_user.h"
#include "debugger/session/frame/pf_keys.h"

namespace {

using namespace qorqnt_session;

// The rows of a region where two grabs differ.
std::vector<int> DifferingRows(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
  std::vector<int> rows;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (a.At(x, y) != b.At(x, y)) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

// The screen once it stopped changing (a menu maps, then paints).
bool GrabSettled(testing_gui::XvfbDisplay& display, Image& shot) {
  Image first;
  if (!display.Grab(first)) return false;
  return display.WaitFor(
      [&](const Image& i) {
        const bool same = i.rgb == first.rgb;
        first = i;
        return same;
      },
      kTimeoutMs, &shot);
}

TEST_F(QorQntSession, TheGuideBarHidesAndShowsAndItsMenusRunTheKeys) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_TRUE(display_->WaitFor(GuideShown, kTimeoutMs));
  auto focusFrame = [&] {
    return display_->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger$", "windowfocus", "--sync"});
  };
  auto menus = [&] { return display_->ShownWindowsOfType("_MENU").size(); };
  // The View menu as it drops down, the pointer away from it.
  auto viewMenu = [&](Image& shot) {
    ASSERT_TRUE(display_->Xdotool({"mousemove", "900", "600"}));
    ASSERT_TRUE(focusFrame());
    ASSERT_TRUE(display_->Xdotool({"key", "alt+v"}));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return menus() > 0; }, kTimeoutMs));
    ASSERT_TRUE(GrabSettled(*display_, shot));
  };
  Image shownMenu, hiddenMenu;
  ASSERT_NO_FATAL_FAILURE(viewMenu(shownMenu));
  Shot("view-menu-guide-shown");
  ASSERT_TRUE(display_->Xdotool({"key", "Escape"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return menus() == 0; }, kTimeoutMs));

  // KD OFF hides it.
  ASSERT_TRUE(Send("KD OFF").has_value());
  Image shot;
  const bool hidden = display_->WaitFor([](const Image& i) { return !GuideShown(i); }, kTimeoutMs, &shot);
  Shot("guide-hidden");
  ASSERT_TRUE(hidden);
  // The View menu's item loses its check mark, and only that item changes.
  ASSERT_NO_FATAL_FAILURE(viewMenu(hiddenMenu));
  Shot("view-menu-guide-hidden");
  const std::vector<int> rows = DifferingRows(shownMenu, hiddenMenu, 0, 25, 500, 600);
  ASSERT_FALSE(rows.empty()) << "the check mark follows the bar";
  EXPECT_LT(rows.back() - rows.front(), 30) << rows.front() << "-" << rows.back();
  // Its access key runs "@KD ONOFF": the bar shows again.
  ASSERT_TRUE(display_->Xdotool({"key", "f"}));
  EXPECT_TRUE(display_->WaitFor(GuideShown, kTimeoutMs));
  // KD ONOFF hides and shows it.
  ASSERT_TRUE(Send("KD ONOFF").has_value());
  EXPECT_TRUE(display_->WaitFor([](const Image& i) { return !GuideShown(i); }, kTimeoutMs));
  ASSERT_TRUE(Send("KD ONOFF").has_value());
  EXPECT_TRUE(display_->WaitFor(GuideShown, kTimeoutMs));

  // A guide button's menu: its key's four commands, then the key sheet.
  RunBatch("keymenu.cmd", "KD F3 TEN \"? 3+D\"\nKD SF3 ELEVEN \"? 3+E\"\n? 57\n", "(0057)h");
  auto keyMenu = [&] {
    ASSERT_TRUE(display_->Xdotool({"mousemove", "250", std::to_string(kGuideY), "click", "3"}));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return menus() > 0; }, kTimeoutMs));
  };
  ASSERT_NO_FATAL_FAILURE(keyMenu());
  Shot("guide-key-menu");
  // The second item is Shift+F3's command, whatever keys are held.
  ASSERT_TRUE(display_->Xdotool({"key", "Down", "Down", "Return"}));
  EXPECT_TRUE(LogHas("(0011)h")) << Log();
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return menus() == 0; }, kTimeoutMs));
  ASSERT_NO_FATAL_FAILURE(keyMenu());
  ASSERT_TRUE(display_->Xdotool({"key", "Up", "Return"}));
  auto findSheet = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^Set PF-Key$"}); };
  ASSERT_TRUE(testing_gui::WaitUntil(findSheet, kTimeoutMs));
  Shot("guide-key-sheet");
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^Set PF-Key$", "windowfocus"}) &&
              display_->Xdotool({"key", "Escape"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !findSheet(); }, kTimeoutMs));

  // The frame's menu on a tool bar is the Window menu: "Close All Windows"
  // by its access key.
  // (REGISTER is no wider than its content: the column is near the left.)
  RunBatch("two.cmd", "WINDOW NEW CODE\nWINDOW NEW REGISTER\nWINDOW TILE\n? 58\n", "(0058)h");
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return TitleBands(i, 100) == 2; }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"mousemove", "20", "36", "click", "3"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return menus() > 0; }, kTimeoutMs));
  Shot("tool-bar-menu");
  ASSERT_TRUE(display_->Xdotool({"key", "l"}));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return TitleBands(i, 100) == 0; }, kTimeoutMs));
  // On the window area's background it is the same menu: Tile.
  RunBatch("again.cmd", "WINDOW NEW CODE\nWINDOW NEW REGISTER\nWINDOW CASCADE\n? 59\n", "(0059)h");
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return TitleBands(i, 100) == 2; }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"mousemove", "900", "560", "click", "3"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return menus() > 0; }, kTimeoutMs));
  Shot("window-area-menu");
  ASSERT_TRUE(display_->Xdotool({"key", "t"}));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return TitleBands(i, 100) == 2; }, kTimeoutMs));
  Shot("window-area-menu-tiled");
}

int32_t WindowCount(const CProfile& profile) {
  int32_t count = -1;
  profile.GetProfile(kKeyWindowCount, &count, sizeof count);
  return count;
}

// The topmost saved window's kind; empty when none is saved.
std::string TopWindowName(const CProfile& profile) {
  char name[101] = {};
  return profile.GetProfile("ChildWindowName0", name, -100) >= 0 ? std::string(name) : std::string();
}

// The function key labels the profile keeps; empty when it holds no table.
std::vector<std::string> KeyLabels(const CProfile& profile) {
  std::vector<uint8_t> keys(kPfKeyTableBytes);
  PfKeyTable table;
  if (profile.GetProfile("PfKeyStatus", keys.data(), static_cast<int>(keys.size())) < 0 ||
      !PfKeyTable::Decode(keys, table))
    return {};
  return std::vector<std::string>(std::begin(table.labels), std::end(table.labels));
}

TEST_F(QorQntSession, TheEndOfTheSessionSavesTheLayoutTheBarsAndTheProfile) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  RunBatch("session.cmd",
           "WINDOW NEW CODE\nWINDOW NEW REGISTER\nKD OFF\nTOOL2 OFF\nKD F4 QUAD \"? 4*4\"\n? 71\n", "(0071)h");
  ASSERT_TRUE(display_->WaitFor([](const Image& i) { return !GuideShown(i); }, kTimeoutMs));
  Shot("session-before-end");
  // The desktop's log-out ends the session's programs with SIGTERM.
  ASSERT_TRUE(qorqnt_.Terminate(15));
  ASSERT_TRUE(qorqnt_.Wait(kTimeoutMs).has_value()) << Log();
  EXPECT_EQ(qorqnt_.ExitCode().value_or(-1), 0);

  CProfile profile;
  ASSERT_TRUE(profile.Open(Profile(), true, false)) << "the profile was written";
  EXPECT_EQ(WindowCount(profile), 2);
  EXPECT_EQ(TopWindowName(profile), "REGISTER");
  const std::vector<std::string> labels = KeyLabels(profile);
  ASSERT_GT(labels.size(), 3u);
  EXPECT_EQ(labels[3], "QUAD");
  const std::string store = UserStoreText(temp_);
  EXPECT_NE(store.find("Bar1260=0"), std::string::npos) << store;
  EXPECT_NE(store.find("Bar1061=0"), std::string::npos) << store;
  EXPECT_NE(store.find("Bar1060=1"), std::string::npos) << store;

  // The next start shows what the session left.
  temp_.Write("start.cmd", "R\n");
  ASSERT_NO_FATAL_FAILURE(Launch());
  Image shot;
  const bool restored = display_->WaitFor(
      [](const Image& i) { return !GuideShown(i) && TitleBands(i, 200) == 2; }, kTimeoutMs, &shot);
  Shot("session-restored");
  EXPECT_TRUE(restored);
  // With no window open the program ends as well.
  RunBatch("none.cmd", "WINDOW CLOSE ALL\n? 72\n", "(0072)h");
  ASSERT_TRUE(qorqnt_.Terminate(15));
  ASSERT_TRUE(qorqnt_.Wait(kTimeoutMs).has_value()) << Log();
  EXPECT_EQ(qorqnt_.ExitCode().value_or(-1), 0);
  CProfile last;
  ASSERT_TRUE(last.Open(Profile(), true, false));
  EXPECT_EQ(WindowCount(last), 0);
}

// A process the test started ends with the test.
struct EndsWithTheTest {
  platform::Process& p;
  ~EndsWithTheTest() {
    if (p.Started() && p.Running() && p.Terminate(15)) p.Wait(5000);
  }
};

// A second debugger from the same INI and folder, its console in second.log.
class QorQntTwice : public QorQntSession {
 protected:
  void StartSecond(platform::Process& second) {
    ASSERT_TRUE(display_->Start(second, {QENTRA_QORQNT_PROGRAM}, temp_.Path(), temp_.File("second.log"),
                                {"QTMZ71_INI_PATH=" + temp_.File("QTMZ71.INI")}));
  }
};

// Two debuggers on one settings folder: the second is told at its start (on
// its console and in a box) that the other keeps the window layout there,
// and however they close, the
// layout and the bars are the first's; what the second changed otherwise
// (a function key) is kept too.
TEST_F(QorQntTwice, ASecondDebuggerOnTheSameSettingsLeavesTheLayoutToTheFirst) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  RunBatch("three.cmd", "KD OFF\nWINDOW NEW CODE\nWINDOW NEW REGISTER\nWINDOW NEW RAM\n? 61\n", "(0061)h");
  // The second starts from the same INI and folder; its start-up batch
  // sets a key.
  temp_.Write("start.cmd", "KD F5 FIVE \"? 5*5\"\n? 62\n");
  platform::Process second;
  EndsWithTheTest ends{second};
  ASSERT_NO_FATAL_FAILURE(StartSecond(second));
  auto secondLog = [&] {
    return std::filesystem::exists(temp_.File("second.log")) ? temp_.Read("second.log") : std::string();
  };
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return secondLog().find("(0062)h") != std::string::npos; },
                                     kTimeoutMs))
      << secondLog();
  const std::string said = "Another debugger uses the settings folder " + temp_.File("settings/QorQnt") +
                           ": this one will not save its window layout";
  EXPECT_NE(secondLog().find(said), std::string::npos) << secondLog();
  EXPECT_EQ(Log().find("Another debugger"), std::string::npos) << Log();
  platform::WindowHandle secondWindow = 0;
  for (const platform::WindowInfo& w : desktop_->EnumWindows())
    if (w.pid == second.Pid()) secondWindow = w.handle;
  ASSERT_NE(secondWindow, 0u);
  // A box says it too, the frame showing no console; Return closes it.
  auto findBox = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^ERROR$"}); };
  ASSERT_TRUE(testing_gui::WaitUntil(findBox, kTimeoutMs)) << secondLog();
  Shot("second-over-first");
  EXPECT_TRUE(qorqnt_tests::CloseErrorBox(*display_, "Return", kTimeoutMs));

  // The first closes, then the second, which has no window open.
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  ASSERT_TRUE(desktop_->SendCopyData(secondWindow, 0, 0, std::string("QQ") + '\0', kTimeoutMs).has_value());
  ASSERT_TRUE(second.Wait(kTimeoutMs).has_value()) << secondLog();
  EXPECT_EQ(second.ExitCode().value_or(-1), 0) << secondLog();
  CProfile profile;
  ASSERT_TRUE(profile.Open(Profile(), true, false));
  EXPECT_EQ(WindowCount(profile), 3);
  EXPECT_EQ(TopWindowName(profile), "RAM");
  const std::vector<std::string> labels = KeyLabels(profile);
  ASSERT_GT(labels.size(), 4u);
  EXPECT_EQ(labels[4], "FIVE");
  const std::string store = UserStoreText(temp_);
  EXPECT_NE(store.find("Bar1260=0"), std::string::npos) << store;
}

class QorQntTwiceManaged : public QorQntTwice {
 protected:
  bool UnderWindowManager() const override { return true; }
};

// Under a window manager, the box a second debugger on the same settings
// shows at its start comes above its own frame, which is mapped after the
// box was asked for.
TEST_F(QorQntTwiceManaged, TheSecondDebuggersBoxComesAboveItsFrame) {
  // The chip's boot program is there: the start-up shows no other box.
  std::filesystem::create_directories(temp_.File("DEBUGGER"));
  std::filesystem::copy_file(QENTRA_COUNTER_ELF, temp_.File("DEBUGGER/TQ71F000.elf"),
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_NO_FATAL_FAILURE(Launch());
  platform::Process second;
  EndsWithTheTest ends{second};
  ASSERT_NO_FATAL_FAILURE(StartSecond(second));
  // The second's box, and its frame (every other window it shows).
  std::vector<std::string> boxes, frames;
  auto shown = [&] {
    const std::vector<std::string> named = display_->ShownWindowsNamed("^ERROR$");
    boxes.clear();
    frames.clear();
    for (const std::string& id : display_->ShownWindowsOfProcess(second.Pid())) {
      if (std::find(named.begin(), named.end(), id) != named.end()) boxes.push_back(id);
      else frames.push_back(id);
    }
    return !boxes.empty() && !frames.empty();
  };
  ASSERT_TRUE(testing_gui::WaitUntil(shown, kTimeoutMs)) << temp_.Read("second.log");
  EXPECT_NE(temp_.Read("second.log").find("Another debugger uses the settings folder"), std::string::npos);
  // The window manager has stacked them once the frame is on its list.
  auto above = [&] {
    if (!shown()) return false;
    for (const std::string& box : boxes)
      for (const std::string& frame : frames)
        if (!display_->StackedAbove(box, frame)) return false;
    return true;
  };
  const bool boxOnTop = testing_gui::WaitUntil(above, kTimeoutMs);
  Shot("second-box-over-its-frame");
  EXPECT_TRUE(boxOnTop) << "stacking " << testing::PrintToString(display_->StackingOrder()) << ", boxes "
                        << testing::PrintToString(boxes);
}

// A settings folder another user owns: the start says which and why, in
// the console and in a box (no USER window shows the console yet), and the
// session saves nothing into the folder.
TEST_F(QorQntSession, ASettingsFolderOfAnotherUserIsSaidInABoxAndNotSavedInto) {
  testing_support::TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  ASSERT_TRUE(other.Own(temp_.File("settings")));
  ASSERT_NO_FATAL_FAILURE(Launch());
  const std::string said = "Settings folder " + temp_.File("settings/QorQnt") +
                           " is not this user's own (" + temp_.File("settings") +
                           " belongs to another user)";
  EXPECT_NE(Log().find(said), std::string::npos) << Log();
  auto findBox = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^ERROR$"}); };
  ASSERT_TRUE(testing_gui::WaitUntil(findBox, kTimeoutMs)) << Log();
  Shot("settings-of-another-user");
  bool closed = false;
  for (int again = 0; again < 3 && !closed; ++again) {
    display_->Xdotool({"search", "--onlyvisible", "--name", "^ERROR$", "windowfocus", "%1", "mousemove", "--window",
                       "%1", "20", "70", "click", "1"});
    display_->Xdotool({"key", "Return"});
    closed = testing_gui::WaitUntil([&] { return !findBox(); }, kTimeoutMs / 3);
  }
  EXPECT_TRUE(closed);
  RunBatch("two.cmd", "WINDOW NEW CODE\nWINDOW NEW RAM\n? 61\n", "(0061)h");
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  EXPECT_FALSE(std::filesystem::exists(Profile()));
  for (const auto& e : std::filesystem::directory_iterator(temp_.File("settings/QorQnt")))
    ADD_FAILURE() << "left in the folder: " << e.path();
}

// The per-user store's folder belongs to another user (a HOME kept from
// the user who asked for this session): the store is not written, so a
// link planted there for its file sends no write anywhere; said once.
TEST_F(QorQntSession, AStoreFolderOfAnotherUserIsNotWritten) {
  testing_support::TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  const std::string store = temp_.File("config/qentra/QorQnt");
  std::filesystem::create_directories(store);
  const std::string victim = temp_.Write("victim", "keep me\n");
  ASSERT_EQ(::symlink(victim.c_str(), (store + "/settings.ini").c_str()), 0);
  ASSERT_TRUE(other.Own(temp_.File("config")));
  ASSERT_NO_FATAL_FAILURE(Launch());
  // A program opened (a recent file) and the bars kept at the close.
  RunBatch("load.cmd", "LOAD \"" + temp_.File("counter.elf") + "\"\n? 61\n", "(0061)h");
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  EXPECT_EQ(temp_.Read("victim"), "keep me\n");
  EXPECT_TRUE(std::filesystem::is_symlink(store + "/settings.ini"));
  const std::string said = "Settings folder " + store + " is not this user's own (" +
                           temp_.File("config") + " belongs to another user)";
  const std::string log = Log();
  const size_t at = log.find(said);
  EXPECT_NE(at, std::string::npos) << log;
  if (at != std::string::npos) {
    EXPECT_EQ(log.find(said, at + 1), std::string::npos) << log;
  }
}

// A shared installation: the tool folder is root's and its user cannot
// write beside the program. QorQnt run by that user from there.
class SharedInstall {
 public:
  SharedInstall(testing_support::TempFolder& temp, testing_support::TestUser& user) : temp_(temp), user_(user) {}
  // The tool folder with the program in it; the user's own home, runtime
  // and configuration folders (`config` named by XDG_CONFIG_HOME). The
  // test's folder is opened for the user to read the INI and the files.
  ::testing::AssertionResult Prepare(const std::string& config) {
    namespace fs = std::filesystem;
    config_ = config;
    fs::permissions(temp_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(Tool());
    fs::copy_file(QENTRA_QORQNT_PROGRAM, Tool() + "/QorQnt", fs::copy_options::overwrite_existing);
    for (const char* folder : {"user-home", "user-run", "config"}) {
      fs::create_directories(temp_.File(folder));
      if (!user_.Own(temp_.File(folder))) return ::testing::AssertionFailure() << "cannot give " << folder;
    }
    return ::testing::AssertionSuccess();
  }
  std::string Tool() const { return temp_.File("tool"); }
  // Starts the tool folder's QorQnt as the user, its output in `log`
  // (in the user's home); the start-up batch is `batch`.
  bool Start(testing_gui::XvfbDisplay& display, platform::Process& process, const std::string& batch,
             const std::string& log) {
    testing_support::DebuggerSetup setup = qorqnt_tests::SimulatorSetup(temp_, batch);
    setup.write_settings_key = false;  // no ENV_PATH: the settings go beside the program
    // The chip without its companion program, which no tool folder here
    // holds: the only box of the start is the one a test looks for.
    std::ifstream zld(QENTRA_SAMPLE_ZLD, std::ios::binary);
    for (std::string line; std::getline(zld, line);)
      if (line.rfind("B:", 0) != 0) setup.chip_text += line + "\n";
    setup.Write(temp_);
    std::vector<std::string> argv = user_.RunAs();
    argv.push_back(Tool() + "/QorQnt");
    return display.Start(process, argv, temp_.File("user-home"), temp_.File("user-home/" + log),
                         {testing_support::DebuggerIniVariable(temp_), "XDG_CONFIG_HOME=" + config_,
                          "XDG_RUNTIME_DIR=" + temp_.File("user-run"), "HOME=" + temp_.File("user-home")});
  }
  std::string Log(const std::string& log) const {
    const std::string path = temp_.File("user-home/" + log);
    return std::filesystem::exists(path) ? temp_.Read("user-home/" + log) : "";
  }
  bool LogHas(const std::string& log, const std::string& text) const {
    return testing_gui::WaitUntil([&] { return Log(log).find(text) != std::string::npos; }, kTimeoutMs);
  }

 private:
  testing_support::TempFolder& temp_;
  testing_support::TestUser& user_;
  std::string config_;
};

// The settings go to the user's own configuration folder: the layout and
// the keys of one session come back at the next start, a second debugger
// is told the first keeps the layout there, and nothing is written into
// the tool folder.
TEST_F(QorQntSession, AToolFolderItsUserCannotWriteKeepsTheSettingsInTheUsersOwnFolder) {
  testing_support::TestUser user;
  if (!user.Made()) GTEST_SKIP() << user.Why();
  SharedInstall install(temp_, user);
  ASSERT_TRUE(install.Prepare(temp_.File("config")));
  platform::Process first;
  ASSERT_TRUE(install.Start(*display_, first, "KD OFF\nKD F4 QUAD \"? 4*4\"\n? 71\n", "one.log"));
  ASSERT_TRUE(install.LogHas("one.log", "(0071)h")) << install.Log("one.log");
  ASSERT_TRUE(display_->WaitFor([](const Image& i) { return !GuideShown(i); }, kTimeoutMs));
  ASSERT_TRUE(first.Terminate(15));
  ASSERT_TRUE(first.Wait(kTimeoutMs).has_value()) << install.Log("one.log");
  EXPECT_EQ(first.ExitCode().value_or(-1), 0) << install.Log("one.log");
  const std::string kept = temp_.File("config/qentra/QorQnt/QorQnt.ZPF");
  CProfile profile;
  ASSERT_TRUE(profile.Open(kept, true, false)) << install.Log("one.log");
  const std::vector<std::string> labels = KeyLabels(profile);
  ASSERT_GT(labels.size(), 3u);
  EXPECT_EQ(labels[3], "QUAD");
  for (const auto& e : std::filesystem::directory_iterator(install.Tool()))
    if (e.path().filename() != "QorQnt") ADD_FAILURE() << "written into the tool folder: " << e.path();

  // The next start shows the guide bar hidden, as the session left it; a
  // second debugger meanwhile hears that this one keeps the layout.
  platform::Process again, second;
  ASSERT_TRUE(install.Start(*display_, again, "? 72\n", "two.log"));
  ASSERT_TRUE(install.LogHas("two.log", "(0072)h")) << install.Log("two.log");
  EXPECT_TRUE(display_->WaitFor([](const Image& i) { return !GuideShown(i); }, kTimeoutMs));
  Shot("shared-install-restored");
  ASSERT_TRUE(install.Start(*display_, second, "? 73\n", "three.log"));
  EXPECT_TRUE(install.LogHas("three.log", "Another debugger uses the settings folder " +
                                              temp_.File("config/qentra/QorQnt")))
      << install.Log("three.log");
  for (platform::Process* p : {&second, &again}) {
    p->Terminate(15);
    EXPECT_TRUE(p->Wait(kTimeoutMs).has_value());
  }
}

// Where even the user's configuration folder cannot be written, a box says
// at the start that this session's settings are not saved.
TEST_F(QorQntSession, SettingsThatCannotBeSavedAnywhereAreSaidInABoxAtTheStart) {
  testing_support::TestUser user;
  if (!user.Made()) GTEST_SKIP() << user.Why();
  SharedInstall install(temp_, user);
  std::filesystem::create_directories(temp_.File("locked"));  // root's
  ASSERT_TRUE(install.Prepare(temp_.File("locked")));
  platform::Process qorqnt;
  ASSERT_TRUE(install.Start(*display_, qorqnt, "? 74\n", "one.log"));
  const std::string folder = temp_.File("locked/qentra/QorQnt");
  EXPECT_TRUE(install.LogHas("one.log", "Settings folder " + folder + "/ cannot be made: Permission denied"))
      << install.Log("one.log");
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return qorqnt_tests::ErrorBoxShown(*display_); }, kTimeoutMs))
      << install.Log("one.log");
  Shot("settings-not-saved");
  EXPECT_TRUE(qorqnt_tests::CloseErrorBox(*display_, "Return", kTimeoutMs));
  EXPECT_TRUE(install.LogHas("one.log", "(0074)h")) << install.Log("one.log");
  qorqnt.Terminate(15);
  EXPECT_TRUE(qorqnt.Wait(kTimeoutMs).has_value());
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// A viewer that notes what it was asked to open.
std::string FakeViewer(testing_support::TempFolder& temp) {
  std::filesystem::create_directories(temp.File("viewer"));
  const std::string script = temp.Write("viewer/xdg-open", "#!/bin/sh\necho \"$1\" >>\"" + temp.File("opened.txt") + "\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return temp.File("viewer");
}

TEST_F(QorQntSession, TheHelpCommandsAndTheHelpMenuOpenTheManual) {
  ASSERT_NO_FATAL_FAILURE(Launch({"PATH=" + FakeViewer(temp_)}));
  auto opened = [&] {
    std::vector<std::string> lines;
    if (!std::filesystem::exists(temp_.File("opened.txt"))) return lines;
    std::istringstream in(temp_.Read("opened.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  int expected = 0;
  for (const char* command : {"HELP", "HELP FINDER", "HELP CONTEXT", "HELP INDEX", "?"}) {
    ASSERT_TRUE(Send(command).has_value());
    ++expected;
    EXPECT_TRUE(testing_gui::WaitUntil([&] { return static_cast<int>(opened().size()) == expected; }, kTimeoutMs))
        << command;
  }
  // Help > Help Topics.
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger$", "windowfocus", "--sync"}));
  ASSERT_TRUE(display_->Xdotool({"key", "alt+h"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("_MENU").empty(); }, kTimeoutMs));
  Shot("help-menu");
  ASSERT_TRUE(display_->Xdotool({"key", "h"}));
  ++expected;
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return static_cast<int>(opened().size()) == expected; }, kTimeoutMs));
  const std::filesystem::path manual =
      std::filesystem::path(QENTRA_QORQNT_PROGRAM).parent_path() / "Manuals" / "EQorQnt.html";
  for (const std::string& line : opened()) EXPECT_EQ(std::filesystem::path(line), manual);
  EXPECT_TRUE(qorqnt_.Running());
}

TEST_F(QorQntSession, WithoutAHelpViewerABoxNamesTheManual) {
  std::filesystem::create_directories(temp_.File("empty"));
  ASSERT_NO_FATAL_FAILURE(Launch({"PATH=" + temp_.File("empty")}));
  ASSERT_NO_FATAL_FAILURE(HelpBoxShownAndClosed("help-no-viewer", "64"));
  EXPECT_NE(Log().find("Manuals/EQorQnt.html"), std::string::npos) << Log();
}

// A viewer that starts but cannot show the manual (xdg-open's "no method
// available") gets the same box as a missing one: HELP and Help > Help
// Topics do not end in nothing.
TEST_F(QorQntSession, AHelpViewerThatFailsGetsTheBoxNamingTheManual) {
  std::filesystem::create_directories(temp_.File("viewer"));
  const std::string script = temp_.Write(
      "viewer/xdg-open", "#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ASSERT_NO_FATAL_FAILURE(Launch({"PATH=" + temp_.File("viewer") + ":/usr/bin:/bin"}));
  ASSERT_NO_FATAL_FAILURE(HelpBoxShownAndClosed("help-viewer-failed", "65"));
}

// HELP ABOUT shows the About box with the program's title and the version
// the banner shows.
TEST_F(QorQntSession, TheAboutBoxNamesTheProgramAndItsVersion) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_TRUE(LogHas("  Version 2.02\n")) << Log();  // the banner
  auto findBox = [&] {
    return display_->Xdotool({"search", "--onlyvisible", "--name", "^About ZEM Debugger$"});
  };
  ASSERT_TRUE(Send("HELP ABOUT").has_value());
  ASSERT_TRUE(testing_gui::WaitUntil(findBox, kTimeoutMs)) << Log();
  Shot("about-box");
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^About ZEM Debugger$", "windowfocus"}) &&
              display_->Xdotool({"key", "Return"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !findBox(); }, kTimeoutMs));
}

// The RAM and ROM windows name the address they do not show, not a
// parameter that was never missing.
TEST_F(QorQntSession, AnAddressTheMemoryWindowDoesNotShowIsNamed) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  RunBatch("mem.cmd", "ERROR USER\nWINDOW NEW RAM\nWINDOW NEW ROM\n? 66\n", "(0066)h");
  for (const auto& [line, token] : std::vector<std::pair<std::string, std::string>>{
           {"RAM ENABLE 8000", "8000"}, {"ROM ENABLE 100", "100"}, {"RAM ENABLE 10 8000", "8000"}}) {
    ASSERT_TRUE(Send(line).has_value());
    EXPECT_TRUE(ConsoleHas("Paramater : " + token)) << line << "\n" << Console();
  }
  Shot("memory-window-address-named");
  EXPECT_EQ(Console().find("Code:21052"), std::string::npos) << Console();
}

// The row pitch of the text in a column of a window: from the starts of
// the first two bands of dark text below `top`.
int TextPitch(const Image& i, int x0, int x1, int top, int bottom) {
  std::vector<int> starts;
  bool inked = false;
  for (int y = top; y < bottom && starts.size() < 3; ++y) {
    bool dark = false;
    for (int x = x0; x < x1 && !dark; ++x) dark = i.At(x, y).r < 0x60 && i.At(x, y).b < 0x60;
    if (dark && !inked) starts.push_back(y);
    inked = dark;
  }
  return starts.size() >= 3 ? starts[2] - starts[1] : 0;
}

TEST_F(QorQntSession, FontSizeIsTheWindowsFontAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  RunBatch("reg.cmd", "WINDOW NEW REGISTER\nWINDOW TILE\n? 31\n", "(0031)h");
  // The register window's rows, with the system's font, read in the left
  // column: the pane's cursor (a dark cell as high as the line, in R0's
  // value while the pane has the focus) would count as a row start of its
  // own, and the focus leaves and comes back with the box below.
  auto pitch = [](const Image& i) { return TextPitch(i, 10, 90, 80, 400); };
  // Taken once two grabs a moment apart agree: a frame of the window while
  // it still lays itself out after the tile can show its rows a pitch apart
  // that is not the font's.
  Image shot;
  int last = -1;
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        const int now = pitch(i);
        const bool settled = now > 0 && now == last;
        last = now;
        if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return settled;
      },
      kTimeoutMs, &shot));
  const int before = pitch(shot);
  EXPECT_LT(before, 25);
  // FONT 30 says that the size takes effect at the next start.
  auto findBox = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^Select Font$"}); };
  ASSERT_TRUE(Send("FONT 30").has_value());
  ASSERT_TRUE(testing_gui::WaitUntil(findBox, kTimeoutMs)) << Log();
  Shot("font-after-restart-box");
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^Select Font$", "windowfocus"}) &&
              display_->Xdotool({"key", "Return"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !findBox(); }, kTimeoutMs));
  EXPECT_NE(temp_.Read("QTMZ71.INI").find("FONT_SIZE=30"), std::string::npos) << temp_.Read("QTMZ71.INI");
  ASSERT_TRUE(display_->Grab(shot));
  EXPECT_EQ(pitch(shot), before) << "the windows keep their font until the restart";
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());

  temp_.Write("start.cmd", "R\n");
  ASSERT_NO_FATAL_FAILURE(Launch());
  const bool larger = display_->WaitFor([&](const Image& i) { return pitch(i) >= 30; }, kTimeoutMs, &shot);
  Shot("font-30");
  EXPECT_TRUE(larger) << pitch(shot);
}

// View's Font Size menu checks the size in force (here -F20) and its items
// run FONT: "30" says the size takes effect at the next start and writes it.
TEST_F(QorQntSession, TheFontSizeItemsCheckTheSizeInForceAndRun) {
  ASSERT_NO_FATAL_FAILURE(Launch({}, {"-F20"}));
  auto menus = [&] { return display_->ShownWindowsOfType("_MENU").size(); };
  ASSERT_TRUE(display_->Xdotool({"mousemove", "900", "600"}));
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger$", "windowfocus", "--sync"}));
  ASSERT_TRUE(display_->Xdotool({"key", "alt+v"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return menus() > 0; }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"key", "n"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return menus() > 1; }, kTimeoutMs));
  // The sub-menu, the menu furthest right, once it stopped changing.
  Image shown;
  ASSERT_TRUE(GrabSettled(*display_, shown));
  Shot("font-size-menu");
  testing_gui::ScreenRect sub;
  for (const std::string& id : display_->ShownWindowsOfType("_MENU"))
    if (const auto r = display_->FrameRect(id); r && r->x >= sub.x) sub = *r;
  ASSERT_GT(sub.height, 30);
  // The ink at the left of each of the six items, where the mark is drawn:
  // of the items the keyboard did not highlight (the first is), only the
  // fourth, 20, carries it.
  const std::vector<int> ink = qorqnt_tests::MenuCheckInk(shown, sub, 6);
  for (int k : {1, 2, 4, 5}) EXPECT_GT(ink[3], ink[static_cast<size_t>(k)] + 25) << "item " << k;
  // Its access key runs "@FONT 30".
  auto findBox = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^Select Font$"}); };
  ASSERT_TRUE(display_->Xdotool({"key", "3"}));
  ASSERT_TRUE(testing_gui::WaitUntil(findBox, kTimeoutMs)) << Log();
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^Select Font$", "windowfocus"}) &&
              display_->Xdotool({"key", "Return"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !findBox(); }, kTimeoutMs));
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return temp_.Read("QTMZ71.INI").find("FONT_SIZE=30") != std::string::npos; }, kTimeoutMs))
      << temp_.Read("QTMZ71.INI");
}

// The program's language picks the command messages' table: the same box
// in Japanese.
TEST_F(QorQntSession, TheJapaneseLocaleShowsTheJapaneseMessages) {
  ASSERT_NO_FATAL_FAILURE(Launch({"LANG=ja_JP.UTF-8"}));
  auto boxes = [&] { return display_->ShownWindowsOfType("_DIALOG"); };
  ASSERT_TRUE(Send("FONT 20").has_value());
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !boxes().empty(); }, kTimeoutMs)) << Log();
  Shot("font-box-japanese");
  const std::string box = boxes().front();
  platform::ProcessOptions name;
  name.argv = {"xdotool", "getwindowname", box};
  name.env = display_->Environment();
  std::string title;
  ASSERT_EQ(platform::RunAndCapture(name, title), 0);
  EXPECT_EQ(title, "フォントの選択\n");
  ASSERT_TRUE(display_->Xdotool({"windowfocus", box}) && display_->Xdotool({"key", "Return"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return boxes().empty(); }, kTimeoutMs));
}



// The Window menu lists the open windows and brings the one chosen to the
// top; its style items save and restore the windows, Close Window closes
// the top one.
TEST_F(QorQntSession, TheWindowMenuListsTheWindowsAndKeepsStyles) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  RunBatch("list.cmd", "WINDOW NEW CODE\nWINDOW NEW REGISTER\nWINDOW CASCADE\n? 41\n", "(0041)h");
  Image shot;
  // Both title bars cross a column near the left (REGISTER is no wider
  // than its content).
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return TitleBands(i, 100) == 2; }, kTimeoutMs, &shot));
  const std::vector<int> tops = TitleTops(shot, 100);
  ASSERT_EQ(tops.size(), 2u);
  // CODE lies below, its title bar inactive.
  ASSERT_FALSE(shot.Near(300, tops[0] + 5, kActiveTitle));
  auto menus = [&] { return display_->ShownWindowsOfType("_MENU").size(); };
  auto windowMenu = [&](const std::vector<std::string>& keys) {
    ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger$", "windowfocus", "--sync"}));
    ASSERT_TRUE(display_->Xdotool({"key", "alt+w"}));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return menus() > 0; }, kTimeoutMs));
    for (const std::string& key : keys) ASSERT_TRUE(display_->Xdotool({"key", key}));
  };
  ASSERT_NO_FATAL_FAILURE(windowMenu({}));
  Shot("window-menu-list");
  // "&2 CODE:1": the second window listed comes to the top.
  ASSERT_TRUE(display_->Xdotool({"key", "2"}));
  const bool chosen =
      display_->WaitFor([&](const Image& i) { return i.Near(300, tops[0] + 5, kActiveTitle); }, kTimeoutMs, &shot);
  Shot("window-menu-chosen");
  EXPECT_TRUE(chosen);
  // Save Style 1, close them all, Restore Style 1: both come back where
  // they were, the window area as before.
  Image saved;
  ASSERT_TRUE(display_->Grab(saved));
  ASSERT_NO_FATAL_FAILURE(windowMenu({"v", "1"}));
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return std::filesystem::exists(temp_.File("settings/QorQnt/style1.zws")); }, kTimeoutMs));
  RunBatch("none.cmd", "WINDOW CLOSE ALL\n? 42\n", "(0042)h");
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return TitleBands(i, 100) == 0; }, kTimeoutMs));
  ASSERT_NO_FATAL_FAILURE(windowMenu({"e", "1"}));
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        // CODE's title where it was, REGISTER's edge beside it (the focus
        // inside CODE may differ).
        return TitleTops(i, 100) == TitleTops(saved, 100) && DifferingRows(saved, i, 976, 50, 1000, 670).empty();
      },
      kTimeoutMs, &shot));
  Shot("window-menu-restored");
  // Close Window closes the top one (CODE): REGISTER's title shows, active.
  ASSERT_NO_FATAL_FAILURE(windowMenu({"w"}));
  // (The only window left: an active title bar right of its title's text.)
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        int active = 0;
        for (int y = 0; y < i.height; ++y) active += i.Near(200, y, kActiveTitle) ? 1 : 0;
        return active >= 10;
      },
      kTimeoutMs));
  Shot("window-menu-closed");
}

// A loaded program heads the File menu's recent files, kept for the next
// start; choosing it loads it again.
TEST_F(QorQntSession, TheRecentFilesOfTheFileMenuLoadAgain) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  EXPECT_NE(UserStoreText(temp_).find("counter.elf"), std::string::npos) << UserStoreText(temp_);
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  // The next start loads nothing itself; the list still offers the file.
  temp_.Write("start.cmd", "R\n");
  ASSERT_NO_FATAL_FAILURE(Launch());
  EXPECT_EQ(Log().find("Loading :"), std::string::npos);
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger$", "windowfocus", "--sync"}));
  ASSERT_TRUE(display_->Xdotool({"key", "alt+f"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("_MENU").empty(); }, kTimeoutMs));
  Shot("file-menu-recent");
  ASSERT_TRUE(display_->Xdotool({"key", "1"}));
  EXPECT_TRUE(LogHas("Loading :")) << Log();
  EXPECT_NE(Log().find("counter.elf"), std::string::npos) << Log();
}

// USE_WHEEL, and option W, which inverts it, switch whether the program
// turns the wheel into line scrolls itself or leaves it to the toolkit,
// which brings it to the window under the pointer: either way a notch over
// a RAM window scrolls it.
TEST_F(QorQntSession, UseWheelAndOptionWSwitchTheWheelsLineScrolls) {
  struct Case {
    bool useWheel;
    std::vector<std::string> args;
    bool scrolls;
  };
  const Case cases[] = {{false, {}, true}, {false, {"-W"}, true}, {true, {}, true}};
  const std::string ini = temp_.Read("QTMZ71.INI");
  // Every start only shows the registers: no program needs loading.
  temp_.Write("start.cmd", "R\n");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "USE_WHEEL " << c.useWheel << " args " << c.args.size());
    temp_.Write("QTMZ71.INI", ini + (c.useWheel ? "USE_WHEEL=YES\r\n" : ""));
    ASSERT_NO_FATAL_FAILURE(Launch({}, c.args));
    const std::string mark = "(00" + std::to_string(51 + n) + ")h";
    RunBatch("ram" + std::to_string(n) + ".cmd",
             "KD SF1 UP \"? 1\"\nWINDOW CLOSE ALL\nWINDOW NEW RAM\nWINDOW TILE\n? " + std::to_string(51 + n) + "\n", mark);
    // The address column of the RAM rows.
    auto addresses = [](const Image& i) {
      std::string out;
      for (int y = 130; y < 260; ++y)
        for (int x = 10; x < 75; ++x) out.push_back(static_cast<char>(i.At(x, y).r));
      return out;
    };
    Image before;
    ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return TitleBands(i, 500) == 1; }, kTimeoutMs, &before));
    ASSERT_TRUE(display_->Xdotool({"mousemove", "300", "200", "click", "5"}));
    // Input is handled in order: once Shift shows the Shift labels the notch
    // has been handled too.
    ASSERT_TRUE(display_->Xdotool({"keydown", "shift"}));
    Image after;
    const bool labelled = display_->WaitFor(
        [&](const Image& i) {
          int dark = 0;
          for (int x = 20; x < 80; ++x)
            for (int y = kGuideY - 8; y <= kGuideY + 8; ++y) dark += i.At(x, y).r < 0x60 ? 1 : 0;
          return dark > 10 && (!c.scrolls || addresses(i) != addresses(before));
        },
        kTimeoutMs, &after);
    ASSERT_TRUE(display_->Xdotool({"keyup", "shift"}));
    Shot("wheel-" + std::to_string(n));
    EXPECT_TRUE(labelled);
    EXPECT_EQ(addresses(after) != addresses(before), c.scrolls);
    ASSERT_NO_FATAL_FAILURE(QuitQuietly());
    ++n;
  }
}

// The splash shows its lines while the start-up still blocks: here the
// adapter's interface library, loaded after the splash shows, is a pipe
// nobody writes yet.
TEST_F(QorQntSession, TheSplashIsPaintedWhileTheStartUpBlocks) {
  const std::string fifo = temp_.File("QntIfUSB.so");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string ini = temp_.Read("QTMZ71.INI");
  const std::string emulation = "DRIVER=EMULATION";
  ini.replace(ini.find(emulation), emulation.size(), "DRIVER=0," + fifo);
  temp_.Write("QTMZ71.INI", ini);
  ASSERT_TRUE(display_->Start(qorqnt_, {QENTRA_QORQNT_PROGRAM}, temp_.Path(), temp_.File("console.log"),
                              {"QTMZ71_INI_PATH=" + temp_.File("QTMZ71.INI")}));
  // The splash (360 x 140, centred): its blue with the white of its lines.
  auto painted = [](const Image& i) {
    int blue = 0, white = 0;
    for (int y = 314; y < 454; ++y)
      for (int x = 332; x < 692; ++x) {
        blue += i.Near(x, y, Rgb{0x00, 0x00, 0x80}, 16) ? 1 : 0;
        white += i.Near(x, y, Rgb{0xFF, 0xFF, 0xFF}, 60) ? 1 : 0;
      }
    return blue > 20000 && white > 50;
  };
  Image shot;
  const bool shown = display_->WaitFor(painted, kTimeoutMs, &shot);
  Shot("splash");
  EXPECT_TRUE(shown);
  // A writer lets the load go on (and fail: a pipe is no library).
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  EXPECT_GE(writer, 0);
  if (writer >= 0) ::close(writer);
}

}  // namespace
