/*
 * Copies the symbol entries out of an ELF image into one shared table and answers look-ups by
 * index, name and address. Load fills the entries but leaves the names in the image, where Name
 * reads them on demand. A look-up takes its question from fields of an ElfSymbol and, when it
 * succeeds, Fill overwrites that same object with the answer. The name order is built by the first
 * FindName and dropped by Clear, which also starts each load.
 */
#include "debugger/program/elf_symbols.h"

#include <algorithm>

#include "debugger/program/dwarf/pd_elf_header.h"
#include "formats/chip_info.h"

using formats::Elf32Symbol;

namespace {

uint8_t Binding(const Elf32Symbol& e) { return formats::ElfStBind(e.info); }
uint8_t Type(const Elf32Symbol& e) { return formats::ElfStType(e.info); }
// ELF numbers local, global and weak 0, 1 and 2, so one comparison takes all three.
bool Takes(const Elf32Symbol& e) { return Binding(e) <= formats::STB_WEAK; }

}  // namespace

uint32_t ElfSymbolKindOf(uint32_t index, const Elf32Symbol& e) {
  // Entry 0 is the format's null symbol, never a name of the program.
  if (index == 0 || !Takes(e)) return kSymNone;
  switch (Type(e)) {
    case formats::STT_OBJECT: return kSymData;
    case formats::STT_FUNC: return kSymCode;
    // With the ROM start at 0x8000, an untyped symbol at 0x7FFE is data and one at 0x8000 is code.
    case formats::STT_NOTYPE: return e.value < formats::kProgramRomStart ? kSymData : kSymCode;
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
  strings_ = {};
  // The lock covers the name order only; entries and strings change without it, so no look-up may
  // run during a load or a clear.
  const std::lock_guard<std::mutex> guard(byNameLock_);
  byName_.clear();
  byName_.shrink_to_fit();
  byNameMade_ = false;
}

bool ElfSymbolTable::Load(std::span<const uint8_t> image, std::string* error) {
  Clear();
  // Success, yet loaded_ stays false, so FindSymbolName goes on refusing.
  if (image.empty()) return true;
  if (!CheckTracedElfHeader(image, error)) return false;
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
  // Taking the larger size keeps an entry size of 0 in the header from dividing by zero.
  entries_.reserve(elf.SectionData(*symtab).size() /
                   std::max(symtab->header.entsize, formats::kElf32SymbolSize));
  // No entry is filtered out here, not even the null symbol, because a position in entries_ serves
  // as the symbol's index.
  const bool ok = elf.VisitSymbols(
      *symtab, [&](uint32_t, const Elf32Symbol& symbol, std::string_view) { entries_.push_back(symbol); });
  if (!ok) {
    if (error) *error = "ElfSymLoad : " + elf.Error();
    // Entries visited before the failure are already stored and must go.
    Clear();
    return false;
  }
  // A symbol table's link field holds the section index of its string table.
  strings_ = elf.SectionData(elf.Sections()[symtab->header.link]);
  loaded_ = true;
  return true;
}

std::string_view ElfSymbolTable::Name(const Elf32Symbol& e) const {
  if (e.name == 0) return {};
  const char* start = reinterpret_cast<const char*>(strings_.data()) + e.name;
  return std::string_view(start);  // ends inside the table, checked at load
}

void ElfSymbolTable::Fill(size_t index, ElfSymbol& out) const {
  const Elf32Symbol& e = entries_[index];
  out.index = static_cast<uint32_t>(index);
  out.name = Name(e);
  out.kind = ElfSymbolKindOf(out.index, e);
  out.size = e.size;
  out.value = e.value;
}

bool ElfSymbolTable::Get(ElfSymbol& symbol) const {
  // This is also how a walk over the indices finds its end, as in the SYMBOL listing.
  if (symbol.index >= entries_.size()) return false;
  Fill(symbol.index, symbol);
  return true;
}

// The reference is used after the lock is released and holds until the next Clear; once made, the
// order is not changed by further look-ups.
const std::vector<uint32_t>& ElfSymbolTable::ByName() const {
  const std::lock_guard<std::mutex> guard(byNameLock_);
  if (byNameMade_) return byName_;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Elf32Symbol& e = entries_[i];
    // Types up to FUNC are NOTYPE, OBJECT and FUNC, which leaves out section and file symbols.
    if (Takes(e) && Type(e) <= formats::STT_FUNC && e.name != 0) byName_.push_back(static_cast<uint32_t>(i));
  }
  std::stable_sort(byName_.begin(), byName_.end(),
                   [this](uint32_t a, uint32_t b) { return Name(entries_[a]) < Name(entries_[b]); });
  byNameMade_ = true;
  return byName_;
}

bool ElfSymbolTable::FindName(ElfSymbol& symbol) const {
  const std::vector<uint32_t>& byName = ByName();
  // A view into symbol.name, so Fill may overwrite the symbol only after the last comparison.
  const std::string_view wanted = symbol.name;
  const auto found = std::lower_bound(byName.begin(), byName.end(), wanted,
                                      [this](uint32_t i, std::string_view name) { return Name(entries_[i]) < name; });
  // The search stops at the first name not below the wanted one: among "a" and "c", looking for
  // "b" lands on "c".
  if (found == byName.end() || Name(entries_[*found]) != wanted) return false;
  Fill(*found, symbol);
  return true;
}

bool ElfSymbolTable::FindAddress(ElfSymbol& symbol) const {
  // The entry count stands for "no untyped symbol seen".
  size_t untyped = entries_.size();
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Elf32Symbol& e = entries_[i];
    if (e.value != symbol.value || e.name == 0 || !Takes(e)) continue;
    if ((Type(e) == formats::STT_OBJECT && (symbol.kind & kSymData)) ||
        (Type(e) == formats::STT_FUNC && (symbol.kind & kSymCode))) {
      Fill(i, symbol);
      return true;
    }
    // A typed match ends the search at once, while an untyped one is only remembered, the last
    // winning. With NOTYPE at index 3 and FUNC at 7 on one address, a code mask finds 7 and a data
    // mask 3.
    if (Type(e) == formats::STT_NOTYPE) untyped = i;
  }
  if (untyped == entries_.size()) return false;
  // Fill replaces the kind mask with the found kind, so a caller repeating the look-up must set
  // the mask again.
  Fill(untyped, symbol);
  return true;
}

void ElfSymbolTable::ListFunctions(std::vector<std::string>& names,
                                   std::vector<uint32_t>& addresses, uint32_t low,
                                   uint32_t high, const std::string& module) const {
  // Results are appended in index order, and the two lists grow together, so equal positions
  // belong to one function if they started equally long.
  for (const Elf32Symbol& e : entries_) {
    if (!Takes(e) || Type(e) != formats::STT_FUNC || e.name == 0) continue;
    if (e.value < low || e.value >= high) continue;
    names.push_back(module + "/" + std::string(Name(e)));
    addresses.push_back(e.value);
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
