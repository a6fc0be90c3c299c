// What the target I/O object reaches of the rest of the debugger: the event
// broadcast to the windows and the loaded program's instruction starts. The
// application object implements it; a target without a host gets
// NullIoHost, which answers nothing.
#pragma once

#include <cstdint>

#include "debugger/core/command/notify_codes.h"

class IoHost {
 public:
  virtual ~IoHost() = default;
  // Posts an event to every window (delivered later, in order).
  virtual void Broadcast(NotifyCode event, intptr_t lParam) = 0;
  // True when `address` starts an instruction of the loaded program.
  virtual bool IsInstructionStart(uint32_t address) = 0;
};

class NullIoHost : public IoHost {
 public:
  void Broadcast(NotifyCode, intptr_t) override {}
  bool IsInstructionStart(uint32_t) override { return false; }
};
