// The ELF32 reader on arbitrary bytes: headers, sections, segments, symbols.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/elf32_reader.h"

// Parses the input and, if it is accepted, reads each section's and segment's bytes and decodes
// the symbol tables.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  formats::Elf32Reader r;
  if (!r.Parse({data, size})) return 0;
  size_t sum = 0;
  for (const auto& s : r.Sections()) {
    for (uint8_t b : r.SectionData(s)) sum += b;
    if (s.header.type == formats::SHT_SYMTAB) {
      std::vector<formats::Elf32SymbolEntry> syms;
      r.ReadSymbols(s, syms);
    }
  }
  for (const auto& p : r.ProgramHeaders())
    for (uint8_t b : r.SegmentData(p)) sum += b;
  r.FindSection(".debug_info");
  // The result depends on the sum so that the compiler cannot drop the byte reads above.
  return sum == 0xFFFFFFFF ? 1 : 0;
}
