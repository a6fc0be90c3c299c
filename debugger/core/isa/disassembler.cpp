/*
 * Builds the text of an instruction from its opcode row. The row's operand template is walked
 * character by character: field letters are extracted from the word and printed in their own
 * style, and other characters are copied as they are. Numbers go through FormatOperandNumber,
 * which asks the optional symbol source for a name. Reading from the target is a thin step in
 * front of DisassembleWord.
 */
#include "debugger/core/isa/disassembler.h"


#include "debugger/core/isa/decoder.h"
#include "debugger/core/isa/operand_fields.h"
#include "debugger/core/isa/register_names.h"
#include "platform/strformat.h"

namespace isa {
namespace {

constexpr size_t kMnemonicColumns = 8;

void AppendOperand(std::string& out, const OperandLetter& field, uint32_t w, uint32_t address,
                   ISymbolNames* symbols) {
  uint32_t value = ExtractOperand(field, w, address);
  switch (field.style) {
    case PrintStyle::kRegisterName:
      out += RegisterText(value);
      break;
    case PrintStyle::kBareHex:
      platform::StrAppendf(out, "%Xh", value);
      break;
    case PrintStyle::kSignedNumber: {
      int32_t displacement = static_cast<int32_t>(value);
      out += displacement < 0 ? '-' : '+';
      // Negated as unsigned, so even 0x80000000 has a defined magnitude; 0xFFFFFFFC prints as a
      // minus sign and 4.
      uint32_t magnitude = displacement < 0 ? 0u - value : value;
      out += FormatOperandNumber(magnitude, field.digits, field.symbol_kinds, symbols);
      break;
    }
    case PrintStyle::kNumber:
      out += FormatOperandNumber(value, field.digits, field.symbol_kinds, symbols);
      break;
  }
}

}  // namespace

std::string FormatOperandNumber(uint32_t value, int digits, uint32_t kinds,
                                ISymbolNames* symbols) {
  // The digit count is a minimum width, so a larger value is still printed in full.
  std::string number = platform::StrPrintf("%0*Xh", digits, value);
  std::string name;
  if (symbols != nullptr && symbols->FindSymbolName(value, kinds, name)) {
    return name + "(" + number + ")";
  }
  return number;
}

std::string DisassembleWord(uint32_t w, uint32_t address, ISymbolNames* symbols) {
  const OpcodeRow& row = FindOpcodeRow(w);
  std::string out = row.mnemonic;
  if (row.operands[0] == '\0') return out;
  // Tested first because resize would cut a longer mnemonic.
  if (out.size() < kMnemonicColumns) out.resize(kMnemonicColumns, ' ');
  for (const char* p = row.operands; *p != '\0'; ++p) {
    const OperandLetter* field = FindOperandLetter(*p);
    if (field == nullptr) {
      out += *p;
    } else {
      AppendOperand(out, *field, w, address, symbols);
    }
  }
  return out;
}

std::string DisassembleInstruction(ITargetReader& target, uint32_t address,
                                   ISymbolNames* symbols) {
  return DisassembleWord(ReadInstructionWord(target, address), address, symbols);
}

}  // namespace isa
