// The debugger windows in QorQnt under a private Xvfb display, on the
// simulator with the sample program: CODE follows the PC and takes
// breakpoints from its gutter, the register, stack, trace, memory and
// watch windows show and edit the target. Screenshots go to the test's
// artefact folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <memory>
#include <sstream>
#include <thread>

#include "debugger/app/tests/qorqnt_session.h"
#include "debugger/core/frame/main_frame.h"
#include "platform/desktop.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

using qorqnt_session::CodeCursorBand;
using qorqnt_session::CodeCursorBehindLevel;
using qorqnt_session::CodeLevelLine;
using qorqnt_session::DarkShare;
using qorqnt_session::kCodeTextX;
using testing_gui::Image;
using testing_gui::Rgb;

constexpr int kTimeoutMs = 30000;

class WindowsSession : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy_file(QENTRA_COUNTER_ELF, temp_.File("counter.elf"));
    std::ifstream in(QENTRA_SAMPLE_ZLD, std::ios::binary);
    std::string chips((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(chips.empty());
    // Lines a test adds to the sample chip's record.
    if (const std::string extra = ChipLines(); !extra.empty()) {
      const size_t name = chips.find("\nA:");
      ASSERT_NE(name, std::string::npos);
      chips.insert(chips.find('\n', name + 1) + 1, extra);
    }
    temp_.Write("chips.zld", chips);
    fs::create_directories(temp_.File("settings/QorQnt"));
    // Loaded and stopped at the first call of the counting loop.
    const std::string batch =
        temp_.Write("start.cmd", "LOAD counter.elf\nSBP 8004\nG\nWAIT\nSBP CLEAR ALL\n? 999\n");
    // The wheel scrolls the windows by lines.
    temp_.Write("QTMZ71.INI", "[DIVAR_ZEM71]\r\nDRIVER=EMULATION\r\nUSE_WHEEL=YES\r\nZLD_FILE=" + temp_.File("chips.zld") +
                                  "\r\nENV_PATH=" + temp_.File("settings") + "\r\nINITIAL_BATCH=" + batch +
                                  "\r\n");
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path());
    ASSERT_TRUE(display_->Ok()) << display_->Error();
    desktop_ = std::make_unique<platform::Desktop>(display_->EndpointFolder());
    ASSERT_TRUE(display_->Start(qorqnt_, {QENTRA_QORQNT_PROGRAM}, temp_.Path(), temp_.File("console.log"),
                                {"QTMZ71_INI_PATH=" + temp_.File("QTMZ71.INI")}));
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] { return (window_ = desktop_->FindWindow(kDebuggerWindowClass)) != 0; }, kTimeoutMs))
        << Log();
    ASSERT_TRUE(LogHas("(0999)h")) << Log();
  }
  virtual std::string ChipLines() { return {}; }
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
  std::optional<int64_t> Send(const std::string& line) {
    return desktop_->SendCopyData(window_, 0, 0, line + std::string(1, '\0'), kTimeoutMs);
  }
  // Runs lines from a batch file and waits for its closing marker: a
  // result of ? with a number of its own.
  void Run(const std::string& lines) {
    const std::string marker = "(" + std::to_string(1000 + ++batches_) + ")h";
    const std::string name = "b" + std::to_string(batches_) + ".cmd";
    const std::string batch = temp_.Write(name, lines + "? " + std::to_string(1000 + batches_) + "\n");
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
  static int PcRow(const Image& i) { return MarkCentre(i, kRed, kGutterLeft + 100, kGutterLeft + 120); }
  static int BreakpointRow(const Image& i) { return MarkCentre(i, kNavy, kGutterLeft + 20, kGutterLeft + 40); }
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
  // Text bands (rows with dark pixels) between x0 and x1, below y0.
  static int TextRows(const Image& i, int x0, int x1, int y0, int y1) {
    int bands = 0;
    bool in = false;
    for (int y = y0; y < y1; ++y) {
      bool dark = false;
      for (int x = x0; x < x1 && !dark; ++x) {
        const Rgb c = i.At(x, y);
        dark = c.r < 90 && c.g < 90 && c.b < 90;
      }
      if (dark && !in) ++bands;
      in = dark;
    }
    return bands;
  }
  void Click(int x, int y, int count = 1) {
    ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat",
                                   std::to_string(count), "--delay", "80", "1"}));
  }
  void Type(const std::string& keys) {
    ASSERT_TRUE(display_->Xdotool({"type", "--delay", "60", keys}));
  }

  // The active form's title bar in the middle column, or -1.
  static int FormTop(const Image& i) {
    for (int y = kAreaTop; y < i.height - 60; ++y)
      if (i.Near(500, y, kNavy, 8) && i.Near(500, y + 5, kNavy, 8)) return y;
    return -1;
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
  static int FindFieldRow(const Image& i, int top, int x0, int x1, int minWidth,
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
    return close == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(log.substr(open + 1, close - open - 1), nullptr, 16));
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
    std::vector<std::string> args = {"sleep", "0.8", "mousemove", CodeCellX(from), std::to_string(y), "mousedown", "1"};
    for (int col : to) args.insert(args.end(), {"sleep", "0.1", "mousemove", CodeCellX(col), std::to_string(y)});
    args.insert(args.end(), {"sleep", "0.2", "mouseup", "1"});
    return display_->Xdotool(args) &&
           display_->WaitFor(
               [&](const Image& i) {
                 return DarkShare(i, kCodeTextX + last * 10, kCodeTextX + (last + 1) * 10, y - 7, y + 7) > 0.5;
               },
               kTimeoutMs);
  }
  // Presses on CODE's selection at cell `col` of the line at y (well apart
  // in time and place from the last press, so no double click) and carries
  // it in steps up over the window tiled above.
  bool CarryFromCode(int y, int col) {
    return display_->Xdotool({"sleep", "0.8", "mousemove", CodeCellX(col), std::to_string(y), "mousedown", "1", "sleep",
                              "0.2", "mousemove", CodeCellX(col), std::to_string(y - 40), "sleep", "0.1", "mousemove",
                              "400", "330", "sleep", "0.1", "mousemove", "450", "250", "sleep", "0.1", "mousemove",
                              "500", "200", "sleep", "0.2", "mouseup", "1"});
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
    if (!display_->WaitFor([&](const Image& i) { return TextRows(i, 10, 600, kAreaTop + 36, kAreaTop + 60) == 0; },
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
    ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger", "windowfocus", "--sync"}));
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
    ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(RamByteX(4)), y, "mousedown", "1", "sleep", "0.2",
                                   "mousemove", std::to_string(RamByteX(5)), y, "sleep", "0.1", "mousemove",
                                   std::to_string(RamByteX(6)), y, "sleep", "0.1", "mousemove",
                                   std::to_string(RamByteX(7)), y, "sleep", "0.2", "mouseup", "1"}));
    ASSERT_TRUE(display_->WaitFor(
        [&](const Image& i) {
          return DarkShare(i, RamByteX(5) - 4, RamByteX(5) + 14, kRamFirstLineY - 7, kRamFirstLineY + 7) > 0.5;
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

  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  platform::Process qorqnt_;
  std::unique_ptr<platform::Desktop> desktop_;
  platform::WindowHandle window_ = 0;
  int batches_ = 0;
};

// The Edit keys on the active window: a RAM range copied with Ctrl+Insert
// is pasted with Shift+Insert into WATCH (a watch point); Select All from
// the Edit menu highlights the whole pane; the WATCH row's context menu
// clears the watch point.
TEST_F(WindowsSession, EditKeysCopyFromRamPasteIntoWatchAndSelectAll) {
  Run("WINDOW NEW RAM\nWINDOW TILE\n");
  display_->WaitFor([&](const Image& i) { return TextRows(i, 4, 80, kAreaTop + 40, 300) >= 5; }, kTimeoutMs);
  // The selection shows before it is copied.
  SelectRamBytes4To7();
  Shot("edit-ram-selected");
  ASSERT_TRUE(display_->Xdotool({"key", "ctrl+Insert"}));

  Run("WINDOW CLOSE ALL\nWINDOW NEW WATCH\nWINDOW TILE\n");
  const auto watchRows = [&](const Image& i) { return TextRows(i, 4, 300, kAreaTop + 36, kAreaTop + 60); };
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return watchRows(i) == 0; }, kTimeoutMs));
  ASSERT_TRUE(display_->Xdotool({"key", "shift+Insert"}));
  Image pasted;
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return watchRows(i) == 1; }, kTimeoutMs, &pasted)) << Log();
  Shot("edit-watch-pasted");
  // The row's own menu: "Clear This Watchpoint" by its access key.
  ASSERT_TRUE(display_->Xdotool({"mousemove", "100", std::to_string(kAreaTop + 48), "click", "3"}));
  Image menu;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return i.rgb != pasted.rgb; }, kTimeoutMs, &menu));
  Shot("edit-watch-context-menu");
  ASSERT_TRUE(display_->Xdotool({"key", "c"}));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return watchRows(i) == 0; }, kTimeoutMs)) << Log();
  Shot("edit-watch-cleared");

  Run("WINDOW CLOSE ALL\n");

  // Select All from the Edit menu: the pane turns to the selection's colour.
  Run("WINDOW NEW RAM\nWINDOW TILE\n");
  Image before;
  display_->WaitFor([&](const Image& i) { return TextRows(i, 4, 80, kAreaTop + 40, 300) >= 5; }, kTimeoutMs,
                    &before);
  Click(RamByteX(0), kRamFirstLineY);
  ASSERT_TRUE(display_->Xdotool({"key", "alt+e"}));
  ASSERT_TRUE(display_->Xdotool({"key", "a"}));
  const double plain = DarkShare(before, 90, 560, 460, 640);
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return DarkShare(i, 90, 560, 460, 640) > plain + 0.25; },
                                kTimeoutMs));
  Shot("edit-ram-select-all");
}

// Edit > Paste into the USER command line: the bytes a RAM range copied
// show in the field as the menu item runs, with no further input to the
// program, and run as the data of the typed E line.
TEST_F(WindowsSession, EditMenuPasteLandsInTheUserCommandLineAtOnce) {
  Run("E 4 1 2 3 4\nWINDOW NEW RAM\nWINDOW TILE\n");
  display_->WaitFor([&](const Image& i) { return TextRows(i, 4, 80, kAreaTop + 40, 300) >= 5; }, kTimeoutMs);
  SelectRamBytes4To7();
  ASSERT_TRUE(Key("ctrl+Insert"));
  // The key and the commands below come by different ways: the copy is
  // seen on the clipboard before the RAM window closes. A drag under load
  // may end a byte early; the bytes copied are the ones expected back.
  std::string copied;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return (copied = ClipboardText()).find(" 1 2") == 0; }, kTimeoutMs))
      << copied;
  std::string dumped;
  std::istringstream bytes(copied);
  for (std::string b; bytes >> b;) dumped += (dumped.empty() ? "0" : " 0") + b;
  // While USER is open the console writes there, so its window is waited
  // for on screen.
  ASSERT_TRUE(Send("EX \"" + temp_.Write("user.cmd", "WINDOW CLOSE ALL\nWINDOW NEW USER\nWINDOW TILE\n") + "\"").has_value());
  const int line = SettledCommandLineY();
  const Image open = Grab();
  Shot("paste-user-open");
  ASSERT_GT(line, 0);
  Click(200, line);
  FocusFrame();
  Type("E 10");
  // The typed text shows: more dark pixels than the blinking cursor has.
  const auto dark = [&](const Image& i) {
    int n = 0;
    for (int y = line - 7; y <= line + 7; ++y)
      for (int x = 8; x < 60; ++x) {
        const Rgb c = i.At(x, y);
        n += c.r < 90 && c.g < 90 && c.b < 90;
      }
    return n;
  };
  const int empty = dark(open);
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return dark(i) > empty + 40; }, kTimeoutMs));
  // The pasted text comes selected.
  const auto selected = [&](const Image& i) { return FieldSelected(i, line); };
  ASSERT_FALSE(selected(Grab()));
  OpenMenu("alt+e");
  PickItem("p");
  EXPECT_TRUE(display_->WaitFor(selected, kTimeoutMs)) << Log();
  Shot("paste-user-pasted");
  // The pasted text stays selected: the line goes on after it.
  ASSERT_TRUE(Key("End"));
  ASSERT_TRUE(Key("Return"));
  // One batch: a command sent meanwhile would replace an unrun one.
  Run("WINDOW CLOSE ALL\nD 10 13\n");
  EXPECT_NE(Log().find(dumped), std::string::npos) << dumped << "\n" << Log();
}

// Text another program copies: the Tool bar's Paste follows the clipboard's
// change of owner with no input to the program meanwhile, and the Edit
// menu pastes the text into the USER command line.
TEST_F(WindowsSession, TextAnotherProgramCopiesIsOfferedAndPasted) {
  ASSERT_TRUE(Send("EX \"" + temp_.Write("user.cmd", "WINDOW NEW USER\nWINDOW TILE\n") + "\"").has_value());
  const int line = SettledCommandLineY();
  ASSERT_GT(line, 0);
  // The Tool bar's "Paste" label: black while Paste can run, grey when not.
  const auto pasteEnabled = [](const Image& i) {
    int n = 0;
    for (int y = 28; y < 44; ++y)
      for (int x = 212; x < 252; ++x) {
        const Rgb c = i.At(x, y);
        n += c.r < 90 && c.g < 90 && c.b < 90;
      }
    return n > 20;
  };
  // An opened menu reads the (empty) clipboard: nothing to paste.
  FocusFrame();
  OpenMenu("alt+e");
  PickItem("Escape");
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return !pasteEnabled(i); }, kTimeoutMs));
  Shot("paste-disabled");
  // Another program takes the clipboard; it serves the text until the
  // display ends.
  platform::Process xclip;
  ASSERT_TRUE(display_->Start(xclip, {"xclip", "-selection", "clipboard", "-i", temp_.Write("copied.txt", "E 20 5 6 7 8")},
                              temp_.Path(), temp_.File("xclip.log")));
  EXPECT_TRUE(display_->WaitFor(pasteEnabled, kTimeoutMs));
  Shot("paste-enabled");
  Click(200, line);
  FocusFrame();
  OpenMenu("alt+e");
  PickItem("p");
  const bool pasted = display_->WaitFor([&](const Image& i) { return FieldSelected(i, line); }, kTimeoutMs);
  Shot("paste-pasted");
  ASSERT_TRUE(pasted) << Log();
  ASSERT_TRUE(Key("End"));
  ASSERT_TRUE(Key("Return"));
  Run("WINDOW CLOSE ALL\nD 20 23\n");
  EXPECT_NE(Log().find("05 06 07 08"), std::string::npos) << Log();
}

// What another program copies reaches the PASTE word and a function key set
// to it, with no menu opened in between.
TEST_F(WindowsSession, TextAnotherProgramCopiesReachesThePasteWordAndAKey) {
  // The USER window shows the console from now on.
  ASSERT_TRUE(Send("EX \"" + temp_.Write("keyuser.cmd", "KD F6 PST PASTE\nWINDOW NEW USER\nWINDOW TILE\n") + "\"")
                  .has_value());
  const int line = SettledCommandLineY();
  ASSERT_GT(line, 0);
  // `text` copied by another program, pasted by `paste`, run from the field.
  auto pasteAndRun = [&](const std::string& text, const std::function<void()>& paste, const std::string& name) {
    platform::Process xclip;
    ASSERT_TRUE(display_->Start(xclip, {"xclip", "-selection", "clipboard", "-i", temp_.Write(name + ".txt", text)},
                                temp_.Path(), temp_.File(name + ".log")));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return ClipboardText() == text; }, kTimeoutMs));
    paste();
    const bool pasted = display_->WaitFor([&](const Image& i) { return FieldSelected(i, line); }, kTimeoutMs);
    Shot(name);
    ASSERT_TRUE(pasted) << Log();
    Click(200, line);
    ASSERT_TRUE(Key("End"));
    ASSERT_TRUE(Key("Return"));
  };
  ASSERT_NO_FATAL_FAILURE(pasteAndRun("E 20 5 6 7 8", [&] { ASSERT_TRUE(Send("PASTE").has_value()); }, "paste-word"));
  ASSERT_NO_FATAL_FAILURE(pasteAndRun(
      "E 30 1 2 3 4",
      [&] {
        Click(200, line);
        ASSERT_TRUE(Key("F6"));
      },
      "paste-key"));
  Run("WINDOW CLOSE ALL\nD 20 23\nD 30 33\n");
  EXPECT_NE(Log().find("05 06 07 08"), std::string::npos) << Log();
  EXPECT_NE(Log().find("01 02 03 04"), std::string::npos) << Log();
}

// The active window's own menu sits in the menu bar while it is active and
// runs what its context menu runs; with no window open there is none.
// CODE's "Refer" lists the program's modules with their functions, and a
// function chosen there moves the window to it.
TEST_F(WindowsSession, TheActiveWindowsMenuIsInTheMenuBarAndRunsItsCommands) {
  const std::string bare = MenuBarRow(Grab());
  Run("WINDOW NEW CODE\nWINDOW TILE\n");
  Image code;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return MenuBarRow(i) != bare && PcRow(i) >= 0; },
                                kTimeoutMs, &code));
  const std::string withCode = MenuBarRow(code);
  FocusFrame();
  // "CODE." by its access key, then "Set Breakpoint" at the cursor line,
  // which a new window on a stopped target puts at the PC.
  OpenMenu("alt+period");
  Shot("menubar-code-menu");
  PickItem("b");
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        const int pc = PcRow(i), bp = BreakpointRow(i);
        return pc >= 0 && bp >= 0 && std::abs(pc - bp) < 8;
      },
      kTimeoutMs))
      << Log();
  Shot("menubar-code-breakpoint");

  // Refer > count_step.S > add_step: the cursor goes to the routine.
  FocusFrame();
  OpenMenu("alt+period");
  OpenMenu("r");
  Shot("menubar-code-refer");
  // After "Addressed by PC" the modules in address order: count_step.S
  // first. The sub-menu opens level with the highlighted "Refer"; Down
  // until its second item is highlighted (it may open with none).
  constexpr int kMenuX = 300, kSubMenuX = 560;
  const int top = HighlightAt(Grab(), kMenuX, 30);
  ASSERT_GT(top, 0);
  int itemY = -1;
  for (int press = 0; press < 4 && itemY < 0; ++press) {
    const int now = HighlightAt(Grab(), kSubMenuX, top - 8);
    if (now > top + 8) {
      itemY = now;
      break;
    }
    ASSERT_TRUE(Key("Down"));
    display_->WaitFor([&](const Image& i) { return HighlightAt(i, kSubMenuX, top - 8) != now; }, 5000);
  }
  ASSERT_GT(itemY, 0);
  // The module's sub-menu may open by itself on the highlight; Right opens
  // it or moves into it, with its first function (add_step) highlighted.
  ASSERT_TRUE(Key("Right"));
  constexpr int kModuleMenuX = 700;
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return std::abs(HighlightAt(i, kModuleMenuX, itemY - 12) - itemY) < 6; },
                                kTimeoutMs));
  Shot("menubar-code-refer-module");
  PickItem("Return");
  // $A is the CODE window's cursor address.
  Run("? $A\n");
  EXPECT_TRUE(LogHas("(8016)h")) << Log();
  Shot("menubar-code-jumped");

  // Another kind's window brings its own menu; closing every window takes
  // the last one away.
  Run("WINDOW NEW REGISTER\n");
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return MenuBarRow(i) != withCode && MenuBarRow(i) != bare; }, kTimeoutMs));
  Run("WINDOW CLOSE ALL\n");
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return MenuBarRow(i) == bare; }, kTimeoutMs));
}

// A word-space window takes RUN: the batch file runs, and inside it the
// short words are the window's.
TEST_F(WindowsSession, WordSpaceWindowRunsItsBatchWords) {
  Run("WINDOW NEW ZEM\nWINDOW TILE\n");
  const std::string batch = temp_.Write("words.cmd", "? 4321\n");
  ASSERT_TRUE(Send("RUN \"" + batch + "\"").has_value());
  EXPECT_TRUE(LogHas("(4321)h")) << Log();
  Shot("word-space-run");
}

TEST_F(WindowsSession, CodeFollowsThePcAndTakesABreakpointFromItsGutter) {
  Run("WINDOW NEW CODE\nWINDOW TILE\n");
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return PcRow(i) >= 0; }, kTimeoutMs));
  Shot("code-at-pc");
  Run("P\n");
  ASSERT_TRUE(LogHas("PC=008008")) << Log();
  Image stepped;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return PcRow(i) >= 0; }, kTimeoutMs,
                                &stepped));
  Shot("code-stepped-over");
  // A double click in the gutter two lines below the PC toggles a
  // breakpoint there: its triangle appears, and a run stops on it with the
  // PC circle beside the triangle.
  const int pitch = LinePitch(stepped, kAddressX0, kAddressX1);
  ASSERT_GT(pitch, 8);
  const int target = PcRow(stepped) + 2 * pitch;
  Click(60, target, 2);
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return std::abs(BreakpointRow(i) - target) < pitch / 2; },
                                kTimeoutMs))
      << Log();
  Shot("code-breakpoint");
  Run("G\nWAIT\n");
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) {
        const int pc = PcRow(i), bp = BreakpointRow(i);
        return pc >= 0 && bp >= 0 && std::abs(pc - bp) < pitch / 2;
      },
      kTimeoutMs));
  Shot("code-at-breakpoint");
  // Into the routine: CODE shows the other source with the PC on it.
  Run("SBP CLEAR ALL\nRESET\nSBP 8004\nG\nWAIT\nSBP CLEAR ALL\nT\n");
  EXPECT_TRUE(LogHas("PC=008016")) << Log();
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return PcRow(i) >= 0; }, kTimeoutMs));
  Shot("code-stepped-in");
}

// A symbol carried from CODE onto WATCH: "counter", the last word of its
// line, selected by a drag past the line's end, then pressed and dragged
// in steps over the WATCH pane. The row it adds is the one WP counter adds.
TEST_F(WindowsSession, ASymbolDraggedFromCodeOntoWatchAddsItsWatchPoint) {
  Run("WINDOW NEW CODE\nWINDOW NEW WATCH\nWINDOW TILE\n");
  // WATCH tiles above CODE.
  const auto watchRows = [&](const Image& i) { return TextRows(i, 10, 600, kAreaTop + 36, kAreaTop + 60); };
  Image code;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return PcRow(i) > 360; }, kTimeoutMs, &code));
  ASSERT_EQ(watchRows(code), 0);
  const auto band = [](const Image& i) { return CodeCursorBand(i); };
  // A first click past the end of the pane's top line gives CODE the focus
  // and moves its cursor there; the positions below are taken once the
  // pane shows that click (the view may scroll when it takes the focus).
  Click(700, 430);
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) { return band(i) >= 0 && std::abs(band(i) - PcRow(i)) > 8; }, kTimeoutMs,
      &code));
  const int pitch = LinePitch(code, kAddressX0, kAddressX1);
  ASSERT_GT(pitch, 8);
  // Three lines below the PC's CALLF: "        mov     r2, #counter".
  const int y = PcRow(code) + 3 * pitch;
  // Onto the name's last character and past the line's end.
  ASSERT_TRUE(SelectInCode(y, 21, {24, 27, 33}, 27));
  Shot("drag-code-selected");
  ASSERT_TRUE(CarryFromCode(y, 24));
  Image dropped;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return watchRows(i) == 1; }, kTimeoutMs, &dropped)) << Log();
  Shot("drag-watch-dropped");
  // The same watch point through the word shows the same row.
  EXPECT_TRUE(WatchRowIsWps("counter", dropped)) << Log();
  Shot("drag-watch-by-word");
}

// A C variable carried from CODE onto C-watch: "level" of the sample's
// hand-written variables, selected on its label's line and dropped on the
// tree, becomes a watch entry below the Static and Auto groups.
TEST_F(WindowsSession, AVariableDraggedFromCodeOntoCWatchAddsAWatchEntry) {
  Run("WINDOW NEW CODE\nWINDOW NEW CWATCH\nWINDOW TILE\nCODE MODULE VARS.S 17\n");
  const auto treeRows = [](const Image& i) { return TextRows(i, 20, 150, kAreaTop + 25, 350); };
  // "level:  .2byte  1234": a click past its end gives CODE the focus and
  // puts the cursor (a dark block) behind the line's last character. The
  // line is found by its text: CODE can paint a frame or two while it still
  // lays itself out, so a position taken from an earlier frame (the cursor
  // band's, say) can point at another line.
  const auto levelLine = [](const Image& i) { return CodeLevelLine(i); };
  Image code;
  ASSERT_TRUE(
      display_->WaitFor([&](const Image& i) { return levelLine(i) > 0 && treeRows(i) == 2; }, kTimeoutMs, &code));
  const auto cursorBehindTheLine = [&](const Image& i) { return CodeCursorBehindLevel(i, levelLine(i)); };
  bool placed = false;
  for (int attempt = 0; attempt < 3 && !placed; ++attempt) {
    if (attempt > 0) display_->WaitFor([&](const Image& i) { return levelLine(i) > 0; }, kTimeoutMs, &code);
    Click(700, levelLine(code));
    placed = display_->WaitFor(cursorBehindTheLine, attempt < 2 ? 5000 : kTimeoutMs, &code);
  }
  if (!placed) Shot("drag-code-cursor-not-placed");
  ASSERT_TRUE(placed);
  const int y = levelLine(code);
  ASSERT_TRUE(SelectInCode(y, 0, {3, 5}, 4));  // the colon stays out
  Shot("drag-code-variable-selected");
  ASSERT_TRUE(CarryFromCode(y, 2));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return treeRows(i) == 3; }, kTimeoutMs)) << Log();
  Shot("drag-cwatch-dropped");
}

TEST_F(WindowsSession, RegisterEditStackFramesAndTraceRows) {
  Run("WINDOW NEW REGISTER\nWINDOW TILE\n");
  Shot("register");
  // R3's value: line 4, columns 14-17 of the register form.
  Click(4 + 14 * 10 + 5, kAreaTop + 2 + 4 * 19 + 9);
  Type("1234");
  Run("R\n");
  EXPECT_TRUE(LogHas("R3=1234")) << Log();
  Shot("register-edited");
  // Inside the routine the stack shows its frame and the caller's.
  Run("WINDOW CLOSE ALL\nT\nWINDOW NEW STACK\nWINDOW TILE\n");
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return TextRows(i, 4, 400, kAreaTop, 300) >= 2; },
                                kTimeoutMs));
  Shot("stack");
  // A traced run: the TRACE window lists its rows below the header.
  Run("WINDOW CLOSE ALL\nTRACE START\nG\nWAIT\nWINDOW NEW TRACE\nWINDOW TILE\n");
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return TextRows(i, 20, 500, kAreaTop + 20, 640) >= 7; },
                                kTimeoutMs));
  Shot("trace");
  // The mask form over the TRACE window; CANCEL closes it.
  ASSERT_TRUE(Send("WINDOW NEW _TRCMASK").has_value());
  ASSERT_TRUE(LogHas("WINDOW NEW _TRCMASK"));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return FormTop(i) > kAreaTop; }, kTimeoutMs)) << Log();
  Shot("trace-mask");
}

TEST_F(WindowsSession, RamEditShowsInDumpAndWatchWindowsShowTheVariables) {
  Run("WINDOW NEW RAM\nWINDOW TILE\n");
  // Byte 4 of the first line (pane columns 12-13, right of the address column).
  Image ram;
  display_->WaitFor([&](const Image& i) { return TextRows(i, 4, 80, kAreaTop + 40, 300) >= 5; }, kTimeoutMs, &ram);
  Shot("ram");
  Click(82 + 12 * 10 + 5, kAreaTop + 66);
  Type("5A");
  Run("D 4 4\n");
  EXPECT_TRUE(LogHas("5A")) << Log();
  Shot("ram-edited");
  // Watch points by symbol, and the C variables opened in the C-watch tree.
  Run("WINDOW CLOSE ALL\nWINDOW NEW WATCH\nWP level\nWP setup\nWINDOW NEW CWATCH\nWINDOW TILE\n");
  Shot("watch-cwatch");
  // The buttons of the Static group, the sample's unit and the structure
  // (rows of the item height, one indent further each level).
  constexpr int kTreeTop = kAreaTop + 25, kItem = 21, kIndent = 19;
  const auto row = [&](int n) { return kTreeTop + n * kItem + kItem / 2; };
  Click(10, row(0));
  Click(10 + kIndent, row(1));
  Click(10 + 2 * kIndent, row(4));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return TextRows(i, 20, 150, kTreeTop, 360) >= 9; },
                                kTimeoutMs));
  Shot("cwatch-setup");
  // A double click on the bit field's value opens its in-place edit; the
  // value typed there changes only the field's five bits.
  Run("D .setup .setup\n");
  Click(400, row(6), 2);
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return i.Near(420, row(6), Rgb{0xFF, 0xFF, 0xFF}, 4); },
                                kTimeoutMs));
  Shot("cwatch-edit");
  // The edit opens with nothing selected, the caret at the end: the text
  // is selected back to its start before the new value is typed.
  ASSERT_TRUE(display_->Xdotool({"key", "End", "shift+Home"}));
  Type("3\n");
  // Return closes the edit; the next command comes after that, as a user's
  // would (one that came first would close the edit before it took the keys).
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return !i.Near(420, row(6), Rgb{0xFF, 0xFF, 0xFF}, 4); },
                                kTimeoutMs));
  Run("D .setup .setup\n");
  Shot("cwatch-edited");
  const std::string log = Log();
  const size_t first = log.find("D .setup .setup");
  ASSERT_NE(first, std::string::npos) << log;
  const size_t second = log.find("D .setup .setup", first + 1);
  ASSERT_NE(second, std::string::npos) << log;
  // "* 0000010F XX": the byte after the address.
  const auto byteAfter = [&](size_t from) { return std::stoul(log.substr(log.find("* ", from) + 11, 2), nullptr, 16); };
  EXPECT_EQ(byteAfter(second), (byteAfter(first) & 0x07u) | (3u << 3)) << log;
}

// The forms open centred over the work area and their CANCEL closes them;
// OK of the new-watch-point form sends the chosen symbol to WATCH.
TEST_F(WindowsSession, FormsOpenCentredAndCloseWithTheirButtons) {
  const auto formTop = [](const Image& i) { return FormTop(i); };
  for (const char* form : {"_HBP", "_SBP", "_TRCMASK"}) {
    SCOPED_TRACE(form);
    ASSERT_TRUE(Send(std::string("WINDOW NEW ") + form).has_value());
    ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return formTop(i) > kAreaTop; }, kTimeoutMs)) << Log();
    Shot(std::string("form") + form);
    ASSERT_TRUE(Send("@CANCEL").has_value());
    EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return formTop(i) < 0; }, kTimeoutMs)) << Log();
  }
  Run("WINDOW NEW WATCH\nWINDOW TILE\n");
  ASSERT_TRUE(Send("WINDOW NEW _WPS").has_value());
  Image shown;
  int top = -1;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return (top = formTop(i)) > kAreaTop; }, kTimeoutMs, &shown));
  Shot("form_WPS");
  // The symbol list below the six control rows: its first entry chosen.
  int list = -1;
  for (int y = top + 30; y < shown.height - 60 && list < 0; ++y)
    if (shown.Near(500, y, Rgb{0xFF, 0xFF, 0xFF}, 2) && shown.Near(500, y + 10, Rgb{0xFF, 0xFF, 0xFF}, 2) &&
        y > top + 150)
      list = y;
  ASSERT_GT(list, 0);
  Click(500, list + 12);
  ASSERT_TRUE(Send("@OK").has_value());
  // The form goes and WATCH lists the symbol on its first line.
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& i) { return formTop(i) < 0 && TextRows(i, 4, 300, kAreaTop + 36, kAreaTop + 60) == 1; },
      kTimeoutMs));
  Shot("watch-from-form");
}

// The new-watch-point form's symbol list scrolls with the wheel down to
// its last symbol, which can then be picked: WATCH gets the row WP adds.
TEST_F(WindowsSession, TheWheelScrollsTheSymbolListToItsLastSymbol) {
  Run("WINDOW NEW WATCH\nWINDOW TILE\n");
  ASSERT_TRUE(Send("WINDOW NEW _WPS").has_value());
  Image shown;
  int top = -1;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return (top = FormTop(i)) > kAreaTop; }, kTimeoutMs, &shown));
  int list = -1;
  for (int y = top + 150; y < shown.height - 60 && list < 0; ++y)
    if (shown.Near(500, y, Rgb{0xFF, 0xFF, 0xFF}, 2) && shown.Near(500, y + 10, Rgb{0xFF, 0xFF, 0xFF}, 2)) list = y;
  ASSERT_GT(list, 0);
  // The sample's seven data symbols in rows of 25 pixels: five show at a time.
  constexpr int kRow = 25, kShown = 5;
  const auto rows = [&](const Image& i) { return TextRows(i, 210, 400, list, list + kShown * kRow); };
  ASSERT_EQ(rows(shown), kShown);
  const auto listPixels = [&](const Image& i) {
    std::vector<Rgb> out;
    for (int y = list; y < list + kShown * kRow; ++y)
      for (int x = 210; x < 400; ++x) out.push_back(i.At(x, y));
    return out;
  };
  const std::vector<Rgb> before = listPixels(shown);
  ASSERT_TRUE(display_->Xdotool({"mousemove", "400", std::to_string(list + 2 * kRow), "click", "--repeat", "6",
                                 "--delay", "100", "5"}));
  Image scrolled;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return listPixels(i) != before && rows(i) == kShown; }, kTimeoutMs,
                                &scrolled));
  Shot("wps-list-scrolled");
  // At the end the last symbol is the bottom row, whole: pick it and OK.
  Click(400, list + (kShown - 1) * kRow + kRow / 2);
  ASSERT_TRUE(Send("@OK").has_value());
  Image picked;
  ASSERT_TRUE(display_->WaitFor(
      [&](const Image& i) { return FormTop(i) < 0 && TextRows(i, 4, 300, kAreaTop + 36, kAreaTop + 60) == 1; },
      kTimeoutMs, &picked));
  Shot("wps-last-symbol-watched");
  // The form's first type is CHAR.
  EXPECT_TRUE(WatchRowIsWps("TYPE:CHAR state", picked)) << Log();
}

// The mask form over a traced run: the PC bits typed into its PC field and
// OK (Enter) leave TRACE with the rows of the routine's first instruction.
TEST_F(WindowsSession, TheMaskFormFiltersTheTraceRows) {
  const uint32_t routine = PrintedValue("? .add_step");
  ASSERT_EQ(routine, 0x8016u);
  Run("TRACE START\nG\nWAIT\nWINDOW NEW TRACE\nWINDOW TILE\n");
  // Left of the guide bar's fifth button, whose first-start label is text too.
  const auto rows = [&](const Image& i) { return TextRows(i, 20, 380, kAreaTop + 20, 700); };
  int before = 0;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return (before = rows(i)) >= 10; }, kTimeoutMs)) << before;
  Shot("mask-trace-all");
  ASSERT_TRUE(Send("WINDOW NEW _TRCMASK").has_value());
  // The PC field: the one wide white box on a row of the form.
  Image form;
  int top = -1, pcRow = -1;
  std::pair<int, int> pc;
  const bool shown = display_->WaitFor(
      [&](const Image& i) {
        if ((top = FormTop(i)) < 0) return false;
        const auto [x0, x1] = TitleSpan(i, top + 5);
        pcRow = FindFieldRow(i, top + 20, x0, x1, 250, [&](const std::vector<std::pair<int, int>>& runs) {
          if (runs.size() != 1 || runs[0].second - runs[0].first > 400) return false;
          pc = runs[0];
          return true;
        });
        return pcRow > 0 && pcRow < top + 200;
      },
      kTimeoutMs, &form);
  Shot("mask-form");
  ASSERT_TRUE(shown) << top << " " << pcRow;
  Click(pc.first + 5, pcRow + 6);
  Type("000000001000000000010110");  // 0x008016, bit 23 first
  Shot("mask-form-typed");
  ASSERT_TRUE(Key("Return"));
  // The routine ran three times.
  int after = 0;
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return FormTop(i) < 0 && (after = rows(i)) == 3; },
                                kTimeoutMs))
      << after;
  Shot("mask-trace-filtered");
}

// A write trigger on the stack word the first call pushes, set in the
// trigger form: the run stops in the routine instead of at the program's end.
TEST_F(WindowsSession, ATriggerSetInTheFormStopsTheRun) {
  // The stack pointer at the call: R prints "SP=xxxx".
  Run("R\n");
  const std::string registers = Log();
  const size_t at = registers.rfind("SP=");
  ASSERT_NE(at, std::string::npos) << registers;
  const uint32_t sp = static_cast<uint32_t>(std::stoul(registers.substr(at + 3, 4), nullptr, 16));
  Run("HBP BREAK\n");
  ASSERT_TRUE(Send("WINDOW NEW _HBP").has_value());
  // TG0's line: the mode box, then the address box and the two data boxes.
  Image form;
  int top = -1, line = -1;
  std::vector<std::pair<int, int>> boxes;
  const bool shown = display_->WaitFor(
      [&](const Image& i) {
        if ((top = FormTop(i)) < 0) return false;
        const auto [x0, x1] = TitleSpan(i, top + 5);
        line = FindFieldRow(i, top + 20, x0, x1, 30, [&](const std::vector<std::pair<int, int>>& runs) {
          // Six, nine and ten cells of about ten pixels.
          if (runs.size() != 4) return false;
          const auto width = [&](size_t k) { return runs[k].second - runs[k].first + 1; };
          if (width(0) < 40 || width(0) > 75 || width(1) < 65 || width(1) > 100 || width(2) < 75 || width(3) < 75)
            return false;
          boxes = runs;
          return true;
        });
        return line > 0;
      },
      kTimeoutMs, &form);
  Shot("hbp-form");
  ASSERT_TRUE(shown) << top << " " << line;
  // A press on the mode field puts the cursor there: the field shows it
  // over its whole label. The form's first press may only take the focus
  // from the combo, so press again until the field shows the cursor.
  const int modeX = (boxes[0].first + boxes[0].second) / 2;
  const auto cursorOnMode = [&](const Image& i) { return !i.Near(boxes[0].first + 2, line + 1, Rgb{0xFF, 0xFF, 0xFF}, 2); };
  for (int press = 0; press < 3; ++press) {
    Click(modeX, line + 6);
    if (display_->WaitFor(cursorOnMode, 3000)) break;
  }
  const bool onMode = display_->WaitFor(cursorOnMode, kTimeoutMs);
  Shot("hbp-form-pressed");
  ASSERT_TRUE(onMode) << modeX << "," << line;
  // W: Write, and the cursor moves on to the address's first digit.
  char address[9];
  std::snprintf(address, sizeof address, "%08X", sp);
  Type(std::string("w") + address);
  Shot("hbp-form-typed");
  ASSERT_TRUE(Key("Return"));
  // The form closes once its lines have run.
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return FormTop(i) < 0; }, kTimeoutMs));
  Run("G\nWAIT\nR\n");
  EXPECT_TRUE(LogHas("PC=008016")) << Log();
  Run("HBP LIST\n");
  Shot("hbp-stopped");
}

// RAM over the counter while the program runs round its loop: the row
// changes on its own while the target runs.
// The sample chip as one with the real-time RAM monitor, which the
// simulator serves: memory reads while the program runs.
class LiveRamSession : public WindowsSession {
 protected:
  std::string ChipLines() override { return "P:R\n"; }
};

TEST_F(LiveRamSession, RamFollowsARunningCounter) {
  const uint32_t counter = PrintedValue("? .counter");
  ASSERT_GT(counter, 0u);
  char hide[32];
  std::snprintf(hide, sizeof hide, "@RAM DISABLE 0 %X\n", counter - 1);
  // The program's closing BRK becomes BR 8002, back before its loop, so
  // it stores a growing sum until it is stopped.
  Run("E 8014 EC 1F\nU 8014 8014\nWINDOW NEW RAM\nWINDOW TILE\n" + std::string(hide));
  ASSERT_TRUE(LogHas("BR      0008002h")) << Log();
  // The counter's line is the first; its bytes are the only ones that change.
  const auto line = [&](const Image& i) {
    std::string out;
    for (int y = kAreaTop + 44; y < kAreaTop + 90; ++y)
      for (int x = 90; x < 700; ++x) {
        const Rgb c = i.At(x, y);
        out.push_back(static_cast<char>(c.r ^ (c.g << 1) ^ (c.b << 2)));
      }
    return out;
  };
  Image stopped;
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return TextRows(i, 4, 80, kAreaTop + 40, 300) >= 3; },
                                kTimeoutMs, &stopped));
  Shot("ram-counter-stopped");
  Send("G");
  ASSERT_TRUE(LogHas("G")) << Log();
  std::string seen = line(stopped);
  int changes = 0;
  for (; changes < 3; ++changes) {
    Image now;
    if (!display_->WaitFor([&](const Image& i) { return line(i) != seen; }, kTimeoutMs, &now)) break;
    seen = line(now);
  }
  Shot("ram-counter-running");
  EXPECT_EQ(changes, 3);
  Run("STOP\n");
  // Stopped, the line holds still and shows what D reads.
  Run("D .counter .counter+1\n");
  Shot("ram-counter-after-stop");
}

}  // namespace
