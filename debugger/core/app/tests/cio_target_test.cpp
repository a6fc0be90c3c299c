// The application's target seam over the committed target I/O object.
#include <gtest/gtest.h>

#include "debugger/core/app/cio_target.h"
#include "debugger/core/settings/chip_description.h"

namespace {

// A target with the base primitives only (no back end behind it).
class PlainIo : public CIo {};

TEST(CIoTarget, MapsTheApplicationsCallsOntoTheTargetObject) {
  ChipTables chips;
  chips.InstallBuiltIn();
  auto io = std::make_unique<PlainIo>();
  io->SetChipTables(&chips);
  CIoTarget target(std::move(io));
  ASSERT_TRUE(target.Open(0, 0));
  RunStateSnapshot state = target.ReadRunState();
  EXPECT_EQ(state.run_state, kRunBreak);
  EXPECT_TRUE(state.Stopped());
  uint32_t pc = 0;
  EXPECT_TRUE(target.ReadPc(pc));
  EXPECT_EQ(target.TraceState(), CIo::TRC_WAIT);
  const BreakConditionState bcn = target.BreakCondition();
  EXPECT_EQ(bcn.action, 1u);
  EXPECT_EQ(bcn.condition, 0u);
  EXPECT_EQ(bcn.breakpoint_enable, 1u);
  EXPECT_EQ(target.ClassifyAddressRange(0x8000, 0x8000), target.Io()->ClassifyAddressRange(0x8000, 0x8000));
  target.Lock().Lock();
  target.UpdateFlashAfterLoad();
  target.OnIdle();
  target.Lock().Unlock();
  target.PrepareClose();
  target.Close();
}

}  // namespace
