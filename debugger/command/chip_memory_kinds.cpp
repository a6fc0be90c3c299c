/*
 * Passes address-range queries to the chip record's classifier; SetChip affects the next query.
 */
#include "debugger/command/chip_memory_kinds.h"

#include "debugger/core/settings/chip_record.h"

uint32_t ChipMemoryKinds::ClassifyAddressRange(uint32_t low, uint32_t high) {
  if (chip_ == nullptr) return MemoryKindBit(kKindNone);
  return ::ClassifyAddressRange(*chip_, low, high);
}
