// The ZDAI service of CExtIf2, on its own thread: a client locks the
// target, reads and writes the adapter's word space through the back end's
// raw primitives and unlocks it again. While the lock is held the
// user-interface thread waits at its next target access, so the target
// cannot change under the client; the lock timeout bounds how long a
// client that went away can keep it.
#include <algorithm>

#include "debugger/session/ext_if.h"
#include "debugger/session/ext_if_support.h"
#include "debugger/session/target_io.h"
#include "debugger/command/console.h"
#include "debugger/target/cio.h"

void CExtIf2::ZdaiThread() {
  ServeZdai();
  m_zdaiEnded.Set();
}

void CExtIf2::ServeZdai() {
  for (;;) {
    const int timeout = m_bLocked ? static_cast<int>(LockTimeoutMs()) : -1;
    const bool requested = m_evZdaiRequest.Wait(timeout);
    if (!Created()) break;  // being released
    if (!requested) {
      ZdaiDropLock();
      ::DebugTrace(3, "ZDAI Lock Timeout.\n");
      continue;  // a timeout is no request: nothing is answered
    }
    uint32_t result = kZdaiNotOpen;
    if (Active()) {
      result = ServeZdaiRequest(m_pBlock->zdai);
    } else {
      ::DebugTrace(3, "ZDAI is requested, but not opened.\n");
    }
    ext_if::StoreShared(m_pBlock->zdai.dwResult, result);
    m_evZdaiDone.Set();
  }
  ZdaiDropLock();
}

uint32_t CExtIf2::ServeZdaiRequest(ZdaiRequest& request) {
  const uint32_t code = ext_if::LoadShared(request.dwCode);
  if (m_pTarget == nullptr) return kZdaiCommError;  // opened without a target
  switch (code) {
    case kZdaiLock:
      m_nLockTimeout.store(
          std::clamp(ext_if::LoadShared(request.dwTimeout), kZdaiMinLockMs, kZdaiMaxLockMs),
          std::memory_order_relaxed);
      ZdaiTakeLock();
      ::DebugTrace(0, "ZDAI Lock.\n");
      return kZdaiOk;
    case kZdaiUnLock:
      ZdaiDropLock();
      ::DebugTrace(0, "ZDAI UnLock.\n");
      return kZdaiOk;
    case kZdaiGetState: {
      CIo* io = m_pTarget->Io();
      const uint32_t state = io != nullptr
                                 ? io->GetLiveRunState()
                                 : static_cast<uint32_t>(m_pTarget->ReadRunState().run_state);
      ext_if::StoreShared(request.nRunState,
                          state <= CIo::HOLDX ? static_cast<int32_t>(state) : -1);
      ::DebugTrace(0, "ZDAI GetState.\n");
      return kZdaiOk;
    }
    case kZdaiRead:
    case kZdaiWrite: {
      const bool write = code == kZdaiWrite;
      if (!m_bLocked) {
        ::DebugTrace(3, write ? "ZDAI write, but not locked.\n" : "ZDAI read, but not locked.\n");
        return kZdaiNotLocked;
      }
      const uint32_t result = ZdaiTransfer(request, write);
      ::DebugTrace(0, write ? "ZDAI Write.\n" : "ZDAI Read.\n");
      return result;
    }
    default:
      ::DebugTrace(3, "ZDAI Invalid request code(0x%X).\n", code);
      return kZdaiInvalidRequest;
  }
}

uint32_t CExtIf2::ZdaiTransfer(ZdaiRequest& request, bool write) {
  CIo* io = m_pTarget->Io();
  if (io == nullptr) return kZdaiCommError;  // a back end without a word space
  const int function = request.byFunction;
  const uint32_t subAddress = request.wSubAddress;
  const uint32_t count = ext_if::LoadShared(request.dwCount);
  const int check = ext_if::LoadShared(request.bCheck) != 0 ? 1 : 0;
  // The words go straight between the block and the back end; ZdaiRead and
  // ZdaiWrite keep the transfer inside the block's 0x10000 words.
  const int status = write ? io->ZdaiWrite(function, request.awData, check, subAddress, count)
                           : io->ZdaiRead(function, request.awData, check, subAddress, count);
  switch (status) {
    case CIo::kZdaiTransferOk:
      return kZdaiOk;
    case CIo::kZdaiTransferCommError:
      return kZdaiCommError;
    default:
      return kZdaiAccessFailed;
  }
}

void CExtIf2::ZdaiTakeLock() {
  if (m_bLocked) return;
  m_pTarget->Lock().Lock();  // this thread holds it until UnLock or the timeout
  m_bLocked = true;
}

void CExtIf2::ZdaiDropLock() {
  if (!m_bLocked) return;
  m_pTarget->Lock().Unlock();
  m_bLocked = false;
}
