// The include scanner's line reading and the path normaliser on arbitrary
// source text: names are never empty, and normalised paths are full and free
// of "." and ".." components.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ide/core/ide_paths.h"
#include "ide/core/include_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::string& name : ide::CollectIncludeNames(text)) {
    if (name.empty()) std::abort();
    std::string full = ide::NormalisePath(name, "/project");
    if (full.empty() || full.find('\\') != std::string::npos) std::abort();
    if (full.size() > 1 && full.back() == '/') std::abort();
    std::string wrapped = "/" + full + "/";
    if (wrapped.find("/./") != std::string::npos || wrapped.find("/../") != std::string::npos)
      std::abort();
  }
  return 0;
}
