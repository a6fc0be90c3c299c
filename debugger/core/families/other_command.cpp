#include "debugger/core/families/other_command.h"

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
constexpr HelpWord kHelpWords[] = {
    {"INDEX", kFrameHelpIndex},  {"FINDER", kFrameHelpFinder},   {"USING", kFrameHelpUsing},
    {"CONTEXT", kFrameContextHelp}, {"ABOUT", kFrameAbout},
};

// The command interpreter "!" starts when no program is named.
std::string CommandShell() {
  for (const char* name : {"Z4D_SHELL", "SHELL"}) {
    std::string value = platform::GetEnvOr(name);
    if (!value.empty()) return value;
  }
  return "/bin/sh";
}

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
  const char* word;
  FrameWord id;
  bool alone;  // the word must be the only token
};
constexpr FrameWordRow kClipboardWords[] = {
    {"CUT", FrameWord::kCut, true},
    {"COPY", FrameWord::kCopy, true},
    {"PASTE", FrameWord::kPaste, true},
    {"FONT", FrameWord::kFont, false},
    {"TOOL", FrameWord::kTool, false},
    {"TOOL1", FrameWord::kTool1, false},
    {"TOOL2", FrameWord::kTool2, false},
    {"TOOL3", FrameWord::kTool3, false},
    {"STATUS", FrameWord::kStatus, false},
    {"ERROR", FrameWord::kError, false},
    {"MENUUI", FrameWord::kMenuUi, false},
};

// Rejects a line with an error the executor reports.
int Reject(CDialogCommand& command, int code, const std::string& param) {
  command.m_nErrorCode = code;
  command.m_strErrorParam = param;
  return 0;
}

}  // namespace

int COtherCommand::Execute(CDialogCommand& command) {
  const bool alone = command.TokenCount() == 1;
  if (command.Match(0, "!") != 0) return Shell(command);
  if (command.Match(0, "?") != 0) {
    if (!alone) return Value(command);
    if (m_ctx.post_frame_command) m_ctx.post_frame_command(kFrameHelpIndex);
    return 1;
  }
  if (command.Match(0, "CALL") != 0) return Call(command, true);
  if (command.Match(0, "DELAY") != 0) return Delay(command);
  if (command.Match(0, "EX") != 0) return Call(command, false);
  if (command.Match(0, "HELP") != 0) return Help(command);
  if (command.Match(0, "KD") != 0) return FrameWordOf(FrameWord::kKd, command);
  if (command.Match(0, "LI") != 0) return LogIn(command);
  if (command.Match(0, "LO") != 0) {
    if (!alone) return 0;
    TheConsole().m_strLogFile.clear();
    return 1;
  }
  if (command.Match(0, "PAUSE") != 0) return Pause(command);
  for (bool quiet : {false, true}) {
    if (command.Match(0, quiet ? "QQ" : "Q") != 0) {
      if (!alone) return 0;
      if (m_ctx.close_main_window) m_ctx.close_main_window(quiet);
      return 1;
    }
  }
  if (command.Match(0, "RELOAD") != 0) return ReloadStatus(command);
  if (command.Match(0, "SAVE") != 0) return SaveStatus(command);
  if (command.Match(0, "WAIT") != 0) return Wait(command);
  if (command.Match(0, "WINdow") != 0) return FrameWordOf(FrameWord::kWindow, command);
  if (command.Match(0, "CANCEL") != 0 || command.Match(0, "CANCELBATCH") != 0) {
    // Outside batch files CANCEL belongs to the target's own words.
    return m_ctx.batch != nullptr && m_ctx.batch->PopAll() != 0 ? 1 : 0;
  }
  for (const FrameWordRow& row : kClipboardWords) {
    if (command.Match(0, row.word) == 0) continue;
    if (row.alone && !alone) return 0;
    return FrameWordOf(row.id, command);
  }
  if (command.Match(0, "COMPARE") != 0) return Compare(command);
  if (command.Match(0, "LEAVEIF") != 0) return LeaveIf(command);
  if (command.Match(0, "FINDTEXT") != 0) return FrameWordOf(FrameWord::kFindText, command);
  return 0;
}

int COtherCommand::FrameWordOf(FrameWord word, CDialogCommand& command) {
  return m_ctx.frame_words != nullptr ? m_ctx.frame_words->Execute(word, command) : 0;
}

int COtherCommand::Shell(CDialogCommand& command) {
  std::vector<std::string> argv(command.m_astrTokens.begin() + 1, command.m_astrTokens.end());
  if (argv.empty()) argv.push_back(CommandShell());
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
  PrintConsole("* Result : (%04X)h %5d\n", value, static_cast<int32_t>(value));
  CommandEnv().last_value = value;
  return 1;
}

int COtherCommand::Call(CDialogCommand& command, bool nest) {
  command.m_strDefaultExt = "cmd";
  std::string path;
  if (nest) {
    if (command.Match(1, "%f", &path) == 0) return 0;
  } else {
    command.m_strFilter = kBatchFilter;
    if (command.Match(1, "%F", &path) == 0) return 0;
  }
  if (m_ctx.batch != nullptr) m_ctx.batch->Push(nest, path, command.m_astrTokens);
  return 1;
}

int COtherCommand::Delay(CDialogCommand& command) {
  uint32_t tenths = 10;
  if (command.TokenCount() > 1 && command.Match(1, "%n", &tenths) != -1) return 0;
  if (m_ctx.batch != nullptr) m_ctx.batch->StartWait(0, tenths * 100);
  return 1;
}

int COtherCommand::Pause(CDialogCommand& command) {
  uint32_t seconds = 0;
  int words = 1;
  const int next = command.TokenCount() > 1 ? command.Match(1, "%n", &seconds) : 0;
  if (next != 0) words = next == -1 ? command.TokenCount() : next;
  if (m_ctx.batch != nullptr) m_ctx.batch->WaitForKey(next != 0 ? seconds * 1000 : 0);
  if (words < command.TokenCount()) {
    std::string text;
    for (int i = words; i < command.TokenCount(); ++i) text += command.m_astrTokens[i] + " ";
    PrintConsole("%s\n", text.c_str());
  }
  return 1;
}

int COtherCommand::Wait(CDialogCommand& command) {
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
  if (command.Match(1, "%G APPEND", &path) == -1) {
    TheConsole().m_strLogFile = path;
    return 1;
  }
  if (command.Match(1, "%G", &path) == -1) {
    std::remove(path.c_str());  // logging starts empty
    TheConsole().m_strLogFile = path;
    return 1;
  }
  return 0;
}

int COtherCommand::Compare(CDialogCommand& command) {
  if (command.Match(1, "STOP") == -1 || command.Match(1, "NOSTOP") == -1) {
    m_bCompareStop = command.Match(1, "STOP") == -1 ? 1 : 0;
    return 1;
  }
  uint32_t first = 0;
  uint32_t second = 0;
  if (command.Match(1, "%H %H", &first, &second) != -1) return 0;
  if (first != second) {
    PrintConsole("* === Different %04X <> %04X\n", first, second);
    if (IUiServices* ui = CommandEnv().ui) ui->Beep();
    if (m_bCompareStop && m_ctx.batch != nullptr) m_ctx.batch->PopAll();
  }
  return 1;
}

int COtherCommand::LeaveIf(CDialogCommand& command) {
  uint32_t first = 0;
  uint32_t second = 0;
  if (command.Match(1, "%H %H", &first, &second) != -1) return 0;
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
  if (next > 0) options.assign(command.m_astrTokens.begin() + next, command.m_astrTokens.end());

  CProfile profile;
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
  CProfile* profile = m_ctx.default_profile;
  // The file is read whole before anything is replaced: a damaged status
  // file leaves the loaded entries as they were.
  if (profile == nullptr || !profile->Reload(path)) {
    return Reject(command, kStrFileReadError, path);
  }
  if (m_ctx.load_program_data) m_ctx.load_program_data(*profile);
  if (m_ctx.io != nullptr) m_ctx.io->LoadState(profile);
  if (m_ctx.restore_layout) m_ctx.restore_layout(*profile);
  return 1;
}
