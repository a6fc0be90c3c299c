// The software-breakpoint table: up to 20 numbered breakpoints kept sorted
// by number, and one temporary end-address break. Breakpoints in the
// external window's RAM part are planted as break words in memory; those in
// ROM go into the flash image.
#include <algorithm>
#include <cstring>

#include "debugger/target/cio.h"

namespace {

constexpr uint16_t kBreakWord = 0x0007;

}  // namespace

int CIo::BptFind(uint32_t address) const {
  for (uint32_t i = 0; i < m_bpt.dwCount; ++i) {
    if (m_bpt.entry[i].dwAddress == address) return static_cast<int>(i);
  }
  return -1;
}

int CIo::BptPrune() {
  int removed = 0;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < m_bpt.dwCount; ++i) {
    if (m_pHost->IsInstructionStart(m_bpt.entry[i].dwAddress)) {
      m_bpt.entry[kept++] = m_bpt.entry[i];
    } else {
      ++removed;
    }
  }
  std::memset(&m_bpt.entry[kept], 0, sizeof(DtIodBptEntry) * (m_bpt.dwCount - kept));
  m_bpt.dwCount = kept;
  return removed == 0 ? 1 : 0;
}

int CIo::BptSetTemporary(uint32_t address) {
  // The break lands on the first instruction start of the next four bytes.
  m_bpt.bTemporary = 0;
  for (uint32_t a = address; a < address + 4; ++a) {
    if (m_pHost->IsInstructionStart(a)) {
      m_bpt.bTemporary = 1;
      m_bpt.dwTemporaryAddress = a;
      return 1;
    }
  }
  return 0;
}

int CIo::BptClear() {
  std::memset(m_bpt.entry, 0, sizeof m_bpt.entry);
  m_bpt.dwCount = 0;
  m_bpt.bTemporary = 0;
  m_bpt.dwTemporaryAddress = 0;
  return 1;
}

// Plants the break words of the enabled breakpoints in the external RAM
// (saving the words they cover), or puts the saved words back where the
// break word still stands.
int CIo::BptPlantOrRestore(bool plant) {
  if (!m_bcn.bSoftwareBreaks) return 1;
  for (uint32_t i = 0; i < m_bpt.dwCount; ++i) {
    DtIodBptEntry& e = m_bpt.entry[i];
    if (!e.bEnabled || ClassifyAddress(CurrentChip(), e.dwAddress) != kKindXRam) continue;
    if (plant) {
      e.wSaved = static_cast<uint16_t>(ReadValue(e.dwAddress, 2));
      WriteValue(e.dwAddress, kBreakWord, 2);
    } else if (ReadValue(e.dwAddress, 2) == kBreakWord) {
      WriteValue(e.dwAddress, e.wSaved, 2);
    }
  }
  return 1;
}

int CIo::BptLoad() {
  ProfileBlock(kOpLoad, "DtIodBpt", &m_bpt, sizeof m_bpt);
  // A damaged count must not reach past the table.
  m_bpt.dwCount = std::min<uint32_t>(m_bpt.dwCount, kMaxSoftwareBreaks);
  return 1;
}

// The flash image: the program image with the break words of the enabled
// breakpoints in ROM. Without a break word to plant it is the program
// image itself (FlashImage()), and no copy of it is made.
int CIo::BptFlashImage() {
  const uint32_t romSize = std::min(CurrentChip().dwRomSize, kRomImageSize);
  m_flash.bBreaksInFlash = 0;
  m_abFlash.Erase();
  if (!m_bcn.bSoftwareBreaks) return 1;
  for (uint32_t i = 0; i < m_bpt.dwCount; ++i) {
    const DtIodBptEntry& e = m_bpt.entry[i];
    if (!e.bEnabled || ClassifyAddress(CurrentChip(), e.dwAddress) != kKindRom) continue;
    const uint32_t offset = e.dwAddress - kRomStart;
    if (offset + 2 > romSize) continue;
    if (!m_flash.bBreaksInFlash) m_abFlash.CopyFrom(m_abRom, 0, romSize);
    m_abFlash[offset] = kBreakWord & 0xFF;
    m_abFlash[offset + 1] = kBreakWord >> 8;
    m_flash.bBreaksInFlash = 1;
  }
  return 1;
}

int CIo::BptCount(DtIodBptEntry& entry) const {
  entry.dwNumber = m_bpt.dwCount;
  return 1;
}

// The breakpoint at the entry's address (the temporary one first); number
// 0 and disabled when there is none.
int CIo::BptLookUp(DtIodBptEntry& entry) const {
  if (m_bpt.bTemporary && m_bpt.dwTemporaryAddress == entry.dwAddress) {
    entry.dwNumber = kTemporaryBreakNumber;
    entry.bEnabled = 1;
    return 1;
  }
  const int i = BptFind(entry.dwAddress);
  if (i >= 0) {
    entry = m_bpt.entry[i];
  } else {
    entry.dwNumber = 0;
    entry.bEnabled = 0;
  }
  return 1;
}

// A negative number sets the temporary break; any other adds a numbered
// breakpoint under the lowest free number, which the entry gets back.
int CIo::BptAdd(DtIodBptEntry& entry) {
  if (m_runState != BREAK) return 0;
  if (static_cast<int32_t>(entry.dwNumber) < 0) return BptSetTemporary(entry.dwAddress);
  if (CurrentChip().nFlashType == 0 || m_bpt.dwCount >= kMaxSoftwareBreaks ||
      BptFind(entry.dwAddress) >= 0) {
    return 0;
  }
  // The lowest free number, at the place that keeps the table sorted.
  uint32_t number = 1;
  uint32_t at = 0;
  while (at < m_bpt.dwCount && m_bpt.entry[at].dwNumber == number) {
    ++number;
    ++at;
  }
  std::memmove(&m_bpt.entry[at + 1], &m_bpt.entry[at], sizeof(DtIodBptEntry) * (m_bpt.dwCount - at));
  DtIodBptEntry& added = m_bpt.entry[at];
  added.dwNumber = number;
  added.dwAddress = entry.dwAddress;
  added.bEnabled = 1;
  added.wSaved = 0;
  ++m_bpt.dwCount;
  entry.dwNumber = number;
  return BptPrune();
}

int CIo::BptDelete(const DtIodBptEntry& entry) {
  if (m_runState != BREAK) return 0;
  const int i = BptFind(entry.dwAddress);
  if (i < 0) return 0;
  std::memmove(&m_bpt.entry[i], &m_bpt.entry[i + 1], sizeof(DtIodBptEntry) * (m_bpt.dwCount - i - 1));
  --m_bpt.dwCount;
  std::memset(&m_bpt.entry[m_bpt.dwCount], 0, sizeof(DtIodBptEntry));
  return 1;
}

// The breakpoint of the index in the entry's number field; a negative
// index asks for the temporary break.
int CIo::BptAt(DtIodBptEntry& entry) const {
  const int32_t index = static_cast<int32_t>(entry.dwNumber);
  if (index < 0 && m_bpt.bTemporary) {
    entry.dwNumber = kTemporaryBreakNumber;
    entry.dwAddress = m_bpt.dwTemporaryAddress;
    entry.bEnabled = 1;
    return 1;
  }
  if (index >= 0 && static_cast<uint32_t>(index) < m_bpt.dwCount) {
    entry = m_bpt.entry[index];
    return 1;
  }
  entry.dwAddress = 0xFFFFFFFF;
  entry.bEnabled = 0;
  return 0;
}

int CIo::BptSetEnabled(const DtIodBptEntry& entry, bool enabled) {
  if (m_runState != BREAK) return 0;
  const int i = BptFind(entry.dwAddress);
  if (i < 0) return 0;
  m_bpt.entry[i].bEnabled = enabled ? 1 : 0;
  return 1;
}

int CIo::DtIodBpt(BptOperation operation, DtIodBptEntry* entry) {
  IoLockGuard guard(Lock);
  // The operations on the whole table.
  switch (operation) {
    case kBptClear:
      return BptClear();
    case kBptPlant:
    case kBptRestore:
      return BptPlantOrRestore(operation == kBptPlant);
    case kBptPrune:
      return BptPrune();
    case kBptSave:
      return ProfileBlock(kOpSave, "DtIodBpt", &m_bpt, sizeof m_bpt);
    case kBptLoad:
      return BptLoad();
    case kBptFlashImage:
      return BptFlashImage();
    default:
      break;
  }
  // The operations on one entry.
  if (entry == nullptr) return 0;
  switch (operation) {
    case kBptCount:
      return BptCount(*entry);
    case kBptFind:
      return BptLookUp(*entry);
    case kBptAdd:
      return BptAdd(*entry);
    case kBptDelete:
      return BptDelete(*entry);
    case kBptAt:
      return BptAt(*entry);
    case kBptDisable:
    case kBptEnable:
      return BptSetEnabled(*entry, operation == kBptEnable);
    default:
      return 0;
  }
}
