// The target I/O object as the instruction decoder reads code: values
// through the memory routing, the memory kinds of the current chip and the
// OptionPos field of the option block.
#pragma once

#include <cstdint>

#include "debugger/core/isa/target_access.h"
#include "debugger/target/cio.h"
#include "formats/chip_info.h"

class CIoCodeMap : public isa::ITargetMap {
 public:
  explicit CIoCodeMap(CIo& io) : io_(io) {}
  uint32_t ReadValue(uint32_t address, uint32_t size) override {
    return io_.ReadValue(address, static_cast<int>(size));
  }
  uint32_t ClassifyAddressRange(uint32_t low, uint32_t high) override {
    return io_.ClassifyAddressRange(low, high);
  }
  uint32_t ReadOptionPos() override {
    constexpr uint32_t at = formats::kChipOptionPos;
    uint8_t block[kOptionBytes] = {};
    io_.DtIodOpt(CIo::kOpGet, kOptionBytes, block);
    return uint32_t{block[at]} | uint32_t{block[at + 1]} << 8 | uint32_t{block[at + 2]} << 16 |
           uint32_t{block[at + 3]} << 24;
  }

 private:
  CIo& io_;
};
