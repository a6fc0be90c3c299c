// Writes ELF32 little-endian files: relocatable objects and executables.
// Sections are laid out in the order they are added, after the file header
// and the program headers; the section-name table, the symbol table and its
// string table follow, then the section header table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/elf32.h"

namespace formats {

class Elf32Writer {
 public:
  explicit Elf32Writer(uint16_t type, uint16_t machine = EM_QENTRA);

  void SetEntry(uint32_t entry) { entry_ = entry; }
  void SetFlags(uint32_t flags) { flags_ = flags; }

  // Adds a section and returns its index (the null section is index 0).
  uint32_t AddSection(const std::string& name, uint32_t type, uint32_t flags, uint32_t addr,
                      std::string data, uint32_t align = 1, uint32_t link = 0, uint32_t info = 0,
                      uint32_t entsize = 0);
  // A section that takes memory but no file bytes.
  uint32_t AddNobitsSection(const std::string& name, uint32_t flags, uint32_t addr, uint32_t size,
                            uint32_t align = 1);

  // Symbols go to ".symtab"/".strtab", written when any was added. Locals
  // are put before globals, keeping their order, as the format requires.
  void AddSymbol(const std::string& name, uint32_t value, uint32_t size, uint8_t info,
                 uint16_t shndx, uint8_t other = 0);

  // A program header whose file bytes start at the section `section_index`
  // (p_offset is filled in at layout); ph.filesz counts from there.
  void AddSegment(const Elf32ProgramHeader& ph, uint32_t section_index);

  // The file image.
  std::string Write() const;

 private:
  struct Section {
    std::string name;
    Elf32SectionHeader header;
    std::string data;
  };
  struct Symbol {
    std::string name;
    Elf32Symbol symbol;
  };
  struct Segment {
    Elf32ProgramHeader header;
    uint32_t section = 0;
  };

  // Write's steps: the symbol table and its names after the sections, the
  // section names last; then the sections' data laid out after the room
  // for the headers, the section headers after them, and the file and
  // program headers into that room.
  void AddSymbolTable(std::vector<Section>& sections) const;
  static void AddSectionNames(std::vector<Section>& sections);
  std::string LayOut(std::vector<Section>& sections) const;
  static void AppendSectionHeaders(std::string& out, const std::vector<Section>& sections);
  std::string Headers(const std::vector<Section>& sections, uint32_t shoff) const;

  uint16_t type_;
  uint16_t machine_;
  uint32_t entry_ = 0;
  uint32_t flags_ = 0;
  std::vector<Section> sections_;  // without the null section
  std::vector<Symbol> symbols_;    // without the null symbol
  std::vector<Segment> segments_;
};

}  // namespace formats
