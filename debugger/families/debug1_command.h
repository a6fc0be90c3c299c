// CDebug1Command: the trace buffer (TRACE), the registers (R), the named special-function registers
// bit by bit (PORT) and the hardware trigger conditions (HBP), with the
// previous trigger set kept per program.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "debugger/command/command_environment.h"
#include "debugger/command/command_words.h"
#include "debugger/families/family_context.h"

class CDialogCommand;
struct ChipRecord;
namespace isa {
class ISymbolNames;
}

class CDebug1Command : public ICommandFamily {
 public:
  static constexpr const char* kPreviousHbpKey = "=PreviousHBP";

  explicit CDebug1Command(FamilyContext& context) : m_ctx(context) {}
  int OnCommand(CDialogCommand& command) override { return Execute(command); }
  int Execute(CDialogCommand& command);
  // The words Execute tries, in its order.
  static std::span<const CommandWord> Words();

  // The loaded program's symbols, which name operands in the disassembly of
  // trace files; none until set.
  void SetSymbolNames(isa::ISymbolNames* symbols) { m_pSymbols = symbols; }

  // The break-condition record and the current condition's trigger record
  // under the current program's slot of the default profile.
  void SaveHbpSet();
  // After a program load: codes below 3 start from the defaults, 3 and 4
  // (the same program again) take the saved set.
  void RestoreHbpSet(int comparison);

  int Registers(CDialogCommand& command, bool stopped);  // register_words.cpp
  int Port(CDialogCommand& command);                      // register_words.cpp
  int Hbp(CDialogCommand& command);                       // hbp_words.cpp
  int Trace(CDialogCommand& command);                     // trace_words.cpp

 private:
  // The rows Execute tries, in their order.
  static std::span<const CommandRow<CDebug1Command>> Rows();
  void PrintHbpList();
  const ChipRecord& PortChip() const;
  int SaveTrace(CDialogCommand& command);  // trace_words.cpp

  FamilyContext& m_ctx;
  isa::ISymbolNames* m_pSymbols = nullptr;
};
