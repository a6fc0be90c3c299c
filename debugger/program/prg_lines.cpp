// The program object's answers about source lines and code symbols: the
// first address of a line, source files by name and code symbols by address
// or by name within a file. They read the
// module-level line table and symbol table the load fills.
#include "debugger/command/command_text.h"
#include "debugger/program/elf_symbols.h"
#include "debugger/program/prg_data.h"
#include "debugger/program/program_table.h"
#include "platform/codepage.h"
#include "platform/text.h"

std::string CPrgData::GetSourceFileName(size_t file) const {
  std::string name;
  if (!TheProgramTable().GetFileInfo(file, &name, nullptr, nullptr, nullptr)) return "";
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  return UpperCommandText(name, platform::AnsiCodePage());
}

int CPrgData::FindSourceFile(const std::string& name) const {
  const size_t count = TheProgramTable().FileCount();
  for (size_t i = 0; i < count; ++i) {
    if (platform::EqualsNoCase(GetSourceFileName(i), name)) return static_cast<int>(i);
  }
  return -1;
}

bool CPrgData::LineFirstAddress(size_t file, uint32_t line, uint32_t& address) const {
  return TheProgramTable().LineAddress(file, line, address);
}

bool CPrgData::CodeSymbolAt(uint32_t address, std::string& name) const {
  ElfSymbol symbol;
  symbol.value = address;
  symbol.kind = kSymCode;
  if (!ElfSymFindAddress(symbol) || symbol.kind != kSymCode) return false;
  name = symbol.name;
  return true;
}

bool CPrgData::FindCodeSymbolInFile(const std::string& name, size_t file, uint32_t& address) const {
  const ElfSymbolTable& symbols = TheElfSymbols();
  const ProgramTable& table = TheProgramTable();
  ElfSymbol symbol;
  for (uint32_t i = 0; i < symbols.Count(); ++i) {
    symbol.index = i;
    if (!symbols.Get(symbol) || symbol.kind != kSymCode || symbol.name != name) continue;
    if (table.GetFileIndex(symbol.value) != file) continue;
    address = symbol.value;
    return true;
  }
  return false;
}
