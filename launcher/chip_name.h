// The chip a program is built for, from the name in its chip information
// block (program addresses 0x7F00-0x7FFF), in an Intel HEX image or an ELF
// executable. A name counts only when it begins with "TQ" (any case).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

inline constexpr uint32_t kBelowRomSize = 0x8000;

// Loads the data bytes below 0x8000 of a HEX file into `image` (resized to
// 32 KB, zero-filled) and returns the highest data address + 1 (0 without
// data). nullopt when the file cannot be read or a record is bad (checksum,
// digits), so the file names no chip.
std::optional<uint32_t> LoadHexBelowRom(const std::string& path, std::vector<uint8_t>& image);

// The name, when the HEX data reaches into the program area at 0x8000 (a
// data image alone names no chip).
std::optional<std::string> ChipNameFromHex(const std::string& path);
// The name from the loadable segments of an ELF executable (ET_EXEC,
// version 1); a truncated or inconsistent file names none.
std::optional<std::string> ChipNameFromElf(const std::string& path);

}  // namespace launcher
