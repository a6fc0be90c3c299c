// The fixture of the simulator back end's tests: a back end opened on the
// built-in chip, programs assembled into it, and waits on its run thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "debugger/core/settings/chip_description.h"
#include "debugger/target/sim/io_y.h"
#include "debugger/target/sim/tests/sim_test_support.h"

class IoYTest : public testing::Test {
 protected:
  // Opens the back end on the built-in chip; `optionO` as the option O flag.
  void Open(CIoY::Pacing pacing = CIoY::Pacing::kTicker, int optionO = 0) {
    tables_.InstallBuiltIn();
    io_ = std::make_unique<CIoY>(pacing);
    io_->SetChipTables(&tables_);
    ASSERT_EQ(io_->OpenZem(0, optionO), 1);
    io_->IoAssertReset();
    io_->IoReleaseReset();
  }
  void TearDown() override {
    if (io_) io_->CloseZem();
  }

  // Assembles `lines` from `address` on into the simulator's memory;
  // returns the address after them.
  uint32_t Assemble(uint32_t address, const std::vector<std::string>& lines) {
    return SimAssembleLines(address, lines, [&](const std::vector<uint8_t>& bytes, uint32_t at) {
      io_->IoWriteMemory(bytes.data(), at, static_cast<int>(bytes.size()));
    });
  }
  void SetPC(uint32_t pc) {
    ::DtIodReg reg{};
    io_->IoReadRegisters(&reg);
    reg.dwPC = pc;
    io_->IoWriteRegisters(&reg);
  }
  uint64_t Clock() {
    return io_->WithSimLock([](CSimCore& s) { return *s.m_pClockCounter; });
  }
  // Waits until the run thread stops the CPU by itself; false after 10 s.
  bool WaitForStop(IoStatusBlock& status) {
    for (int i = 0; i < 10000; ++i) {
      io_->IoReadStatus(&status);
      if (status.wStopCause != 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  bool WaitForClock(uint64_t at_least) {
    for (int i = 0; i < 10000; ++i) {
      if (Clock() >= at_least) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  ::DtIodReg Registers() {
    ::DtIodReg reg{};
    io_->IoReadRegisters(&reg);
    return reg;
  }

  ChipTables tables_;
  std::unique_ptr<CIoY> io_;
};
