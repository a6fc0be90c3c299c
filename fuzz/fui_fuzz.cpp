// Update configuration text and HEX text from outside: parsing must never
// crash or overrun, and an entry's image keeps its size.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "firmware/updater/fui_data.h"

// Thousands of runs a second free configuration entries and HEX texts:
// with the default quarantine of freed memory a run settled near 400 MB;
// a smaller one keeps it modest (ASAN_OPTIONS still wins).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  CFuiData config;
  config.ParseText(bytes, "fuzz.fui");
  CFuiFirm firm;
  firm.ReadHexText(bytes, 0, CFuiFirm::kImageSize - 1, 0);
  firm.range_start = {0};
  firm.range_end = {0xFFFFFFFF};
  firm.ReadOutText(static_cast<uint32_t>(size % 0x11000));
  if (firm.image.size() != CFuiFirm::kImageSize) std::abort();
  for (const auto& entry : config.entries) {
    entry->Overlaps(0x1FFF00, 0x200);
    entry->CountBlocks(0, 0x100, 64);
  }
  return 0;
}
