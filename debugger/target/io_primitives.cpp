// The default bodies of the back-end primitives: what a target without a
// back end answers (nothing there, PC at the reset address).
#include <cstring>

#include "debugger/target/cio.h"

// Answers each back-end call without hardware: commands do nothing, and reads give zeros, a fixed
// PC or leave the caller's buffer alone. Memory therefore lives only in the images that the
// routing code keeps, and flash reads come from the stored target image.
void CIo::IoReadRaw(uint16_t* buffer, int, int, int words) {
  if (buffer != nullptr && words > 0) std::memset(buffer, 0, sizeof(uint16_t) * words);
}
void CIo::IoWriteRaw(const uint16_t*, int, int, int) {}

void CIo::IoReadStatus(IoStatusBlock* out) {
  if (out == nullptr) return;
  *out = IoStatusBlock{};
  out->dwPC = kRomStart;
}
// The qualified call stays with this body even where a back end replaces IoReadStatus, so a step
// lands on the reset address.
void CIo::IoStep(IoStatusBlock* out) { CIo::IoReadStatus(out); }
void CIo::IoAckDiag(uint16_t) {}
void CIo::IoReleaseReset() {}
void CIo::IoAssertReset() {}
void CIo::IoResetEnable() {}
void CIo::IoResetDisable() {}
void CIo::IoGo() {}
void CIo::IoStop() {}
void CIo::IoWritePort(uint16_t) {}
void CIo::IoSetFetchOverride(uint16_t, uint16_t, uint32_t) {}

// Sets only these three members; others keep the caller's values.
void CIo::IoReadRegisters(::DtIodReg* out) {
  if (out == nullptr) return;
  std::memset(out->awR, 0, sizeof out->awR);
  out->dwPC = kRomStart;
  out->wIrq = 0;
}
void CIo::IoWriteRegisters(const ::DtIodReg*) {}
// Both buffers stay untouched, so FetchDataBlocks marks a block valid with the bytes already in
// the image, and a value written while stopped reads back.
void CIo::IoReadMemory(uint8_t*, uint8_t*, uint32_t, int) {}
void CIo::IoWriteMemory(const uint8_t*, uint32_t, int) {}
void CIo::IoReadXMemory(uint8_t*, uint32_t, int) {}
void CIo::IoWriteXMemory(const uint8_t*, uint32_t, int) {}
void CIo::IoSetTrigger(const ::DtIodBcn*, const ::DtIodTcn*) {}
void CIo::IoTraceStart() {}
void CIo::IoTraceStop() {}
void CIo::IoTraceClear() {}
void CIo::IoReadTraceCount(uint16_t* out) {
  if (out != nullptr) *out = 0;
}
void CIo::IoReadTrace(uint16_t, uint32_t*) {}
void CIo::IoReadDiagMessage(char text[128]) {
  if (text != nullptr) text[0] = '\0';
}

void CIo::IoFlashReadPage(int page, uint8_t buffer[1024]) {
  if (buffer == nullptr || page < 0) return;
  const size_t offset = size_t(page) * 128;
  // Page 3 covers offsets 384 to 511; a page not wholly inside the image leaves the buffer
  // unchanged.
  if (offset + 128 > m_abFlashTarget.size()) return;
  std::memcpy(buffer, m_abFlashTarget + offset, 128);
}
void CIo::IoFlashReadPages(int first, int count, uint8_t* buffer) {
  // A count of zero or less reads nothing.
  for (int i = 0; i < count; ++i) IoFlashReadPage(first + i, buffer + size_t(i) * kFlashPage);
}
void CIo::IoFlashWriteBlock(int, const uint8_t[128]) {}
void CIo::IoFlashWriteLPage(int, const uint8_t*) {}
void CIo::IoFlashCompWriteLPage(int, const uint8_t*) {}
void CIo::IoReadFlashLog(uint8_t* flags, uint16_t bytes) {
  if (flags != nullptr) std::memset(flags, 0, bytes);
}
int CIo::IoFlashCompare(const uint8_t*, uint32_t, int) { return 1; }
int CIo::IoFlashErase(uint32_t) { return 1; }
int CIo::IoMakeMaskRom(const uint8_t*, uint32_t) { return 0; }
int CIo::IoCheckLink() { return 0; }
int CIo::IoMonitor(uint32_t) { return 0; }
int CIo::IoSendConsoleText(const char*) { return 0; }
uint16_t CIo::IoReadPort() { return 0; }
