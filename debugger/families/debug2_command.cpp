/*
 * Offers a line first to the run-control words and then to the memory words, and gives both groups
 * their shared helpers for events, the ROM test and error reports.
 */
#include "debugger/families/debug2_command.h"

#include "debugger/command/dialog_command.h"
#include "debugger/command/error_report.h"
#include "debugger/command/notify_codes.h"
#include "debugger/command/string_table.h"
#include "debugger/target/cio.h"
#include "debugger/target/io_host.h"
#include "debugger/core/settings/chip_record.h"

int CDebug2Command::OnCommand(CDialogCommand& command) {
  if (m_ctx.io == nullptr) return 0;
  if (int taken = RunCommand(command)) return taken;
  return MemoryCommand(command);
}

void CDebug2Command::Broadcast(int code) {
  if (m_ctx.host != nullptr) m_ctx.host->Broadcast(static_cast<NotifyCode>(code), 0);
}

bool CDebug2Command::TouchesRom(uint32_t low, uint32_t high) {
  // The classification carries one bit per memory kind, so a range that lies only partly in ROM
  // counts too.
  return (m_ctx.io->ClassifyAddressRange(low, high) & MemoryKindBit(kKindRom)) != 0;
}

void CDebug2Command::Report(CDialogCommand& command, int code, const std::string& param) {
  ReportCommandError(param.empty() ? kStrReportFormat : kStrReportFormatParam, code,
                     command.m_strCommandWord, param, 0, 0, 0);
}
