// The ChipInfoBlock's field offsets and section names: the 256 bytes that
// describe the chip a program is built for. A linked program carries it at
// program addresses 0x7F00-0x7FFF (its section ".chip_info"); a chip option
// object (.opt) carries it as the whole of its section ".user_option". The
// bytes before kOptionPosOffset are the chip's option bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace formats {

inline constexpr size_t kChipInfoBlockSize = 256;
inline constexpr char kChipInfoSection[] = ".chip_info";
inline constexpr char kUserOptionSection[] = ".user_option";

// Field offsets within the block.
inline constexpr size_t kOptionPosOffset = 0xB8;     // u32 LE: end of the Flash-BIOS area
inline constexpr size_t kBiosStartOffset = 0xBC;     // u32 LE: start of the Flash-BIOS area
inline constexpr size_t kMagInfoOffset = 0xC0;       // "CHIPINFORMATION" and NUL
inline constexpr size_t kChipNameOffset = 0xD0;      // NUL-terminated, begins with "TQ"
inline constexpr size_t kFormatVersionOffset = 0xE0; // u16 LE (16)
inline constexpr size_t kRomSizeOffset = 0xE8;       // KB, four BCD digits, high byte first
inline constexpr size_t kRamSizeOffset = 0xEA;       // bytes, six BCD digits, high byte first

inline constexpr char kMagInfo[16] = "CHIPINFORMATION";

}  // namespace formats
