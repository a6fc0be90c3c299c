// A fixture for the command families: a recording target I/O object on the
// built-in chip, the command environment connected to it, the console
// collecting output and error reports, and the family under test.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "debugger/command/command_environment.h"
#include "debugger/command/console.h"
#include "debugger/command/ui_services.h"
#include "debugger/families/debug1_command.h"
#include "debugger/families/debug2_command.h"
#include "debugger/families/other_command.h"
#include "debugger/target/tests/fake_io.h"
#include "testing/temp_folder.h"

struct FamilyUi : IUiServices {
  bool ShowFileDialog(FileDialogKind, const std::string&, const std::string&,
                      std::string& path) override;
  void ShowErrorDialog(int code, const std::string&, bool) override { dialogs.push_back(code); }
  bool ShowConfirmation(int, const std::string&) override { return false; }
  void Beep() override {}
  bool PollKeyDown() override;
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}

  std::deque<std::string> file_answers;
  std::vector<int> dialogs;
  int keys_pending = 0;
};

// Lets a test give the target I/O object a ROM as found in the target.
class RomFakeIo : public FakeIo {
 public:
  void SetFlashFound(const uint8_t* bytes, uint32_t address, uint32_t length);
  void SetRunStateTo(uint32_t state) { SetRunState(state); }
  uint32_t TemporaryBreak() const { return m_bpt.bTemporary ? m_bpt.dwTemporaryAddress : 0; }
  IoStepState StepState() const { return m_step; }
  uint32_t Pc() const { return m_reg.dwPC; }
  // The PC the target was last given.
  void IoWriteRegisters(const ::DtIodReg* reg) override { writtenPc = reg->dwPC; }
  uint32_t writtenPc = 0;
};

struct FamilyBatch : IBatchState {
  std::string RunningFileName() override { return ""; }
  std::string Argument(int) override { return ""; }
  void EndAll() override { ++end_all; }
  int end_all = 0;
};

// The batch stack's operations as a log: "push 1 file a b", "pop",
// "popall", "wait 5 2000", "key 3000".
struct FamilyBatchControl : IBatchControl {
  bool Push(bool nest, const std::string& file, const std::vector<std::string>& tokens) override;
  void Pop() override { log.push_back("pop"); }
  int PopAll() override {
    log.push_back("popall");
    return running ? 1 : 0;
  }
  bool StartWait(int kind, uint32_t timeoutMs) override;
  bool WaitForKey() override;
  bool WaitForKeyOrTime(uint32_t timeoutMs) override;
  std::vector<std::string> log;
  bool running = true;
  bool full = false;  // the stack is at its full depth
};

struct FamilyTargetState : ITargetState, IMemoryKinds {
  explicit FamilyTargetState(CIo& io) : io_(io) {}
  RunStateSnapshot ReadRunState() override;
  bool ReadPc(uint32_t& pc) override;
  bool UnwindReturnAddress(uint32_t&) override { return false; }
  uint32_t ClassifyAddressRange(uint32_t low, uint32_t high) override {
    return io_.ClassifyAddressRange(low, high);
  }

 private:
  CIo& io_;
};

class FamilyTest : public ::testing::Test {
 protected:
  explicit FamilyTest(std::vector<ChipRecord> chipList = {TestChip()});
  ~FamilyTest() override;

  // Runs one line through the executor; returns the console text it wrote.
  std::string Run(const std::string& line);
  // The error code of the last report written to the console, 0 for none.
  int LastErrorCode(const std::string& text) const;

  ChipTables chips;
  RecordingHost host;
  ScratchProfile profile;
  std::unique_ptr<RomFakeIo> io;
  FamilyUi ui;
  FamilyBatch batch;
  std::unique_ptr<FamilyTargetState> state;
  FamilyContext context;
  std::unique_ptr<CDebug2Command> debug2;
  std::unique_ptr<COtherCommand> other;
  std::unique_ptr<CDebug1Command> debug1;
  FamilyBatchControl batch_control;
  std::vector<std::string> status;
  testing_support::TempFolder temp;
};
