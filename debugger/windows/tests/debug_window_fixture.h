// The fixture of the code, break, register, stack and test window tests:
// the simulator as the target with the test chips, the program object with
// a stand-in program loaded, the unwinder bound to the target and fakes of
// the application, the pane host and the debugger services.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "debugger/command/command_environment.h"
#include "debugger/core/settings/profile.h"
#include "debugger/program/dwarf/zem_pd.h"
#include "debugger/program/prg_data.h"
#include "debugger/program/tests/program_fixtures.h"
#include "debugger/target/io_host.h"
#include "debugger/target/sim/io_y.h"
#include "debugger/windows/debug_services.h"
#include "debugger/windows/tests/window_fakes.h"
#include "testing/temp_folder.h"

namespace dbgwin::test {

// The simulator with its memory state known (so data writes reach it) and
// a run state the test may set.
class PaneSim : public CIoY {
 public:
  PaneSim() : CIoY(Pacing::kManual) {}
  void KnowMemory() { m_flash.dwMemoryState = 2; }
  void ForceRunState(uint32_t state) {
    IoLockGuard guard(Lock);
    m_runState = state;
  }
};

struct FakeServices : IDebugServices {
  struct Posted {
    int code;
    intptr_t lParam;
    const void* sender;
  };
  void PostNotify(int code, intptr_t lParam, const void* sender) override {
    posted.push_back({code, lParam, sender});
  }
  void SendNotify(int code, intptr_t lParam) override {
    if (answer) answer(code, lParam);
  }
  void StatusText(const std::string& text) override { status = text; }
  void Beep() override { ++beeps; }
  bool ControlKeyDown() override { return control; }
  bool CheckAbortKey() override { return abort_key; }
  void CloseFrame(const void* view) override { closed.push_back(view); }

  std::vector<Posted> posted;
  std::function<void(int, intptr_t)> answer;
  std::string status;
  int beeps = 0;
  bool control = false;
  bool abort_key = false;
  std::vector<const void*> closed;
};

// The target's host: instruction starts from the loaded program (the
// breakpoint table keeps only those), events recorded.
struct PaneIoHost : IoHost {
  void Broadcast(NotifyCode event, intptr_t) override { events.push_back(event); }
  bool IsInstructionStart(uint32_t address) override {
    return prg != nullptr && prg->IsInstructionStart(address);
  }
  CPrgData* prg = nullptr;
  std::vector<NotifyCode> events;
};

class DebugWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chips_ = TestChipTables();
    AdjustChips(chips_);
    chips_.records[0].nFlashType = chips_.records[1].nFlashType =
        1;  // software breakpoints allowed
    io_ = std::make_unique<PaneSim>();
    io_->SetChipTables(&chips_);
    io_->SetHost(&io_host_);
    ASSERT_EQ(io_->OpenZem(0, 0), 1);
    io_->KnowMemory();
    profile_.Open(folder_.File("default.zpf"), true, false);
    prg_ = std::make_unique<CPrgData>(io_.get(), &chips_, &profile_, &host_, settings_);
    io_host_.prg = prg_.get();
    PdBindTarget(io_.get(), nullptr, [this](uint32_t a, int& file, int32_t& row) {
      file = 0;
      return prg_->FindLineOfAddress(a, file, row, false);
    });
    context_ = {io_.get(), prg_.get(), &services_};
    pane_host_.width = 80 * 8 + 4;
    pane_host_.height = 30 * 16 + 4;
  }
  virtual void AdjustChips(ChipTables&) {}
  void TearDown() override {
    PdBindTarget(nullptr, nullptr, {});
    prg_.reset();
    io_->CloseZem();
  }
  void Load(const std::string& path) {
    ASSERT_TRUE(prg_->LoadElf(path)) << prg_->LoadError();
    while (prg_->OnIdle()) {
    }
  }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = folder_.File(name);
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  void SetRegisters(uint32_t pc, uint16_t sp, uint16_t psw = 0) {
    ::DtIodReg reg{};
    io_->DtIodReg(&reg, CIo::kOpGet);
    reg.dwPC = pc;
    reg.awR[15] = sp;
    reg.awR[14] = psw;
    ASSERT_EQ(io_->DtIodReg(&reg, CIo::kOpSet), 1);
  }
  // The text of one pane line, trailing blanks removed.
  static std::string Line(CWndText& pane, int32_t line) {
    std::string text(static_cast<size_t>(pane.m_nCols), ' ');
    std::string fg(text.size(), 'A'), bg(text.size(), 'P');
    pane.GetLineText(line, text.data(), fg.data(), bg.data());
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  static std::string Colours(CWndText& pane, int32_t line, bool background) {
    std::string text(static_cast<size_t>(pane.m_nCols), ' ');
    std::string fg(text.size(), 'A'), bg(text.size(), 'P');
    pane.GetLineText(line, text.data(), fg.data(), bg.data());
    return background ? bg : fg;
  }

  testing_support::TempFolder folder_;
  ChipTables chips_;
  PaneIoHost io_host_;
  std::unique_ptr<PaneSim> io_;
  CProfile profile_;
  RecordingProgramHost host_;
  ProgramSettings settings_;
  std::unique_ptr<CPrgData> prg_;
  FakeApp app_;
  FakePaneHost pane_host_;
  FakeServices services_;
  DebugContext context_;
};

}  // namespace dbgwin::test
