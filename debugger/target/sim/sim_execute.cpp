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

// The decode rows: rows 0-107 and 112-157 take the encoding of the opcode
// row they name, 108-111 each merge the sixteen conditions of a branch form,
// 158-159 are the simulator's own; the cycles are the row's base charge.
constexpr SimRowSource kSimRowSources[] = {
    // 0-11: direct and immediate-to-memory moves
    {SimOpcode("MOV.B", "m,#p"), 2, MovImmToMem<false, D::kM>},
    {SimOpcode("MOV", "m,#l"), 2, MovImmToMem<true, D::kM>},
    {SimOpcode("MOV.B", "o,#p"), 2, MovImmToMem<false, D::kO>},
    {SimOpcode("MOV", "o,#l"), 2, MovImmToMem<true, D::kO>},
    {SimOpcode("MOV.B", "u,m"), 1, MovLoadDirect<false, D::kM>},
    {SimOpcode("MOV", "u,m"), 1, MovLoadDirect<true, D::kM>},
    {SimOpcode("MOV.B", "u,o"), 1, MovLoadDirect<false, D::kO>},
    {SimOpcode("MOV", "u,o"), 1, MovLoadDirect<true, D::kO>},
    {SimOpcode("MOV.B", "m,u"), 1, MovStoreDirect<false, D::kM>},
    {SimOpcode("MOV", "m,u"), 1, MovStoreDirect<true, D::kM>},
    {SimOpcode("MOV.B", "o,u"), 1, MovStoreDirect<false, D::kO>},
    {SimOpcode("MOV", "o,u"), 1, MovStoreDirect<true, D::kO>},
    // 12-23: indirect moves
    {SimOpcode("MOV.B", "v,(s)"), 2, MovIndirect<false, true, St::kNone, false, Fa::kNear>},
    {SimOpcode("MOV", "v,(s)"), 2, MovIndirect<true, true, St::kNone, false, Fa::kNear>},
    {SimOpcode("MOV.B", "v,(s++)"), 2,
     MovIndirect<false, true, St::kPostIncrement, false, Fa::kNear>},
    {SimOpcode("MOV", "v,(s++)"), 2, MovIndirect<true, true, St::kPostIncrement, false, Fa::kNear>},
    {SimOpcode("MOV.B", "v,(--s)"), 2,
     MovIndirect<false, true, St::kPreDecrement, false, Fa::kNear>},
    {SimOpcode("MOV", "v,(--s)"), 2, MovIndirect<true, true, St::kPreDecrement, false, Fa::kNear>},
    {SimOpcode("MOV.B", "(s),v"), 2, MovIndirect<false, false, St::kNone, false, Fa::kNear>},
    {SimOpcode("MOV", "(s),v"), 2, MovIndirect<true, false, St::kNone, false, Fa::kNear>},
    {SimOpcode("MOV.B", "(s++),v"), 2,
     MovIndirect<false, false, St::kPostIncrement, false, Fa::kNear>},
    {SimOpcode("MOV", "(s++),v"), 2,
     MovIndirect<true, false, St::kPostIncrement, false, Fa::kNear>},
    {SimOpcode("MOV.B", "(--s),v"), 2,
     MovIndirect<false, false, St::kPreDecrement, false, Fa::kNear>},
    {SimOpcode("MOV", "(--s),v"), 2, MovIndirect<true, false, St::kPreDecrement, false, Fa::kNear>},
    // 24-35: indirect moves with a displacement
    {SimOpcode("MOV.B", "v,(s,n)"), 3, MovIndirect<false, true, St::kNone, true, Fa::kNear>},
    {SimOpcode("MOV", "v,(s,n)"), 3, MovIndirect<true, true, St::kNone, true, Fa::kNear>},
    {SimOpcode("MOV.B", "v,(s++,n)"), 3,
     MovIndirect<false, true, St::kPostIncrement, true, Fa::kNear>},
    {SimOpcode("MOV", "v,(s++,n)"), 3,
     MovIndirect<true, true, St::kPostIncrement, true, Fa::kNear>},
    {SimOpcode("MOV.B", "v,(--s,n)"), 3,
     MovIndirect<false, true, St::kPreDecrement, true, Fa::kNear>},
    {SimOpcode("MOV", "v,(--s,n)"), 3, MovIndirect<true, true, St::kPreDecrement, true, Fa::kNear>},
    {SimOpcode("MOV.B", "(s,n),v"), 3, MovIndirect<false, false, St::kNone, true, Fa::kNear>},
    {SimOpcode("MOV", "(s,n),v"), 3, MovIndirect<true, false, St::kNone, true, Fa::kNear>},
    {SimOpcode("MOV.B", "(s++,n),v"), 3,
     MovIndirect<false, false, St::kPostIncrement, true, Fa::kNear>},
    {SimOpcode("MOV", "(s++,n),v"), 3,
     MovIndirect<true, false, St::kPostIncrement, true, Fa::kNear>},
    {SimOpcode("MOV.B", "(--s,n),v"), 3,
     MovIndirect<false, false, St::kPreDecrement, true, Fa::kNear>},
    {SimOpcode("MOV", "(--s,n),v"), 3,
     MovIndirect<true, false, St::kPreDecrement, true, Fa::kNear>},
    // 36-41: register and immediate moves
    {SimOpcode("MOV", "t,s"), 1, MovRegReg},
    {SimOpcode("MOV", "RX,#k"), 1, MovRxImm},
    {SimOpcode("MOV", "u,#k"), 1, MovRegImm8},
    {SimOpcode("MOV", "t,#l"), 2, MovRegImm16},
    {SimOpcode("MOV.B", "t,RXL"), 1, MovByteFromRx<false>},
    {SimOpcode("MOV.B", "t,RXH"), 1, MovByteFromRx<true>},
    // 42-53: far indirect moves through R8
    {SimOpcode("MOVF.B", "v,(s)"), 2, MovIndirect<false, true, St::kNone, false, Fa::kR8>},
    {SimOpcode("MOVF", "v,(s)"), 2, MovIndirect<true, true, St::kNone, false, Fa::kR8>},
    {SimOpcode("MOVF.B", "v,(s++)"), 2,
     MovIndirect<false, true, St::kPostIncrement, false, Fa::kR8>},
    {SimOpcode("MOVF", "v,(s++)"), 2, MovIndirect<true, true, St::kPostIncrement, false, Fa::kR8>},
    {SimOpcode("MOVF.B", "v,(--s)"), 2,
     MovIndirect<false, true, St::kPreDecrement, false, Fa::kR8>},
    {SimOpcode("MOVF", "v,(--s)"), 2, MovIndirect<true, true, St::kPreDecrement, false, Fa::kR8>},
    {SimOpcode("MOVF.B", "(s),v"), 2, MovIndirect<false, false, St::kNone, false, Fa::kR8>},
    {SimOpcode("MOVF", "(s),v"), 2, MovIndirect<true, false, St::kNone, false, Fa::kR8>},
    {SimOpcode("MOVF.B", "(s++),v"), 2,
     MovIndirect<false, false, St::kPostIncrement, false, Fa::kR8>},
    {SimOpcode("MOVF", "(s++),v"), 2, MovIndirect<true, false, St::kPostIncrement, false, Fa::kR8>},
    {SimOpcode("MOVF.B", "(--s),v"), 2,
     MovIndirect<false, false, St::kPreDecrement, false, Fa::kR8>},
    {SimOpcode("MOVF", "(--s),v"), 2, MovIndirect<true, false, St::kPreDecrement, false, Fa::kR8>},
    // 54-65: far indirect moves through a base register, with a displacement
    {SimOpcode("MOVF.B", "v,(b,s,n)"), 3, MovIndirect<false, true, St::kNone, true, Fa::kBase>},
    {SimOpcode("MOVF", "v,(b,s,n)"), 3, MovIndirect<true, true, St::kNone, true, Fa::kBase>},
    {SimOpcode("MOVF.B", "v,(b,s++,n)"), 3,
     MovIndirect<false, true, St::kPostIncrement, true, Fa::kBase>},
    {SimOpcode("MOVF", "v,(b,s++,n)"), 3,
     MovIndirect<true, true, St::kPostIncrement, true, Fa::kBase>},
    {SimOpcode("MOVF.B", "v,(b,--s,n)"), 3,
     MovIndirect<false, true, St::kPreDecrement, true, Fa::kBase>},
    {SimOpcode("MOVF", "v,(b,--s,n)"), 3,
     MovIndirect<true, true, St::kPreDecrement, true, Fa::kBase>},
    {SimOpcode("MOVF.B", "(b,s,n),v"), 3, MovIndirect<false, false, St::kNone, true, Fa::kBase>},
    {SimOpcode("MOVF", "(b,s,n),v"), 3, MovIndirect<true, false, St::kNone, true, Fa::kBase>},
    {SimOpcode("MOVF.B", "(b,s++,n),v"), 3,
     MovIndirect<false, false, St::kPostIncrement, true, Fa::kBase>},
    {SimOpcode("MOVF", "(b,s++,n),v"), 3,
     MovIndirect<true, false, St::kPostIncrement, true, Fa::kBase>},
    {SimOpcode("MOVF.B", "(b,--s,n),v"), 3,
     MovIndirect<false, false, St::kPreDecrement, true, Fa::kBase>},
    {SimOpcode("MOVF", "(b,--s,n),v"), 3,
     MovIndirect<true, false, St::kPreDecrement, true, Fa::kBase>},
    // 66-74: logic
    {SimOpcode("AND", "t,s"), 1, LogicOp<Logic::kAnd, Fo::kRegReg>},
    {SimOpcode("AND", "RX,#k"), 1, LogicOp<Logic::kAnd, Fo::kRxImm8>},
    {SimOpcode("AND", "t,#l"), 2, LogicOp<Logic::kAnd, Fo::kRegImm16>},
    {SimOpcode("OR", "t,s"), 1, LogicOp<Logic::kOr, Fo::kRegReg>},
    {SimOpcode("OR", "RX,#k"), 1, LogicOp<Logic::kOr, Fo::kRxImm8>},
    {SimOpcode("OR", "t,#l"), 2, LogicOp<Logic::kOr, Fo::kRegImm16>},
    {SimOpcode("XOR", "t,s"), 1, LogicOp<Logic::kXor, Fo::kRegReg>},
    {SimOpcode("XOR", "RX,#k"), 1, LogicOp<Logic::kXor, Fo::kRxImm8>},
    {SimOpcode("XOR", "t,#l"), 2, LogicOp<Logic::kXor, Fo::kRegImm16>},
    // 75-84: shifts and rotates
    {SimOpcode("RRC", "t,s"), 1, ShiftOp<Shift::kRrc, true>},
    {SimOpcode("RRC", "t,#j"), 1, ShiftOp<Shift::kRrc, false>},
    {SimOpcode("RLC", "t,s"), 1, ShiftOp<Shift::kRlc, true>},
    {SimOpcode("RLC", "t,#j"), 1, ShiftOp<Shift::kRlc, false>},
    {SimOpcode("SHR", "t,s"), 1, ShiftOp<Shift::kShr, true>},
    {SimOpcode("SHR", "t,#j"), 1, ShiftOp<Shift::kShr, false>},
    {SimOpcode("SHL", "t,s"), 1, ShiftOp<Shift::kShl, true>},
    {SimOpcode("SHL", "t,#j"), 1, ShiftOp<Shift::kShl, false>},
    {SimOpcode("ASR", "t,s"), 1, ShiftOp<Shift::kAsr, true>},
    {SimOpcode("ASR", "t,#j"), 1, ShiftOp<Shift::kAsr, false>},
    // 85-100: addition and subtraction
    {SimOpcode("ADD", "t,s"), 1, ArithOp<Arith::kAdd, Fo::kRegReg>},
    {SimOpcode("ADD", "t,#j"), 1, ArithOp<Arith::kAdd, Fo::kRegImm4>},
    {SimOpcode("ADD", "RX,#k"), 1, ArithOp<Arith::kAdd, Fo::kRxImm8>},
    {SimOpcode("ADD", "t,#l"), 2, ArithOp<Arith::kAdd, Fo::kRegImm16>},
    {SimOpcode("ADC", "t,s"), 1, ArithOp<Arith::kAdc, Fo::kRegReg>},
    {SimOpcode("ADC", "t,#j"), 1, ArithOp<Arith::kAdc, Fo::kRegImm4>},
    {SimOpcode("ADC", "RX,#k"), 1, ArithOp<Arith::kAdc, Fo::kRxImm8>},
    {SimOpcode("ADC", "t,#l"), 2, ArithOp<Arith::kAdc, Fo::kRegImm16>},
    {SimOpcode("SUB", "t,s"), 1, ArithOp<Arith::kSub, Fo::kRegReg>},
    {SimOpcode("SUB", "t,#j"), 1, ArithOp<Arith::kSub, Fo::kRegImm4>},
    {SimOpcode("SUB", "RX,#k"), 1, ArithOp<Arith::kSub, Fo::kRxImm8>},
    {SimOpcode("SUB", "t,#l"), 2, ArithOp<Arith::kSub, Fo::kRegImm16>},
    {SimOpcode("SBC", "t,s"), 1, ArithOp<Arith::kSbc, Fo::kRegReg>},
    {SimOpcode("SBC", "t,#j"), 1, ArithOp<Arith::kSbc, Fo::kRegImm4>},
    {SimOpcode("SBC", "RX,#k"), 1, ArithOp<Arith::kSbc, Fo::kRxImm8>},
    {SimOpcode("SBC", "t,#l"), 2, ArithOp<Arith::kSbc, Fo::kRegImm16>},
    // 101-107: increment, decrement, multiply and divide
    {SimOpcode("INC", "t,#i"), 1, IncDec<true>},
    {SimOpcode("DEC", "t,#i"), 1, IncDec<false>},
    {SimOpcode("DIV", ""), 18, DivUnsigned<false>},
    {SimOpcode("SDIV", ""), 19, DivSigned<false>},
    {SimOpcode("MUL", ""), 18, MulUnsigned},
    {SimOpcode("DIVLH", ""), 18, DivUnsigned<true>},
    {SimOpcode("SDIVLH", ""), 19, DivSigned<true>},
    // 108-111: conditional branches of all sixteen conditions
    {SimAllConditions("t,s,g"), 2, BranchConditional<CondForm::kRegReg>},
    {SimAllConditions("u,#k,g"), 2, BranchConditional<CondForm::kRegImm8>},
    {SimAllConditions("RX,#l,d"), 3, BranchConditional<CondForm::kRxImm16>},
    {SimAllConditions("f"), 2, BranchConditional<CondForm::kPlain>},
    // 112-119: branch on a bit
    {SimOpcode("BN", "t,#j,g"), 2, BranchOnBit<false, BitSource::kRegImm>},
    {SimOpcode("BN", "t,s,g"), 2, BranchOnBit<false, BitSource::kRegReg>},
    {SimOpcode("BN", "m,#q,g"), 3, BranchOnBit<false, BitSource::kMemM>},
    {SimOpcode("BN", "o,#q,g"), 3, BranchOnBit<false, BitSource::kMemO>},
    {SimOpcode("BP", "t,#j,g"), 2, BranchOnBit<true, BitSource::kRegImm>},
    {SimOpcode("BP", "t,s,g"), 2, BranchOnBit<true, BitSource::kRegReg>},
    {SimOpcode("BP", "m,#q,g"), 3, BranchOnBit<true, BitSource::kMemM>},
    {SimOpcode("BP", "o,#q,g"), 3, BranchOnBit<true, BitSource::kMemO>},
    // 120-133: branches, calls, returns and jumps
    {SimOpcode("BR", "t"), 2, BranchAlways<true>},
    {SimOpcode("BR", "e"), 2, BranchAlways<false>},
    {SimOpcode("NOP", ""), 1, Nop},
    {SimOpcode("CALLR", "t"), 4, CallOp<Call::kRelReg, false>},
    {SimOpcode("CALLR", "e"), 4, CallOp<Call::kRelImm, false>},
    {SimOpcode("CALL", "c,t"), 4, CallOp<Call::kFarReg, false>},
    {SimOpcode("CALLF", "a"), 4, CallOp<Call::kAbsolute, false>},
    {SimOpcode("ICALLR", "t"), 4, CallOp<Call::kRelReg, true>},
    {SimOpcode("ICALL", "c,t"), 4, CallOp<Call::kFarReg, true>},
    {SimOpcode("ICALLF", "a"), 4, CallOp<Call::kAbsolute, true>},
    {SimOpcode("RET", ""), 3, Return},
    {SimOpcode("IRET", ""), 3, ReturnFromInterrupt},
    {SimOpcode("JMP", "c,t"), 2, JumpOp<Call::kFarReg>},
    {SimOpcode("JMPF", "a"), 3, JumpOp<Call::kAbsolute>},
    // 134-143: stack and single-register operations
    {SimOpcode("PUSH", "t"), 1, PushOp},
    {SimOpcode("POP", "t"), 1, PopOp},
    {SimOpcode("SWPN", "t"), 1, UnaryOp<Unary::kSwpn>},
    {SimOpcode("SWPB", "t"), 1, UnaryOp<Unary::kSwpb>},
    {SimOpcode("SWPW", "t,s"), 2, SwapWords},
    {SimOpcode("CBW", "t"), 1, UnaryOp<Unary::kCbw>},
    {SimOpcode("NOT", "t"), 1, UnaryOp<Unary::kNot>},
    {SimOpcode("REV", "t"), 1, UnaryOp<Unary::kRev>},
    {SimOpcode("MASK", "t,s"), 3, MaskOp<false>},
    {SimOpcode("MASK", "t,#l"), 4, MaskOp<true>},
    // 144-151: set and clear a bit
    {SimOpcode("SET1", "t,#j"), 1, BitReg<true, false>},
    {SimOpcode("SET1", "t,s"), 1, BitReg<true, true>},
    {SimOpcode("SET1", "m,#h"), 2, BitMem<true, false>},
    {SimOpcode("SET1", "o,#h"), 2, BitMem<true, true>},
    {SimOpcode("CLR1", "t,#j"), 1, BitReg<false, false>},
    {SimOpcode("CLR1", "t,s"), 1, BitReg<false, true>},
    {SimOpcode("CLR1", "m,#h"), 2, BitMem<false, false>},
    {SimOpcode("CLR1", "o,#h"), 2, BitMem<false, true>},
    // 152-157: breaks, sleep modes and reset
    {SimOpcode("BRK", ""), 1, BreakOp},
    {SimOpcode("BRK2", ""), 1, BreakOp},
    {SimOpcode("HALT", ""), 1, SleepOp<kModeHalt>},
    {SimOpcode("HOLD", ""), 1, SleepOp<kModeHold>},
    {SimOpcode("HOLDX", ""), 1, SleepOp<kModeHoldX>},
    {SimOpcode("RESET", ""), 1, ResetOp},
    // 158: system-call trap; 159: any other word
    {SimOwnRow(0xFFFF0000, 0x00010000, 2), 1, SysCallOp},
    {SimOwnRow(0x00000000, 0x00000000, 2), 1, UndefinedOp},
};
static_assert(std::size(kSimRowSources) == kSimDecodeRows);

constexpr SimDecodeTables<kSimDecodeRows> kSimTables = BuildSimDecodeTables(kSimRowSources);
static_assert(kSimTables.first_own_row == kSimRowSysCall);

constexpr std::array<SimDecodeRow, kSimDecodeRows> SimDecodeTable = kSimTables.rows;
constexpr std::array<uint8_t, isa::kOpcodeRowCount> SimRowOfOpcodeRow = kSimTables.row_of_opcode;

namespace {
constexpr std::array<int16_t, kSimDecodeRows> kSimOpcodeRowOf = kSimTables.opcode_row_of;
}  // namespace

int SimOpcodeRowOf(int decodeRow) {
  if (decodeRow < 0 || decodeRow >= kSimDecodeRows) return -1;
  return kSimOpcodeRowOf[static_cast<size_t>(decodeRow)];
}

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

// The rows that the threaded passes tell by number (sim_decode_table.h).
static_assert(SimDecodeTable[kSimResetRow].handler == ResetOp);
static_assert(SimDecodeTable[108].handler == BranchConditional<CondForm::kRegReg> &&
              SimDecodeTable[133].handler == JumpOp<Call::kAbsolute> &&
              SimDecodeTable[152].handler == BreakOp);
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
