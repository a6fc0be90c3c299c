// Instruction handlers: moves (direct, immediate, indirect, far) of the
// simulated core. Included only by the decode table.
#pragma once

#include "debugger/target/sim/sim_core.h"
#include "debugger/target/sim/sim_fields.h"

namespace sim_ops {

namespace f = sim_fields;

// Which field gives a direct data address.
enum class Direct { kM, kO };
template <Direct kind>
inline uint32_t DirectAddress(uint32_t w) {
  return kind == Direct::kM ? f::M(w) : f::O(w);
}

// "MOV.B"/"MOV" m or o, #p or #l.
template <bool kWord, Direct kind>
void MovImmToMem(CSimCore& s) {
  const uint32_t w = s.m_dwInst;
  const uint16_t value = static_cast<uint16_t>(kWord ? f::L(w) : f::P(w));
  s.SimWriteData(DirectAddress<kind>(w), value, kWord);
  s.SimSetFlags(value, -1, kWord);
}

// "MOV.B"/"MOV" u, m or o.
template <bool kWord, Direct kind>
void MovLoadDirect(CSimCore& s) {
  const uint32_t w = s.m_dwInst;
  const unsigned u = f::U(w);
  const uint16_t value = s.SimReadData(DirectAddress<kind>(w), kWord);
  s.Reg(u) = value;
  s.SimSetFlags(value, static_cast<int>(u), kWord);
}

// "MOV.B"/"MOV" m or o, u.
template <bool kWord, Direct kind>
void MovStoreDirect(CSimCore& s) {
  const uint32_t w = s.m_dwInst;
  const unsigned u = f::U(w);
  const uint16_t value = s.Reg(u);
  s.SimWriteData(DirectAddress<kind>(w), value, kWord);
  s.SimSetFlags(value, static_cast<int>(u), kWord);
}

enum class Step { kNone, kPostIncrement, kPreDecrement };
// Where the high half of a far address comes from.
enum class Far { kNear, kR8, kBase };

// Indirect moves: "(s)", "(s++)", "(--s)", with or without ",n", near or far.
// The operands are read first; a loaded value is written last, so a load
// into the pointer register itself keeps the loaded value.
template <bool kWord, bool kLoad, Step step, bool kDisplacement, Far far>
void MovIndirect(CSimCore& s) {
  const uint32_t w = s.m_dwInst;
  const unsigned rs = f::S(w);
  const unsigned rv = f::V(w);
  const uint16_t stored = s.Reg(rv);
  const uint32_t size = kWord ? 2 : 1;
  const int32_t displacement = kDisplacement ? f::N(w) : 0;
  uint32_t address;
  if constexpr (far == Far::kNear) {
    uint16_t pointer = s.Reg(rs);
    if constexpr (step == Step::kPreDecrement) {
      pointer = static_cast<uint16_t>(pointer - size);
      s.Reg(rs) = pointer;
    }
    address = pointer + static_cast<uint32_t>(displacement);
    if constexpr (step == Step::kPostIncrement) s.Reg(rs) = static_cast<uint16_t>(pointer + size);
  } else {
    // The step works on the 32-bit pair high:Rs and carries into the high one.
    const unsigned rh = far == Far::kR8 ? 8 : f::B(w);
    uint32_t pair = (uint32_t{s.Reg(rh)} << 16) | s.Reg(rs);
    auto store_pair = [&](uint32_t value) {
      s.Reg(rh) = static_cast<uint16_t>(value >> 16);
      s.Reg(rs) = static_cast<uint16_t>(value);
    };
    if constexpr (step == Step::kPreDecrement) {
      pair -= size;
      store_pair(pair);
    }
    address = (pair & 0xFFFF0000u) + static_cast<uint32_t>(displacement) + (pair & 0xFFFF);
    if constexpr (step == Step::kPostIncrement) store_pair(pair + size);
  }
  if constexpr (kLoad) {
    const uint16_t value = s.SimReadData(address, kWord);
    s.Reg(rv) = value;
    s.SimSetFlags(value, static_cast<int>(rv), kWord);
  } else {
    s.SimWriteData(address, stored, kWord);
    s.SimSetFlags(stored, static_cast<int>(rv), kWord);
  }
}

// "MOV" t,s.
inline void MovRegReg(CSimCore& s) {
  const unsigned t = f::T(s.m_dwInst);
  const uint16_t value = s.Reg(f::S(s.m_dwInst));
  s.Reg(t) = value;
  s.SimSetFlags(value, static_cast<int>(t), true);
}

// "MOV" RX,#k: word flags, N unchanged.
inline void MovRxImm(CSimCore& s) {
  const uint16_t value = static_cast<uint16_t>(f::K(s.m_dwInst));
  s.Reg(s.RegX()) = value;
  s.SimSetFlags(value, -1, true);
}

// "MOV" u,#k.
inline void MovRegImm8(CSimCore& s) {
  const unsigned u = f::U(s.m_dwInst);
  const uint16_t value = static_cast<uint16_t>(f::K(s.m_dwInst));
  s.Reg(u) = value;
  s.SimSetFlags(value, static_cast<int>(u), true);
}

// "MOV" t,#l.
inline void MovRegImm16(CSimCore& s) {
  const unsigned t = f::T(s.m_dwInst);
  const uint16_t value = static_cast<uint16_t>(f::L(s.m_dwInst));
  s.Reg(t) = value;
  s.SimSetFlags(value, static_cast<int>(t), true);
}

// "MOV.B" t,RXL (kHigh false) and t,RXH (kHigh true).
template <bool kHigh>
void MovByteFromRx(CSimCore& s) {
  const unsigned t = f::T(s.m_dwInst);
  const uint16_t rx = s.Reg(s.RegX());
  const uint16_t old = s.Reg(t);
  const uint16_t value = kHigh ? static_cast<uint16_t>((rx & 0xFF00) | (old & 0x00FF))
                               : static_cast<uint16_t>((old & 0xFF00) | (rx & 0x00FF));
  s.Reg(t) = value;
  s.SimSetFlags(value, static_cast<int>(t), true);
}

}  // namespace sim_ops
