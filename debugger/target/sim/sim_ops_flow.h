// Instruction handlers: branches, calls, returns, jumps, the stack, and the
// instructions that stop, sleep or reset the simulated core. Included only
// by the decode table.
#pragma once

#include <cstdint>

#include "debugger/target/sim/sim_core.h"
#include "debugger/target/sim/sim_fields.h"

namespace sim_ops {

namespace f = sim_fields;

// A taken conditional branch, "BN" or "BP": one more cycle and a trace word.
inline void TakeBranch(CSimCore& s, int32_t offset) {
  s.m_nInstCycles += 1;
  s.SimTraceRecord(kTraceBranch, s.m_dwInstAddr);
  s.SetPC(s.m_dwPC + static_cast<uint32_t>(offset));
}

// The comparison of the compare-and-branch forms: a subtraction whose result
// is not stored.
inline void Compare(CSimCore& s, uint32_t a, uint32_t b, int reg) {
  const uint32_t operand = ~b & 0xFFFF;
  s.SimSetFlags(a + operand + 1, reg, true);
  s.SetAddFlags(a, operand, 1, true);
}

enum class CondForm { kRegReg, kRegImm8, kRxImm16, kPlain };
template <CondForm form>
void BranchConditional(CSimCore& s) {
  const uint32_t w = s.m_dwInst;
  int condition;
  int32_t offset;
  switch (form) {
    case CondForm::kRegReg:
      Compare(s, s.Reg(f::T(w)), s.Reg(f::S(w)), static_cast<int>(f::T(w)));
      condition = f::CondLow(w);
      offset = f::G(w);
      break;
    case CondForm::kRegImm8:
      Compare(s, s.Reg(f::U(w)), f::K(w), static_cast<int>(f::U(w)));
      condition = f::CondLow(w);
      offset = f::G(w);
      break;
    case CondForm::kRxImm16:
      Compare(s, s.Reg(s.RegX()), f::L(w), -1);
      condition = f::CondHigh(w);
      offset = f::D(w);
      break;
    default:
      condition = f::CondHigh(w);
      offset = f::F(w);
      break;
  }
  if (s.SimTestCondition(condition)) TakeBranch(s, offset);
}

// "BN" (kBranchIfSet false) and "BP" on a bit of a register or of a byte.
enum class BitSource { kRegImm, kRegReg, kMemM, kMemO };
template <bool kBranchIfSet, BitSource source>
void BranchOnBit(CSimCore& s) {
  const uint32_t w = s.m_dwInst;
  bool bit;
  if constexpr (source == BitSource::kRegImm || source == BitSource::kRegReg) {
    const unsigned t = f::T(w);
    const unsigned n = source == BitSource::kRegImm ? f::J(w) : (s.Reg(f::S(w)) & 15u);
    bit = (s.Reg(t) >> n) & 1;
    s.SetN(t);
  } else {
    const uint32_t address = source == BitSource::kMemM ? f::M(w) : f::O(w);
    bit = (s.SimReadData(address, false) >> f::Q(w)) & 1;
  }
  if (bit == kBranchIfSet) TakeBranch(s, f::G(w));
}

// "BR" t and "BR" e.
template <bool kRegister>
void BranchAlways(CSimCore& s) {
  const int32_t offset =
      kRegister ? static_cast<int16_t>(s.Reg(f::T(s.m_dwInst))) : f::E(s.m_dwInst);
  s.SetPC(s.m_dwPC + static_cast<uint32_t>(offset));
  s.SimTraceRecord(kRegister ? kTraceIndirect : kTraceDirect, s.m_dwPC);
}

inline void Nop(CSimCore&) {}

// The call forms: where the target comes from.
enum class Call { kRelReg, kRelImm, kFarReg, kAbsolute };
template <Call form>
inline uint32_t CallTarget(CSimCore& s) {
  const uint32_t w = s.m_dwInst;
  switch (form) {
    case Call::kRelReg: return s.m_dwPC + static_cast<uint32_t>(static_cast<int16_t>(s.Reg(f::T(w))));
    case Call::kRelImm: return s.m_dwPC + static_cast<uint32_t>(f::E(w));
    case Call::kFarReg: return (uint32_t{s.Reg(f::C(w))} << 16) + s.Reg(f::T(w));
    default: return f::A(w);
  }
}
template <Call form>
constexpr uint32_t CallTraceKind() {
  return form == Call::kRelImm || form == Call::kAbsolute ? kTraceDirect : kTraceIndirect;
}

// "CALLR", "CALL", "CALLF" and, with kPushPsw, "ICALLR", "ICALL", "ICALLF".
template <Call form, bool kPushPsw>
void CallOp(CSimCore& s) {
  s.Push(static_cast<uint16_t>(s.m_dwPC));
  s.Push(static_cast<uint16_t>(s.m_dwPC >> 16));
  s.SetPC(CallTarget<form>(s));
  if (kPushPsw) s.Push(s.Reg(kRegPsw));
  s.SimTraceRecord(CallTraceKind<form>(), s.m_dwPC);
}

// "JMP" c,t and "JMPF" a.
template <Call form>
void JumpOp(CSimCore& s) {
  s.SetPC(CallTarget<form>(s));
  s.SimTraceRecord(CallTraceKind<form>(), s.m_dwPC);
}

inline void Return(CSimCore& s) {
  const uint32_t high = s.Pop();
  const uint32_t low = s.Pop();
  s.SetPC((high << 16) + low);
  s.SimTraceRecord(kTraceIndirect, s.m_dwPC);
}

// "IRET": the PSW is read first and again last; the last read counts.
inline void ReturnFromInterrupt(CSimCore& s) {
  const uint16_t sp = static_cast<uint16_t>(s.Reg(kRegSp) - 6);
  s.Reg(kRegSp) = sp;
  s.SimReadData(static_cast<uint16_t>(sp + 4), true);
  const uint32_t low = s.SimReadData(sp, true);
  const uint32_t high = s.SimReadData(static_cast<uint16_t>(sp + 2), true);
  const uint16_t psw = s.SimReadData(static_cast<uint16_t>(sp + 4), true);
  s.SetPC((high << 16) + low);
  s.Reg(kRegPsw) = psw;
  s.SimTraceRecord(kTraceIndirect, s.m_dwPC);
}

inline void PushOp(CSimCore& s) { s.Push(s.Reg(f::T(s.m_dwInst))); }
inline void PopOp(CSimCore& s) {
  const unsigned t = f::T(s.m_dwInst);
  const uint16_t value = s.Pop();
  s.Reg(t) = value;
}

inline void BreakOp(CSimCore& s) { s.m_wStopCause |= kSimStopSoftwareBreak; }

template <SimCpuMode mode>
void SleepOp(CSimCore& s) {
  s.m_wCpuMode = mode;
}

inline void ResetOp(CSimCore& s) {
  s.SimReset();
  s.SimTraceRecord(kTraceDirect, s.m_dwPC);
}

inline void UndefinedOp(CSimCore& s) { s.SimUndefined(); }

// The system-call trap of first word 0x0001.
inline void SysCallOp(CSimCore& s) { s.SimSysCall(); }

}  // namespace sim_ops
