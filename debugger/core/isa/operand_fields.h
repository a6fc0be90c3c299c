// The operand letters of the opcode templates: where each field sits in the
// instruction word, which values it takes, how the assembler reads it and
// how the disassembler prints it. One codec serves both directions.
#pragma once

#include <cstdint>
#include <string_view>

namespace isa {

enum class OperandClass : uint8_t {
  kRegister,      // b c s t u v: a register name
  kImmediate,     // h i j k l p q: a 16-bit value ("%O")
  kDataAddress,   // m o: a data address ("%a")
  kCodeAddress,   // a: an absolute code address ("%H")
  kRelative,      // d e f g: a code target relative to the instruction ("%v")
  kDisplacement,  // n: a signed displacement before a closing parenthesis
};

enum class PrintStyle : uint8_t {
  kRegisterName,
  kNumber,       // FormatOperandNumber with the letter's digits and symbol kinds
  kBareHex,      // "%Xh"
  kSignedNumber  // "+" or "-" and the magnitude as a number
};

struct OperandLetter {
  char letter;
  OperandClass operand_class;
  uint8_t shift;     // lowest bit of the field in W
  uint8_t width;     // field bits
  uint8_t scale;     // the field holds value / scale (e: bit 0 is dropped)
  int32_t bias;      // subtracted before packing (register 8 for b and c, 0x7F00 for o)
  int32_t base;      // relative fields: target - (address + base)
  int32_t min;       // accepted operand values (offsets for relative fields)
  int32_t max;
  PrintStyle style;
  uint8_t digits;
  uint8_t symbol_kinds;
};

// `value` read as a `bits`-bit two's-complement number, widened to 32 bits.
inline uint32_t SignExtend(uint32_t value, unsigned bits) {
  uint32_t sign = 1u << (bits - 1);
  return (value ^ sign) - sign;
}

// The row of a field letter, or nullptr when `letter` names no field.
const OperandLetter* FindOperandLetter(char letter);

// The bits of W that the field occupies.
uint32_t OperandFieldBits(const OperandLetter& field);

// The operand value the field holds: a register number, an immediate, a data
// address, or a code address (absolute, or computed from `address`).
uint32_t ExtractOperand(const OperandLetter& field, uint32_t w, uint32_t address);

// Packs an operand value into the field's bits of W; false when the value is
// outside what the field accepts.
bool PackOperand(const OperandLetter& field, uint32_t value, uint32_t address, uint32_t& bits);

// One comma-separated piece of a template: literal text around at most one
// field letter ("(s++)" is "(", 's', "++)").
struct TemplatePiece {
  std::string_view prefix;
  char letter = 0;  // 0 when the piece is literal text only ("RX")
  std::string_view suffix;
};
TemplatePiece SplitTemplatePiece(std::string_view piece);

}  // namespace isa
