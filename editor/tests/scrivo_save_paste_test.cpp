// The delivered Scrivo under a private Xvfb display, driven by its keys: the
// save question shows its icon, a file opened through a symbolic link is
// saved through it, and clipboard bytes that are not all UTF-8 are pasted as
// far as they decode.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "editor/tests/scrivo_by_hand.h"
#include "platform/file.h"
#include "platform/process.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

using scrivo_by_hand::kTimeoutMs;

std::string Contents(const std::string& path) {
  std::string out, error;
  if (!platform::ReadWholeFile(path, out, &error)) return "<" + error + ">";
  return out;
}

class ScrivoKeys : public scrivo_by_hand::ScrivoByHand {
 protected:
  void TearDown() override {
    if (editor_.Running()) editor_.Terminate(15);
    editor_.Wait(kTimeoutMs);
  }
  // Starts the tool folder's editor on `path` and waits for its frame.
  void Open(const std::string& path) {
    ASSERT_TRUE(display_->Start(editor_, {Program(), path}, temp_.Path(), temp_.File("scrivo.log")));
    ASSERT_TRUE(FrameOf(std::filesystem::path(path).filename().string())) << Contents(temp_.File("scrivo.log"));
  }
  // Ctrl+S, then waits until the file on disk is no longer `before`.
  bool SaveAndWait(const std::string& file, const std::string& before) {
    return Keys({"ctrl+s"}) &&
           testing_gui::WaitUntil([&] { return Contents(file) != before; }, kTimeoutMs);
  }

  platform::Process editor_;
  std::vector<std::string> windows_;
};

// Pixels of `image` inside `r` (less `top` and `bottom` rows) for which
// `counts` holds.
int PixelsWhere(const testing_gui::Image& image, const testing_gui::ScreenRect& r, int top, int bottom,
                const std::function<bool(testing_gui::Rgb)>& counts) {
  int n = 0;
  for (int y = std::max(r.y + top, 0); y < std::min(r.y + r.height - bottom, image.height); ++y)
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, image.width); ++x)
      n += counts(image.At(x, y)) ? 1 : 0;
  return n;
}

// The delivered program's question before a change is dropped shows the
// warning icon beside its text: a new file, typed into, closed by Alt+F4.
TEST_F(ScrivoKeys, TheSaveQuestionShowsItsIcon) {
  ASSERT_TRUE(display_->Start(editor_, {Program()}, temp_.Path(), temp_.File("scrivo.log")));
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return !(windows_ = display_->ShownWindowsOfProcess(editor_.Pid())).empty(); }, kTimeoutMs))
      << Contents(temp_.File("scrivo.log"));
  window_ = windows_.front();
  // Typed until the text shows: more dark pixels in the window than the
  // caret makes (keys sent before the view takes them are lost).
  const auto dark = [](testing_gui::Rgb c) { return c.r + c.g + c.b < 200; };
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] {
        const std::optional<testing_gui::ScreenRect> frame = display_->FrameRect(windows_.front());
        testing_gui::Image before;
        if (!frame || !display_->Grab(before) || !Keys({"a", "b", "c", "d", "e", "f"})) return false;
        const int base = PixelsWhere(before, *frame, 0, 0, dark);
        return display_->WaitFor(
            [&](const testing_gui::Image& i) { return PixelsWhere(i, *frame, 0, 0, dark) > base + 80; }, 3000);
      },
      kTimeoutMs));
  // Alt+F4 until the question is up (a close that came too early is asked again).
  std::vector<std::string> boxes;
  const auto asked = [&] {
    return !(boxes = display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG")).empty();
  };
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return asked() || (Keys({"alt+F4"}) && testing_gui::WaitUntil(asked, 3000)); }, kTimeoutMs))
      << Contents(temp_.File("scrivo.log"));
  const std::optional<testing_gui::ScreenRect> box = display_->FrameRect(boxes.front());
  ASSERT_TRUE(box.has_value());
  // Coloured pixels in the box between its title bar and its buttons: the
  // icon (the text and the box itself are grey).
  const auto coloured = [](testing_gui::Rgb c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 80;
  };
  EXPECT_TRUE(display_->WaitFor(
      [&](const testing_gui::Image& i) { return PixelsWhere(i, *box, 20, 40, coloured) > 100; }, kTimeoutMs))
      << box->x << "," << box->y << " " << box->width << "x" << box->height;
  Shot("scrivo-save-question");
  // Escape is the question's Cancel: the editor and its text stay.
  ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", boxes.front(), "key", "Escape"}));
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG").empty(); }, kTimeoutMs));
  EXPECT_TRUE(editor_.Running());
}

// The link stays a link and the file it names gets the text, its temporary
// file made beside it (the link's folder is left as it was).
TEST_F(ScrivoKeys, SavingALinkWritesThroughIt) {
  const std::string real = temp_.Write("real/newmod.S", "        nop\n");
  std::filesystem::create_directories(temp_.File("work"));
  const std::string link = temp_.File("work/newmod.S");
  ASSERT_EQ(::symlink("../real/newmod.S", link.c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(Open(link));
  ASSERT_EQ(CopiedLine(), "nop");
  ASSERT_TRUE(Keys({"ctrl+Home"}));
  ASSERT_TRUE(Type("; edited"));
  ASSERT_TRUE(SaveAndWait(real, "        nop\n")) << Contents(real);
  Shot("scrivo-link-saved");
  EXPECT_EQ(Contents(real), "; edited        nop\n");
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " is no longer a link";
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(temp_.File("work"))) ++entries;
  EXPECT_EQ(entries, 1u);
  // Saved: nothing is left to ask about.
  ASSERT_NO_FATAL_FAILURE(ClosesUnasked());
}

// Clipboard text with bytes that are not UTF-8 (and a NUL) pasted over the
// whole text: what decodes replaces it; nothing is lost to a paste that
// could not be read.
TEST_F(ScrivoKeys, PastingUndecodableBytesPastesWhatDecodes) {
  const std::string file = temp_.Write("paste.S", "        mov     r0, #1\n");
  ASSERT_NO_FATAL_FAILURE(Open(file));
  ASSERT_EQ(CopiedLine(), "mov     r0, #1");
  platform::ProcessOptions copy;
  copy.argv = {"sh", "-c",
               "printf 'A\\377\\376\\300\\200B\\000C' | "
               "exec xclip -quiet -selection clipboard -t UTF8_STRING -i"};
  copy.env = display_->Environment();
  copy.in = copy.out = copy.err = platform::StreamMode::kNull;
  platform::Process owner;
  std::string error;
  ASSERT_TRUE(owner.Start(copy, &error)) << error;
  // The Paste key works once the editor has heard of the clipboard's new
  // owner: pasted and saved again until the file changed (a save of the
  // editor started alone writes the text as it is).
  const bool pasted = testing_gui::WaitUntil(
      [&] { return Keys({"ctrl+a", "ctrl+v"}) && SaveAndWait(file, "        mov     r0, #1\n"); }, kTimeoutMs);
  Shot("scrivo-undecodable-pasted");
  ASSERT_TRUE(pasted) << "the paste changed nothing";
  EXPECT_EQ(Contents(file), "ABC") << Contents(temp_.File("scrivo.log"));
  owner.Terminate(15);
  owner.Wait(kTimeoutMs);
}

}  // namespace
