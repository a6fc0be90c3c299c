// The delivered Scrivo of the tool folder as its user drives it: on a
// private X display of 1280 x 1024 under a window manager (openbox), every
// step a key or a click sent through XTest with xdotool, and what a test
// checks read from the screen (pixels, window titles and geometry from the X
// server), the clipboard after the user's own copy keys, and the files on
// disk. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/gui/by_hand.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace scrivo_by_hand {

inline constexpr int kTimeoutMs = 30000;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The colours the editor draws its text in: the instruction set's words
// (and C's), the directives, comments, literals and everything else.
inline constexpr testing_gui::Rgb kPlainInk{0, 0, 0}, kInstructionInk{0x00, 0x00, 0xC0}, kWordInk{0x80, 0x00, 0x80},
                                  kCommentInk{0x00, 0x80, 0x00}, kLiteralInk{0xA0, 0x30, 0x00};
// The background of selected text.
inline constexpr testing_gui::Rgb kSelection{0xC0, 0xC0, 0xC0};

// Pixels of `image` inside `r` near `colour`.
inline int PixelsNear(const testing_gui::Image& image, const testing_gui::ScreenRect& r, testing_gui::Rgb colour,
                      int tolerance = 40) {
  int n = 0;
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, image.height); ++y)
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, image.width); ++x)
      n += image.Near(x, y, colour, tolerance) ? 1 : 0;
  return n;
}

// The rectangle around the runs of at least 8 pixels of `colour` (exactly)
// in the rows of `r`: a selection's background, which no line, frame or
// glyph of the theme has.
inline std::optional<testing_gui::ScreenRect> BoundsOf(const testing_gui::Image& image,
                                                       const testing_gui::ScreenRect& r, testing_gui::Rgb colour) {
  int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, image.height); ++y) {
    const int end = std::min(r.x + r.width, image.width);
    for (int x = std::max(r.x, 0); x < end;) {
      int run = x;
      while (run < end && image.At(run, y) == colour) ++run;
      if (run - x >= 8) {
        left = std::min(left, x), right = std::max(right, run - 1);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
      x = run + 1;
    }
  }
  if (left == INT_MAX) return std::nullopt;
  return testing_gui::ScreenRect{left, top, right - left + 1, bottom - top + 1};
}

class ScrivoByHand : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path(), 1280, 1024);
    ASSERT_TRUE(display_->Ok()) << display_->Error();
    ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
  }

  // The tool folder's own program.
  static std::string Program() { return std::string(QENTRA_BUILT_SUITE) + "/Scrivo"; }
  // The editor's frame, once a shown window's title matches `pattern`: the
  // window the keys go to from then on.
  bool FrameShown(const std::string& pattern) {
    window_ = testing_gui::ShownWindow(*display_, pattern, kTimeoutMs);
    return !window_.empty();
  }
  // The frame of the file named `name`.
  bool FrameOf(const std::string& name) { return FrameShown("^" + testing_gui::TitlePattern(name) + " - Scrivo$"); }
  bool Keys(const std::vector<std::string>& keys) { return testing_gui::KeysIn(*display_, window_, keys); }
  // A text typed key by key into the frame.
  bool Type(const std::string& text) {
    return display_->Xdotool({"windowactivate", "--sync", window_}) &&
           display_->Xdotool({"type", "--delay", "60", text});
  }
  // What the keys `keys` copy.
  std::string Copied(const std::vector<std::string>& keys) {
    return testing_gui::CopiedBy(*display_, window_, keys, kEmptied, kTimeoutMs);
  }
  // The caret's line from its first character that is no blank, as the
  // user copies it (it stays selected).
  std::string CopiedLine() { return Copied({"End", "shift+Home", "ctrl+c"}); }
  // The whole text copied, its line ends as line feeds (the clipboard's
  // carriage returns left out).
  std::string CopiedText() {
    std::string text = Copied({"ctrl+a", "ctrl+c"});
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  }
  // A box of the editor (its title the program's name), once one is shown.
  std::string Box() { return testing_gui::ShownWindow(*display_, "^Scrivo$", kTimeoutMs); }
  // The question in the box shown next, the buttons it offers ("[yes/no]"
  // or "[yes/no/cancel]") after it, and the box's window.
  std::string Question(std::string* box) {
    const std::string id = Box();
    if (id.empty()) return "(no box)";
    *box = id;
    // The keyboard moved on to the text (off the default button); the
    // buttons counted once the box takes keys, laid out.
    const std::string text = testing_gui::CopiedBy(*display_, id, {"Tab", "ctrl+a", "ctrl+c"}, kEmptied, kTimeoutMs);
    std::optional<int> buttons;
    testing_gui::WaitUntil([&] { return (buttons = testing_gui::MessageBoxButtons(*display_, id)).has_value(); },
                           kTimeoutMs);
    return text + (buttons == 3 ? " [yes/no/cancel]" : buttons == 2 ? " [yes/no]" : buttons == 1 ? " [ok]" : " [?]");
  }
  // A click on the button `answer` of the box `box`; the box then goes.
  void Answer(const std::string& box, const std::string& answer) {
    std::optional<int> buttons;
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] { return (buttons = testing_gui::MessageBoxButtons(*display_, box)).has_value(); }, kTimeoutMs));
    ASSERT_TRUE(testing_gui::ClickMessageBoxButton(*display_, box, *buttons, answer)) << answer;
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return !display_->FrameRect(box).has_value(); }, kTimeoutMs))
        << "the box stayed after " << answer;
  }
  // The question of the box shown next, answered by a click on `answer`.
  std::string AskedAndAnswered(const std::string& answer) {
    std::string box;
    const std::string asked = Question(&box);
    if (!box.empty()) Answer(box, answer);
    return asked;
  }
  // Alt+F4 in the frame: it goes without a question, as nothing is left
  // unsaved.
  void ClosesUnasked() {
    ASSERT_TRUE(Keys({"alt+F4"}));
    bool asked = false;
    ASSERT_TRUE(testing_gui::WaitUntil([&] {
      asked = !display_->ShownWindowsNamed("^Scrivo$").empty();
      return asked || !display_->FrameRect(window_).has_value();
    }, kTimeoutMs)) << "the frame stayed";
    EXPECT_FALSE(asked) << "a question came on closing";
  }
  // The rectangle around the selection's background in the frame, once
  // one at least `width` pixels wide is drawn.
  std::optional<testing_gui::ScreenRect> Selection(int width) {
    std::optional<testing_gui::ScreenRect> found;
    display_->WaitFor([&](const testing_gui::Image& image) {
      const std::optional<testing_gui::ScreenRect> frame = display_->FrameRect(window_);
      // Left of the view's scroll bar.
      found = frame ? BoundsOf(image, {frame->x, frame->y, frame->width - 30, frame->height}, kSelection)
                    : std::nullopt;
      return found && found->width >= width;
    }, kTimeoutMs);
    return found && found->width >= width ? found : std::nullopt;
  }
  void Shot(const std::string& name) { display_->SavePng(testing_gui::ArtefactPath(name + ".png")); }

  static constexpr const char* kEmptied = "(emptied by the test)";
  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  std::string window_;
};

}  // namespace scrivo_by_hand
