// QorQnt under a private Xvfb display for the tests of what the user sets
// in its windows and forms: started on the simulator with the sample
// program traced to the counting loop and two breakpoints set; command
// lines from another program and batch files; screenshots kept as
// artefacts.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "debugger/app/tests/error_box.h"
#include "debugger/app/tests/qorqnt_fixture.h"
#include "debugger/app/tests/sample_setup.h"
#include "debugger/session/frame/main_frame.h"
#include "debugger/core/settings/profile.h"
#include "platform/desktop.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace window_state {

using testing_gui::Image;
using testing_gui::Rgb;

constexpr int kTimeoutMs = 30000;
// A window tiled alone fills the work area: its content starts below the
// tool bar and its title bar; cells are the fixed-pitch font's.
constexpr int kAreaTop = 73;

class WindowStateSession : public qorqnt_tests::QorQntFixture {
 protected:
  void SetUp() override {
    // Every start the same: loaded, traced to the first call of the counting
    // loop, two breakpoints set.
    // The console's lines go to a log file as well (while USER is open it
    // shows them instead of the program's output).
    const std::string batch =
        "LI \"" + temp_.File("user.log") +
        "\"\nLOAD counter.elf\nSBP CLEAR ALL\nSBP 8004\nTRACE START\nG\nWAIT\n"
        "SBP CLEAR ALL\nSBP 8004\nSBP 800A\n? 999\n";
    Open(qorqnt_tests::SimulatorSetup(temp_, batch), false);
  }
  void TearDown() override {
    EndQorQnt();
    KeepConsoleLog();
  }
  // Starts QorQnt (again) and waits for its window and the start-up batch.
  void Launch() {
    qorqnt_ = platform::Process();
    std::error_code ignored;
    std::filesystem::remove(temp_.File("console.log"), ignored);
    std::filesystem::remove(temp_.File("user.log"), ignored);
    ASSERT_TRUE(StartQorQnt());
    ASSERT_TRUE(LogHas("(0999)h")) << Log();
  }
  void QuitQuietly() {
    ASSERT_TRUE(Send("QQ").has_value());
    ASSERT_TRUE(qorqnt_.Wait(kTimeoutMs).has_value()) << Log();
  }
  // The console's lines, shown on standard output or in USER.
  std::string Log() override {
    std::string all;
    for (const char* name : {"console.log", "user.log"})
      if (std::filesystem::exists(temp_.File(name))) all += temp_.Read(name);
    return all;
  }
  // Runs lines from a batch file and waits for its closing marker.
  void Run(const std::string& lines) {
    const std::string marker = "(" + std::to_string(1000 + ++batches_) + ")h";
    const std::string batch =
        temp_.Write("b" + std::to_string(batches_) + ".cmd", lines + "? " + std::to_string(1000 + batches_) + "\n");
    ASSERT_TRUE(Send("EX \"" + batch + "\"").has_value());
    ASSERT_TRUE(LogHas(marker)) << Log();
  }
  std::string Profile() { return temp_.File("settings/QorQnt/QorQnt.ZPF"); }
  void Shot(const std::string& name) { display_->SavePng(testing_gui::ArtefactPath(name + ".png")); }
  void Click(int x, int y) {
    ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}));
  }
  bool Key(const std::string& key) { return display_->Xdotool({"key", key}); }
  void Type(const std::string& keys) { ASSERT_TRUE(display_->Xdotool({"type", "--delay", "60", keys})); }
  size_t MenusShown() { return display_->ShownWindowsOfType("_MENU").size(); }
  // The middle of the USER window's command line, tiled alone: the lowest
  // white band of the work area, above the guide and status bars.
  static int CommandLineY(const Image& i) {
    const Rgb white{0xFF, 0xFF, 0xFF};
    for (int y = i.height - 60; y > kAreaTop; --y) {
      if (!i.Near(200, y, white, 2) || !i.Near(200, y - 6, white, 2)) continue;
      int top = y;
      while (top > kAreaTop && i.Near(200, top - 1, white, 2)) --top;
      return y - top < 60 ? (top + y) / 2 : -1;
    }
    return -1;
  }
  // The work area's pixels above the guide and status bars.
  static std::string Area(const Image& i) {
    const size_t row = static_cast<size_t>(i.width) * 3;
    const size_t end = static_cast<size_t>(i.height - 60) * row;
    return i.rgb.substr(kAreaTop * row, end - kAreaTop * row);
  }
  // The pixels of a rectangle, rows top to bottom.
  static std::string Region(const Image& i, int x0, int x1, int y0, int y1) {
    std::string out;
    for (int y = y0; y < y1; ++y)
      out += i.rgb.substr((static_cast<size_t>(y) * i.width + x0) * 3, static_cast<size_t>(x1 - x0) * 3);
    return out;
  }
  // The screen once it has settled: the same work area in two grabs a
  // second apart.
  Image Settled() {
    Image last, settled;
    testing_gui::WaitUntil(
        [&] {
          Image i;
          display_->Grab(i);
          if (!last.rgb.empty() && Area(i) == Area(last)) settled = i;
          last = i;
          if (settled.rgb.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
          return !settled.rgb.empty();
        },
        kTimeoutMs);
    return settled;
  }
  std::string SettledArea() { return Area(Settled()); }
  // Below a window's first control row: the header and the pane (a
  // control's focus frame comes and goes with the keyboard).
  static std::string Pane(const Image& i) { return Region(i, 0, i.width, kAreaTop + 40, i.height - 60); }
  // Opens the drop-down list by the combo's button at x, y, moves in it with `key`
  // and takes the item with Return.
  void PickInCombo(int x, int y, const std::string& key) {
    // The toolkit shows the list as a pop-up menu or a combo window.
    const auto popups = [&] {
      return display_->ShownWindowsOfType("_MENU").size() + display_->ShownWindowsOfType("_COMBO").size();
    };
    const size_t shown = popups();
    // A first press may only take the focus.
    bool open = false;
    for (int press = 0; press < 3 && !open; ++press) {
      ASSERT_NO_FATAL_FAILURE(Click(x, y));
      open = testing_gui::WaitUntil([&] { return popups() > shown; }, 5000);
    }
    if (!open) Shot("combo-not-open");
    ASSERT_TRUE(open);
    ASSERT_TRUE(Key(key));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return popups() == shown; }, kTimeoutMs));
  }
  // Waits for the error box, keeps its screenshot and closes it with
  // Escape; false when none showed.
  bool CloseErrorBox(const std::string& shot) {
    const auto shown = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^ERROR$"}); };
    if (!testing_gui::WaitUntil(shown, kTimeoutMs)) return false;
    Settled();
    Shot(shot);
    return qorqnt_tests::CloseErrorBox(*display_, "Escape", kTimeoutMs);
  }
  // The C-watch aliases the profile keeps once every window closed and the
  // program ended.
  std::vector<std::string> AliasesKept() {
    std::vector<std::string> aliases;
    Run("WINDOW CLOSE ALL\n");
    QuitQuietly();
    CProfile profile;
    if (profile.Open(Profile(), true, false)) profile.GetProfileStringArray("C-Watchpoint:1Alias", aliases);
    return aliases;
  }
  // Opens one window of the kind alone in the work area.
  void OpenAlone(const std::string& kind) { Run("WINDOW CLOSE ALL\nWINDOW NEW " + kind + "\nWINDOW TILE\n"); }

  int batches_ = 0;
};

// Text bands (rows with dark pixels) between x0 and x1, from y0 to y1.
inline int TextRows(const Image& i, int x0, int x1, int y0, int y1) {
  int bands = 0;
  bool in = false;
  for (int y = y0; y < y1; ++y) {
    bool dark = false;
    for (int x = x0; x < x1 && !dark; ++x) {
      const Rgb c = i.At(x, y);
      dark = c.r < 90 && c.g < 90 && c.b < 90;
    }
    bands += dark && !in;
    in = dark;
  }
  return bands;
}

// The active form's title bar in the middle column, or -1.
inline int FormTop(const Image& i) {
  for (int y = kAreaTop; y < i.height - 60; ++y)
    if (i.Near(500, y, Rgb{0, 0, 0x80}, 8) && i.Near(500, y + 5, Rgb{0, 0, 0x80}, 8)) return y;
  return -1;
}

}  // namespace window_state
