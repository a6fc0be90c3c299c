/*
 * Plays a target whose state is a status block the test can set, so the run machine can be
 * started, stepped and stopped without hardware. Back-end calls read or change that block under
 * the back-end lock, and those that act on the target are also recorded for the tests to count.
 * The helpers put assembled code into memory and drive the run machine by calling UpdateRunState
 * and then OnIdle until it has stopped.
 */
#include "debugger/target/tests/run_fake_io.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <thread>

#include "debugger/core/isa/line_assembler.h"

namespace {

// Operands as hexadecimal numbers.
class HexOperands : public isa::IOperandEvaluator {
 public:
  // The whole text must be hexadecimal digits: "800C" passes, while "800Ch" and "0x800C" fail
  // because parsing stops before the end. An empty text fails too.
  bool ConvertOperand(char, std::string_view text, uint32_t& value) override {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
  }
};

}  // namespace

// Not recorded, so polling does not add to the calls a test counts.
void RunFakeIo::IoReadStatus(IoStatusBlock* out) {
  IoLockGuard guard(backEnd);
  *out = status;
}

void RunFakeIo::IoStep(IoStatusBlock* out) {
  Record("IoStep", status.dwPC);
  IoLockGuard guard(backEnd);
  // The callback runs with the lock held and must set both the PC and the stop cause. The default
  // adds 2 whatever the instruction's length.
  if (onStep) {
    onStep(status);
  } else {
    status.dwPC += 2;
    status.wStopCause = kStopRequest;
  }
  *out = status;
}

void RunFakeIo::IoGo() {
  Record("IoGo", status.dwPC);
  IoLockGuard guard(backEnd);
  status.wStopCause = 0;
}

void RunFakeIo::IoStop() {
  Record("IoStop");
  IoLockGuard guard(backEnd);
  // Adds to the causes already set, so an earlier one is not lost.
  status.wStopCause |= kStopRequest;
}

void RunFakeIo::IoAssertReset() {
  Record("IoAssertReset");
  IoLockGuard guard(backEnd);
  status.wInReset = 1;
}

void RunFakeIo::IoReleaseReset() {
  Record("IoReleaseReset");
  IoLockGuard guard(backEnd);
  status.wInReset = 0;
}

void RunFakeIo::IoSetFetchOverride(uint16_t enable, uint16_t word, uint32_t address) {
  Record("IoSetFetchOverride", enable, word, address);
}

// The PC and interrupt state come from the status block, so a step or a test's change to it shows
// up here.
void RunFakeIo::IoReadRegisters(::DtIodReg* out) {
  Record("IoReadRegisters");
  IoLockGuard guard(backEnd);
  std::memcpy(out->awR, liveRegisters.awR, sizeof out->awR);
  out->dwPC = status.dwPC;
  out->wIrq = status.wIrq;
  out->bNotReadable = 0;
}

// Writing the PC moves the status block as well; the interrupt state is not written back.
void RunFakeIo::IoWriteRegisters(const ::DtIodReg* reg) {
  Record("IoWriteRegisters", reg->dwPC);
  IoLockGuard guard(backEnd);
  std::memcpy(liveRegisters.awR, reg->awR, sizeof reg->awR);
  status.dwPC = reg->dwPC;
}

void RunFakeIo::IoTraceStart() { Record("IoTraceStart"); }
void RunFakeIo::IoTraceStop() { Record("IoTraceStop"); }

void RunFakeIo::IoReadTraceCount(uint16_t* out) {
  IoLockGuard guard(backEnd);
  *out = traceCount;
}

void RunFakeIo::IoReadTrace(uint16_t count, uint32_t* words) {
  Record("IoReadTrace", count);
  IoLockGuard guard(backEnd);
  // Words past the end of the test's ring read as zero, so a short ring may be given for a full
  // read.
  for (uint16_t i = 0; i < count; ++i) words[i] = i < traceRing.size() ? traceRing[i] : 0;
}

ChipRecord RunTarget::TraceChip() {
  ChipRecord chip = TestChip();
  chip.dwM = 128;
  return chip;
}

RunTarget::RunTarget(ChipRecord chip) : io(std::make_unique<RunFakeIo>()) {
  chips.InstallBuiltIn();
  chips.count = 1;
  // Must follow InstallBuiltIn, which would otherwise replace the test's chip.
  chips.records[0] = chip;
  io->SetChipTables(&chips);
  io->SetHost(&host);
  io->SetDefaultProfile(&defaultProfile.profile);
  io->SetMemoryState(2);
}

bool WaitUntilStopped(CIo& io) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    io.UpdateRunState();
    io.OnIdle();
    if (io.ReadRunStateSnapshot().Stopped()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void AssembleLines(uint32_t address, const std::vector<std::string>& lines,
                   const std::function<void(uint32_t, std::vector<uint8_t>&)>& put) {
  HexOperands operands;
  for (const std::string& line : lines) {
    const isa::AssembledInstruction in = isa::AssembleText(line, address, operands);
    // A failure leaves this function but not its caller; the lines after it are not assembled.
    ASSERT_TRUE(in.ok) << line;
    std::vector<uint8_t> bytes = in.Bytes();
    put(address, bytes);
    address += in.length;
  }
}

void RunTarget::Assemble(uint32_t address, const std::vector<std::string>& lines) {
  AssembleLines(address, lines, [&](uint32_t at, std::vector<uint8_t>& bytes) {
    ASSERT_EQ(io->AccessMemory(CIo::kOpSet, bytes.data(), at, static_cast<int>(bytes.size())), 1);
  });
}

void RunTarget::PollUntilStopped(int polls) {
  for (int i = 0; i < polls; ++i) {
    io->UpdateRunState();
    io->OnIdle();
    const RunStateSnapshot s = io->ReadRunStateSnapshot();
    // Both conditions are needed, since a step sequence can be at BREAK with steps left. Running
    // out of polls is not reported, so callers check the state.
    if (s.run_state == CIo::BREAK && s.step_sequence == 0) return;
  }
}
