// Code changed while the program runs: every fetch executes the instruction
// that is in memory now, whether the program itself, the debugger or flash
// programming changed it since it last ran there.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "debugger/target/sim/tests/io_y_fixture.h"
#include "debugger/target/sim/tests/sim_test_support.h"

namespace {

// The first 16-bit word of a one-word instruction, as a word store writes it.
uint16_t FirstWord(const std::string& line) {
  SimHexOperands operands;
  const isa::AssembledInstruction in = isa::AssembleText(line, 0x8000, operands);
  EXPECT_TRUE(in.ok) << line;
  const std::vector<uint8_t> bytes = in.Bytes();
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The program overwrites its first instruction ("INC R1,#0") with
// "DEC R1,#0" and goes round again: five passes a round.
std::vector<std::string> SelfPatchingProgram() {
  char patch[24];
  std::snprintf(patch, sizeof patch, "MOV R2,#%X", FirstWord("DEC R1,#0"));
  return {"INC R1,#0", patch, "MOV R3,#8000", "MOV (R3),R2", "BR 8000"};
}

}  // namespace

// The program's own store into writable ROM, in the run thread's passes and
// in single steps: the second round decrements.
TEST_F(SimCoreTest, AProgramThatRewritesItsCodeRunsTheNewInstruction) {
  for (const bool passes : {true, false}) {
    SCOPED_TRACE(passes ? "passes" : "steps");
    SetUp();
    s().m_bRomWritable = 1;
    SimAssemble(s(), 0x8000, SelfPatchingProgram());
    s().m_dwPC = 0x8000;
    const std::atomic<int> waiters{0};
    bool slice_end = false;
    if (passes) {
      EXPECT_EQ(s().SimRunPasses(10, waiters, slice_end), 10u);
    } else {
      for (int i = 0; i < 10; ++i) EXPECT_EQ(s().SimStep(false), 1);
    }
    // INC, the patch, then DEC: 1 - 1.
    EXPECT_EQ(s().m_awReg[1], 0);
    EXPECT_EQ(s().m_dwPC, 0x8000u);
  }
}

// The debugger's memory write and the flash primitives replace an
// instruction the run thread has already executed; the next run executes
// the new one. The erase leaves all ones, which sets bit 7 of SFR 0x7FFF.
TEST_F(IoYTest, CodeReplacedBetweenRunsExecutesTheNewInstruction) {
  struct Case {
    const char* name;
    void (*replace)(CIoY&, const std::vector<uint8_t>& page);
  };
  const Case cases[] = {
      {"memory write", [](CIoY& io, const std::vector<uint8_t>& page) {
         io.IoWriteMemory(page.data(), 0x9000, static_cast<int>(page.size()));
       }},
      {"flash page", [](CIoY& io, const std::vector<uint8_t>& page) {
         io.IoFlashWriteLPage((0x9000 - 0x8000) / 1024, page.data());
       }},
      {"flash block", [](CIoY& io, const std::vector<uint8_t>& page) {
         io.IoFlashWriteBlock((0x9000 - 0x8000) / 128, page.data());
       }},
  };
  Open(CIoY::Pacing::kManual);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    io_->IoAssertReset();
    io_->IoReleaseReset();
    Assemble(0x9000, {"INC R1,#0", "BRK"});
    std::vector<uint8_t> page(1024, 0xFF);
    SimAssembleLines(0x9000, {"DEC R1,#1", "BRK"},
                     [&](const std::vector<uint8_t>& bytes, uint32_t at) {
                       std::copy(bytes.begin(), bytes.end(), page.begin() + (at - 0x9000));
                     });
    IoStatusBlock status{};
    for (int round = 0; round < 3; ++round) {  // INC, INC, INC
      SetPC(0x9000);
      io_->IoGo();
      ASSERT_TRUE(WaitForStop(status));
    }
    EXPECT_EQ(Registers().awR[1], 3);
    c.replace(*io_, page);
    SetPC(0x9000);
    io_->IoGo();
    ASSERT_TRUE(WaitForStop(status));
    EXPECT_EQ(Registers().awR[1], 1);  // DEC by 2
  }
  // Erased flash: the word 0xFFFFFFFF, "SET1" on SFR 0x7FFF.
  io_->IoAssertReset();
  io_->IoReleaseReset();
  Assemble(0x9000, {"BRK"});
  SetPC(0x9000);
  IoStatusBlock status{};
  io_->IoGo();
  ASSERT_TRUE(WaitForStop(status));
  EXPECT_EQ(io_->IoFlashErase(0), 1);
  SetPC(0x9000);
  io_->IoStep(&status);
  uint8_t sfr = 0;
  io_->IoReadMemory(&sfr, nullptr, 0x7FFF, 1);
  EXPECT_EQ(sfr & 0x80, 0x80);
  EXPECT_EQ(status.dwPC, 0x9002u);
}
