// Shared fixtures of the simulator tests: the built-in chip's map and a core
// ready to execute instructions placed in ROM.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "debugger/core/isa/line_assembler.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/target/sim/sim_core.h"

// Operands of the line assembler as hexadecimal numbers; '-' for negative
// displacements.
class SimHexOperands : public isa::IOperandEvaluator {
 public:
  bool ConvertOperand(char, std::string_view text, uint32_t& value) override {
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
    if (negative) value = 0u - value;
    return true;
  }
};

// Assembles `lines` from `address` on, handing each instruction's bytes and
// address to `store`; returns the address after the last one.
template <typename Store>
uint32_t SimAssembleLines(uint32_t address, const std::vector<std::string>& lines, Store&& store) {
  SimHexOperands operands;
  for (const std::string& line : lines) {
    const isa::AssembledInstruction in = isa::AssembleText(line, address, operands);
    if (!in.ok) {
      ADD_FAILURE() << "does not assemble: " << line;
      continue;
    }
    store(in.Bytes(), address);
    address += in.length;
  }
  return address;
}

// Assembles straight into a core's memory image.
inline uint32_t SimAssemble(CSimCore& s, uint32_t address, const std::vector<std::string>& lines) {
  return SimAssembleLines(address, lines, [&](const std::vector<uint8_t>& bytes, uint32_t at) {
    std::memcpy(s.m_abMem + at, bytes.data(), bytes.size());
  });
}

// The built-in chip (RAM below 0x800, SFRs at 0x7F00, 0x78000 bytes of ROM
// from 0x8000, a 19-bit PC) with a trace ring of 64 words.
inline ChipRecord SimTestChip() {
  ChipTables tables;
  tables.InstallBuiltIn();
  ChipRecord chip = tables.records[0];
  chip.dwM = 64;
  return chip;
}

// Stores instruction word W (first 16-bit word in bits 31-16) at `address`.
inline void SimPlace(uint8_t* mem, uint32_t address, uint32_t w) {
  mem[address] = static_cast<uint8_t>(w >> 16);
  mem[address + 1] = static_cast<uint8_t>(w >> 24);
  mem[address + 2] = static_cast<uint8_t>(w);
  mem[address + 3] = static_cast<uint8_t>(w >> 8);
}

class SimCoreTest : public testing::Test {
 protected:
  void SetUp() override {
    core_ = std::make_unique<CSimCore>(&chip_);
    core_->SimReset();
    core_->m_bInReset = 0;
    core_->m_wStopCause = 0;
  }
  CSimCore& s() { return *core_; }
  // Places `w` at `pc`, points PC at it and executes it; returns the cycles.
  int Run(uint32_t w, uint32_t pc = 0x9000) {
    SimPlace(core_->m_abMem, pc, w);
    core_->m_dwPC = pc;
    return core_->SimExecuteInstruction();
  }

  ChipRecord chip_ = SimTestChip();
  std::unique_ptr<CSimCore> core_;
};

// One instruction form: registers and memory before, after, and the cycles
// and PC it must end with. Registers not named after keep their values
// before; R14 is the PSW.
struct SimRegValue {
  int reg;
  uint16_t value;
};
struct SimMemValue {
  uint32_t address;
  uint8_t value;
};
struct SimInstCase {
  const char* name;
  uint32_t word;
  std::vector<SimRegValue> before;
  std::vector<SimMemValue> memBefore;
  std::vector<SimRegValue> after;
  std::vector<SimMemValue> memAfter;
  int cycles;
  int32_t pcOffset;  // PC after execution minus the instruction's address
};

inline constexpr uint32_t kSimCasePc = 0x9000;

inline void RunSimCase(CSimCore& s, const SimInstCase& c) {
  SCOPED_TRACE(c.name);
  // Each case starts from a reset core with erased RAM.
  s.SimReset();
  s.m_bInReset = 0;
  s.m_wStopCause = 0;
  std::memset(s.m_abMem, 0xFF, 0x800);
  uint16_t expected[16] = {};
  for (const auto& r : c.before) s.m_awReg[r.reg] = expected[r.reg] = r.value;
  for (const auto& m : c.memBefore) s.m_abMem[m.address] = m.value;
  for (const auto& r : c.after) expected[r.reg] = r.value;
  SimPlace(s.m_abMem, kSimCasePc, c.word);
  s.m_dwPC = kSimCasePc;
  const int cycles = s.SimExecuteInstruction();
  EXPECT_EQ(cycles, c.cycles);
  EXPECT_EQ(s.m_dwPC, (kSimCasePc + static_cast<uint32_t>(c.pcOffset)) & 0x7FFFF);
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(s.m_awReg[r], expected[r]) << "R" << r << " = 0x" << std::hex << s.m_awReg[r]
                                         << ", expected 0x" << expected[r];
  }
  for (const auto& m : c.memAfter) {
    EXPECT_EQ(s.m_abMem[m.address], m.value) << "byte at 0x" << std::hex << m.address;
  }
}

// A core looping on a 2-cycle "BR" at 0x9000, whose peripheral registers the
// tests set between steps.
class SimModelsTest : public SimCoreTest {
 protected:
  void SetUp() override {
    SimCoreTest::SetUp();
    SimAssemble(s(), 0x9000, {"BR 9000"});  // two cycles a step
    s().m_dwPC = 0x9000;
  }
  // Sets an SFR byte as the debugger's memory windows do.
  void SetSfr(uint32_t address, uint8_t value) {
    s().m_abMem[address] = value;
    s().SimModelsChanged();
  }
  uint8_t Sfr(uint32_t address) { return s().m_abMem[address]; }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) s().SimStep(false);
  }
  // Steps until all of `bits` are set in the SFR at `address`; the simulated
  // time then, or 0 after `limit` steps.
  uint64_t TimeWhenSet(uint32_t address, uint8_t bits, int limit = 2'000'000) {
    for (int i = 0; i < limit; ++i) {
      s().SimStep(false);
      if ((Sfr(address) & bits) == bits) return s().m_qwSimTime;
    }
    return 0;
  }
};
