// CAssemble: the command family of the line assembler (the A command and
// address-prefixed instruction lines) and of the U (unassemble) listing, and
// the listing services that the code rows and the trace lines use. It reaches
// the command line, the console, target memory and the program's symbols
// only through the interfaces below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "debugger/command/command_words.h"
#include "debugger/core/isa/disassembler.h"
#include "debugger/core/isa/line_assembler.h"
#include "debugger/core/isa/listing.h"
#include "debugger/core/isa/target_access.h"

namespace isa {

// The parsed command line as the line assembler needs it. The command
// layer's parsed command implements it with its pattern matcher and its
// value conversions ('H', 'O', 'v', 'a' of IOperandEvaluator).
class IAssembleCommand : public IOperandEvaluator {
 public:
  virtual size_t TokenCount() const = 0;
  virtual const std::string& Token(size_t index) const = 0;
  // The pattern matcher: -1 when the pattern matched every token, the index
  // of the next token when it matched and tokens remain, 0 when it failed.
  // `value` takes the one conversion of the pattern ("%P", "%v"), if any.
  virtual int Match(size_t start_token, const char* pattern, uint32_t* value = nullptr) = 0;
  // The same for a pattern whose conversion is an address range ("%w").
  virtual int MatchRange(size_t start_token, const char* pattern, uint32_t& low,
                         uint32_t& high) = 0;
  // Records an error for the executor to report: number, command word, parameter.
  virtual void SetError(int code, const std::string& command_word, const std::string& parameter) = 0;
};

enum class AssembleEvent {
  kMemoryChanged,   // bytes in the window's RAM part were written
  kMemoryReloaded,  // other memory was written
  kGotoCode,        // the code window goes to the address given with it
};

// The debugger around the command family.
class IAssembleHost {
 public:
  virtual ~IAssembleHost() = default;
  // Puts a prompt into the USER window's command line, caret at its end;
  // does nothing when there is no USER window.
  virtual void SetCommandLineText(const std::string& text) = 0;
  virtual void PrintConsole(const std::string& text) = 0;
  // True when the user pressed a key since the last poll.
  virtual bool CheckAbortKey() = 0;
  virtual void Broadcast(AssembleEvent event, uint32_t address) = 0;
};

class CAssemble {
 public:
  // `symbols` may be null (no symbol names in listings).
  CAssemble(ITargetMemory& target, IAssembleHost& host, ISymbolNames* symbols);
  virtual ~CAssemble() = default;

  // Nonzero when the family took the line.
  int Execute(IAssembleCommand& command);
  // The words Execute tries, in its order.
  static std::span<const CommandWord> Words();

  std::string DisassembleInstruction(uint32_t address);
  void FormatInstructionBytes(ListingKind kind, uint32_t count, uint32_t address,
                              std::string& text);
  std::string FormatDataDirective(ListingKind kind, uint32_t count, uint32_t address);

  uint32_t m_nAssembleAddress = 0x8000;  // where the next instruction is assembled
  uint32_t m_nListAddress = 0x8000;      // where a U without an address continues
  int m_bPromptMode = 0;                 // 1 while the A command prompts

 private:
  // The rows Execute tries, in their order.
  static std::span<const CommandRow<CAssemble, IAssembleCommand>> Rows();
  int CommandA(IAssembleCommand& command);
  int AssembleLine(IAssembleCommand& command, uint32_t address, bool check_address);
  int CommandU(IAssembleCommand& command);
  void Prompt(uint32_t address);
  bool IsCode(uint32_t address) { return IsCodeAddress(target_, address); }

  ITargetMemory& target_;
  IAssembleHost& host_;
  ISymbolNames* symbols_;
};

}  // namespace isa
