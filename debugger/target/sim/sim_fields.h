// Operand fields of the instruction word W (first 16-bit word in bits 31-16,
// second in bits 15-0), named by the operand letters of the opcode table.
#pragma once

#include <cstdint>

namespace sim_fields {

constexpr int32_t SignExtend(uint32_t value, int bits) {
  const uint32_t sign = uint32_t{1} << (bits - 1);
  return static_cast<int32_t>((value & ((sign << 1) - 1)) ^ sign) - static_cast<int32_t>(sign);
}

constexpr unsigned T(uint32_t w) { return (w >> 16) & 15; }   // register 0-15
constexpr unsigned S(uint32_t w) { return (w >> 20) & 15; }   // register 0-15
constexpr unsigned U(uint32_t w) { return (w >> 25) & 7; }    // register 0-7
constexpr unsigned V(uint32_t w) { return (w >> 16) & 7; }    // register 0-7
constexpr unsigned B(uint32_t w) { return ((w >> 12) & 7) + 8; }  // base register 8-15
constexpr unsigned C(uint32_t w) { return ((w >> 20) & 1) + 8; }  // R8 or R9
constexpr uint32_t M(uint32_t w) { return (w >> 16) & 0xFF; }           // 0x00-0xFF
constexpr uint32_t O(uint32_t w) { return 0x7F00 + ((w >> 16) & 0xFF); }  // SFR page
constexpr uint32_t P(uint32_t w) { return w & 0xFF; }
constexpr uint32_t K(uint32_t w) { return (w >> 16) & 0xFF; }
constexpr uint32_t L(uint32_t w) { return w & 0xFFFF; }
constexpr uint32_t J(uint32_t w) { return (w >> 20) & 15; }
constexpr uint32_t I(uint32_t w) { return (w >> 20) & 3; }
constexpr unsigned H(uint32_t w) { return (w >> 25) & 7; }   // bit number
constexpr unsigned Q(uint32_t w) { return (w >> 12) & 7; }   // bit number
constexpr int32_t N(uint32_t w) { return SignExtend(w & 0xFFF, 12); }  // displacement
constexpr int32_t D(uint32_t w) { return SignExtend((w >> 16) & 0xFF, 8); }  // from PC + 4
constexpr int32_t F(uint32_t w) { return SignExtend((w >> 16) & 0xFF, 8); }  // from PC + 2
constexpr int32_t G(uint32_t w) { return SignExtend(w & 0xFFF, 12); }        // from PC + 4
constexpr int32_t E(uint32_t w) { return SignExtend((w >> 16) & 0xFFE, 12); }  // from PC + 2
constexpr uint32_t A(uint32_t w) { return ((w >> 16) & 0xFE) | ((w & 0xFFFF) << 8); }
constexpr int CondLow(uint32_t w) { return static_cast<int>((w >> 12) & 15); }
constexpr int CondHigh(uint32_t w) { return static_cast<int>((w >> 24) & 15); }

}  // namespace sim_fields
