// Blendor's image readers on arbitrary bytes: as an ELF executable and as
// Intel HEX text, each into the 2 MB input buffer.
#include <cstdint>
#include <string>
#include <vector>

#include "utils/blendor/blendor_images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> buffer(blendor::kBufferSize);
  blendor::LoadElfBytes({data, size}, "f.elf", buffer);
  blendor::LoadHexText(std::string(reinterpret_cast<const char*>(data), size), "f.hex", buffer);
  return 0;
}
