// A chip description (.ZLD) from outside, through both of its readers: the
// debugger's chip tables and the launcher's adapter-description records.
// Neither may crash or overrun; the debugger always keeps one chip.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "debugger/core/settings/chip_description.h"
#include "launcher/loader_trace.h"
#include "launcher/zld_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ChipTables tables;
  ReadChipDescription(text, tables);
  if (tables.count < 1) std::abort();
  for (int i = 0; i < tables.count; ++i) (void)tables.ChipSfrNames(tables.records[static_cast<size_t>(i)]);
  launcher::LoaderTrace trace;
  trace.SetThreshold(99);  // quiet
  launcher::ZldReader reader(size % 2 == 1, trace);
  reader.ReadText("/fuzz/CHIPS.ZLD", text);
  return 0;
}
