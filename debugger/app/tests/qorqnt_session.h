// The QorQnt session fixture of the Xvfb tests: a private display, the
// sample program and chip, a start-up batch, and QorQnt started on them;
// commands sent as another program sends them, the console log, the profile
// and screenshots. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debugger/core/frame/main_frame.h"
#include "debugger/core/settings/profile.h"
#include "platform/desktop.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace qorqnt_session {

using testing_gui::Image;
using testing_gui::Rgb;

inline constexpr int kTimeoutMs = 30000;
inline const Rgb kActiveTitle{0x00, 0x00, 0x80};
inline const Rgb kCream{0xFF, 0xFB, 0xF0};
inline const Rgb kInactiveTitle{0x80, 0x80, 0x80};
// The middle of the guide bar's buttons on a fresh frame (0, 0, 1000 x 720).
inline constexpr int kGuideY = 683;

// Whether the guide bar shows along the bottom of a fresh frame: the face
// of its unlabelled buttons, where the empty window area's grey (or a
// window reaching down there) shows once it hides.
inline const Rgb kGuideFace{0xF3, 0xF1, 0xF0};
inline bool GuideShown(const Image& i) {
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
  // `args` follow the program on its command line.
  void Launch(const std::vector<std::string>& env = {}, const std::vector<std::string>& args = {}) {
    window_ = 0;
    qorqnt_ = platform::Process();  // a restart gets a new process
    std::vector<std::string> argv = {QENTRA_QORQNT_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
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

// The per-user store's text, for the entries the frame keeps there.
inline std::string UserStoreText(testing_support::TempFolder& temp) {
  std::string all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.File("config"))) {
    if (entry.is_regular_file()) {
      all += temp.Read(std::filesystem::relative(entry.path(), temp.Path()).string());
    }
  }
  return all;
}

}  // namespace qorqnt_session
