// An event object inside one process, as a Win32 event: auto-reset (one Set
// releases one waiter and clears) or manual reset (stays set until Reset).
// Setting a set event changes nothing, so an auto-reset event holds at most
// one pending signal.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

enum class EventReset { kAuto, kManual };

class Event {
 public:
  explicit Event(EventReset reset = EventReset::kAuto, bool initially_set = false)
      : manual_(reset == EventReset::kManual), word_(initially_set ? 1 : 0) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // True when signalled within `timeout_ms` (-1: without limit; 0: a test).
  bool Wait(int timeout_ms = -1);
  bool IsSet() const { return word_.load(std::memory_order_acquire) == 1; }

 private:
  bool manual_;
  std::atomic<uint32_t> word_;
};

}  // namespace platform
