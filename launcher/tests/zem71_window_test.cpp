// Zem71's windowed front end as a user meets it, on a private Xvfb display:
// the question when no adapter answers, the loader dialog, and the debugger
// started on the emulation record. Screenshots are kept as artefacts.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "launcher/tests/recording_debugger.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An X server of this test's own.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    platform::ProcessOptions options;
    options.argv = {"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
    options.out = platform::StreamMode::kPipe;
    options.err = platform::StreamMode::kNull;
    if (!server_.Start(options)) return;
    std::string number;
    char c = 0;
    pollfd fd{server_.StdoutFd(), POLLIN, 0};
    while (::poll(&fd, 1, 30000) > 0 && ::read(server_.StdoutFd(), &c, 1) == 1 && c != '\n')
      number += c;
    if (!number.empty()) name_ = ":" + number;
  }
  ~PrivateDisplay() {
    server_.Terminate();
    server_.Wait(10000);
  }
  const std::string& Name() const { return name_; }

  // Runs an X client on this display; its output.
  std::optional<std::string> Client(std::vector<std::string> argv) {
    platform::ProcessOptions options;
    options.argv = std::move(argv);
    std::vector<std::string> env = platform::EnvironmentBlock();
    platform::SetInBlock(env, "DISPLAY", name_);
    options.env = env;
    options.err = platform::StreamMode::kNull;
    std::string out;
    const std::optional<int> code = platform::RunAndCapture(options, out);
    if (code != 0) return std::nullopt;
    return out;
  }
  // Waits (up to 30 s) for a window with this title.
  bool WaitForWindow(const std::string& title) {
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end) {
      if (Client({"xdotool", "search", "--name", title})) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The screen as a PNG file; the colour of one pixel ("srgb(...)").
  bool Screenshot(const std::string& path) {
    return Client({"import", "-window", "root", path}).has_value();
  }
  static std::string Pixel(const std::string& png, int x, int y) {
    platform::ProcessOptions options;
    options.argv = {"convert", png, "-format", "%[pixel:p{" + std::to_string(x) + "," +
                                                   std::to_string(y) + "}]",
                    "info:"};
    std::string out;
    platform::RunAndCapture(options, out);
    return out;
  }

 private:
  platform::Process server_;
  std::string name_;
};

TEST(Zem71Window, AsksThenProposesTheEmulationRecordAndStartsTheDebugger) {
  PrivateDisplay display;
  if (display.Name().empty()) GTEST_SKIP() << "Xvfb did not start";
  testing_support::TempFolder tool;
  fs::copy_file(QENTRA_ZEM71_PROGRAM, tool.File("Zem71"));
  fs::copy_file(platform::GetEnvOr("QENTRA_SUITE_DIR") + "/QntIfUSB.so", tool.File("QntIfUSB.so"));
  fs::create_directories(tool.File("zld"));
  tool.Write("zld/sim.zld", "1:Simulator\r\n2:EMULATION\r\n4:QorQnt\r\n5:TQ71F000/\r\n9:\r\n");
  tool.Write("QTMZ71.INI", "[DIVAR_ZEM71]\r\nENV_PATH=" + tool.File("zld") + "\r\n");
  launcher_test::InstallRecordingDebugger(tool, "QorQnt");

  platform::ProcessOptions options;
  options.argv = {tool.File("Zem71"), "/CTQ71F001"};
  std::vector<std::string> env = platform::EnvironmentBlock();
  platform::SetInBlock(env, "DISPLAY", display.Name());
  platform::RemoveFromBlock(env, "WAYLAND_DISPLAY");
  platform::RemoveFromBlock(env, "QTMZ71_INI_PATH");
  platform::SetInBlock(env, "XDG_CONFIG_HOME", tool.File("config"));
  platform::SetInBlock(env, "GTK_THEME", "Adwaita");
  platform::SetInBlock(env, "LANG", "C");
  options.env = env;
  options.out = platform::StreamMode::kNull;
  options.err = platform::StreamMode::kNull;
  platform::Process launcher;
  ASSERT_TRUE(launcher.Start(options));

  // No adapter: the question waits for an answer.
  ASSERT_TRUE(display.WaitForWindow("ZEM Loader Error"));
  const std::string dir = QENTRA_SCREENSHOT_DIR;
  fs::create_directories(dir);
  const std::string question = dir + "/zem71_question.png";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let it paint
  ASSERT_TRUE(display.Screenshot(question));
  // The dialog sits in the middle of the black root window.
  EXPECT_NE(PrivateDisplay::Pixel(question, 512, 384), "srgb(0,0,0)");
  EXPECT_EQ(PrivateDisplay::Pixel(question, 5, 5), "srgb(0,0,0)");
  ASSERT_TRUE(display.Client({"xdotool", "key", "Return"}));  // YES, the default

  // The proposal is not sure of the chip: the list opens and the start
  // follows after the longer wait.
  ASSERT_TRUE(display.WaitForWindow("ZEM71 Program Loader"));
  display.Screenshot(dir + "/zem71_loader.png");
  EXPECT_EQ(launcher.Wait(60000), 0);
  EXPECT_EQ(launcher_test::RecordedArgs(tool, "QorQnt"), std::vector<std::string>{"/CTQ71F001"});
  EXPECT_EQ(platform::IniGetString(tool.File("QTMZ71.INI"), "DIVAR_ZEM71", "DRIVER"), "EMULATION");
}

}  // namespace
