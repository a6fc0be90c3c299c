// The utility's strict Intel HEX reader: data, segment-base and end records
// only, every byte of the 1 MB image written at most once.
#pragma once

#include <string>
#include <string_view>

#include "utils/talis2/rom_check.h"

namespace talis2 {

// HEX files larger than this are not read (a full 1 MB image is below 3 MB).
inline constexpr uint64_t kMaxHexFileBytes = uint64_t{64} << 20;

// ReadRomHexFile: presets the image, the written map and the font table and
// loads the file; every failure ends the run with its exit code.
void ReadRomHexFile(RomCheck& rc, const std::string& path);
// The same on text already read.
void ReadRomHexText(RomCheck& rc, std::string_view text);

}  // namespace talis2
