// What the code, break, register, stack, test and trace windows need of the
// debugger besides the application: the target I/O object, the loaded
// program, the event broadcast and a few toolkit services. The front end
// implements IDebugServices; tests fake it.
#pragma once

#include <cstdint>
#include <string>

class CIo;
class CPrgData;

namespace dbgwin {

class IDebugServices {
 public:
  virtual ~IDebugServices() = default;
  // The event to every view but `sender`, after the current message
  // (asynchronous).
  virtual void PostNotify(int code, intptr_t lParam, const void* sender) = 0;
  // A query to every view at once (synchronous); lParam as the event says.
  virtual void SendNotify(int code, intptr_t lParam) { (void)code, (void)lParam; }
  // The first pane of the status bar.
  virtual void StatusText(const std::string& text) = 0;
  virtual void Beep() = 0;  // the exclamation beep
  virtual bool ControlKeyDown() { return false; }
  // A key was pressed since the last call (long searches stop then).
  virtual bool CheckAbortKey() { return false; }
  // Closes the frame of a form view (after its OK or CANCEL).
  virtual void CloseFrame(const void* view) { (void)view; }
};

// The objects a debugger window works on; the program may be null (the
// windows then show no program data).
struct DebugContext {
  CIo* io = nullptr;
  CPrgData* program = nullptr;
  IDebugServices* services = nullptr;
};

}  // namespace dbgwin
