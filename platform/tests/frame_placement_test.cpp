#include "platform/frame_placement.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ClampToScreen, PullsARectangleBackUntilAnIconOfItShows) {
  const ScreenArea screen{{0, 0, 1000, 800}, 32, 32};
  struct Case {
    FrameEdges in, out;
  };
  for (const Case& c : {
           Case{{100, 100, 500, 400}, {100, 100, 500, 400}},      // on the screen
           Case{{2000, 100, 2400, 400}, {968, 100, 2400, 400}},   // right of it
           Case{{100, 900, 500, 1200}, {100, 768, 500, 1200}},    // below it
           Case{{-900, -900, -500, -600}, {-900, -900, 32, 32}},  // left of and above it
       }) {
    EXPECT_EQ(ClampToScreen(c.in, screen), c.out) << c.in.left << "," << c.in.top;
  }
}

}  // namespace
}  // namespace platform
