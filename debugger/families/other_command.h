// COtherCommand: the words that concern the debugger itself rather than the
// target: starting programs, the value and help words, batch-file control
// and checks, the log file, exit, and status files; the words about the
// frame, its windows, bars and the clipboard it hands to the frame logic
// in their place in the order. No word carries a run-state guard.
#pragma once

#include <span>

#include "debugger/command/command_environment.h"
#include "debugger/command/command_words.h"
#include "debugger/families/family_context.h"
#include "debugger/families/frame_words.h"

class CDialogCommand;

// Framework command numbers the help words post.
enum FrameCommandId : int {
  kFrameAbout = 57664,
  kFrameHelpIndex = 57666,
  kFrameHelpFinder = 57667,
  kFrameHelpUsing = 57668,
  kFrameContextHelp = 57669,
  kFrameHelp = 57670,
};

class COtherCommand : public ICommandFamily {
 public:
  // The words Execute tries, in its order.
  static std::span<const CommandWord> Words();

  explicit COtherCommand(FamilyContext& context) : m_ctx(context) {}
  int OnCommand(CDialogCommand& command) override { return Execute(command); }
  int Execute(CDialogCommand& command);

  // COMPARE's switch: a difference ends every batch file (initially set).
  int m_bCompareStop = 1;

 private:
  // The rows Execute tries, in their order.
  static std::span<const CommandRow<COtherCommand>> Rows();
  int Shell(CDialogCommand& command);
  int Help(CDialogCommand& command);
  int Value(CDialogCommand& command);
  int Call(CDialogCommand& command, bool nest);
  int Delay(CDialogCommand& command);
  int Pause(CDialogCommand& command);
  int Wait(CDialogCommand& command);
  int LogIn(CDialogCommand& command);
  int Compare(CDialogCommand& command);
  int LeaveIf(CDialogCommand& command);
  // The words the frame answers (KD, WINdow, CUT, ...).
  int FrameWordOf(FrameWord word, CDialogCommand& command);
  int SaveStatus(CDialogCommand& command);
  int ReloadStatus(CDialogCommand& command);

  FamilyContext& m_ctx;
};
