// Disassembly text of one instruction: the mnemonic, padded to eight
// characters when operands follow, then the template with each field letter
// replaced by its printed value.
#pragma once

#include <cstdint>
#include <string>

#include "debugger/core/isa/target_access.h"

namespace isa {

// Names for addresses and values, from the loaded program's symbol table.
class ISymbolNames {
 public:
  virtual ~ISymbolNames() = default;
  // The name of a symbol with this value for the wanted kinds (0 untyped
  // symbols only, 1 data objects, 2 functions, 3 both; an untyped symbol
  // serves when none of the wanted kinds has the value). False when there
  // is none or no program is loaded.
  virtual bool FindSymbolName(uint32_t value, uint32_t kinds, std::string& name) = 0;
};

// `digits` upper-case hexadecimal digits and "h" ("005h"); with a symbol of
// that value, its name and the number in parentheses ("main(0008200h)").
std::string FormatOperandNumber(uint32_t value, int digits, uint32_t kinds,
                                ISymbolNames* symbols);

// The text of the instruction word W at `address`. `symbols` may be null.
std::string DisassembleWord(uint32_t w, uint32_t address, ISymbolNames* symbols);

// The text of the instruction at `address`, read from the target.
std::string DisassembleInstruction(ITargetReader& target, uint32_t address,
                                   ISymbolNames* symbols);

}  // namespace isa
