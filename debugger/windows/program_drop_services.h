// The drag item's services over the debugger itself: target bytes through
// the target I/O object (one read, under its lock, per byte), the loaded
// program's ELF symbol table and its C variables at the current PC.
#pragma once

#include <functional>

#include "debugger/windows/drop_data.h"

class CIo;

namespace dbgwin {

class ProgramDropServices : public IDropServices {
 public:
  // `pc` answers the current program counter (-1 while the target runs).
  ProgramDropServices(CIo& io, std::function<int32_t()> pc) : m_io(io), m_pc(std::move(pc)) {}

  bool ReadValue(uint32_t address, uint32_t& value) override;
  bool SymbolTableLoaded() override;
  bool SymbolByName(ElfSymbol& symbol) override;
  bool SymbolByIndex(ElfSymbol& symbol) override;
  bool SymbolByAddress(ElfSymbol& symbol) override;
  bool VarIdFromName(const std::string& name, std::string& id) override;
  bool VarAddress(const std::string& id, std::string& name, uint32_t& address,
                  uint32_t& size) override;

 private:
  CIo& m_io;
  std::function<int32_t()> m_pc;
};

}  // namespace dbgwin
