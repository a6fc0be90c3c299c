// Adapter failures and diagnostic messages, handled in the idle pass: a
// broken link between the PC and the adapter ends the debugger; the
// adapter's diagnostic bits are reported by the lowest one set, with the
// adapter's own text, and either end the debugger, recover the link or
// leave the target in ERROR until the next reset.
#include <bit>
#include <cstring>

#include "debugger/command/string_table.h"
#include "debugger/target/cio.h"
#include "platform/strformat.h"

namespace {

constexpr int kErrInterfaceLink = 21554;  // between the PC and the adapter

constexpr int kBitTargetLink = 1;  // between the adapter and the target
constexpr int kBitsReported = 8;   // higher bits are only traced
constexpr int kFirstRecoverableBit = 4;

constexpr size_t kDiagTextMax = 126;
constexpr uint16_t kAllDiagBits = 0xFFFF;
constexpr int kDiagTraceLevel = 3;

// Quits without asking: the target cannot be reached any more.
constexpr const char* kQuitCommand = "@QQ";

}  // namespace

int CIo::HandleIoError() {
  IoLockGuard guard(Lock);
  if (m_bCommError) {
    // The flag stays set (every primitive of the link is dead now); the
    // failure is told once, however many idle passes run before the exit.
    if (m_bCommErrorReported) return 1;
    m_bCommErrorReported = 1;
    m_pHost->ReportTargetFailure(kStrCodeFormat, kErrInterfaceLink, "", false);
    m_pHost->SetLastError(kErrInterfaceLink);
    m_runState = ERROR;
    m_pHost->ExecuteCommand(kQuitCommand);
    return 1;
  }
  const uint16_t bits = m_wDiagBits;
  if (bits == 0) return 0;

  char buffer[128] = {};
  IoReadDiagMessage(buffer);
  const std::string text(buffer, strnlen(buffer, kDiagTextMax));
  const int bit = std::countr_zero(bits);
  IoAckDiag(bits);
  m_wDiagBits = 0;

  if (bit >= kBitsReported) {
    m_pHost->DebugTrace(kDiagTraceLevel, platform::StrPrintf("DiagMsg : %s\n", text.c_str()));
    return 0;
  }
  const int code = kStrTargetInitFailed + bit;
  if (bit == kBitTargetLink) {
    RequestAdapterLogDump();
    {
      // The report waits for the user: other threads (the external-program
      // interface) must get at the target meanwhile.
      platform::ScopedReleaseAll released(Lock);
      m_pHost->ReportTargetFailure(kStrCodeFormatDetail, code, text, false);
    }
    m_pHost->SetLastError(code);
    if (!IoCheckLink()) {
      m_runState = ERROR;
      m_pHost->ExecuteCommand(kQuitCommand);
      return 1;
    }
    // The link is back, but what the flash holds is not known any more.
    IoAckDiag(kAllDiagBits);
    m_flash.dwMemoryState = 0;
    UpdateFlash();
    m_runState = ERROR;
    return 1;
  }
  if (bit < kFirstRecoverableBit) {
    // Bit 0 (the target did not start) and the unknown bits 2 and 3.
    RequestAdapterLogDump();
    m_pHost->ReportTargetFailure(kStrCodeFormatDetail, code, text, false);
    m_pHost->SetLastError(code);
    m_runState = ERROR;
    m_pHost->ExecuteCommand(kQuitCommand);
    return 1;
  }
  // Clock, flash-write and step failures: the target stays in ERROR until
  // the next reset, and the flash is read back again from its first page.
  m_pHost->ReportTargetFailure(kStrCodeFormatDetail, code, text, m_bThroughIoError != 0);
  m_pHost->SetLastError(code);
  m_runState = ERROR;
  m_flash.dwReadBack = 0;
  return 1;
}
