// The memory kinds of the address conversions, read from a chip record's
// map (the target I/O object classifies the same way for the current chip).
#pragma once

#include <cstdint>

#include "debugger/command/command_environment.h"

struct ChipRecord;

class ChipMemoryKinds : public IMemoryKinds {
 public:
  explicit ChipMemoryKinds(const ChipRecord* chip = nullptr) : chip_(chip) {}
  void SetChip(const ChipRecord* chip) { chip_ = chip; }
  // Without a chip every address is beyond the map (kind 15).
  uint32_t ClassifyAddressRange(uint32_t low, uint32_t high) override;

 private:
  const ChipRecord* chip_;
};
