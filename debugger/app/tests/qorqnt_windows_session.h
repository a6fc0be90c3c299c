// QorQnt under a private Xvfb display for the tests of the debugger
// windows: started on the simulator with the sample program, loaded and
// stopped at the first call of the counting loop; command lines from
// another program and batch files, the mouse and keys as a user gives them;
// the console log and screenshots kept as artefacts. Every run must end
// without a toolkit check failing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "debugger/app/tests/qorqnt_fixture.h"
#include "debugger/app/tests/qorqnt_session.h"
#include "debugger/app/tests/qorqnt_window_state_session.h"
#include "debugger/app/tests/sample_setup.h"
#include "debugger/session/frame/main_frame.h"
#include "platform/desktop.h"
#include "testing/gui/xvfb_display.h"
#include "testing/read_number.h"
#include "testing/temp_folder.h"

namespace qorqnt_windows {

using qorqnt_session::DarkShare;
using qorqnt_session::kCodeTextX;
using qorqnt_session::kTimeoutMs;
using testing_gui::Image;
using testing_gui::Rgb;
using window_state::FormTop;
using window_state::TextRows;

class WindowsSession : public qorqnt_tests::QorQntFixture {
 protected:
  void SetUp() override {
    // Loaded and stopped at the first call of the counting loop.
    testing_support::DebuggerSetup setup = qorqnt_tests::SimulatorSetup(
        temp_, "LOAD counter.elf\nSBP 8004\nG\nWAIT\nSBP CLEAR ALL\n? 999\n");
    std::ifstream in(QENTRA_SAMPLE_ZLD, std::ios::binary);
    setup.chip_text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(setup.chip_text.empty());
    // Lines a test adds to the sample chip's record.
    if (const std::string extra = ChipLines(); !extra.empty()) {
      const size_t name = setup.chip_text.find("\nA:");
      ASSERT_NE(name, std::string::npos);
      setup.chip_text.insert(setup.chip_text.find('\n', name + 1) + 1, extra);
    }
    // The wheel scrolls the windows by lines.
    setup.lines += WheelSetting();
    ASSERT_NO_FATAL_FAILURE(Open(setup, false));
    ASSERT_TRUE(StartQorQnt());
    ASSERT_TRUE(LogHas("(0999)h")) << Log();
  }
  virtual std::string ChipLines() { return {}; }
  // The INI's wheel line (with its line end); empty leaves the default.
  virtual std::string WheelSetting() { return "USE_WHEEL=YES\r\n"; }
  void TearDown() override {
    if (qorqnt_.Started() && qorqnt_.Running()) {
      Send("QQ");
      if (!qorqnt_.Wait(10000).has_value()) {
        qorqnt_.Terminate(15);
        qorqnt_.Wait(5000);
      }
    }
    // The toolkit found nothing wrong in the session.
    EXPECT_EQ(Log().find("toolkit check failed"), std::string::npos) << Log();
    KeepConsoleLog();
  }
  // Runs lines from a batch file and waits for its closing marker: a
  // result of ? with a number of its own.
  void Run(const std::string& lines) {
    const std::string marker = "(" + std::to_string(1000 + ++batches_) + ")h";
    const std::string name = "b" + std::to_string(batches_) + ".cmd";
    const std::string batch =
        temp_.Write(name, lines + "? " + std::to_string(1000 + batches_) + "\n");
    ASSERT_TRUE(Send("EX \"" + batch + "\"").has_value());
    ASSERT_TRUE(LogHas(marker)) << Log();
  }
  void Shot(const std::string& name) {
    Image settle;
    display_->Grab(settle);
    display_->SavePng(testing_gui::ArtefactPath(name + ".png"));
  }

  Image Grab() {
    Image i;
    display_->Grab(i);
    return i;
  }
  // The middle row of a mark of one colour in the CODE gutter between x0
  // and x1 (the PC circle, a breakpoint triangle), or -1.
  static int MarkCentre(const Image& i, Rgb colour, int x0, int x1) {
    int first = -1, last = -1;
    for (int row = kAreaTop + 40; row < i.height - 60; ++row)
      for (int x = x0; x < x1; ++x)
        if (i.Near(x, row, colour, 40)) {
          if (first < 0) first = row;
          last = row;
        }
    return first < 0 ? -1 : (first + last) / 2;
  }
  // CODE's gutter, 12 cells from the work area's left: the triangles from
  // 7/3 cells, the addresses in cells 4-9, the PC circle round the left
  // border of cell 11; the pane's text right of it.
  static constexpr int kGutterLeft = 4;
  static constexpr int kAddressX0 = kGutterLeft + 40, kAddressX1 = kGutterLeft + 100;
  static int PcRow(const Image& i) {
    return MarkCentre(i, kRed, kGutterLeft + 100, kGutterLeft + 120);
  }
  static int BreakpointRow(const Image& i) {
    return MarkCentre(i, kNavy, kGutterLeft + 20, kGutterLeft + 40);
  }
  // The distance of neighbouring text lines between x0 and x1 (the gutter's
  // addresses), or 0.
  static int LinePitch(const Image& i, int x0, int x1) {
    std::vector<int> starts;
    bool in = false;
    for (int y = kAreaTop + 40; y < i.height - 60; ++y) {
      bool dark = false;
      for (int x = x0; x < x1 && !dark; ++x) {
        const Rgb c = i.At(x, y);
        dark = c.r < 90 && c.g < 90 && c.b < 90;
      }
      if (dark && !in) starts.push_back(y);
      in = dark;
    }
    int best = 0;
    for (size_t k = 1; k < starts.size(); ++k) {
      const int d = starts[k] - starts[k - 1];
      if (best == 0 || d < best) best = d;
    }
    return best;
  }
  void Click(int x, int y, int count = 1) {
    ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click",
                                   "--repeat", std::to_string(count), "--delay", "80", "1"}));
  }
  void Type(const std::string& keys) {
    ASSERT_TRUE(display_->Xdotool({"type", "--delay", "60", keys}));
  }

  // Runs of white pixels (field interiors) along row y, at least minWidth wide.
  static std::vector<std::pair<int, int>> WhiteRuns(const Image& i, int y, int minWidth) {
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    for (int x = 0; x <= i.width; ++x) {
      const bool white = x < i.width && i.Near(x, y, Rgb{0xFF, 0xFF, 0xFF}, 2);
      if (white && start < 0) start = x;
      if (!white && start >= 0) {
        if (x - start >= minWidth) runs.emplace_back(start, x - 1);
        start = -1;
      }
    }
    return runs;
  }
  // The first row below `top` whose white runs between x0 and x1 `fits`
  // accepts, or -1.
  static int FindFieldRow(
      const Image& i, int top, int x0, int x1, int minWidth,
      const std::function<bool(const std::vector<std::pair<int, int>>&)>& fits) {
    for (int y = std::max(top, 0); y < i.height - 40; ++y) {
      std::vector<std::pair<int, int>> runs;
      for (const auto& r : WhiteRuns(i, y, minWidth))
        if (r.first > x0 && r.second < x1) runs.push_back(r);
      if (fits(runs)) return y;
    }
    return -1;
  }
  // The left and right end of the active form's title bar (the navy
  // pixels of row y; the title's text and buttons lie in between).
  static std::pair<int, int> TitleSpan(const Image& i, int y) {
    int left = 500, right = 500;
    for (int x = 0; x < i.width; ++x)
      if (i.Near(x, y, kNavy, 8)) left = std::min(left, x), right = std::max(right, x);
    return {left, right};
  }
  // The number a "? expr" line printed: the text between '(' and ")h" after
  // the echo of the line.
  uint32_t PrintedValue(const std::string& line) {
    Run(line + "\n");
    const std::string log = Log();
    const size_t echo = log.rfind(line);
    EXPECT_NE(echo, std::string::npos) << log;
    if (echo == std::string::npos) return 0;
    const size_t open = log.find('(', echo + line.size());
    const size_t close = log.find(")h", open);
    EXPECT_NE(close, std::string::npos) << log;
    if (close == std::string::npos) return 0;
    const auto value = testing_support::NumberIn(log.substr(open + 1, close - open - 1), 16);
    EXPECT_TRUE(value.has_value()) << temp_.File("console.log") << " held \"" << log << "\"";
    return static_cast<uint32_t>(value.value_or(0));
  }
  bool Key(const std::string& key) { return display_->Xdotool({"key", key}); }
  // The x of RAM byte i's first digit (pane column 3i right of the address column).
  static int RamByteX(int i) { return 82 + 3 * i * 10 + 5; }
  // The x of the middle of CODE's text cell `col` (right of its gutter).
  static std::string CodeCellX(int col) { return std::to_string(kCodeTextX + col * 10 + 5); }
  // Drags across CODE's line at y from cell `from` through `to` (in steps
  // the pane follows) and waits for the selection's dark cells over cell
  // `last`, the last one the selection should take.
  bool SelectInCode(int y, int from, const std::vector<int>& to, int last) {
    std::vector<std::string> args = {"sleep",           "0.8",       "mousemove", CodeCellX(from),
                                     std::to_string(y), "mousedown", "1"};
    for (int col : to)
      args.insert(args.end(), {"sleep", "0.1", "mousemove", CodeCellX(col), std::to_string(y)});
    args.insert(args.end(), {"sleep", "0.2", "mouseup", "1"});
    return display_->Xdotool(args) &&
           display_->WaitFor(
               [&](const Image& i) {
                 return DarkShare(i, kCodeTextX + last * 10, kCodeTextX + (last + 1) * 10, y - 7,
                                  y + 7) > 0.5;
               },
               kTimeoutMs);
  }
  // Presses on CODE's selection at cell `col` of the line at y (well apart
  // in time and place from the last press, so no double click) and carries
  // it in steps up over the window tiled above.
  bool CarryFromCode(int y, int col) {
    return display_->Xdotool({"sleep",
                              "0.8",
                              "mousemove",
                              CodeCellX(col),
                              std::to_string(y),
                              "mousedown",
                              "1",
                              "sleep",
                              "0.2",
                              "mousemove",
                              CodeCellX(col),
                              std::to_string(y - 40),
                              "sleep",
                              "0.1",
                              "mousemove",
                              "400",
                              "330",
                              "sleep",
                              "0.1",
                              "mousemove",
                              "450",
                              "250",
                              "sleep",
                              "0.1",
                              "mousemove",
                              "500",
                              "200",
                              "sleep",
                              "0.2",
                              "mouseup",
                              "1"});
  }

  // The pixels of WATCH's first row when it is tiled at the top.
  static std::vector<Rgb> WatchRowPixels(const Image& i) {
    std::vector<Rgb> out;
    for (int y = kAreaTop + 36; y < kAreaTop + 60; ++y)
      for (int x = 10; x < 600; ++x) out.push_back(i.At(x, y));
    return out;
  }
  // Clears WATCH, adds a watch point with the WP word (its operands) and
  // waits for its row to look as it does in `want`.
  bool WatchRowIsWps(const std::string& operands, const Image& want) {
    Run("WP CLEAR ALL\n");
    if (!display_->WaitFor(
            [&](const Image& i) { return TextRows(i, 10, 600, kAreaTop + 36, kAreaTop + 60) == 0; },
            kTimeoutMs))
      return false;
    Run("WP " + operands + "\n");
    const std::vector<Rgb> row = WatchRowPixels(want);
    return display_->WaitFor([&](const Image& i) { return WatchRowPixels(i) == row; }, kTimeoutMs);
  }

  // The display's clipboard text, as another program reads it.
  std::string ClipboardText() { return qorqnt_session::ClipboardText(*display_); }
  // The toolkit's menus are windows of their own.
  size_t MenusShown() { return display_->ShownWindowsOfType("_MENU").size(); }
  // Keys go to the frame once it holds the focus.
  void FocusFrame() {
    ASSERT_TRUE(display_->Xdotool(
        {"search", "--onlyvisible", "--name", "^ZEM Debugger", "windowfocus", "--sync"}));
  }
  // Opens a menu with `key` from the frame (or an open menu) and waits until
  // one more menu shows than before.
  void OpenMenu(const std::string& key) {
    const size_t before = MenusShown();
    ASSERT_TRUE(Key(key));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return MenusShown() > before; }, kTimeoutMs)) << key;
  }
  // The middle row of a menu's highlighted item in column x below y0 (the
  // theme's selection blue), or -1.
  static int HighlightAt(const Image& i, int x, int y0) {
    int first = -1, last = -1;
    for (int y = std::max(y0, 0); y < i.height; ++y) {
      const Rgb c = i.At(x, y);
      if (c.b > 180 && c.r < 120 && c.g > 80 && c.g < 180) {
        if (first < 0) first = y;
        last = y;
      } else if (first >= 0) {
        break;
      }
    }
    return first < 0 ? -1 : (first + last) / 2;
  }
  // Picks an item of the open menus with `key` and waits until they are gone.
  void PickItem(const std::string& key) {
    ASSERT_TRUE(Key(key));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return MenusShown() == 0; }, kTimeoutMs)) << key;
  }
  // The menu bar's row of titles, as pixels.
  static std::string MenuBarRow(const Image& i) {
    const size_t row = static_cast<size_t>(i.width) * 3;
    return i.rgb.substr(0, std::min(i.rgb.size(), 24 * row));
  }
  int SettledCommandLineY() { return qorqnt_session::SettledUserCommandLineY(*display_); }
  // Pastes into USER's command line at row `line` by Edit > Paste and waits
  // until the field shows the pasted text selected; `shot` names the
  // screenshot taken then.
  void PasteIntoCommandLine(int line, const std::string& shot) {
    Click(200, line);
    FocusFrame();
    OpenMenu("alt+e");
    PickItem("p");
    const bool pasted =
        display_->WaitFor([&](const Image& i) { return FieldSelected(i, line); }, kTimeoutMs);
    Shot(shot);
    ASSERT_TRUE(pasted) << Log();
  }
  // Whether the field around row `line` shows a selection (its blue).
  static bool FieldSelected(const Image& i, int line) {
    int blue = 0;
    for (int y = line - 6; y <= line + 6; ++y)
      for (int x = 20; x < 400; ++x) {
        const Rgb c = i.At(x, y);
        blue += c.b > 180 && c.r < 120 && c.g > 80 && c.g < 180;
      }
    return blue > 60;
  }
  // Bytes 4 to 7 of the RAM pane's first line, dragged over their digits in
  // steps the pane follows; returns once the selection shows.
  void SelectRamBytes4To7() {
    const std::string y = std::to_string(kRamFirstLineY);
    ASSERT_TRUE(display_->Xdotool({"mousemove",
                                   std::to_string(RamByteX(4)),
                                   y,
                                   "mousedown",
                                   "1",
                                   "sleep",
                                   "0.2",
                                   "mousemove",
                                   std::to_string(RamByteX(5)),
                                   y,
                                   "sleep",
                                   "0.1",
                                   "mousemove",
                                   std::to_string(RamByteX(6)),
                                   y,
                                   "sleep",
                                   "0.1",
                                   "mousemove",
                                   std::to_string(RamByteX(7)),
                                   y,
                                   "sleep",
                                   "0.2",
                                   "mouseup",
                                   "1"}));
    ASSERT_TRUE(display_->WaitFor(
        [&](const Image& i) {
          return DarkShare(i, RamByteX(5) - 4, RamByteX(5) + 14, kRamFirstLineY - 7,
                           kRamFirstLineY + 7) > 0.5;
        },
        kTimeoutMs));
  }

  // A window tiled alone fills the MDI area: its content starts below the
  // tool bar and its title bar; cells are the fixed-pitch font's.
  static constexpr int kAreaTop = 73;
  // The middle of the RAM pane's first line, below the controls and the header.
  static constexpr int kRamFirstLineY = kAreaTop + 66;
  static constexpr Rgb kRed{0xFF, 0x00, 0x00};
  static constexpr Rgb kNavy{0x00, 0x00, 0x80};

  int batches_ = 0;
};

}  // namespace qorqnt_windows
