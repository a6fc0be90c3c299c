// The .ZCD chip database reader on arbitrary script text: every record it
// keeps stays inside its capacities.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "glyph/chipdb/zcd_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  chipdb::CChipDatabase db;
  // Bit 0 of the first byte switches the first option, and the callback drops its messages.
  chipdb::ZcdOptions options{data[0] & 1, [](const std::string&) {}};
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  chipdb::LoadZcdText(db, text, "fuzz.zcd", options);
  for (const auto& chip : db.chips) {
    if (chip->font_config_count > chipdb::kMaxFontConfigs) std::abort();
    if (chip->pre_copy_count > chipdb::kMaxPreCopies) std::abort();
    // Goes through the configs actually stored, whatever font_config_count says.
    for (const auto& config : chip->font_configs) {
      if (config.fonts.size() > chipdb::kMaxFonts) std::abort();
      if (config.edit_mode_count > chipdb::kMaxEditModes) std::abort();
      // The count is signed, so negative values are ruled out too, and the cast keeps the
      // comparison signed.
      if (config.bit_count < 0 || config.bit_count > int(chipdb::kMaxConvertBits)) std::abort();
    }
    // A chip's group must be one the database can find, or -1.
    if (db.Group(chip->group) == nullptr && chip->group != -1) std::abort();
  }
  return 0;
}
