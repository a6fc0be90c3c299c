// TRACE of CDebug1Command: arming, disarming and clearing the trace buffer,
// and saving the trace display list as a text file in the trace window's
// line format.
#include <cstring>
#include <string>

#include "debugger/command/dialog_command.h"
#include "debugger/command/notify_codes.h"
#include "debugger/command/string_table.h"
#include "debugger/families/debug1_command.h"
#include "debugger/target/cio.h"
#include "debugger/target/io_host.h"
#include "debugger/target/trace_line.h"
#include "platform/append_file.h"
#include "platform/file.h"
#include "platform/write_failure.h"
#include "platform/strformat.h"

namespace {

constexpr const char* kTraceFilter = "Trace files (*.trc)|*.trc|All FIles (*.*)|*.*||";

// The file's text: a header with the entry count and the PC, a rule, then
// one line per entry of the display list; a text file, so its lines end in
// CR LF.
std::string TraceFileText(CIo& io, isa::ISymbolNames* symbols) {
  uint32_t count = 0;
  io.DtIodTrcInfo(0, &count);
  const int32_t pc = io.GetPC();
  std::string text = platform::StrPrintf("B PC      Code       OPC    (%d Traces/PC=%06X)\r\n",
                                         static_cast<int>(count), static_cast<unsigned>(pc));
  text += "-----------------------------------------------------\r\n";
  char line[kTraceLineChars + 1];
  for (uint32_t i = 0; i < count; ++i) {
    std::memset(line, ' ', kTraceLineChars);
    line[kTraceLineChars] = '\0';
    FormatTraceLine(io, i, line, sizeof line, symbols);
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace

int CDebug1Command::Trace(CDialogCommand& command) {
  CIo& io = *m_ctx.io;
  NotifyCode event;
  if (command.Match(1, "START") == -1) {
    io.ArmTrace(1);
    event = ZN_TRACE_STARTED;
  } else if (command.Match(1, "STOP") == -1) {
    io.ArmTrace(0);
    event = ZN_TRACE_STARTED;
  } else if (command.Match(1, "CLEAR") == -1) {
    // Clears only in BREAK, tested under the target lock; a running target
    // only hears the event.
    io.DtIodTrcInfo(CIo::kOpClear, nullptr);
    event = ZN_TRACE_CHANGED;
  } else {
    return SaveTrace(command);
  }
  if (m_ctx.host != nullptr) m_ctx.host->Broadcast(event, 0);
  return 1;
}

int CDebug1Command::SaveTrace(CDialogCommand& command) {
  command.m_strDefaultExt = "trc";
  command.m_strFilter = kTraceFilter;
  std::string path;
  const bool append = command.Match(1, "SAVE %G APPEND", &path) == -1;
  if (!append && command.Match(1, "SAVE %G", &path) != -1) return 0;

  const std::string text = TraceFileText(*m_ctx.io, m_pSymbols);
  // A new file replaces the old one only once it is written completely.
  std::string error;
  if (!(append ? platform::AppendToFile(path, text, &error)
               : platform::AtomicWriteFile(path, text, &error))) {
    // The reason follows on a line of its own, as a load's does.
    command.m_nErrorCode = kStrFileWriteError;
    command.m_strErrorParam = path + "\n  Cause : " + platform::WriteFailureReason(error);
    return 0;
  }
  return 1;
}
