#include "debugger/program/dwarf/pd_elf_header.h"

#include "debugger/core/command/console.h"
#include "formats/chip_info.h"

bool CheckTracedElfHeader(std::span<const uint8_t> image, std::string* error) {
  if (!formats::CheckElfHeader(image, error)) return false;
  const auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
                                 static_cast<uint32_t>(image[at + 3]) << 24);
  };
  DebugTrace(0, "CheckElfHeader : e_entry=0x%08X\n", u32(24));
  DebugTrace(0, "CheckElfHeader : e_flags=0x%08X\n", u32(36));
  return true;
}
