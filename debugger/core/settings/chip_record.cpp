#include "debugger/core/settings/chip_record.h"

#include <algorithm>
#include <array>

int ClassifyAddress(const ChipRecord& chip, uint32_t address) {
  // Sums are taken in 64 bits so a large size cannot wrap below its start.
  const uint64_t a = address;
  if (a < chip.dwRamEnd) return kKindRam;
  if (a < chip.dwSfrStart) return kKindRamGap;
  if (a < uint64_t{chip.dwSfrStart} + chip.dwSfrSize) return kKindSfr;
  if (a < kRomStart) return kKindLowRest;
  if (a < uint64_t{kRomStart} + chip.dwRomSize) return kKindRom;
  if (chip.dwXStart == 0) return kKindNone;
  if (a < chip.dwXStart) return kKindXGap;
  if (a > chip.dwXEnd) return kKindNone;
  if (chip.dwXSubStart == 0 || a < chip.dwXSubStart) return kKindXWindow;
  if (a <= chip.dwXSubEnd) return kKindXRam;
  return kKindXAboveRam;
}

uint32_t ClassifyAddressRange(const ChipRecord& chip, uint32_t low, uint32_t high) {
  if (low > high) std::swap(low, high);
  // The kind only changes where an address crosses one of the map's bounds,
  // so the range needs a look at its start and at each bound inside it.
  const std::array<uint64_t, 9> bounds = {
      chip.dwRamEnd,
      chip.dwSfrStart,
      uint64_t{chip.dwSfrStart} + chip.dwSfrSize,
      kRomStart,
      uint64_t{kRomStart} + chip.dwRomSize,
      chip.dwXStart,
      uint64_t{chip.dwXEnd} + 1,
      chip.dwXSubStart,
      uint64_t{chip.dwXSubEnd} + 1,
  };
  uint32_t kinds = MemoryKindBit(ClassifyAddress(chip, low));
  for (uint64_t b : bounds) {
    if (b > low && b <= high) {
      kinds |= MemoryKindBit(ClassifyAddress(chip, static_cast<uint32_t>(b)));
    }
  }
  return kinds;
}
