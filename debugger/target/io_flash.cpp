// Flash bookkeeping at open: the geometry of the first chip, and whether the
// target's flash still holds the program written last time (its option
// block equals the fingerprint kept in the default profile).
#include <algorithm>
#include <cstring>

#include "debugger/target/cio.h"

void CIo::InitFlashState() {
  const ChipRecord& chip = FirstChip();
  const uint32_t romSize = std::min(chip.dwRomSize, kRomImageSize);
  m_flash = IoFlashState{};
  m_flash.bNoFlash = chip.nFlashType == 0 ? 1 : 0;
  m_flash.dwPageCount = romSize / kFlashPage;
  m_flash.dwOptionBlock = romSize + 0x7F00;
  m_nLargePagePartner = -1;
  if (m_pDefaultProfile == nullptr || m_flash.dwPageCount == 0) return;
  uint8_t fingerprint[256];
  if (m_pDefaultProfile->GetProfile("DtIodLastOpt=", fingerprint, sizeof fingerprint) < 0) return;
  if (!IoFlashCompare(fingerprint, m_flash.dwOptionBlock, sizeof fingerprint)) return;
  const uint32_t last = m_flash.dwPageCount - 1;
  uint8_t page[kFlashPage];
  std::memset(page, 0xFF, sizeof page);
  IoFlashReadPage(static_cast<int>(last), page);
  std::memcpy(m_abFlashTarget + last * kFlashPage, page, kFlashPage);
  std::memcpy(m_abFlashFound + last * kFlashPage, page, kFlashPage);
  m_flash.dwMemoryState = 2;
  m_pHost->Broadcast(ZN_MEMORY_CHANGED, 0);
  m_flash.dwReadBack = 0;
}
