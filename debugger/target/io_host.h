// What the target I/O object reaches of the rest of the debugger: the event
// broadcast to the windows, the console and error reports, the executor, the
// AFTER commands and what the loaded program knows about its code. The
// application object implements it; a target without a host gets
// NullIoHost, which writes to the console and answers nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "debugger/command/notify_codes.h"

// AFTER slots that the run machine queues when the target stops or resets.
enum AfterSlot : int {
  kAfterReset = 1,
  kAfterException = 2,
  kAfterHardwareBreak = 3,
  kAfterSoftwareBreak = 4,
  kAfterStop = 5,
};

class IoHost {
 public:
  virtual ~IoHost() = default;
  // Posts an event to every window (delivered later, in order).
  virtual void Broadcast(NotifyCode event, intptr_t lParam) = 0;
  // True when `address` starts an instruction of the loaded program.
  virtual bool IsInstructionStart(uint32_t address) = 0;

  // Console text (command results); the default writes to the console.
  virtual void PrintConsole(const std::string& text);
  // A trace-log line at `level`; the default writes to the trace log.
  virtual void DebugTrace(int level, const std::string& text);
  // Runs a command line ("@r", "@u . ."); the default gives it to the executor.
  virtual void ExecuteCommand(const std::string& line);
  // Reports error `code` (format 21500); with keepBatches the running batch
  // files go on. The default is the command language's error report.
  virtual void ReportError(int code, bool keepBatches);
  // Reports a failure of the target link in a box the user must close:
  // error `code` in `format` (21500, or 21501 with `detail` under the
  // message); with keepBatches the running batch files go on.
  virtual void ReportTargetFailure(int format, int code, const std::string& detail,
                                   bool keepBatches);
  // Records `code` as the last error a command caused.
  virtual void SetLastError(int code);
  // Makes AFTER slot `slot` the pending command (the application object's
  // QueueAfterCommand); without an application nothing is queued.
  virtual void QueueAfterCommand(int /*slot*/) {}
  // The address range [low, high) of the source statement holding `pc`;
  // false when the loaded program has none.
  virtual bool GetStatementRange(uint32_t /*pc*/, uint32_t& /*low*/, uint32_t& /*high*/) {
    return false;
  }
  // True when `address` lies in a source file of the loaded program.
  virtual bool IsInSourceFile(uint32_t /*address*/) { return false; }
  // True when the program was loaded to be taken from the target's flash
  // (the UPLOAD forms); without a program object nothing was.
  virtual bool ProgramUploadFlag() { return false; }
  // Asks before a load or a start erases the whole flash ROM; the default
  // is the command language's confirmation box.
  virtual bool ConfirmFlashErase();
  // Pane 0 of the main window's status bar; without a frame nothing shows.
  virtual void SetStatusText(const std::string& /*text*/) {}
  // Sends a copy-data record of `kind` to another program's window and
  // waits until it was handled, the main window being the sender; false
  // when it did not arrive. Without a frame nothing is sent.
  virtual bool SendCopyData(uintptr_t /*window*/, uint64_t /*kind*/, std::string_view /*bytes*/) {
    return false;
  }
};

class NullIoHost : public IoHost {
 public:
  void Broadcast(NotifyCode, intptr_t) override {}
  bool IsInstructionStart(uint32_t) override { return false; }
};
