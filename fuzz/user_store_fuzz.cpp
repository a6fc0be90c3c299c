// The per-user store is an INI-form file in the configuration folder that
// the user may edit. Input: the file's text. Reading any value never
// crashes; a binary value reads back as it was written, and the recent-file
// list reads back the same after it was written into the damaged file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/ini.h"
#include "platform/user_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = fuzzing::ScratchFolder() + "/settings.ini";
  fuzzing::PutFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
  platform::UserStore store = platform::UserStore::AtFile(file);
  // Every look-up reads the file again: a few keys of a few sections do.
  const std::vector<std::string> sections = platform::IniGetSectionNames(file);
  for (size_t s = 0; s < sections.size() && s < 4; ++s) {
    const std::string& section = sections[s];
    const std::vector<std::string> keys = platform::IniGetKeyNames(file, section);
    for (size_t k = 0; k < keys.size() && k < 8; ++k) {
      const std::string& key = keys[k];
      (void)store.GetString(section, key);
      (void)store.GetInt(section, key, -1);
      (void)store.GetBinary(section, key);
    }
  }
  platform::RecentFileList recent(4);
  recent.ReadList(store);
  if (recent.Entries().size() > 4) std::abort();
  recent.Add("/fuzz/first.zpx");
  if (!recent.WriteList(store)) std::abort();
  platform::RecentFileList again(4);
  again.ReadList(store);
  if (again.Entries() != recent.Entries()) std::abort();

  const std::vector<uint8_t> bytes(data, data + (size < 16 ? size : 16));
  if (!store.WriteBinary("Settings", "Placement", bytes)) std::abort();
  const auto read = store.GetBinary("Settings", "Placement");
  if (!read || *read != bytes) std::abort();
  return 0;
}
