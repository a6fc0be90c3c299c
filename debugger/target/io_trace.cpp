// Trace capture: arming the back end's trace when execution starts, reading
// its ring back when the target stops (oldest word first, between a start
// and an end marker), and the display list built from it on demand.
#include <algorithm>

#include "debugger/target/cio.h"
#include "debugger/target/io_code_map.h"
#include "debugger/target/trace_list.h"

namespace {

constexpr uint32_t kMaxTraceDepth = 128;
// The count word of a ring that filled exactly once and did not go on.
constexpr uint16_t kTraceCountFullOnce = 0x4000;

}  // namespace

int CIo::ArmTrace(int on) {
  IoLockGuard guard(Lock);
  if (!on) {
    m_traceState = TRC_STOP;
  } else if (m_traceState == TRC_STOP) {
    m_traceState = TRC_WAIT;
  }
  return 1;
}

void CIo::TraceCaptureStart() {
  if (m_traceState == TRC_STOP) {
    IoTraceStop();
    return;
  }
  // Going on from exactly where the last capture ended continues it.
  if (!m_trc.bStarted || m_reg.dwPC != m_trc.dwEndPC) {
    m_trc.dwStartPC = m_reg.dwPC;
    IoTraceClear();
  }
  m_trc.bStarted = 1;
  m_trc.bCapturing = 1;
  IoTraceStart();
  m_trc.bValid = 0;
  m_trcList.bValid = 0;
  m_traceState = TRC_RUN;
  m_pHost->Broadcast(ZN_TRACE_CHANGED, 0);
}

void CIo::TraceReadBack() {
  if (!m_trc.bCapturing) return;
  m_trc.bCapturing = 0;
  // A chip without a usable ring depth has no trace words to read.
  const uint32_t depth = std::min(CurrentChip().dwM, kMaxTraceDepth);
  uint16_t count = 0;
  IoReadTraceCount(&count);
  uint32_t n = 0;
  uint32_t first = 0;
  uint32_t start = TraceWord(kTraceMarkStart, m_trc.dwStartPC);
  if (depth != 0) {
    if (count < depth) {
      n = count;
    } else if (count == kTraceCountFullOnce) {
      n = depth;
    } else {
      n = depth;
      first = count;
      start = TraceWord(kTraceMarkLostStart, 0);
    }
  }
  uint32_t ring[kMaxTraceDepth] = {};
  if (n != 0) IoReadTrace(static_cast<uint16_t>(n), ring);
  m_trc.adwWords[0] = start;
  for (uint32_t i = 0; i < n; ++i) m_trc.adwWords[1 + i] = ring[(first + i) % depth];
  if (m_runState == BREAK) {
    m_trc.dwEndPC = m_reg.dwPC;
    m_trc.adwWords[n + 1] = TraceWord(kTraceMarkEnd, m_reg.dwPC);
  } else {
    m_trc.dwEndPC = 0xFFFFFFFF;
    m_trc.adwWords[n + 1] = TraceWord(kTraceMarkRunning, 0);
  }
  m_trc.dwWordCount = n + 2;
  m_trc.bValid = 1;
  m_trcList.bValid = 0;
  m_traceState = TRC_WAIT;
  m_pHost->Broadcast(ZN_TRACE_CHANGED, 0);
}

void CIo::TraceRestartAtPC() {
  if (!m_trc.bCapturing) return;
  IoTraceClear();
  IoStatusBlock status{};
  IoReadStatus(&status);
  m_trc.dwStartPC = status.dwPC;
  IoTraceStart();
}

void CIo::BuildTraceList() {
  CIoCodeMap code(*this);
  const uint32_t count = std::min<uint32_t>(m_trc.dwWordCount, kTraceWords);
  BuildTraceDisplayList(code, m_trc.adwWords, count, m_nTraceMode, m_trcList);
}
