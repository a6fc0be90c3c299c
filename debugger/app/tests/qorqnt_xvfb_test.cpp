// QorQnt under a private Xvfb display: it starts on the simulator with the
// sample program, a second process finds its window by class and sends
// command lines that run, its windows open, cascade and tile, the layout
// survives a restart (and garbage in the profile), and the function keys
// and their guide bar run their commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <memory>
#include <vector>

#include "debugger/app/qorqnt_host.h"
#include "debugger/core/frame/main_frame.h"
#include "debugger/core/frame/pf_keys.h"
#include "debugger/core/settings/profile.h"
#include "platform/desktop.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

using testing_gui::Image;
using testing_gui::Rgb;

constexpr int kTimeoutMs = 30000;
const Rgb kActiveTitle{0x00, 0x00, 0x80};
const Rgb kCream{0xFF, 0xFB, 0xF0};
const Rgb kInactiveTitle{0x80, 0x80, 0x80};
// The middle of the guide bar's buttons on a fresh frame (0, 0, 1000 x 720).
constexpr int kGuideY = 683;

// Whether the guide bar shows along the bottom of a fresh frame: the face
// of its unlabelled buttons, where the empty window area's grey (or a
// window reaching down there) shows once it hides.
const Rgb kGuideFace{0xF3, 0xF1, 0xF0};
bool GuideShown(const Image& i) {
  for (int x : {50, 450, 850}) {
    if (!i.Near(x, kGuideY, kGuideFace, 6)) return false;
  }
  return true;
}

class QorQntSession : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy_file(QENTRA_COUNTER_ELF, temp_.File("counter.elf"));
    fs::copy_file(std::string(QENTRA_SAMPLE_ZLD), temp_.File("chips.zld"));
    fs::create_directories(temp_.File("settings/QorQnt"));
    // The sample program loaded and run to a breakpoint by the start-up batch.
    const std::string batch = temp_.Write("start.cmd", "LOAD counter.elf\nSBP 800A\nG\nWAIT\nR\n");
    temp_.Write("QTMZ71.INI", "[DIVAR_ZEM71]\r\nDRIVER=EMULATION\r\nZLD_FILE=" +
                                  temp_.File("chips.zld") + "\r\nENV_PATH=" +
                                  temp_.File("settings") + "\r\nINITIAL_BATCH=" + batch + "\r\n");
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path());
    ASSERT_TRUE(display_->Ok()) << display_->Error();
    desktop_ = std::make_unique<platform::Desktop>(display_->EndpointFolder());
  }
  // Starts QorQnt (again) and waits for its window and the start-up batch;
  // `env` ("NAME=value") replaces variables of the display's environment
  // (the search path the program runs others with, the language).
  void Launch(const std::vector<std::string>& env = {}) {
    window_ = 0;
    qorqnt_ = platform::Process();  // a restart gets a new process
    std::vector<std::string> argv = {QENTRA_QORQNT_PROGRAM};
    if (!env.empty()) {
      argv.insert(argv.begin(), env.begin(), env.end());
      argv.insert(argv.begin(), "/usr/bin/env");
    }
    ASSERT_TRUE(display_->Start(qorqnt_, argv, temp_.Path(), temp_.File("console.log"),
                                {"QTMZ71_INI_PATH=" + temp_.File("QTMZ71.INI")}));
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] { return (window_ = desktop_->FindWindow(kDebuggerWindowClass)) != 0; },
        kTimeoutMs))
        << Log();
    const bool started = LogHas("PC");
    if (!started) Shot("not-started");
    ASSERT_TRUE(started) << Log();
  }
  // QQ: the close without asking; the program ends by itself.
  void QuitQuietly() {
    ASSERT_TRUE(Send("QQ").has_value());
    ASSERT_TRUE(qorqnt_.Wait(kTimeoutMs).has_value()) << Log();
    EXPECT_EQ(qorqnt_.ExitCode().value_or(-1), 0);
  }
  // Runs lines from a batch file, which ends with a marker the test waits
  // for (a text from another program replaces one that has not run yet).
  void RunBatch(const std::string& name, const std::string& lines, const std::string& marker) {
    const std::string batch = temp_.Write(name, lines);
    ASSERT_TRUE(Send("EX \"" + batch + "\"").has_value());
    ASSERT_TRUE(LogHas(marker)) << Log();
  }
  // A pixel of a child window's title bar, active or not.
  static bool IsTitle(const Image& i, int x, int y) {
    return i.Near(x, y, kActiveTitle) || i.Near(x, y, kInactiveTitle);
  }
  // Where a column crosses child windows' title bars (the windows show
  // their own content below them). The empty work area has the inactive
  // title's grey, so a band counts only at a title bar's height.
  static std::vector<int> TitleTops(const Image& i, int x) {
    std::vector<int> tops;
    int run = 0;
    for (int y = 0; y <= i.height; ++y) {
      if (y < i.height && IsTitle(i, x, y)) {
        ++run;
        continue;
      }
      if (run >= 10 && run <= 30) tops.push_back(y - run);
      run = 0;
    }
    return tops;
  }
  static int TitleBands(const Image& i, int x) { return static_cast<int>(TitleTops(i, x).size()); }
  std::string Profile() { return temp_.File("settings/QorQnt/QorQnt.ZPF"); }

  void TearDown() override {
    if (qorqnt_.Started() && qorqnt_.Running()) {
      qorqnt_.Terminate(15);
      qorqnt_.Wait(5000);
    }
    // The console log is kept beside the screenshots.
    std::error_code ignored;
    std::filesystem::copy_file(temp_.File("console.log"), testing_gui::ArtefactPath("console.log"),
                               std::filesystem::copy_options::overwrite_existing, ignored);
  }

  std::string Log() {
    return std::filesystem::exists(temp_.File("console.log")) ? temp_.Read("console.log") : "";
  }
  bool LogHas(const std::string& text) {
    return testing_gui::WaitUntil([&] { return Log().find(text) != std::string::npos; }, kTimeoutMs);
  }
  // A command line as another program sends it: a zero-terminated text.
  std::optional<int64_t> Send(const std::string& line) {
    return desktop_->SendCopyData(window_, 0, 0, line + std::string(1, '\0'), kTimeoutMs);
  }
  void Shot(const std::string& name) { display_->SavePng(testing_gui::ArtefactPath(name + ".png")); }

  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  platform::Process qorqnt_;
  std::unique_ptr<platform::Desktop> desktop_;
  platform::WindowHandle window_ = 0;
};

TEST_F(QorQntSession, RunsTheSampleAndCommandsFromAnotherProgram) {
  // The start-up batch ran the program to its breakpoint and showed the registers.
  ASSERT_NO_FATAL_FAILURE(Launch());
  EXPECT_NE(Log().find("SBP"), std::string::npos);
  auto result = Send("? 1+2");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, 1);
  EXPECT_TRUE(LogHas("* Result : (0003)h")) << Log();
  // Of two texts before the next idle pass at most the second is sure to
  // run; each alone runs.
  ASSERT_TRUE(Send("? 20+1").has_value());
  EXPECT_TRUE(LogHas("(0021)h")) << Log();
  Shot("started");
  // QQ closes without asking; the program ends by itself.
  ASSERT_TRUE(Send("QQ").has_value());
  EXPECT_TRUE(qorqnt_.Wait(kTimeoutMs).has_value()) << Log();
  EXPECT_EQ(qorqnt_.ExitCode().value_or(-1), 0);
}

TEST_F(QorQntSession, RefusesRecordsThatCannotBeCommandLines) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // Too long to be a command line: refused, nothing runs.
  auto refused = Send("? 7+7" + std::string(4096, ' '));
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(*refused, 0);
  // Without a terminating zero the record's length ends the text.
  auto unterminated = desktop_->SendCopyData(window_, 0, 0, "? 4+4", kTimeoutMs);
  ASSERT_TRUE(unterminated.has_value());
  EXPECT_TRUE(LogHas("(0008)h")) << Log();
  EXPECT_EQ(Log().find("(000E)h"), std::string::npos);
  EXPECT_TRUE(qorqnt_.Running());
}

TEST_F(QorQntSession, QuitAsksAndCancelKeepsItRunning) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // Q closes with a confirmation: the box is found by its caption.
  auto findBox = [&] { return display_->Xdotool({"search", "--name", "^Confirmation$"}); };
  // Without a window manager the box gets the keyboard from us; the key
  // then goes through the display's own input path.
  auto answer = [&](const char* key) {
    return display_->Xdotool({"search", "--onlyvisible", "--name", "^Confirmation$", "windowfocus"}) &&
           display_->Xdotool({"key", key});
  };
  ASSERT_TRUE(Send("Q").has_value());
  ASSERT_TRUE(testing_gui::WaitUntil(findBox, kTimeoutMs));
  Shot("asked");
  // Escape cancels: the debugger stays and still runs commands.
  ASSERT_TRUE(answer("Escape"));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !findBox(); }, kTimeoutMs));
  EXPECT_TRUE(qorqnt_.Running());
  ASSERT_TRUE(Send("? 5+5").has_value());
  EXPECT_TRUE(LogHas("(000A)h")) << Log();
  // Asked again and confirmed with Enter, it ends.
  ASSERT_TRUE(Send("Q").has_value());
  ASSERT_TRUE(testing_gui::WaitUntil(findBox, kTimeoutMs));
  ASSERT_TRUE(answer("Return"));
  EXPECT_TRUE(qorqnt_.Wait(kTimeoutMs).has_value()) << Log();
  EXPECT_EQ(qorqnt_.ExitCode().value_or(-1), 0);
}

TEST_F(QorQntSession, AnErrorBoxIsModelessAndClosesWithEscape) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  auto findBox = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^ERROR$"}); };
  ASSERT_TRUE(Send("ERROR BOTH").has_value());
  ASSERT_TRUE(Send("NOSUCHWORD").has_value());
  ASSERT_TRUE(testing_gui::WaitUntil(findBox, kTimeoutMs)) << Log();
  Shot("error-box");
  // The box waits for nobody: commands still run while it is open.
  ASSERT_TRUE(Send("? 6+6").has_value());
  EXPECT_TRUE(LogHas("(000C)h")) << Log();
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ERROR$", "windowfocus"}) &&
              display_->Xdotool({"key", "Escape"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !findBox(); }, kTimeoutMs));
  EXPECT_TRUE(qorqnt_.Running());
}

TEST_F(QorQntSession, WindowsOpenCascadeAndTile) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  RunBatch("windows.cmd", "WINDOW NEW CODE\nWINDOW NEW REGISTER\nWINDOW NEW RAM\nWINDOW CASCADE\n? 99\n",
           "(0099)h");
  // The last opened window is on top, active, furthest down the stack.
  Image shot;
  const bool cascaded = display_->WaitFor(
      [&](const Image& i) {
        // Three title bars step down from the top left of the work area;
        // the active one is the third.
        int activeRows = 0;
        for (int y = 0; y < 400; ++y) activeRows += i.Near(300, y, kActiveTitle) ? 1 : 0;
        return activeRows > 5 && TitleBands(i, 300) == 3;
      },
      kTimeoutMs, &shot);
  Shot("cascaded");
  EXPECT_TRUE(cascaded);
  ASSERT_TRUE(Send("WINDOW TILE").has_value());
  // Tiled: three windows, one above the other.
  const bool tiled =
      display_->WaitFor([&](const Image& i) { return TitleBands(i, 500) == 3; }, kTimeoutMs, &shot);
  Shot("tiled");
  EXPECT_TRUE(tiled);
  // The top band's close box closes that window; the debugger goes on.
  const std::vector<int> tops = TitleTops(shot, 500);
  ASSERT_FALSE(tops.empty());
  ASSERT_TRUE(display_->Click(985, tops.front() + 10));
  EXPECT_TRUE(
      display_->WaitFor([&](const Image& i) { return TitleBands(i, 500) == 2; }, kTimeoutMs, &shot));
  Shot("closed");
  ASSERT_TRUE(Send("? 98").has_value());
  EXPECT_TRUE(LogHas("(0098)h")) << Log();
}

TEST_F(QorQntSession, LayoutAndBarsSurviveARestart) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  RunBatch("layout.cmd",
           "KD OFF\nWINDOW NEW CODE\nWINDOW NEW REGISTER\nWINDOW NEW RAM\nWINDOW TILE\n? 77\n",
           "(0077)h");
  // Tiled with the guide bar hidden: the windows reach the status bar.
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) { return TitleBands(i, 500) == 3 && !GuideShown(i); }, kTimeoutMs));
  Image before;
  ASSERT_TRUE(display_->Grab(before));
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  ASSERT_TRUE(std::filesystem::exists(Profile()));

  // The breakpoint is kept with the program's state: the second start-up
  // only shows the registers.
  temp_.Write("start.cmd", "R\n");
  ASSERT_NO_FATAL_FAILURE(Launch());
  // The three windows come back where they were, tiled, with nothing
  // arranged anew; the guide bar stays hidden.
  Image after;
  const bool restored = display_->WaitFor(
      [&](const Image& i) {
        return TitleBands(i, 500) == 3 && TitleTops(i, 500) == TitleTops(before, 500) && !GuideShown(i);
      },
      kTimeoutMs, &after);
  Shot("restored");
  EXPECT_TRUE(restored);
  ASSERT_TRUE(Send("? 78").has_value());
  EXPECT_TRUE(LogHas("(0078)h")) << Log();
  bool barHidden = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temp_.File("config"))) {
    if (entry.is_regular_file() && temp_.Read(std::filesystem::relative(entry.path(), temp_.Path()).string())
                                           .find("Bar1260=0") != std::string::npos) {
      barHidden = true;
    }
  }
  EXPECT_TRUE(barHidden) << "the guide bar's state is kept in the per-user store";
}

TEST_F(QorQntSession, GarbageLayoutEntriesRestoreASaneLayout) {
  {
    CProfile profile;
    profile.Open(Profile(), false, true);
    auto set32 = [&](const std::string& key, int32_t v) { profile.SetProfile(key, &v, 4); };
    auto setName = [&](int i, const std::string& name) {
      profile.SetProfile("ChildWindowName" + std::to_string(i), name.c_str(), name.size() + 1);
    };
    auto setPos = [&](int i, FrameRect r) {
      WindowPlacement p;
      p.normal = r;
      const auto b = p.Encode();
      profile.SetProfile("ChildWindowPos" + std::to_string(i), b.data(), b.size());
    };
    WindowPlacement frame;
    frame.show = 77;                          // no show command
    frame.normal = {5000, 5000, -3000, -300};  // corners swapped, off the screen
    const auto fb = frame.Encode();
    profile.SetProfile(kKeyFramePlacement, fb.data(), fb.size());
    set32(kKeyWindowCount, 1000000);
    setName(0, "CODE");
    setPos(0, {10, 10, 410, 310});
    setName(1, "NOSUCHKIND");
    setPos(1, {0, 0, 10, 10});
    setName(2, "RAM");
    setPos(2, {0x7fffff00, 0, 0x7fffffff, 10});
    setName(3, "REGISTER");
    profile.SetProfile("ChildWindowPos3", "short", 5);
    ASSERT_TRUE(profile.Close());
  }
  ASSERT_NO_FATAL_FAILURE(Launch());
  // The frame is on the screen with its menu bar, the one good window shows,
  // and commands run.
  Image shot;
  const bool sane = display_->WaitFor(
      [&](const Image& i) {
        const Rgb bg = i.At(5, 5);
        return bg != Rgb{0, 0, 0} && TitleBands(i, 200) >= 1;
      },
      kTimeoutMs, &shot);
  Shot("garbage");
  EXPECT_TRUE(sane);
  ASSERT_TRUE(Send("? 66").has_value());
  EXPECT_TRUE(LogHas("(0066)h")) << Log();
  EXPECT_TRUE(qorqnt_.Running());
}

TEST_F(QorQntSession, FunctionKeysAndTheGuideBarRunTheirCommands) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  RunBatch("keys.cmd", "KD F2 SUM \"? 2+40\"\nKD F3 TEN \"? 3+D\"\n? 55\n", "(0055)h");
  // The guide bar shows the labels: dark text on the second and third
  // buttons, none on the fifth.
  auto inked = [](const Image& i, int x0) {
    int dark = 0;
    for (int x = x0 + 10; x < x0 + 90; ++x) {
      for (int y = kGuideY - 8; y <= kGuideY + 8; ++y) dark += i.At(x, y).r < 0x60 ? 1 : 0;
    }
    return dark;
  };
  Image shot;
  const bool labelled = display_->WaitFor(
      [&](const Image& i) { return inked(i, 100) > 10 && inked(i, 200) > 10 && inked(i, 400) == 0; },
      kTimeoutMs, &shot);
  Shot("guide");
  EXPECT_TRUE(labelled);
  // F2 on the keyboard runs its command.
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger$", "windowfocus"}));
  ASSERT_TRUE(display_->Xdotool({"key", "F2"}));
  EXPECT_TRUE(LogHas("(0042)h")) << Log();
  // The guide's third button runs F3's.
  ASSERT_TRUE(display_->Click(250, kGuideY));
  EXPECT_TRUE(LogHas("(0010)h")) << Log();

  // Held Shift shows the Shift labels: only the fifth button has one.
  RunBatch("shift.cmd", "KD SF5 UP \"? 5+5\"\n? 56\n", "(0056)h");
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger$", "windowfocus"}));
  ASSERT_TRUE(display_->Xdotool({"keydown", "shift"}));
  const bool shifted = display_->WaitFor(
      [&](const Image& i) { return inked(i, 400) > 10 && inked(i, 100) == 0; }, kTimeoutMs, &shot);
  Shot("guide-shift");
  ASSERT_TRUE(display_->Xdotool({"keyup", "shift"}));
  EXPECT_TRUE(shifted);
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) { return inked(i, 400) == 0 && inked(i, 100) > 10; }, kTimeoutMs));

  // KD alone opens the key table's sheet; Escape leaves the table as it was.
  ASSERT_TRUE(Send("KD").has_value());
  auto findSheet = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^Set PF-Key$"}); };
  ASSERT_TRUE(testing_gui::WaitUntil(findSheet, kTimeoutMs));
  Shot("sheet");
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^Set PF-Key$", "windowfocus"}) &&
              display_->Xdotool({"key", "Escape"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !findSheet(); }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger$", "windowfocus"}));
  ASSERT_TRUE(display_->Xdotool({"key", "F2"}));
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return Log().find("(0042)h") != Log().rfind("(0042)h"); }, kTimeoutMs))
      << "F2 runs its command once more";
}

}  // namespace

namespace {

TEST_F(QorQntSession, TheUserWindowIsTheConsoleAndRunsTypedCommands) {
  Launch();
  const std::string log = temp_.File("user.log");
  // One window, tiled: it fills the window area, its command line at the
  // bottom, just above the status bar.
  const std::string batch = temp_.Write("user.cmd", "LI \"" + log + "\"\nWINDOW NEW USER\nWINDOW TILE\n? 77\n");
  ASSERT_TRUE(Send("EX \"" + batch + "\"").has_value());
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return temp_.Read("user.log").find("(0077)h") != std::string::npos; },
                                     kTimeoutMs));
  Image shot;
  int commandY = -1;
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        for (int y = 715; y > 400; --y) {
          if (i.Near(300, y, Rgb{0xFF, 0xFF, 0xFF}, 2)) return (commandY = y - 8), true;
        }
        return false;
      },
      kTimeoutMs, &shot));
  ASSERT_TRUE(display_->Click(300, commandY));
  ASSERT_TRUE(display_->Xdotool({"type", "--delay", "20", "? 1+2"}));
  ASSERT_TRUE(display_->Xdotool({"key", "Return"}));
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return temp_.Read("user.log").find("* Result : (0003)h") != std::string::npos; }, kTimeoutMs))
      << temp_.Read("user.log");
  // What the console printed shows in the window's output, not on standard
  // output any more.
  const bool shown = display_->WaitFor(
      [&](const Image& i) {
        int dark = 0;
        for (int y = 60; y < commandY - 20; ++y) {
          for (int x = 5; x < 300; ++x) dark += i.Near(x, y, Rgb{0, 0, 0}, 90);
        }
        return dark > 100;
      },
      kTimeoutMs, &shot);
  Shot("user");
  EXPECT_TRUE(shown);
  EXPECT_EQ(Log().find("(0003)h"), std::string::npos);
}

}  // namespace

namespace {

// The per-user store's text, for the entries the frame keeps there.
std::string UserStoreText(testing_support::TempFolder& temp) {
  std::string all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.File("config"))) {
    if (entry.is_regular_file()) {
      all += temp.Read(std::filesystem::relative(entry.path(), temp.Path()).string());
    }
  }
  return all;
}

// The light lines of a docked bar's gripper.
constexpr Rgb kGripLine{0xCD, 0xC7, 0xC2};

TEST_F(QorQntSession, AToolBarMovedToTheLeftEdgeStaysThereAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // A bar docks at an edge when the pointer leaves the frame over it: the
  // frame moves off the screen's corner first.
  constexpr int kFrameX = 60, kFrameY = 20;
  ASSERT_TRUE(display_->Xdotool(
      {"search", "--onlyvisible", "--name", "^ZEM Debugger$", "windowmove", std::to_string(kFrameX),
       std::to_string(kFrameY)}));
  ASSERT_TRUE(display_->WaitFor([](const Image& i) { return i.Near(20, 300, Rgb{0, 0, 0}); }, kTimeoutMs));
  // Left of the window area, below the top bars: the area's grey while no
  // bar docks there, a bar's light face once the Debug bar does.
  const int probeX = kFrameX + 20, probeY = kFrameY + 300;
  auto barOnTheLeft = [&](const Image& i) {
    const Rgb c = i.At(probeX, probeY);
    return c.r > 0xC0 && c.g > 0xC0 && c.b > 0xC0;
  };
  Image shot;
  ASSERT_TRUE(display_->Grab(shot));
  ASSERT_TRUE(shot.Near(probeX, probeY, kInactiveTitle)) << "nothing docks on the left at first";
  // The Debug bar's gripper (the second bar's pair of raised lines, 4 px
  // apart), dragged straight to just left of the frame.
  const int gripRow = kFrameY + 36;
  std::vector<int> grips;
  for (int x = kFrameX; x + 4 < shot.width; ++x) {
    if (shot.Near(x, gripRow, kGripLine, 6) && shot.Near(x + 4, gripRow, kGripLine, 6)) grips.push_back(x + 4);
  }
  ASSERT_GE(grips.size(), 2u) << "the bars' grippers along the bar row";
  const std::string gripX = std::to_string(grips[1]), gripY = std::to_string(gripRow);
  ASSERT_TRUE(display_->Xdotool({"mousemove", gripX, gripY, "mousedown", "1"}));
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(grips[1] - 3), gripY}));
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(kFrameX - 10), std::to_string(probeY)}));
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(kFrameX - 8), std::to_string(probeY + 2)}));
  ASSERT_TRUE(display_->Xdotool({"mouseup", "1"}));
  const bool docked = display_->WaitFor(barOnTheLeft, kTimeoutMs, &shot);
  Shot("bar-docked-left");
  ASSERT_TRUE(docked);
  // Its buttons still run their commands while it docks there.
  ASSERT_TRUE(Send("? 61").has_value());
  EXPECT_TRUE(LogHas("(0061)h")) << Log();
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  EXPECT_NE(UserStoreText(temp_).find("Bar1061Dock=left"), std::string::npos) << UserStoreText(temp_);

  temp_.Write("start.cmd", "R\n");
  ASSERT_NO_FATAL_FAILURE(Launch());
  const bool restored = display_->WaitFor(barOnTheLeft, kTimeoutMs, &shot);
  Shot("bar-left-restored");
  EXPECT_TRUE(restored);
  ASSERT_TRUE(Send("? 62").has_value());
  EXPECT_TRUE(LogHas("(0062)h")) << Log();
}

TEST_F(QorQntSession, DamagedBarPlacesLeaveTheBarsWhereTheyStart) {
  // Written as a user's store would hold them, with places no bar can take.
  const std::string store = temp_.File("config/qentra/QorQnt/settings.ini");
  std::filesystem::create_directories(std::filesystem::path(store).parent_path());
  temp_.Write(std::filesystem::relative(store, temp_.Path()).string(),
              "[2.02\\FrameToolBarState]\nBar1060Dock=left 99 0 0\nBar1061Dock=sideways 0 0 0\n"
              "Bar1062Dock=float 9999999 12\nBar1060=1\nBar1061=1\nBar1062=1\n");
  ASSERT_NO_FATAL_FAILURE(Launch());
  Image shot;
  // The window area's grey reaches the frame's left edge: no bar went there.
  const bool sane = display_->WaitFor([](const Image& i) { return i.Near(20, 300, kInactiveTitle); },
                                      kTimeoutMs, &shot);
  Shot("bar-damaged-places");
  EXPECT_TRUE(sane);
  ASSERT_TRUE(Send("? 63").has_value());
  EXPECT_TRUE(LogHas("(0063)h")) << Log();
}

}  // namespace

namespace {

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
    Image first;
    // Grabbed once it stopped changing (the menu maps, then paints).
    ASSERT_TRUE(display_->Grab(first));
    ASSERT_TRUE(display_->WaitFor(
        [&](const Image& i) {
          const bool same = i.rgb == first.rgb;
          first = i;
          return same;
        },
        kTimeoutMs, &shot));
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
  RunBatch("two.cmd", "WINDOW NEW CODE\nWINDOW NEW REGISTER\nWINDOW TILE\n? 58\n", "(0058)h");
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return TitleBands(i, 500) == 2; }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"mousemove", "20", "36", "click", "3"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return menus() > 0; }, kTimeoutMs));
  Shot("tool-bar-menu");
  ASSERT_TRUE(display_->Xdotool({"key", "l"}));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return TitleBands(i, 500) == 0; }, kTimeoutMs));
  // On the window area's background it is the same menu: Tile.
  RunBatch("again.cmd", "WINDOW NEW CODE\nWINDOW NEW REGISTER\nWINDOW CASCADE\n? 59\n", "(0059)h");
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return TitleBands(i, 300) == 2; }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"mousemove", "900", "560", "click", "3"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return menus() > 0; }, kTimeoutMs));
  Shot("window-area-menu");
  ASSERT_TRUE(display_->Xdotool({"key", "t"}));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return TitleBands(i, 900) == 2; }, kTimeoutMs));
  Shot("window-area-menu-tiled");
}

int32_t WindowCount(const CProfile& profile) {
  int32_t count = -1;
  profile.GetProfile(kKeyWindowCount, &count, sizeof count);
  return count;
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
  char name[101] = {};
  ASSERT_GE(profile.GetProfile("ChildWindowName0", name, -100), 0);
  EXPECT_STREQ(name, "REGISTER");
  std::vector<uint8_t> keys(kPfKeyTableBytes);
  ASSERT_GE(profile.GetProfile("PfKeyStatus", keys.data(), static_cast<int>(keys.size())), 0);
  PfKeyTable table;
  ASSERT_TRUE(PfKeyTable::Decode(keys, table));
  EXPECT_EQ(table.labels[3], "QUAD");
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
  auto findBox = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^Help$"}); };
  ASSERT_TRUE(Send("HELP").has_value());
  ASSERT_TRUE(testing_gui::WaitUntil(findBox, kTimeoutMs)) << Log();
  Shot("help-no-viewer");
  EXPECT_NE(Log().find("Manuals/EQorQnt.html"), std::string::npos) << Log();
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^Help$", "windowfocus"}) &&
              display_->Xdotool({"key", "Return"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !findBox(); }, kTimeoutMs));
  ASSERT_TRUE(Send("? 64").has_value());
  EXPECT_TRUE(LogHas("(0064)h")) << Log();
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
  // The register window's rows, with the system's font.
  auto pitch = [](const Image& i) { return TextPitch(i, 10, 300, 80, 400); };
  Image shot;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return pitch(i) > 0; }, kTimeoutMs, &shot));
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

}  // namespace
