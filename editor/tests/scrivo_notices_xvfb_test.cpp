// The delivered Scrivo under a private display with a window manager,
// driven by its keys and judged by the screen, the boxes' text as the user
// copies it and the files: the read-only notice names the true offset at
// every save, a text saved under an assembler name is coloured as one, and
// the print preview takes the keyboard and closes on Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/process.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

constexpr int kTimeoutMs = 30000;
constexpr const char* kDialog = "_NET_WM_WINDOW_TYPE_DIALOG";
constexpr const char* kEmptied = "(emptied by the test)";

std::string Contents(const std::string& path) {
  std::string out, error;
  if (!platform::ReadWholeFile(path, out, &error)) return "<" + error + ">";
  return out;
}

class ScrivoNotices : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path(), 1280, 1024);
    ASSERT_TRUE(display_->Ok()) << display_->Error();
    ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
  }
  void TearDown() override {
    if (editor_->Running()) editor_->Terminate(15);
    editor_->Wait(kTimeoutMs);
  }
  // The delivered editor started on `args`; its frame once shown.
  void Start(const std::vector<std::string>& args) {
    std::vector<std::string> argv{std::string(QENTRA_BUILT_SUITE) + "/Scrivo"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(display_->Start(*editor_, argv, temp_.Path(), temp_.File("scrivo.log")));
    ASSERT_TRUE(testing_gui::WaitUntil([&] {
      const std::vector<std::string> boxes = display_->ShownWindowsOfType(kDialog);
      for (const std::string& id : display_->ShownWindowsOfProcess(editor_->Pid()))
        if (frame_.empty() && std::find(boxes.begin(), boxes.end(), id) == boxes.end()) frame_ = id;
      return !frame_.empty();
    }, kTimeoutMs)) << Contents(temp_.File("scrivo.log"));
  }
  bool Keys(const std::string& id, const std::vector<std::string>& keys) {
    std::vector<std::string> args{"windowactivate", "--sync", id, "key", "--delay", "60"};
    args.insert(args.end(), keys.begin(), keys.end());
    return display_->Xdotool(args);
  }
  // The box shown next (empty when none comes).
  std::string Box() {
    std::vector<std::string> boxes;
    testing_gui::WaitUntil([&] { return !(boxes = display_->ShownWindowsOfType(kDialog)).empty(); }, kTimeoutMs);
    return boxes.empty() ? std::string() : boxes.back();
  }
  bool BoxGone() {
    return testing_gui::WaitUntil([&] { return display_->ShownWindowsOfType(kDialog).empty(); }, kTimeoutMs);
  }
  // The text of the box `id` as the user copies it: the keyboard moved on
  // to the text, all of it selected and copied.
  std::string BoxText(const std::string& id) {
    std::string copied;
    testing_gui::WaitUntil([&] {
      display_->SetClipboard(kEmptied);
      if (!Keys(id, {"Tab", "ctrl+a", "ctrl+c"})) return false;
      return testing_gui::WaitUntil([&] { return (copied = display_->Clipboard()) != kEmptied; }, 3000);
    }, kTimeoutMs);
    return copied;
  }
  // Pixels of the colour `c` in the editor's frame.
  int PixelsOf(const testing_gui::Image& image, testing_gui::Rgb c) {
    const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(frame_);
    if (!r) return 0;
    int n = 0;
    for (int y = std::max(r->y, 0); y < std::min(r->y + r->height, image.height); ++y)
      for (int x = std::max(r->x, 0); x < std::min(r->x + r->width, image.width); ++x)
        n += image.Near(x, y, c, 40) ? 1 : 0;
    return n;
  }
  // `text` typed until the editor shows it: `shown` holds on the screen
  // (keys sent before the view takes them are lost).
  bool TypeUntil(const std::string& text, const std::function<bool(const testing_gui::Image&)>& shown) {
    return testing_gui::WaitUntil([&] {
      if (!Keys(frame_, {"ctrl+a", "BackSpace"}) ||
          !display_->Xdotool({"type", "--delay", "60", text}))
        return false;
      return display_->WaitFor(shown, 3000);
    }, kTimeoutMs);
  }
  void Shot(const std::string& name) { display_->SavePng(testing_gui::ArtefactPath(name + ".png")); }

  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  std::unique_ptr<platform::Process> editor_ = std::make_unique<platform::Process>();
  std::string frame_;
};

// A file with a byte that is no UTF-8 at offset 16 opens read-only with a
// notice naming that offset; Ctrl+S after a key names the same offset and
// leaves the file as it was. The same holds for a file with a line too long
// for the editing control, which opens in the editor's own view.
TEST_F(ScrivoNotices, TheReadOnlyNoticeNamesTheOffsetAtEverySave) {
  const std::string head = "line1\r\nline2 caf\xe9\r\n";
  for (const std::string& bytes : {head + "line3\r\n", head + std::string(4200000, 'a') + "\r\n"}) {
    SCOPED_TRACE(bytes.size());
    const std::string file = temp_.Write("latin1 crlf.S", bytes);
    ASSERT_NO_FATAL_FAILURE(Start({file}));
    std::string box = Box();
    ASSERT_FALSE(box.empty());
    std::string text = BoxText(box);
    EXPECT_NE(text.find("(the first at offset 16)"), std::string::npos) << text;
    ASSERT_TRUE(Keys(box, {"Escape"}));
    ASSERT_TRUE(BoxGone());
    ASSERT_TRUE(Keys(frame_, {"x", "ctrl+s"}));
    box = Box();
    ASSERT_FALSE(box.empty());
    Shot("scrivo-notice-on-save");
    text = BoxText(box);
    EXPECT_NE(text.find("(the first at offset 16)"), std::string::npos) << text;
    ASSERT_TRUE(Keys(box, {"Escape"}));
    EXPECT_TRUE(BoxGone());
    EXPECT_EQ(Contents(file), bytes);
    editor_->Terminate(15);
    ASSERT_TRUE(editor_->Wait(kTimeoutMs).has_value());
    editor_ = std::make_unique<platform::Process>();
    frame_.clear();
  }
}

// A new text typed as assembler, then saved under a .S name through File >
// Save As: its comment shows in the comment colour at once.
TEST_F(ScrivoNotices, TextSavedUnderAnAssemblerNameIsColoured) {
  ASSERT_NO_FATAL_FAILURE(Start({}));
  constexpr testing_gui::Rgb kCommentGreen{0x00, 0x80, 0x00};
  testing_gui::Image empty;
  ASSERT_TRUE(display_->Grab(empty));
  const int base = PixelsOf(empty, {0, 0, 0});
  ASSERT_TRUE(TypeUntil("// Fw driver", [&](const testing_gui::Image& i) {
    return PixelsOf(i, {0, 0, 0}) > base + 80;
  }));
  testing_gui::Image before;
  ASSERT_TRUE(display_->Grab(before));
  EXPECT_LT(PixelsOf(before, kCommentGreen), 20);  // plain text: black
  const std::string file = temp_.File("drv.S");
  ASSERT_TRUE(Keys(frame_, {"alt+f", "a"}));
  const std::string dialog = Box();
  ASSERT_FALSE(dialog.empty());
  ASSERT_TRUE(Keys(dialog, {"ctrl+a"}));
  ASSERT_TRUE(display_->Xdotool({"type", "--delay", "60", file}));
  ASSERT_TRUE(Keys(dialog, {"Return"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return Contents(file) == "// Fw driver"; }, kTimeoutMs))
      << Contents(file);
  EXPECT_TRUE(display_->WaitFor(
      [&](const testing_gui::Image& i) { return PixelsOf(i, kCommentGreen) > 100; }, kTimeoutMs));
  Shot("scrivo-saved-as-assembler");
}

// File > Print Preview opens a frame that has the keyboard: Escape, sent
// to whatever has it, closes the preview and leaves the editor.
TEST_F(ScrivoNotices, ThePrintPreviewClosesOnEscape) {
  const std::string file = temp_.Write("short.S", "\tnop\n");
  ASSERT_NO_FATAL_FAILURE(Start({file}));
  const std::vector<std::string> before = display_->ShownWindowsOfProcess(editor_->Pid());
  std::string preview;
  ASSERT_TRUE(testing_gui::WaitUntil([&] {
    if (!Keys(frame_, {"alt+f", "v"})) return false;
    return testing_gui::WaitUntil([&] {
      for (const std::string& id : display_->ShownWindowsOfProcess(editor_->Pid()))
        if (std::find(before.begin(), before.end(), id) == before.end()) preview = id;
      return !preview.empty();
    }, 5000);
  }, kTimeoutMs));
  Shot("scrivo-preview");
  // Escape to the window that has the keyboard, once the preview has it.
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    display_->Xdotool({"key", "Escape"});
    return testing_gui::WaitUntil([&] {
      const std::vector<std::string> shown = display_->ShownWindowsOfProcess(editor_->Pid());
      return std::find(shown.begin(), shown.end(), preview) == shown.end();
    }, 2000);
  }, kTimeoutMs));
  EXPECT_TRUE(editor_->Running());
}

}  // namespace
