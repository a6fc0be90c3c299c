// What the instruction decoder and the line assembler need of the target.
// The target I/O object implements these (its ReadValue, ClassifyAddressRange,
// option-block accessor, AccessMemory and GetPC); tests use a memory fake.
#pragma once

#include <cstddef>
#include <cstdint>

namespace isa {

// Bits of the memory-kind mask that ClassifyAddressRange returns.
inline constexpr uint32_t kKindRomBit = 1u << 4;        // program memory
inline constexpr uint32_t kKindWindowRamBit = 1u << 7;  // RAM part of the external window
// Code addresses: program memory or the window's RAM part.
inline constexpr uint32_t kCodeKindBits = kKindRomBit | kKindWindowRamBit;

class ITargetReader {
 public:
  virtual ~ITargetReader() = default;
  // `size` bytes (1, 2 or 4) at `address`, little-endian, zero-extended.
  virtual uint32_t ReadValue(uint32_t address, uint32_t size) = 0;
};

class ITargetMap : public ITargetReader {
 public:
  // A mask with the bits of the memory kinds of `low` through `high`.
  virtual uint32_t ClassifyAddressRange(uint32_t low, uint32_t high) = 0;
  // The OptionPos field of the current chip option block.
  virtual uint32_t ReadOptionPos() = 0;
};

class ITargetMemory : public ITargetMap {
 public:
  // Writes `length` bytes; false when any byte was refused.
  virtual bool WriteMemory(uint32_t address, const uint8_t* data, size_t length) = 0;
  // The PC while the target is stopped, else 0xFFFFFFFF.
  virtual uint32_t GetPC() = 0;
};

// The 32-bit instruction word at an address: the 4-byte little-endian value
// rotated by 16 bits, so the first 16-bit word lands in bits 31-16.
inline uint32_t InstructionWordFromValue(uint32_t value) { return (value << 16) | (value >> 16); }
inline uint32_t InstructionWord(uint16_t first, uint16_t second) {
  return (static_cast<uint32_t>(first) << 16) | second;
}
inline uint32_t ReadInstructionWord(ITargetReader& target, uint32_t address) {
  return InstructionWordFromValue(target.ReadValue(address, 4));
}

inline bool IsCodeAddress(ITargetMap& target, uint32_t address) {
  return (target.ClassifyAddressRange(address, address) & kCodeKindBits) != 0;
}

}  // namespace isa
