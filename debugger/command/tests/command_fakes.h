// Fakes of the services the command language reads, and a fixture that
// connects them for one test and restores a clean environment after it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "debugger/command/chip_memory_kinds.h"
#include "debugger/command/command_environment.h"
#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/ui_services.h"
#include "debugger/core/settings/chip_record.h"
#include "testing/temp_folder.h"

struct FakeUi : IUiServices {
  struct Dialog {
    int code;
    std::string text;
    bool modal;
  };
  bool ShowFileDialog(FileDialogKind kind, const std::string& default_ext,
                      const std::string& filter, std::string& path) override;
  void ShowErrorDialog(int code, const std::string& text, bool modal) override;
  bool ShowConfirmation(int code, const std::string& text) override;
  void Beep() override { ++beeps; }
  bool PollKeyDown() override;
  void BeginWaitCursor() override { ++wait_depth; }
  void EndWaitCursor() override { --wait_depth; }

  // Scripted answers: an empty string cancels the file dialog.
  std::deque<std::string> file_answers;
  std::vector<FileDialogKind> file_dialogs;
  std::string last_dialog_ext;
  std::vector<Dialog> dialogs;
  bool confirm_answer = false;
  int keys_pending = 0;
  int polls = 0;
  int beeps = 0;
  int wait_depth = 0;
};

struct FakeTarget : ITargetState {
  RunStateSnapshot ReadRunState() override { return state; }
  bool ReadPc(uint32_t& value) override {
    value = pc;
    return true;
  }
  bool UnwindReturnAddress(uint32_t& address) override {
    address = return_address;
    return unwind_ok;
  }
  RunStateSnapshot state;
  uint32_t pc = 0x8100;
  uint32_t return_address = 0x8234;
  bool unwind_ok = true;
};

struct FakeProgram : IProgramInfo {
  bool IsLoaded() override { return loaded; }
  bool FindSymbol(const std::string& name, uint32_t& value) override;
  std::vector<std::string> SourceFiles() override { return files; }
  bool LineAddress(size_t file_index, uint32_t line, uint32_t& address) override;
  std::string PathText() override { return "/work/prog/"; }
  std::string FileText() override { return "prog.elf"; }

  bool loaded = true;
  std::map<std::string, uint32_t> symbols;
  std::vector<std::string> files;
  std::map<std::pair<size_t, uint32_t>, uint32_t> lines;
};

struct FakeBatch : IBatchState {
  std::string RunningFileName() override { return name; }
  std::string Argument(int number) override {
    return number >= 1 && static_cast<size_t>(number) <= args.size() ? args[number - 1] : "";
  }
  void EndAll() override { ++end_all; }

  std::string name;
  std::vector<std::string> args;
  int end_all = 0;
};

// A window or a family that takes the lines whose first word is one of its
// words, and writes who was offered what into a shared log.
struct Recorder {
  std::vector<std::string> log;
};

struct FakeView : ICommandView {
  FakeView(std::string name, Recorder& rec) : name(std::move(name)), recorder(rec) {}
  int OnCommand(CDialogCommand& command) override;
  bool AnswerQuery(int code, std::string& text) override;

  std::string name;
  Recorder& recorder;
  std::vector<std::string> words;
  std::map<int, std::string> answers;
};

struct FakeViewList : IViewList {
  std::vector<ICommandView*> ViewsTopFirst() override { return views; }
  std::vector<ICommandView*> views;
};

struct FakeFamily : ICommandFamily {
  FakeFamily(std::string name, Recorder& rec) : name(std::move(name)), recorder(rec) {}
  int OnCommand(CDialogCommand& command) override;

  std::string name;
  Recorder& recorder;
  // The family's patterns, tried in order; a match (nonzero) takes the line.
  std::vector<std::string> patterns;
  std::vector<std::vector<std::string>> taken;  // tokens of every line it took
};

// The USER window as a console target.
struct FakeUserView : IConsoleTarget {
  void AppendText(const std::string& text) override { output += text; }
  void SetCommandLineText(const std::string& text) override { command_line = text; }
  std::string output;
  std::string command_line;
};

class CommandTest : public ::testing::Test {
 protected:
  CommandTest();
  ~CommandTest() override;

  // The trace lines written while the test ran.
  std::vector<std::string> traces;
  FakeUi ui;
  FakeTarget target;
  // A small chip: RAM below 0x1000, SFRs at 0x7000-0x77FF, ROM 0x8000-0x17FFF,
  // an external window 0x20000-0x2FFFF with its RAM part 0x28000-0x28FFF.
  ChipRecord chip{};
  ChipMemoryKinds memory_kinds{&chip};
  FakeProgram program;
  FakeBatch batch;
  FakeViewList views;
  Recorder recorder;
  testing_support::TempFolder settings;
  testing_support::TempFolder program_folder;
};
