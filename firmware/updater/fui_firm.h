// One UPDATE or LATEST entry of the update configuration: which devices it
// serves, its firmware file specification, the address ranges it covers and
// the 2 MB memory image the HEX data is loaded into (or read out into).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/updater/fui_messages.h"

// The 2 MB memory image of an entry, 0xFF where nothing was loaded. Entries
// whose specifications name the same HEX data share one image, loaded once;
// the first change to a shared image gives the entry a copy of its own.
// The bytes are only allocated when first written.
class FirmImage {
 public:
  static constexpr size_t kSize = 0x200000;

  size_t size() const { return kSize; }
  uint8_t operator[](size_t i) const { return bytes_ ? (*bytes_)[i] : 0xFF; }
  uint8_t& operator[](size_t i) { return Own()[i]; }
  uint8_t* data() { return Own().data(); }
  const uint8_t* data() const { return Bytes().data(); }
  std::vector<uint8_t>::iterator begin() { return Own().begin(); }
  std::vector<uint8_t>::iterator end() { return Own().end(); }
  std::vector<uint8_t>::const_iterator begin() const { return Bytes().begin(); }
  std::vector<uint8_t>::const_iterator end() const { return Bytes().end(); }
  operator const std::vector<uint8_t>&() const { return Bytes(); }
  // Shares the bytes of `other`.
  void Share(const FirmImage& other) { bytes_ = other.bytes_; }
  bool SharedWith(const FirmImage& other) const { return bytes_ != nullptr && bytes_ == other.bytes_; }

 private:
  std::vector<uint8_t>& Own();
  const std::vector<uint8_t>& Bytes() const;

  std::shared_ptr<std::vector<uint8_t>> bytes_;
};

class CFuiFirm {
 public:
  static constexpr uint32_t kImageSize = FirmImage::kSize;

  CFuiFirm();

  bool latest = false;
  std::string device_name;  // "*" matches any
  std::string firmware_id;  // "*" matches any; compared over 16 characters
  uint32_t key = 0;         // 0 matches any
  std::string display_text;
  std::string file_spec;
  std::vector<uint32_t> range_start;  // inclusive, parallel to range_end
  std::vector<uint32_t> range_end;
  FirmImage image;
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
