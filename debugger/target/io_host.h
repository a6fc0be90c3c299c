// What the target I/O object reaches of the rest of the debugger: the event
// broadcast to the windows, console and trace output, and the loaded
// program's instruction starts. The application object implements it; a
// target without a host gets NullIoHost, which answers nothing.
#pragma once

#include <cstdint>
#include <string>

// Event codes the target I/O object broadcasts.
namespace io_event {
inline constexpr uint32_t kTraceChanged = 0x5080;
inline constexpr uint32_t kMemoryChanged = 0x5210;
}  // namespace io_event

class IoHost {
 public:
  virtual ~IoHost() = default;
  // Posts an event to every window (delivered later, in order).
  virtual void Broadcast(uint32_t event, intptr_t lParam) = 0;
  virtual void PrintConsole(const std::string& text) = 0;
  // A trace line at `level` (0-3).
  virtual void DebugTrace(int level, const std::string& text) = 0;
  // True when `address` starts an instruction of the loaded program.
  virtual bool IsInstructionStart(uint32_t address) = 0;
};

class NullIoHost : public IoHost {
 public:
  void Broadcast(uint32_t, intptr_t) override {}
  void PrintConsole(const std::string&) override {}
  void DebugTrace(int, const std::string&) override {}
  bool IsInstructionStart(uint32_t) override { return false; }
};
