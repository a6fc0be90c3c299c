// Word-space transfers for an outside program (the external-program
// interface's ZDAI service): straight to the back end's raw primitives,
// never past the end of the function's 0x10000 sub-addresses.
#include <algorithm>

#include "debugger/target/cio.h"

namespace {

int ZdaiWordCount(uint32_t subAddress, uint32_t count) {
  if (subAddress >= CIo::kZdaiSubAddressEnd) return 0;
  return static_cast<int>(std::min(count, CIo::kZdaiSubAddressEnd - subAddress));
}

}  // namespace

int CIo::ZdaiRead(int function, uint16_t* data, int check, uint32_t subAddress, uint32_t count) {
  IoLockGuard guard(Lock);
  IoReadRaw(data, function, static_cast<int>(subAddress), ZdaiWordCount(subAddress, count));
  return ZdaiOutcome(check);
}

int CIo::ZdaiWrite(int function, const uint16_t* data, int check, uint32_t subAddress,
                   uint32_t count) {
  IoLockGuard guard(Lock);
  IoWriteRaw(data, function, static_cast<int>(subAddress), ZdaiWordCount(subAddress, count));
  return ZdaiOutcome(check);
}

int CIo::ZdaiOutcome(int check) {
  if (m_bCommError) return kZdaiTransferCommError;
  if (check && (IoReadPort() & kPortAccessFailed) != 0) return kZdaiTransferAccessFailed;
  return kZdaiTransferOk;
}
