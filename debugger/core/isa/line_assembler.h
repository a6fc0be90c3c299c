// Encoding one instruction from its mnemonic and operand tokens. The rows of
// the opcode table are tried in order (the unknown row excluded) and the
// first whose mnemonic and every operand piece match wins, so
// "MOV R1,#5" takes the two-byte "u,#k" form and "MOV R9,#5" the four-byte
// "t,#l" form. The debugger's line assembler and the tool chain's assembler
// both encode through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace isa {

// Turns operand text into a value the way the command language's
// conversions do. `conversion` is one of
//   'H' any value, 'O' a value below 0x10000,
//   'v' an even address in program memory or the window's RAM part,
//   'a' an address in data memory.
// The debugger evaluates expressions and symbols; the tool chain its labels.
class IOperandEvaluator {
 public:
  virtual ~IOperandEvaluator() = default;
  virtual bool ConvertOperand(char conversion, std::string_view text, uint32_t& value) = 0;
};

struct AssembledInstruction {
  bool ok = false;
  uint32_t row = 0;     // opcode row taken
  uint32_t word = 0;    // W: first 16-bit word in bits 31-16
  uint32_t length = 0;  // 2 or 4 bytes
  // The furthest token reached, counted from the mnemonic (0). On failure
  // it is the token to report: 0 when no row has the mnemonic, the token
  // count when the line ended before an operand that every candidate needed.
  size_t furthest_token = 0;

  // The instruction's 16-bit words in address order (one or two).
  std::vector<uint16_t> Words() const;
  // The instruction's bytes in address order, each word little-endian.
  std::vector<uint8_t> Bytes() const;
};

// Assembles tokens[0] (the mnemonic) with its operands tokens[1..] at
// `address`. Tokens behind the last operand are not examined.
AssembledInstruction AssembleInstruction(std::span<const std::string> tokens, uint32_t address,
                                         IOperandEvaluator& evaluator);

// Splits an instruction line into tokens as the command language does for a
// plain line: at blanks, control characters and commas; ';' ends the line.
std::vector<std::string> SplitInstructionText(std::string_view text);

// SplitInstructionText, then AssembleInstruction.
AssembledInstruction AssembleText(std::string_view text, uint32_t address,
                                  IOperandEvaluator& evaluator);

}  // namespace isa
