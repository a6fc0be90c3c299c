// The .ZQD panel database reader on arbitrary script text: every entry it
// keeps stays inside its capacities and its pin indexes agree with its tables.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "panel/db/panel_db.h"

namespace {

void CheckPins(int32_t count, const std::array<int32_t, paneldb::kMaxPins>& table,
               const std::array<int32_t, paneldb::kMaxPins>& index) {
  if (count < 0 || count > paneldb::kMaxPins) std::abort();
  for (int32_t i = 0; i < count; ++i) {
    if (table[i] < 0 || table[i] >= paneldb::kMaxPins) std::abort();
  }
  for (int32_t pin = 0; pin < paneldb::kMaxPins; ++pin) {
    if (index[pin] < -1 || index[pin] >= count) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  paneldb::CPanelDatabase db;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  paneldb::LoadZqdText(db, text, "fuzz.zqd", [](const std::string&) {});
  if (db.chips.size() > paneldb::kMaxChipEntries) std::abort();
  for (const auto& chip : db.chips) {
    CheckPins(chip->digit_count, chip->digits, chip->digit_index);
    CheckPins(chip->segment_count, chip->segments, chip->segment_index);
    if (chip->drive_lines.size() > size_t{paneldb::kMaxDriveLines}) std::abort();
    if (chip->ram_swaps.size() > size_t{paneldb::kMaxRamSwaps}) std::abort();
    if (chip->on_state_mask & ~0xFF) std::abort();
  }
  return 0;
}
