// Trace lines of a trace the simulator captured while a small program ran
// to its break: the decoded entries, their branch marks and disassembly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "debugger/target/sim/io_y.h"
#include "debugger/target/tests/run_fake_io.h"
#include "debugger/windows/trace_line.h"

namespace {

using namespace std::chrono_literals;

// Runs a short assembled program on the simulator and compares the formatted trace with the
// expected listing. Set-up must leave the target reset and in BREAK before a test loads code. A
// test then assembles into memory, starts at a chosen address, waits for the stop, and only then
// formats the captured entries, oldest first.
class TraceLineSimTest : public testing::Test {
 protected:
  void SetUp() override {
    chips_.InstallBuiltIn();
    chips_.records[0].nFlashType = 1;
    chips_.records[0].dwM = 128;
    io_ = std::make_unique<CIoY>();
    io_->SetChipTables(&chips_);
    io_->SetHost(&host_);
    io_->SetDefaultProfile(&profile_.profile);
    ASSERT_EQ(io_->OpenZem(0, 0), 1);
    io_->WithSimLock([](CSimCore&) {});
    ASSERT_EQ(io_->ResetControl(CIo::kResetNow), 1);
    io_->UpdateRunState();
    ASSERT_EQ(io_->GetRunState(), CIo::BREAK);
  }
  void TearDown() override { io_->CloseZem(); }

  // Into the program image and the simulated ROM alike.
  void Assemble(uint32_t address, const std::vector<std::string>& lines) {
    AssembleLines(address, lines, [&](uint32_t at, std::vector<uint8_t>& bytes) {
      const int n = static_cast<int>(bytes.size());
      io_->AccessMemory(CIo::kOpSet, bytes.data(), at, n);
      io_->IoWriteMemory(bytes.data(), at, n);
    });
  }
  // Reads the full register set first so that only the PC changes. The test itself drives the
  // state updates and idle work while it polls, and gets false if a call fails or five seconds
  // pass.
  bool RunToStop(uint32_t pc) {
    ::DtIodReg reg{};
    io_->DtIodReg(&reg, CIo::kOpGet);
    reg.dwPC = pc;
    if (io_->DtIodReg(&reg, CIo::kOpSet) != 1) return false;
    if (io_->StartExecution(0, 0, 0, 0, 0) != 1) return false;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
      io_->UpdateRunState();
      io_->OnIdle();
      if (io_->ReadRunStateSnapshot().Stopped()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  std::vector<std::string> Lines() {
    uint32_t count = 0;
    io_->DtIodTrcInfo(0, &count);
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < count; ++i) {
      char text[kTraceLineChars + 1];
      std::memset(text, ' ', kTraceLineChars);
      text[kTraceLineChars] = '\0';
      // The expected rows differ in length, so the formatter ends the string itself; the blanks
      // set above do not pad the result.
      EXPECT_TRUE(FormatTraceLine(*io_, i, text, sizeof text, nullptr));
      lines.emplace_back(text);
    }
    return lines;
  }

  // The tables, host and profile are declared before io_, which holds the target using them, so
  // they are destroyed after it.
  ChipTables chips_;
  RunHost host_;
  ScratchProfile profile_;
  std::unique_ptr<CIoY> io_;
};

TEST_F(TraceLineSimTest, CapturedRunShowsEachInstructionThatRan) {
  // MOV takes four bytes and the others two, which puts BR at 8006 and BRK at 800C. The branch
  // skips the NOPs at 8008 and 800A, so six instructions leave four rows.
  Assemble(0x8000, {"NOP", "MOV R9,#5", "BR 800C", "NOP", "NOP", "BRK"});
  ASSERT_TRUE(RunToStop(0x8000));
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "  008000  0000       NOP",
                         "  008002  3139 0005  MOV     R9,#00005h",
                         "B 008006  1004       BR      000800Ch",
                         "  00800C  0005       BRK",
                     }));
}

}  // namespace
