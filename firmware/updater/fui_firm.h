// One UPDATE or LATEST entry of the update configuration: which devices it
// serves, its firmware file specification, the address ranges it covers and
// the 2 MB memory image the HEX data is loaded into (or read out into).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/updater/fui_messages.h"

class CFuiFirm {
 public:
  static constexpr uint32_t kImageSize = 0x200000;

  CFuiFirm();

  bool latest = false;
  std::string device_name;  // "*" matches any
  std::string firmware_id;  // "*" matches any; compared over 16 characters
  uint32_t key = 0;         // 0 matches any
  std::string display_text;
  std::string file_spec;
  std::vector<uint32_t> range_start;  // inclusive, parallel to range_end
  std::vector<uint32_t> range_end;
  std::vector<uint8_t> image;  // kImageSize bytes, 0xFF where nothing was loaded
  int read_out_counter = 0;

  // True when the specification names a read-out file rather than firmware.
  bool IsReadOut() const;
  // Loads the HEX data of the specification into the image. Messages go to
  // `sink` when it is set (10004 for a file, 10005 for the specification).
  bool LoadHex(const fui::MessageSink& sink, fui::Language language = fui::Language::kEnglish);
  // Reads one HEX file: data at start..end lands at dest + (address - start).
  bool ReadHexFile(const std::string& path, uint32_t start, uint32_t end, uint32_t dest);
  // The same over HEX text already in memory.
  bool ReadHexText(std::string_view text, uint32_t start, uint32_t end, uint32_t dest);

  // True when the block of `size` bytes at `address` overlaps a range.
  bool Overlaps(uint32_t address, uint32_t size) const;
  // The image bytes of an overlapping block; nullptr when the block overlaps
  // no range or does not lie inside the image.
  uint8_t* FindBlock(uint32_t address, uint32_t size);
  // How many of `count` blocks of `size` bytes from `first` overlap a range.
  int CountBlocks(uint32_t first, uint32_t size, uint32_t count) const;

  // The read-out file name for the current counter: the first "%d" of the
  // specification replaced by the counter.
  std::string ReadOutName() const;
  // Writes image bytes 0..length-1 as Intel HEX into the read-out file
  // (relative names land in the current folder) and counts the read-out.
  // False when the file could not be written.
  bool WriteReadOut(uint32_t length);
  // The Intel HEX text of image bytes 0..length-1 (LF line ends).
  std::string ReadOutText(uint32_t length) const;
};

// Parses "%x-%x" (start-end, end not below start) strictly.
bool ParseRange(std::string_view text, uint32_t* start, uint32_t* end);
// Parses a whole hexadecimal u32 (one to eight digits, either case).
bool ParseHex32(std::string_view text, uint32_t* value);
