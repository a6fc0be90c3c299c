// The application's target seam over the target I/O object: what the
// application reads through it must be what the target object holds.
#include <gtest/gtest.h>

#include "debugger/session/cio_target.h"
#include "debugger/core/settings/chip_description.h"

namespace {

// A target with the base primitives only (no back end behind it).
class PlainIo : public CIo {};

class CIoTargetTest : public testing::Test {
 protected:
  void SetUp() override {
    chips_.InstallBuiltIn();
    auto io = std::make_unique<PlainIo>();
    io->SetChipTables(&chips_);
    target_ = std::make_unique<CIoTarget>(std::move(io));
    ASSERT_TRUE(target_->Open(0, 0));
  }
  void TearDown() override {
    target_->PrepareClose();
    target_->Close();
  }
  ChipTables chips_;
  std::unique_ptr<CIoTarget> target_;
};

TEST_F(CIoTargetTest, OpensStoppedWithTheTraceWaiting) {
  const RunStateSnapshot state = target_->ReadRunState();
  EXPECT_EQ(state.run_state, kRunBreak);
  EXPECT_TRUE(state.Stopped());
  EXPECT_EQ(target_->TraceState(), CIo::TRC_WAIT);
}

TEST_F(CIoTargetTest, BreakConditionCarriesEachFieldOfTheTargetsBlock) {
  // Distinct values per field, so a swapped mapping shows.
  for (const ::DtIodBcn set : {::DtIodBcn{1, 0, 3}, ::DtIodBcn{0, 1, 2}}) {
    ::DtIodBcn block = set;
    ASSERT_NE(target_->Io()->DtIodBcn(&block, CIo::kOpSet), 0);
    const BreakConditionState bcn = target_->BreakCondition();
    EXPECT_EQ(bcn.breakpoint_enable, set.bSoftwareBreaks);
    EXPECT_EQ(bcn.action, set.dwHardwareTrigger);
    EXPECT_EQ(bcn.condition, set.dwCondition);
  }
}

}  // namespace
