// The .ENV file beside Envoka, applied to the command prompt's environment
// before the shell starts. Input: the file. Applying it never crashes, the
// table keeps a value per name, no value outgrows what a shell can be given
// (however the lines expand each other), and the environment built from it
// holds every variable with a value once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "wrappers/env_file.h"

// Runs make and drop strings of up to 128 KiB by the thousand: a smaller
// quarantine of freed memory keeps the run's size modest (ASAN_OPTIONS
// still wins).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::FILE* file = fmemopen(bytes.data(), bytes.size(), "r");
  if (!file) return 0;
  wrappers::EnvTable table;
  table.Load({"PATH=/usr/bin:/bin", "Path=/opt/bin", "HOME=/home/fuzz", "EMPTY="});
  const wrappers::EnvFolders folders{"/opt/qentra/bin", "/home/fuzz/.config", fuzzing::ScratchFolder()};
  wrappers::ApplyEnvFile(file, table, folders);
  std::fclose(file);
  if (table.Names().size() != table.Values().size()) std::abort();
  size_t with_value = 0;
  for (const std::string& value : table.Values()) {
    if (value.size() > wrappers::kMaxEnvValue) std::abort();
    with_value += !value.empty();
  }
  if (table.Block().size() != with_value) std::abort();
  return 0;
}
