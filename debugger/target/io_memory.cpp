// Memory routing of the target I/O object: every access is split by the
// current chip's map into RAM, special-function registers, ROM, the external
// window and the unmapped gaps between them, and each piece goes to its
// area's accessor. The data and external images are caches in 64-byte
// blocks while the target is stopped.
#include <algorithm>
#include <cstring>
#include <vector>

#include "debugger/target/cio.h"

CIo::Map CIo::CurrentMap() const {
  // Sizes from the chip description are cut to the images, so a record at
  // or beyond its limits can never move an access outside them.
  const ChipRecord& chip = CurrentChip();
  Map m;
  m.ramEnd = std::min(chip.dwRamEnd, kDataSize);
  m.sfrStart = std::min(chip.dwSfrStart, kDataSize);
  m.sfrEnd = static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{chip.dwSfrStart} + chip.dwSfrSize, kDataSize));
  m.romEnd = kRomStart + std::min(chip.dwRomSize, kRomImageSize);
  m.hasX = chip.dwXStart != 0;
  m.xStart = chip.dwXStart;
  m.xEnd = chip.dwXEnd;
  m.xSubStart = chip.dwXSubStart;
  m.xSubEnd = chip.dwXSubEnd;
  return m;
}

template <typename PieceFn>
int CIo::Route(uint32_t address, int length, PieceFn&& piece) {
  if (length < 0) return 1;
  const Map m = CurrentMap();
  const uint64_t end = uint64_t{address} + static_cast<uint64_t>(length);
  uint64_t a = address;
  int result = 1;
  // A request of no bytes still reaches the area it points at (clearing the
  // program image is asked for that way).
  bool first = true;
  while (first || a < end) {
    first = false;
    Area area = Area::kGap;
    uint64_t areaEnd = end;
    if (a < m.ramEnd) {
      area = Area::kRam;
      areaEnd = m.ramEnd;
    } else if (a < m.sfrStart) {
      areaEnd = m.sfrStart;
    } else if (a < kDataSize) {
      area = Area::kSfr;
      areaEnd = kDataSize;
    } else if (a < m.romEnd) {
      area = Area::kRom;
      areaEnd = m.romEnd;
    } else if (m.hasX && a < m.xStart) {
      areaEnd = m.xStart;
    } else if (m.hasX && a <= m.xEnd) {
      area = Area::kX;
      areaEnd = m.xEnd + 1;
    }
    const uint64_t pieceEnd = std::min(end, areaEnd);
    result &= piece(area, a, pieceEnd - a, static_cast<size_t>(a - address));
    a = pieceEnd;
  }
  return result;
}

int CIo::AccessMemory(int operation, uint8_t* buffer, uint32_t address, int length) {
  IoLockGuard guard(Lock);
  switch (operation) {
    case kOpFlashRead:
    case kOpGet:
    case kOpSet:
    case kOpClear:
    case kOpRandomize:
      break;
    default:
      return 0;
  }
  return Route(address, length, [&](Area area, uint64_t a, uint64_t n, size_t offset) -> int {
    uint8_t* piece = buffer != nullptr ? buffer + offset : nullptr;
    const uint32_t at = static_cast<uint32_t>(a);
    const int count = static_cast<int>(n);
    switch (area) {
      case Area::kRam:
        return DtIodRam(operation, piece, at, count);
      case Area::kSfr:
        return DtIodSfr(operation, piece, at, count);
      case Area::kRom:
        return DtIodRom(operation, piece, at, count);
      case Area::kX:
        return DtIodXRam(operation, piece, at, count);
      case Area::kGap:
        break;
    }
    if (operation == kOpGet && piece != nullptr) std::memset(piece, 0xFF, n);
    return n == 0 ? 1 : 0;
  });
}

uint32_t CIo::ReadValue(uint32_t address, int size) {
  IoLockGuard guard(Lock);
  if (size <= 0) return 0;
  size = std::min(size, 4);
  uint8_t bytes[4] = {};
  AccessMemory(kOpGet, bytes, address, size);
  return bytes[0] | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

int CIo::WriteValue(uint32_t address, uint32_t value, int size) {
  IoLockGuard guard(Lock);
  if (size <= 0) return 0;
  size = std::min(size, 4);
  uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return AccessMemory(kOpSet, bytes, address, size);
}

uint32_t CIo::ClassifyAddressRange(uint32_t low, uint32_t high) {
  IoLockGuard guard(Lock);
  if (low > high) std::swap(low, high);
  int first = ClassifyAddress(CurrentChip(), low);
  int last = ClassifyAddress(CurrentChip(), high);
  if (first > last) std::swap(first, last);
  const uint32_t upTo = last >= 31 ? ~uint32_t{0} : (uint32_t{1} << (last + 1)) - 1;
  return upTo & ~((uint32_t{1} << first) - 1);
}

// ---- The area accessors. Each clips the range to its area, so a direct
// caller cannot reach past the images either.

namespace {

// Clips [address, address + length) to [low, high); false when nothing of a
// non-empty request is left.
bool ClipTo(uint32_t low, uint32_t high, uint32_t address, int length, uint32_t* count) {
  *count = 0;
  if (length < 0 || address < low || address > high) return false;
  *count = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(length), high - address));
  return true;
}

}  // namespace

int CIo::DataArea(int operation, uint8_t* buffer, uint32_t address, int length, const char* key,
                  uint32_t low, uint32_t high, uint32_t savedEnd) {
  switch (operation) {
    case kOpSave:
      return savedEnd > low ? SaveMemoryKey(key, low, savedEnd - low) : 1;
    case kOpLoad:
      if (savedEnd > low) LoadMemoryKey(key, low, savedEnd - low);
      return 1;
    case kOpGet:
    case kOpSet: {
      uint32_t count = 0;
      if (!ClipTo(low, high, address, length, &count)) return 0;
      return DataAccess(operation, buffer, address, count) & (count == uint32_t(length));
    }
    default:
      return 0;
  }
}

int CIo::DtIodRam(int operation, uint8_t* buffer, uint32_t address, int length) {
  IoLockGuard guard(Lock);
  const Map m = CurrentMap();
  if (operation == kOpRandomize) {
    if (m_flash.dwMemoryState == 0 || m_runState != BREAK) return 0;
    RandomizeData(0, m.ramEnd);
    return 1;
  }
  return DataArea(operation, buffer, address, length, "DtIodRam", 0, m.ramEnd, m.ramEnd);
}

// The register area runs up to 0x8000; its profile form covers the chip's
// register area only.
int CIo::DtIodSfr(int operation, uint8_t* buffer, uint32_t address, int length) {
  IoLockGuard guard(Lock);
  const Map m = CurrentMap();
  return DataArea(operation, buffer, address, length, "DtIodSfr", m.sfrStart, kDataSize, m.sfrEnd);
}

int CIo::DtIodRom(int operation, uint8_t* buffer, uint32_t address, int length) {
  IoLockGuard guard(Lock);
  const Map m = CurrentMap();
  switch (operation) {
    case kOpSave:
    case kOpLoad:
      return ProfileBlock(operation, "DtIodRom", m_abRom, kRomImageSize);
    case kOpClear:
      m_abRom.Erase();
      return 1;
    default:
      break;
  }
  uint32_t count = 0;
  if (!ClipTo(kRomStart, m.romEnd, address, length, &count) || buffer == nullptr) return 0;
  const int whole = count == uint32_t(length);
  const uint32_t offset = address - kRomStart;
  switch (operation) {
    case kOpGet:
      m_abRom.ReadTo(buffer, offset, count);
      return whole;
    case kOpSet:
      if (m_runState != BREAK) return 0;
      m_abRom.WriteFrom(buffer, offset, count);
      // The edited pages are written to the flash again, in the idle work
      // or before a read-back.
      if (count > 0) m_flash.dwWriteIndex = std::min(m_flash.dwWriteIndex, offset / kFlashPage);
      return whole;
    case kOpFlashRead:
      // The flash as the target holds it now. The as-found image would not
      // do: it is only filled when the flash matched at start-up, and keeps
      // the old program after the debugger erased and wrote a new one.
      if (m_runState != BREAK) return 0;
      // Read back what is not known yet, and write the debugger's own edits
      // first, so the flash holds the loaded program with them.
      while (SyncFlashPages(0) != 0) {
      }
      if (!FlashFullyKnown()) return 0;
      std::memcpy(buffer, m_abFlashTarget + offset, count);
      return whole;
    default:
      return 0;
  }
}

int CIo::DtIodXRam(int operation, uint8_t* buffer, uint32_t address, int length) {
  IoLockGuard guard(Lock);
  const Map m = CurrentMap();
  switch (operation) {
    case kOpSave:
    case kOpLoad: {
      if (!m.hasX || m.xSubStart == 0 || m.xEnd < m.xStart) return 1;
      // The image holds one 64 KB window; more would only repeat it.
      const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(m.xEnd - m.xStart + 1, kXSize));
      const uint32_t start = static_cast<uint32_t>(m.xStart);
      if (operation == kOpSave) return SaveMemoryKey("DtIodXRam", start, count);
      if (LoadMemoryKey("DtIodXRam", start, count)) m_pHost->Broadcast(ZN_MEMORY_CHANGED, 0);
      return 1;
    }
    case kOpRandomize:
      return XAccess(operation, buffer, 0, 0);
    case kOpGet:
    case kOpSet: {
      if (!m.hasX || length < 0 || address < m.xStart || address > m.xEnd) return 0;
      const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(length), m.xEnd + 1 - address);
      return XAccess(operation, buffer, address, count) & (count == uint64_t(length));
    }
    default:
      return 0;
  }
}

// ---- RAM and special-function registers share the data image.

int CIo::DataAccess(int operation, uint8_t* buffer, uint32_t address, uint32_t length) {
  // Until the target's memory state is known nothing is read or written.
  if (m_flash.dwMemoryState == 0 || buffer == nullptr) return 0;
  if (operation == kOpSet) {
    if (m_runState != BREAK) return 0;
    IoWriteMemory(buffer, address, static_cast<int>(length));
    std::memcpy(m_abData + address, buffer, length);
    if (length > 0) {
      const uint32_t last = (address + length - 1) / kCacheBlock;
      for (uint32_t b = address / kCacheBlock; b <= last; ++b) m_abDataValid[b] = 0;
    }
    return 1;
  }
  if (m_runState == BREAK) {
    FetchDataBlocks(address, length);
    std::memcpy(buffer, m_abData + address, length);
    return 1;
  }
  if (FirstChip().bFlagR) {
    IoReadMemory(buffer, m_abAttr + address, address, static_cast<int>(length));
    for (uint32_t i = 0; i < length; ++i) {
      if (m_abAttr[address + i] != 0) m_bValueNotCurrent = 1;
    }
    return 1;
  }
  for (uint32_t i = 0; i < length; ++i) {
    if (!WatchLookup(address + i, &buffer[i])) m_bValueNotCurrent = 1;
  }
  return 1;
}

void CIo::FetchDataBlocks(uint32_t address, uint32_t length) {
  if (length == 0) return;
  const uint32_t last = (address + length - 1) / kCacheBlock;
  for (uint32_t b = address / kCacheBlock; b <= last; ++b) {
    if (m_abDataValid[b]) continue;
    const uint32_t at = b * kCacheBlock;
    IoReadMemory(m_abData + at, m_abAttr + at, at, kCacheBlock);
    m_abDataValid[b] = 1;
  }
}

bool CIo::WatchLookup(uint32_t address, uint8_t* byte) const {
  if (FirstChip().bFlagr) return false;
  const ::DtIodTcn& record = m_tcn[std::min<uint32_t>(m_bcn.dwCondition, kTriggerConditions - 1)];
  const uint32_t groups = std::min<uint32_t>(CurrentChip().dwN, kTriggerGroups);
  for (uint32_t g = 0; g < groups; ++g) {
    if ((record.group[g].dwAddress & ~3u) == (address & ~3u)) {
      *byte = m_abWatch[g][address & 3];
      return true;
    }
  }
  return false;
}

void CIo::RandomizeData(uint32_t start, uint32_t end) {
  if (end <= start) return;
  for (uint32_t a = start; a < end; ++a) {
    m_dwRandom ^= m_dwRandom << 13;
    m_dwRandom ^= m_dwRandom >> 17;
    m_dwRandom ^= m_dwRandom << 5;
    m_abData[a] = static_cast<uint8_t>(m_dwRandom >> 24);
  }
  IoWriteMemory(m_abData + start, start, static_cast<int>(end - start));
  const uint32_t last = (end - 1) / kCacheBlock;
  for (uint32_t b = start / kCacheBlock; b <= last; ++b) m_abDataValid[b] = 0;
}

// ---- The external window, indexed by the low 16 bits of the address.

int CIo::XAccess(int operation, uint8_t* buffer, uint64_t address, uint64_t length) {
  if (m_flash.dwMemoryState == 0) return 0;
  switch (operation) {
    case kOpGet:
      if (buffer == nullptr) return 0;
      // While the target runs the image is all there is: no live read.
      for (uint64_t done = 0; done < length;) {
        const uint32_t offset = static_cast<uint32_t>((address + done) & (kXSize - 1));
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(length - done, kXSize - offset));
        if (m_runState == BREAK) FetchXBlocks(offset, count);
        std::memcpy(buffer + done, m_abXData + offset, count);
        done += count;
      }
      return 1;
    case kOpSet:
      if (m_runState != BREAK || buffer == nullptr) return 0;
      WriteXRange(buffer, address, length);
      return 1;
    case kOpRandomize: {
      if (m_runState != BREAK) return 0;
      const Map m = CurrentMap();
      if (m.hasX && m.xSubStart != 0 && m.xSubEnd >= m.xSubStart) RandomizeX(m.xSubStart, m.xSubEnd);
      return 1;
    }
    default:
      return 0;
  }
}

void CIo::FetchXBlocks(uint32_t offset, uint32_t length) {
  if (length == 0) return;
  const uint32_t last = (offset + length - 1) / kCacheBlock;
  for (uint32_t b = offset / kCacheBlock; b <= last; ++b) {
    if (m_abXValid[b]) continue;
    IoReadXMemory(m_abXData + b * kCacheBlock, b * kCacheBlock, kCacheBlock);
    m_abXValid[b] = 1;
  }
}

void CIo::WriteXRange(const uint8_t* buffer, uint64_t address, uint64_t length) {
  // One call per run of offsets that does not wrap around the image.
  for (uint64_t done = 0; done < length;) {
    const uint32_t offset = static_cast<uint32_t>((address + done) & (kXSize - 1));
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(length - done, kXSize - offset));
    IoWriteXMemory(buffer + done, offset, static_cast<int>(count));
    std::memcpy(m_abXData + offset, buffer + done, count);
    const uint32_t last = (offset + count - 1) / kCacheBlock;
    for (uint32_t b = offset / kCacheBlock; b <= last; ++b) m_abXValid[b] = 0;
    done += count;
  }
}

void CIo::RandomizeX(uint64_t start, uint64_t end) {
  const uint64_t count = std::min<uint64_t>(end - start + 1, kXSize);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& byte : bytes) {
    m_dwRandom ^= m_dwRandom << 13;
    m_dwRandom ^= m_dwRandom >> 17;
    m_dwRandom ^= m_dwRandom << 5;
    byte = static_cast<uint8_t>(m_dwRandom >> 24);
  }
  WriteXRange(bytes.data(), start, count);
}

// ---- Attributes: whether a byte's value is current, and whether a
// special-function register exists there.

int CIo::GetMemoryAttributes(uint8_t* buffer, uint32_t address, int length) {
  IoLockGuard guard(Lock);
  if (buffer == nullptr) return 0;
  return Route(address, length, [&](Area area, uint64_t a, uint64_t n, size_t offset) -> int {
    uint8_t* out = buffer + offset;
    const uint32_t at = static_cast<uint32_t>(a);
    switch (area) {
      case Area::kRam:
        for (uint32_t i = 0; i < n; ++i) out[i] = DataAttribute(at + i);
        return 1;
      case Area::kSfr:
        for (uint32_t i = 0; i < n; ++i) {
          out[i] = DataAttribute(at + i);
          if (!m_bOptionO && !SfrDefined(at + i)) out[i] |= kAttrNoRegister;
        }
        return 1;
      case Area::kRom:
        std::memset(out, 0, n);
        return 1;
      case Area::kX:
        std::memset(out, m_flash.dwMemoryState == 0 || m_runState != BREAK ? kAttrNotCurrent : 0, n);
        return 1;
      case Area::kGap:
        break;
    }
    std::memset(out, 0, n);
    return n == 0 ? 1 : 0;
  });
}

uint8_t CIo::DataAttribute(uint32_t address) const {
  if (m_flash.dwMemoryState == 0) return kAttrNotCurrent;
  if (m_runState == BREAK) return 0;
  if (FirstChip().bFlagR && m_abAttr[address] == 0) return 0;
  uint8_t watched = 0;
  return WatchLookup(address, &watched) ? 0 : kAttrNotCurrent;
}

bool CIo::SfrDefined(uint32_t address) const {
  const ChipRecord& chip = CurrentChip();
  if (address >= chip.dwSfrFixedStart && address <= chip.dwSfrFixedEnd) {
    return (chip.dwSfrFixedMask >> (address & 31)) & 1;
  }
  if (m_pChips->sfrNames.size() < size_t(kSfrRows)) return false;
  for (const SfrNameRow& row : m_pChips->ChipSfrNames(chip)) {
    if (row.address == address) return true;
  }
  return false;
}

// ---- Profile form of the memory areas.

int CIo::SaveMemoryKey(const char* key, uint32_t address, uint32_t length) {
  if (m_pProfile == nullptr || length == 0) return 1;
  // Read through the routing, so the cache is filled from the target first.
  std::vector<uint8_t> bytes(length, 0xFF);
  AccessMemory(kOpGet, bytes.data(), address, static_cast<int>(length));
  m_pProfile->SetProfile(key, bytes.data(), static_cast<int>(length));
  return 1;
}

int CIo::LoadMemoryKey(const char* key, uint32_t address, uint32_t length) {
  if (m_pProfile == nullptr || length == 0) return 0;
  std::vector<uint8_t> bytes(length);
  if (m_pProfile->GetProfile(key, bytes.data(), static_cast<int>(length)) < 0) return 0;
  AccessMemory(kOpSet, bytes.data(), address, static_cast<int>(length));
  return 1;
}
