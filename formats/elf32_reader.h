// A bounded ELF32 little-endian reader. Every offset, size and count from the
// file is checked against the file before it is used or anything of that
// size is allocated; a bad file fails with a reason and the offset where it
// was found, never with an overrun. The reader knows no target: the callers
// (program loader, link driver, HEX converter, memory reporter, the tool
// chain) check e_type and e_machine themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/elf32.h"

namespace formats {

struct Elf32Section {
  uint32_t index = 0;
  std::string name;  // from the section-name string table; "" without one
  Elf32SectionHeader header;
};

struct Elf32SymbolEntry {
  uint32_t index = 0;  // in its symbol table
  std::string name;
  Elf32Symbol symbol;
  uint8_t Binding() const { return ElfStBind(symbol.info); }
  uint8_t Type() const { return ElfStType(symbol.info); }
};

// Reads the 52-byte file header alone; false when the bytes are too short or
// not ELF32 little-endian (magic, class, data).
bool ReadElf32Header(std::span<const uint8_t> bytes, Elf32Header& header, std::string* error);

class Elf32Reader {
 public:
  // Parses header, program headers and section headers (with their names).
  // The bytes must outlive the reader.
  bool Parse(std::span<const uint8_t> bytes);
  // Reads the header as ELF32 little-endian, checking only its magic, and
  // the program headers; the section table is neither read nor checked.
  bool ParseProgramHeaders(std::span<const uint8_t> bytes);

  const std::string& Error() const { return error_; }
  const Elf32Header& Header() const { return header_; }
  std::span<const uint8_t> Bytes() const { return bytes_; }
  const std::vector<Elf32ProgramHeader>& ProgramHeaders() const { return segments_; }
  // Index 0 is the null section when the file has section headers.
  const std::vector<Elf32Section>& Sections() const { return sections_; }

  // The first section in section order whose name equals `name`, case ignored.
  const Elf32Section* FindSection(std::string_view name) const;
  // The first section of `type`, from section 1 on.
  const Elf32Section* FindSectionByType(uint32_t type) const;
  // The section's bytes in the file; empty for SHT_NOBITS and SHT_NULL.
  std::span<const uint8_t> SectionData(const Elf32Section& section) const;
  // The file bytes of a segment (p_filesz of them).
  std::span<const uint8_t> SegmentData(const Elf32ProgramHeader& segment) const;

  // The symbols of `symtab` (entry 0 included), names from its sh_link table.
  // False with Error() set when the table or a name lies outside the file.
  bool ReadSymbols(const Elf32Section& symtab, std::vector<Elf32SymbolEntry>& out);
  // The first SHT_SYMTAB's symbols; an empty list when there is none.
  bool ReadSymbols(std::vector<Elf32SymbolEntry>& out);
  // The same symbols one at a time, each name a view into the file's bytes
  // ("" for name 0), copying nothing. On a damaged entry the walk stops
  // there and returns false with Error() set, after the entries before it.
  using SymbolVisitor =
      std::function<void(uint32_t index, const Elf32Symbol& symbol, std::string_view name)>;
  bool VisitSymbols(const Elf32Section& symtab, const SymbolVisitor& visit);

 private:
  bool Fail(const std::string& reason, size_t offset);
  // Forgets the last file and reads the header of `bytes`: checked as
  // ELF32 little-endian when `whole_header`, else only for its magic.
  bool Start(std::span<const uint8_t> bytes, bool whole_header);
  bool ReadProgramHeaders();
  bool ReadSectionHeaders();

  std::span<const uint8_t> bytes_;
  Elf32Header header_;
  std::vector<Elf32ProgramHeader> segments_;
  std::vector<Elf32Section> sections_;
  std::string error_;
};

}  // namespace formats
