// The link driver's look into an input file: an ELF relocatable's chip
// option block and DWARF 2 language, and the DWARF walk on raw sections.
#include <cstddef>
#include <cstdint>
#include <span>

#include "wrappers/object_language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  wrappers::ReadObjectBytes("x.opt", bytes);
  wrappers::ReadObjectBytes("x.o", bytes);
  // The first byte splits the rest into .debug_abbrev and .debug_info.
  if (size > 0) {
    size_t cut = data[0] < size - 1 ? data[0] : size - 1;
    wrappers::ReadDwarfLanguage(bytes.subspan(1 + cut), bytes.subspan(1, cut));
  }
  return 0;
}
