// A scripted target for the run machine's tests: the recording fake back
// end with a status block the test sets, single steps that advance the PC
// (or do what the test says), a trace ring the test fills, and a host that
// records console text, commands, error reports and AFTER slots.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "debugger/target/tests/fake_io.h"

class RunFakeIo : public FakeIo {
 public:
  IoStatusBlock status{};  // what IoReadStatus answers
  // Runs one instruction of the scripted target; by default the PC moves
  // on by 2 and the step ends with a stop request, as a real step does.
  std::function<void(IoStatusBlock&)> onStep;
  uint16_t traceCount = 0;
  std::vector<uint32_t> traceRing;

  RunFakeIo() { status.dwPC = kRomStart; }

  // Test access to the object's state.
  const IoStepState& StepState() const { return m_step; }
  uint32_t GoIssued() const { return m_bGoIssued; }
  const ::DtIodReg& Registers() const { return m_reg; }
  const ::DtIodBpt& Breakpoints() const { return m_bpt; }
  void SetTraceMode(uint32_t mode) { m_nTraceMode = mode; }
  void SetPC(uint32_t pc) { m_reg.dwPC = pc; }
  void SetProgramPresent() { m_flash.bProgramPresent = 1; }
  void SetThroughIoError(uint32_t on) { m_bThroughIoError = on; }

  void IoReadStatus(IoStatusBlock* out) override;
  void IoStep(IoStatusBlock* out) override;
  void IoGo() override;
  void IoStop() override;
  void IoAssertReset() override;
  void IoReleaseReset() override;
  void IoSetFetchOverride(uint16_t enable, uint16_t word, uint32_t address) override;
  void IoReadRegisters(::DtIodReg* out) override;
  void IoWriteRegisters(const ::DtIodReg* reg) override;
  void IoTraceStart() override;
  void IoTraceStop() override;
  void IoReadTraceCount(uint16_t* out) override;
  void IoReadTrace(uint16_t count, uint32_t* words) override;
};

class RunHost : public RecordingHost {
 public:
  void PrintConsole(const std::string& text) override { console += text; }
  void DebugTrace(int level, const std::string& text) override {
    traces.push_back(std::to_string(level) + " " + text);
  }
  void ExecuteCommand(const std::string& line) override { commands.push_back(line); }
  void ReportError(int code, bool keepBatches) override {
    errors.push_back(code);
    keptBatches.push_back(keepBatches);
  }
  void SetLastError(int code) override { lastError = code; }
  void QueueAfterCommand(int slot) override { afters.push_back(slot); }
  bool GetStatementRange(uint32_t pc, uint32_t& low, uint32_t& high) override {
    for (const auto& [l, h] : statements) {
      if (pc >= l && pc < h) {
        low = l;
        high = h;
        return true;
      }
    }
    return false;
  }
  bool IsInSourceFile(uint32_t address) override {
    return address >= sourceLow && address < sourceHigh;
  }
  int Count(NotifyCode event) const {
    int n = 0;
    for (NotifyCode e : events) n += e == event ? 1 : 0;
    return n;
  }

  std::string console;
  std::vector<std::string> traces;
  std::vector<std::string> commands;
  std::vector<int> errors;
  std::vector<bool> keptBatches;
  int lastError = 0;
  std::vector<int> afters;
  std::vector<std::pair<uint32_t, uint32_t>> statements;
  uint32_t sourceLow = 0;
  uint32_t sourceHigh = 0;
};

// Polls a target running on its own (the simulator) as the idle loop does,
// until it is stopped with no step left; false after 5 s.
bool WaitUntilStopped(CIo& io);

// Assembles the lines from `address` on (operands in hexadecimal) and
// hands each instruction's bytes with its address to `put`.
void AssembleLines(uint32_t address, const std::vector<std::string>& lines,
                   const std::function<void(uint32_t, std::vector<uint8_t>&)>& put);

// A stopped scripted target on the test chip (trace depth 128), with
// instructions assembled into the program image.
struct RunTarget {
  explicit RunTarget(ChipRecord chip = TraceChip());
  static ChipRecord TraceChip();
  // Assembles the lines from `address` on into the program image.
  void Assemble(uint32_t address, const std::vector<std::string>& lines);
  // Polls as the idle loop and the timer do, until the run state is BREAK
  // with no step left to issue; at most `polls` rounds.
  void PollUntilStopped(int polls = 50);

  ChipTables chips;
  RunHost host;
  ScratchProfile defaultProfile;
  std::unique_ptr<RunFakeIo> io;
};
