// Which program addresses the allocated sections occupy: one flag per
// address of the 1 MB program space, set at each section's run address and
// at its load address.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/elf32_reader.h"

namespace spanora {

class UsageMap {
 public:
  static constexpr uint32_t kSize = 0x100000;

  UsageMap() : flags_(kSize, 0) {}
  // Marks [start, start + size) when it ends inside the map; a range that
  // reaches past the map is left out whole.
  void Mark(uint64_t start, uint64_t size);
  // The marked addresses in [start, end), clipped to the map.
  uint32_t Used(uint64_t start, uint64_t end) const;

 private:
  std::vector<uint8_t> flags_;
};

// Marks each SHF_ALLOC PROGBITS or NOBITS section at sh_addr and at the load
// address the first PT_LOAD over sh_addr gives it.
void MarkSections(const formats::Elf32Reader& elf, UsageMap& map);

}  // namespace spanora
