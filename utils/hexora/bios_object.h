// The Flash-BIOS area of a chip as a relocatable object of its own: a fixed
// 396-byte ELF header (five sections, the global symbol `__bios_entry` at
// the start of ".bios.text") followed by the area's bytes, so that another
// program can link the same BIOS.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace hexora {

inline constexpr uint32_t kBiosObjectHeaderSize = 396;
// The longest BIOS area a chip announces.
inline constexpr uint32_t kMaxBiosSize = 0x4000;

// True when the chip block announces a BIOS area: both ends inside the ROM
// above 0x8000 and below 1 MB, in order, at most 16 KB apart.
bool HasBiosArea(uint32_t option_pos, uint32_t bios_start);

// The object is wanted with the BIOSOBJ option, or when the HEX output's
// base name is "REBIOS" (case ignored).
bool WantsBiosObject(bool bios_option, std::string_view output_path);

// The output's folder, the input's base name, "_", the chip name, "_BIOS.o".
std::string BiosObjectPath(std::string_view output_path, std::string_view input_path,
                           std::string_view chip_name);

// The object file: the header, then `bios` as the ".bios.text" bytes.
std::string BuildBiosObject(std::span<const uint8_t> bios);

}  // namespace hexora
