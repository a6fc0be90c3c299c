// The system-call trap: its functions, the console texts behind read and
// write, and buffers that must lie inside the memory image.
#include <gtest/gtest.h>

#include <string>

#include "debugger/target/sim/tests/sim_test_support.h"

namespace {

constexpr uint32_t kTrap = 0x00010000;  // first word 0x0001

class SimSysCallTest : public SimCoreTest {
 protected:
  void SetUp() override {
    SimCoreTest::SetUp();
    s().m_bOptionO = 1;
  }
  // Calls function `function` with buffer `buffer` and count `count`.
  void Call(uint16_t function, uint32_t buffer = 0, uint16_t count = 0) {
    s().m_awReg[1] = function;
    s().m_awReg[3] = static_cast<uint16_t>(buffer);
    s().m_awReg[4] = static_cast<uint16_t>(buffer >> 16);
    s().m_awReg[5] = count;
    Run(kTrap);
  }
};

// Functions with a fixed answer: R0, R1, R2 (and R3) afterwards.
TEST_F(SimSysCallTest, FixedResults) {
  const struct {
    uint16_t function;
    uint16_t r0, r1, r2, r3;
  } cases[] = {
      {2, 5, 5, 0xFFFF, 0},      {7, 5, 5, 0xFFFF, 0},      {14, 5, 5, 0xFFFF, 0},
      {15, 5, 5, 0xFFFF, 0},     {16, 5, 5, 0xFFFF, 0},     {3, 0x77, 0, 0, 0},
      {6, 29, 29, 0xFFFF, 0xFFFF}, {8, 0x77, 0, 1, 0},      {9, 0x77, 0, 0, 0},
      {17, 88, 88, 0xFFFF, 0},   {21, 88, 88, 0xFFFF, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    s().m_awReg[0] = 0x77;
    s().m_awReg[2] = 0x99;
    Call(c.function);
    EXPECT_EQ(s().m_awReg[0], c.r0);
    EXPECT_EQ(s().m_awReg[1], c.r1);
    EXPECT_EQ(s().m_awReg[2], c.r2);
    EXPECT_EQ(s().m_awReg[3], c.r3);
    EXPECT_EQ(s().m_dwPC, kSimCasePc + 2);
    EXPECT_EQ(s().m_abMem[kSfrExcpl], 0);
  }
}

// Without option O, and for unknown functions, the trap is an undefined
// instruction: EXCPL bit 1, a stop only when that break is armed.
TEST_F(SimSysCallTest, RefusedCallsActAsUndefined) {
  const struct {
    uint32_t optionO;
    uint16_t function;
  } cases[] = {{0, 5}, {0, 1}, {1, 0}, {1, 11}, {1, 12}, {1, 13}, {1, 22}, {1, 0xFFFF}};
  for (const auto& c : cases) {
    for (uint16_t armed : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "option O " << c.optionO << " function " << c.function);
      s().m_bOptionO = c.optionO;
      s().m_abMem[kSfrExcpl] = 0;
      s().m_wStopCause = 0;
      s().m_Trigger.wBreakUndefined = armed;
      Call(c.function, 0x100, 4);
      EXPECT_EQ(s().m_abMem[kSfrExcpl], kExcplUndefined);
      EXPECT_EQ(s().m_wStopCause, armed ? kSimStopUndefined : 0);
      EXPECT_EQ(s().m_awReg[1], c.function);
    }
  }
}

TEST_F(SimSysCallTest, ExitEndsTheProgramAsABreak) {
  Call(1);
  EXPECT_EQ(s().m_wStopCause, kSimStopSoftwareBreak);
}

// Read waits on the trap while there is no input, then copies at most R5
// characters and leaves the rest.
TEST_F(SimSysCallTest, ReadTakesConsoleInput) {
  std::memset(s().m_abMem + 0x100, 0, 8);
  Call(4, 0x100, 2);
  EXPECT_EQ(s().m_dwPC, kSimCasePc);
  EXPECT_EQ(s().m_awReg[1], 4);
  s().m_strConsoleInput = "abc";
  Call(4, 0x100, 2);
  EXPECT_EQ(s().m_dwPC, kSimCasePc + 2);
  EXPECT_EQ(s().m_awReg[1], 0);
  EXPECT_EQ(s().m_awReg[2], 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s().m_abMem + 0x100), 3), std::string("ab\0", 3));
  EXPECT_EQ(s().m_strConsoleInput, "c");
}

// Write takes at most 1000 bytes and stops the text at a zero byte, but
// reports the count it took.
TEST_F(SimSysCallTest, WriteFillsConsoleOutput) {
  std::memset(s().m_abMem + 0x10000, 'x', 5000);
  Call(5, 0x10000, 5000);
  EXPECT_EQ(s().m_awReg[2], 1000);
  EXPECT_EQ(s().m_strConsoleOutput, std::string(1000, 'x'));
  s().m_strConsoleOutput.clear();
  std::memcpy(s().m_abMem + 0x200, "hi\0there", 8);
  Call(5, 0x200, 8);
  EXPECT_EQ(s().m_awReg[1], 0);
  EXPECT_EQ(s().m_awReg[2], 8);
  EXPECT_EQ(s().m_strConsoleOutput, "hi");
}

TEST_F(SimSysCallTest, StatFillsTheModeAndSize) {
  std::memset(s().m_abMem + 0x300, 0xAA, 48);
  Call(10, 0x300);
  const uint8_t mode[] = {0x00, 0x20, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(s().m_abMem + 0x304, mode, 4), 0);
  for (int i = 44; i < 48; ++i) EXPECT_EQ(s().m_abMem[0x300 + i], 0) << i;
  EXPECT_EQ(s().m_abMem[0x300], 0xAA);
  EXPECT_EQ(s().m_abMem[0x308], 0xAA);
  EXPECT_EQ(s().m_awReg[2], 0);
}

// A buffer that leaves the 2 MB image is refused before anything is copied;
// one that ends exactly at the top is served.
TEST_F(SimSysCallTest, BuffersMustLieInsideTheImage) {
  s().m_Trigger.wBreakUndefined = 1;
  const struct {
    const char* name;
    uint16_t function;
    uint32_t buffer;
    uint16_t count;
    bool served;
  } cases[] = {
      {"read past the top", 4, 0x1FFFF0, 0x20, false},
      {"read far beyond", 4, 0xFFFF0000, 1, false},
      {"read to the top", 4, 0x1FFFF0, 0x10, true},
      {"write past the top", 5, 0x1FFE00, 5000, false},
      {"write to the top", 5, 0x1FFC18, 5000, true},
      {"stat past the top", 10, 0x1FFFE0, 0, false},
      {"stat to the top", 10, 0x1FFFD0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s().m_abMem[kSfrExcpl] = 0;
    s().m_wStopCause = 0;
    s().m_strConsoleInput = "input";
    s().m_strConsoleOutput.clear();
    std::memset(s().m_abMem + 0x1FFC00, 'y', 0x400);
    Call(c.function, c.buffer, c.count);
    EXPECT_EQ(s().m_wStopCause, c.served ? 0 : kSimStopUndefined);
    EXPECT_EQ(s().m_awReg[1], c.served ? 0 : c.function);
    EXPECT_EQ(s().m_dwPC, kSimCasePc + 2);
    if (!c.served) {
      EXPECT_EQ(s().m_strConsoleInput, "input");
      EXPECT_TRUE(s().m_strConsoleOutput.empty());
      EXPECT_EQ(s().m_abMem[0x1FFFFF], 'y');
    }
  }
}

}  // namespace
