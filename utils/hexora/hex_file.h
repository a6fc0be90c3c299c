// The Intel HEX text of a ROM image as the release build delivers it: an
// optional comment header, a type 02 record at every 64 KB, a 16-byte data
// record for every line of the HEX size (fill-only lines too), the end
// record; CR LF line ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "utils/hexora/elf_image.h"

namespace hexora {

// The smallest power of two that is at least (ROM KB + 32) x 1024 and at
// least `option_pos`. 64-bit, so that no input makes the doubling endless.
uint64_t HexSize(uint32_t rom_kb, uint32_t option_pos);

// The modification time as the header shows it, "%3s-%2s-%4s %8s" of month,
// day, year and time with '-' for ':' ("Jan- 2-2017 09-05-30"), in local time.
std::string FormatTimestamp(int64_t unix_time);

struct HexHeader {
  std::string input_name;  // file name and extension of the input
  std::string timestamp;
  std::string chip_name;
};

// The whole file. `hex_size` must not exceed the image; `header` null
// writes no comment lines.
std::string BuildHexText(const RomImage& image, uint64_t hex_size, const HexHeader* header);
// The same text handed to `sink` in pieces of about 64 KB of image each, so
// that the file need not be held whole; false as soon as the sink fails.
using HexSink = std::function<bool(std::string_view piece)>;
bool WriteHexText(const RomImage& image, uint64_t hex_size, const HexHeader* header,
                  const HexSink& sink);

}  // namespace hexora
