// Instruction lines of a source, encoded by the debugger's line assembler:
// the rows of the opcode table are tried in order and the first whose
// mnemonic and operands all fit wins, so the tool chain's bytes are the
// line assembler's bytes. Operand values are expressions of the source,
// parsed once where the line stands (numeric local labels depend on that)
// and evaluated with the symbol values of each layout pass.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "toolchain/expression.h"

namespace toolchain {

struct InstructionLine {
  std::vector<std::string> tokens;     // the mnemonic, then one token per operand
  std::map<std::string, Expr> values;  // operand texts the rows may ask for, parsed
  uint32_t shortest = 4;               // the shortest row whose operand shapes fit
};

// Operand text split at commas (outside quotes), blanks outside quotes removed.
std::vector<std::string> SplitOperandTokens(std::string_view text);

enum class FormMatch { kOk, kUnknownMnemonic, kNoForm };

// Checks the mnemonic and the operand shapes (registers, literal text,
// value syntax) against every row and parses the values.
FormMatch PrepareInstruction(std::string_view mnemonic, std::string_view operands,
                             const ExprParseOptions& options, InstructionLine& line,
                             std::string& detail);

struct Encoding {
  uint32_t word = 0;    // first 16-bit word in bits 31-16
  uint32_t length = 0;  // bytes (a 2-byte row in a 4-byte slot is followed by a NOP)
};

// kDeferred: no row fits with the stand-in values of what the link decides.
enum class EncodeStatus { kOk, kEvaluationFailed, kOutOfRange, kDeferred };

// Encodes at `address`. An instruction never shrinks between layout passes:
// when the row that fits now is shorter than `min_length`, a NOP word pads it.
// With a context that defers unknown values (the compile-time check), such
// values count as fitting.
EncodeStatus EncodeInstruction(const InstructionLine& line, uint32_t address, uint32_t min_length,
                               ExprContext& context, Encoding& out, std::string& error);

// The bytes of an encoding, little-endian per 16-bit word.
std::string EncodingBytes(const Encoding& e);

}  // namespace toolchain
