// The delivered IDE on a screen smaller than what it is asked to show: a
// failure box naming a very long path, and a frame placement stored on a
// larger monitor. Driven and judged as the user sees them: the window's
// rectangle on the screen, the text the user copies out of the box.
#include <gtest/gtest.h>

#include <string>

#include "ide/app/tests/ide_by_hand.h"
#include "platform/frame_placement.h"
#include "platform/ini.h"

namespace ide_by_hand {
namespace {

bool OnTheScreen(const testing_gui::ScreenRect& r, int width, int height) {
  return r.x >= 0 && r.y >= 0 && r.x + r.width <= width && r.y + r.height <= height;
}

std::string Described(const std::optional<testing_gui::ScreenRect>& r) {
  return r ? std::to_string(r->x) + "," + std::to_string(r->y) + " " + std::to_string(r->width) + "x" +
                 std::to_string(r->height)
           : "no window";
}

using IdeScreenFit = IdeHands;

// A project file in folders whose names have no blank, opened from the
// command line, is no project: the failure box names its whole path, yet
// stays on the screen with its button, and the user can copy the path out.
TEST_F(IdeScreenFit, AFailureBoxNamingALongPathStaysOnTheScreen) {
  std::string folder = "projects";
  for (const char c : {'a', 'b', 'c'}) folder += "/" + std::string(200, c);
  const std::string path = temp_.File(folder + "/bad.zpx");
  temp_.Write(folder + "/bad.zpx", std::string("\x01\x00\x02 not a project", 16));
  ASSERT_NO_FATAL_FAILURE(StartIdeWith({path}));
  const std::string box = Box();
  ASSERT_FALSE(box.empty());
  std::optional<testing_gui::ScreenRect> r;
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    return (r = display_->FrameRect(box)) && OnTheScreen(*r, display_->Width(), display_->Height());
  }, kTimeoutMs)) << Described(r);
  Shot("long-path-box");
  const std::string text = BoxText(box);
  EXPECT_NE(text.find(path), std::string::npos) << text;
  EXPECT_NE(text.find("not a project file (binary data)"), std::string::npos) << text;
  // Escape takes it, as it takes the toolkit's box; the frame stays.
  ASSERT_TRUE(Keys(box, {"Escape"}));
  EXPECT_TRUE(BoxGone());
  EXPECT_FALSE(display_->ShownWindowsNamed("IDE for Qentra$").empty());
}

// A placement stored on a monitor larger than this screen opens the frame
// within the screen's work area, its title buttons and status bar shown; a
// placement that fits keeps its place (the session tests).
TEST_F(IdeScreenFit, APlacementLargerThanTheScreenIsFittedIntoIt) {
  platform::FramePlacement placement;
  placement.show = platform::kShowPlain;
  placement.normal = {2, 40, 4552, 2623};
  ASSERT_TRUE(platform::IniWriteString(Ini(), "DIVAR_IDE", "FrameStatus", placement.ToHex()));
  ASSERT_NO_FATAL_FAILURE(StartIde());
  std::optional<testing_gui::ScreenRect> r;
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    const std::vector<std::string> ids = display_->ShownWindowsNamed("IDE for Qentra$");
    return !ids.empty() && (r = display_->FrameRect(ids.front())) && r->width > 320 &&
           OnTheScreen(*r, display_->Width(), display_->Height());
  }, kTimeoutMs)) << Described(r);
  Shot("large-placement");
}

}  // namespace
}  // namespace ide_by_hand
