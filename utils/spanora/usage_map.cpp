/*
 * Flags occupied addresses and counts them, so overlapping sections count once. MarkSections sets
 * the flags; Used reads them afterwards for a RAM or ROM range.
 */
#include "utils/spanora/usage_map.h"

#include <algorithm>

namespace spanora {

void UsageMap::Mark(uint64_t start, uint64_t size) {
  // The 64-bit sum does not wrap for 32-bit header values: 0xFFFFFF00 + 0x200 is seen as past the
  // map.
  if (start + size > kSize) return;
  std::fill_n(flags_.begin() + static_cast<ptrdiff_t>(start), size, 1);
}

uint32_t UsageMap::Used(uint64_t start, uint64_t end) const {
  end = std::min<uint64_t>(end, kSize);
  if (start >= end) return 0;
  return static_cast<uint32_t>(std::count(flags_.begin() + static_cast<ptrdiff_t>(start),
                                          flags_.begin() + static_cast<ptrdiff_t>(end), 1));
}

void MarkSections(const formats::Elf32Reader& elf, UsageMap& map) {
  for (const formats::Elf32Section& s : elf.Sections()) {
    const formats::Elf32SectionHeader& h = s.header;
    if (!(h.flags & formats::SHF_ALLOC)) continue;
    if (h.type != formats::SHT_PROGBITS && h.type != formats::SHT_NOBITS) continue;
    map.Mark(h.addr, h.size);
    // Without a segment over it the section has no other load address.
    for (const formats::Elf32ProgramHeader& p : elf.ProgramHeaders()) {
      if (p.type != formats::PT_LOAD || p.memsz == 0) continue;
      if (h.addr < p.vaddr || h.addr >= uint64_t{p.vaddr} + p.memsz) continue;
      // The section keeps its distance from the segment's start: 0x10 in a segment from 0 loaded
      // at 0x8000 is marked at 0x8010.
      map.Mark(uint64_t{p.paddr} + (h.addr - p.vaddr), h.size);
      break;
    }
  }
}

}  // namespace spanora
