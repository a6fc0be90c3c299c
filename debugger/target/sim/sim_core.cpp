#include "debugger/target/sim/sim_core.h"

#include <algorithm>
#include <bit>
#include <new>

#include "debugger/target/sim/sim_exec_counters.h"

namespace {

constexpr uint8_t SimResultFlags(uint32_t v, bool word) {
  const bool parity = (std::popcount(v) & 1) != 0;
  uint32_t bits = (parity ? kPswPT : 0u) | ((v & (word ? 0x8000u : 0x80u)) ? kPswS : 0u);
  // Z16 needs the low byte zero too; a byte's zero sets both.
  if ((v & 0xFF) == 0) bits |= (!word || v == 0) ? kPswZ8 | kPswZ16 : kPswZ8;
  return static_cast<uint8_t>(bits);
}

constexpr SimResultFlagTable SimMakeResultFlagTable() {
  SimResultFlagTable table{};
  for (uint32_t v = 0; v < 0x10000; ++v) table.word[v] = SimResultFlags(v, true);
  for (uint32_t v = 0; v < 0x100; ++v) table.byte[v] = SimResultFlags(v, false);
  return table;
}

}  // namespace

constinit const SimResultFlagTable kSimResultFlagTable = SimMakeResultFlagTable();

CSimCore::CSimCore(const ChipRecord* chip)
    : m_pCurrentChip(chip),
      m_pChip(chip),
      m_pIndex(&isa::DecodeIndex::Instance()),
      m_pDecoded(static_cast<SimDecoded*>(std::calloc(kSimMaxRomSize / 2, sizeof(SimDecoded)))) {
  if (!m_pDecoded) throw std::bad_alloc();
  // The image starts erased: a stray jump meets 0xFF words, as in erased flash.
  std::memset(m_abXMem, 0, sizeof m_abXMem);
  if (chip) SimApplyChip(*chip);
}

void CSimCore::SimApplyChip(const ChipRecord& chip) {
  m_pChip = &chip;
  // The map bounds every access to the image, so limits the record cannot
  // break: RAM end <= SFR start <= SFR end <= 0x8000, ROM within the log.
  // A chip without an SFR area keeps its RAM (an empty area bounds nothing).
  m_dwSfrStart = std::min<uint32_t>(chip.dwSfrStart, kRomStart);
  m_dwSfrEnd = static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{chip.dwSfrStart} + chip.dwSfrSize, kRomStart));
  if (m_dwSfrEnd > m_dwSfrStart) {
    m_dwRamEnd = std::min(chip.dwRamEnd, m_dwSfrStart);
  } else {
    m_dwRamEnd = std::min(chip.dwRamEnd, kRomStart);
    m_dwSfrStart = m_dwSfrEnd = m_dwRamEnd;
  }
  m_dwRomSize = std::min(chip.dwRomSize, kSimMaxRomSize);
  m_dwH = chip.dwH;
  const uint32_t depth = chip.dwM;
  m_dwTraceDepth = SimUsableTraceDepth(depth);
  SimUpdateFastEnd();
}

void CSimCore::SimReset() {
  if (m_pCurrentChip) SimApplyChip(*m_pCurrentChip);
  m_dwPrevPC = 0;
  std::fill(std::begin(m_awReg), std::end(m_awReg), 0);
  m_wCpuMode = kModeRun;
  m_wIntRequest = 0;
  m_bNonMaskable = 0;
  m_wPendingLevel = 0;
  m_wPendingIndex = 0;
  m_bReceiveFull = 0;
  m_bTransmitPending = 0;
  // The core starts in the top 256 bytes of the ROM window.
  m_dwPC = m_dwRomSize + 0x7F00;
  std::memset(m_abMem + 0x7F00, 0, 0x100);
  m_abMem[kSfrConsoleControl] = 0x08;
  m_nClockOcr0 = m_nClockOcr1 = -1;
  m_qwSimTime = 0;
  m_qwTickMark = 0;
  m_qwBaseMark1 = m_qwBaseMark2 = m_qwTimer0Mark = 0;
  m_bPrevIntPins = 0;
  m_bModelsDirty = 1;
  m_qwModelsDue = kSimNeverDue;
  m_bBaseTimerIdle = m_bTimer0Idle = 1;
  m_strConsoleInput.clear();
  m_strConsoleOutput.clear();
  SimClearExecCounters();
}

void CSimCore::SimRecomputeClock(int ocr0, int ocr1) {
  m_nClockOcr0 = ocr0;
  m_nClockOcr1 = ocr1;
  m_bModelsDirty = 1;  // the timers' periods follow the clocks
  m_dwRcPeriod = (ocr0 & 0x10) ? 0 : 1000;
  m_dwMainPeriod = (ocr0 & 0x02) ? 125 : 0;
  m_dwSubPeriod = (ocr0 & 0x01) ? 31250 : 0;
  switch ((ocr0 >> 5) & 3) {
    case 2: m_dwSourcePeriod = m_dwMainPeriod; break;
    case 3: m_dwSourcePeriod = m_dwSubPeriod; break;
    default: m_dwSourcePeriod = m_dwRcPeriod; break;
  }
  m_dwCyclePeriod = m_dwSourcePeriod << (ocr1 & 7);
}

void CSimCore::SimUndefined() {
  SimRaiseException(kExcplUndefined, m_Trigger.wBreakUndefined, kSimStopUndefined);
}

void CSimCore::SimTraceWrite(uint32_t kind, uint32_t address) {
  const uint32_t depth = m_dwTraceDepth;
  if (depth == 0) return;  // the chip gives no usable ring
  m_adwTraceRing[m_wTraceCount & (depth - 1)] = (kind << 28) | ((address >> 1) & 0x0FFFFFFF);
  uint32_t count = m_wTraceCount + 1u;
  if (count & depth) {
    count &= ~depth;
    if (count & kTraceCountWrapped) count |= kTraceCountWrappedTwice;
    count ^= kTraceCountWrapped;
  }
  m_wTraceCount = static_cast<uint16_t>(count);
}

namespace {

// Whether an entry of access kind `kind` matches a read or a write; the
// simulated core has no separate DMA accesses.
bool KindMatches(uint16_t kind, bool write) {
  switch (kind) {
    case kAccessReadWrite:
    case kAccessDmaReadWrite:
      return true;
    case kAccessRead:
    case kAccessDmaRead:
      return !write;
    case kAccessWrite:
    case kAccessDmaWrite:
      return write;
    default:
      return false;
  }
}

}  // namespace

void CSimCore::SimMatchDataBreak(bool write, bool word, uint32_t address, uint16_t value) {
  for (const SimBreakEntry& entry : m_Trigger.aEntry) {
    // A byte access with no data mask names its byte; any other access the
    // word holding the entry's address.
    const bool address_fits = (!word && entry.wMask == 0) ? entry.dwAddress == address
                                                          : (entry.dwAddress ^ address) <= 1;
    if (address_fits && KindMatches(entry.wKind, write) &&
        ((entry.wData ^ value) & entry.wMask) == 0) {
      m_wStopCause |= kSimStopHardwareBreak;
      return;
    }
  }
}

uint16_t CSimCore::SimReadSlow(uint32_t address, bool word) {
  if (word && (address & 1)) {
    SimRaiseException(kExcplOddAddress, m_Trigger.wBreakOddAddress, kSimStopOddAddress);
    address &= ~1u;
  }
  const uint32_t aligned = address & ~1u;
  bool valid = true;
  if (address < m_dwRamEnd) {
  } else if (address >= m_dwSfrStart && address < m_dwSfrEnd) {
    if (aligned == kSfrConsoleReceive && (word || address == kSfrConsoleReceive)) {
      m_bReceiveFull = 0;
      m_bModelsDirty = 1;
    }
  } else if (address - kRomStart < m_dwRomSize) {
    m_nInstCycles += 1;
  } else {
    valid = false;
  }
  if (!valid) {
    SimRaiseException(kExcplOutOfRange, m_Trigger.wBreakOutOfRange, kSimStopOutOfRange);
    SimCheckDataBreak(false, word, address, 0xFFFF);
    return word ? 0xFFFF : 0x00FF;
  }
  const uint16_t image_word = static_cast<uint16_t>(m_abMem[aligned] | (m_abMem[aligned + 1] << 8));
  SimCheckDataBreak(false, word, address, image_word);
  return word ? image_word : m_abMem[address];
}

void CSimCore::SimWriteSlow(uint32_t address, uint16_t value, bool word) {
  // Every write off the fast path may reach a register the models read.
  m_bModelsDirty = 1;
  if (word && (address & 1)) {
    SimRaiseException(kExcplOddAddress, m_Trigger.wBreakOddAddress, kSimStopOddAddress);
    address &= ~1u;
  }
  bool store = true;
  if (address < m_dwRamEnd) {
  } else if (address >= m_dwSfrStart && address < m_dwSfrEnd) {
    if ((address & ~1u) == kSfrConsoleTransmit && (word || address == kSfrConsoleTransmit)) {
      m_bTransmitPending = 1;
    }
  } else if (address - kRomStart < m_dwRomSize) {
    m_nInstCycles += 1;
    store = *m_pRomWritable != 0;
    if (store) {
      m_bFlashWritten = 1;
      m_abFlashLog[(address - kRomStart) >> 10] = 1;
    }
  } else {
    SimRaiseException(kExcplOutOfRange, m_Trigger.wBreakOutOfRange, kSimStopOutOfRange);
    return;
  }
  if (store) {
    m_abMem[address] = static_cast<uint8_t>(value);
    if (word) m_abMem[address + 1] = static_cast<uint8_t>(value >> 8);
  }
  const bool odd_byte = !word && (address & 1);
  SimCheckDataBreak(true, word, address, odd_byte ? static_cast<uint16_t>(value << 8) : value);
}
