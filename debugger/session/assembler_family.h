// The line assembler CAssemble as a command family of the application: the
// parsed command line, the target memory, the console, the broadcast and the
// symbol names of its listings it reaches through its interfaces, served by
// the command layer, the target I/O object and the program's symbol table.
#pragma once

#include "debugger/command/assemble.h"
#include "debugger/command/command_environment.h"
#include "debugger/core/isa/disassembler.h"

class CIo;
class IoHost;

class CAssemblerFamily : public ICommandFamily,
                         public isa::ITargetMemory,
                         public isa::IAssembleHost,
                         public isa::ISymbolNames {
 public:
  CAssemblerFamily(CIo& io, IoHost& host);
  int OnCommand(CDialogCommand& command) override;

  isa::CAssemble& Assembler() { return m_assemble; }

  // isa::ITargetMemory
  uint32_t ReadValue(uint32_t address, uint32_t size) override;
  uint32_t ClassifyAddressRange(uint32_t low, uint32_t high) override;
  uint32_t ReadOptionPos() override;
  bool WriteMemory(uint32_t address, const uint8_t* data, size_t length) override;
  uint32_t GetPC() override;
  // isa::IAssembleHost
  void SetCommandLineText(const std::string& text) override;
  void PrintConsole(const std::string& text) override;
  bool CheckAbortKey() override;
  void Broadcast(isa::AssembleEvent event, uint32_t address) override;
  // isa::ISymbolNames: the loaded program's symbol table.
  bool FindSymbolName(uint32_t value, uint32_t kinds, std::string& name) override;

 private:
  CIo& m_io;
  IoHost& m_host;
  isa::CAssemble m_assemble;
};
