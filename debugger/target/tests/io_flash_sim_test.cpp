// A loaded program reaches the simulator's flash ROM: the load's flash
// update and the programming before a start write it, and a reset and a
// step from the program's start run it.
#include <gtest/gtest.h>

#include <cstring>

#include "debugger/target/tests/sim_target_fixture.h"

namespace {

class FlashSimTest : public SimTargetTest {
 protected:

  // Into the debugger's program image only, as the loader writes it.
  void Load(uint32_t address, const std::vector<std::string>& lines) {
    AssembleLines(address, lines, [&](uint32_t at, std::vector<uint8_t>& bytes) {
      ASSERT_EQ(io_->AccessMemory(CIo::kOpSet, bytes.data(), at, static_cast<int>(bytes.size())), 1);
    });
  }
  std::vector<uint8_t> SimRom(uint32_t address, size_t length) {
    return io_->WithSimLock([&](CSimCore& sim) {
      return std::vector<uint8_t>(sim.m_abMem + address, sim.m_abMem + address + length);
    });
  }
  std::vector<uint8_t> ProgramImage(uint32_t address, size_t length) {
    std::vector<uint8_t> bytes(length);
    io_->AccessMemory(CIo::kOpGet, bytes.data(), address, static_cast<int>(length));
    return bytes;
  }
  ::DtIodReg Registers() {
    ::DtIodReg reg{};
    io_->DtIodReg(&reg, CIo::kOpGet);
    return reg;
  }

};

TEST_F(FlashSimTest, ALoadedProgramIsProgrammedResetIntoAndStepped) {
  const uint32_t boot = chips_.records[0].dwRomSize + 0x7F00;
  Load(0x8000, {"MOV R1,#5", "MOV R2,#7", "BR 8004"});
  Load(boot, {"JMPF 8000"});
  {
    IoLockGuard guard(io_->Lock);
    io_->UpdateFlash();
  }
  EXPECT_EQ(host_.eraseConfirmations, 0) << "the simulator's option block always matches";
  EXPECT_EQ(SimRom(boot, 4), ProgramImage(boot, 4)) << "the load writes the boot page at once";

  // A reset runs the boot code into the program.
  ASSERT_EQ(io_->ResetControl(CIo::kResetNow), 1);
  ASSERT_TRUE(WaitUntilStopped(*io_));
  EXPECT_EQ(io_->GetPC(), 0x8000);

  // The step's programming brings the rest; the step runs the first instruction.
  ASSERT_EQ(io_->StartExecution(CIo::kExecSteps, 0, 0, 1, CIo::kReportSilent), 1);
  ASSERT_TRUE(WaitUntilStopped(*io_));
  EXPECT_EQ(SimRom(0x8000, 6), ProgramImage(0x8000, 6));
  uint8_t page[CIo::kFlashPage];
  io_->IoFlashReadPage(0, page);
  EXPECT_EQ(std::vector<uint8_t>(page, page + 6), ProgramImage(0x8000, 6));
  EXPECT_EQ(Registers().awR[1], 5);
  EXPECT_EQ(io_->GetPC(), 0x8002);
  EXPECT_EQ(profile_.ValueSize("DtIodLastOpt="), 256) << "the fingerprint of the next start";
  EXPECT_TRUE(host_.errors.empty());
}

}  // namespace
