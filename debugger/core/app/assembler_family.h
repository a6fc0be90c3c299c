// The line assembler CAssemble as a command family of the application: the
// parsed command line, the target memory, the console and the broadcast it
// reaches through its interfaces, served by the command layer and the target
// I/O object.
#pragma once

#include "debugger/core/command/command_environment.h"
#include "debugger/core/isa/assemble.h"

class CIo;
class IoHost;

class CAssemblerFamily : public ICommandFamily, public isa::ITargetMemory, public isa::IAssembleHost {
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

 private:
  CIo& m_io;
  IoHost& m_host;
  isa::CAssemble m_assemble;
};
