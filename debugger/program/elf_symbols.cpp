#include "debugger/program/elf_symbols.h"

#include "formats/chip_info.h"

using formats::Elf32SymbolEntry;

namespace {

bool Takes(const Elf32SymbolEntry& e) { return e.Binding() <= formats::STB_WEAK; }

}  // namespace

uint32_t ElfSymbolKindOf(const Elf32SymbolEntry& e) {
  // Entry 0 is the format's null symbol, never a name of the program.
  if (e.index == 0 || !Takes(e)) return kSymNone;
  switch (e.Type()) {
    case formats::STT_OBJECT: return kSymData;
    case formats::STT_FUNC: return kSymCode;
    case formats::STT_NOTYPE: return e.symbol.value < formats::kProgramRomStart ? kSymData : kSymCode;
    default: return kSymNone;
  }
}

ElfSymbolTable& TheElfSymbols() {
  static ElfSymbolTable table;
  return table;
}

void ElfSymbolTable::Clear() {
  loaded_ = false;
  entries_.clear();
}

bool ElfSymbolTable::Load(std::span<const uint8_t> image, std::string* error) {
  Clear();
  if (image.empty()) return true;
  if (!formats::CheckElfHeader(image, error)) return false;
  formats::Elf32Reader elf;
  if (!elf.Parse(image)) {
    if (error) *error = "ElfSymLoad : " + elf.Error();
    return false;
  }
  const formats::Elf32Section* symtab = elf.FindSectionByType(formats::SHT_SYMTAB);
  if (!symtab) {
    if (error) *error = "GetSymtabSection : No SYMTAB section found.\n";
    return false;
  }
  if (!elf.ReadSymbols(*symtab, entries_)) {
    if (error) *error = "ElfSymLoad : " + elf.Error();
    entries_.clear();
    return false;
  }
  loaded_ = true;
  return true;
}

void ElfSymbolTable::Fill(const Elf32SymbolEntry& e, ElfSymbol& out) const {
  out.index = e.index;
  out.name = e.symbol.name ? e.name : std::string();
  out.kind = ElfSymbolKindOf(e);
  out.size = e.symbol.size;
  out.value = e.symbol.value;
}

bool ElfSymbolTable::Get(ElfSymbol& symbol) const {
  if (symbol.index >= entries_.size()) return false;
  Fill(entries_[symbol.index], symbol);
  return true;
}

bool ElfSymbolTable::FindName(ElfSymbol& symbol) const {
  for (const auto& e : entries_) {
    if (!Takes(e) || e.Type() > formats::STT_FUNC || e.symbol.name == 0) continue;
    if (e.name != symbol.name) continue;
    Fill(e, symbol);
    return true;
  }
  return false;
}

bool ElfSymbolTable::FindAddress(ElfSymbol& symbol) const {
  const Elf32SymbolEntry* untyped = nullptr;
  for (const auto& e : entries_) {
    if (e.symbol.value != symbol.value || e.symbol.name == 0 || !Takes(e)) continue;
    if ((e.Type() == formats::STT_OBJECT && (symbol.kind & kSymData)) ||
        (e.Type() == formats::STT_FUNC && (symbol.kind & kSymCode))) {
      Fill(e, symbol);
      return true;
    }
    if (e.Type() == formats::STT_NOTYPE) untyped = &e;
  }
  if (!untyped) return false;
  Fill(*untyped, symbol);
  return true;
}

void ElfSymbolTable::ListFunctions(std::vector<std::string>& names,
                                   std::vector<uint32_t>& addresses, uint32_t low,
                                   uint32_t high, const std::string& module) const {
  for (const auto& e : entries_) {
    if (!Takes(e) || e.Type() != formats::STT_FUNC || e.symbol.name == 0) continue;
    if (e.symbol.value < low || e.symbol.value >= high) continue;
    names.push_back(module + "/" + e.name);
    addresses.push_back(e.symbol.value);
  }
}

bool ElfSymLoad(std::span<const uint8_t> image, std::string* error) {
  return TheElfSymbols().Load(image, error);
}
bool ElfSymGet(ElfSymbol& symbol) { return TheElfSymbols().Get(symbol); }
bool ElfSymFindName(ElfSymbol& symbol) { return TheElfSymbols().FindName(symbol); }
bool ElfSymFindAddress(ElfSymbol& symbol) { return TheElfSymbols().FindAddress(symbol); }
void ElfSymListFunctions(std::vector<std::string>& names, std::vector<uint32_t>& addresses,
                         uint32_t low, uint32_t high, const std::string& module) {
  TheElfSymbols().ListFunctions(names, addresses, low, high, module);
}

bool ElfSymbolNames::FindSymbolName(uint32_t value, uint32_t kinds, std::string& name) {
  if (!TheElfSymbols().Loaded()) return false;
  // The wanted kinds are the look-up's mask; an untyped symbol at the value
  // serves by itself.
  ElfSymbol symbol;
  symbol.value = value;
  symbol.kind = kinds & (kSymData | kSymCode);
  if (!ElfSymFindAddress(symbol)) return false;
  name = symbol.name;
  return true;
}
