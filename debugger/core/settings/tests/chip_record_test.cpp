/*
 * Checks how an address is sorted into the numbered kinds of a chip's memory map, at the first and
 * last address of each area, and how a range gathers the bits of the kinds it crosses. The chips
 * are built field by field from a zeroed record, so fields not set are 0.
 */
#include "debugger/core/settings/chip_record.h"

#include <gtest/gtest.h>

namespace {

// The built-in chip's map plus an external window with a RAM part.
ChipRecord WindowChip() {
  ChipRecord c{};
  c.dwRamEnd = 0x800;
  c.dwSfrStart = 0x7F00;
  c.dwSfrSize = 0x100;
  c.dwRomSize = 0x78000;
  c.dwXStart = 0x100000;
  c.dwXEnd = 0x17FFFF;
  c.dwXSubStart = 0x120000;
  c.dwXSubEnd = 0x13FFFF;
  return c;
}

// Program memory starts at 0x8000, so it ends at 0x8000 + 0x78000 = 0x80000, the first address of
// kind 5. dwRamEnd is exclusive, while dwXEnd and dwXSubEnd are the last address inside.
TEST(ClassifyAddress, EveryBoundOfTheMap) {
  const ChipRecord c = WindowChip();
  struct Case {
    uint32_t address;
    int kind;
  } cases[] = {
      {0x0, 0},        {0x7FF, 0},      {0x800, 1},       {0x7EFF, 1},
      {0x7F00, 2},     {0x7FFF, 2},     {0x8000, 4},      {0x7FFFF, 4},
      {0x80000, 5},    {0xFFFFF, 5},    {0x100000, 6},    {0x11FFFF, 6},
      {0x120000, 7},   {0x13FFFF, 7},   {0x140000, 8},    {0x17FFFF, 8},
      {0x180000, 15},  {0xFFFFFFFF, 15},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ClassifyAddress(c, k.address), k.kind) << std::hex << k.address;
  }
}

TEST(ClassifyAddress, GapBelowProgramMemoryAndNoWindow) {
  ChipRecord c{};
  c.dwRamEnd = 0x800;
  c.dwSfrStart = 0x7000;
  c.dwSfrSize = 0x100;
  c.dwRomSize = 0x1000;
  EXPECT_EQ(ClassifyAddress(c, 0x7100), 3);
  EXPECT_EQ(ClassifyAddress(c, 0x7FFF), 3);
  EXPECT_EQ(ClassifyAddress(c, 0x8FFF), 4);
  EXPECT_EQ(ClassifyAddress(c, 0x9000), 15);  // no window: beyond the map
  // A window without a RAM part is kind 6 throughout.
  c.dwXStart = 0x10000;
  c.dwXEnd = 0x1FFFF;
  EXPECT_EQ(ClassifyAddress(c, 0x9000), 5);
  EXPECT_EQ(ClassifyAddress(c, 0x10000), 6);
  EXPECT_EQ(ClassifyAddress(c, 0x1FFFF), 6);
  EXPECT_EQ(ClassifyAddress(c, 0x20000), 15);
}

TEST(ClassifyAddress, HugeSizesDoNotWrap) {
  ChipRecord c{};
  // In 32 bits 0xFFFFFF00 + 0x200 wraps to 0x100 and 0x8000 + 0xFFFFFFFF to 0x7FFF; an end
  // computed that way would leave the top address outside its area.
  c.dwSfrStart = 0xFFFFFF00;
  c.dwSfrSize = 0x200;
  EXPECT_EQ(ClassifyAddress(c, 0xFFFFFFFF), 2);
  c = ChipRecord{};
  c.dwRomSize = 0xFFFFFFFF;
  EXPECT_EQ(ClassifyAddress(c, 0xFFFFFFFF), 4);
}

TEST(ClassifyAddressRange, CollectsEveryKindCrossed) {
  const ChipRecord c = WindowChip();
  EXPECT_EQ(ClassifyAddressRange(c, 0x10, 0x20), MemoryKindBit(0));
  EXPECT_EQ(ClassifyAddressRange(c, 0x7FE, 0x801), MemoryKindBit(0) | MemoryKindBit(1));
  // Swapped bounds give the same set.
  EXPECT_EQ(ClassifyAddressRange(c, 0x801, 0x7FE), MemoryKindBit(0) | MemoryKindBit(1));
  EXPECT_EQ(ClassifyAddressRange(c, 0x7FFF, 0x8000), MemoryKindBit(2) | MemoryKindBit(4));
  EXPECT_EQ(ClassifyAddressRange(c, 0x110000, 0x150000),
            MemoryKindBit(6) | MemoryKindBit(7) | MemoryKindBit(8));
  // Kind 3 is missing because the SFR area runs up to 0x7FFF, right below program memory.
  EXPECT_EQ(ClassifyAddressRange(c, 0, 0xFFFFFFFF),
            MemoryKindBit(0) | MemoryKindBit(1) | MemoryKindBit(2) | MemoryKindBit(4) |
                MemoryKindBit(5) | MemoryKindBit(6) | MemoryKindBit(7) | MemoryKindBit(8) |
                MemoryKindBit(15));
  EXPECT_EQ(ClassifyAddressRange(c, 0x120000, 0x13FFFF) & ~kDataMemoryKinds, 0u);
}

}  // namespace
