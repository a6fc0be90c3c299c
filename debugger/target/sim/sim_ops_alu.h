// Instruction handlers: logic, shifts, arithmetic, multiply and divide, and
// the single-register operations of the simulated core. Included only by the
// decode table.
#pragma once

#include <cstdint>

#include "debugger/target/sim/sim_core.h"
#include "debugger/target/sim/sim_fields.h"

namespace sim_ops {

namespace f = sim_fields;

// Operand forms of the two-operand instructions: the first operand's
// register and the second operand's value.
enum class Form { kRegReg, kRegImm4, kRxImm8, kRegImm16 };
template <Form form>
inline unsigned FirstRegister(const CSimCore& s) {
  return form == Form::kRxImm8 ? s.RegX() : f::T(s.m_dwInst);
}
template <Form form>
inline uint16_t SecondOperand(CSimCore& s) {
  const uint32_t w = s.m_dwInst;
  switch (form) {
    case Form::kRegReg: return s.Reg(f::S(w));
    case Form::kRegImm4: return static_cast<uint16_t>(f::J(w));
    case Form::kRxImm8: return static_cast<uint16_t>(f::K(w));
    default: return static_cast<uint16_t>(f::L(w));
  }
}

enum class Logic { kAnd, kOr, kXor };
template <Logic op, Form form>
void LogicOp(CSimCore& s) {
  const unsigned r = FirstRegister<form>(s);
  const uint16_t b = SecondOperand<form>(s);
  const uint16_t a = s.Reg(r);
  const uint16_t value = op == Logic::kAnd ? (a & b) : op == Logic::kOr ? (a | b) : (a ^ b);
  s.Reg(r) = value;
  s.SimSetFlags(value, static_cast<int>(r), true);
}

enum class Arith { kAdd, kAdc, kSub, kSbc };
template <Arith op, Form form>
void ArithOp(CSimCore& s) {
  const unsigned r = FirstRegister<form>(s);
  const uint32_t a = s.Reg(r);
  const uint32_t b = SecondOperand<form>(s);
  const bool subtract = op == Arith::kSub || op == Arith::kSbc;
  const uint32_t operand = subtract ? (~b & 0xFFFF) : b;
  uint32_t carry_in = subtract ? 1 : 0;
  if (op == Arith::kAdc) carry_in = s.Carry() ? 1 : 0;
  if (op == Arith::kSbc) carry_in = s.Carry() ? 0 : 1;
  const uint16_t value = static_cast<uint16_t>(a + operand + carry_in);
  s.Reg(r) = value;
  s.SimSetFlags(value, static_cast<int>(r), true);
  s.SetAddFlags(a, operand, carry_in, subtract);
}

// "INC"/"DEC" t,#i: CY, HC and OV are left alone.
template <bool kIncrement>
void IncDec(CSimCore& s) {
  const unsigned t = f::T(s.m_dwInst);
  const uint16_t amount = static_cast<uint16_t>(f::I(s.m_dwInst) + 1);
  const uint16_t value =
      static_cast<uint16_t>(kIncrement ? s.Reg(t) + amount : s.Reg(t) - amount);
  s.Reg(t) = value;
  s.SimSetFlags(value, static_cast<int>(t), true);
}

enum class Shift { kRrc, kRlc, kShr, kShl, kAsr };
// Count from Rs AND 0xF (kRegister) or from j. A count of 0 leaves Rt and CY.
template <Shift op, bool kRegister>
void ShiftOp(CSimCore& s) {
  const uint32_t w = s.m_dwInst;
  const unsigned t = f::T(w);
  const unsigned c = kRegister ? (s.Reg(f::S(w)) & 15u) : f::J(w);
  const uint32_t old = s.Reg(t);
  uint32_t value = old;
  if (c != 0) {
    bool carry;
    switch (op) {
      case Shift::kRrc: {
        const uint32_t x = (s.Carry() ? 0x10000u : 0u) | old;
        const uint32_t r = ((x >> c) | (x << (17 - c))) & 0x1FFFF;
        value = r & 0xFFFF;
        carry = (r >> 16) != 0;
        break;
      }
      case Shift::kRlc: {
        const uint32_t x = (s.Carry() ? 0x10000u : 0u) | old;
        const uint32_t r = ((x << c) | (x >> (17 - c))) & 0x1FFFF;
        value = r & 0xFFFF;
        carry = (r >> 16) != 0;
        break;
      }
      case Shift::kShr:
        value = old >> c;
        carry = (old >> (c - 1)) & 1;
        break;
      case Shift::kShl:
        value = (old << c) & 0xFFFF;
        carry = (old >> (16 - c)) & 1;
        break;
      default: {
        const int32_t sign_extended = static_cast<int16_t>(old);
        value = static_cast<uint32_t>(sign_extended >> c) & 0xFFFF;
        carry = (old >> (c - 1)) & 1;
        break;
      }
    }
    s.Reg(t) = static_cast<uint16_t>(value);
    s.SetPswBits(kPswCY, carry);
  }
  s.SimSetFlags(value, static_cast<int>(t), true);
}

// The multiply and divide group works on R0, R1 and R2 and names R0 in N.
inline void FinishMulDiv(CSimCore& s, uint32_t quotient, uint32_t rest, bool carryIsSign) {
  s.Reg(0) = static_cast<uint16_t>(quotient);
  s.Reg(1) = static_cast<uint16_t>(rest);
  s.SimSetFlags(quotient, 0, true);
  const bool sign = (s.Reg(kRegPsw) & kPswS) != 0;
  s.SetPswBits(kPswCY | kPswHC | kPswOV, false);
  if (carryIsSign) s.SetPswBits(kPswCY, sign);
}

// "DIV" and "DIVLH" (kLong: 32-bit dividend R1:R0).
template <bool kLong>
void DivUnsigned(CSimCore& s) {
  const uint32_t divisor = s.Reg(2);
  const uint32_t dividend = kLong ? (uint32_t{s.Reg(1)} << 16) | s.Reg(0) : s.Reg(0);
  if (divisor == 0) return FinishMulDiv(s, 0xFFFF, s.Reg(0), false);
  FinishMulDiv(s, dividend / divisor, dividend % divisor, false);
}

// "SDIV" and "SDIVLH". The quotient is computed in 64 bits, so the results
// that do not fit (-32768 / -1, -2^31 / -1) keep their low 16 bits: 0x8000
// and 0 for the first, 0 and 0 for the second.
template <bool kLong>
void DivSigned(CSimCore& s) {
  const int64_t divisor = static_cast<int16_t>(s.Reg(2));
  const int64_t dividend =
      kLong ? static_cast<int32_t>((uint32_t{s.Reg(1)} << 16) | s.Reg(0))
            : static_cast<int16_t>(s.Reg(0));
  if (divisor == 0) return FinishMulDiv(s, 0xFFFF, s.Reg(0), true);
  FinishMulDiv(s, static_cast<uint32_t>(dividend / divisor),
               static_cast<uint32_t>(dividend % divisor), true);
}

inline void MulUnsigned(CSimCore& s) {
  const uint32_t product = uint32_t{s.Reg(0)} * s.Reg(2);
  FinishMulDiv(s, product & 0xFFFF, product >> 16, false);
}

enum class Unary { kSwpn, kSwpb, kCbw, kNot, kRev };
template <Unary op>
void UnaryOp(CSimCore& s) {
  const unsigned t = f::T(s.m_dwInst);
  const uint32_t x = s.Reg(t);
  uint32_t value;
  switch (op) {
    case Unary::kSwpn: value = (x & 0xFF00) | ((x & 0xF0) >> 4) | ((x & 0x0F) << 4); break;
    case Unary::kSwpb: value = ((x >> 8) | (x << 8)) & 0xFFFF; break;
    case Unary::kCbw: value = static_cast<uint16_t>(static_cast<int8_t>(x & 0xFF)); break;
    case Unary::kNot: value = ~x & 0xFFFF; break;
    default: {
      value = 0;
      for (int i = 0; i < 16; ++i) value |= ((x >> i) & 1) << (15 - i);
      break;
    }
  }
  s.Reg(t) = static_cast<uint16_t>(value);
  s.SimSetFlags(value, static_cast<int>(t), true);
}

// "SWPW" t,s.
inline void SwapWords(CSimCore& s) {
  const unsigned t = f::T(s.m_dwInst);
  const unsigned r = f::S(s.m_dwInst);
  const uint16_t old_t = s.Reg(t);
  s.Reg(t) = s.Reg(r);
  s.Reg(r) = old_t;
  s.SimSetFlags(s.Reg(t), static_cast<int>(t), true);
}

// "MASK" t,s (kImmediate false) and t,#l.
template <bool kImmediate>
void MaskOp(CSimCore& s) {
  const uint32_t w = s.m_dwInst;
  const unsigned t = f::T(w);
  const uint16_t mask = kImmediate ? static_cast<uint16_t>(f::L(w)) : s.Reg(f::S(w));
  const uint16_t rx = s.Reg(s.RegX());
  const uint16_t value = static_cast<uint16_t>((rx & mask) | (s.Reg(t) & ~mask));
  s.Reg(t) = value;
  s.SimSetFlags(value, static_cast<int>(t), true);
}

// "SET1"/"CLR1" on a register: bit j (kRegister false) or bit Rs AND 0xF.
template <bool kSet, bool kRegister>
void BitReg(CSimCore& s) {
  const uint32_t w = s.m_dwInst;
  const unsigned t = f::T(w);
  const unsigned bit = kRegister ? (s.Reg(f::S(w)) & 15u) : f::J(w);
  const uint16_t m = static_cast<uint16_t>(1u << bit);
  const uint16_t value = kSet ? (s.Reg(t) | m) : (s.Reg(t) & ~m);
  s.Reg(t) = value;
  s.SimSetFlags(value, static_cast<int>(t), true);
}

// "SET1"/"CLR1" m,#h and o,#h: read, change and write the byte.
template <bool kSet, bool kSfr>
void BitMem(CSimCore& s) {
  const uint32_t w = s.m_dwInst;
  const uint32_t address = kSfr ? f::O(w) : f::M(w);
  const uint16_t m = static_cast<uint16_t>(1u << f::H(w));
  const uint16_t old = s.SimReadData(address, false);
  const uint16_t value = kSet ? (old | m) : (old & ~m & 0xFF);
  s.SimWriteData(address, value, false);
  s.SimSetFlags(value, -1, false);
}

}  // namespace sim_ops
