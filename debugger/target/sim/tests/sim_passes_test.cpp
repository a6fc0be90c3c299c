// The run thread's passes against single steps: a table of small programs,
// each run once through SimRunPasses in batches of several sizes and once
// through SimStep, must leave the core in the same state after the same
// number of steps, whatever stops it, interrupts it or changes its code:
// programs that break, interrupt, sleep, reset, write the console, change
// their own code, run register rows under interrupting timers and run past
// the top of the address mask.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debugger/target/sim/sim_exec_counters.h"
#include "debugger/target/sim/tests/sim_test_support.h"

namespace {

using Code = std::vector<std::pair<uint32_t, std::vector<std::string>>>;

struct SfrValue {
  uint32_t address;
  uint8_t value;
};

// A one-word instruction given by its word, placed after the assembled code.
struct RawWord {
  uint32_t address;
  uint16_t word;
};

struct PassCase {
  const char* name;
  // What the run must reach for the comparison to mean anything.
  std::function<void(const CSimCore&)> check;
  Code code;
  std::vector<RawWord> raw;
  std::vector<SfrValue> sfrs;
  uint16_t psw = 0;
  bool romWritable = false;
  bool dataBreak = false;  // a write of 0x30 to byte 0x0200 stops the CPU
  unsigned passes = 30000;
  uint32_t addressMask = 0;  // the chip's PC mask instead of its own
  bool breakOutOfRange = false;
};

// The boot vectors of the built-in chip: its ROM size + 0x7E00.
constexpr uint32_t kBootVectors = 0x78000 + 0x7E00;

// Timer 0 every 256 cycles at level 1 and the base timer at level 3 on the
// main clock, served by handlers that clear their flag and count.
const Code kHandlers = {
    {kBootVectors + 4, {"JMPF 7FC00"}},
    {kBootVectors + 8, {"JMPF 7FC40"}},
    {0x7FC00, {"CLR1 7F0E,#3", "INC R5,#0", "IRET"}},
    {0x7FC40, {"CLR1 7F12,#1", "INC R6,#0", "IRET"}},
};
const std::vector<SfrValue> kTimers = {
    {kSfrOcr0, 0x43},        {kSfrIl1l, 0x1C},        {kSfrBtcr, 0x44},
    {kSfrT0lr, 0xFF},        {kSfrT0Prescaler, 0x20}, {kSfrT0cnt, 0x05},
    {kSfrVectorBase, kVectorBaseBoot},
};

Code With(Code code, const Code& more) {
  code.insert(code.end(), more.begin(), more.end());
  return code;
}

// The first 16-bit word of "DEC R1,#0", as a word store writes it.
uint16_t DecR1Word() {
  SimHexOperands operands;
  const isa::AssembledInstruction in = isa::AssembleText("DEC R1,#0", 0x8000, operands);
  EXPECT_TRUE(in.ok);
  const std::vector<uint8_t> bytes = in.Bytes();
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// A program that overwrites its first instruction ("INC R1,#0") with
// "DEC R1,#0" and goes round again.
Code SelfPatching() {
  char patch[24];
  std::snprintf(patch, sizeof patch, "MOV R2,#%X", DecR1Word());
  return {{0x8000, {"INC R1,#0", patch, "MOV R3,#8000", "MOV (R3),R2", "INC R4,#0", "BR 8000"}}};
}

const Code kLoop = {{0x8000,
                     {"MOV R1,#64", "ADD R0,R1", "XOR R3,R0", "DEC R1,#0", "BNZ 8002",
                      "INC R4,#0", "BR 8000"}}};

std::vector<PassCase> Cases() {
  return {
      // On the RC clock: slices end every 10,000 cycles.
      {"arithmetic loop",
       [](const CSimCore& s) { EXPECT_GT(s.m_qwSimTime, 3 * uint64_t{kSimSliceNs}); },
       kLoop, {}, {}},
      {"timers interrupting",
       [](const CSimCore& s) {
         EXPECT_GT(s.m_awReg[5], 0);
         EXPECT_GT(s.m_awReg[6], 50);
       },
       With(kLoop, kHandlers), {}, kTimers, kPswIE},
      // Rows that keep to the registers, the PSW written as a register among
      // them, while the timers interrupt between any two of them.
      {"register rows under the timers",
       [](const CSimCore& s) {
         EXPECT_GT(s.m_awReg[5], 0);
         EXPECT_GT(s.m_awReg[6], 50);
         EXPECT_GT(s.m_awReg[4], 10);
       },
       With({{0x8000,
              {"MOV R7,#20", "ADD R0,R7", "ADC R2,R0", "SUB R3,R7", "SHL R2,#1", "RRC R3,R7",
               "MUL", "SWPB R0", "SET1 R8,#3", "OR R14,#80", "DEC R7,#0", "BNZ 8002",
               "INC R4,#0", "BR 8000"}}},
            kHandlers),
       {}, kTimers, kPswIE},
      {"software break",
       [](const CSimCore& s) { EXPECT_EQ(s.m_wStopCause, kSimStopSoftwareBreak); },
       {{0x8000, {"MOV R1,#32", "DEC R1,#0", "BNZ 8002"}}},
       {{0x8006, 0x0005}},
       {}},
      {"data break",
       [](const CSimCore& s) {
         EXPECT_EQ(s.m_wStopCause, kSimStopHardwareBreak);
         EXPECT_EQ(s.m_awReg[0], 0x30);
       },
       {{0x8000, {"MOV R2,#200", "INC R0,#0", "MOV.B (R2),R0", "BR 8004"}}},
       {},
       {},
       0,
       false,
       true},
      {"code changed by the program",
       [](const CSimCore& s) {
         EXPECT_EQ(s.m_bFlashWritten, 1u);
         EXPECT_GT(s.m_awReg[4], 100);
         EXPECT_GT(s.m_awReg[1], 0x8000);  // below zero: the DECs ran
       },
       SelfPatching(), {}, {}, 0, true},
      {"store into read-only ROM",
       [](const CSimCore& s) {
         EXPECT_EQ(s.m_bFlashWritten, 0u);
         EXPECT_GT(s.m_awReg[4], 100);
         EXPECT_GE(s.m_awReg[1], s.m_awReg[4]);  // every round incremented
       },
       SelfPatching(), {}, {}},
      {"console output",
       [](const CSimCore& s) { EXPECT_GT(s.m_strConsoleOutput.size(), 100u); },
       {{0x8000,
         {"MOV R3,#7F38", "MOV R2,#88", "MOV.B (R3),R2", "MOV R3,#7F3C", "MOV R2,#41",
          "MOV.B (R3),R2", "INC R2,#0", "AND R2,#5F", "BR 800C"}}},
       {},
       {},
       0,
       false,
       false,
       3000},
      {"halt until the timers wake it",
       [](const CSimCore& s) {
         EXPECT_GT(s.m_awReg[4], 10);
         EXPECT_GT(s.m_awReg[6], 10);
       },
       With({{0x8002, {"INC R4,#0", "BR 8000"}}}, kHandlers),
       {{0x8000, 0x0008}},
       kTimers,
       kPswIE,
       false,
       false,
       3000},
      // A loop in the last words of the ROM window, then on past its top,
      // where the 19-bit mask wraps the PC to 0: out of range, and a break.
      {"through the top of the address space",
       [](const CSimCore& s) {
         EXPECT_EQ(s.m_wStopCause, kSimStopOutOfRange);
         EXPECT_EQ(s.m_dwInstAddr, 0u);
         EXPECT_EQ(s.m_awReg[4], 100);
       },
       {{0x8000, {"MOV R1,#64", "JMPF 7FFF8"}},
        {0x7FFF8, {"INC R4,#0", "DEC R1,#0", "BNZ 7FFF8", "INC R5,#0"}}},
       {},
       {},
       0,
       false,
       false,
       2000,
       0,
       true},
      // A mask without bit 14: the PC after 0xBFFE is 0x8000 again.
      {"a mask of other bits",
       [](const CSimCore& s) {
         EXPECT_GT(s.m_awReg[4], 1000);
         EXPECT_GT(s.m_awReg[5], 10);
       },
       {{0x8000, {"MOV R1,#64", "JMPF BFF8"}},
        {0xBFF8, {"INC R4,#0", "DEC R1,#0", "BNZ BFF8", "INC R5,#0"}}},
       {},
       {},
       0,
       false,
       false,
       30000,
       0x7BFFF},
      {"reset instruction",
       [](const CSimCore& s) {
         EXPECT_EQ(s.m_awReg[1], 0);  // cleared by the reset after two INCs
         EXPECT_GE(s.m_dwPC - 0x8000, 8u);
       },
       {{0x8000, {"INC R1,#0", "INC R1,#0"}}},
       {{0x8004, 0x000F}},
       {},
       0,
       false,
       false,
       2000},
  };
}

struct RunResult {
  std::unique_ptr<CSimCore> core;
  unsigned steps = 0;
  std::vector<uint32_t> counters;  // execution counters of the code's addresses
};

std::unique_ptr<CSimCore> Prepare(const ChipRecord& chip, const PassCase& c) {
  auto core = std::make_unique<CSimCore>(&chip);
  CSimCore& s = *core;
  s.SimReset();
  s.m_bInReset = 0;
  s.m_wStopCause = 0;
  s.m_bTraceEnable = 1;
  s.m_bRomWritable = c.romWritable ? 1 : 0;
  for (const auto& [address, lines] : c.code) SimAssemble(s, address, lines);
  for (const RawWord& w : c.raw) {
    s.m_abMem[w.address] = static_cast<uint8_t>(w.word);
    s.m_abMem[w.address + 1] = static_cast<uint8_t>(w.word >> 8);
  }
  for (const SfrValue& v : c.sfrs) s.m_abMem[v.address] = v.value;
  s.SimModelsChanged();
  if (c.dataBreak || c.breakOutOfRange) {
    SimTriggerBlock trigger{};
    if (c.dataBreak) {
      trigger.aEntry[0] = {0x0200, kAccessWrite, 0x0030, 0x00FF, 0};
      trigger.wEnable = 1;
    }
    trigger.wBreakOutOfRange = c.breakOutOfRange ? 1 : 0;
    s.SimSetTrigger(trigger);
  }
  s.m_awReg[kRegPsw] = c.psw;
  s.m_awReg[kRegSp] = 0x100;
  s.m_dwPC = 0x8000;
  return core;
}

std::vector<uint32_t> Counters(const PassCase& c) {
  std::vector<uint32_t> counters;
  for (const auto& [address, lines] : c.code) {
    for (uint32_t a = address; a < address + 4 * lines.size(); ++a)
      counters.push_back(SimReadExecCounter(a));
  }
  return counters;
}

// Through the run thread's passes, in batches of `batch` (the caller's tick
// mark moves on at each slice's end, as the run thread's does); with
// `waited`, somebody waits for the lock all along.
RunResult RunPasses(const ChipRecord& chip, const PassCase& c, unsigned batch, bool waited) {
  RunResult run{Prepare(chip, c), 0, {}};
  CSimCore& s = *run.core;
  const std::atomic<int> waiters{waited ? 1 : 0};
  while (run.steps < c.passes) {
    const unsigned asked = std::min(batch, c.passes - run.steps);
    bool slice_end = false;
    const unsigned got = s.SimRunPasses(asked, waiters, slice_end);
    run.steps += got;
    if (slice_end) s.m_qwTickMark += kSimSliceNs;
    if (got == 0) break;  // the CPU cannot step
  }
  run.counters = Counters(c);
  return run;
}

RunResult RunSteps(const ChipRecord& chip, const PassCase& c) {
  RunResult run{Prepare(chip, c), 0, {}};
  while (run.steps < c.passes && run.core->SimStep(false) == 1) ++run.steps;
  run.counters = Counters(c);
  return run;
}

void ExpectSameCore(const RunResult& a, const RunResult& b) {
  const CSimCore& x = *a.core;
  const CSimCore& y = *b.core;
  EXPECT_EQ(a.steps, b.steps);
  for (int r = 0; r < 16; ++r) EXPECT_EQ(x.m_awReg[r], y.m_awReg[r]) << "R" << r;
  EXPECT_EQ(x.m_dwPC, y.m_dwPC);
  EXPECT_EQ(x.m_dwPrevPC, y.m_dwPrevPC);
  EXPECT_EQ(x.m_dwInst, y.m_dwInst);
  EXPECT_EQ(x.m_dwInstAddr, y.m_dwInstAddr);
  EXPECT_EQ(x.m_nInstCycles, y.m_nInstCycles);
  EXPECT_EQ(x.m_wStopCause, y.m_wStopCause);
  EXPECT_EQ(x.m_wCpuMode, y.m_wCpuMode);
  EXPECT_EQ(x.m_qwSimTime, y.m_qwSimTime);
  EXPECT_EQ(x.m_qwClockCounter, y.m_qwClockCounter);
  EXPECT_EQ(x.m_qwModelsDue, y.m_qwModelsDue);
  EXPECT_EQ(x.m_wIntRequest, y.m_wIntRequest);
  EXPECT_EQ(x.m_wPendingLevel, y.m_wPendingLevel);
  EXPECT_EQ(x.m_wTraceCount, y.m_wTraceCount);
  EXPECT_EQ(0, std::memcmp(x.m_adwTraceRing, y.m_adwTraceRing, sizeof x.m_adwTraceRing));
  EXPECT_EQ(x.m_bFlashWritten, y.m_bFlashWritten);
  EXPECT_EQ(0, std::memcmp(x.m_abFlashLog, y.m_abFlashLog, sizeof x.m_abFlashLog));
  EXPECT_EQ(x.m_strConsoleOutput, y.m_strConsoleOutput);
  EXPECT_EQ(a.counters, b.counters);
  // The whole image: RAM, the SFR page and the ROM window.
  const uint8_t* mx = const_cast<CSimCore&>(x).m_abMem;
  const uint8_t* my = const_cast<CSimCore&>(y).m_abMem;
  EXPECT_EQ(0, std::memcmp(mx, my, kSimImageSize));
}

}  // namespace

TEST(SimPassesTest, PassesEndInTheStateOfAsManySteps) {
  for (const PassCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ChipRecord chip = SimTestChip();
    if (c.addressMask != 0) chip.dwH = c.addressMask;
    const RunResult steps = RunSteps(chip, c);
    for (const unsigned batch : {1u, 7u, 1000u, 4096u}) {
      SCOPED_TRACE("batch " + std::to_string(batch));
      ExpectSameCore(RunPasses(chip, c, batch, false), steps);
    }
    SCOPED_TRACE("a waiter all along");
    ExpectSameCore(RunPasses(chip, c, 4096, true), steps);
    c.check(*steps.core);
  }
}
