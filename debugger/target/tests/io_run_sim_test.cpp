// The run machine driving the real simulator: programs from the line
// assembler run to breakpoints, are stepped into and over calls, stopped
// from the user-interface thread while they run and reset while running.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
#include <thread>

#include "debugger/target/tests/sim_target_fixture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class RunSimTest : public SimTargetTest {
 protected:
  void SetUp() override {
    SimTargetTest::SetUp();
    ResetToBreak();
    host_.events.clear();
    ::DtIodReg reg{};
    io_->DtIodReg(&reg, CIo::kOpGet);
    reg.awR[15] = 0x200;  // the stack grows upward from here
    ASSERT_EQ(io_->DtIodReg(&reg, CIo::kOpSet), 1);
  }
  // A breakpoint as the flash programming puts it into the target.
  void AddBreak(uint32_t address) {
    DtIodBptEntry e{};
    e.dwAddress = address;
    ASSERT_EQ(io_->DtIodBpt(CIo::kBptAdd, &e), 1);
    const uint8_t breakWord[] = {0x07, 0x00};
    io_->IoWriteMemory(breakWord, address, 2);
  }
  uint16_t Register(int n) {
    ::DtIodReg reg{};
    io_->DtIodReg(&reg, CIo::kOpGet);
    return reg.awR[n];
  }
  bool PollUntilStopped() { return WaitUntilStopped(*io_); }
  // Polls for a while, to show nothing more happens.
  void KeepPolling(std::chrono::milliseconds time) {
    const auto end = Clock::now() + time;
    while (Clock::now() < end) {
      io_->UpdateRunState();
      io_->OnIdle();
      std::this_thread::sleep_for(1ms);
    }
  }

};

TEST_F(RunSimTest, GoRunsToASoftwareBreakpointAndOnFromIt) {
  Assemble(0x8000, {"NOP", "ADD R1,#1", "ADD R1,#1", "NOP", "BR 8008"});
  AddBreak(0x8004);
  SetPC(0x8000);
  ASSERT_EQ(io_->StartExecution(0, 0, 0, 0, CIo::kReportBreak), 1);
  ASSERT_TRUE(PollUntilStopped());
  EXPECT_EQ(io_->GetPC(), 0x8004);
  EXPECT_EQ(Register(1), 1);
  EXPECT_EQ(host_.afters, std::vector<int>{kAfterSoftwareBreak});
  KeepPolling(50ms);
  EXPECT_EQ(host_.Count(ZN_STOPPED), 1) << "one stop, one event";
  EXPECT_NE(host_.console.find("* [Break]\n"), std::string::npos);

  // Go from the breakpoint runs its instruction once and runs on into the
  // loop, which the user stops.
  ASSERT_EQ(io_->StartExecution(0, 0, 0, 0, CIo::kReportBreak), 1);
  KeepPolling(30ms);
  EXPECT_EQ(io_->GetRunState(), CIo::RUN);
  EXPECT_EQ(io_->StopExecution(0), 1);
  ASSERT_TRUE(PollUntilStopped());
  EXPECT_EQ(Register(1), 2);
  EXPECT_GE(io_->GetPC(), 0x8006);
  EXPECT_EQ(host_.afters.size(), 1u) << "a user stop queues no AFTER command";
  EXPECT_EQ(host_.Count(ZN_STOPPED), 2);
}

TEST_F(RunSimTest, StepIntoAndOverACall) {
  Assemble(0x8000, {"CALLF 9000", "NOP"});
  Assemble(0x9000, {"ADD R2,#1", "RET"});
  SetPC(0x8000);
  ASSERT_EQ(io_->StartExecution(CIo::kExecSteps, 0, 0, 1, 0), 1);
  ASSERT_TRUE(PollUntilStopped());
  EXPECT_EQ(io_->GetPC(), 0x9000);
  EXPECT_EQ(Register(15), 0x204);  // return address pushed

  SetPC(0x8000);
  ::DtIodReg reg{};
  io_->DtIodReg(&reg, CIo::kOpGet);
  reg.awR[15] = 0x200;
  io_->DtIodReg(&reg, CIo::kOpSet);
  ASSERT_EQ(io_->StartExecution(CIo::kExecSteps | CIo::kExecOverCalls, 0, 0, 1, 0), 1);
  ASSERT_TRUE(PollUntilStopped());
  EXPECT_EQ(io_->GetPC(), 0x8004);
  EXPECT_EQ(Register(2), 1) << "the call ran";
  EXPECT_EQ(Register(15), 0x200);
}

TEST_F(RunSimTest, StepACountReportsEachStep) {
  Assemble(0x8000, {"ADD R3,#1", "ADD R3,#1", "ADD R3,#1", "ADD R3,#1", "ADD R3,#1", "NOP"});
  SetPC(0x8000);
  ASSERT_EQ(io_->StartExecution(CIo::kExecSteps, 0, 0, 5, CIo::kReportStep), 1);
  ASSERT_TRUE(PollUntilStopped());
  EXPECT_EQ(io_->GetPC(), 0x800A);
  EXPECT_EQ(Register(3), 5);
  EXPECT_EQ(host_.Count(ZN_STOPPED), 5);
  EXPECT_NE(host_.console.find("* [Step: 0005]\n"), std::string::npos);
}

TEST_F(RunSimTest, StopLatencyFromTheUserInterfaceThread) {
  Assemble(0x8000, {"ADD R1,#1", "BR 8000"});
  SetPC(0x8000);
  double worstMs = 0;
  double totalMs = 0;
  constexpr int kRounds = 10;
  for (int i = 0; i < kRounds; ++i) {
    ASSERT_EQ(io_->StartExecution(0, 0, 0, 0, 0), 1);
    KeepPolling(20ms);
    const auto start = Clock::now();
    io_->StopExecution(1);
    ASSERT_TRUE(PollUntilStopped());
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    worstMs = std::max(worstMs, ms);
    totalMs += ms;
  }
  std::printf("stop latency over %d stops: mean %.3f ms, worst %.3f ms\n", kRounds,
              totalMs / kRounds, worstMs);
  EXPECT_TRUE(host_.afters.empty());
}

// A status file saved while the program runs holds the registers of the run
// where they can be read live, and reloads into the stopped target as just
// that state, not as a target that still runs.
TEST_F(RunSimTest, StatusFileSavedWhileRunningReloadsToTheSavedState) {
  chips_.records[0].bFlagR = 1;  // registers readable while running
  Assemble(0x8000, {"ADD R1,#1", "BR 8000"});
  SetPC(0x8000);
  ASSERT_EQ(io_->StartExecution(0, 0, 0, 0, 0), 1);
  // Until the run has been round its loop, however long a loaded machine
  // keeps the simulator's thread waiting.
  const auto limit = Clock::now() + 30s;
  while (Register(1) == 0 && Clock::now() < limit) KeepPolling(1ms);
  ASSERT_EQ(io_->GetRunState(), CIo::RUN);
  ScratchProfile file;
  ASSERT_EQ(io_->SaveState({}, &file.profile), 1);
  const std::vector<uint8_t> bytes = file.Value("DtIodReg");
  ::DtIodReg saved{};
  ASSERT_EQ(bytes.size(), sizeof saved);
  std::memcpy(&saved, bytes.data(), sizeof saved);
  EXPECT_NE(saved.awR[1], 0) << "the registers of the run, not those from before it";

  ASSERT_EQ(io_->StopExecution(1), 1);
  ASSERT_TRUE(PollUntilStopped());
  ASSERT_EQ(io_->LoadState(&file.profile), 1);
  KeepPolling(20ms);
  EXPECT_EQ(io_->GetRunState(), CIo::BREAK);
  ::DtIodReg now{};
  io_->DtIodReg(&now, CIo::kOpGet);
  EXPECT_EQ(std::memcmp(now.awR, saved.awR, sizeof now.awR), 0);
  EXPECT_EQ(now.dwPC, saved.dwPC);
}

TEST_F(RunSimTest, ResetWhileRunning) {
  Assemble(0x8000, {"ADD R1,#1", "BR 8000"});
  SetPC(0x8000);
  ASSERT_EQ(io_->StartExecution(0, 0, 0, 0, 0), 1);
  KeepPolling(20ms);
  // The RESET command: stopped at the reset address, no AFTER command.
  ASSERT_EQ(io_->ResetControl(CIo::kResetNow), 1);
  ASSERT_TRUE(PollUntilStopped());
  EXPECT_EQ(host_.Count(ZN_RESET), 1);
  EXPECT_EQ(host_.Count(ZN_STOPPED), 1);
  EXPECT_EQ(io_->GetPC(), 0x8000);
  EXPECT_TRUE(host_.afters.empty());

  // A reset the target itself sees while running, with reset mode 2:
  // execution restarts without a stop.
  ASSERT_EQ(io_->ResetControl(CIo::kResetRestartMode), 1);
  SetPC(0x8000);
  ASSERT_EQ(io_->StartExecution(0, 0, 0, 0, 0), 1);
  KeepPolling(20ms);
  io_->IoAssertReset();
  io_->UpdateRunState();
  EXPECT_EQ(io_->GetRunState(), CIo::RESTART);
  io_->UpdateRunState();
  EXPECT_EQ(io_->GetRunState(), CIo::RUN);
  KeepPolling(20ms);
  EXPECT_EQ(host_.Count(ZN_STOPPED), 1) << "no BREAK shown";
  io_->StopExecution(1);
  ASSERT_TRUE(PollUntilStopped());
}

TEST_F(RunSimTest, TraceCaptureFramesWhatTheRingHolds) {
  Assemble(0x8000, {"NOP", "BRK"});
  SetPC(0x8000);
  ASSERT_EQ(io_->StartExecution(0, 0, 0, 0, 0), 1);
  ASSERT_TRUE(PollUntilStopped());
  EXPECT_EQ(io_->GetPC(), 0x8004);
  const uint32_t words = [&] {
    uint32_t count[1] = {};
    io_->DtIodTrcInfo(0, count);
    return count[0];
  }();
  // The start marker at 0x8000 and the end marker at the stop hold the
  // walk between them: the two instructions that ran, at least.
  EXPECT_GE(words, 2u);
  uint32_t first[2] = {0, 0};
  ASSERT_EQ(io_->DtIodTrcInfo(1, first), 1);
  EXPECT_EQ(first[1], 0xF0008000u);
}

}  // namespace
