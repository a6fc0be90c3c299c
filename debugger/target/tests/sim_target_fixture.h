// The target I/O object on the real simulator, as the simulator tests use
// it: the built-in chip with flash ROM and a full trace ring, a recording
// host and a scratch default profile, opened in SetUp and closed in
// TearDown. Derived fixtures reset it and add what they check.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "debugger/target/sim/io_y.h"
#include "debugger/target/tests/run_fake_io.h"

class SimTargetTest : public testing::Test {
 protected:
  void SetUp() override {
    chips_.InstallBuiltIn();
    chips_.records[0].nFlashType = 1;  // breakpoints in ROM
    chips_.records[0].dwM = 128;
    io_ = std::make_unique<CIoY>();
    io_->SetChipTables(&chips_);
    io_->SetHost(&host_);
    io_->SetDefaultProfile(&profile_.profile);
    ASSERT_EQ(io_->OpenZem(0, 0), 1);
  }
  void TearDown() override { io_->CloseZem(); }

  // Resets the target into BREAK.
  void ResetToBreak() {
    io_->WithSimLock([](CSimCore&) {});
    ASSERT_EQ(io_->ResetControl(CIo::kResetNow), 1);
    io_->UpdateRunState();
    ASSERT_EQ(io_->GetRunState(), CIo::BREAK);
  }
  // Into the debugger's program image and the simulated ROM alike, as a
  // flash download leaves them.
  void Assemble(uint32_t address, const std::vector<std::string>& lines) {
    AssembleLines(address, lines, [&](uint32_t at, std::vector<uint8_t>& bytes) {
      const int n = static_cast<int>(bytes.size());
      io_->AccessMemory(CIo::kOpSet, bytes.data(), at, n);
      io_->IoWriteMemory(bytes.data(), at, n);
    });
  }
  void SetPC(uint32_t pc) {
    ::DtIodReg reg{};
    io_->DtIodReg(&reg, CIo::kOpGet);
    reg.dwPC = pc;
    ASSERT_EQ(io_->DtIodReg(&reg, CIo::kOpSet), 1);
  }

  ChipTables chips_;
  RunHost host_;
  ScratchProfile profile_;
  std::unique_ptr<CIoY> io_;
};
