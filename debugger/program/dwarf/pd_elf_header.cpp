/*
 * Runs the shared ELF header check and, only when it passes, picks the entry address and the flags
 * out of header bytes 24 to 39 and traces them.
 */
#include "debugger/program/dwarf/pd_elf_header.h"

#include "debugger/command/console.h"
#include "formats/chip_info.h"
#include "formats/cursor.h"

bool CheckTracedElfHeader(std::span<const uint8_t> image, std::string* error) {
  if (!formats::CheckElfHeader(image, error)) return false;
  formats::ByteCursor c(image.subspan(24, 16));  // e_entry .. e_flags
  const uint32_t entry = c.U32le();
  c.Skip(8);  // e_phoff, e_shoff
  const uint32_t flags = c.U32le();
  DebugTrace(0, "CheckElfHeader : e_entry=0x%08X\n", entry);
  DebugTrace(0, "CheckElfHeader : e_flags=0x%08X\n", flags);
  return true;
}
