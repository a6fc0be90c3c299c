// The peripheral models of the simulated chip: the console port, the base
// timer, timer 0, port 0 and the edge-triggered interrupt port. They keep
// their state in the SFR page; a model only sets the flags there and the
// program clears them.
#include <algorithm>

#include "debugger/target/sim/sim_core.h"

namespace {

// Base-timer intervals, in periods of its input clock, by BTCR AND 0xB0.
struct BaseTimerIntervals {
  uint8_t select;
  uint32_t interval1;
  uint32_t interval2;
};
constexpr BaseTimerIntervals kBaseTimerIntervals[] = {
    {0x00, 16384, 32},  {0x10, 16384, 128}, {0x20, 16384, 512}, {0x30, 16384, 2048},
    {0x80, 64, 32},     {0x90, 64, 128},    {0xA0, 65536, 512}, {0xB0, 65536, 2048},
};
constexpr bool RowsInSelectOrder() {
  for (uint32_t i = 0; i < std::size(kBaseTimerIntervals); ++i) {
    const uint8_t select = kBaseTimerIntervals[i].select;
    if ((((select >> 4) & 3) | ((select >> 5) & 4)) != i) return false;
  }
  return true;
}
static_assert(RowsInSelectOrder());

// Has at least `interval` ns passed since `mark` (signed, as marks never lie
// ahead of the simulated time but a reset may bring the time back)?
bool Elapsed(uint64_t now, uint64_t mark, uint64_t interval) {
  return static_cast<int64_t>(now - mark) >= static_cast<int64_t>(interval);
}

}  // namespace

void CSimCore::SimRunModelsNow(bool withConsolePort, uint64_t before) {
  m_qwModelsDue = kSimNeverDue;  // the timers bring it forward
  if (withConsolePort) SimConsolePort();
  SimBaseTimer(before);
  SimTimer0(before);
  SimPort0();
  SimInterruptPort();
  SimCollectInterrupts();
  // In RUN the models have now seen everything; asleep they run every step,
  // and the first step after waking runs them again.
  m_bModelsDirty = m_wCpuMode != kModeRun;
}

void CSimCore::SimConsolePort() {
  uint8_t& control = m_abMem[kSfrConsoleControl];
  if (m_bTransmitPending && (control & kConsoleEnabled)) {
    const char c = static_cast<char>(m_abMem[kSfrConsoleTransmit]);
    if (c != 0) m_strConsoleOutput += c;
    m_bTransmitPending = 0;
  }
  control = static_cast<uint8_t>(m_bTransmitPending ? (control & ~kConsoleTransmitEmpty)
                                                    : (control | kConsoleTransmitEmpty));
  if (!m_strConsoleInput.empty() && (control & kConsoleEnabled) && !m_bReceiveFull) {
    m_abMem[kSfrConsoleReceive] = static_cast<uint8_t>(m_strConsoleInput.front());
    m_abMem[kSfrConsoleStatus] = kConsoleStatusReceived;
    m_strConsoleInput.erase(0, 1);
    m_bReceiveFull = 1;
  }
  control = static_cast<uint8_t>(m_bReceiveFull ? (control | kConsoleReceiveReady)
                                                : (control & ~kConsoleReceiveReady));
}

void CSimCore::SimBaseTimer(uint64_t before) {
  uint8_t& btcr = m_abMem[kSfrBtcr];
  const uint8_t ocr1 = m_abMem[kSfrOcr1];
  const uint64_t input = (ocr1 & 0x80) ? uint64_t{m_dwSourcePeriod} << (5 + ((ocr1 >> 4) & 3))
                                       : m_dwSubPeriod;
  if (!(btcr & kBtcrRun) || input == 0) {
    m_qwBaseMark1 = m_qwBaseMark2 = m_qwSimTime;
    m_bBaseTimerIdle = 1;
    return;
  }
  if (m_bBaseTimerIdle) {
    // Stopped until now: the marks followed the time up to the last step.
    m_qwBaseMark1 = m_qwBaseMark2 = before;
    m_bBaseTimerIdle = 0;
  }
  // The rows are in the order of BTCR bits 7, 5, 4.
  const BaseTimerIntervals* row = &kBaseTimerIntervals[((btcr >> 4) & 3) | ((btcr >> 5) & 4)];
  const uint64_t interval1 = row->interval1 * input;
  const uint64_t interval2 = row->interval2 * input;
  if (Elapsed(m_qwSimTime, m_qwBaseMark1, interval1)) {
    btcr |= kBtcrFlag1;
    m_qwBaseMark1 = m_qwSimTime;
  }
  if (Elapsed(m_qwSimTime, m_qwBaseMark2, interval2)) {
    btcr |= kBtcrFlag2;
    m_qwBaseMark2 = m_qwSimTime;
  }
  m_qwModelsDue =
      std::min({m_qwModelsDue, m_qwBaseMark1 + interval1, m_qwBaseMark2 + interval2});
}

void CSimCore::SimTimer0(uint64_t before) {
  uint8_t& t0cnt = m_abMem[kSfrT0cnt];
  t0cnt = static_cast<uint8_t>((t0cnt & 0x60) == 0x60 ? (t0cnt | kT0cntBoth2)
                                                      : (t0cnt & ~kT0cntBoth2));
  uint64_t clock = 0;
  switch ((t0cnt >> 3) & 3) {
    case 0: clock = m_dwCyclePeriod; break;
    case 1: clock = m_dwRcPeriod; break;
    case 2: clock = m_dwSubPeriod; break;
    default: clock = m_dwMainPeriod; break;
  }
  if (!(t0cnt & kT0cntRun) || clock == 0) {
    m_qwTimer0Mark = m_qwSimTime;
    m_bTimer0Idle = 1;
    return;
  }
  if (m_bTimer0Idle) {
    m_qwTimer0Mark = before;
    m_bTimer0Idle = 0;
  }
  const uint8_t prescaler = m_abMem[kSfrT0Prescaler];
  const uint64_t tick = uint64_t{(prescaler & 0x1Fu) + 1} * clock;
  const uint32_t low = m_abMem[kSfrT0lr];
  uint64_t count;
  switch (prescaler >> 5) {
    case 0: count = uint32_t{m_abMem[kSfrT0hr]} * 256 + low + 1; break;
    case 2:
    case 6: count = 256; break;
    default: count = low + 1; break;
  }
  const uint64_t period = tick * count;
  if (Elapsed(m_qwSimTime, m_qwTimer0Mark, period)) {
    t0cnt |= kT0cntFlag;
    m_qwTimer0Mark = m_qwSimTime;
  }
  m_qwModelsDue = std::min(m_qwModelsDue, m_qwTimer0Mark + period);
}

void CSimCore::SimPort0() {
  const uint8_t ddr = m_abMem[kSfrP0ddr];
  uint8_t& pins = m_abMem[kSfrP0in];
  pins = static_cast<uint8_t>((pins & ~ddr) | (m_abMem[kSfrP0lat] & ddr));
  uint8_t& fnc = m_abMem[kSfrP0fnc];
  if ((pins & 0x0F) != 0x0F) fnc |= 0x02;
  if (((pins >> 4) & 1) == ((fnc >> 4) & 1)) fnc |= 0x08;
  if (((pins >> 5) & 1) == ((fnc >> 7) & 1)) fnc |= 0x40;
}

void CSimCore::SimInterruptPort() {
  const uint8_t latch = m_abMem[kSfrIntPortLatch];
  const uint8_t direction = m_abMem[kSfrIntPortDirection];
  const uint8_t pins =
      static_cast<uint8_t>((m_abMem[kSfrIntPortPins] & ~direction) | (latch & direction));
  m_abMem[kSfrIntPortPins] = pins;
  // The direction register selects rising edges and the latch falling ones.
  const uint8_t rising = static_cast<uint8_t>(~m_bPrevIntPins & pins & direction);
  const uint8_t falling = static_cast<uint8_t>(m_bPrevIntPins & ~pins & latch);
  m_abMem[kSfrIntPortFlags] |= static_cast<uint8_t>((rising | falling) & m_abMem[kSfrIntPortEnable]);
  m_bPrevIntPins = pins;
}
