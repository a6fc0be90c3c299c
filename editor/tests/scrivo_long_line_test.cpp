// The delivered Scrivo on a file with a line of megabytes, driven by its
// keys and the mouse under a private Xvfb display with a window manager:
// the line's text shows, End and typing edit its end, Ctrl+Z undoes what
// was typed, a drag selects for Copy and Cut, Paste puts the clipboard's
// text in, and Ctrl+S writes the file byte for byte, line endings as they
// were.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "editor/core/long_line_text.h"
#include "platform/file.h"
#include "platform/process.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

constexpr int kTimeoutMs = 60000;

std::string Contents(const std::string& path) {
  std::string out, error;
  if (!platform::ReadWholeFile(path, out, &error)) return "<" + error + ">";
  return out;
}

bool IsInk(testing_gui::Rgb c) { return c.r + c.g + c.b < 450; }

// Ink (text of any colour) in row `y` near the window's right edge: the
// menus, the tool bar's labels and the panes end further left, so only a
// row of text that runs across the whole window reaches there.
int InkAtTheRight(const testing_gui::Image& image, const testing_gui::ScreenRect& r, int y) {
  int n = 0;
  for (int x = std::max(r.x + r.width * 88 / 100, 0); x < std::min(r.x + r.width - 30, image.width); ++x)
    n += IsInk(image.At(x, y)) ? 1 : 0;
  return n;
}

// The same below the window's title bar and above its status bar.
int TextPixels(const testing_gui::Image& image, const testing_gui::ScreenRect& r) {
  int n = 0;
  for (int y = std::max(r.y + r.height / 10, 0); y < std::min(r.y + r.height * 85 / 100, image.height); ++y)
    n += InkAtTheRight(image, r, y);
  return n;
}

// One line past the size the toolkit's control is given, its first rows of
// words filling the window.
std::string LongLine(const std::string& head) {
  std::string line = head;
  while (line.size() <= editor::kLongLineBytes + 1000) line += "mov\tr3, #0x" + std::to_string(line.size() % 9973) + " ; ";
  return line;
}

class ScrivoLongLine : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path());
    ASSERT_TRUE(display_->Ok()) << display_->Error();
    ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
  }
  void TearDown() override {
    if (editor_.Running()) editor_.Terminate(15);
    editor_.Wait(kTimeoutMs);
  }
  // The delivered program on `path`, until its window shows the text.
  void Open(const std::string& path, const std::string& title) {
    ASSERT_TRUE(display_->Start(editor_, {std::string(QENTRA_BUILT_SUITE) + "/Scrivo", path}, temp_.Path(),
                                temp_.File("scrivo.log")));
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] { return !(windows_ = display_->ShownWindowsNamed(title)).empty(); }, kTimeoutMs))
        << Contents(temp_.File("scrivo.log"));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return (frame_ = display_->FrameRect(windows_.front())).has_value(); },
                                       kTimeoutMs));
    testing_gui::Image shown;
    ASSERT_TRUE(ShowsText(&shown)) << TextPixels(shown, *frame_);
  }
  // The window manager may move the frame after it first shows: where it
  // is is asked again at each look.
  bool ShowsText(testing_gui::Image* last = nullptr) {
    return display_->WaitFor([&](const testing_gui::Image& i) {
      if (const auto now = display_->FrameRect(windows_.front())) frame_ = now;
      return TextPixels(i, *frame_) > 60;
    }, kTimeoutMs, last);
  }
  bool Keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"windowfocus", "--sync", windows_.front(), "key", "--delay", "50"};
    args.insert(args.end(), names.begin(), names.end());
    return display_->Xdotool(args);
  }
  bool FileBecomes(const std::string& path, const std::string& expected) {
    return testing_gui::WaitUntil([&] { return Contents(path) == expected; }, kTimeoutMs);
  }
  void Shot(const std::string& name) { display_->SavePng(testing_gui::ArtefactPath(name + ".png")); }

  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  platform::Process editor_;
  std::vector<std::string> windows_;
  std::optional<testing_gui::ScreenRect> frame_;
};

TEST_F(ScrivoLongLine, EndTypingUndoAndSaveOnALineOfMegabytes) {
  const std::string line = LongLine("");
  const std::string path = temp_.Write("line.S", line);
  Open(path, "line.S - Scrivo");
  Shot("scrivo-long-line-start");
  // Typed at the end, a letter rubbed out; at the start a letter typed and
  // undone again.
  ASSERT_TRUE(Keys({"End", "x", "BackSpace", "y", "z", "Home", "q", "ctrl+z", "ctrl+s"}));
  EXPECT_TRUE(FileBecomes(path, line + "yz")) << Contents(path).size() << " bytes";
  // The text is still on the screen, and the editor runs.
  EXPECT_TRUE(ShowsText());
  Shot("scrivo-long-line-saved");
  EXPECT_TRUE(editor_.Running());
}

// A drag over the line's first characters selects them for Copy and Cut;
// the next line, in CR LF as the file has it, is typed into, and the
// clipboard's text pasted at the end.
TEST_F(ScrivoLongLine, MouseSelectionCopyCutAndPaste) {
  const std::string line = LongLine("ABCDEFGHIJKLMNOPQRSTUVWXYZ ");
  const std::string text = line + "\r\nsecond\r\n";
  const std::string path = temp_.Write("two.S", text);
  Open(path, "two.S - Scrivo");
  // The first row with text at the right edge is the line's row; from
  // before its first character some hundred pixels on, dragged, then copied.
  // The window manager may still move the frame after it first shows, so a
  // drag that chose nothing is made again where the frame now is.
  std::string copied;
  ASSERT_TRUE(testing_gui::WaitUntil([&] {
    frame_ = display_->FrameRect(windows_.front());
    testing_gui::Image image;
    if (!frame_ || !display_->Grab(image)) return false;
    const testing_gui::ScreenRect& f = *frame_;
    int row = -1;
    for (int y = std::max(f.y + f.height / 10, 0); y < std::min(f.y + f.height, image.height) && row < 0; ++y)
      if (InkAtTheRight(image, f, y) > 0) row = y + 3;
    if (row < 0) return false;
    display_->SetClipboard("nothing chosen yet");
    if (!display_->Xdotool({"mousemove", std::to_string(f.x + 2), std::to_string(row), "mousedown", "1",
                            "mousemove", std::to_string(f.x + 60), std::to_string(row), "mousemove",
                            std::to_string(f.x + 102), std::to_string(row), "mouseup", "1"}) ||
        !Keys({"ctrl+c"}))
      return false;
    return testing_gui::WaitUntil([&] {
      copied = display_->Clipboard();
      return !copied.empty() && copied != "nothing chosen yet";
    }, 5000);
  }, 3 * kTimeoutMs));
  EXPECT_GE(copied.size(), 5u);
  EXPECT_LE(copied.size(), 20u);
  ASSERT_EQ(copied, line.substr(0, copied.size()));
  Shot("scrivo-long-line-selected");

  ASSERT_TRUE(Keys({"ctrl+x", "ctrl+s"}));
  const std::string cut = text.substr(copied.size());
  ASSERT_TRUE(FileBecomes(path, cut)) << Contents(path).substr(0, 40);
  display_->SetClipboard("pasted");
  ASSERT_TRUE(Keys({"Down", "End", "exclam", "ctrl+End", "ctrl+v", "ctrl+s"}));
  EXPECT_TRUE(FileBecomes(path, line.substr(copied.size()) + "\r\nsecond!\r\npasted"))
      << Contents(path).substr(line.size() - copied.size());
  Shot("scrivo-long-line-pasted");
}

}  // namespace
