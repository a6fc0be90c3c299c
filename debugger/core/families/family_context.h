// What the command families reach besides the command language itself: the
// target I/O object, the event broadcast, the batch stack's waits and the
// main window's status bar. The application fills one context at start-up;
// tests fill it with fakes. An empty hook does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CIo;
class IoHost;

struct FamilyContext {
  CIo* io = nullptr;
  IoHost* host = nullptr;  // the broadcast to the windows
  // A timed pause before the running batch file's next line (nothing
  // outside a batch file).
  std::function<void(uint32_t ms)> batch_wait;
  // Pane 0 of the main window's status bar.
  std::function<void(const std::string& text)> status_text;
  // The value text of a C variable by name, with the code address that gives
  // its scope when `scope_given`; false when the variable is unknown.
  std::function<bool(const std::string& name, bool scope_given, uint32_t scope,
                     std::string& value)>
      variable_value;
  // The output port: written at once, then rewritten every 50 ms with `step`
  // added each time.
  std::function<void(uint8_t value, uint8_t step)> set_output_port;
};
