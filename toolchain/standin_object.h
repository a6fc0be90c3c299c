// The relocatable objects the compile step writes: ELF32 (machine 0xAD45)
// with the checked, preprocessed source in `.qentra_standin_src`, the
// compile folder and source name in `.note.qentra-standin`, a DWARF 2
// compile unit with the assembler language, and a symbol table of the
// source's global symbols. The link step assembles that source again with
// final addresses, so the object needs no relocations.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/elf32_reader.h"
#include "toolchain/assembly_unit.h"

namespace toolchain {

inline constexpr char kStandinSourceSection[] = ".qentra_standin_src";
inline constexpr char kStandinNoteSection[] = ".note.qentra-standin";

extern const char kProducer[];

struct StandinSource {
  std::string source_name;  // as given to the compiler
  std::string comp_dir;
  std::string text;  // preprocessed, with line markers
};

std::string WriteStandinObject(const StandinSource& source, const AssemblyUnit& unit);

// The stand-in source an object carries; nullopt for other objects.
std::optional<StandinSource> ReadStandinSource(const formats::Elf32Reader& elf, std::string& error);

}  // namespace toolchain
