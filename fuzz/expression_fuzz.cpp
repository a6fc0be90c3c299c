// Expressions come from typed lines, batch files and other programs: any
// text, however deeply nested, must evaluate or be refused without a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "debugger/command/dialog_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  uint32_t value = 0;
  CDialogCommand::ScanExpression(text, value);
  return 0;
}
