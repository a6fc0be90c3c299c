/*
 * Checks the arithmetic that turns stored or wanted frame coordinates into a rectangle the user
 * can reach, on plain numbers and without opening a window. Stored frames are four edges, and
 * bringing one back onto the screen moves single edges, so its size may change; the frames shown
 * are an origin and a size. The tables carry a text that names the failing case. The placing of a
 * first frame is held to general rules as well as to exact rectangles.
 */
#include "gui/frame_placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace gui {
namespace {

// The left and top edges stop at the screen's size less the icon's, 1024 - 32 = 992 and 768 - 32 =
// 736; the right and bottom edges stop at 32. Only the edge past its limit moves, the opposite one
// stays.
TEST(FramePlacement, OffScreenEdgesComeBackAnIconsWidthInside) {
  const Rect screen{0, 0, 1024, 768};
  const Size icon{32, 32};
  struct Case {
    const char* what;
    FrameEdges stored, shown;
  } cases[] = {
      {"inside", {10, 20, 810, 620}, {10, 20, 810, 620}},
      {"right of the screen", {2000, 20, 2600, 500}, {992, 20, 2600, 500}},
      {"below the screen", {10, 900, 600, 1300}, {10, 736, 600, 1300}},
      {"left of the screen", {-900, 20, -100, 500}, {-900, 20, 32, 500}},
      {"above the screen", {10, -700, 600, -10}, {10, -700, 600, 32}},
      {"exactly at the limit", {991, 735, 1200, 900}, {991, 735, 1200, 900}},
  };
  for (const Case& c : cases) EXPECT_EQ(ClampToScreen(c.stored, screen, icon), c.shown) << c.what;

  // A second monitor left of the first widens the virtual screen.
  EXPECT_EQ(ClampToScreen({-900, 20, -100, 500}, Rect{-1280, 0, 2304, 1024}, icon),
            (FrameEdges{-900, 20, -100, 500}));
}

TEST(FramePlacement, SwappedOrHugeEdgesStillMakeAWindow) {
  EXPECT_EQ(FrameRectOf({10, 20, 810, 620}, {200, 150}), (Rect{10, 20, 800, 600}));
  // The width comes to 10 - 810 = -800, so the minimum size applies. The origin stays at the first
  // two numbers; the edges are not swapped back.
  EXPECT_EQ(FrameRectOf({810, 620, 10, 20}, {200, 150}), (Rect{810, 620, 200, 150}));
  // INT32_MAX - INT32_MIN does not fit into a signed 32-bit int, so the width needs wider
  // arithmetic before it is capped at 65536. The height of 10 is raised to the minimum.
  EXPECT_EQ(FrameRectOf({INT32_MIN, 0, INT32_MAX, 10}, {200, 150}), (Rect{INT32_MIN, 0, 1 << 16, 150}));
}

// A stored frame keeps its place (an icon's size at least on the screen);
// one larger than the work area, stored on a larger monitor, is fitted into
// it in the direction it is too large.
TEST(FramePlacement, ARestoredFrameLargerThanTheWorkAreaIsFittedIntoIt) {
  // The area is 24 pixels lower than the screen, so an expected height of 1000 shows that the
  // fitting goes by the area.
  const Rect screen{0, 0, 1280, 1024}, area{0, 0, 1280, 1000};
  const Size icon{32, 32}, minimum{320, 240};
  struct Case {
    const char* what;
    FrameEdges stored;
    Rect shown;
  } cases[] = {
      {"fits", {10, 20, 810, 620}, {10, 20, 800, 600}},
      {"fits, partly off the screen", {900, 700, 1700, 1300}, {900, 700, 800, 600}},
      {"off the screen, fits", {2000, 20, 2600, 500}, {1248, 20, 1352, 480}},
      {"from a larger monitor", {2, 40, 4552, 2623}, {0, 0, 1280, 1000}},
      {"too tall only", {100, 40, 900, 1400}, {100, 0, 800, 1000}},
      {"too wide only", {-100, 40, 1500, 600}, {0, 40, 1280, 560}},
  };
  // Too large is judged by the stored size: 2000 to 2600 is 600 wide and fits, so the 2600 - 1248
  // = 1352 left after clamping stays, though wider than the area.
  for (const Case& c : cases)
    EXPECT_EQ(RestoredRect(c.stored, screen, area, icon, minimum), c.shown) << c.what;
}

// A frame that sticks out is moved before it is shrunk: 500 + 800 passes 1024, so x becomes 1024 -
// 800 = 224. The minimum wins over the area, so 160 by 120 still gives 200 by 150.
TEST(FramePlacement, AFirstFrameIsFittedIntoTheWorkArea) {
  const Size minimum{200, 150};
  struct Case {
    const char* what;
    Rect wanted, area, shown;
  } cases[] = {
      {"fits", {0, 0, 800, 600}, {0, 0, 1024, 768}, {0, 0, 800, 600}},
      {"larger than a small screen", {0, 0, 800, 600}, {0, 0, 640, 480}, {0, 0, 640, 480}},
      {"too wide only", {0, 0, 980, 400}, {0, 0, 640, 480}, {0, 0, 640, 400}},
      {"below a panel at the top", {0, 0, 800, 600}, {0, 30, 1024, 738}, {0, 30, 800, 600}},
      {"sticking out right and below", {500, 400, 800, 600}, {0, 0, 1024, 768}, {224, 168, 800, 600}},
      {"on a second monitor", {1100, 10, 800, 600}, {1024, 0, 1280, 1024}, {1100, 10, 800, 600}},
      {"area below the minimum", {0, 0, 800, 600}, {0, 0, 160, 120}, {0, 0, 200, 150}},
  };
  for (const Case& c : cases) EXPECT_EQ(FitInWorkArea(c.wanted, c.area, minimum), c.shown) << c.what;
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

// A first frame with nothing stored: beside the frames on the screen where
// there is room, else where it covers the least of them, never wholly over
// or inside one, always on the work area.
TEST(DefaultFramePlace, AvoidsTheFramesOnTheScreen) {
  struct Case {
    const char* what;
    Size size;
    Rect area;
    std::vector<Rect> others;
    Rect placed;
  };
  const Rect screen{0, 0, 1280, 1024};
  // For the third frame, the bottom left spot covers 640 * 181 + 360 * 480 = 288640 pixels of the
  // two others, the top right one 340 * 480 + 640 * 201 = 291840, so the bottom left wins
  // narrowly.
  const Case cases[] = {
      {"alone: the top left corner", {1000, 720}, screen, {}, {0, 0, 1000, 720}},
      {"alone on a work area below a panel", {800, 600}, {0, 30, 1280, 994}, {}, {0, 30, 800, 600}},
      {"beside the one frame there", {600, 500}, screen, {{0, 0, 600, 500}}, {600, 0, 600, 500}},
      {"below when the side has no room", {900, 400}, screen, {{0, 0, 900, 500}}, {0, 500, 900, 400}},
      {"no room beside: the far corner, the other's title in sight", {1000, 745}, screen, {{0, 0, 980, 725}},
       {280, 279, 1000, 745}},
      {"a third frame on the least covered spot", {640, 480}, screen,
       {{0, 0, 980, 725}, {280, 279, 1000, 745}}, {0, 544, 640, 480}},
      {"larger than the work area: fitted into it", {1500, 1200}, screen, {{0, 0, 400, 300}},
       {0, 0, 1280, 1024}},
  };
  for (const Case& c : cases) {
    const Rect r = DefaultFramePlace(c.size, c.area, c.others);
    EXPECT_EQ(r, c.placed) << c.what << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    for (const Rect& o : c.others) {
      // Shared edges count, so a frame exactly on top of another is both inside and over it.
      const bool inside = r.x >= o.x && r.y >= o.y && r.Right() <= o.Right() && r.Bottom() <= o.Bottom();
      const bool over = o.x >= r.x && o.y >= r.y && o.Right() <= r.Right() && o.Bottom() <= r.Bottom();
      // A frame as wide as the area or wider is exempt: fitted to 1280 by 1024 it cannot help
      // covering the other one.
      if (c.size.w < c.area.w) {
        EXPECT_FALSE(inside || over) << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace gui
