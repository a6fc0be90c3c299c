/*
 * Carries out a mixed family of command words: starting programs, showing values, batch control,
 * the log file, status files and words passed on to the frame. Execute compares the first token
 * with the rows of kOtherWords in a fixed order and calls one handler, which reads the other
 * tokens with Match and acts through the hooks and pointers in m_ctx. The handlers here return 1
 * for a line that is done and 0 for one refused or left to others, some with an error code set in
 * the command. The COMPARE stop setting outlives the line that sets it.
 */
#include "debugger/core/families/other_command.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "debugger/core/command/console.h"
#include "debugger/core/command/dialog_command.h"
#include "debugger/core/command/string_table.h"
#include "debugger/core/command/ui_services.h"
#include "debugger/core/families/frame_words.h"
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
// An id of 0 would not work here, since Help uses 0 to mean that no page matched.
constexpr HelpWord kHelpWords[] = {
    {"INDEX", kFrameHelpIndex},  {"FINDER", kFrameHelpFinder},   {"USING", kFrameHelpUsing},
    {"CONTEXT", kFrameContextHelp}, {"ABOUT", kFrameAbout},
};

// The command interpreter "!" starts when no program is named.
std::string CommandShell() {
  // Z4D_SHELL is asked first and so overrides SHELL; a variable that is set but empty is passed
  // over.
  for (const char* name : {"Z4D_SHELL", "SHELL"}) {
    std::string value = platform::GetEnvOr(name);
    if (!value.empty()) return value;
  }
  return "/bin/sh";
}

// `argv` must hold at least the program name, which the trace also prints.
bool StartDetached(const std::vector<std::string>& argv) {
  platform::ProcessOptions options;
  options.argv = argv;
  platform::Process process;
  std::string error;
  if (process.Start(options, &error)) return true;
  DebugTrace(3, "Cannot start %s: %s\n", argv[0].c_str(), error.c_str());
  return false;
}

// The frame's words that follow a word of the family, by the word that
// comes before them in the dispatch order.
struct FrameWordRow {
  // An OtherWord value, used as an index into kOtherWords.
  int word;  // the row of the family's word table
  FrameWord id;
  bool alone;  // the word must be the only token
};

// Rejects a line with an error the executor reports.
int Reject(CDialogCommand& command, int code, const std::string& param) {
  // The 0 returned below lets a handler pass this call's result straight on.
  command.m_nErrorCode = code;
  command.m_strErrorParam = param;
  return 0;
}

}  // namespace

namespace {

// These values index kOtherWords, so both lists must keep the same order: kWordCall is 2 and row 2
// is "CALL". A word added to one needs its row at the same place in the other.
enum OtherWord {
  kWordShell,
  kWordValue,
  kWordCall,
  kWordDelay,
  kWordEx,
  kWordHelp,
  kWordKd,
  kWordLogIn,
  kWordLogOut,
  kWordPause,
  kWordQuit,
  kWordQuitQuietly,
  kWordReload,
  kWordSave,
  kWordWait,
  kWordWindow,
  kWordCancel,
  kWordCancelBatch,
  kWordCut,
  kWordCopy,
  kWordPaste,
  kWordFont,
  kWordTool,
  kWordTool1,
  kWordTool2,
  kWordTool3,
  kWordStatus,
  kWordError,
  kWordMenuUi,
  kWordCompare,
  kWordLeaveIf,
  kWordFindText,
};

// Execute matches against these patterns and Words() hands out the same rows, so an edit here
// changes both what is accepted and what is listed.
constexpr CommandWord kOtherWords[] = {
    {"!", "[program [arguments]]", "starts the program, or the command shell"},
    {"?", "[expression]", "shows the value of the expression; alone, opens the help index"},
    {"CALL", "file [arguments]", "runs a batch file and comes back to the caller"},
    {"DELAY", "[tenths of a second]", "waits in a batch file (one second without a number)"},
    {"EX", "file [arguments]", "runs a batch file in place of the current one"},
    {"HELP", "[INDEX|FINDER|USING|CONTEXT|ABOUT]", "opens the help, or one of its pages"},
    {"KD", "[key [label] [command]]", "shows or sets the function keys and their guide labels"},
    {"LI", "file [APPEND]", "writes the console output to a log file, emptied first unless APPEND"},
    {"LO", "", "closes the log file"},
    {"PAUSE", "[seconds] [text]", "shows the text and waits in a batch file for a key"},
    {"Q", "", "ends the debugger after asking"},
    {"QQ", "", "ends the debugger without asking"},
    {"RELOAD", "[file]", "restores the target state from a status file (.zds)"},
    {"SAVE", "[file]", "saves the target state to a status file (.zds)"},
    {"WAIT", "[TRACE|seconds]",
     "waits in a batch file until the target stops, the trace ends or the time passed"},
    {"WINdow", "NEW kind|CASCADE|TILE|ARRANGE|NEXT|SAVE|LOAD|...",
     "opens, arranges, saves and restores the debugger's windows"},
    {"CANCEL", "", "ends every running batch file"},
    {"CANCELBATCH", "", "ends every running batch file"},
    {"CUT", "", "cuts the selection of the active window"},
    {"COPY", "", "copies the selection of the active window"},
    {"PASTE", "", "pastes into the active window"},
    {"FONT", "[name size]", "chooses the windows' font"},
    {"TOOL", "[ON|OFF|ONOFF]", "shows or hides the tool bars"},
    {"TOOL1", "[ON|OFF|ONOFF]", "shows or hides the first tool bar"},
    {"TOOL2", "[ON|OFF|ONOFF]", "shows or hides the second tool bar"},
    {"TOOL3", "[ON|OFF|ONOFF]", "shows or hides the third tool bar"},
    {"STATUS", "[ON|OFF|ONOFF]", "shows or hides the status bar"},
    {"ERROR", "[USER|BOX]", "chooses where command errors are shown"},
    {"MENUUI", "[ON|OFF]", "turns the menus' state updates on or off"},
    {"COMPARE", "value value|STOP|NOSTOP",
     "reports two values that differ and then ends the batch files, unless NOSTOP"},
    {"LEAVEIF", "value value", "leaves the batch file when the two values are equal"},
    {"FINDTEXT", "text", "puts the text into the IDE's search box"},
};

// The frame's clipboard, bar and switch words, in their dispatch order.
constexpr FrameWordRow kClipboardWords[] = {
    {kWordCut, FrameWord::kCut, true},       {kWordCopy, FrameWord::kCopy, true},
    {kWordPaste, FrameWord::kPaste, true},   {kWordFont, FrameWord::kFont, false},
    {kWordTool, FrameWord::kTool, false},    {kWordTool1, FrameWord::kTool1, false},
    {kWordTool2, FrameWord::kTool2, false},  {kWordTool3, FrameWord::kTool3, false},
    {kWordStatus, FrameWord::kStatus, false}, {kWordError, FrameWord::kError, false},
    {kWordMenuUi, FrameWord::kMenuUi, false},
};

}  // namespace

std::span<const CommandWord> COtherCommand::Words() { return kOtherWords; }

int COtherCommand::Execute(CDialogCommand& command) {
  const bool alone = command.TokenCount() == 1;
  // Match gives a non-zero result whether or not more tokens follow, so this tests the word alone
  // and leaves the parameters to the handler.
  auto is = [&command](int word) { return command.Match(0, kOtherWords[word].pattern) != 0; };
  if (is(kWordShell)) return Shell(command);
  if (is(kWordValue)) {
    if (!alone) return Value(command);
    if (m_ctx.post_frame_command) m_ctx.post_frame_command(kFrameHelpIndex);
    return 1;
  }
  if (is(kWordCall)) return Call(command, true);
  if (is(kWordDelay)) return Delay(command);
  if (is(kWordEx)) return Call(command, false);
  if (is(kWordHelp)) return Help(command);
  if (is(kWordKd)) return FrameWordOf(FrameWord::kKd, command);
  if (is(kWordLogIn)) return LogIn(command);
  if (is(kWordLogOut)) {
    // A word that takes no parameters refuses the line when there are some.
    if (!alone) return 0;
    TheConsole().m_strLogFile.clear();
    return 1;
  }
  if (is(kWordPause)) return Pause(command);
  for (OtherWord word : {kWordQuit, kWordQuitQuietly}) {
    if (is(word)) {
      if (!alone) return 0;
      // The hook gets true for QQ, which ends without asking, and false for Q.
      if (m_ctx.close_main_window) m_ctx.close_main_window(word == kWordQuitQuietly);
      return 1;
    }
  }
  if (is(kWordReload)) return ReloadStatus(command);
  if (is(kWordSave)) return SaveStatus(command);
  if (is(kWordWait)) return Wait(command);
  if (is(kWordWindow)) return FrameWordOf(FrameWord::kWindow, command);
  if (is(kWordCancel) || is(kWordCancelBatch)) {
    // Outside batch files CANCEL belongs to the target's own words;
    // CANCELBATCH has no other owner, and with no batch file running there
    // is nothing to end and nothing wrong.
    const bool ended = m_ctx.batch != nullptr && m_ctx.batch->PopAll() != 0;
    return ended || is(kWordCancelBatch) ? 1 : 0;
  }
  for (const FrameWordRow& row : kClipboardWords) {
    if (!is(row.word)) continue;
    // "CUT X" is refused here, while "FONT" and the bar words pass their parameters on to the
    // frame.
    if (row.alone && !alone) return 0;
    return FrameWordOf(row.id, command);
  }
  if (is(kWordCompare)) return Compare(command);
  if (is(kWordLeaveIf)) return LeaveIf(command);
  if (is(kWordFindText)) return FrameWordOf(FrameWord::kFindText, command);
  return 0;
}

int COtherCommand::FrameWordOf(FrameWord word, CDialogCommand& command) {
  // Without a frame these words are refused.
  return m_ctx.frame_words != nullptr ? m_ctx.frame_words->Execute(word, command) : 0;
}

int COtherCommand::Shell(CDialogCommand& command) {
  std::vector<std::string> argv(command.m_astrTokens.begin() + 1, command.m_astrTokens.end());
  if (argv.empty()) {
    const std::string shell = CommandShell();
    // A bare "!" is offered to this hook first. If the hook is unset or declines, the shell is
    // started below like a named program.
    if (m_ctx.run_command_shell && m_ctx.run_command_shell(shell)) return 1;
    argv.push_back(shell);
  }
  // The result of the start is not looked at: the line counts as done, and a failure in
  // StartDetached leaves a trace.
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
    id = 0;
    for (const HelpWord& row : kHelpWords) {
      // -1 means that the page name used up the line, so "HELP INDEX X" finds no page and is
      // refused.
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
  // The value is shown as unsigned hexadecimal and as signed decimal: FFFFFFFF also reads as -1.
  PrintConsole("* Result : (%04X)h %5d\n", value, static_cast<int32_t>(value));
  // The macro "$." reads this value, so a later line can use the result of "?".
  CommandEnv().last_value = value;
  return 1;
}

// `nest` tells CALL, which comes back to the calling file, from EX, which replaces the running
// one.
int COtherCommand::Call(CDialogCommand& command, bool nest) {
  command.m_strDefaultExt = "cmd";
  std::string path;
  if (nest) {
    // Only 0 is a failure, since words may follow the file name; they reach Push with the whole
    // token list as the batch file's arguments.
    if (command.Match(1, "%f", &path) == 0) return 0;
  } else {
    command.m_strFilter = kBatchFilter;
    if (command.Match(1, "%F", &path) == 0) return 0;
  }
  if (m_ctx.batch != nullptr && !m_ctx.batch->Push(nest, path, command.m_astrTokens)) {
    // Too deep a nesting (a file that calls itself) has ended every level.
    command.m_nErrorCode = kStrInvalidParameter;
    command.m_strErrorParam = path;
    return 0;
  }
  return 1;
}

int COtherCommand::Delay(CDialogCommand& command) {
  // The unit is a tenth of a second: no number gives 10, which is 1000 ms, and "DELAY 25" gives
  // 2500 ms.
  uint32_t tenths = 10;
  if (command.TokenCount() > 1 && command.Match(1, "%n", &tenths) != -1) return 0;
  if (m_ctx.batch != nullptr) m_ctx.batch->StartWait(0, tenths * 100);
  return 1;
}

int COtherCommand::Pause(CDialogCommand& command) {
  uint32_t seconds = 0;
  int words = 1;
  // Match returns 0 for no match, -1 when the pattern used up the line, and otherwise the index of
  // the next token. "PAUSE 5 Press a key" gives 2, so the text starts at token 2; "PAUSE 5" gives
  // -1 and leaves no text; "PAUSE Press" gives 0 and the text starts at token 1.
  const int next = command.TokenCount() > 1 ? command.Match(1, "%n", &seconds) : 0;
  if (next != 0) words = next == -1 ? command.TokenCount() : next;
  if (m_ctx.batch != nullptr) {
    // A number, 0 included, limits the wait; without one only a key ends it.
    if (next != 0) {
      // Multiplied in 64 bits and capped: 5000000 seconds would be 5000000000 ms, more than 32
      // bits hold, and becomes UINT32_MAX instead of wrapping to a short wait.
      const uint64_t ms = std::min<uint64_t>(uint64_t{seconds} * 1000, UINT32_MAX);
      m_ctx.batch->WaitForKeyOrTime(static_cast<uint32_t>(ms));
    } else {
      m_ctx.batch->WaitForKey();
    }
  }
  if (words < command.TokenCount()) {
    std::string text;
    // The text is put together from tokens, so runs of blanks and commas between words come out as
    // single spaces.
    for (int i = words; i < command.TokenCount(); ++i) text += command.m_astrTokens[i] + " ";
    PrintConsole("%s\n", text.c_str());
  }
  return 1;
}

int COtherCommand::Wait(CDialogCommand& command) {
  // Kind 3 serves a bare WAIT, 4 the TRACE form and 5 a number of seconds; the first two leave the
  // timeout at 0. "WAIT 3" gives kind 5 with 3000 ms.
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
      // Marks token 1 as the wrong parameter before the line is refused.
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
  // The longer form is tried first; the plain form below must use up the line, so any other word
  // after the file name is refused.
  bool append = command.Match(1, "%G APPEND", &path) == -1;
  if (!append && command.Match(1, "%G", &path) != -1) return 0;
  // A log that cannot be written is refused now, not found empty later.
  if (!TheConsole().OpenLog(path, append)) return Reject(command, kStrFileWriteError, path);
  return 1;
}

int COtherCommand::Compare(CDialogCommand& command) {
  // The setting forms are tried before the values, so STOP and NOSTOP are not read as expressions.
  // The choice holds for later COMPARE lines.
  if (command.Match(1, "STOP") == -1 || command.Match(1, "NOSTOP") == -1) {
    m_bCompareStop = command.Match(1, "STOP") == -1 ? 1 : 0;
    return 1;
  }
  uint32_t first = 0;
  uint32_t second = 0;
  // Both values must be there with nothing after them.
  if (command.Match(1, "%H %H", &first, &second) != -1) return 0;
  if (first != second) {
    PrintConsole("* === Different %04X <> %04X\n", first, second);
    // Counted in both modes; the counter below goes up only when the difference also stops the
    // batch files.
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
  // Pop, unlike the PopAll of COMPARE, leaves a single level, so a calling batch file can go on.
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
  // "SAVE a.zds REG" gives 2 for `next` and REG as the option; a file name alone gives -1 and no
  // options.
  if (next > 0) options.assign(command.m_astrTokens.begin() + next, command.m_astrTokens.end());

  CProfile profile;
  // Opened without loading, so old contents of the file are not merged in. The steps below fill
  // this one profile in turn, and the file is saved when it is closed.
  profile.Open(path, /*load=*/false, /*save_on_close=*/true);
  if (m_ctx.save_views) m_ctx.save_views(profile);
  if (m_ctx.save_layout) m_ctx.save_layout(profile);
  if (m_ctx.save_program_data) m_ctx.save_program_data(profile);
  if (m_ctx.io != nullptr) m_ctx.io->SaveState(options, &profile);
  // Saving happens in Close, so its result has to be checked here for a write error to be
  // reported.
  if (!profile.Close()) return Reject(command, kStrFileWriteError, path);
  return 1;
}

int COtherCommand::ReloadStatus(CDialogCommand& command) {
  command.m_strDefaultExt = "zds";
  command.m_strFilter = kStatusFilter;
  std::string path;
  if (command.Match(1, "%F", &path) != -1) return 0;
  if (m_ctx.close_all_windows) m_ctx.close_all_windows();
  // The entries go into the session's own profile, not into a temporary one as in SaveStatus;
  // having no such profile is reported as a read error.
  CProfile* profile = m_ctx.default_profile;
  // The file is read whole before anything is replaced: a damaged status
  // file leaves the loaded entries as they were.
  if (profile == nullptr || !profile->Reload(path)) {
    return Reject(command, kStrFileReadError, path);
  }
  if (m_ctx.load_program_data) m_ctx.load_program_data(*profile);
  if (m_ctx.io != nullptr) m_ctx.io->LoadState(profile);
  // Comes last, so that the windows it brings back find the program data and the target state
  // already restored.
  if (m_ctx.restore_layout) m_ctx.restore_layout(*profile);
  return 1;
}
