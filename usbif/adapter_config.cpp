/*
 * Loads an Intel HEX file into a 512 KB image and brings the adapter's firmware or logic into line
 * with it. ConfigFx is the entry: it refills image_, loads the file and hands over to the routine
 * for the adapter's generation. There, n chooses the job: 0 only compares checksums, 1 compares
 * and rewrites on a difference, 2 downloads logic and reads its status, and other values do
 * nothing. The checksum and download steps read image_, so it must be loaded before them.
 */
#include "usbif/adapter_config.h"

#include <algorithm>

#include "formats/intel_hex.h"
#include "platform/file.h"
#include "platform/text.h"
#include "usbif/interface_library.h"
#include "usbif/trace.h"

namespace usbif {

namespace {

// Configuration files: a record may start anywhere in a line of at most 511
// characters; types 00, 01, 02 and 04 have their meaning, 03 is skipped and
// every other type makes the file bad.
formats::HexReadPolicy ConfigHexPolicy() {
  using formats::HexTypeAction;
  formats::HexReadPolicy policy;
  policy.colon_anywhere = true;
  policy.max_line = 511;
  // The position in the list is the record type, 00 to 05, so the order matters; other_types
  // covers everything from 06 up.
  policy.types = {HexTypeAction::kData,   HexTypeAction::kEnd,        HexTypeAction::kSegmentBase,
                  HexTypeAction::kIgnore, HexTypeAction::kLinearBase, HexTypeAction::kRefuse};
  policy.other_types = HexTypeAction::kRefuse;
  policy.check_counts = true;
  policy.end_required = true;
  // This limit is what keeps the unchecked copy in LoadHexImage inside the image.
  policy.address_limit = kConfigImageSize;
  policy.overflow = formats::HexOverflow::kFail;
  return policy;
}

void TraceHexError(const formats::HexReadResult& result) {
  using formats::HexError;
  const int line = static_cast<int>(result.line);
  switch (result.error) {
    case HexError::kBadHeader:
    case HexError::kBadCount:
    case HexError::kRefusedType:
      Trace("    ERROR : Invalid Hex header Line%d\n", line);
      break;
    case HexError::kLineTooLong:  // its data does not fit in a line
    case HexError::kBadData:
      Trace("    ERROR : Invalid Hex data Line%d\n", line);
      break;
    case HexError::kChecksum:
      Trace("    ERROR : Check-sum error Line%d\n", line);
      break;
    case HexError::kAddressTooLarge:
      Trace("    ERROR : Address too large Line%d\n", line);
      break;
    case HexError::kNoEnd:
      Trace("    ERROR : No EOD\n");
      break;
    case HexError::kOpen:
    case HexError::kNone:
      break;
  }
}

// The remainder of a negative number is negative in C++, so 10 is added before the second one: -3
// gives 7 and 12 gives 2. The result is always a single digit.
int Mod10(int value) { return (value % 10 + 10) % 10; }

constexpr int kCommunication = 10000;
constexpr int kFirmwareInvalid = 11320;
constexpr int kUpdateFailed = 11331;

}  // namespace

int LoadHexImage(const std::string& path, std::vector<uint8_t>& image, HexImageBounds& bounds) {
  bounds = HexImageBounds{};
  std::string text;
  if (!platform::ReadWholeFile(path, text, nullptr, uint64_t{64} << 20)) {
    Trace("    ERROR : Fail to open %s\n", path.c_str());
    return kHexCannotOpen;
  }
  // Has to come before the HEX reader, which would report such a file as bad contents.
  if (text.size() >= 5 && platform::EqualsNoCase(std::string_view(text).substr(0, 5), "DUMMY"))
    return kHexDummy;
  // The image must already hold kConfigImageSize bytes, since the copy does not grow it. Both
  // bounds are inclusive: 16 bytes at 0x100 make the highest offset 0x10F.
  const formats::HexReadResult result = formats::ReadHexText(
      text, ConfigHexPolicy(), [&](uint32_t address, std::span<const uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), image.begin() + address);
        bounds.highest = std::max<uint32_t>(bounds.highest, address + bytes.size() - 1);
        bounds.lowest = std::min(bounds.lowest, address);
      });
  if (result.Ok()) return 0;
  TraceHexError(result);
  return kHexBadContents;
}

uint32_t ImageChecksum(const std::vector<uint8_t>& image, uint32_t start, uint32_t end,
                       uint32_t gap_start, uint32_t gap_end) {
  // The sum wraps at 32 bits. Bytes 1, 2, 3 give 1, then 1 * 9 + 2 = 11, then 11 * 9 + 3 = 102.
  uint32_t h = 0;
  bool jumped = false;
  end = std::min<uint32_t>(end, static_cast<uint32_t>(image.size()));
  for (uint32_t o = start; o < end; ++o) {
    // The byte at gap_end is hashed in this same pass, so a gap from 2 to 4 skips offsets 2 and 3.
    // The flag allows one jump only; without it, a gap_end at or below gap_start would loop
    // forever.
    if (o == gap_start && !jumped) {
      jumped = true;
      o = gap_end;
      if (o >= end) break;
    }
    h = h * 9 + image[o];
  }
  return h;
}

void InterfaceLibrary::SendImage(Device* device, const ImageRun& run) {
  std::vector<uint16_t> words(run.block_bytes / 2);
  for (uint32_t o = run.start; o < run.end; o += run.block_bytes) {
    // With whole_blocks the last block goes out at full size, even past the end of the run;
    // otherwise it shrinks to the words that remain.
    const uint32_t count =
        run.whole_blocks ? run.block_bytes / 2 : std::min(run.end - o, run.block_bytes) / 2;
    for (uint32_t i = 0; i < count; ++i) {
      // Bytes past the image (a descriptor's odd end) go out as erased flash.
      const uint32_t at = o + 2 * i;
      const uint8_t lo = at < image_.size() ? image_[at] : 0xFF;
      const uint8_t hi = at + 1 < image_.size() ? image_[at + 1] : 0xFF;
      // Words are built low byte first: bytes 34 12 become 0x1234.
      words[i] = static_cast<uint16_t>(hi << 8 | lo);
    }
    // Block addressing counts 1024-byte blocks from the start of the image, so offset 0x800 adds
    // 2. Otherwise the address counts words from the origin: with origin 0x40000, offset 0x40800
    // adds 0x400.
    const uint32_t address =
        run.word_base + (run.block_addressing ? o / 1024 : (o - run.origin) / 2);
    // The download writes are not checked: a failed one fails the next read.
    if (count > 0) WriteHost(device, address, count, words.data());
  }
}

int InterfaceLibrary::DownloadLogic(Device* device, const ImageRun& run) {
  SendImage(device, run);
  uint16_t status = 0;
  // The status is read from the same word the download was written to. This read is also where a
  // broken connection shows up, as the writes report nothing.
  if (!ReadStatus(device, kLogicDownload, &status)) return kCommunication;
  if (status == 0) return 0;
  Trace("    ERROR : CfIsLcaConfigured(%d)\n", status);
  // Only the last digit of the status is kept, so the result stays within 11340 to 11349; status
  // 23 gives 11343.
  return 11340 + status % 10;
}

int InterfaceLibrary::ConfigFx(void* handle, int n, const char* hex_path) {
  const std::string path = hex_path ? hex_path : "";
  Trace("BiConfig(%d,%s)\n", n, path.c_str());
  // Offsets the file does not mention keep 0xFF, so checksums over them have a definite value.
  // Refilling also removes what an earlier call loaded.
  image_.assign(kConfigImageSize, 0xFF);
  HexImageBounds bounds;
  const int loaded = LoadHexImage(path, image_, bounds);
  if (loaded == kHexDummy) {
    Trace("%s is dummy file\n", path.c_str());
    return 0;
  }
  // Appends n as a last digit to the loader's code: 1131 with n = 2 gives 11312.
  if (loaded != 0) return loaded * 10 + Mod10(n);
  Device* device = Find(handle);
  return generation_ == Generation::kFirst ? ConfigFirstGeneration(device, n, bounds.highest)
                                           : ConfigSecondGeneration(device, n, bounds.highest);
}

int InterfaceLibrary::ConfigFirstGeneration(Device* device, int n, uint32_t highest) {
  uint32_t adapter = 0;
  if (n == 0) {
    const uint32_t h = ImageChecksum(image_, 0x00000, 0x40000);
    // Two 16-bit words make up the one 32-bit checksum.
    if (!ReadU32(device, kFirmwareCheck, 2, &adapter)) return kCommunication;
    if (adapter == h) return 0;
    Trace("    ERROR : Sum-hex=%08X / Sum-I/F=%08X\n", h, adapter);
    return kFirmwareInvalid;
  }
  if (n == 1) {
    const uint32_t h = ImageChecksum(image_, 0x40000, 0x70000);
    if (!ReadU32(device, kFirmwareUpdate, 2, &adapter)) return kCommunication;
    if (adapter == h) return 0;
    Trace("    Sum-hex=%08X / Sum-I/F=%08X\n", h, adapter);
    // The 0x30000 bytes go out as 96 blocks of 2048 bytes; each is 1024 words, the most a frame
    // may carry.
    SendImage(device, {0x40000, 0x70000, 2048, kFirmwareDownload, 0x40000, false, true});
    // SendImage reports no failures, so only a second checksum from the adapter shows whether the
    // update took.
    if (!ReadU32(device, kFirmwareUpdate, 2, &adapter)) return kCommunication;
    if (adapter == h) return 0;
    Trace("    ERROR : Sum from I/F = %08X\n", adapter);
    return kUpdateFailed;
  }
  if (n == 2) return DownloadLogic(device, {0, highest, 2048, kLogicDownload, 0, false, false});
  return 0;
}

int InterfaceLibrary::ConfigSecondGeneration(Device* device, int n, uint32_t highest) {
  if (n == 0) {
    uint32_t d[5];  // start, gap start, gap end, end, checksum
    if (!ReadU32(device, kFirmwareCheck, 10, d)) return kCommunication;
    // A range the image cannot hold cannot match the file.
    if (d[3] > kConfigImageSize || d[0] > d[3]) return kFirmwareInvalid;
    // Here the adapter names the range and the gap to skip, unlike the first generation with its
    // fixed ranges.
    const uint32_t h = ImageChecksum(image_, d[0], d[3], d[1], d[2]);
    if (h == d[4]) return 0;
    Trace("    ERROR : Sum-hex=%08X / Sum-I/F=%08X\n", h, d[4]);
    return kFirmwareInvalid;
  }
  if (n == 1) {
    uint32_t d[3];  // start, end, checksum
    if (!ReadU32(device, kFirmwareUpdate, 6, d)) return kCommunication;
    // The range comes from the adapter and also sets what would be sent, so it is checked before
    // the checksum and the download use it.
    if (d[1] > kConfigImageSize || d[0] > d[1]) return kUpdateFailed;
    const uint32_t h = ImageChecksum(image_, d[0], d[1]);
    if (h == d[2]) return 0;
    Trace("    Addr=%06X-%06X / Sum-hex=%08X / Sum-I/F=%08X\n", d[0], d[1], h, d[2]);
    SendImage(device, {d[0], d[1], 1024, kFirmwareDownload, 0, true, true});
    // Overwrites d with the adapter's new values, while h still holds the file's checksum over the
    // range read first.
    if (!ReadU32(device, kFirmwareUpdate, 6, d)) return kCommunication;
    if (h == d[2]) return 0;
    Trace("    Addr=%06X-%06X / Sum-hex=%08X / Sum-I/F=%08X\n", d[0], d[1], h, d[2]);
    return kUpdateFailed;
  }
  if (n == 2) return DownloadLogic(device, {0, highest, 1024, kLogicDownload, 0, true, false});
  return 0;
}

}  // namespace usbif
