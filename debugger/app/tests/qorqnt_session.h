// QorQnt under a private Xvfb display as the GUI tests drive it: started on
// the simulator with the sample program and a start-up batch that runs it to
// a breakpoint; command lines from another program; the console log (the
// program's standard output and error) and screenshots kept as artefacts.
// Every run of the program must end without a toolkit check failing.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "debugger/app/tests/qorqnt_fixture.h"
#include "debugger/app/tests/sample_setup.h"
#include "debugger/session/frame/main_frame.h"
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
// of its buttons left of their labels, where the empty window area's grey
// (or a window reaching down there) shows once it hides.
inline const Rgb kGuideFace{0xF3, 0xF1, 0xF0};
inline bool GuideShown(const Image& i) {
  for (int x : {10, 410, 810}) {
    if (!i.Near(x, kGuideY, kGuideFace, 6)) return false;
  }
  return true;
}

// The middle of the topmost USER window's command line: the lowest white
// band of a text line's height in column x, above the guide and status
// bars (a USER window opened last lies over the others and reaches lowest);
// -1 when there is none.
inline int UserCommandLineY(const Image& i, int x = 200) {
  const Rgb white{0xFF, 0xFF, 0xFF};
  for (int y = i.height - 60; y > 60; --y) {
    if (!i.Near(x, y, white, 2) || !i.Near(x, y - 6, white, 2)) continue;
    int top = y;
    while (top > 60 && i.Near(x, top - 1, white, 2)) --top;
    // A field is a band of a text line's height, not the output above.
    return y - top < 60 ? (top + y) / 2 : -1;
  }
  return -1;
}

// The command line's row once the windows have settled (opened and tiled):
// the same in two grabs half a second apart; -1 if it never is.
inline int SettledUserCommandLineY(const testing_gui::XvfbDisplay& display) {
  int last = -1, settled = -1;
  testing_gui::WaitUntil(
      [&] {
        Image i;
        display.Grab(i);
        const int now = UserCommandLineY(i);
        if (now > 0 && now == last) settled = now;
        last = now;
        if (settled < 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return settled > 0;
      },
      kTimeoutMs);
  return settled;
}

// The display's clipboard text, as another program reads it.
inline std::string ClipboardText(const testing_gui::XvfbDisplay& display) {
  platform::ProcessOptions clip;
  clip.argv = {"xclip", "-o", "-selection", "clipboard"};
  clip.env = display.Environment();
  clip.err = platform::StreamMode::kNull;
  std::string text;
  return platform::RunAndCapture(clip, text) == 0 ? text : std::string();
}

// The main frame's outer size as the display has it: width and height, or
// zeros when it is not found.
inline std::pair<int, int> FrameSize(const testing_gui::XvfbDisplay& display) {
  platform::ProcessOptions find;
  find.argv = {"xdotool", "search", "--onlyvisible", "--name", "^ZEM Debugger", "getwindowgeometry", "--shell"};
  find.env = display.Environment();
  find.err = platform::StreamMode::kNull;
  std::string out;
  if (platform::RunAndCapture(find, out) != 0) return {0, 0};
  const size_t w = out.find("WIDTH="), h = out.find("HEIGHT=");
  if (w == std::string::npos || h == std::string::npos) return {0, 0};
  return {std::atoi(out.c_str() + w + 6), std::atoi(out.c_str() + h + 7)};
}

// The share of dark pixels (text) in a rectangle.
inline double DarkShare(const Image& i, int x0, int x1, int y0, int y1) {
  int dark = 0, all = 0;
  for (int y = y0; y < y1; y += 2)
    for (int x = x0; x < x1; x += 2, ++all) {
      const Rgb c = i.At(x, y);
      dark += c.r < 90 && c.g < 90 && c.b < 90;
    }
  return all == 0 ? 0 : static_cast<double>(dark) / all;
}

// CODE tiled below another window at the work area's left: its first text
// cell's x (right of the 12-cell gutter; cells 10 pixels wide).
inline constexpr int kCodeTextX = 4 + 12 * 10;

// The middle of CODE's cursor line between rows y0 and y1 (the line's pale
// blue band at the pane's right), or -1; by default where CODE is tiled
// below another window.
inline int CodeCursorBand(const Image& i, int y0 = 420, int y1 = 670) {
  int first = -1, last = -1;
  for (int y = y0; y < y1; ++y)
    if (i.Near(700, y, Rgb{166, 202, 240}, 6)) {
      if (first < 0) first = y;
      last = y;
    }
  return first < 0 ? -1 : (first + last) / 2;
}

// The middle of the sample's line "level:  .2byte  1234" in CODE tiled
// below another window, found by its text: the one of its neighbours with
// a label in its first cells and nothing after cell 19 ("buffer:" runs on,
// the comments are longer, the directives start with blanks), or -1.
inline int CodeLevelLine(const Image& i) {
  int first = -1, last = -1;
  for (int y = 428; y < 650; ++y) {
    const auto ink = [&](int from, int to) { return DarkShare(i, kCodeTextX + from * 10, kCodeTextX + to * 10, y - 6, y + 6); };
    if (ink(0, 5) > 0.05 && ink(16, 20) > 0.05 && ink(21, 30) == 0) {
      if (first < 0) first = y;
      last = y;
    } else if (first >= 0) {
      break;
    }
  }
  return first < 0 ? -1 : (first + last) / 2;
}

// Whether CODE's cursor stands behind the line at y: its band there and
// the dark block in the cell after the line's last character (cell 20).
inline bool CodeCursorBehindLevel(const Image& i, int y) {
  const int band = CodeCursorBand(i);
  return y > 0 && band > 0 && std::abs(band - y) < 5 &&
         DarkShare(i, kCodeTextX + 20 * 10, kCodeTextX + 21 * 10, y - 6, y + 6) > 0.5;
}

// A vertical scroll bar's thumb and its trough, in one column of the screen.
struct Thumb {
  int top = -1, bottom = -1, troughTop = -1, troughBottom = -1;
  int x = -1;  // the thumb's leftmost column
  // The share of the trough above the thumb.
  double Down() const {
    return troughBottom > troughTop ? static_cast<double>(top - troughTop) / (troughBottom - troughTop) : 0.0;
  }
};

// The first vertical scroll bar's thumb (the toolkit's grey, at least 20
// pixels tall, in a light trough) between x0 and x1, with that trough.
inline Thumb VerticalThumb(const Image& i, int x0, int x1, int y0, int y1) {
  const Rgb thumb{0x7E, 0x81, 0x82}, trough{0xCE, 0xCE, 0xCE};
  const auto inBar = [&](int x, int y) { return i.Near(x, y, thumb, 8) || i.Near(x, y, trough, 8); };
  for (int x = x0; x < x1; ++x) {
    int run = 0;
    for (int y = y0; y <= y1; ++y) {
      if (y < y1 && i.Near(x, y, thumb, 8)) {
        ++run;
        continue;
      }
      if (run >= 20) {
        Thumb t{y - run, y - 1, y - run, y - 1, x};
        while (t.troughTop > y0 && inBar(x, t.troughTop - 1)) --t.troughTop;
        while (t.troughBottom < y1 - 1 && inBar(x, t.troughBottom + 1)) ++t.troughBottom;
        // A grey without a trough is the window area's background.
        if (t.troughTop < t.top || t.troughBottom > t.bottom) return t;
      }
      run = 0;
    }
  }
  return {};
}

class QorQntSession : public qorqnt_tests::QorQntFixture {
 protected:
  void SetUp() override {
    // The sample program loaded and run to a breakpoint by the start-up batch.
    // The console also goes to a log file, wherever it shows.
    Open(qorqnt_tests::SimulatorSetup(temp_, "LI \"" + temp_.File("session.log") +
                                                 "\"\nLOAD counter.elf\nSBP 800A\nG\nWAIT\nR\n"),
         UnderWindowManager());
  }
  // Whether the frames run under a window manager.
  virtual bool UnderWindowManager() const { return false; }
  // Starts QorQnt (again) and waits for its window and the start-up batch;
  // `env` ("NAME=value") replaces variables of the display's environment
  // (the search path the program runs others with, the language).
  // `args` follow the program on its command line.
  void Launch(const std::vector<std::string>& env = {}, const std::vector<std::string>& args = {}) {
    // A restart writes a new log: the earlier one is kept for the checks at the end.
    earlierLogs_ += Log();
    std::filesystem::remove(temp_.File("session.log"));
    qorqnt_ = platform::Process();  // a restart gets a new process
    std::vector<std::string> argv = {QENTRA_QORQNT_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!env.empty()) {
      argv.insert(argv.begin(), env.begin(), env.end());
      argv.insert(argv.begin(), "/usr/bin/env");
    }
    ASSERT_TRUE(StartQorQnt(argv));
    // A USER window restored with the layout shows the console instead of
    // standard output.
    const bool started = testing_gui::WaitUntil(
        [&] { return Log().find("PC") != std::string::npos || Console().find("PC") != std::string::npos; },
        kTimeoutMs);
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
  // HELP shows the box naming the manual; Return closes it and the
  // program goes on (a "? value" line answers with it).
  void HelpBoxShownAndClosed(const std::string& shot, const std::string& value) {
    auto findBox = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^Help$"}); };
    ASSERT_TRUE(Send("HELP").has_value());
    ASSERT_TRUE(testing_gui::WaitUntil(findBox, kTimeoutMs)) << Log();
    Shot(shot);
    ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^Help$", "windowfocus"}) &&
                display_->Xdotool({"key", "Return"}));
    EXPECT_TRUE(testing_gui::WaitUntil([&] { return !findBox(); }, kTimeoutMs));
    ASSERT_TRUE(Send("? " + value).has_value());
    EXPECT_TRUE(LogHas("(00" + value + ")h")) << Log();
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
    EndQorQnt();
    // The toolkit found nothing wrong in any run of the program.
    const std::string all = earlierLogs_ + Log();
    EXPECT_EQ(all.find("toolkit check failed"), std::string::npos) << all;
    KeepConsoleLog();
  }

  // The console's log file (the start-up batch opens it): all the console
  // printed, shown in a USER window or not.
  std::string Console() {
    return std::filesystem::exists(temp_.File("session.log")) ? temp_.Read("session.log") : "";
  }
  bool ConsoleHas(const std::string& text) {
    return testing_gui::WaitUntil([&] { return Console().find(text) != std::string::npos; }, kTimeoutMs);
  }
  void Shot(const std::string& name) { display_->SavePng(testing_gui::ArtefactPath(name + ".png")); }

  std::string earlierLogs_;
};

// The session under a window manager, which stacks, sizes and places the
// frames as a user's desktop does.
class ManagedSession : public QorQntSession {
 protected:
  bool UnderWindowManager() const override { return true; }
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
