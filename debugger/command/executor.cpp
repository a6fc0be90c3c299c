#include "debugger/command/executor.h"

#include <algorithm>
#include <cstdarg>

#include "debugger/command/command_environment.h"
#include "debugger/command/command_text.h"
#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/error_report.h"
#include "debugger/command/string_table.h"
#include "debugger/command/ui_services.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/strformat.h"

namespace {

class WaitCursor {
 public:
  WaitCursor() : ui_(CommandEnv().ui) {
    if (ui_ != nullptr) ui_->BeginWaitCursor();
  }
  ~WaitCursor() {
    if (ui_ != nullptr) ui_->EndWaitCursor();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  IUiServices* ui_;
};

bool OfferToViews(CDialogCommand& command) {
  IViewList* views = CommandEnv().views;
  if (views == nullptr) return false;
  const std::vector<ICommandView*> order = views->ViewsTopFirst();
  for (size_t i = 0; i < order.size(); ++i) {
    // A window's hook may run commands that close other windows: offer the
    // line only to windows that are still open.
    if (i > 0) {
      std::vector<ICommandView*> open = views->ViewsTopFirst();
      if (std::find(open.begin(), open.end(), order[i]) == open.end()) continue;
    }
    if (order[i]->OnCommand(command) != 0) return true;
  }
  return false;
}

// The words that belong to no family: AFTER, which hands the line to its
// own family, SHOW ON/OFF and an unclaimed CANCEL.
std::span<const CommandRow<CommandEnvironment>> ExecutorRows() {
  using Row = CommandRow<CommandEnvironment>;
  static constexpr Row kRows[] = {
      {{"AFTER", "ALL|RESET|EXCEPTION|HBP|SBP|STOP|LOAD command, or CLEAR event",
        "runs the command after each such event"},
       [](CommandEnvironment& env, CDialogCommand& command, const WordHit&) {
         ICommandFamily* after = env.families[kFamilyAfter];
         return after != nullptr ? after->OnCommand(command) : 0;
       }},
      // Another word than ON or OFF leaves the line to the next row.
      {{"SHOW", "ON|OFF", "echoes batch lines on the console, or stops echoing them"},
       [](CommandEnvironment&, CDialogCommand& command, const WordHit&) {
         if (command.Match(1, "ON") != 0) {
           g_bShowEcho = 1;
           return 1;
         }
         if (command.Match(1, "OFF") != 0) {
           g_bShowEcho = 0;
           return 1;
         }
         return 0;
       },
       {.passes = true}},
      {{"CANCEL", "", "taken when nothing else takes it, so it is never an error"},
       [](CommandEnvironment&, CDialogCommand&, const WordHit&) { return 1; }},
  };
  return kRows;
}

// An unknown first word may be a batch file: "W a b" runs "CALL W.cmd a b".
// True when the file was found (the CALL family then owns the line). A file
// another user may have planted is not run: the word is then unknown.
bool RunBatchFallback(CDialogCommand& command) {
  command.m_strDefaultExt = "cmd";
  std::string path;
  if (command.Match(0, "%f", &path) == 0) return false;
  if (RefusePlacedBatch(path)) return false;
  command.m_astrTokens[0] = "CALL";
  command.m_astrTokens.insert(command.m_astrTokens.begin() + 1, path);
  DispatchCommand(command);
  return true;
}

void ReportUnclaimed(CDialogCommand& command) {
  if (command.m_nErrorCode == 0) {
    if (command.m_nFurthestToken == 0) {
      if (RunBatchFallback(command)) return;
      command.m_nErrorCode = kStrInvalidCommand;
      command.m_strErrorParam.clear();
    } else if (command.m_nFurthestToken >= command.TokenCount()) {
      command.m_nErrorCode = kStrMissingParameter;
      command.m_strErrorParam.clear();
    } else {
      command.m_nErrorCode = kStrInvalidParameter;
      command.m_strErrorParam = command.m_astrTokens[static_cast<size_t>(command.m_nFurthestToken)];
    }
  }
  if (command.m_nErrorCode == 1) return;
  ReportCommandError(command.m_strErrorParam.empty() ? kStrReportFormat : kStrReportFormatParam,
                     command.m_nErrorCode, command.m_strCommandWord, command.m_strErrorParam, 0, 0,
                     0);
}

void ExecuteOne(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '_')) {
    RunStateSnapshot state = ReadTargetRunState();
    if (text[0] == '+' ? !state.Stopped() : !state.Running()) return;
  }
  std::string raw(text);
  DebugTrace(0, "COMMAND : %s\n", raw.c_str());

  CDialogCommand command(raw, 1);
  if (command.m_astrTokens.empty() || command.m_astrTokens[0].starts_with('*')) return;
  command.m_strCommandWord = UpperCommandText(command.m_astrTokens[0], platform::AnsiCodePage());
  {
    WaitCursor wait;
    if (!OfferToViews(command) && DispatchCommand(command) == 0) {
      ReportUnclaimed(command);
    }
  }
  DebugTrace(0, "COMPLETE : %s\n", raw.c_str());
}

}  // namespace

bool RefusePlacedBatch(const std::string& path) {
  if (!platform::PlacedByAnotherUser(path)) return false;
  PrintConsole("Batch file not run: %s belongs to another user and lies in a folder open to everyone.\n",
               path.c_str());
  return true;
}

std::span<const CommandWord> ExecutorWords() { return RowWords<&ExecutorRows>(); }

int DispatchCommand(CDialogCommand& command) {
  const auto& families = CommandEnv().families;
  for (int slot = kFamilyOther; slot < kFamilyAfter; ++slot) {
    ICommandFamily* family = families[static_cast<size_t>(slot)];
    if (family != nullptr && family->OnCommand(command) != 0) return 1;
  }
  return DispatchRows(CommandEnv(), command, ExecutorRows());
}

void ExecuteCommand(std::string_view text) {
  // The line is a zero-terminated text: nothing after a NUL belongs to it.
  text = text.substr(0, text.find('\0'));
  for (std::string_view part : SplitCommandLine(text, platform::AnsiCodePage())) ExecuteOne(part);
}

void ExecuteCommandF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = platform::StrVPrintf(format, args);
  va_end(args);
  ExecuteCommand(text);
}
