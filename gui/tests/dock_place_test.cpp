#include <gtest/gtest.h>

#include "gui/dock_place.h"

namespace gui {
namespace {

TEST(DockPlace, StoredTextsComeBackAsTheyWere) {
  const DockPlace places[] = {
      {DockSide::kTop, 1, 0, 0, {}},
      {DockSide::kBottom, 0, 2, 310, {}},
      {DockSide::kLeft, kMaxDockLayer, kMaxDockRow, kMaxDockPosition, {}},
      {DockSide::kRight, 3, 1, 7, {}},
      {DockSide::kFloating, 0, 0, 0, {-40, 1200}},
  };
  for (const DockPlace& place : places) {
    const std::string text = FormatDockPlace(place);
    const auto back = ParseDockPlace(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, place) << text;
  }
  EXPECT_EQ(FormatDockPlace({DockSide::kLeft, 1, 0, 12, {}}), "left 1 0 12");
  EXPECT_EQ(FormatDockPlace({DockSide::kFloating, 0, 0, 0, {300, 200}}), "float 300 200");
}

TEST(DockPlace, DamagedTextsAreRefused) {
  const char* const texts[] = {
      "",                  // nothing stored
      "left",              // numbers missing
      "left 1 0",          // a docked place has three numbers
      "left 1 0 0 0",      // and no more
      "float 10",          // a floating one two
      "float 10 20 30",
      "sideways 1 0 0",    // no such edge
      "Left 1 0 0",        // words as written
      "top 16 0 0",        // layer, row and position beyond what a frame holds
      "top 1 16 0",
      "top 1 0 65537",
      "top -1 0 0",
      "top 1 0 x",
      "top 1 0 12abc",
      "float 2000000 0",   // far beyond any screen
      "float 0 -2000000",
      "top 1 0 99999999999999999999",
  };
  for (const char* text : texts) EXPECT_FALSE(ParseDockPlace(text).has_value()) << text;
  // Blanks between the words do not matter.
  EXPECT_TRUE(ParseDockPlace("  right  1 0  4 ").has_value());
}

TEST(DockPlace, AFloatingBarIsKeptWhereItCanBeTaken) {
  const Rect screen{0, 0, 1024, 768};
  const Size bar{200, 40};
  struct Case {
    Point saved;
    Point kept;
  };
  const Case cases[] = {
      {{100, 100}, {100, 100}},    // on the screen: unchanged
      {{5000, 300}, {992, 300}},   // right of it: 32 pixels stay on it
      {{-5000, 300}, {-168, 300}}, // left of it: 32 pixels stay on it
      {{100, -50}, {100, 0}},      // its title never goes above the top
      {{100, 5000}, {100, 736}},   // below it
  };
  for (const Case& c : cases) {
    const Point kept = KeepOnScreen(c.saved, bar, screen, 32);
    EXPECT_EQ(kept, c.kept) << c.saved.x << "," << c.saved.y;
  }
  // A screen elsewhere in the virtual desktop, and a bar smaller than what
  // must stay visible.
  EXPECT_EQ(KeepOnScreen({0, 0}, {20, 10}, {-1280, 0, 1280, 1024}, 32), (Point{-20, 0}));
}

}  // namespace
}  // namespace gui
