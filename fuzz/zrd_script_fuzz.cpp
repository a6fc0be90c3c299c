// The ROM check utility's HEX reader and script interpreter on arbitrary
// bytes: the text before the first NUL is read as the HEX image, the rest is
// run as script lines. Failed checks and format errors are fine; reads
// outside the image, the option data or the font table are not.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "utils/talis2/rom_check.h"
#include "utils/talis2/rom_hex_reader.h"
#include "utils/talis2/zrd_interpreter.h"
#include "utils/talis2/zrd_tokenizer.h"

// Thousands of runs a second free the copied state's strings and the
// report text: with the default quarantine of freed memory a run settled
// near 450 MB; a smaller one keeps it modest (ASAN_OPTIONS still wins).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  size_t nul = all.find('\0');
  std::string_view hex = all.substr(0, nul);
  std::string_view script = nul == std::string_view::npos ? std::string_view() : all.substr(nul + 1);
  // Each input starts from a fresh state, copied over the last one: the
  // buffers keep their storage, where a new state per input spent most of
  // the run allocating and faulting in its megabytes. The image, its flags
  // and the font table are left out of the copy, since reading the HEX
  // text clears them first thing: copying them too cost half of every run.
  static talis2::RomCheck* rc = [] {
    auto* made = new talis2::RomCheck();
    made->clock = [] { return std::tm{}; };
    return made;
  }();
  static const talis2::RomCheck* fresh = [] {
    auto* made = new talis2::RomCheck(*rc);
    made->image.clear();
    made->written.clear();
    made->font_table.clear();
    return made;
  }();
  std::vector<uint8_t> image = std::move(rc->image), written = std::move(rc->written);
  auto fonts = std::move(rc->font_table);
  *rc = *fresh;
  rc->image = std::move(image);
  rc->written = std::move(written);
  rc->font_table = std::move(fonts);
  try {
    talis2::ReadRomHexText(*rc, hex);
  } catch (const talis2::TalisExit&) {
  }
  size_t pos = 0;
  while (pos < script.size()) {
    size_t end = script.find('\n', pos);
    if (end == std::string_view::npos) end = script.size();
    try {
      if (talis2::ExecuteZrdLine(*rc, talis2::TokenizeZrdLine(script.substr(pos, end - pos))) == 0) {
        break;
      }
    } catch (const talis2::TalisExit&) {
      break;
    }
    pos = end + 1;
  }
  return 0;
}
