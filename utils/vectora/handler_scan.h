// Which input file defines each name of the vector table: the global code,
// data and untyped symbols of every input's first symbol table.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "utils/vectora/sid_table.h"

namespace vectora {

struct Definers {
  // For each of the 256 slots the file name and extension of its definer;
  // empty while no input defines the slot's name.
  std::array<std::string, kAllSlots> file;
  bool relocatable = false;  // some input is a relocatable object

  bool Defined(int interrupt, int slot) const { return !file[interrupt * kSlots + slot].empty(); }
  const std::string& File(int interrupt, int slot) const { return file[interrupt * kSlots + slot]; }
};

// Records the names that the ELF file `bytes` (read from `path`) defines.
// False with its message appended to `err` when the file is not an ELF32
// little-endian Qentra object or executable, or has no readable symbol table.
bool ScanInput(const std::string& path, std::span<const uint8_t> bytes, const VectorTable& table,
               Definers& definers, std::string& err);

}  // namespace vectora
