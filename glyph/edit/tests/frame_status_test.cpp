/*
 * Checks how KeepOnScreen limits a window's edges so that an icon-sized part stays on the screen.
 */
#include "glyph/edit/frame_status.h"

#include <gtest/gtest.h>

namespace glyph {
namespace {

// Edges are limited singly, not shifted together: left stops at 1024 - 32 = 992 while right stays
// at 5640.
TEST(FrameStatus, AWindowFarOffTheScreenKeepsAnIconOnIt) {
  const FrameRect screen{0, 0, 1024, 768};
  struct Case {
    FrameRect in, out;
  } cases[] = {
      {{100, 100, 740, 580}, {100, 100, 740, 580}},
      {{5000, 4000, 5640, 4480}, {992, 736, 5640, 4480}},
      {{-5000, -4000, -4360, -3520}, {-5000, -4000, 32, 32}},
      {{1000, 10, 1640, 490}, {992, 10, 1640, 490}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeepOnScreen(c.in, screen, 32, 32), c.out) << c.in.left << "," << c.in.top;
  }
}

}  // namespace
}  // namespace glyph
