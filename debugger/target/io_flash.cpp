// Flash handling of the target I/O object. Programming is slow, so the
// object keeps copies of what it believes the target's flash holds, writes
// only the pages (or 128-byte blocks) that differ, spreads the work over
// idle passes while the target is stopped and finishes it before execution
// starts. A target whose flash still holds the program written last time is
// recognised by its option block, kept as a fingerprint in the default
// profile. A chip without flash (mask ROM) is only checked against the
// loaded program.
#include <algorithm>
#include <array>
#include <cstring>

#include "debugger/command/string_table.h"
#include "debugger/target/cio.h"
#include "platform/strformat.h"

namespace {

constexpr uint32_t kFlashBlock = 128;
constexpr uint32_t kBlocksPerPage = CIo::kFlashPage / kFlashBlock;
constexpr uint32_t kMaxFlashPages = CIo::kRomImageSize / CIo::kFlashPage;
constexpr uint32_t kOptionBlockSize = 256;
constexpr uint16_t kBreakWord = 0x0007;

// One idle pass reads at most this many pages; a written page counts four.
constexpr int kSyncBudget = 32;
constexpr int kWrittenPageCost = 4;
// Programming looks at the adapter's diagnostics before every this many pages.
constexpr uint32_t kStatusInterval = 32;
// The progress text shows only once more pages than this were written.
constexpr uint32_t kQuietPages = 10;

constexpr const char* kCompanionProgramCommand = "@CPU *";

enum FlashError : int {
  kErrMaskRomDiffers = 21555,
  kErrEraseFailed = 21557,
};

enum FlashMemoryState : uint32_t {
  kFlashUnknown = 0,
  kFlashErased = 1,  // known because we erased it
  kFlashMatched = 2,  // known because it matched the fingerprint
};

}  // namespace

void CIo::InitFlashState() {
  const ChipRecord& chip = FirstChip();
  const uint32_t romSize = std::min(chip.dwRomSize, kRomImageSize);
  m_flash = IoFlashState{};
  m_flash.bNoFlash = chip.nFlashType == 0 ? 1 : 0;
  m_flash.dwPageCount = romSize / kFlashPage;
  m_flash.dwOptionBlock = romSize + 0x7F00;
  m_nLargePagePartner = -1;
  if (m_pDefaultProfile == nullptr || m_flash.dwPageCount == 0) return;
  uint8_t fingerprint[kOptionBlockSize];
  if (m_pDefaultProfile->GetProfile(kFingerprintKey, fingerprint, sizeof fingerprint) < 0) return;
  if (!IoFlashCompare(fingerprint, m_flash.dwOptionBlock, sizeof fingerprint)) return;
  TakeLastPageAsFound();
}

// The target holds the program written last time: its last page (option
// block and boot code) is read now, the others in the idle work.
void CIo::TakeLastPageAsFound() {
  const uint32_t last = m_flash.dwPageCount - 1;
  ReadBackPage(last);
  m_foundIsTarget.set(last);
  m_flash.dwMemoryState = kFlashMatched;
  m_pHost->Broadcast(ZN_MEMORY_CHANGED, 0);
  m_flash.dwReadBack = 0;
}

void CIo::ReadBackPages(uint32_t first, uint32_t count) {
  // Read through a buffer of our own: the copy is only changed by whole
  // pages. Erased pages are neither read nor written, so a flash that is
  // mostly erased costs no memory of its own here.
  count = std::min(count, kReadBackAtOnce);
  if (count == 0) return;
  KeepFoundPages(first, count);
  uint8_t buffer[kReadBackAtOnce * kFlashPage];
  const size_t at = size_t(first) * kFlashPage;
  const size_t length = size_t(count) * kFlashPage;
  m_abFlashTarget.ReadTo(buffer, at, length);
  IoFlashReadPages(static_cast<int>(first), static_cast<int>(count), buffer);
  m_abFlashTarget.WriteFrom(buffer, at, length);
}

void CIo::KeepFoundPages(uint32_t first, uint32_t count) {
  for (uint32_t page = first; page < first + count && page < m_foundIsTarget.size(); ++page) {
    if (!m_foundIsTarget[page]) continue;
    m_abFlashFound.CopyFrom(m_abFlashTarget, size_t(page) * kFlashPage, kFlashPage);
    m_foundIsTarget.reset(page);
  }
}

void CIo::CopyFoundPages(ErasedImage& image, uint32_t first, uint32_t count) {
  // A run of pages at a time from the one image that holds them.
  const uint32_t end = std::min<uint32_t>(first + count, m_foundIsTarget.size());
  for (uint32_t page = first; page < end;) {
    const bool shared = m_foundIsTarget[page];
    uint32_t next = page + 1;
    while (next < end && m_foundIsTarget[next] == shared) ++next;
    image.CopyFrom(shared ? m_abFlashTarget : m_abFlashFound, size_t(page) * kFlashPage,
                   size_t(next - page) * kFlashPage);
    page = next;
  }
}

uint32_t CIo::FlashPagesHeld(const ErasedImage& image, uint32_t page, uint32_t end) const {
  end = std::min(end, m_flash.dwReadBack);
  if (page >= end) return 0;
  return static_cast<uint32_t>(
      m_abFlashTarget.EqualPrefix(image, size_t(page) * kFlashPage, size_t(end - page) * kFlashPage,
                                  kFlashPage) /
      kFlashPage);
}

void CIo::UpdateFlash() {
  IoLockGuard guard(Lock);
  const uint32_t romSize = std::min(CurrentChip().dwRomSize, kRomImageSize);
  m_flash.bProgramPresent = m_abRom.IsErased(0, romSize) ? 0 : 1;
  m_flash.dwWriteIndex = 0;
  if (!m_flash.bProgramPresent || m_flash.dwPageCount == 0) return;

  if (m_flash.dwMemoryState == kFlashUnknown) {
    // The target may still hold this very program.
    uint8_t optionBlock[kOptionBlockSize];
    AccessMemory(kOpGet, optionBlock, m_flash.dwOptionBlock, sizeof optionBlock);
    if (IoFlashCompare(optionBlock, m_flash.dwOptionBlock, sizeof optionBlock)) TakeLastPageAsFound();
  }
  if (m_flash.bNoFlash) {
    // A simulated chip is one made with this program: its ROM holds it now,
    // and what was read back of it before no longer counts.
    if (IoMakeMaskRom(m_abRom, romSize)) m_flash.dwReadBack = 0;
    CheckMaskRom();
    return;
  }

  const uint32_t last = m_flash.dwPageCount - 1;
  if (m_pHost->ProgramUploadFlag()) {
    // The program image is to be taken from the target's flash, which must
    // hold what the debugger wrote.
    if (m_flash.dwMemoryState == kFlashMatched) {
      WriteFlashImage(m_abFlashFound, last);
      m_flash.bImageChanged = 1;
    } else {
      ReportFlashError(kStrRomNotLoaded);
      LoadCompanionProgram();
    }
    return;
  }

  if (m_flash.dwMemoryState == kFlashUnknown) {
    bool refused = false;
    if (!ConfirmAndEraseFlash(refused)) {
      LoadCompanionProgram();
      if (!refused) {
        ReportFlashError(kErrEraseFailed);
        m_runState = ERROR;
      }
      return;
    }
  }
  WriteFlashImage(m_abRom, last);
}

// Asks before the whole flash goes (unless option O) and erases it; false
// when the user refused (`refused`) or the erase failed.
bool CIo::ConfirmAndEraseFlash(bool& refused) {
  refused = !m_bOptionO && !m_pHost->ConfirmFlashErase();
  if (refused) return false;
  if (!IoFlashErase(m_flash.dwOptionBlock)) return false;
  KeepFoundPages(0, static_cast<uint32_t>(m_foundIsTarget.size()));
  m_abFlashTarget.Erase();
  m_flash.dwMemoryState = kFlashErased;
  m_pHost->Broadcast(ZN_MEMORY_CHANGED, 0);
  m_flash.dwReadBack = 0;
  return true;
}

void CIo::CheckMaskRom() {
  if (m_flash.dwMemoryState != kFlashMatched) return;
  SyncFlashPages(1);
  const size_t known = size_t(m_flash.dwReadBack) * kFlashPage;
  if (m_abFlashTarget.Equals(m_abRom, 0, known)) return;
  // The companion program loaded in its place is checked too; the user has
  // been told once already.
  if (m_bInFlashFallback) return;
  ReportFlashError(kErrMaskRomDiffers);
  LoadCompanionProgram();
}

void CIo::LoadCompanionProgram() {
  // Loading the companion program comes back here; should that load fail
  // too, it must not fall back once more.
  if (m_bInFlashFallback) return;
  m_bInFlashFallback = true;
  m_pHost->ExecuteCommand(kCompanionProgramCommand);
  m_bInFlashFallback = false;
}

void CIo::ReportFlashError(int code) { m_pHost->ReportError(code, m_bThroughIoError != 0); }

bool CIo::FlashFullyKnown() const {
  return m_flash.dwMemoryState != kFlashUnknown && m_flash.dwReadBack >= m_flash.dwPageCount;
}

int CIo::SyncFlashPages(int all) {
  IoLockGuard guard(Lock);
  if (m_flash.dwMemoryState == kFlashUnknown || m_runState != BREAK) return 0;
  const uint32_t count = m_flash.dwPageCount;
  int budget = kSyncBudget;
  while (m_flash.dwReadBack < count) {
    if (!all && budget <= 0) return 1;
    const uint32_t n = std::min<uint32_t>(count - m_flash.dwReadBack,
                                          all ? kReadBackAtOnce : std::min<int>(budget, kReadBackAtOnce));
    ReadBackPages(m_flash.dwReadBack, n);
    m_flash.dwReadBack += n;
    budget -= static_cast<int>(n);
  }
  // The last page stays out of the images below: it holds the option block
  // and boot code of whatever was written last.
  const size_t allButLast = count > 0 ? size_t(count - 1) * kFlashPage : 0;
  if (m_flash.dwMemoryState == kFlashMatched && !m_flash.bCopiedOnce) {
    for (uint32_t page = 0; page + 1 < count && page < m_foundIsTarget.size(); ++page)
      m_foundIsTarget.set(page);
    m_flash.bCopiedOnce = 1;
  }
  if (m_flash.bImageChanged) {
    m_flash.bImageChanged = 0;
    CopyFoundPages(m_abRom, 0, static_cast<uint32_t>(allButLast / kFlashPage));
    m_pHost->Broadcast(ZN_MEMORY_RELOADED, 0);
  }
  if (all || m_flash.bNoFlash || !m_flash.bProgramPresent) return 0;
  while (m_flash.dwWriteIndex < count) {
    if (budget <= 0) return 1;
    // The pages the flash holds already cost nothing: passed over at once.
    const uint32_t held = FlashPagesHeld(m_abRom, m_flash.dwWriteIndex, count);
    if (held > 0) {
      m_flash.dwWriteIndex += held;
      continue;
    }
    if (WriteFlashImage(m_abRom, m_flash.dwWriteIndex)) budget -= kWrittenPageCost;
    ++m_flash.dwWriteIndex;
  }
  return 0;
}

int CIo::WriteFlashImage(const ErasedImage& source, uint32_t page) {
  if (m_flash.bNoFlash || page >= m_flash.dwPageCount) return 0;
  if (&source == &m_abFlashFound) KeepFoundPages(page, 1);
  const size_t offset = size_t(page) * kFlashPage;
  const uint8_t* data = source + offset;
  const uint8_t* known = m_abFlashTarget + offset;
  if (page < m_flash.dwReadBack) {
    // The common case, a page the flash holds already, without touching
    // pages that both read erased.
    if (m_abFlashTarget.Equals(source, offset, kFlashPage)) return 0;
    uint32_t differing[kBlocksPerPage];
    uint32_t n = 0;
    for (uint32_t b = 0; b < kBlocksPerPage; ++b) {
      if (std::memcmp(data + b * kFlashBlock, known + b * kFlashBlock, kFlashBlock) != 0) {
        differing[n++] = b;
      }
    }
    if (n == 0) return 0;
    if (n <= kBlocksPerPage / 2 && CurrentChip().nFlashType <= 1) {
      for (uint32_t i = 0; i < n; ++i) {
        IoFlashWriteBlock(static_cast<int>(page * kBlocksPerPage + differing[i]),
                          data + differing[i] * kFlashBlock);
      }
    } else {
      IoFlashCompWriteLPage(static_cast<int>(page), data);
    }
  } else {
    IoFlashWriteLPage(static_cast<int>(page), data);
  }
  m_abFlashTarget.CopyFrom(source, offset, kFlashPage);
  // The flash now holds this page: an UPLOAD takes the program from here.
  // The break words of a flash image are not the program's.
  if (&source == &m_abFlash) {
    m_abFlashFound.CopyFrom(m_abRom, offset, kFlashPage);
    m_foundIsTarget.reset(page);
  } else if (&source != &m_abFlashFound && page < m_foundIsTarget.size()) {
    m_foundIsTarget.set(page);  // the program is what the flash holds now
  }
  if (page == m_flash.dwPageCount - 1 && m_pDefaultProfile != nullptr) {
    // The option block identifies this program at the next start.
    uint8_t optionBlock[kOptionBlockSize];
    AccessMemory(kOpGet, optionBlock, m_flash.dwOptionBlock, sizeof optionBlock);
    m_pDefaultProfile->SetProfile(kFingerprintKey, optionBlock, sizeof optionBlock);
  }
  return 1;
}

bool CIo::DiagnosticsPending() {
  // The status read gathers the adapter's diagnostic bits.
  IoStatusBlock status{};
  IoReadStatus(&status);
  return m_wDiagBits != 0 || m_bCommError != 0;
}

int CIo::FlushFlash() {
  IoLockGuard guard(Lock);
  if (m_flash.bNoFlash) {
    if (m_flash.bProgramPresent) return 1;
    ReportFlashError(kStrRomNotLoaded);
    return 0;
  }
  if (m_flash.dwMemoryState == kFlashUnknown) {
    bool refused = false;
    if (!ConfirmAndEraseFlash(refused)) {
      if (!refused) {
        ReportFlashError(kErrEraseFailed);
        m_runState = ERROR;
      }
      return 0;
    }
  }
  DtIodBpt(kBptFlashImage, nullptr);
  m_nLargePagePartner = -1;

  const uint32_t count = m_flash.dwPageCount;
  uint32_t written = 0;
  uint32_t nextShown = 10;  // percent
  uint32_t heldUntil = 0;   // the pages below it the flash holds already
  for (uint32_t page = 0; page < count; ++page) {
    if (page % kStatusInterval == 0 && DiagnosticsPending()) {
      // The idle work reports them; the start is refused.
      if (written > kQuietPages) m_pHost->SetStatusText("");
      return 0;
    }
    if (page >= heldUntil) heldUntil = page + FlashPagesHeld(FlashImage(), page, count);
    if (page >= heldUntil && WriteFlashImage(FlashImage(), page)) ++written;
    const uint32_t percent = page * 100 / count + 1;
    if (written > kQuietPages && percent >= nextShown) {
      m_pHost->SetStatusText(platform::StrPrintf("Writing FLASH-ROM : %02d%%", percent));
      nextShown = percent / 10 * 10 + 10;
    }
  }
  if (written > kQuietPages) m_pHost->SetStatusText("");
  m_flash.dwReadBack = count;
  m_flash.dwWriteIndex = count;
  return 1;
}

void CIo::CheckFlashWrittenByTarget() {
  IoLockGuard guard(Lock);
  const uint32_t count = std::min(m_flash.dwPageCount, kMaxFlashPages);
  std::array<uint8_t, kMaxFlashPages> log{};
  IoReadFlashLog(log.data(), static_cast<uint16_t>(count));
  if (m_flash.bNoFlash) return;
  uint32_t first = 0;
  uint32_t pages = 0;
  for (uint32_t page = 0; page < count; ++page) {
    if (log[page] == 0) continue;
    ReadBackPage(page);
    FollowWrittenPage(page);
    if (pages == 0) first = kRomStart + page * kFlashPage;
    ++pages;
  }
  // The count has one byte: more than 255 pages read as 255.
  m_flash.dwWrittenByTarget = pages == 0 ? 0 : first | (std::min<uint32_t>(pages, 0xFF) << 24);
  if (pages != 0) m_pHost->Broadcast(ZN_MEMORY_RELOADED, 0);
}

// The program image takes the page the target program wrote, but not the
// break words that the debugger itself planted there.
void CIo::FollowWrittenPage(uint32_t page) {
  const size_t offset = size_t(page) * kFlashPage;
  const uint32_t start = kRomStart + page * kFlashPage;
  uint8_t words[kFlashPage];
  std::memcpy(words, m_abFlashTarget + offset, kFlashPage);
  if (m_bcn.bSoftwareBreaks) {
    for (uint32_t i = 0; i < m_bpt.dwCount; ++i) {
      const DtIodBptEntry& e = m_bpt.entry[i];
      if (!e.bEnabled || e.dwAddress < start || e.dwAddress + 2 > start + kFlashPage) continue;
      const uint32_t at = e.dwAddress - start;
      if (words[at] != (kBreakWord & 0xFF) || words[at + 1] != (kBreakWord >> 8)) continue;
      words[at] = m_abRom[offset + at];
      words[at + 1] = m_abRom[offset + at + 1];
      m_pHost->DebugTrace(2, platform::StrPrintf("SBP in written Flash-%06X\n", e.dwAddress));
    }
  }
  std::memcpy(m_abRom + offset, words, kFlashPage);
  std::memcpy(m_abFlashFound + offset, words, kFlashPage);
  m_foundIsTarget.reset(page);
}
