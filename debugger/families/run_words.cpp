// The run-control words of CDebug2Command: RESET, G, STOP, the steps T and P,
// the chip query and switch CPU and the memory compare C. The target I/O
// object runs, steps and stops the target; these words only choose the mode
// and the batch waits.
#include <cstring>
#include <string>

#include "debugger/command/command_text.h"
#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/executor.h"
#include "debugger/families/debug2_command.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/target/cio.h"

namespace {

// A fixed-size text field of a chip record, up to its end when it has no
// terminator.
template <size_t N>
std::string BoundedText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// The short wait, in milliseconds, that a batch file gets after STOP and after single steps. The
// two kinds below are numbers StartWait knows; DELAY passes the same 0 and WAIT without a word the
// same 3.
constexpr uint32_t kCommandWaitMs = 200;
constexpr int kWaitTime = 0;
constexpr int kWaitStopped = 3;

struct ResetWord {
  const char* pattern;
  int operation;
};
constexpr ResetWord kResetWords[] = {
    {"ENable", CIo::kResetEnable},
    {"DISable", CIo::kResetDisable},
    {"RESTart", CIo::kResetRestartMode},
};

// The modes of the step words T, TA, TC, P, PA and PC, by their rows' arg.
struct StepMode {
  uint32_t mode;
  uint32_t report;
};
// The rows of RunRows hold indexes into this table, so the order must match their arg values: 0 to
// 2 step into calls, 3 to 5 over them. T and TA have equal entries, as do P and PA.
constexpr StepMode kStepModes[] = {
    {CIo::kExecSteps, CIo::kReportTrace},
    {CIo::kExecSteps, CIo::kReportTrace},
    {CIo::kExecSteps | CIo::kExecLineSteps, CIo::kReportTrace},
    {CIo::kExecOverCalls, CIo::kReportStep},
    {CIo::kExecOverCalls, CIo::kReportStep},
    {CIo::kExecOverCalls | CIo::kExecLineSteps, CIo::kReportStep},
};

}  // namespace

// Outside a batch setup there is nothing to hold back, so the wait is simply left out.
void CDebug2Command::BatchWait(int kind, uint32_t ms) {
  if (m_ctx.batch != nullptr) m_ctx.batch->StartWait(kind, ms);
}

std::span<const CommandRow<CDebug2Command>> CDebug2Command::RunRows() {
  using Row = CommandRow<CDebug2Command>;
  // arg: the row of kStepModes.
  constexpr Row::Function kStep = [](CDebug2Command& family, CDialogCommand& c,
                                     const WordHit& hit) {
    const StepMode& step = kStepModes[hit.arg];
    return family.Step(c, step.mode, step.report);
  };
  static constexpr Row kRows[] = {
      {{"RESET", "[ENable|DISable|RESTart]", "resets the target, or sets what a reset does"},
       &CDebug2Command::Reset},
      {{"G+", "[start] [, break...]",
        "runs the program, from the start address and up to the breaks"},
       &CDebug2Command::Go},
      {{"STOP_", "[NOMSG]", "stops the running program"},
       [](CDebug2Command& family, CDialogCommand& command, const WordHit&) {
         int noMessage = 0;
         // NOMSG must be the only parameter; any other one declines the line before the target is
         // touched.
         if (command.Match(1, "NOMSG") == -1) {
           noMessage = 1;
         } else if (command.TokenCount() != 1) {
           return 0;
         }
         family.m_ctx.io->StopExecution(noMessage);
         family.BatchWait(kWaitTime, kCommandWaitMs);
         return 1;
       }},
      {{"T+", "[count]", "steps instructions, into calls"}, kStep, {.arg = 0}},
      {{"TA+", "[count]", "steps instructions, into calls"}, kStep, {.arg = 1}},
      {{"TC+", "[count]", "steps source lines, into calls"}, kStep, {.arg = 2}},
      {{"P+", "[count]", "steps instructions, over calls"}, kStep, {.arg = 3}},
      {{"PA+", "[count]", "steps instructions, over calls"}, kStep, {.arg = 4}},
      {{"PC+", "[count]", "steps source lines, over calls"}, kStep, {.arg = 5}},
      {{"CPU+", "[chip]", "shows the chip, or switches to another chip by its companion program"},
       &CDebug2Command::Cpu},
      {{"SBP+", "address|LIST|CLear ...", "sets, lists and clears software breakpoints"},
       &CDebug2Command::SoftwareBreak},
      {{"C+", "range address", "compares a memory range with memory at another address"},
       &CDebug2Command::Compare},
  };
  return kRows;
}

std::span<const CommandWord> CDebug2Command::RunWords() { return RowWords<&CDebug2Command::RunRows>(); }

int CDebug2Command::RunCommand(CDialogCommand& command) {
  return DispatchRows(*this, command, RunRows());
}

bool CDebug2Command::MenuState(int index) {
  CIo& io = *m_ctx.io;
  ::DtIodBcn bcn{};
  // Read afresh on each call, so the menu follows the target rather than a stored state. The trace
  // and reset items ask the I/O object directly and do not use it.
  io.DtIodBcn(&bcn, CIo::kOpGet);
  switch (index) {
    case 0:
      return io.GetTraceState() != CIo::TRC_STOP;
    case 1:
      return io.GetTraceState() == CIo::TRC_STOP;
    case 2:
      return io.GetResetMode() == CIo::RESET_ENABLED;
    case 3:
      return io.GetResetMode() == CIo::RESET_DISABLED;
    case 4:
      return io.GetResetMode() == CIo::RESET_RESTART;
    case 50:
      return bcn.dwHardwareTrigger == 1;
    case 52:
      return bcn.dwHardwareTrigger == 0;
    case 53:
    case 54:
    case 55:
    case 56:
      // Four menu items stand for conditions 0 to 3: index 55 is checked when dwCondition is 55 -
      // 53 = 2.
      return bcn.dwCondition == static_cast<uint32_t>(index - 53);
    case 57:
      return bcn.bSoftwareBreaks != 0;
    case 58:
      return bcn.bSoftwareBreaks == 0;
    default:
      return false;
  }
}

int CDebug2Command::Reset(CDialogCommand& command) {
  CIo& io = *m_ctx.io;
  if (command.TokenCount() == 1) {
    io.ResetControl(CIo::kResetNow);
    // A batch file goes on only when the target has stopped again; the forms that just set the
    // reset mode return without a wait.
    BatchWait(kWaitStopped, 0);
    return 1;
  }
  for (const ResetWord& row : kResetWords) {
    if (command.Match(1, row.pattern) == -1) {
      io.ResetControl(row.operation);
      return 1;
    }
  }
  return 0;
}

int CDebug2Command::Go(CDialogCommand& command) {
  int first = 1;
  uint32_t report = CIo::kReportBreak;
  // Compares with 0 and not with -1, because addresses may follow NOMSG; first then points past
  // it. "G NOMSG" has two tokens and first is 2, so it counts as having no address.
  if (command.Match(1, "NOMSG") != 0) {
    first = 2;
    report = CIo::kReportSilent;
  }
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t mode = 0;
  if (command.TokenCount() == first) {
    mode = 0;
  } else if (command.Match(first, "%v %v", &start, &end) == -1) {
    mode = CIo::kExecSetPC | CIo::kExecEndBreak;
  } else if (command.Match(first, "%v", &end) == -1) {
    mode = CIo::kExecEndBreak;
  } else {
    return 0;
  }
  m_ctx.io->StartExecution(mode, start, end, 0, report);
  return 1;
}

int CDebug2Command::Step(CDialogCommand& command, uint32_t mode, uint32_t report) {
  uint32_t start = 0;
  uint32_t count = 1;
  // Stays true for the plain word and for NOMSG, which take one step. Giving a count or a start
  // address clears it, and no batch wait is set.
  bool wait = true;
  if (command.TokenCount() == 1) {
  } else if (command.Match(1, "NOMSG") == -1) {
    report = CIo::kReportSilent;
  } else if (command.Match(1, "%H", &count) == -1) {
    wait = false;
  } else if (command.Match(1, "%v %H", &start, &count) == -1) {
    mode |= CIo::kExecSetPC;
    wait = false;
  } else {
    return 0;
  }
  m_ctx.io->StartExecution(mode, start, 0, count, report);
  if (wait) BatchWait(kWaitTime, kCommandWaitMs);
  return 1;
}

int CDebug2Command::Cpu(CDialogCommand& command) {
  const ChipRecord& current = m_ctx.io->CurrentChip();
  if (command.TokenCount() == 1) {
    PrintConsole("* Current CPU is %s\n", BoundedText(current.szName).c_str());
    return 1;
  }
  // Another chip is chosen by loading its companion program, whose chip
  // block selects it.
  const ChipRecord* chip = nullptr;
  std::string name;
  if (command.Match(1, "*") == -1) {
    chip = &current;
  } else if (command.Match(1, "%S", &name) == -1) {
    const ChipTables& tables = m_ctx.chips != nullptr ? *m_ctx.chips : TheChipTables();
    // Names in the chip list end with a slash. Searching with it keeps a shorter name from
    // matching the front of a longer one: "ABC/" is not found in "ABCD/".
    const std::string wanted = name + "/";
    for (int i = 0; i < tables.count && chip == nullptr; ++i) {
      const ChipRecord& record = tables.records[static_cast<size_t>(i)];
      if (BoundedText(record.szChipList).find(wanted) != std::string::npos) chip = &record;
    }
  } else {
    return 0;
  }
  // The file name becomes one quoted token, so that it loads that file and
  // nothing else runs; a record without a companion program has nothing to
  // load. The current chip without one is already selected, which is what
  // start-up's "+CPU *" asks; another chip without one cannot be reached.
  const std::string companion = chip != nullptr ? BoundedText(chip->szSubName) : std::string();
  // Compares addresses, not names: chip equals &current for "*", or when the table record found is
  // the very object CurrentChip returned. A name not found leaves chip null and goes on to the
  // parameter error.
  if (companion.empty() && chip == &current) return 1;
  std::string file;
  if (companion.empty() || !QuoteCommandToken(companion, file)) {
    command.SetParamError(1);
    return 0;
  }
  ExecuteCommand("+LOAD " + file + " NOMSG");
  // Set after the load command was issued, so the next batch line waits until the target is
  // stopped.
  BatchWait(kWaitStopped, 0);
  return 1;
}

int CDebug2Command::Compare(CDialogCommand& command) {
  AddressRange range;
  uint32_t destination = 0;
  if (command.Match(1, "%Y %V", &range, &destination) != -1) return 0;
  uint32_t d = destination;
  // The counter has 64 bits so that a range ending at FFFFFFFF can finish: a 32-bit one would wrap
  // to 0 and never pass the end. The other address has 32 bits and continues at 0 after FFFFFFFF.
  for (uint64_t a = range.start; a <= range.end; ++a, ++d) {
    // Asked before every byte, so a long compare can be broken off; the word still returns 1, and
    // the differences printed so far stand.
    if (CheckAbortKey() != 0) break;
    const uint32_t at = static_cast<uint32_t>(a);
    const uint32_t left = m_ctx.io->ReadValue(at, 1);
    const uint32_t right = m_ctx.io->ReadValue(d, 1);
    if (left != right) {
      PrintConsole("* [%08X] %02X - %02X [%08X]\n", at, left, right, d);
      // Each difference overwrites the one before, so the last differing address in the first
      // range remains. With no difference the old value is kept.
      CommandEnv().last_value = at;
    }
  }
  return 1;
}
