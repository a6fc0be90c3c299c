// The simulator back end: its primitives, the run thread and its pacing,
// and small programs from the line assembler run to a known state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "debugger/target/sim/tests/io_y_fixture.h"

namespace {

using namespace std::chrono_literals;

TEST_F(IoYTest, NothingRunsBeforeReleaseAndGo) {
  // Opened: held in reset with the stop request set.
  tables_.InstallBuiltIn();
  io_ = std::make_unique<CIoY>();
  io_->SetChipTables(&tables_);
  ASSERT_EQ(io_->OpenZem(0, 0), 1);
  IoStatusBlock status{};
  io_->IoReadStatus(&status);
  EXPECT_EQ(status.wInReset, 1);
  EXPECT_EQ(status.wStopCause, kSimStopRequest);

  // Released without a Go: the stop request still holds the core.
  io_->IoAssertReset();
  io_->IoReleaseReset();
  io_->IoReadStatus(&status);
  EXPECT_EQ(status.wInReset, 0);
  EXPECT_EQ(status.wStopCause, kSimStopRequest);
  EXPECT_EQ(status.dwPC, tables_.records[0].dwRomSize + 0x7F00);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(Clock(), 0u);

  // A Go given in reset clears the stop cause, but reset still holds the core.
  io_->IoAssertReset();
  io_->IoGo();
  io_->IoReadStatus(&status);
  EXPECT_EQ(status.wInReset, 1);
  EXPECT_EQ(status.wStopCause, 0);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(Clock(), 0u);

  // Only the release, with the Go already given, lets the core run.
  io_->IoReleaseReset();
  EXPECT_TRUE(WaitForClock(1));
}

TEST_F(IoYTest, StepExecutesOneInstructionWhateverTheStopCause) {
  Open();
  Assemble(0x8000, {"BRK", "NOP"});
  SetPC(0x8000);
  IoStatusBlock status{};
  io_->IoStep(&status);
  EXPECT_EQ(status.wStopCause, kSimStopRequest | kSimStopSoftwareBreak);
  EXPECT_EQ(status.dwPC, 0x8002u);
  io_->IoStep(&status);
  EXPECT_EQ(status.wStopCause, kSimStopRequest);
  EXPECT_EQ(status.dwPC, 0x8004u);
  EXPECT_EQ(Clock(), 2u);

  Assemble(0x8004, {"HOLD", "NOP"});
  io_->IoStep(&status);
  EXPECT_EQ(status.wCpuMode, kModeHold);
  io_->IoStep(&status);  // nothing runs in HOLD
  EXPECT_EQ(status.wStopCause, kSimStopRequest);
  EXPECT_EQ(status.wCpuMode, kModeHold);
  EXPECT_EQ(status.dwPC, 0x8006u);
}

TEST_F(IoYTest, ConsoleTextKeepsTheLastHundredCharactersAndShowsOnlyWithMonitor) {
  Open();
  const std::string text(150, 'x');
  std::string sent = text.substr(0, 50) + std::string(100, 'y');
  EXPECT_EQ(io_->IoSendConsoleText(sent.c_str()), 1);
  io_->WithSimLock([](CSimCore& s) { EXPECT_EQ(s.m_strConsoleInput, std::string(100, 'y')); });

  std::vector<std::string> printed;
  io_->SetConsolePrinter([&](const std::string& t) { printed.push_back(t); });
  IoStatusBlock status{};
  io_->WithSimLock([](CSimCore& s) { s.m_strConsoleOutput = "hidden"; });
  io_->IoReadStatus(&status);
  EXPECT_TRUE(printed.empty());
  io_->IoMonitor(9600);
  io_->WithSimLock([](CSimCore& s) { s.m_strConsoleOutput = "shown"; });
  io_->IoReadStatus(&status);
  io_->IoReadStatus(&status);
  EXPECT_EQ(printed, std::vector<std::string>{"shown"});
}

TEST_F(IoYTest, RawAccessFlashAndMemoryPrimitives) {
  Open();
  const uint8_t bytes[] = {0x12, 0x34};
  io_->IoWriteMemory(bytes, 0x7FFE, 2);
  uint16_t words[4] = {9, 9, 9, 9};
  io_->IoReadRaw(words, 10, 0x7FFE, 4);
  EXPECT_EQ(words[0], 0x12);
  EXPECT_EQ(words[1], 0x34);
  EXPECT_EQ(words[2], 0);
  EXPECT_EQ(words[3], 0);
  io_->IoReadRaw(words, 3, 0x100, 2);  // other functions read zeros
  EXPECT_EQ(words[0], 0);

  EXPECT_EQ(io_->IoFlashErase(0), 1);
  uint8_t b[2] = {};
  io_->IoReadMemory(b, nullptr, 0x1FFFFE, 2);
  EXPECT_EQ(b[0], 0xFF);
  EXPECT_EQ(b[1], 0xFF);
  // A range that leaves the image reads erased bytes and writes nothing.
  uint8_t attr[4] = {1, 1, 1, 1};
  uint8_t four[4] = {};
  io_->IoWriteMemory(bytes, 0x1FFFFF, 2);
  io_->IoReadMemory(four, attr, 0x1FFFFE, 4);
  EXPECT_EQ(four[1], 0x12);
  EXPECT_EQ(four[2], 0xFF);
  EXPECT_EQ(attr[3], 0);

  std::vector<uint8_t> page(1024, 0xA5);
  io_->IoFlashWriteLPage(3, page.data());
  std::vector<uint8_t> back(1024);
  io_->IoFlashReadPage(3, back.data());
  EXPECT_EQ(back, page);
  io_->IoReadMemory(b, nullptr, 0x8000 + 3 * 1024, 1);
  EXPECT_EQ(b[0], 0xA5);
}

TEST_F(IoYTest, TriggerBreakFlagsComeFromTheCurrentRecord) {
  Open();
  ::DtIodBcn bcn{1, 1, 2};
  ::DtIodTcn records[kTriggerConditions]{};
  records[2].bBreakUndefined = 1;
  io_->IoSetTrigger(&bcn, records);
  const uint8_t undefined[] = {0x80, 0x31, 0x00, 0x00};  // first word 0x3180
  io_->IoWriteMemory(undefined, 0x8000, 4);
  SetPC(0x8000);
  IoStatusBlock status{};
  io_->IoStep(&status);
  EXPECT_EQ(status.wStopCause, kSimStopRequest | kSimStopUndefined);
  uint8_t excpl = 0;
  io_->IoReadMemory(&excpl, nullptr, kSfrExcpl, 1);
  EXPECT_EQ(excpl, 0x02);
}

// One slice at 1,000 ns per cycle is 10,000 cycles: a loop on a 2-cycle
// "BR" runs 5,001 instructions in the first slice and 5,000 after each tick.
TEST_F(IoYTest, EachTickReleasesTenMillisecondsOfSimulatedTime) {
  Open(CIoY::Pacing::kManual);
  Assemble(0x8000, {"BR 8000"});
  SetPC(0x8000);
  io_->IoGo();
  ASSERT_TRUE(WaitForClock(10002));
  EXPECT_EQ(Clock(), 10002u);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(Clock(), 10002u);  // waits for the tick
  io_->PaceTick();
  ASSERT_TRUE(WaitForClock(20002));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(Clock(), 20002u);
  io_->WithSimLock([](CSimCore& s) { EXPECT_EQ(s.m_qwSimTime, 20'002'000u); });
}

// Asleep in HALT, each pass adds 1 ms: ten passes make a slice.
TEST_F(IoYTest, HaltPassesAdvanceTimeByTheMillisecond) {
  Open(CIoY::Pacing::kManual);
  Assemble(0x8000, {"HALT"});
  SetPC(0x8000);
  io_->IoGo();
  auto sim_time = [&] { return io_->WithSimLock([](CSimCore& s) { return s.m_qwSimTime; }); };
  for (int i = 0; i < 10000 && sim_time() < 10'001'000u; ++i) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(sim_time(), 1'000u + 10 * kSimSleepStepNs);  // the HALT, then ten passes
  EXPECT_EQ(Clock(), 1u);
  IoStatusBlock status{};
  io_->IoReadStatus(&status);
  EXPECT_EQ(status.wCpuMode, kModeHalt);
  EXPECT_EQ(status.wStopCause, 0);
}

// With the clock stopped the CPU runs flat out; a stop request still ends it
// at the next instruction, and closing while it runs neither hangs nor
// leaves the thread behind.
TEST_F(IoYTest, StopAndCloseWhileRunningFlatOut) {
  Open();
  const uint8_t ocr0 = 0x40;  // main oscillator selected, not running
  io_->IoWriteMemory(&ocr0, kSfrOcr0, 1);
  Assemble(0x8000, {"INC R0,#0", "BR 8000"});
  SetPC(0x8000);
  io_->IoGo();
  ASSERT_TRUE(WaitForClock(100000));
  IoStatusBlock status{};
  io_->IoStop();
  io_->IoReadStatus(&status);
  EXPECT_EQ(status.wStopCause, kSimStopRequest);
  const uint64_t stopped_at = Clock();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(Clock(), stopped_at);

  io_->IoGo();
  ASSERT_TRUE(WaitForClock(stopped_at + 100000));
  io_->CloseZem();
  const uint64_t closed_at = Clock();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(Clock(), closed_at);
  io_.reset();
}

// An idle debugger on the simulator must cost no wake-ups: the pacing ticker
// gives ticks only while the core runs.
TEST_F(IoYTest, ThePacingTickerSleepsWhileTheCoreStands) {
  Open();
  const platform::Ticker& ticker = io_->PacingTicker();
  auto wait_paused = [&] {
    for (int i = 0; i < 10000 && !ticker.Paused(); ++i) std::this_thread::sleep_for(1ms);
    return ticker.Paused();
  };
  // Opened and released, never started.
  ASSERT_TRUE(wait_paused());
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(ticker.Fired(), 0u);

  // Running flat out, paced: the ticks come.
  const uint8_t ocr0 = 0x40;  // main oscillator selected, not running
  io_->IoWriteMemory(&ocr0, kSfrOcr0, 1);
  Assemble(0x8000, {"INC R0,#0", "BR 8000"});
  SetPC(0x8000);
  io_->IoGo();
  for (int i = 0; i < 10000 && ticker.Fired() < 3; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_GE(ticker.Fired(), 3u);

  // Stopped by request, and stopped by the program itself: paused again.
  io_->IoStop();
  ASSERT_TRUE(wait_paused());
  const uint64_t fired = ticker.Fired();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(ticker.Fired(), fired);

  Assemble(0x8000, {"NOP", "BRK"});
  SetPC(0x8000);
  io_->IoGo();
  IoStatusBlock status{};
  ASSERT_TRUE(WaitForStop(status));
  EXPECT_EQ(status.wStopCause, kSimStopSoftwareBreak);
  EXPECT_TRUE(wait_paused());
}

TEST_F(IoYTest, ProgramLoop) {
  Open();
  Assemble(0x8000, {"MOV R0,#0", "MOV R1,#A", "ADD R0,R1", "DEC R1,#0", "BNZ 8004", "BRK"});
  SetPC(0x8000);
  io_->IoGo();
  IoStatusBlock status{};
  ASSERT_TRUE(WaitForStop(status));
  EXPECT_EQ(status.wStopCause, kSimStopSoftwareBreak);
  const ::DtIodReg reg = Registers();
  EXPECT_EQ(reg.awR[0], 55);  // 10 + 9 + ... + 1
  EXPECT_EQ(reg.awR[1], 0);
  EXPECT_EQ(reg.dwPC, 0x800Cu);
  // 2 moves, 10 rounds of ADD, DEC and a 3-cycle taken BNZ but the last (2), BRK.
  EXPECT_EQ(Clock(), 1u + 1 + 10 * (1 + 1 + 3) - 1 + 1);
}

TEST_F(IoYTest, ProgramCallAndReturn) {
  Open();
  Assemble(0x8000, {"MOV SP,#200", "MOV R0,#3", "CALLF 8100", "MOV R2,R0", "BRK"});
  Assemble(0x8100, {"ADD R0,R0", "CALLR 8200", "RET"});
  Assemble(0x8200, {"INC R0,#0", "RET"});
  SetPC(0x8000);
  io_->IoGo();
  IoStatusBlock status{};
  ASSERT_TRUE(WaitForStop(status));
  const ::DtIodReg reg = Registers();
  EXPECT_EQ(reg.awR[0], 7);
  EXPECT_EQ(reg.awR[2], 7);
  EXPECT_EQ(reg.awR[15], 0x200);
  EXPECT_EQ(reg.dwPC, 0x800Eu);
}

// A table of conditional branches sorts R1 against 5: signed into R2
// (1 below, 2 equal, 3 above) and unsigned into R3 (1 lower or same, 2 higher).
TEST_F(IoYTest, ProgramConditionalBranchTable) {
  Open();
  Assemble(0x8000, {
                       "MOV R2,#0",      // 8000
                       "BLT R1,#5,8018",  // 8002
                       "BZ R1,#5,801C",   // 8006
                       "MOV R2,#3",       // 800A
                       "BLS R1,#5,8020",  // 800C
                       "MOV R3,#2",       // 8010
                       "BRK",             // 8012
                       "NOP", "NOP",      // 8014
                       "MOV R2,#1",       // 8018
                       "BR 800C",         // 801A
                       "MOV R2,#2",       // 801C
                       "BR 800C",         // 801E
                       "MOV R3,#1",       // 8020
                       "BRK",             // 8022
                   });
  const struct {
    uint16_t r1, r2, r3;
  } cases[] = {{2, 1, 1}, {5, 2, 1}, {9, 3, 2}, {0xFFFF, 1, 2}, {0x8000, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r1);
    ::DtIodReg reg = Registers();
    reg.awR[1] = c.r1;
    reg.awR[3] = 0;
    reg.dwPC = 0x8000;
    io_->IoWriteRegisters(&reg);
    io_->IoGo();
    IoStatusBlock status{};
    ASSERT_TRUE(WaitForStop(status));
    reg = Registers();
    EXPECT_EQ(reg.awR[2], c.r2);
    EXPECT_EQ(reg.awR[3], c.r3);
  }
}

// The run thread tells of each stop after running, whether the program
// stopped itself or a stop was asked for, and of the core going to sleep,
// so that the user interface need not wait for its next poll; a single
// step, which it does not run, and a run after the notice is taken away
// tell nothing.
TEST_F(IoYTest, TheRunThreadTellsOfAStopAfterRunning) {
  Open();
  std::atomic<int> notices{0};
  io_->SetStopNotice([&] { notices.fetch_add(1); });
  auto wait_notices = [&](int n) {
    for (int i = 0; i < 20000 && notices.load() < n; ++i) std::this_thread::sleep_for(1ms);
    return notices.load() >= n;
  };
  const uint8_t ocr0 = 0x40;  // main oscillator selected, not running: flat out
  io_->IoWriteMemory(&ocr0, kSfrOcr0, 1);
  // 65,536 rounds, then the break.
  Assemble(0x8000, {"MOV R1,#0", "DEC R1,#0", "BNZ 8002", "BRK", "INC R0,#0", "BR 8008"});
  SetPC(0x8000);
  io_->IoGo();
  ASSERT_TRUE(wait_notices(1));
  IoStatusBlock status{};
  io_->IoReadStatus(&status);
  EXPECT_EQ(status.wStopCause, kSimStopSoftwareBreak);
  EXPECT_EQ(status.dwPC, 0x8008u);  // after the break

  io_->IoStep(&status);
  EXPECT_EQ(status.dwPC, 0x800Au);
  SetPC(0x8008);  // the endless loop, stopped by request
  io_->IoGo();
  ASSERT_TRUE(WaitForClock(Clock() + 100000));
  io_->IoStop();
  ASSERT_TRUE(wait_notices(2));

  // Asleep in HALT the core goes on running its sleep passes: told once.
  Assemble(0x8010, {"NOP", "HALT"});
  SetPC(0x8010);
  io_->IoGo();
  ASSERT_TRUE(wait_notices(3));
  io_->IoReadStatus(&status);
  EXPECT_EQ(status.wCpuMode, kModeHalt);
  // Thirty sleep passes later (1 ms of simulated time each), still once.
  auto sim_time = [&] { return io_->WithSimLock([](CSimCore& c) { return c.m_qwSimTime; }); };
  const uint64_t asleep_at = sim_time();
  for (int i = 0; i < 10000 && sim_time() < asleep_at + 30 * kSimSleepStepNs; ++i)
    std::this_thread::sleep_for(1ms);
  ASSERT_GE(sim_time(), asleep_at + 30 * kSimSleepStepNs);
  EXPECT_EQ(notices.load(), 3);

  io_->SetStopNotice(nullptr);
  const int told = notices.load();  // the reset may have been told too
  io_->IoAssertReset();
  io_->IoReleaseReset();
  io_->IoWriteMemory(&ocr0, kSfrOcr0, 1);
  SetPC(0x8000);
  io_->IoGo();
  ASSERT_TRUE(WaitForStop(status));
  EXPECT_EQ(status.wStopCause, kSimStopSoftwareBreak);
  EXPECT_EQ(notices.load(), told);
}

}  // namespace

// A caller polling the run state with no pause between polls must not starve
// the run thread: the lock changes hands fairly, so the program gets on.
TEST_F(IoYTest, PollingBackToBackLeavesTheProgramRunning) {
  Open();
  const uint8_t ocr0 = 0x40;  // main oscillator selected, not running: flat out
  io_->IoWriteMemory(&ocr0, kSfrOcr0, 1);
  Assemble(0x8000, {"INC R0,#0", "BR 8000"});
  SetPC(0x8000);
  io_->IoGo();
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  uint64_t clock = 0;
  while (clock < 200000 && std::chrono::steady_clock::now() < give_up) {
    IoStatusBlock status{};
    io_->IoReadStatus(&status);
    clock = Clock();
  }
  EXPECT_GE(clock, 200000u);
}
