// The INI reader takes any bytes: parsing, look-ups and a write must never
// crash, and a document always serialises back to the bytes it came from.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  platform::IniDocument doc(bytes);
  if (doc.Serialize() != bytes) std::abort();
  for (const std::string& s : doc.SectionNames()) {
    for (const auto& [k, v] : doc.Section(s)) {
      auto found = doc.Find(s, k);
      if (!found) std::abort();
      platform::ParseProfileInt(platform::StripProfileQuotes(*found));
    }
  }
  doc.Set("DIVAR_ZEM71", "DRIVER", "EMULATION");
  if (doc.Find("divar_zem71", "driver") != "EMULATION") std::abort();
  doc.DeleteKey("DIVAR_ZEM71", "DRIVER");
  doc.DeleteSection("DIVAR_ZEM71");
  if (doc.HasSection("DIVAR_ZEM71")) std::abort();
  return 0;
}
