// The program image readers on arbitrary bytes: the header check, the chip
// block, the symbol table and the line table with its DWARF line program.
#include <cstdint>
#include <cstdlib>

#include "debugger/program/elf_symbols.h"
#include "debugger/program/prg_data.h"
#include "debugger/program/program_table.h"
#include "formats/chip_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> image(data, size);
  std::string error;
  formats::CheckElfHeader(image, &error);
  formats::Elf32Reader elf;
  if (elf.Parse(image)) formats::CollectChipInfoBlock(elf).ChipName();
  LoadDebugInfo(image, &error);
  const ProgramTable& t = TheProgramTable();
  size_t sum = 0;
  for (uint32_t a = 0; a < t.RowCount(); a += 97) sum += t.GetLine(a) + t.GetFileIndex(a);
  ElfSymbol s;
  for (s.index = 0; ElfSymGet(s); ++s.index) sum += s.name.size();
  return sum == 1 ? 1 : 0;
}
