// What the windowed debugger's tests share: a folder of the test's own
// (written by a DebuggerSetup), a private display, QorQnt started there and
// reached by command lines as another program sends them, and its console
// log (standard output and error) kept beside the screenshots.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debugger/session/frame/main_frame.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "testing/debugger_setup.h"
#include "testing/gui/debugger_display.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace qorqnt_tests {

// The ink at the left of each of a menu's `items` equal rows, where an item
// that can carry a check mark shows its box and the mark in it: the count
// of pixels there that stand out from the menu's background.
inline std::vector<int> MenuCheckInk(const testing_gui::Image& shot, const testing_gui::ScreenRect& menu,
                                     int items) {
  const testing_gui::Rgb background = shot.At(menu.x + menu.width - 4, menu.y + menu.height / 2);
  std::vector<int> ink;
  const int top = menu.y + 4, item = (menu.height - 8) / items;
  for (int k = 0; k < items; ++k) {
    int n = 0;
    for (int y = top + k * item; y < top + (k + 1) * item; ++y)
      for (int x = menu.x + 2; x < menu.x + 22; ++x)
        n += testing_gui::ColourDistance(shot.At(x, y), background) > 40;
    ink.push_back(n);
  }
  return ink;
}

class QorQntFixture : public ::testing::Test {
 protected:
  // Writes the folder and opens the display (a screen of `width` x
  // `height`), under a window manager when `managed`.
  void Open(const testing_support::DebuggerSetup& setup, bool managed,
            int width = testing_gui::XvfbDisplay::kWidth, int height = testing_gui::XvfbDisplay::kHeight) {
    setup.Write(temp_);
    ASSERT_TRUE(testing_gui::OpenDebuggerDisplay(temp_.Path(), managed, display_, desktop_, width, height));
  }
  // Starts `argv` (QorQnt itself unless told) and waits for its frame window.
  ::testing::AssertionResult StartQorQnt(const std::vector<std::string>& argv = {
                                             QENTRA_QORQNT_PROGRAM}) {
    return testing_gui::StartDebugger(*display_, *desktop_, qorqnt_, argv, temp_,
                                      temp_.File("console.log"), kDebuggerWindowClass, window_,
                                      kWaitMs);
  }
  // Ends the program if it still runs.
  void EndQorQnt() {
    if (qorqnt_.Started() && qorqnt_.Running()) {
      qorqnt_.Terminate(15);
      qorqnt_.Wait(5000);
    }
  }
  // The console log is kept beside the screenshots.
  void KeepConsoleLog() {
    std::error_code ignored;
    std::filesystem::copy_file(temp_.File("console.log"), testing_gui::ArtefactPath("console.log"),
                               std::filesystem::copy_options::overwrite_existing, ignored);
  }
  // What the program printed so far.
  virtual std::string Log() {
    return std::filesystem::exists(temp_.File("console.log")) ? temp_.Read("console.log") : "";
  }
  bool LogHas(const std::string& text) {
    return testing_gui::WaitUntil([&] { return Log().find(text) != std::string::npos; }, kWaitMs);
  }
  // A command line as another program sends it: a zero-terminated text.
  std::optional<int64_t> Send(const std::string& line) {
    return desktop_->SendCopyData(window_, 0, 0, line + std::string(1, '\0'), kWaitMs);
  }

  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  platform::Process qorqnt_;
  std::unique_ptr<platform::Desktop> desktop_;
  platform::WindowHandle window_ = 0;

 private:
  static constexpr int kWaitMs = 30000;
};

}  // namespace qorqnt_tests
