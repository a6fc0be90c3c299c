/*
 * Runs the debugger's own command words from a single row table: Execute hands the rows to
 * DispatchRows, and Words derives the word list from the same rows. A handler reads its line
 * through Match, which gives -1 when the pattern takes the rest of the line, 0 when it does not
 * fit, and otherwise the index of the next token. Handlers return 1 for a line they took and 0 for
 * one they decline. Their effects go through the hooks and objects of the shared FamilyContext,
 * each tested before use, so a frame that sets only some of them still gets the other steps.
 */
#include "debugger/families/other_command.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/string_table.h"
#include "debugger/command/ui_services.h"
#include "debugger/families/frame_words.h"
#include "debugger/core/settings/profile.h"
#include "debugger/target/cio.h"
#include "platform/env.h"
#include "platform/process.h"

namespace {

constexpr const char* kBatchFilter = "ZEM Batch files (*.cmd)|*.cmd|All FIles (*.*)|*.*||";
constexpr const char* kLogFilter = "Log files (*.log)|*.log|All FIles (*.*)|*.*||";
constexpr const char* kStatusFilter =
    "ZEM Debugger Status files (*.zds)|*.zds|All FIles (*.*)|*.*||";

struct HelpWord {
  const char* word;
  int id;
};
// The words are the patterns Help matches token 1 against; the ids are the frame command numbers
// it posts.
constexpr HelpWord kHelpWords[] = {
    {"INDEX", kFrameHelpIndex},  {"FINDER", kFrameHelpFinder},   {"USING", kFrameHelpUsing},
    {"CONTEXT", kFrameContextHelp}, {"ABOUT", kFrameAbout},
};

// The command interpreter "!" starts when no program is named.
std::string CommandShell() {
  // The debugger's own variable wins over the general one, and an empty value counts as unset.
  // With Z4D_SHELL empty and SHELL=/bin/bash the result is /bin/bash.
  for (const char* name : {"Z4D_SHELL", "SHELL"}) {
    std::string value = platform::GetEnvOr(name);
    if (!value.empty()) return value;
  }
  return "/bin/sh";
}

// Needs at least the program name in argv, because the failure message reads argv[0]. A failed
// start is told only to the debug trace and by the false result.
bool StartDetached(const std::vector<std::string>& argv) {
  platform::ProcessOptions options;
  options.argv = argv;
  platform::Process process;
  std::string error;
  if (process.Start(options, &error)) return true;
  DebugTrace(3, "Cannot start %s: %s\n", argv[0].c_str(), error.c_str());
  return false;
}

// Rejects a line with an error the executor reports.
int Reject(CDialogCommand& command, int code, const std::string& param) {
  command.m_nErrorCode = code;
  command.m_strErrorParam = param;
  return 0;
}

}  // namespace

// Rows are tried from top to bottom, so the position of a row matters when two words could fit the
// same input. The meaning of arg belongs to the handler of the row: a FrameWord for the frame
// rows, the "do not ask" flag for Q and QQ.
std::span<const CommandRow<COtherCommand>> COtherCommand::Rows() {
  using Row = CommandRow<COtherCommand>;
  // arg: the FrameWord the frame logic answers.
  constexpr Row::Function kFrame = [](COtherCommand& family, CDialogCommand& c,
                                      const WordHit& hit) {
    return family.FrameWordOf(static_cast<FrameWord>(hit.arg), c);
  };
  // Packs the word into arg, from which kFrame casts it back. A max_tokens of 1 leaves room for
  // the word alone, as CUT, COPY and PASTE use it; the default 0 is for words that take
  // parameters.
  constexpr auto frame = [](FrameWord word, int maxTokens = 0) {
    return WordShape{.max_tokens = maxTokens, .arg = static_cast<int>(word)};
  };
  constexpr Row::Function kQuit = [](COtherCommand& family, CDialogCommand&,
                                     const WordHit& hit) {
    // Q has arg 0 and passes false, QQ has arg 1 and passes true, which closes without the
    // question.
    if (family.m_ctx.close_main_window) family.m_ctx.close_main_window(hit.arg != 0);
    return 1;
  };
  // Taken only when a batch level was running: outside batch files CANCEL
  // belongs to the target's own words, and a CANCELBATCH is left to the
  // executor, which says that nothing took it.
  constexpr Row::Function kCancel = [](COtherCommand& family, CDialogCommand&,
                                       const WordHit&) {
    return family.m_ctx.batch != nullptr && family.m_ctx.batch->PopAll() != 0 ? 1 : 0;
  };
  static constexpr Row kRows[] = {
      {{"!", "[program [arguments]]", "starts the program, or the command shell"},
       &COtherCommand::Shell},
      {{"?", "[expression]", "shows the value of the expression; alone, opens the help index"},
       [](COtherCommand& family, CDialogCommand& c, const WordHit&) {
         if (c.TokenCount() != 1) return family.Value(c);
         if (family.m_ctx.post_frame_command) family.m_ctx.post_frame_command(kFrameHelpIndex);
         return 1;
       }},
      {{"CALL", "file [arguments]", "runs a batch file and comes back to the caller"},
       [](COtherCommand& family, CDialogCommand& c, const WordHit&) {
         return family.Call(c, true);
       }},
      {{"DELAY", "[tenths of a second]", "waits in a batch file (one second without a number)"},
       &COtherCommand::Delay},
      {{"EX", "file [arguments]", "runs a batch file in place of the current one"},
       [](COtherCommand& family, CDialogCommand& c, const WordHit&) {
         return family.Call(c, false);
       }},
      {{"HELP", "[INDEX|FINDER|USING|CONTEXT|ABOUT]", "opens the help, or one of its pages"},
       &COtherCommand::Help},
      {{"KD", "[key [label] [command]]", "shows or sets the function keys and their guide labels"},
       kFrame, frame(FrameWord::kKd)},
      {{"LI", "file [APPEND]",
        "writes the console output to a log file, emptied first unless APPEND"},
       &COtherCommand::LogIn},
      {{"LO", "", "closes the log file"},
       [](COtherCommand&, CDialogCommand&, const WordHit&) {
         // Clearing the name is all that closing takes here, so LO also succeeds when no log was
         // set.
         TheConsole().m_strLogFile.clear();
         return 1;
       },
       {.max_tokens = 1}},
      {{"PAUSE", "[seconds] [text]", "shows the text and waits in a batch file for a key"},
       &COtherCommand::Pause},
      {{"Q", "", "ends the debugger after asking"}, kQuit, {.max_tokens = 1}},
      {{"QQ", "", "ends the debugger without asking"}, kQuit, {.max_tokens = 1, .arg = 1}},
      {{"RELOAD", "[file]", "restores the target state from a status file (.zds)"},
       &COtherCommand::ReloadStatus},
      {{"SAVE", "[file]", "saves the target state to a status file (.zds)"},
       &COtherCommand::SaveStatus},
      {{"WAIT", "[TRACE|seconds]",
        "waits in a batch file until the target stops, the trace ends or the time passed"},
       &COtherCommand::Wait},
      {{"WINdow", "NEW kind|CASCADE|TILE|ARRANGE|NEXT|SAVE|LOAD|...",
        "opens, arranges, saves and restores the debugger's windows"},
       kFrame, frame(FrameWord::kWindow)},
      {{"CANCEL", "", "ends every running batch file"}, kCancel},
      {{"CANCELBATCH", "", "ends every running batch file"}, kCancel},
      {{"CUT", "", "cuts the selection of the active window"}, kFrame, frame(FrameWord::kCut, 1)},
      {{"COPY", "", "copies the selection of the active window"}, kFrame,
       frame(FrameWord::kCopy, 1)},
      {{"PASTE", "", "pastes into the active window"}, kFrame, frame(FrameWord::kPaste, 1)},
      {{"FONT", "[name size]", "chooses the windows' font"}, kFrame, frame(FrameWord::kFont)},
      {{"TOOL", "[ON|OFF|ONOFF]", "shows or hides the tool bars"}, kFrame,
       frame(FrameWord::kTool)},
      {{"TOOL1", "[ON|OFF|ONOFF]", "shows or hides the first tool bar"}, kFrame,
       frame(FrameWord::kTool1)},
      {{"TOOL2", "[ON|OFF|ONOFF]", "shows or hides the second tool bar"}, kFrame,
       frame(FrameWord::kTool2)},
      {{"TOOL3", "[ON|OFF|ONOFF]", "shows or hides the third tool bar"}, kFrame,
       frame(FrameWord::kTool3)},
      {{"STATUS", "[ON|OFF|ONOFF]", "shows or hides the status bar"}, kFrame,
       frame(FrameWord::kStatus)},
      {{"ERROR", "[USER|BOX]", "chooses where command errors are shown"}, kFrame,
       frame(FrameWord::kError)},
      {{"MENUUI", "[ON|OFF]", "turns the menus' state updates on or off"}, kFrame,
       frame(FrameWord::kMenuUi)},
      {{"COMPARE", "value value|STOP|NOSTOP",
        "reports two values that differ and then ends the batch files, unless NOSTOP"},
       &COtherCommand::Compare},
      {{"LEAVEIF", "value value", "leaves the batch file when the two values are equal"},
       &COtherCommand::LeaveIf},
      {{"FINDTEXT", "text", "puts the text into the IDE's search box"}, kFrame,
       frame(FrameWord::kFindText)},
  };
  return kRows;
}

std::span<const CommandWord> COtherCommand::Words() { return RowWords<&COtherCommand::Rows>(); }

int COtherCommand::Execute(CDialogCommand& command) { return DispatchRows(*this, command, Rows()); }

int COtherCommand::FrameWordOf(FrameWord word, CDialogCommand& command) {
  // Without frame logic the word is declined with 0, as if no row had taken it.
  return m_ctx.frame_words != nullptr ? m_ctx.frame_words->Execute(word, command) : 0;
}

int COtherCommand::Shell(CDialogCommand& command) {
  // Token 0 is the "!" itself; what follows becomes the program and its arguments unchanged.
  std::vector<std::string> argv(command.m_astrTokens.begin() + 1, command.m_astrTokens.end());
  if (argv.empty()) {
    const std::string shell = CommandShell();
    // The hook for an interactive shell is asked only when no program was named. If it is unset or
    // returns false, the shell goes down the same path as a named program, with argv holding just
    // its path.
    if (m_ctx.run_command_shell && m_ctx.run_command_shell(shell)) return 1;
    argv.push_back(shell);
  }
  // The outcome of the start is not looked at: the line was well formed, so the word counts as
  // handled either way.
  if (m_ctx.start_program) {
    m_ctx.start_program(argv);
  } else {
    StartDetached(argv);
  }
  return 1;
}

int COtherCommand::Help(CDialogCommand& command) {
  int id = kFrameHelp;
  if (command.TokenCount() > 1) {
    // Zero marks "no page matched", which works because no FrameCommandId is zero. An unknown page
    // name therefore declines the line instead of opening the general help.
    id = 0;
    for (const HelpWord& row : kHelpWords) {
      // The loop does not stop at a hit, so if a token fitted two words the later row would win.
      if (command.Match(1, row.word) == -1) id = row.id;
    }
    if (id == 0) return 0;
  }
  if (m_ctx.post_frame_command) m_ctx.post_frame_command(id);
  return 1;
}

int COtherCommand::Value(CDialogCommand& command) {
  uint32_t value = 0;
  if (command.Match(1, "%H", &value) != -1) return 0;
  // The same 32 bits are shown unsigned in hex and signed in decimal: FFFFFFFF prints as
  // (FFFFFFFF)h and -1.
  PrintConsole("* Result : (%04X)h %5d\n", value, static_cast<int32_t>(value));
  // Leaves the result where later commands can pick it up; the register words and the memory
  // compare store theirs in the same field.
  CommandEnv().last_value = value;
  return 1;
}

// CALL passes nest as true and EX as false, and Push decides from it whether the caller's level
// stays. Only a result of 0 rejects the line, since words after the file name are arguments for
// the batch file. Push gets all tokens, the command word included.
int COtherCommand::Call(CDialogCommand& command, bool nest) {
  command.m_strDefaultExt = "cmd";
  std::string path;
  if (nest) {
    if (command.Match(1, "%f", &path) == 0) return 0;
  } else {
    command.m_strFilter = kBatchFilter;
    if (command.Match(1, "%F", &path) == 0) return 0;
  }
  // Too deep a nesting (a file that calls itself) ends every level, and
  // that is all: the line itself was well formed.
  if (m_ctx.batch != nullptr) m_ctx.batch->Push(nest, path, command.m_astrTokens);
  return 1;
}

int COtherCommand::Delay(CDialogCommand& command) {
  // The default of ten tenths gives 10 * 100 = 1000 ms, the one second the help text promises;
  // DELAY 5 waits 500 ms.
  uint32_t tenths = 10;
  if (command.TokenCount() > 1 && command.Match(1, "%n", &tenths) != -1) return 0;
  if (m_ctx.batch != nullptr) m_ctx.batch->StartWait(0, tenths * 100);
  return 1;
}

int COtherCommand::Pause(CDialogCommand& command) {
  uint32_t seconds = 0;
  int words = 1;
  const int next = command.TokenCount() > 1 ? command.Match(1, "%n", &seconds) : 0;
  // Finds where the text begins. For "PAUSE 5 Press key" Match gives 2, so the text starts at
  // token 2; "PAUSE 5" gives -1, so words equals the token count and nothing is printed; "PAUSE
  // Press key" gives 0 and the text starts at token 1.
  if (next != 0) words = next == -1 ? command.TokenCount() : next;
  if (m_ctx.batch != nullptr) {
    // A number, 0 included, limits the wait; without one only a key ends it.
    if (next != 0) {
      // The product is formed in 64 bits and then capped, since a 32-bit one would wrap into a
      // short wait. 5000000 seconds are 5000000000 ms, more than UINT32_MAX, so the longest wait
      // that fits is used.
      const uint64_t ms = std::min<uint64_t>(uint64_t{seconds} * 1000, UINT32_MAX);
      m_ctx.batch->WaitForKeyOrTime(static_cast<uint32_t>(ms));
    } else {
      m_ctx.batch->WaitForKey();
    }
  }
  if (words < command.TokenCount()) {
    std::string text;
    for (int i = words; i < command.TokenCount(); ++i) text += command.m_astrTokens[i] + " ";
    PrintConsole("%s\n", text.c_str());
  }
  return 1;
}

int COtherCommand::Wait(CDialogCommand& command) {
  // Kind 3 waits for the target to stop and is what WAIT alone means. TRACE picks kind 4, and a
  // number picks kind 5, the only one given a timeout: WAIT 3 passes 3000 ms.
  int kind = 3;
  uint32_t timeout = 0;
  uint32_t seconds = 0;
  if (command.TokenCount() > 1) {
    if (command.Match(1, "TRACE") == -1) {
      kind = 4;
    } else if (command.Match(1, "%n", &seconds) == -1) {
      kind = 5;
      timeout = seconds * 1000;
    } else {
      command.SetParamError(1);
      return 0;
    }
  }
  if (m_ctx.batch != nullptr) m_ctx.batch->StartWait(kind, timeout);
  return 1;
}

int COtherCommand::LogIn(CDialogCommand& command) {
  command.m_strDefaultExt = "log";
  command.m_strFilter = kLogFilter;
  std::string path;
  // The longer pattern goes first because the plain one must match to the end of the line and
  // would refuse a trailing APPEND. When it fails, the second Match fills path again.
  bool append = command.Match(1, "%G APPEND", &path) == -1;
  if (!append && command.Match(1, "%G", &path) != -1) return 0;
  // A log that cannot be written is refused now, not found empty later.
  if (!TheConsole().OpenLog(path, append)) return Reject(command, kStrFileWriteError, path);
  return 1;
}

int COtherCommand::Compare(CDialogCommand& command) {
  // The switch words are looked for before the values, so STOP and NOSTOP are not read as
  // expressions. They change only m_bCompareStop, which then holds for later COMPARE lines.
  if (command.Match(1, "STOP") == -1 || command.Match(1, "NOSTOP") == -1) {
    m_bCompareStop = command.Match(1, "STOP") == -1 ? 1 : 0;
    return 1;
  }
  uint32_t first = 0;
  uint32_t second = 0;
  if (command.Match(1, "%H %H", &first, &second) != -1) return 0;
  if (first != second) {
    PrintConsole("* === Different %04X <> %04X\n", first, second);
    // Every difference is counted here, whereas m_nCompareStops grows only when the switch is on.
    // That second count also rises when no batch object is there to be ended.
    ++TheConsole().m_nComparesFailed;
    if (IUiServices* ui = CommandEnv().ui) ui->Beep();
    if (m_bCompareStop) {
      ++TheConsole().m_nCompareStops;
      if (m_ctx.batch != nullptr) m_ctx.batch->PopAll();
    }
  }
  return 1;
}

int COtherCommand::LeaveIf(CDialogCommand& command) {
  uint32_t first = 0;
  uint32_t second = 0;
  if (command.Match(1, "%H %H", &first, &second) != -1) return 0;
  // Ends just the current batch level, so a calling file goes on; a failed COMPARE ends all levels
  // with PopAll.
  if (first == second && m_ctx.batch != nullptr) m_ctx.batch->Pop();
  return 1;
}

int COtherCommand::SaveStatus(CDialogCommand& command) {
  command.m_strDefaultExt = "zds";
  command.m_strFilter = kStatusFilter;
  std::string path;
  const int next = command.Match(1, "%G", &path);
  if (next == 0) return 0;
  // The words after the file name choose what of the target is kept.
  std::vector<std::string> options;
  // With "SAVE a.zds X" next is 2 and the options are {X}. A result of -1 means that the name
  // ended the line, and the list stays empty.
  if (next > 0) options.assign(command.m_astrTokens.begin() + next, command.m_astrTokens.end());

  CProfile profile;
  // The profile is filled in memory without reading the old file first. Writing is left to Close,
  // so the result of Close is the one place where a write error shows.
  profile.Open(path, /*load=*/false, /*save_on_close=*/true);
  if (m_ctx.save_views) m_ctx.save_views(profile);
  if (m_ctx.save_layout) m_ctx.save_layout(profile);
  if (m_ctx.save_program_data) m_ctx.save_program_data(profile);
  if (m_ctx.io != nullptr) m_ctx.io->SaveState(options, &profile);
  if (!profile.Close()) return Reject(command, kStrFileWriteError, path);
  return 1;
}

int COtherCommand::ReloadStatus(CDialogCommand& command) {
  command.m_strDefaultExt = "zds";
  command.m_strFilter = kStatusFilter;
  std::string path;
  if (command.Match(1, "%F", &path) != -1) return 0;
  if (m_ctx.close_all_windows) m_ctx.close_all_windows();
  // The entries go into the shared default profile rather than a local one, and each step below
  // reads from it. A missing profile is reported like an unreadable file.
  CProfile* profile = m_ctx.default_profile;
  // The file is read whole before anything is replaced: a damaged status
  // file leaves the loaded entries as they were.
  if (profile == nullptr || !profile->Reload(path)) {
    return Reject(command, kStrFileReadError, path);
  }
  // Program data and target state are loaded before the layout, so the windows are restored over
  // data that is already in place.
  if (m_ctx.load_program_data) m_ctx.load_program_data(*profile);
  if (m_ctx.io != nullptr) m_ctx.io->LoadState(profile);
  if (m_ctx.restore_layout) m_ctx.restore_layout(*profile);
  return 1;
}
