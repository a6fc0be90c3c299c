// The loaded program's ELF symbol table: its symbols by index, by name and
// by address, with the debugger's kind rule (data, code or neither). Only
// local, global and weak symbols take part in a look-up.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "debugger/core/isa/disassembler.h"
#include "formats/elf32_reader.h"

enum ElfSymbolKind : uint32_t { kSymNone = 0, kSymData = 1, kSymCode = 2 };

struct ElfSymbol {
  uint32_t index = 0;
  std::string name;  // "" when st_name is 0
  uint32_t kind = kSymNone;  // ElfSymFindAddress: the wanted-kind mask on input
  uint32_t size = 0;
  uint32_t value = 0;  // ElfSymFindAddress: the wanted address on input
};

// The kind of entry `index`: OBJECT is data, FUNC code, NOTYPE data below
// 0x8000 and code from there; everything else, and other bindings, none.
uint32_t ElfSymbolKindOf(uint32_t index, const formats::Elf32Symbol& symbol);

class ElfSymbolTable {
 public:
  // No image: true and empty. Else the header check and the first SYMTAB
  // section; on failure the table is empty and `error` says why. The names
  // stay in the image, which must outlive the loaded table.
  bool Load(std::span<const uint8_t> image, std::string* error);
  void Clear();
  bool Loaded() const { return loaded_; }
  size_t Count() const { return entries_.size(); }

  bool Get(ElfSymbol& symbol) const;  // by symbol.index
  bool FindName(ElfSymbol& symbol) const;  // by symbol.name, case-sensitive
  bool FindAddress(ElfSymbol& symbol) const;  // by symbol.value and the kind mask
  // Every FUNC entry with low <= value < high, as "module/name" with its value.
  void ListFunctions(std::vector<std::string>& names, std::vector<uint32_t>& addresses,
                     uint32_t low, uint32_t high, const std::string& module) const;

 private:
  void Fill(size_t index, ElfSymbol& out) const;
  std::string_view Name(const formats::Elf32Symbol& e) const;

  // The entries a name look-up takes, their indices in the order of their
  // names (equal names by index, so the first of them is found): made at the
  // first look-up after a load, so that a load pays nothing for it.
  const std::vector<uint32_t>& ByName() const;

  bool loaded_ = false;
  mutable std::mutex byNameLock_;
  mutable std::vector<uint32_t> byName_;
  mutable bool byNameMade_ = false;
  // The entries by index; their names are offsets into `strings_`, each
  // checked at load to end inside it.
  std::vector<formats::Elf32Symbol> entries_;
  std::span<const uint8_t> strings_;
};

ElfSymbolTable& TheElfSymbols();

// The debugger's calls on the one table.
bool ElfSymLoad(std::span<const uint8_t> image, std::string* error);
bool ElfSymGet(ElfSymbol& symbol);
bool ElfSymFindName(ElfSymbol& symbol);
bool ElfSymFindAddress(ElfSymbol& symbol);
void ElfSymListFunctions(std::vector<std::string>& names, std::vector<uint32_t>& addresses,
                         uint32_t low, uint32_t high, const std::string& module);

// The symbol names of the disassembly listings, from the one table.
class ElfSymbolNames : public isa::ISymbolNames {
 public:
  bool FindSymbolName(uint32_t value, uint32_t kinds, std::string& name) override;
};
