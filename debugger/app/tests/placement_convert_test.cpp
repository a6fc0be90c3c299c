/*
 * Checks that a gui::Placement survives the trip through ToRecord and FromRecord, and that
 * FromRecord turns nonsense values into a usable window.
 */
#include "debugger/app/placement_convert.h"

#include <gtest/gtest.h>

#include "debugger/app/qorqnt_host.h"

namespace qorqnt {
namespace {

TEST(PlacementRecord, RoundTripsEveryShowState) {
  for (gui::ShowState state :
       {gui::ShowState::kNormal, gui::ShowState::kMinimised, gui::ShowState::kMaximised}) {
    const gui::Placement p{state, {10, 20, 300, 200}, {0, 500}};
    EXPECT_EQ(FromRecord(ToRecord(p)), p);
  }
  // The record holds edges, not a size: 10 + 300 gives 310, 20 + 200 gives 220.
  EXPECT_EQ(ToRecord({gui::ShowState::kNormal, {10, 20, 300, 200}, {}}).normal,
            (FrameRect{10, 20, 310, 220}));
}

TEST(PlacementRecord, GarbageComesBackAsAUsableWindow) {
  WindowPlacement garbage;
  garbage.show = 77;
  // Right minus left is -4000000000 and bottom minus top 4000000000, both beyond a 32-bit int.
  garbage.normal = {2000000000, -2000000000, -2000000000, 2000000000};
  garbage.minimised = {-2147483647, 2147483647};
  const gui::Placement p = FromRecord(garbage);
  EXPECT_EQ(p.state, gui::ShowState::kNormal);
  EXPECT_GE(p.normal.w, kMinChildWidth);
  EXPECT_GE(p.normal.h, kMinChildHeight);
  EXPECT_LE(p.normal.x, 32767);
  EXPECT_GE(p.icon.x, -32768);
  garbage.show = kShowHide;
  EXPECT_EQ(FromRecord(garbage).state, gui::ShowState::kNormal);
}

}  // namespace
}  // namespace qorqnt
