// The interrupt controller: request levels and priority, acceptance by IL
// and IE, non-maskable requests, waking from HALT and HOLDX, nesting, and
// the models' skipping of idle steps against running them every step.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/strformat.h"

#include "debugger/target/sim/tests/sim_test_support.h"

namespace {

constexpr uint16_t kIl1 = 0x0100;
constexpr uint16_t kIl2 = 0x0200;
constexpr uint16_t kIl3 = 0x0300;
constexpr uint16_t kIl7 = 0x0700;

struct SfrValue {
  uint32_t address;
  uint8_t value;
};

class SimInterruptTest : public SimModelsTest {
 protected:
  void Restart() {
    s().SimReset();
    s().m_bInReset = 0;
    s().m_wStopCause = 0;
    s().m_dwPC = 0x9000;
    s().m_awReg[kRegSp] = 0x100;
  }
  void SetAll(const std::vector<SfrValue>& sfrs) {
    for (const SfrValue& v : sfrs) SetSfr(v.address, v.value);
  }
  uint16_t StackWord(uint32_t address) {
    return static_cast<uint16_t>(s().m_abMem[address] | (s().m_abMem[address + 1] << 8));
  }
};

// The request word, the pending level and source, and the non-maskable
// flag after one step.
TEST_F(SimInterruptTest, RequestLevelsAndPriority) {
  const struct {
    const char* name;
    std::vector<SfrValue> sfrs;
    uint16_t request, level, index;
    bool nonMaskable;
  } cases[] = {
      {"higher level wins", {{kSfrBtcr, 0x03}, {kSfrT0cnt, 0x03}, {kSfrIl1l, 0x38}}, 0x0006, 3, 2,
       false},
      {"a tie goes to the lower source", {{kSfrBtcr, 0x0C}, {kSfrT0cnt, 0x60}, {kSfrIl1l, 0x28}},
       0x0006, 2, 1, false},
      {"level 0 requests nothing", {{kSfrBtcr, 0x03}}, 0, 0, 0, false},
      {"a flag without its enable", {{kSfrBtcr, 0x02}, {kSfrIl1l, 0x0C}}, 0, 0, 0, false},
      {"port tie with the base timer",
       {{kSfrBtcr, 0x03}, {kSfrIl1l, 0x0C}, {kSfrIntPortFlags, 0x10}, {kSfrIl2h, 0xC0}}, 0x8002, 3,
       1, false},
      {"console at level 8", {{kSfrConsoleControl, 0x04}, {kSfrExcph, 0x10}}, 0, 7, 16, true},
      {"console at level 7", {{kSfrConsoleControl, 0x04}, {kSfrExcph, 0x14}}, 0, 7, 16, false},
      {"console over a timer", {{kSfrConsoleControl, 0x04}, {kSfrExcph, 0x14}, {kSfrBtcr, 0x03},
                                {kSfrIl1l, 0x0C}}, 0x0002, 7, 16, false},
      {"console not enabled", {{kSfrConsoleControl, 0x04}}, 0, 0, 0, false},
      {"out-of-range exception", {{kSfrExcpl, 0x30}}, 0, 7, 17, true},
      {"fourth exception pair", {{kSfrExcpl, 0xC0}}, 0, 7, 17, true},
      {"exception flag without enable", {{kSfrExcpl, 0x2A}}, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    SetAll(c.sfrs);
    Steps(1);
    EXPECT_EQ(s().m_wIntRequest, c.request);
    EXPECT_EQ(s().m_wPendingLevel, c.level);
    if (c.level) {
      EXPECT_EQ(s().m_wPendingIndex, c.index);
    }
    EXPECT_EQ(s().m_bNonMaskable, c.nonMaskable ? 1u : 0u);
  }
  // The console port's request shows in EXCPH bit 5, enabled or not.
  Restart();
  SetSfr(kSfrConsoleControl, 0x04);
  Steps(1);
  EXPECT_EQ(Sfr(kSfrExcph), kExcphConsoleRequest);
  SetSfr(kSfrConsoleControl, 0x00);
  Steps(1);
  EXPECT_EQ(Sfr(kSfrExcph), 0);
}

// A request at level 2 is not taken at IL 2, nor with IE clear; at IL 1 it
// is: PC, PC high and PSW pushed, IL 2, the vector, 3 cycles of time and
// nothing on the clock counter.
TEST_F(SimInterruptTest, AcceptanceByLevelAndEnable) {
  Restart();
  SetAll({{kSfrBtcr, 0x03}, {kSfrIl1l, 0x08}});
  s().m_awReg[kRegPsw] = kIl2 | kPswIE;
  Steps(2);
  EXPECT_EQ(s().m_dwPC, 0x9000u);
  s().m_awReg[kRegPsw] = kIl1;  // IE clear
  Steps(1);
  EXPECT_EQ(s().m_dwPC, 0x9000u);
  const uint16_t psw = kIl1 | kPswIE | kPswZ8;
  s().m_awReg[kRegPsw] = psw;
  const uint64_t time = s().m_qwSimTime;
  const uint64_t clock = *s().m_pClockCounter;
  Steps(1);
  EXPECT_EQ(s().m_dwPC, 0x8004u);
  EXPECT_EQ(s().m_awReg[kRegPsw], (psw & ~kPswIL) | kIl2);
  EXPECT_EQ(s().m_awReg[kRegSp], 0x106);
  EXPECT_EQ(StackWord(0x100), 0x9000);
  EXPECT_EQ(StackWord(0x102), 0x0000);
  EXPECT_EQ(StackWord(0x104), psw);
  EXPECT_EQ(s().m_qwSimTime - time, 3000u);
  EXPECT_EQ(*s().m_pClockCounter, clock);
  EXPECT_EQ(s().m_dwPrevPC, 0x9000u);
}

// Non-maskable requests are taken with IE clear, below IL 7, at base + 0x80;
// the vector base moves to the boot area with bit 3 of 0x7F76.
TEST_F(SimInterruptTest, NonMaskableRequestsAndVectorBase) {
  const uint32_t boot = chip_.dwRomSize + 0x7E00;
  const struct {
    const char* name;
    std::vector<SfrValue> sfrs;
    uint16_t psw;
    uint32_t pc;  // after two steps
    uint16_t il;  // IL then
  } cases[] = {
      {"exception, IE clear", {{kSfrExcpl, 0x30}}, 0, 0x8080, kIl7},
      {"exception at IL 6", {{kSfrExcpl, 0x30}}, 0x0600, 0x8080, kIl7},
      {"exception at IL 7", {{kSfrExcpl, 0x30}}, kIl7 | kPswIE, 0x9000, kIl7},
      {"console at level 7 needs IE", {{kSfrConsoleControl, 0x04}, {kSfrExcph, 0x14}}, 0, 0x9000,
       0},
      {"boot vectors", {{kSfrExcpl, 0x30}, {kSfrVectorBase, kVectorBaseBoot}}, 0, boot + 0x80,
       kIl7},
      {"boot vector of timer 0",
       {{kSfrT0cnt, 0x03}, {kSfrIl1l, 0x10}, {kSfrVectorBase, kVectorBaseBoot}}, kPswIE, boot + 8,
       kIl1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    SetAll(c.sfrs);
    s().m_awReg[kRegPsw] = c.psw;
    Steps(2);
    EXPECT_EQ(s().m_dwPC, c.pc);
    EXPECT_EQ(s().m_awReg[kRegPsw] & kPswIL, c.il);
  }
}

TEST_F(SimInterruptTest, WakingFromHaltAndHoldX) {
  const struct {
    const char* name;
    SimCpuMode mode;
    uint16_t psw;
    std::vector<SfrValue> sfrs;
    SimCpuMode after1, after2;
  } cases[] = {
      {"HALT, IE clear", kModeHalt, 0, {{kSfrBtcr, 0x03}, {kSfrIl1l, 0x04}}, kModeHalt, kModeHalt},
      {"HALT, IE set", kModeHalt, kPswIE, {{kSfrBtcr, 0x03}, {kSfrIl1l, 0x04}}, kModeRun, kModeRun},
      {"HALT, non-maskable", kModeHalt, 0, {{kSfrExcpl, 0x30}}, kModeRun, kModeRun},
      {"HALT, level not above IL", kModeHalt, kIl1 | kPswIE, {{kSfrBtcr, 0x03}, {kSfrIl1l, 0x04}},
       kModeHalt, kModeHalt},
      {"HALT, no request", kModeHalt, kPswIE, {}, kModeHalt, kModeHalt},
      {"HOLDX, IE clear", kModeHoldX, 0, {{kSfrBtcr, 0x03}, {kSfrIl1l, 0x04}}, kModeHalt,
       kModeHalt},
      {"HOLDX, IE set", kModeHoldX, kPswIE, {{kSfrBtcr, 0x03}, {kSfrIl1l, 0x04}}, kModeHalt,
       kModeRun},
      {"HOLD", kModeHold, kPswIE, {{kSfrExcpl, 0x30}}, kModeHold, kModeHold},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    SetAll(c.sfrs);
    s().m_awReg[kRegPsw] = c.psw;
    s().m_wCpuMode = c.mode;
    Steps(1);
    EXPECT_EQ(s().m_wCpuMode, c.after1);
    Steps(1);
    EXPECT_EQ(s().m_wCpuMode, c.after2);
  }
}

// Asleep, every step adds 1 ms and the timers go on; the console port runs
// in HALT but not in HOLDX.
TEST_F(SimInterruptTest, SleepingStepsKeepTheModelsRunning) {
  Restart();
  SetAll({{kSfrOcr0, 0x01}, {kSfrBtcr, 0x44}, {kSfrIl1l, 0x04}, {kSfrConsoleControl, 0x80}});
  s().SimWriteData(kSfrConsoleTransmit, 'z', false);
  s().m_awReg[kRegPsw] = kPswIE;
  s().m_wCpuMode = kModeHoldX;
  Steps(1);  // 1 ms: interval 2 passed, the request moves HOLDX to HALT
  EXPECT_EQ(s().m_qwSimTime, 1'000'000u);
  EXPECT_EQ(s().m_wCpuMode, kModeHalt);
  EXPECT_TRUE(s().m_strConsoleOutput.empty());
  Steps(1);
  EXPECT_EQ(s().m_wCpuMode, kModeRun);
  EXPECT_EQ(s().m_strConsoleOutput, "z");
  Steps(1);
  EXPECT_EQ(s().m_dwPC, 0x8004u);
}

// A higher level interrupts a handler; an equal one waits for its IRET,
// which restores the old IL. Ties go to the lower source.
TEST_F(SimInterruptTest, NestingByLevel) {
  SimAssemble(s(), 0x8004, {"JMPF 9200"});  // base timer, level 3
  SimAssemble(s(), 0x8008, {"JMPF 9300"});  // timer 0, level 1
  SimAssemble(s(), 0x803C, {"JMPF 9400"});  // ports, level 1
  SimAssemble(s(), 0x9200, {"CLR1 7F0E,#1", "IRET"});
  SimAssemble(s(), 0x9300, {"NOP", "NOP", "CLR1 7F12,#1", "IRET"});
  SimAssemble(s(), 0x9400, {"MOV.B 7FEE,#0", "IRET"});
  Restart();
  s().m_awReg[kRegPsw] = kPswIE;
  SetAll({{kSfrIl1l, 0x1C}, {kSfrIl2h, 0x40}, {kSfrT0cnt, 0x03}});
  auto step = [&] {
    s().SimStep(false);
    return s().m_dwPC;
  };
  auto il = [&] { return s().m_awReg[kRegPsw] & kPswIL; };
  EXPECT_EQ(step(), 0x9000u);  // collects timer 0
  EXPECT_EQ(step(), 0x8008u);
  EXPECT_EQ(il(), kIl1);
  EXPECT_EQ(step(), 0x9300u);
  SetAll({{kSfrBtcr, 0x03}, {kSfrIntPortFlags, 0x01}});
  EXPECT_EQ(step(), 0x9302u);  // the NOP; the base timer now pends at level 3
  EXPECT_EQ(step(), 0x8004u);  // nested
  EXPECT_EQ(il(), kIl3);
  EXPECT_EQ(step(), 0x9200u);
  EXPECT_EQ(step(), 0x9202u);  // flag cleared: timer 0 and the port pend at level 1
  EXPECT_EQ(s().m_wPendingIndex, 2);
  EXPECT_EQ(step(), 0x9302u);  // IRET
  EXPECT_EQ(il(), kIl1);
  EXPECT_EQ(step(), 0x9304u);  // level 1 at IL 1 waits
  EXPECT_EQ(step(), 0x9306u);  // timer 0 flag cleared
  EXPECT_EQ(s().m_wPendingIndex, 15);
  EXPECT_EQ(step(), 0x9000u);  // IRET to the loop at IL 0
  EXPECT_EQ(il(), 0);
  EXPECT_EQ(step(), 0x803Cu);  // the port's turn
  EXPECT_EQ(s().m_awReg[kRegSp], 0x106);
}

// The models skip steps in which nothing they read changed and no timer
// falls due. A program that runs both timers with interrupt handlers,
// writes to the console port and switches the clock must run exactly as
// it does with the models run at every step.
TEST_F(SimInterruptTest, SkippingIdleStepsChangesNothing) {
  auto load = [](CSimCore& c) {
    SimAssemble(c, 0x8004, {"JMPF 9200"});
    SimAssemble(c, 0x8008, {"JMPF 9300"});
    SimAssemble(c, 0x9000, {
                               "MOV SP,#100",     // 9000
                               "MOV.B 7F0A,#03",  // 9004 sub and main clocks run
                               "MOV.B 7F02,#1C",  // 9008 base timer level 3, timer 0 level 1
                               "MOV.B 7F0E,#45",  // 900C base timer runs, both enables
                               "MOV.B 7F10,#31",  // 9010
                               "MOV.B 7F13,#20",  // 9014
                               "MOV.B 7F12,#05",  // 9018
                               "MOV.B 7F38,#80",  // 901C console on
                               "SET1 PSW,#7",     // 9020
                               "INC R0,#0",       // 9022
                               "MOV.B 7F3C,R0",   // 9024
                               "BN R0,#8,9022",   // 9026
                               "MOV.B 7F0A,#43",  // 902A to the main clock
                               "MOV R0,#0",       // 902E
                               "BR 9022",         // 9030
                           });
    SimAssemble(c, 0x9200, {"CLR1 7F0E,#3", "CLR1 7F0E,#1", "INC R5,#0", "IRET"});
    SimAssemble(c, 0x9300, {"CLR1 7F12,#1", "INC R6,#0", "NOP", "NOP", "IRET"});
    c.m_dwPC = 0x9000;
  };
  auto lazy = std::make_unique<CSimCore>(&chip_);
  auto eager = std::make_unique<CSimCore>(&chip_);
  for (CSimCore* c : {lazy.get(), eager.get()}) {
    c->SimReset();
    c->m_bInReset = 0;
    c->m_wStopCause = 0;
    load(*c);
  }
  for (int i = 0; i < 400'000; ++i) {
    lazy->SimStep(false);
    eager->SimModelsChanged();
    eager->SimStep(false);
    if (lazy->m_dwPC != eager->m_dwPC || lazy->m_qwSimTime != eager->m_qwSimTime ||
        std::memcmp(lazy->m_abMem + kSfrPageStart, eager->m_abMem + kSfrPageStart,
                    kSfrPageSize) != 0 ||
        std::memcmp(lazy->m_awReg, eager->m_awReg, sizeof lazy->m_awReg) != 0) {
      std::string diff;
      for (uint32_t a = kSfrPageStart; a < kSfrPageStart + kSfrPageSize; ++a) {
        if (lazy->m_abMem[a] != eager->m_abMem[a]) {
          diff += platform::StrPrintf(" %04X: %02X/%02X", a, lazy->m_abMem[a], eager->m_abMem[a]);
        }
      }
      FAIL() << "step " << i << ": PC 0x" << std::hex << lazy->m_dwPC << " / 0x" << eager->m_dwPC
             << ", time " << std::dec << lazy->m_qwSimTime << " / " << eager->m_qwSimTime << diff;
    }
  }
  EXPECT_EQ(lazy->m_strConsoleOutput, eager->m_strConsoleOutput);
  EXPECT_GT(lazy->m_awReg[5], 10) << "base-timer interrupts taken";
  EXPECT_GT(lazy->m_awReg[6], 10) << "timer-0 interrupts taken";
  EXPECT_GT(lazy->m_strConsoleOutput.size(), 255u);
  EXPECT_EQ(lazy->m_dwCyclePeriod, 125u);
}

}  // namespace
