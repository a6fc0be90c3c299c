// QorQnt under a private Xvfb display: it starts on the simulator with the
// sample program, a second process finds its window by class and sends
// command lines that run, and its windows open, cascade and tile.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "debugger/app/qorqnt_host.h"
#include "platform/desktop.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

using testing_gui::Image;
using testing_gui::Rgb;

constexpr int kTimeoutMs = 30000;
const Rgb kActiveTitle{0x00, 0x00, 0x80};
const Rgb kCream{0xFF, 0xFB, 0xF0};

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
    ASSERT_TRUE(display_->Start(qorqnt_, {QENTRA_QORQNT_PROGRAM}, temp_.Path(), temp_.File("console.log"),
                                {"QTMZ71_INI_PATH=" + temp_.File("QTMZ71.INI")}));
    desktop_ = std::make_unique<platform::Desktop>(display_->EndpointFolder());
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] { return (window_ = desktop_->FindWindow(qorqnt::kDebuggerWindowClass)) != 0; },
        kTimeoutMs))
        << Log();
  }
  void TearDown() override {
    if (qorqnt_.Started() && qorqnt_.Running()) {
      qorqnt_.Terminate(15);
      qorqnt_.Wait(5000);
    }
    // The console log is kept beside the screenshots.
    std::filesystem::copy_file(temp_.File("console.log"), testing_gui::ArtefactPath("console.log"),
                               std::filesystem::copy_options::overwrite_existing);
  }

  std::string Log() { return temp_.Read("console.log"); }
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
  ASSERT_TRUE(LogHas("PC")) << Log();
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
  ASSERT_TRUE(LogHas("PC")) << Log();
  // Too long to be a command line: refused, nothing runs.
  auto refused = Send("? 7+7" + std::string(qorqnt::kMaxExternalCommandBytes, ' '));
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
  ASSERT_TRUE(LogHas("PC")) << Log();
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

TEST_F(QorQntSession, WindowsOpenCascadeAndTile) {
  ASSERT_TRUE(LogHas("PC")) << Log();
  // A text that arrives before the last one ran replaces it, so the lines
  // go in one batch file, with a marker at its end.
  const std::string batch = temp_.Write(
      "windows.cmd", "WINDOW NEW CODE\nWINDOW NEW REGISTER\nWINDOW NEW RAM\nWINDOW CASCADE\n? 99\n");
  ASSERT_TRUE(Send("EX \"" + batch + "\"").has_value());
  ASSERT_TRUE(LogHas("(0099)h")) << Log();
  // The last opened window is on top, active, furthest down the stack.
  Image shot;
  const bool cascaded = display_->WaitFor(
      [&](const Image& i) {
        // Three title bars step down from the top left of the work area;
        // the active one is the third.
        int activeRows = 0;
        for (int y = 0; y < 400; ++y) activeRows += i.Near(300, y, kActiveTitle) ? 1 : 0;
        int cream = 0;
        for (int y = 0; y < 700; y += 5) cream += i.Near(400, y, kCream) ? 1 : 0;
        return activeRows > 5 && cream > 20;
      },
      kTimeoutMs, &shot);
  Shot("cascaded");
  EXPECT_TRUE(cascaded);
  ASSERT_TRUE(Send("WINDOW TILE").has_value());
  // Tiled: three panes, one above the other, each showing its background.
  const bool tiled = display_->WaitFor(
      [&](const Image& i) {
        int bands = 0;
        bool inCream = false;
        for (int y = 0; y < i.height; ++y) {
          const bool c = i.Near(500, y, kCream);
          if (c && !inCream) ++bands;
          inCream = c;
        }
        return bands == 3;
      },
      kTimeoutMs, &shot);
  Shot("tiled");
  EXPECT_TRUE(tiled);
}

}  // namespace

namespace {

TEST_F(QorQntSession, TheUserWindowIsTheConsoleAndRunsTypedCommands) {
  ASSERT_TRUE(LogHas("PC")) << Log();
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
