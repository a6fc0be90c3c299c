// The host services that the command language already provides: console,
// trace log, executor, error reports and the erase confirmation.
#include "debugger/target/io_host.h"

#include "debugger/command/console.h"
#include "debugger/command/error_report.h"
#include "debugger/command/executor.h"
#include "debugger/command/string_table.h"

void IoHost::PrintConsole(const std::string& text) { ::PrintConsole("%s", text.c_str()); }

void IoHost::DebugTrace(int level, const std::string& text) {
  ::DebugTrace(level, "%s", text.c_str());
}

void IoHost::ExecuteCommand(const std::string& line) { ::ExecuteCommand(line); }

void IoHost::ReportError(int code, bool keepBatches) {
  ReportCommandError(kStrCodeFormat, code, "", "", 0, keepBatches ? 1 : 0, 0);
}

void IoHost::ReportTargetFailure(int format, int code, const std::string& detail,
                                 bool keepBatches) {
  ReportCommandError(format, code, detail, "", 1, keepBatches ? 1 : 0, 0);
}

void IoHost::SetLastError(int code) {
  // The external-program interface reads the code a command caused here.
  if (TheConsole().m_bCapture) TheConsole().m_nCaptureError = code;
}

bool IoHost::ConfirmFlashErase() { return ::ConfirmFlashErase() != 0; }
