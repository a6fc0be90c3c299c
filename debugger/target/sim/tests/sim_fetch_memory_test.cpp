// Fetch, exceptions, data-access costs, execution counters, the fetch
// override and the simulation step with its clock.
#include "debugger/target/sim/sim_exec_counters.h"
#include "debugger/target/sim/tests/sim_test_support.h"

namespace {

TEST_F(SimCoreTest, FetchOutsideRomExecutesAllOnes) {
  for (bool armed : {false, true}) {
    SCOPED_TRACE(armed);
    SetUp();
    s().m_Trigger.wBreakOutOfRange = armed;
    s().m_dwPC = 0x7000;
    EXPECT_EQ(s().SimExecuteInstruction(), 2);  // "SET1" 0x7FFF,#7
    EXPECT_EQ(s().m_abMem[kSfrExcpl], 0x20);
    EXPECT_EQ(s().m_abMem[0x7FFF], 0x80);
    EXPECT_EQ(s().m_wStopCause, armed ? kSimStopOutOfRange : 0);
    EXPECT_EQ(s().m_dwPC, 0x7002u);
  }
  // One past the end of the ROM window is outside as well.
  SetUp();
  s().m_dwPC = 0x8000 + chip_.dwRomSize;
  s().SimExecuteInstruction();
  EXPECT_EQ(s().m_abMem[kSfrExcpl], 0x20);
}

TEST_F(SimCoreTest, UndefinedWordsAndTheTrapWithoutServices) {
  for (uint32_t w : {0x31800000u, 0x00010000u}) {
    for (bool armed : {false, true}) {
      SetUp();
      s().m_Trigger.wBreakUndefined = armed;
      EXPECT_EQ(Run(w), 1);
      EXPECT_EQ(s().m_abMem[kSfrExcpl], 0x02) << std::hex << w;
      EXPECT_EQ(s().m_wStopCause, armed ? kSimStopUndefined : 0);
      EXPECT_EQ(s().m_dwPC, 0x9002u);
    }
  }
}

TEST_F(SimCoreTest, OddWordReadUsesTheEvenAddress) {
  for (bool armed : {false, true}) {
    SetUp();
    s().m_Trigger.wBreakOddAddress = armed;
    s().m_abMem[0x100] = 0x34;
    s().m_abMem[0x101] = 0x12;
    s().m_awReg[2] = 0x101;
    Run(0x71210000);  // MOV R1,(R2)
    EXPECT_EQ(s().m_awReg[1], 0x1234);
    EXPECT_EQ(s().m_abMem[kSfrExcpl], 0x08);
    EXPECT_EQ(s().m_wStopCause, armed ? kSimStopOddAddress : 0);
  }
}

TEST_F(SimCoreTest, RomAccessCostsACycleAndWritesNeedTheWritableFlag) {
  s().m_awReg[2] = 0x8400;
  s().m_abMem[0x8400] = 0x42;
  EXPECT_EQ(Run(0x70210000), 3);  // MOV.B R1,(R2): 2 + 1 for the ROM read
  EXPECT_EQ(s().m_awReg[1], 0x42);

  s().m_awReg[1] = 0x1234;
  s().m_awReg[2] = 0x8402;
  EXPECT_EQ(Run(0x72210000), 3);  // MOV.B (R2),R1 into read-only ROM
  EXPECT_EQ(s().m_abMem[0x8402], 0xFF);
  EXPECT_EQ(s().m_bFlashWritten, 0u);

  s().m_bRomWritable = 1;
  EXPECT_EQ(Run(0x73210000), 3);  // MOV (R2),R1
  EXPECT_EQ(s().m_abMem[0x8402], 0x34);
  EXPECT_EQ(s().m_abMem[0x8403], 0x12);
  EXPECT_EQ(s().m_bFlashWritten, 1u);
  EXPECT_EQ(s().m_abFlashLog[1], 1);
  EXPECT_EQ(s().m_abFlashLog[0], 0);
}

TEST_F(SimCoreTest, OutOfRangeDataAccess) {
  s().m_Trigger.wBreakOutOfRange = 1;
  s().m_awReg[2] = 0x1000;  // between RAM and the SFR page
  s().m_awReg[1] = 0x5555;
  Run(0x72210000);  // MOV.B (R2),R1: dropped
  EXPECT_EQ(s().m_abMem[0x1000], 0xFF);
  EXPECT_EQ(s().m_abMem[kSfrExcpl], 0x20);
  EXPECT_EQ(s().m_wStopCause, kSimStopOutOfRange);
  Run(0x70210000);  // MOV.B R1,(R2)
  EXPECT_EQ(s().m_awReg[1], 0x00FF);
}

TEST_F(SimCoreTest, ConsoleRegistersRaiseTheirFlags) {
  s().m_bReceiveFull = 1;
  Run(0xA23A0000);  // MOV.B R1,0x7F3A
  EXPECT_EQ(s().m_bReceiveFull, 0u);
  Run(0xB23C0000);  // MOV.B 0x7F3C,R1
  EXPECT_EQ(s().m_bTransmitPending, 1u);
}

TEST_F(SimCoreTest, ExecutionCountersCountFetchesAndStop) {
  SimPlace(s().m_abMem, 0x9000, 0x1FFE0000);  // BR -2: a loop on itself
  s().m_dwPC = 0x9000;
  for (int i = 0; i < 5; ++i) s().SimExecuteInstruction();
  EXPECT_EQ(SimReadExecCounter(0x9000), 5u);
  EXPECT_EQ(SimReadExecCounter(0x9002), 0u);
  g_adwSimExecCounters[0x9000].store(999998);
  s().SimExecuteInstruction();
  s().SimExecuteInstruction();
  EXPECT_EQ(SimReadExecCounter(0x9000), 999999u);
  // A loop on itself fetches 2^32 times within a minute; the count stays at
  // the limit past that.
  g_adwSimExecCounters[0x9000].store(0xFFFFFFFF);
  s().SimExecuteInstruction();
  EXPECT_EQ(SimReadExecCounter(0x9000), 999999u);
  // A fetch outside ROM still counts at its address.
  s().m_dwPC = 0x0100;
  s().SimExecuteInstruction();
  EXPECT_EQ(SimReadExecCounter(0x0100), 1u);
  // Reset clears the whole range, its first and last counters too, and
  // counting starts again from zero.
  g_adwSimExecCounters[0].store(7);
  g_adwSimExecCounters[kSimExecCounterCount - 1].store(8);
  s().SimReset();
  for (uint32_t a : {0u, 0x0100u, 0x9000u, kSimExecCounterCount - 1})
    EXPECT_EQ(SimReadExecCounter(a), 0u) << std::hex << a;
  SimPlace(s().m_abMem, 0x9000, 0x1FFE0000);
  s().m_dwPC = 0x9000;
  s().SimExecuteInstruction();
  EXPECT_EQ(SimReadExecCounter(0x9000), 1u);
}

TEST_F(SimCoreTest, FetchOverrideReplacesTheFirstWord) {
  SimPlace(s().m_abMem, 0x9000, 0x31311234);  // MOV R1,#0x1234
  s().m_wFetchOverrideEnable = 1;
  s().m_wFetchOverrideWord = 0x0005;  // BRK
  s().m_dwFetchOverrideAddress = 0x9000;
  s().m_dwPC = 0x9000;
  s().SimExecuteInstruction();
  EXPECT_EQ(s().m_wStopCause, kSimStopSoftwareBreak);
  EXPECT_EQ(s().m_awReg[1], 0);
  EXPECT_EQ(s().m_dwPC, 0x9002u);
  // Elsewhere memory counts again.
  s().m_dwFetchOverrideAddress = 0x9100;
  s().m_dwPC = 0x9000;
  s().SimExecuteInstruction();
  EXPECT_EQ(s().m_awReg[1], 0x1234);
}

// The step charges cycles times the cycle period; a taken "BZ f" costs 3.
TEST_F(SimCoreTest, StepAdvancesTimeAndTheClockCounter) {
  SimPlace(s().m_abMem, 0x9000, 0xDFFE0000);  // BZ -2
  s().m_dwPC = 0x9000;
  s().m_awReg[kRegPsw] = kPswZ16;
  EXPECT_EQ(s().SimStep(false), 1);
  EXPECT_EQ(s().m_qwSimTime, 3000u);  // 1,000 ns per cycle after reset
  EXPECT_EQ(s().m_qwClockCounter, 3u);
  s().m_awReg[kRegPsw] = 0;
  s().SimStep(false);
  EXPECT_EQ(s().m_qwSimTime, 5000u);
  EXPECT_EQ(s().m_qwClockCounter, 5u);

  s().m_abMem[kSfrOcr0] = 0x42;  // main oscillator on and selected
  s().m_abMem[kSfrOcr1] = 0x01;  // divided by two
  s().m_dwPC = 0x9000;
  s().SimStep(false);
  EXPECT_EQ(s().m_dwCyclePeriod, 250u);
  EXPECT_EQ(s().m_qwSimTime, 5500u);

  s().m_abMem[kSfrOcr0] = 0x40;  // selected but not running: time stands
  s().m_dwPC = 0x9000;
  s().SimStep(false);
  EXPECT_EQ(s().m_qwSimTime, 5500u);
  EXPECT_EQ(s().m_qwClockCounter, 9u);
}

TEST_F(SimCoreTest, StepGatesByModeAndStopCause) {
  SimPlace(s().m_abMem, 0x9000, 0x00000000);  // NOP
  s().m_dwPC = 0x9000;
  s().m_wStopCause = kSimStopRequest;
  EXPECT_EQ(s().SimStep(false), 0);
  EXPECT_EQ(s().SimStep(true), 1);  // forced
  EXPECT_EQ(s().m_dwPC, 0x9002u);

  s().m_wCpuMode = kModeHalt;
  EXPECT_EQ(s().SimStep(false), 1);
  EXPECT_EQ(s().m_dwPC, 0x9002u);  // asleep: only time passes
  EXPECT_EQ(s().m_qwSimTime, 1000u + kSimSleepStepNs);
  s().m_wCpuMode = kModeHold;
  EXPECT_EQ(s().SimStep(true), 0);
  s().m_wCpuMode = kModeRun;
  s().m_bInReset = 1;
  EXPECT_EQ(s().SimStep(true), 0);
}

}  // namespace

TEST(SimCoreMap, AChipWithoutSfrAreaKeepsItsRam) {
  // A chip description without key E: no SFR area, RAM below 0x400. The
  // stack at 0 must still be memory, as the debugger's own map has it.
  ChipRecord chip = SimTestChip();
  chip.dwSfrStart = 0;
  chip.dwSfrSize = 0;
  chip.dwRamEnd = 0x400;
  CSimCore core(&chip);
  core.SimReset();
  core.m_awReg[15] = 0;
  core.Push(0x8008);
  EXPECT_EQ(core.m_abMem[0], 0x08);
  EXPECT_EQ(core.m_abMem[1], 0x80);
  EXPECT_EQ(core.Pop(), 0x8008);
  EXPECT_EQ(core.m_wStopCause & kSimStopOutOfRange, 0);
}
