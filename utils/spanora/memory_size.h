// The chip's RAM and ROM sizes from the program's own chip information block
// (its ".chip_info" section, name matched without regard to case).
#pragma once

#include <cstdint>
#include <string>

#include "formats/elf32_reader.h"

namespace spanora {

struct MemSize {
  uint32_t ram = 0;  // bytes
  uint32_t rom = 0;  // bytes (the block gives kilobytes)
};

// False with the diagnostic ("GetMemSize : ...") when the section is
// missing or too short, its marker or format version is wrong, or a size is
// not decimal or zero (a zero size has no percentage).
bool GetMemSize(const formats::Elf32Reader& elf, MemSize& out, std::string& diagnostic);

}  // namespace spanora
