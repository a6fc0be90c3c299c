// The ROM image of a linked program: its PT_LOAD segments placed by their
// physical addresses in a 1 MB array, and the chip values of the program's
// chip information block at 0x7F00-0x7FFF of that image.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/chip_info.h"
#include "utils/hexora/console.h"

namespace hexora {

inline constexpr uint32_t kImageSize = formats::kProgramAddressLimit;  // 1 MB
// Segments loaded here are data RAM, which the ROM image does not hold.
inline constexpr uint32_t kDataRamStart = 0xFE0000;
inline constexpr uint64_t kDataRamEnd = 0x1000000;
// The chip name the block holds, as the HEX header and object name use it.
inline constexpr size_t kHexoraChipNameMax = 15;

using RomImage = std::vector<uint8_t>;

inline RomImage NewRomImage(uint8_t fill) { return RomImage(kImageSize, fill); }

// Copies the file bytes of every loadable segment into `image` (kImageSize
// bytes). False when the bytes are not a linked program as the debugger
// takes it (the shared header check: class, byte order, e_type, machine,
// version), when a header table or a segment's bytes lie outside the file,
// or when a segment does not fit: the file is invalid. The trace lines of
// each segment go to `console`.
bool PlaceElfImage(std::span<const uint8_t> elf, RomImage& image, Console& console);

struct ChipValues {
  std::string chip_name;
  uint32_t rom_kb = 0;
  uint32_t option_pos = 0;
  uint32_t bios_start = 0;
};

// The values of the image's chip block. False when the chip name does not
// begin with "TQ" (case ignored): the program is for no chip of the series.
bool ReadChipValues(const RomImage& image, ChipValues& chip);

}  // namespace hexora
