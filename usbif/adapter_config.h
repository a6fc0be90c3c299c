// Adapter logic and firmware configuration from Intel HEX images: the
// 512 KB configuration image, its loader and the checksum that decides what
// is rewritten.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace usbif {

inline constexpr uint32_t kConfigImageSize = 0x80000;
inline constexpr int kHexDummy = -1;
inline constexpr int kHexCannotOpen = 1130;
inline constexpr int kHexBadContents = 1131;

struct HexImageBounds {
  uint32_t highest = 0;  // highest offset a data record wrote
  uint32_t lowest = kConfigImageSize;
};

// Loads the file into `image` (already sized and filled); -1 for a dummy
// file, 0, 1130 when it cannot be opened or 1131 for bad contents, each
// failure traced with its line.
int LoadHexImage(const std::string& path, std::vector<uint8_t>& image, HexImageBounds& bounds);

// h = h * 9 + b over [start, end) in address order; reaching gap_start
// jumps once to gap_end. `end` must not pass the image.
uint32_t ImageChecksum(const std::vector<uint8_t>& image, uint32_t start, uint32_t end,
                       uint32_t gap_start = UINT32_MAX, uint32_t gap_end = UINT32_MAX);

}  // namespace usbif
