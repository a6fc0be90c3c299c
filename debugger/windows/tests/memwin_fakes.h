// Support of the memory, watch and C-watch window tests: a view host with a
// profile and a title, a pane host sized for a few lines, the command
// environment on the target's chip, and a grid reader of a pane.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <memory>

#include "debugger/command/chip_memory_kinds.h"
#include "debugger/command/command_environment.h"
#include "debugger/command/dialog_command.h"
#include "debugger/target/tests/fake_io.h"
#include "debugger/windows/tests/window_fakes.h"
#include "debugger/windows/view_bas.h"

namespace dbgwin::test {

// One line of a pane as GetLineText fills it.
struct Line {
  std::string text, fg, bg;
};
inline Line ReadLine(CWndText& pane, int32_t line) {
  const size_t n = static_cast<size_t>(pane.m_nCols);
  Line l{std::string(n, ' '), std::string(n, 'A'), std::string(n, 'P')};
  pane.GetLineText(line, l.text.data(), l.fg.data(), l.bg.data());
  return l;
}

// The command environment on the target's chip, a fake target and an
// application that records the lines the windows execute.
class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    chip = target_.io->CurrentChip();
    CommandEnv() = CommandEnvironment{};
    CommandEnv().memory_kinds = &kinds_;
    paneHost.width = 800;
    paneHost.height = 400;
    viewHost.profile = &target_.defaultProfile.profile;
  }
  ~WindowTest() override { CommandEnv() = CommandEnvironment{}; }
  FakeIo& Io() { return *target_.io; }
  CProfile& Profile() { return target_.defaultProfile.profile; }
  // Runs a line through a view as the executor offers it.
  int Offer(ICommandView& view, const std::string& line, CDialogCommand** last = nullptr) {
    commands_.push_back(std::make_unique<CDialogCommand>(line, 0));
    if (last != nullptr) *last = commands_.back().get();
    return view.OnCommand(*commands_.back());
  }

  FakeTarget target_;
  ChipRecord chip{};
  ChipMemoryKinds kinds_{&chip};
  FakeApp app;
  FakePaneHost paneHost;
  ProfileViewHost viewHost;
  std::vector<std::unique_ptr<CDialogCommand>> commands_;
};

// A target whose word space answers function * 0x100 + sub-address until
// a word is written.
class RawIo : public FakeIo {
 public:
  void IoReadRaw(uint16_t* buffer, int function, int sub, int words) override {
    for (int i = 0; i < words; ++i) buffer[i] = Word(function, sub + i);
  }
  void IoWriteRaw(const uint16_t* buffer, int function, int sub, int words) override {
    FakeIo::IoWriteRaw(buffer, function, sub, words);
    for (int i = 0; i < words; ++i) space[(uint32_t(function) << 16) | uint32_t(sub + i)] = buffer[i];
  }
  uint16_t Word(int function, int sub) {
    auto it = space.find((uint32_t(function) << 16) | uint32_t(sub));
    return it != space.end() ? it->second : static_cast<uint16_t>(function * 0x100 + sub);
  }
  std::map<uint32_t, uint16_t> space;
};

}  // namespace dbgwin::test
