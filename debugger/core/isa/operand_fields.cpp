/*
 * Converts operand values to bits of the instruction word and back, driven by one table row per
 * field letter. Packing turns a code target into an offset where needed, checks the range, then
 * applies bias, scale and shift; extraction reverses the arithmetic without a range check. Letter
 * a bypasses these steps both ways because its address bytes are not stored in order.
 */
#include "debugger/core/isa/operand_fields.h"

namespace isa {
namespace {

using C = OperandClass;
using P = PrintStyle;

// The range less the bias, divided by the scale, has to fit the width, because PackOperand masks
// off excess bits silently: o takes 0x7F00-0x7FFF, stored as 0-0xFF in 8 bits.
constexpr OperandLetter kOperandLetters[] = {
    // letter class          shift width scale bias base min max style digits kinds
    {'a', C::kCodeAddress, 0, 24, 1, 0, 0, 0x8000, 0xFFFFFE, P::kNumber, 7, 2},
    {'b', C::kRegister, 12, 3, 1, 8, 0, 8, 15, P::kRegisterName, 0, 0},
    {'c', C::kRegister, 20, 1, 1, 8, 0, 8, 9, P::kRegisterName, 0, 0},
    {'d', C::kRelative, 16, 8, 1, 0, 4, -128, 127, P::kNumber, 7, 2},
    {'e', C::kRelative, 17, 11, 2, 0, 2, -2048, 2047, P::kNumber, 7, 2},
    {'f', C::kRelative, 16, 8, 1, 0, 2, -128, 127, P::kNumber, 7, 2},
    {'g', C::kRelative, 0, 12, 1, 0, 4, -2048, 2047, P::kNumber, 7, 2},
    {'h', C::kImmediate, 25, 3, 1, 0, 0, 0, 7, P::kBareHex, 0, 0},
    {'i', C::kImmediate, 20, 2, 1, 0, 0, 0, 3, P::kBareHex, 0, 0},
    {'j', C::kImmediate, 20, 4, 1, 0, 0, 0, 15, P::kNumber, 2, 0},
    {'k', C::kImmediate, 16, 8, 1, 0, 0, 0, 255, P::kNumber, 3, 1},
    {'l', C::kImmediate, 0, 16, 1, 0, 0, 0, 65535, P::kNumber, 5, 3},
    {'m', C::kDataAddress, 16, 8, 1, 0, 0, 0x0000, 0x00FF, P::kNumber, 5, 1},
    {'n', C::kDisplacement, 0, 12, 1, 0, 0, -2048, 2047, P::kSignedNumber, 4, 0},
    {'o', C::kDataAddress, 16, 8, 1, 0x7F00, 0, 0x7F00, 0x7FFF, P::kNumber, 5, 1},
    {'p', C::kImmediate, 0, 8, 1, 0, 0, 0, 255, P::kNumber, 3, 1},
    {'q', C::kImmediate, 12, 3, 1, 0, 0, 0, 7, P::kBareHex, 0, 0},
    {'s', C::kRegister, 20, 4, 1, 0, 0, 0, 15, P::kRegisterName, 0, 0},
    {'t', C::kRegister, 16, 4, 1, 0, 0, 0, 15, P::kRegisterName, 0, 0},
    {'u', C::kRegister, 25, 3, 1, 0, 0, 0, 7, P::kRegisterName, 0, 0},
    {'v', C::kRegister, 16, 3, 1, 0, 0, 0, 7, P::kRegisterName, 0, 0},
};

// Shifting a 32-bit value by 32 is undefined, hence the separate case.
uint32_t LowBits(unsigned width) { return width >= 32 ? 0xFFFFFFFF : (1u << width) - 1; }

// Letter a splits the address: bits 7-0 in W bits 23-16, bits 23-8 in W bits 15-0.
uint32_t ExtractAbsolute(uint32_t w) { return ((w >> 16) & 0xFF) | ((w & 0xFFFF) << 8); }
// 0x123456 packs to 0x00561234, so CALLF to it is 0x01561234.
uint32_t PackAbsolute(uint32_t address) { return ((address & 0xFF) << 16) | ((address >> 8) & 0xFFFF); }

}  // namespace

const OperandLetter* FindOperandLetter(char letter) {
  for (const OperandLetter& row : kOperandLetters) {
    if (row.letter == letter) return &row;
  }
  return nullptr;
}

uint32_t OperandFieldBits(const OperandLetter& field) {
  if (field.operand_class == OperandClass::kCodeAddress) return 0x00FFFFFF;
  return LowBits(field.width) << field.shift;
}

uint32_t ExtractOperand(const OperandLetter& field, uint32_t w, uint32_t address) {
  if (field.operand_class == OperandClass::kCodeAddress) return ExtractAbsolute(w);
  uint32_t raw = (w >> field.shift) & LowBits(field.width);
  switch (field.operand_class) {
    case OperandClass::kRelative: {
      // Doubling e's 11 bits gives a 12-bit number, whose sign is in bit 11. Raw 0x7FF becomes
      // 0xFFE, or -2, so at address 0x8000 the target is 0x8000 + 2 - 2 = 0x8000.
      unsigned bits = field.width + (field.scale == 2 ? 1 : 0);
      return address + static_cast<uint32_t>(field.base) + SignExtend(raw * field.scale, bits);
    }
    case OperandClass::kDisplacement:
      return SignExtend(raw, field.width);
    default:
      return raw + static_cast<uint32_t>(field.bias);
  }
}

bool PackOperand(const OperandLetter& field, uint32_t value, uint32_t address, uint32_t& bits) {
  int64_t operand;
  switch (field.operand_class) {
    case OperandClass::kCodeAddress:
      if ((value & 1) != 0 || value < static_cast<uint32_t>(field.min) ||
          value > static_cast<uint32_t>(field.max)) {
        return false;
      }
      bits = PackAbsolute(value);
      return true;
    case OperandClass::kRelative:
      // Computed in 64 bits so that a backward target gives a negative offset instead of a huge
      // unsigned one.
      operand = static_cast<int64_t>(value) - (static_cast<int64_t>(address) + field.base);
      break;
    case OperandClass::kDisplacement:
      // 0xFFFFFFFF counts as -1 here; in the default case it stays positive and fails the range
      // check.
      operand = static_cast<int32_t>(value);
      break;
    default:
      operand = value;
      break;
  }
  if (operand < field.min || operand > field.max) return false;
  int64_t stored = operand - field.bias;
  if (stored % field.scale != 0) return false;
  // BR at 0x8000 to 0x8010: the offset from 0x8002 is 14, halved to 7, and shifted by 17 it gives
  // 0x000E0000.
  bits = (static_cast<uint32_t>(stored / field.scale) & LowBits(field.width)) << field.shift;
  return true;
}

TemplatePiece SplitTemplatePiece(std::string_view piece) {
  TemplatePiece out;
  for (size_t i = 0; i < piece.size(); ++i) {
    // The first lowercase letter is the field; capitals stay literal, so "RXL" comes back whole as
    // the prefix.
    if (piece[i] >= 'a' && piece[i] <= 'z') {
      out.prefix = piece.substr(0, i);
      out.letter = piece[i];
      out.suffix = piece.substr(i + 1);
      return out;
    }
  }
  out.prefix = piece;
  return out;
}

}  // namespace isa
