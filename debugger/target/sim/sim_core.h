// The simulated Qentra core: registers, PSW, memory image, decode and the
// execution of one instruction, and the simulation step around it. Nothing
// here locks or starts threads; the simulator back end (io_y.h) owns the lock
// and calls in under it.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "debugger/core/settings/chip_record.h"
#include "debugger/target/erased_image.h"
#include "debugger/target/sim/sim_decode_table.h"
#include "debugger/target/sim/sim_sfr.h"

// PSW (R14) bits.
inline constexpr uint16_t kPswZ8 = 0x0001;
inline constexpr uint16_t kPswZ16 = 0x0002;
inline constexpr uint16_t kPswCY = 0x0004;
inline constexpr uint16_t kPswHC = 0x0008;
inline constexpr uint16_t kPswOV = 0x0010;
inline constexpr uint16_t kPswPT = 0x0020;
inline constexpr uint16_t kPswS = 0x0040;
inline constexpr uint16_t kPswIE = 0x0080;
inline constexpr uint16_t kPswIL = 0x0700;
inline constexpr uint16_t kPswWS = 0x0800;
inline constexpr uint16_t kPswN = 0xF000;

inline constexpr int kRegPsw = 14;
inline constexpr int kRegSp = 15;

// CPU modes.
enum SimCpuMode : uint16_t { kModeRun = 0, kModeHalt = 1, kModeHold = 2, kModeHoldX = 3 };

// Stop-cause bits (word 1 of the status block).
inline constexpr uint16_t kSimStopRequest = 0x01;
inline constexpr uint16_t kSimStopSoftwareBreak = 0x02;
inline constexpr uint16_t kSimStopHardwareBreak = 0x04;
inline constexpr uint16_t kSimStopOutOfRange = 0x10;
inline constexpr uint16_t kSimStopUndefined = 0x20;
inline constexpr uint16_t kSimStopOddAddress = 0x40;

inline constexpr uint32_t kSimImageSize = 0x200000;      // 2 MB memory image
inline constexpr uint32_t kSimXWindowSize = 0x10000;     // external-memory window
inline constexpr uint32_t kSimFlashLogSize = 992;        // 1 KB pages of the ROM window
inline constexpr uint32_t kSimMaxRomSize = kSimFlashLogSize * 1024;
inline constexpr uint32_t kSimTraceRingSize = 128;
inline constexpr int64_t kSimSliceNs = 10'000'000;       // simulated time per pacing tick
inline constexpr uint64_t kSimSleepStepNs = 1'000'000;   // one HALT or HOLDX pass
inline constexpr int kSimInterruptSources = 18;          // 16 and 17 have no request bit
inline constexpr uint16_t kSimNonMaskableLevel = 8;      // taken as level 7, even with IE clear
inline constexpr uint64_t kSimNeverDue = UINT64_MAX;

// Trace-word kinds (bits 31-28 of a trace word).
inline constexpr uint32_t kTraceDirect = 0;     // new PC, target given in the instruction
inline constexpr uint32_t kTraceBranch = 2;     // address of a taken conditional branch
inline constexpr uint32_t kTraceIndirect = 4;   // new PC, target from a register or the stack
inline constexpr uint32_t kTraceVector = 6;     // interrupt vector taken
inline constexpr uint32_t kTraceInterrupted = 7;  // address of the interrupted instruction
// Trace count word: the ring index below the depth bit, and the wrap bits.
inline constexpr uint16_t kTraceCountWrapped = 0x4000;  // toggles at every wrap
inline constexpr uint16_t kTraceCountWrappedTwice = 0x8000;  // set at the second wrap, stays
// The ring depth of a chip record's trace depth: a power of two from 1 to
// the ring's size, else 0, which records nothing.
constexpr uint32_t SimUsableTraceDepth(uint32_t depth) {
  return (depth >= 1 && depth <= kSimTraceRingSize && (depth & (depth - 1)) == 0) ? depth : 0;
}

// Access kinds of a data-break entry.
enum SimAccessKind : uint16_t {
  kAccessDisable = 0,
  kAccessRead = 1,
  kAccessWrite = 2,
  kAccessReadWrite = 3,
  kAccessDmaRead = 4,
  kAccessDmaWrite = 5,
  kAccessDmaReadWrite = 6,
};

// The trigger block that IoSetTrigger builds: two data-break entries and the
// break-on-exception flags.
struct SimBreakEntry {
  uint32_t dwAddress;
  uint16_t wKind;
  uint16_t wData;
  uint16_t wMask;
  uint16_t wSpare;
};
struct SimTriggerBlock {
  SimBreakEntry aEntry[2];
  uint16_t wEnable;
  uint16_t wBreakOutOfRange;
  uint16_t wBreakOddAddress;
  uint16_t wBreakUndefined;
  uint16_t wWait;
  uint16_t wSpare;
};
static_assert(sizeof(SimTriggerBlock) == 36);

// One instruction word decoded: the word it was decoded from (the first
// 16-bit word in bits 31-16) and its decode row, kept as the row's key (the
// row XOR the row of the word 0), so that a record nobody wrote, all zeros,
// is the true decode of the word 0 and a fetch checks the word alone. A
// fetch uses the record of its address only while the word in memory is
// still the one decoded, so every change of code memory, by the program,
// the debugger, flash programming or an erase, has its new instruction
// decoded at its next fetch. The length and cycles are the row's.
struct SimDecoded {
  uint32_t word;
  uint8_t key;
  uint8_t spare[3];
};
static_assert(sizeof(SimDecoded) == 8);

class CSimCore {
 public:
  // `chip` is the record the core uses until the first reset; it must outlive
  // the core (records live in the chip table for the whole run).
  explicit CSimCore(const ChipRecord* chip);
  CSimCore(const CSimCore&) = delete;
  CSimCore& operator=(const CSimCore&) = delete;

  // ---- Operations ----
  // One simulation step; `force` runs the instruction even while a stop cause
  // is set. Returns 1 when something ran, 0 when the CPU cannot step.
  int SimStep(bool force);
  // The run thread's passes: up to `maxPasses` simulation steps (not forced)
  // while the CPU can run, ending early after the step that takes the
  // simulated time more than one pacing slice past the tick mark, or after
  // the step during which `waiters` became nonzero (somebody waits for the
  // lock). Returns the steps run; `sliceEnd` tells whether the last one
  // ended a slice.
  unsigned SimRunPasses(unsigned maxPasses, const std::atomic<int>& waiters, bool& sliceEnd);
  // Whether a pass of the run thread may step: out of reset, not in HOLD,
  // and in RUN only without a stop cause.
  bool SimCanRun() const {
    return !(m_bInReset || m_wCpuMode == kModeHold ||
             (m_wCpuMode == kModeRun && m_wStopCause != 0));
  }
  // Resets the CPU. Takes m_pCurrentChip as the simulator's chip record.
  void SimReset();
  // Fetches, counts, decodes and executes one instruction; returns its cycles.
  int32_t SimExecuteInstruction();
  void SimSetFlags(uint32_t value, int reg, bool word);
  int SimTestCondition(int condition) const;
  uint16_t SimReadData(uint32_t address, bool word);
  void SimWriteData(uint32_t address, uint16_t value, bool word);
  // Recomputes the clock periods when OCR0 or OCR1 changed since last time.
  void SimSelectClock() {
    const int ocr0 = m_abMem[kSfrOcr0];
    const int ocr1 = m_abMem[kSfrOcr1];
    if (ocr0 != m_nClockOcr0 || ocr1 != m_nClockOcr1) SimRecomputeClock(ocr0, ocr1);
  }
  // Interrupt acceptance before an instruction in RUN mode; 1 when taken.
  // Nothing is pending most of the time, and then the test is one compare.
  int SimAcceptInterrupt() { return m_wPendingLevel == 0 ? 0 : SimTakeInterrupt(); }
  void SimUndefined();
  // The system-call trap (served only with option O).
  void SimSysCall();
  void SimTraceRecord(uint32_t kind, uint32_t address) {
    if (m_bTraceEnable) SimTraceWrite(kind, address);
  }
  void SimCheckDataBreak(bool write, bool word, uint32_t address, uint16_t value) {
    if (m_Trigger.wEnable == 1) SimMatchDataBreak(write, word, address, value);
  }
  // Installs a trigger block. The trigger is changed only here, since an
  // enabled trigger takes every data access off the fast RAM path.
  void SimSetTrigger(const SimTriggerBlock& trigger) {
    m_Trigger = trigger;
    SimUpdateFastEnd();
  }

  // ---- Peripheral models ----
  // Steps 4 and 5 of a RUN step: the console port, the timers, the ports and
  // the interrupt collection. Their outputs change only when an SFR or the
  // console state changed (m_bModelsDirty) or when a timer falls due, so
  // until then a step skips them. `before` is the simulated time at the end
  // of the previous step.
  void SimRunModels(bool withConsolePort, uint64_t before) {
    if (m_bModelsDirty || m_qwSimTime >= m_qwModelsDue) SimRunModelsNow(withConsolePort, before);
  }
  // Runs them all now, in order; SimStep does so in HALT and HOLDX.
  void SimRunModelsNow(bool withConsolePort, uint64_t before);
  void SimConsolePort();
  void SimBaseTimer(uint64_t before);
  void SimTimer0(uint64_t before);
  void SimPort0();
  void SimInterruptPort();
  void SimCollectInterrupts();
  // Tells the models that SFR bytes or the console state changed from
  // outside an instruction (the debugger's memory writes, console input).
  void SimModelsChanged() { m_bModelsDirty = 1; }

  // Applies a new chip record to the cached memory map (done by reset).
  void SimApplyChip(const ChipRecord& chip);

  // ---- Helpers for the instruction handlers ----
  uint16_t& Reg(unsigned n) { return m_awReg[n & 15]; }
  unsigned RegX() const { return m_awReg[kRegPsw] >> 12; }
  void SetN(unsigned reg) {
    m_awReg[kRegPsw] = static_cast<uint16_t>((m_awReg[kRegPsw] & ~kPswN) | (reg << 12));
  }
  void SetPswBits(uint16_t bits, bool on) {
    m_awReg[kRegPsw] = static_cast<uint16_t>(on ? (m_awReg[kRegPsw] | bits)
                                                : (m_awReg[kRegPsw] & ~bits));
  }
  bool Carry() const { return (m_awReg[kRegPsw] & kPswCY) != 0; }
  // Sets the arithmetic flags OV, HC and CY of A + B + carry-in (B already
  // inverted for a subtraction, whose CY and HC are then borrows).
  void SetAddFlags(uint32_t a, uint32_t b, uint32_t carryIn, bool subtract);
  void Push(uint16_t value) {
    SimWriteData(m_awReg[kRegSp], value, true);
    m_awReg[kRegSp] = static_cast<uint16_t>(m_awReg[kRegSp] + 2);
  }
  uint16_t Pop() {
    m_awReg[kRegSp] = static_cast<uint16_t>(m_awReg[kRegSp] - 2);
    return SimReadData(m_awReg[kRegSp], true);
  }
  void SetPC(uint32_t pc) { m_dwPC = pc & m_dwH; }
  uint8_t& Sfr(uint32_t address) { return m_abMem[address]; }

  // ---- Memory-map cache of the simulator's chip record ----
  const ChipRecord* m_pCurrentChip;  // the current chip (set by the target layer)
  const ChipRecord* m_pChip;         // taken at reset
  uint32_t m_dwRamEnd = 0;
  uint32_t m_dwSfrStart = 0;
  uint32_t m_dwSfrEnd = 0;
  uint32_t m_dwRomSize = 0;
  uint32_t m_dwH = 0;
  uint32_t m_dwTraceDepth = 0;  // 0 = no usable trace ring
  // Accesses below this address are plain RAM with nothing to check: RAM
  // below the SFR page while the data-break trigger is disabled, else 0.
  uint32_t m_dwFastEnd = 0;

  // ---- State ----
  uint32_t m_bInReset = 1;
  uint16_t m_wStopCause = kSimStopRequest;
  uint16_t m_wFetchOverrideEnable = 0;
  uint16_t m_wFetchOverrideWord = 0;
  uint32_t m_dwFetchOverrideAddress = 0;
  SimTriggerBlock m_Trigger{};
  uint32_t m_bTraceEnable = 0;
  uint16_t m_wTraceCount = 0;
  uint32_t m_adwTraceRing[kSimTraceRingSize] = {};
  uint16_t m_wExtIn = 0;
  uint32_t m_bConsoleOutput = 0;
  uint32_t m_dwPC = kRomStart;
  uint32_t m_dwPrevPC = 0;
  uint16_t m_awReg[16] = {};
  uint16_t m_wCpuMode = kModeRun;
  uint16_t m_wIntRequest = 0;
  uint32_t m_bNonMaskable = 0;
  uint16_t m_wPendingLevel = 0;
  uint16_t m_wPendingIndex = 0;
  uint32_t m_bReceiveFull = 0;
  uint32_t m_bTransmitPending = 0;
  uint32_t m_bFlashWritten = 0;
  uint8_t m_abFlashLog[kSimFlashLogSize] = {};
  uint32_t m_dwInst = 0;       // the instruction word being executed
  uint32_t m_dwInstAddr = 0;   // its address
  int32_t m_nInstCycles = 0;   // cycles charged for it
  uint64_t m_qwSimTime = 0;    // ns since reset
  uint64_t m_qwTickMark = 0;
  uint32_t m_dwRcPeriod = 0, m_dwMainPeriod = 0, m_dwSubPeriod = 0;
  uint32_t m_dwSourcePeriod = 0;
  uint32_t m_dwCyclePeriod = 0;
  uint64_t m_qwBaseMark1 = 0, m_qwBaseMark2 = 0, m_qwTimer0Mark = 0;
  uint8_t m_bPrevIntPins = 0;
  // The models' bookkeeping: a change they have not seen yet, the simulated
  // time at which the next timer falls due, and the timers that were stopped
  // when the models last ran (their marks then follow the simulated time).
  uint32_t m_bModelsDirty = 1;
  uint64_t m_qwModelsDue = kSimNeverDue;
  uint32_t m_bBaseTimerIdle = 1;
  uint32_t m_bTimer0Idle = 1;
  std::string m_strConsoleInput;   // characters waiting for the program
  std::string m_strConsoleOutput;  // characters the program wrote, not yet shown

  // Values of the target I/O object that the simulator reads or maintains.
  // A core on its own keeps them here; the back end points them at the
  // target I/O object's own flags and clock counter.
  uint32_t m_bRomWritable = 0;
  uint32_t m_bOptionO = 0;
  uint64_t m_qwClockCounter = 0;  // cycles executed since the last reset
  const uint32_t* m_pRomWritable = &m_bRomWritable;
  const uint32_t* m_pOptionO = &m_bOptionO;
  uint64_t* m_pClockCounter = &m_qwClockCounter;

  // The clock SFR values m_dw*Period were computed from; -1 forces a recompute.
  int m_nClockOcr0 = -1, m_nClockOcr1 = -1;

  // The memory image (0x000000-0x1FFFFF) and the external-memory window.
  // Four spare bytes let a fetch at the very top read its second word.
  ErasedImage m_abMem{kSimImageSize + 4};
  uint8_t m_abXMem[kSimXWindowSize];

 private:
  void SimTraceWrite(uint32_t kind, uint32_t address);
  void SimMatchDataBreak(bool write, bool word, uint32_t address, uint16_t value);
  void SimRaiseException(uint8_t excplBit, uint16_t breakFlag, uint16_t stopBit) {
    m_abMem[kSfrExcpl] |= excplBit;
    m_bModelsDirty = 1;
    if (breakFlag) m_wStopCause |= stopBit;
  }
  void SimRecomputeClock(int ocr0, int ocr1);
  uint16_t SimReadSlow(uint32_t address, bool word);
  int SimTakeInterrupt();
  void SimUpdateFastEnd() {
    m_dwFastEnd = m_Trigger.wEnable == 1 ? 0 : std::min(m_dwRamEnd, kSfrPageStart);
  }
  void SimWriteSlow(uint32_t address, uint16_t value, bool word);

  // Fetch, decode and execution of one instruction, inlined into the step
  // and the run thread's passes.
  int32_t SimExecuteInline();
  // The RUN-mode part of a step after the clock selection: an interrupt
  // acceptance or one instruction, then the models. `before` is the
  // simulated time at the start of the step.
  int32_t SimRunStepAfterClock(uint64_t before);
  // The run thread's passes while each is its instruction alone (RUN, no
  // stop cause, no interrupt pending, the models up to date): ends after the
  // pass that changes any of that, reaches the next timer event or the
  // slice's end, is the last allowed, or sees a waiter. Counts into `passes`
  // and adds the instructions' cycles to `cycles`. The passes run threaded:
  // each decode row's handler is followed by its own copy of the pass's end
  // and the next dispatch. The PC, the instruction's address and cycles and
  // the simulated time stay in registers across the rows that work on the
  // registers alone, which also skip the test of the core's state; the PC
  // after an instruction comes from its row's length and is masked only when
  // its fetch leaves the part of the ROM window the address mask keeps as it
  // is; the flags are merged into the PSW in one step. They must leave the
  // core as single steps do (tests/sim_passes_test.cpp).
  void SimRunQuietPasses(unsigned& passes, unsigned maxPasses, const std::atomic<int>& waiters,
                         uint64_t& cycles);
  // The fetch at the PC: counts it, sets the instruction word, its address,
  // the PC after it and its base cycles, and returns its decode row.
  template <bool kOverride>
  int SimFetch();
  // Decodes `word` into `record` by the decode table.
  void SimDecodeInto(SimDecoded& record, uint32_t word) const;

  const isa::DecodeIndex* m_pIndex;  // the opcode table's, which the decode rows map
  // One record per 16-bit word of the largest ROM window, indexed by
  // (PC - 0x8000) / 2. The zeroed allocation costs memory only for the
  // pages that code is ever fetched from.
  struct FreeDecoded {
    void operator()(SimDecoded* p) const { std::free(p); }
  };
  std::unique_ptr<SimDecoded[], FreeDecoded> m_pDecoded;
};

// ---- Inline hot paths ----

inline uint16_t CSimCore::SimReadData(uint32_t address, bool word) {
  // RAM, the common case, while no break entry is armed.
  if (address < m_dwFastEnd && !(word && (address & 1))) {
    if (word) return static_cast<uint16_t>(m_abMem[address] | (m_abMem[address + 1] << 8));
    return m_abMem[address];
  }
  return SimReadSlow(address, word);
}

inline void CSimCore::SimWriteData(uint32_t address, uint16_t value, bool word) {
  if (address < m_dwFastEnd && !(word && (address & 1))) {
    m_abMem[address] = static_cast<uint8_t>(value);
    if (word) m_abMem[address + 1] = static_cast<uint8_t>(value >> 8);
    return;
  }
  SimWriteSlow(address, value, word);
}

// The flags a result sets by itself (PT, S, Z8 and Z16) for each word and
// each byte: one look-up in place of the parity, sign and zero tests.
struct SimResultFlagTable {
  uint8_t word[0x10000];
  uint8_t byte[0x100];
};
extern const SimResultFlagTable kSimResultFlagTable;

// The flags are worked out from the result alone and merged into the PSW
// in one step, so that an instruction's PSW waits for the one before it
// only for that merge.
inline void CSimCore::SimSetFlags(uint32_t value, int reg, bool word) {
  uint32_t bits =
      word ? kSimResultFlagTable.word[value & 0xFFFF] : kSimResultFlagTable.byte[value & 0xFF];
  uint32_t mask = kPswZ8 | kPswZ16 | kPswPT | kPswS;
  if (reg >= 0) {
    bits |= static_cast<uint32_t>(reg) << 12;
    mask |= kPswN;
  }
  m_awReg[kRegPsw] = static_cast<uint16_t>((m_awReg[kRegPsw] & ~mask) | bits);
}

// The carries of A + B + carry-in are the bits of A ^ B ^ sum: bit 4 is the
// carry into bit 4 (HC), bit 16 the carry out (CY), and bit 15 XOR bit 16
// the overflow.
inline void CSimCore::SetAddFlags(uint32_t a, uint32_t b, uint32_t carryIn, bool subtract) {
  a &= 0xFFFF;
  b &= 0xFFFF;
  const uint32_t carries = a ^ b ^ (a + b + carryIn);
  uint32_t bits = ((carries >> 1) & kPswHC) | ((carries >> 14) & kPswCY) |
                  (((carries ^ (carries >> 1)) >> 11) & kPswOV);
  if (subtract) bits ^= kPswHC | kPswCY;  // borrows
  m_awReg[kRegPsw] =
      static_cast<uint16_t>((m_awReg[kRegPsw] & ~uint32_t{kPswOV | kPswHC | kPswCY}) | bits);
}

inline int CSimCore::SimTestCondition(int condition) const {
  if (condition < 0 || condition > 15) return 0;
  const uint16_t p = m_awReg[kRegPsw];
  // Index the flags the conditions read (Z8, Z16, CY, OV, S) with HC.
  const unsigned index = (p & 0x1F) | ((p >> 1) & 0x20);
  return static_cast<int>((kSimConditionTable[condition] >> index) & 1);
}
