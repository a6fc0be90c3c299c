// The interrupt controller of the simulated chip: the request level of each
// of the 18 sources, the pending request, waking the CPU from HALT and
// HOLDX, and taking an interrupt before an instruction.
#include "debugger/target/sim/sim_core.h"

namespace {

// Both bits of a flag-and-enable pair set.
constexpr bool Pair(uint8_t value, uint8_t pair) { return (value & pair) == pair; }

}  // namespace

void CSimCore::SimCollectInterrupts() {
  const uint8_t* sfr = m_abMem;
  // The console port's request shows in EXCPH bit 5 whether or not it is enabled.
  const uint8_t control = sfr[kSfrConsoleControl];
  uint8_t& excph = m_abMem[kSfrExcph];
  const bool console = Pair(control, 0x03) || Pair(control, 0x0C);
  excph = static_cast<uint8_t>(console ? (excph | kExcphConsoleRequest)
                                       : (excph & ~kExcphConsoleRequest));

  const uint8_t btcr = sfr[kSfrBtcr];
  const uint8_t t0cnt = sfr[kSfrT0cnt];
  const uint8_t p0fnc = sfr[kSfrP0fnc];
  const uint8_t excpl = sfr[kSfrExcpl];
  const uint8_t il1l = sfr[kSfrIl1l];
  uint16_t level[kSimInterruptSources] = {};
  if (Pair(btcr, 0x03) || Pair(btcr, 0x0C)) level[1] = (il1l >> 2) & 3;
  if (Pair(t0cnt, 0x03) || Pair(t0cnt, 0x60)) level[2] = (il1l >> 4) & 3;
  if (Pair(p0fnc, 0x03) || Pair(p0fnc, 0x0C) || Pair(p0fnc, 0x60) || sfr[kSfrIntPortFlags] != 0) {
    level[15] = (sfr[kSfrIl2h] >> 6) & 3;
  }
  if (console && (excph & kExcphConsoleEnable)) {
    level[16] = (excph & kExcphConsoleLevel7) ? 7 : kSimNonMaskableLevel;
  }
  if (Pair(excpl, 0x03) || Pair(excpl, 0x0C) || Pair(excpl, 0x30) || Pair(excpl, 0xC0)) {
    level[17] = kSimNonMaskableLevel;
  }

  m_wIntRequest = 0;
  m_wPendingLevel = 0;
  for (int source = 0; source < kSimInterruptSources; ++source) {
    if (level[source] == 0) continue;
    if (source < 16) m_wIntRequest |= static_cast<uint16_t>(1u << source);
    if (level[source] > m_wPendingLevel) {  // ties go to the lower source
      m_wPendingLevel = level[source];
      m_wPendingIndex = static_cast<uint16_t>(source);
    }
  }
  m_bNonMaskable = m_wPendingLevel >= kSimNonMaskableLevel;
  if (m_bNonMaskable) m_wPendingLevel = 7;

  const uint16_t psw = m_awReg[kRegPsw];
  const uint16_t il = (psw & kPswIL) >> 8;
  if (m_wCpuMode == kModeRun || il >= m_wPendingLevel) return;
  if (m_wCpuMode == kModeHoldX) {
    m_wCpuMode = kModeHalt;
  } else if (m_wCpuMode == kModeHalt && ((psw & kPswIE) || m_bNonMaskable)) {
    m_wCpuMode = kModeRun;
  }
}

int CSimCore::SimTakeInterrupt() {
  const uint16_t psw = m_awReg[kRegPsw];
  const uint16_t il = (psw & kPswIL) >> 8;
  if (il >= m_wPendingLevel) return 0;
  if (!(psw & kPswIE) && !m_bNonMaskable) return 0;
  const uint32_t base =
      (m_abMem[kSfrVectorBase] & kVectorBaseBoot) ? m_dwRomSize + 0x7E00 : kRomStart;
  const uint32_t vector = m_wPendingIndex < 16 ? base + 4u * m_wPendingIndex : base + 0x80;
  const uint32_t interrupted = m_dwPC;
  Push(static_cast<uint16_t>(interrupted));
  Push(static_cast<uint16_t>(interrupted >> 16));
  Push(psw);
  m_awReg[kRegPsw] = static_cast<uint16_t>((psw & ~kPswIL) | (m_wPendingLevel << 8));
  m_dwPC = vector;  // not masked
  SimTraceRecord(kTraceInterrupted, interrupted);
  SimTraceRecord(kTraceVector, vector);
  return 1;
}
