// Named events of the user, shared between processes: the stand-in for
// Win32 named event objects (auto-reset or manual reset). An event is the
// session's shared-memory object of the same name (SharedMemory's rules:
// the file <session folder>/objects/<name>, mode 0600, owner checked, gone
// after the last of our processes closes it)
// holding 16 bytes: the magic "QEVT" (u32 0x54564551, written last by the
// creator), the reset mode (u32, 1 = manual), the state (u32, 0 clear, 1
// set, waited on with a shared futex) and a reserved u32. Outside programs
// that open it follow the same protocol.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/event.h"
#include "platform/shared_memory.h"

namespace platform {

class NamedEvent {
 public:
  NamedEvent() = default;
  NamedEvent(NamedEvent&&) noexcept = default;
  NamedEvent& operator=(NamedEvent&&) noexcept = default;

  // Creates the event, or opens it when it exists (then it keeps its own
  // reset mode and state, as a Win32 event does).
  bool Create(std::string_view name, EventReset reset, bool initially_set,
              std::string* error = nullptr);
  bool Open(std::string_view name, std::string* error = nullptr);
  void Close() { memory_.Close(); }
  bool IsOpen() const { return memory_.IsOpen(); }
  bool CreatedHere() const { return memory_.CreatedHere(); }

  void Set();
  void Reset();
  bool Wait(int timeout_ms = -1);  // -1: without limit
  bool ManualReset() const;

 private:
  struct Layout;
  bool Attach(std::string* error);
  Layout* Block() const;

  SharedMemory memory_{"event"};
};

}  // namespace platform
