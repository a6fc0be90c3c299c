// TRACE of CDebug1Command: arming, disarming and clearing the trace buffer.
#include "debugger/core/command/dialog_command.h"
#include "debugger/core/command/notify_codes.h"
#include "debugger/core/families/debug1_command.h"
#include "debugger/target/cio.h"
#include "debugger/target/io_host.h"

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
    return 0;
  }
  if (m_ctx.host != nullptr) m_ctx.host->Broadcast(event, 0);
  return 1;
}
