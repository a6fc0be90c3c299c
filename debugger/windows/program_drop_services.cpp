/*
 * Forwards each request of a dragged item to the debugger's shared ELF table, its C variable tree
 * or the target I/O object, and keeps no results of its own.
 */
#include "debugger/windows/program_drop_services.h"

#include "debugger/program/dwarf/pd_var.h"
#include "debugger/program/elf_symbols.h"
#include "debugger/target/cio.h"

namespace dbgwin {

bool ProgramDropServices::ReadValue(uint32_t address, uint32_t& value) {
  value = m_io.ReadValue(address, 1);
  return true;
}

bool ProgramDropServices::SymbolTableLoaded() { return TheElfSymbols().Loaded(); }
bool ProgramDropServices::SymbolByName(ElfSymbol& symbol) { return ElfSymFindName(symbol); }
bool ProgramDropServices::SymbolByIndex(ElfSymbol& symbol) { return ElfSymGet(symbol); }
bool ProgramDropServices::SymbolByAddress(ElfSymbol& symbol) { return ElfSymFindAddress(symbol); }

bool ProgramDropServices::VarIdFromName(const std::string& name, std::string& id) {
  // Without a callback the PC is -1, the same answer as for a running target; the cast passes it
  // on as 0xFFFFFFFF.
  const int32_t pc = m_pc ? m_pc() : -1;
  return ThePdVar().GetIdFromVarName(static_cast<uint32_t>(pc), name, id);
}

bool ProgramDropServices::VarAddress(const std::string& id, std::string& name, uint32_t& address,
                                     uint32_t& size) {
  return ThePdVar().GetVarAddress(id, name, address, size);
}

}  // namespace dbgwin
