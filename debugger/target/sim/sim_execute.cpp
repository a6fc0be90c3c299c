// The decode table, and the execution of instructions through it: the
// fetch, the decoded-word records, the dispatch to each row's handler, the
// simulation step and the run thread's passes. They live beside the table
// so that the dispatch can inline every row's handler.
#include <bit>
#include <cstring>

#include "debugger/target/sim/sim_core.h"
#include "debugger/target/sim/sim_decode_table.h"
#include "debugger/target/sim/sim_exec_counters.h"
#include "debugger/target/sim/sim_ops_alu.h"
#include "debugger/target/sim/sim_ops_flow.h"
#include "debugger/target/sim/sim_ops_move.h"

namespace {

using namespace sim_ops;
using D = Direct;
using St = Step;
using Fa = Far;
using Fo = Form;

}  // namespace

// Rows 0-107, 112-157 carry the mask, match and length of the opcode-table
// row they mirror (SimOpcodeRowOf); the cycles are the row's base charge.
constexpr SimDecodeRow SimDecodeTable[kSimDecodeRows] = {
    // 0-11: direct and immediate-to-memory moves
    {0xFF000000, 0x78000000, 4, 2, MovImmToMem<false, D::kM>},
    {0xFF000000, 0x79000000, 4, 2, MovImmToMem<true, D::kM>},
    {0xFF000000, 0x7A000000, 4, 2, MovImmToMem<false, D::kO>},
    {0xFF000000, 0x7B000000, 4, 2, MovImmToMem<true, D::kO>},
    {0xF1000000, 0x80000000, 2, 1, MovLoadDirect<false, D::kM>},
    {0xF1000000, 0x81000000, 2, 1, MovLoadDirect<true, D::kM>},
    {0xF1000000, 0xA0000000, 2, 1, MovLoadDirect<false, D::kO>},
    {0xF1000000, 0xA1000000, 2, 1, MovLoadDirect<true, D::kO>},
    {0xF1000000, 0x90000000, 2, 1, MovStoreDirect<false, D::kM>},
    {0xF1000000, 0x91000000, 2, 1, MovStoreDirect<true, D::kM>},
    {0xF1000000, 0xB0000000, 2, 1, MovStoreDirect<false, D::kO>},
    {0xF1000000, 0xB1000000, 2, 1, MovStoreDirect<true, D::kO>},
    // 12-23: indirect moves
    {0xFF080000, 0x70000000, 2, 2, MovIndirect<false, true, St::kNone, false, Fa::kNear>},
    {0xFF080000, 0x71000000, 2, 2, MovIndirect<true, true, St::kNone, false, Fa::kNear>},
    {0xFF080000, 0x60000000, 2, 2, MovIndirect<false, true, St::kPostIncrement, false, Fa::kNear>},
    {0xFF080000, 0x61000000, 2, 2, MovIndirect<true, true, St::kPostIncrement, false, Fa::kNear>},
    {0xFF080000, 0x68000000, 2, 2, MovIndirect<false, true, St::kPreDecrement, false, Fa::kNear>},
    {0xFF080000, 0x69000000, 2, 2, MovIndirect<true, true, St::kPreDecrement, false, Fa::kNear>},
    {0xFF080000, 0x72000000, 2, 2, MovIndirect<false, false, St::kNone, false, Fa::kNear>},
    {0xFF080000, 0x73000000, 2, 2, MovIndirect<true, false, St::kNone, false, Fa::kNear>},
    {0xFF080000, 0x62000000, 2, 2, MovIndirect<false, false, St::kPostIncrement, false, Fa::kNear>},
    {0xFF080000, 0x63000000, 2, 2, MovIndirect<true, false, St::kPostIncrement, false, Fa::kNear>},
    {0xFF080000, 0x6A000000, 2, 2, MovIndirect<false, false, St::kPreDecrement, false, Fa::kNear>},
    {0xFF080000, 0x6B000000, 2, 2, MovIndirect<true, false, St::kPreDecrement, false, Fa::kNear>},
    // 24-35: indirect moves with a displacement
    {0xFF08F000, 0x70080000, 4, 3, MovIndirect<false, true, St::kNone, true, Fa::kNear>},
    {0xFF08F000, 0x71080000, 4, 3, MovIndirect<true, true, St::kNone, true, Fa::kNear>},
    {0xFF08F000, 0x60080000, 4, 3, MovIndirect<false, true, St::kPostIncrement, true, Fa::kNear>},
    {0xFF08F000, 0x61080000, 4, 3, MovIndirect<true, true, St::kPostIncrement, true, Fa::kNear>},
    {0xFF08F000, 0x68080000, 4, 3, MovIndirect<false, true, St::kPreDecrement, true, Fa::kNear>},
    {0xFF08F000, 0x69080000, 4, 3, MovIndirect<true, true, St::kPreDecrement, true, Fa::kNear>},
    {0xFF08F000, 0x72080000, 4, 3, MovIndirect<false, false, St::kNone, true, Fa::kNear>},
    {0xFF08F000, 0x73080000, 4, 3, MovIndirect<true, false, St::kNone, true, Fa::kNear>},
    {0xFF08F000, 0x62080000, 4, 3, MovIndirect<false, false, St::kPostIncrement, true, Fa::kNear>},
    {0xFF08F000, 0x63080000, 4, 3, MovIndirect<true, false, St::kPostIncrement, true, Fa::kNear>},
    {0xFF08F000, 0x6A080000, 4, 3, MovIndirect<false, false, St::kPreDecrement, true, Fa::kNear>},
    {0xFF08F000, 0x6B080000, 4, 3, MovIndirect<true, false, St::kPreDecrement, true, Fa::kNear>},
    // 36-41: register and immediate moves
    {0xFF000000, 0x46000000, 2, 1, MovRegReg},
    {0xFF000000, 0x47000000, 2, 1, MovRxImm},
    {0xF1000000, 0x21000000, 2, 1, MovRegImm8},
    {0xFFF00000, 0x31300000, 4, 2, MovRegImm16},
    {0xFFF00000, 0x30C00000, 2, 1, MovByteFromRx<false>},
    {0xFFF00000, 0x30D00000, 2, 1, MovByteFromRx<true>},
    // 42-53: far indirect moves through R8
    {0xFF080000, 0x74000000, 2, 2, MovIndirect<false, true, St::kNone, false, Fa::kR8>},
    {0xFF080000, 0x75000000, 2, 2, MovIndirect<true, true, St::kNone, false, Fa::kR8>},
    {0xFF080000, 0x64000000, 2, 2, MovIndirect<false, true, St::kPostIncrement, false, Fa::kR8>},
    {0xFF080000, 0x65000000, 2, 2, MovIndirect<true, true, St::kPostIncrement, false, Fa::kR8>},
    {0xFF080000, 0x6C000000, 2, 2, MovIndirect<false, true, St::kPreDecrement, false, Fa::kR8>},
    {0xFF080000, 0x6D000000, 2, 2, MovIndirect<true, true, St::kPreDecrement, false, Fa::kR8>},
    {0xFF080000, 0x76000000, 2, 2, MovIndirect<false, false, St::kNone, false, Fa::kR8>},
    {0xFF080000, 0x77000000, 2, 2, MovIndirect<true, false, St::kNone, false, Fa::kR8>},
    {0xFF080000, 0x66000000, 2, 2, MovIndirect<false, false, St::kPostIncrement, false, Fa::kR8>},
    {0xFF080000, 0x67000000, 2, 2, MovIndirect<true, false, St::kPostIncrement, false, Fa::kR8>},
    {0xFF080000, 0x6E000000, 2, 2, MovIndirect<false, false, St::kPreDecrement, false, Fa::kR8>},
    {0xFF080000, 0x6F000000, 2, 2, MovIndirect<true, false, St::kPreDecrement, false, Fa::kR8>},
    // 54-65: far indirect moves through a base register, with a displacement
    {0xFF080000, 0x74080000, 4, 3, MovIndirect<false, true, St::kNone, true, Fa::kBase>},
    {0xFF080000, 0x75080000, 4, 3, MovIndirect<true, true, St::kNone, true, Fa::kBase>},
    {0xFF080000, 0x64080000, 4, 3, MovIndirect<false, true, St::kPostIncrement, true, Fa::kBase>},
    {0xFF080000, 0x65080000, 4, 3, MovIndirect<true, true, St::kPostIncrement, true, Fa::kBase>},
    {0xFF080000, 0x6C080000, 4, 3, MovIndirect<false, true, St::kPreDecrement, true, Fa::kBase>},
    {0xFF080000, 0x6D080000, 4, 3, MovIndirect<true, true, St::kPreDecrement, true, Fa::kBase>},
    {0xFF080000, 0x76080000, 4, 3, MovIndirect<false, false, St::kNone, true, Fa::kBase>},
    {0xFF080000, 0x77080000, 4, 3, MovIndirect<true, false, St::kNone, true, Fa::kBase>},
    {0xFF080000, 0x66080000, 4, 3, MovIndirect<false, false, St::kPostIncrement, true, Fa::kBase>},
    {0xFF080000, 0x67080000, 4, 3, MovIndirect<true, false, St::kPostIncrement, true, Fa::kBase>},
    {0xFF080000, 0x6E080000, 4, 3, MovIndirect<false, false, St::kPreDecrement, true, Fa::kBase>},
    {0xFF080000, 0x6F080000, 4, 3, MovIndirect<true, false, St::kPreDecrement, true, Fa::kBase>},
    // 66-74: logic
    {0xFF000000, 0x40000000, 2, 1, LogicOp<Logic::kAnd, Fo::kRegReg>},
    {0xFF000000, 0x41000000, 2, 1, LogicOp<Logic::kAnd, Fo::kRxImm8>},
    {0xFFF00000, 0x31000000, 4, 2, LogicOp<Logic::kAnd, Fo::kRegImm16>},
    {0xFF000000, 0x42000000, 2, 1, LogicOp<Logic::kOr, Fo::kRegReg>},
    {0xFF000000, 0x43000000, 2, 1, LogicOp<Logic::kOr, Fo::kRxImm8>},
    {0xFFF00000, 0x31100000, 4, 2, LogicOp<Logic::kOr, Fo::kRegImm16>},
    {0xFF000000, 0x44000000, 2, 1, LogicOp<Logic::kXor, Fo::kRegReg>},
    {0xFF000000, 0x45000000, 2, 1, LogicOp<Logic::kXor, Fo::kRxImm8>},
    {0xFFF00000, 0x31200000, 4, 2, LogicOp<Logic::kXor, Fo::kRegImm16>},
    // 75-84: shifts and rotates
    {0xFF000000, 0x38000000, 2, 1, ShiftOp<Shift::kRrc, true>},
    {0xFF000000, 0x39000000, 2, 1, ShiftOp<Shift::kRrc, false>},
    {0xFF000000, 0x3A000000, 2, 1, ShiftOp<Shift::kRlc, true>},
    {0xFF000000, 0x3B000000, 2, 1, ShiftOp<Shift::kRlc, false>},
    {0xFF000000, 0x3C000000, 2, 1, ShiftOp<Shift::kShr, true>},
    {0xFF000000, 0x3D000000, 2, 1, ShiftOp<Shift::kShr, false>},
    {0xFF000000, 0x3E000000, 2, 1, ShiftOp<Shift::kShl, true>},
    {0xFF000000, 0x3F000000, 2, 1, ShiftOp<Shift::kShl, false>},
    {0xFF000000, 0x36000000, 2, 1, ShiftOp<Shift::kAsr, true>},
    {0xFF000000, 0x37000000, 2, 1, ShiftOp<Shift::kAsr, false>},
    // 85-100: addition and subtraction
    {0xFF000000, 0x49000000, 2, 1, ArithOp<Arith::kAdd, Fo::kRegReg>},
    {0xFF000000, 0x51000000, 2, 1, ArithOp<Arith::kAdd, Fo::kRegImm4>},
    {0xFF000000, 0x59000000, 2, 1, ArithOp<Arith::kAdd, Fo::kRxImm8>},
    {0xFFF00000, 0x31400000, 4, 2, ArithOp<Arith::kAdd, Fo::kRegImm16>},
    {0xFF000000, 0x4B000000, 2, 1, ArithOp<Arith::kAdc, Fo::kRegReg>},
    {0xFF000000, 0x53000000, 2, 1, ArithOp<Arith::kAdc, Fo::kRegImm4>},
    {0xFF000000, 0x5B000000, 2, 1, ArithOp<Arith::kAdc, Fo::kRxImm8>},
    {0xFFF00000, 0x31500000, 4, 2, ArithOp<Arith::kAdc, Fo::kRegImm16>},
    {0xFF000000, 0x4D000000, 2, 1, ArithOp<Arith::kSub, Fo::kRegReg>},
    {0xFF000000, 0x55000000, 2, 1, ArithOp<Arith::kSub, Fo::kRegImm4>},
    {0xFF000000, 0x5D000000, 2, 1, ArithOp<Arith::kSub, Fo::kRxImm8>},
    {0xFFF00000, 0x31600000, 4, 2, ArithOp<Arith::kSub, Fo::kRegImm16>},
    {0xFF000000, 0x4F000000, 2, 1, ArithOp<Arith::kSbc, Fo::kRegReg>},
    {0xFF000000, 0x57000000, 2, 1, ArithOp<Arith::kSbc, Fo::kRegImm4>},
    {0xFF000000, 0x5F000000, 2, 1, ArithOp<Arith::kSbc, Fo::kRxImm8>},
    {0xFFF00000, 0x31700000, 4, 2, ArithOp<Arith::kSbc, Fo::kRegImm16>},
    // 101-107: increment, decrement, multiply and divide
    {0xFFC00000, 0x30000000, 2, 1, IncDec<true>},
    {0xFFC00000, 0x30400000, 2, 1, IncDec<false>},
    {0xFFFF0000, 0x00C00000, 2, 18, DivUnsigned<false>},
    {0xFFFF0000, 0x00C80000, 2, 19, DivSigned<false>},
    {0xFFFF0000, 0x00D00000, 2, 18, MulUnsigned},
    {0xFFFF0000, 0x00E00000, 2, 18, DivUnsigned<true>},
    {0xFFFF0000, 0x00E80000, 2, 19, DivSigned<true>},
    // 108-111: conditional branches of all sixteen conditions
    {0xFF000000, 0x0D000000, 4, 2, BranchConditional<CondForm::kRegReg>},
    {0xF1000000, 0x20000000, 4, 2, BranchConditional<CondForm::kRegImm8>},
    {0xF0000000, 0xC0000000, 4, 3, BranchConditional<CondForm::kRxImm16>},
    {0xF0000000, 0xD0000000, 2, 2, BranchConditional<CondForm::kPlain>},
    // 112-119: branch on a bit
    {0xFF00F000, 0x04000000, 4, 2, BranchOnBit<false, BitSource::kRegImm>},
    {0xFF00F000, 0x06000000, 4, 2, BranchOnBit<false, BitSource::kRegReg>},
    {0xFF008000, 0x7C000000, 4, 3, BranchOnBit<false, BitSource::kMemM>},
    {0xFF008000, 0x7E000000, 4, 3, BranchOnBit<false, BitSource::kMemO>},
    {0xFF00F000, 0x05000000, 4, 2, BranchOnBit<true, BitSource::kRegImm>},
    {0xFF00F000, 0x07000000, 4, 2, BranchOnBit<true, BitSource::kRegReg>},
    {0xFF008000, 0x7D000000, 4, 3, BranchOnBit<true, BitSource::kMemM>},
    {0xFF008000, 0x7F000000, 4, 3, BranchOnBit<true, BitSource::kMemO>},
    // 120-133: branches, calls, returns and jumps
    {0xFFF00000, 0x00200000, 2, 2, BranchAlways<true>},
    {0xF0010000, 0x10000000, 2, 2, BranchAlways<false>},
    {0xFFFF0000, 0x00000000, 2, 1, Nop},
    {0xFFF00000, 0x00100000, 2, 4, CallOp<Call::kRelReg, false>},
    {0xF0010000, 0x10010000, 2, 4, CallOp<Call::kRelImm, false>},
    {0xFFE00000, 0x00A00000, 2, 4, CallOp<Call::kFarReg, false>},
    {0xFF000000, 0x01000000, 4, 4, CallOp<Call::kAbsolute, false>},
    {0xFFF00000, 0x00300000, 2, 4, CallOp<Call::kRelReg, true>},
    {0xFFE00000, 0x00600000, 2, 4, CallOp<Call::kFarReg, true>},
    {0xFF000000, 0x03000000, 4, 4, CallOp<Call::kAbsolute, true>},
    {0xFFFF0000, 0x00030000, 2, 3, Return},
    {0xFFFF0000, 0x00020000, 2, 3, ReturnFromInterrupt},
    {0xFFE00000, 0x00400000, 2, 2, JumpOp<Call::kFarReg>},
    {0xFF000000, 0x02000000, 4, 3, JumpOp<Call::kAbsolute>},
    // 134-143: stack and single-register operations
    {0xFFF00000, 0x00800000, 2, 1, PushOp},
    {0xFFF00000, 0x00900000, 2, 1, PopOp},
    {0xFFF00000, 0x30900000, 2, 1, UnaryOp<Unary::kSwpn>},
    {0xFFF00000, 0x30800000, 2, 1, UnaryOp<Unary::kSwpb>},
    {0xFF000000, 0x32000000, 2, 2, SwapWords},
    {0xFFF00000, 0x30A00000, 2, 1, UnaryOp<Unary::kCbw>},
    {0xFFF00000, 0x30B00000, 2, 1, UnaryOp<Unary::kNot>},
    {0xFFF00000, 0x30F00000, 2, 1, UnaryOp<Unary::kRev>},
    {0xFF000000, 0x33000000, 2, 3, MaskOp<false>},
    {0xFFF00000, 0x30E00000, 4, 4, MaskOp<true>},
    // 144-151: set and clear a bit
    {0xFF000000, 0x09000000, 2, 1, BitReg<true, false>},
    {0xFF000000, 0x0B000000, 2, 1, BitReg<true, true>},
    {0xF1000000, 0xE1000000, 2, 2, BitMem<true, false>},
    {0xF1000000, 0xF1000000, 2, 2, BitMem<true, true>},
    {0xFF000000, 0x08000000, 2, 1, BitReg<false, false>},
    {0xFF000000, 0x0A000000, 2, 1, BitReg<false, true>},
    {0xF1000000, 0xE0000000, 2, 2, BitMem<false, false>},
    {0xF1000000, 0xF0000000, 2, 2, BitMem<false, true>},
    // 152-157: breaks, sleep modes and reset
    {0xFFFF0000, 0x00050000, 2, 1, BreakOp},
    {0xFFFF0000, 0x00070000, 2, 1, BreakOp},
    {0xFFFF0000, 0x00080000, 2, 1, SleepOp<kModeHalt>},
    {0xFFFF0000, 0x000A0000, 2, 1, SleepOp<kModeHold>},
    {0xFFFF0000, 0x000B0000, 2, 1, SleepOp<kModeHoldX>},
    {0xFFFF0000, 0x000F0000, 2, 1, ResetOp},
    // 158: system-call trap; 159: any other word
    {0xFFFF0000, 0x00010000, 2, 1, SysCallOp},
    {0x00000000, 0x00000000, 2, 1, UndefinedOp},
};

// First fit by a linear search, at compile time.
constexpr int SimFirstFit(uint32_t word) {
  for (int row = 0; row < kSimDecodeRows; ++row) {
    if ((word & SimDecodeTable[row].mask) == SimDecodeTable[row].match) return row;
  }
  return kSimRowUndefined;
}
static_assert(SimFirstFit(0x00000000) == kSimRowOfZeroWord);
static_assert(SimFirstFit(0xFFFFFFFF) == kSimRowOfErasedWord);

void CSimCore::SimDecodeInto(SimDecoded& record, uint32_t word) const {
  record.word = word;
  record.key = static_cast<uint8_t>(SimDecodeIndexed(*m_pIndex, word) ^ kSimRowOfZeroWord);
}

namespace {

// Runs the handler of decode row `row`: one case per row, each calling its
// handler directly, so that the compiler inlines them all here.
template <int kRow>
inline __attribute__((always_inline)) void RunRow(CSimCore& s) {
  constexpr SimOpHandler handler = SimDecodeTable[kRow].handler;
  handler(s);
}
#define SIM_ROW(n) \
  case n: RunRow<n>(s); return;
#define SIM_ROWS10(n) \
  SIM_ROW(n) SIM_ROW(n + 1) SIM_ROW(n + 2) SIM_ROW(n + 3) SIM_ROW(n + 4) \
  SIM_ROW(n + 5) SIM_ROW(n + 6) SIM_ROW(n + 7) SIM_ROW(n + 8) SIM_ROW(n + 9)
inline __attribute__((always_inline)) void DispatchRow(CSimCore& s, unsigned row) {
  static_assert(kSimDecodeRows == 160);
  switch (row) {
    SIM_ROWS10(0) SIM_ROWS10(10) SIM_ROWS10(20) SIM_ROWS10(30)
    SIM_ROWS10(40) SIM_ROWS10(50) SIM_ROWS10(60) SIM_ROWS10(70)
    SIM_ROWS10(80) SIM_ROWS10(90) SIM_ROWS10(100) SIM_ROWS10(110)
    SIM_ROWS10(120) SIM_ROWS10(130) SIM_ROWS10(140) SIM_ROWS10(150)
    default: __builtin_unreachable();  // rows come from the table
  }
}
#undef SIM_ROWS10
#undef SIM_ROW

}  // namespace

// The fetch of the instruction at PC, inlined into the step: counts the
// fetch, finds the decoded record of the word in memory (decoding it when
// the word changed) and sets the instruction word, its address, the PC
// after it and its base cycles. An out-of-range fetch reads 0xFFFFFFFF.
// `kOverride`: whether the fetch override may be enabled.
template <bool kOverride>
inline __attribute__((always_inline)) int CSimCore::SimFetch() {
  const uint32_t pc = m_dwPC;
  uint32_t word;
  int row;
  const uint32_t offset = pc - kRomStart;
  if (offset < m_dwRomSize) [[likely]] {
    uint32_t raw;
    std::memcpy(&raw, m_abMem + pc, 4);  // little-endian host
    word = std::rotl(raw, 16);
    if (kOverride && m_wFetchOverrideEnable && m_dwFetchOverrideAddress == pc) [[unlikely]] {
      word = (word & 0xFFFF) | (uint32_t{m_wFetchOverrideWord} << 16);
    }
    // The record decodes a word, not an address: an odd PC sharing the
    // record of the even one below is checked by the same comparison.
    SimDecoded& record = m_pDecoded[offset >> 1];
    if (record.word != word) [[unlikely]]
      SimDecodeInto(record, word);
    row = record.key ^ kSimRowOfZeroWord;
    // The ROM window lies wholly below the end of the counters.
    static_assert(kRomStart + kSimMaxRomSize <= kSimExecCounterCount);
    SimCountFetchInRange(pc);
  } else {
    SimCountFetch(pc);
    SimRaiseException(kExcplOutOfRange, m_Trigger.wBreakOutOfRange, kSimStopOutOfRange);
    word = 0xFFFFFFFF;
    row = kSimRowOfErasedWord;
  }
  m_dwInst = word;
  m_dwInstAddr = pc;
  m_dwPC = (pc + SimDecodeTable[row].length) & m_dwH;
  m_nInstCycles = static_cast<int32_t>(SimDecodeTable[row].cycles);
  return row;
}

// The caller adds the cycles returned to the clock counter.
inline __attribute__((always_inline)) int32_t CSimCore::SimExecuteInline() {
  DispatchRow(*this, SimFetch<true>());
  return m_nInstCycles;
}

int32_t CSimCore::SimExecuteInstruction() {
  const int32_t cycles = SimExecuteInline();
  *m_pClockCounter += static_cast<uint64_t>(cycles);
  return cycles;
}

inline __attribute__((always_inline)) int32_t CSimCore::SimRunStepAfterClock(uint64_t before) {
  m_dwPrevPC = m_dwPC;
  int32_t cycles = 0;
  if (SimAcceptInterrupt()) {
    m_qwSimTime += 3ull * m_dwCyclePeriod;
  } else {
    cycles = SimExecuteInline();
    m_qwSimTime += static_cast<uint64_t>(cycles) * m_dwCyclePeriod;
  }
  SimRunModels(true, before);
  return cycles;
}

int CSimCore::SimStep(bool force) {
  if (m_bInReset || m_wCpuMode == kModeHold) return 0;
  SimSelectClock();
  const uint64_t before = m_qwSimTime;
  switch (m_wCpuMode) {
    case kModeHoldX:
      m_qwSimTime += kSimSleepStepNs;
      SimRunModelsNow(false, before);
      return 1;
    case kModeHalt:
      m_qwSimTime += kSimSleepStepNs;
      SimRunModelsNow(true, before);
      return 1;
    default:
      break;
  }
  if (!force && m_wStopCause != 0) return 0;
  *m_pClockCounter += static_cast<uint64_t>(SimRunStepAfterClock(before));
  return 1;
}

// Whether decode row `row` leaves the PC as the fetch set it and the
// simulated time alone: every row but the branches, calls, returns and jumps
// (108-133) and the breaks, sleep modes, reset, trap and undefined word
// (152-159).
constexpr bool SimRowKeepsPc(int row) { return row < 108 || (row >= 134 && row < 152); }
// The reset row: it starts the simulated time again and ends the passes.
// (Rows are told by number: two different handlers' addresses do not
// compare as a constant in a position-independent build.)
constexpr int kSimResetRow = 157;
static_assert(SimDecodeTable[kSimResetRow].handler == ResetOp);
static_assert(SimDecodeTable[108].handler == BranchConditional<CondForm::kRegReg> &&
              SimDecodeTable[133].handler == JumpOp<Call::kAbsolute> &&
              SimDecodeTable[152].handler == BreakOp);
// Whether decode row `row` works on the registers alone: no memory access,
// so no SFR, data break or odd address; no stop cause, CPU mode or reset.
// Such a row cannot change what ends the quiet passes but the time.
constexpr bool SimRowRegistersOnly(int row) {
  return (row >= 36 && row < 42) || (row >= 66 && row < 114) || (row >= 116 && row < 118) ||
         (row >= 120 && row < 123) || (row >= 136 && row < 142) || row == 144 || row == 145 || row == 148 || row == 149;
}
static_assert(SimDecodeTable[36].handler == MovRegReg &&
              SimDecodeTable[41].handler == MovByteFromRx<true> &&
              SimDecodeTable[66].handler == LogicOp<Logic::kAnd, Fo::kRegReg> &&
              SimDecodeTable[112].handler == BranchOnBit<false, BitSource::kRegImm> &&
              SimDecodeTable[113].handler == BranchOnBit<false, BitSource::kRegReg> &&
              SimDecodeTable[116].handler == BranchOnBit<true, BitSource::kRegImm> &&
              SimDecodeTable[117].handler == BranchOnBit<true, BitSource::kRegReg> &&
              SimDecodeTable[122].handler == Nop &&
              SimDecodeTable[136].handler == UnaryOp<Unary::kSwpn> &&
              SimDecodeTable[141].handler == UnaryOp<Unary::kRev> &&
              SimDecodeTable[144].handler == BitReg<true, false> &&
              SimDecodeTable[145].handler == BitReg<true, true> &&
              SimDecodeTable[148].handler == BitReg<false, false> &&
              SimDecodeTable[149].handler == BitReg<false, true>);
// The rows whose handler reads nothing of the pass but its instruction word
// and the registers, and writes nothing but registers: the PC, the previous
// PC, the instruction's address, its cycles and the simulated time stay in
// locals across them.
constexpr bool SimRowInLocals(int row) { return SimRowKeepsPc(row) && SimRowRegistersOnly(row); }
// An out-of-range fetch raises an exception, which the test after its row
// must see.
static_assert(!SimRowRegistersOnly(kSimRowOfErasedWord));

// Labels of the quiet passes' rows, two digits at a time.
#define SIM_LABELS10(t)                                                                   \
  &&row_##t##0, &&row_##t##1, &&row_##t##2, &&row_##t##3, &&row_##t##4, &&row_##t##5, \
      &&row_##t##6, &&row_##t##7, &&row_##t##8, &&row_##t##9,
#define SIM_QUIET_ROW(n)                 \
  row_##n : SIM_QUIET_ENTER(n);          \
  RunRow<n>(*this);                      \
  SIM_QUIET_NEXT(n);
#define SIM_QUIET_ROWS10(t)                                                                \
  SIM_QUIET_ROW(t##0) SIM_QUIET_ROW(t##1) SIM_QUIET_ROW(t##2) SIM_QUIET_ROW(t##3)       \
  SIM_QUIET_ROW(t##4) SIM_QUIET_ROW(t##5) SIM_QUIET_ROW(t##6) SIM_QUIET_ROW(t##7)       \
  SIM_QUIET_ROW(t##8) SIM_QUIET_ROW(t##9)

// Flattened, and threaded: every row's handler is inlined with its own copy
// of the pass's end and of the next fetch and dispatch, so that each row's
// jump to the next has its own prediction. Aligned to a cache line, with its
// rows on 32-byte bounds (the file's options), so that where the linker puts
// it does not move the rows across cache lines: the rate changed by some 3%
// with the code placed before it.
__attribute__((flatten, aligned(64))) void CSimCore::SimRunQuietPasses(
    unsigned& passes, unsigned maxPasses, const std::atomic<int>& waiters, uint64_t& cycles) {
  // Nothing of the step but the instruction can happen until an instruction
  // changes something the step tests (an SFR or the console state, which
  // marks the models dirty; a stop cause; the CPU mode) or the simulated
  // time reaches the next timer event or the slice's end. The clock stays
  // as selected, since only an SFR write can change it, and so do the
  // memory map and the ROM size, which only a reset changes.
  static constexpr const void* kRows[kSimDecodeRows] = {
      SIM_LABELS10() SIM_LABELS10(1) SIM_LABELS10(2) SIM_LABELS10(3) SIM_LABELS10(4)
      SIM_LABELS10(5) SIM_LABELS10(6) SIM_LABELS10(7) SIM_LABELS10(8) SIM_LABELS10(9)
      SIM_LABELS10(10) SIM_LABELS10(11) SIM_LABELS10(12) SIM_LABELS10(13) SIM_LABELS10(14)
      SIM_LABELS10(15)};
  const uint64_t period = m_dwCyclePeriod;
  const uint64_t slice_over = m_qwTickMark + static_cast<uint64_t>(kSimSliceNs) + 1;
  const uint64_t stretch_end = std::min(m_qwModelsDue, slice_over);
  const uint8_t* const mem = m_abMem;
  SimDecoded* const records = m_pDecoded.get();
  const uint32_t rom_size = m_dwRomSize;
  const uint32_t h = m_dwH;
  // The part of the ROM window whose addresses the address mask leaves as
  // they are: a PC there needs no masking, so the PC after an instruction is
  // masked only when its fetch falls outside (all of the window with a mask
  // of low bits that covers it; none with any other mask).
  uint32_t fast_rom = 0;
  if ((h & (h + 1)) == 0 && h >= kRomStart) fast_rom = std::min(rom_size, h - kRomStart + 1);
  unsigned left = maxPasses - passes;  // at least 1
  // Only a reset changes the simulated time but the passes, and a reset
  // ends them, so the time is the stretch's start plus the cycles run, and
  // the stretch's end is a number of cycles (out of reach while the clock
  // stands), which the passes count down.
  const uint64_t start = m_qwSimTime;
  int64_t budget = INT64_MAX;
  if (start >= stretch_end) {
    budget = 0;
  } else if (period != 0) {
    budget = static_cast<int64_t>(
        std::min<uint64_t>((stretch_end - start + period - 1) / period, INT64_MAX));
  }
  const int64_t budget_at_start = budget;
#define SIM_QUIET_RUN() static_cast<uint64_t>(budget_at_start - budget)  // cycles run here
  // The pass's state in registers: its PC and its word; its cycles are its
  // row's. Each row that may read or change them in the core gets them
  // written there first, and the time with them.
  uint32_t pc = m_dwPC;
  uint32_t word = 0;
  uint64_t before = start;  // the time at the start of the last pass

// The fetch at `pc`, in the window part that needs no mask, of a word
// decoded before: counts it and jumps to its row. Anything else is taken
// by the fetch's slow path, once for all rows.
#define SIM_QUIET_FETCH()                                    \
  do {                                                       \
    const uint32_t offset = pc - kRomStart;                  \
    if (offset >= fast_rom) [[unlikely]]                     \
      goto fetch_slow;                                       \
    uint32_t raw;                                            \
    std::memcpy(&raw, mem + pc, 4); /* little-endian host */ \
    word = std::rotl(raw, 16);                               \
    const SimDecoded& record = records[offset >> 1];         \
    if (record.word != word) [[unlikely]]                    \
      goto fetch_decode;                                     \
    SimCountFetchInRange(pc);                                \
    goto* kRows[record.key ^ kSimRowOfZeroWord];             \
  } while (0)

// The PC after the instruction of row `n` at `pc`: every word of a row has
// the row's length, so the next fetch need not wait for the record's.
#define SIM_QUIET_AFTER(n) ((pc + static_cast<uint32_t>(SimDecodeTable[n].length)) & h)
// The same while it stays in the part of the window that needs no mask; the
// fetch masks it when it does not.
#define SIM_QUIET_AFTER_UNMASKED(n) (pc + static_cast<uint32_t>(SimDecodeTable[n].length))
#define SIM_QUIET_CYCLES(n) static_cast<int32_t>(SimDecodeTable[n].cycles)

// A row's start: the word for its handler; unless it keeps to the registers
// and the PC, the PC, the instruction's address and cycles, which a jump
// reads; and unless it keeps to the registers, the previous PC and the time.
#define SIM_QUIET_ENTER(n)                            \
  do {                                                \
    m_dwInst = word;                                  \
    if constexpr (!SimRowInLocals(n)) {               \
      m_dwInstAddr = pc;                              \
      m_dwPC = SIM_QUIET_AFTER(n);                    \
      m_nInstCycles = SIM_QUIET_CYCLES(n);            \
    }                                                 \
    if constexpr (!SimRowRegistersOnly(n)) {          \
      m_dwPrevPC = pc;                                \
      m_qwSimTime = start + SIM_QUIET_RUN() * period; \
    }                                                 \
  } while (0)

// The end of a pass of row `n`, and the next pass's fetch and dispatch.
// Only a row that may touch memory or stop the core is followed by the test
// of the core's state; the waiters are looked at after every row that may
// jump, or touches memory, so at least once a loop.
#define SIM_QUIET_NEXT(n)                                                                          \
  do {                                                                                             \
    constexpr bool kRegistersOnly = SimRowRegistersOnly(n);                                        \
    constexpr bool kInLocals = SimRowInLocals(n);                                                  \
    const int32_t c = kInLocals ? SIM_QUIET_CYCLES(n) : m_nInstCycles;                             \
    if constexpr ((n) == kSimResetRow) {                                                           \
      /* the reset starts the time again, and ends the passes */                                   \
      before = start + SIM_QUIET_RUN() * period;                                                   \
      budget -= c;                                                                                 \
      m_qwSimTime += static_cast<uint64_t>(c) * period;                                            \
      --left;                                                                                      \
      goto done;                                                                                   \
    }                                                                                              \
    budget -= c;                                                                                   \
    --left;                                                                                        \
    if (__builtin_expect((!kRegistersOnly && (m_bModelsDirty | m_wStopCause | m_wCpuMode) != 0) || \
                             budget <= 0 || left == 0 ||                                           \
                             (!kInLocals && waiters.load(std::memory_order_relaxed) != 0),         \
                         0)) {                                                                     \
      if constexpr (kInLocals) {                                                                   \
        m_dwInstAddr = pc;                                                                         \
        m_dwPC = SIM_QUIET_AFTER(n);                                                               \
        m_nInstCycles = SIM_QUIET_CYCLES(n);                                                       \
      }                                                                                            \
      if constexpr (kRegistersOnly) m_dwPrevPC = pc;                                               \
      m_qwSimTime = start + SIM_QUIET_RUN() * period;                                              \
      before = m_qwSimTime - static_cast<uint64_t>(c) * period;                                    \
      goto done;                                                                                   \
    }                                                                                              \
    pc = SimRowKeepsPc(n) ? SIM_QUIET_AFTER_UNMASKED(n) : m_dwPC;                                  \
    SIM_QUIET_FETCH();                                                                             \
  } while (0)

  // clang-format off
  SIM_QUIET_FETCH();
  SIM_QUIET_ROWS10() SIM_QUIET_ROWS10(1) SIM_QUIET_ROWS10(2) SIM_QUIET_ROWS10(3)
  SIM_QUIET_ROWS10(4) SIM_QUIET_ROWS10(5) SIM_QUIET_ROWS10(6) SIM_QUIET_ROWS10(7)
  SIM_QUIET_ROWS10(8) SIM_QUIET_ROWS10(9) SIM_QUIET_ROWS10(10) SIM_QUIET_ROWS10(11)
  SIM_QUIET_ROWS10(12) SIM_QUIET_ROWS10(13) SIM_QUIET_ROWS10(14) SIM_QUIET_ROWS10(15)
  // clang-format on

// The fetch's slow path: a PC that may need the mask, out of the ROM window
// (which reads 0xFFFFFFFF), or a word not decoded before.
fetch_slow:
  pc &= h;
  if (pc - kRomStart >= rom_size) {
    SimCountFetch(pc);
    SimRaiseException(kExcplOutOfRange, m_Trigger.wBreakOutOfRange, kSimStopOutOfRange);
    word = 0xFFFFFFFF;
    goto* kRows[kSimRowOfErasedWord];
  }
  {
    uint32_t raw;
    std::memcpy(&raw, mem + pc, 4);  // little-endian host
    word = std::rotl(raw, 16);
  }
fetch_decode: {
  SimDecoded& record = records[(pc - kRomStart) >> 1];
  if (record.word != word) SimDecodeInto(record, word);
  SimCountFetchInRange(pc);
  goto* kRows[record.key ^ kSimRowOfZeroWord];
}
#undef SIM_QUIET_NEXT
#undef SIM_QUIET_ENTER
#undef SIM_QUIET_CYCLES
#undef SIM_QUIET_AFTER_UNMASKED
#undef SIM_QUIET_AFTER
#undef SIM_QUIET_FETCH
done:
  passes = maxPasses - left;
  cycles += SIM_QUIET_RUN();
#undef SIM_QUIET_RUN
  SimRunModels(true, before);  // the last pass's models, as its step runs them
}
#undef SIM_QUIET_ROWS10
#undef SIM_QUIET_ROW
#undef SIM_LABELS10

// Flattened: every handler is inlined into its case of the dispatch.
__attribute__((flatten)) unsigned CSimCore::SimRunPasses(unsigned maxPasses,
                                                         const std::atomic<int>& waiters,
                                                         bool& sliceEnd) {
  sliceEnd = false;
  unsigned passes = 0;
  uint64_t cycles = 0;  // added to the clock counter once, at the end
  while (passes < maxPasses) {
    if (m_wCpuMode == kModeRun) {
      if (m_bInReset || m_wStopCause != 0) break;
      // SimStep's RUN path, without its tests of what cannot hold here.
      SimSelectClock();
      // The quiet passes pay for their start only over a stretch: not for a
      // last pass, nor for the single passes run while somebody waits.
      if (m_wPendingLevel == 0 && !m_bModelsDirty && !m_wFetchOverrideEnable &&
          maxPasses - passes > 1 && waiters.load(std::memory_order_relaxed) == 0) {
        SimRunQuietPasses(passes, maxPasses, waiters, cycles);
      } else {
        cycles += static_cast<uint64_t>(SimRunStepAfterClock(m_qwSimTime));
        ++passes;
      }
    } else {
      if (!SimCanRun()) break;
      SimStep(false);
      ++passes;
    }
    if (static_cast<int64_t>(m_qwSimTime - m_qwTickMark) > kSimSliceNs) {
      sliceEnd = true;
      break;
    }
    if (waiters.load(std::memory_order_relaxed) != 0) break;
  }
  *m_pClockCounter += cycles;
  return passes;
}
