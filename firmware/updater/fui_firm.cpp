/*
 * Reads Intel HEX text into a firmware image, answers which device blocks an entry covers, and
 * writes images back out as HEX. LoadHex takes either one file for the whole image or a list of
 * parts, each copying an address window of a file to a place in the image. The update side then
 * asks CountBlocks and FindBlock, which both rest on Overlaps and the entry's ranges. Read-out
 * entries, marked by "%d" in the specification, load nothing and serve WriteReadOut. Image bytes
 * may be shared between entries, and are copied before one of the sharers changes them.
 */
#include "firmware/updater/fui_firm.h"

#include <algorithm>

#include "formats/text_writer.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"

namespace {

constexpr size_t kMaxLine = 4095;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool HexByte(std::string_view line, size_t pos, uint8_t* out) {
  // Both digits must lie inside the line, so a record cut short fails here instead of being read
  // past its end.
  if (pos + 1 >= line.size()) return false;
  int hi = HexDigit(line[pos]), lo = HexDigit(line[pos + 1]);
  if (hi < 0 || lo < 0) return false;
  *out = static_cast<uint8_t>(hi * 16 + lo);
  return true;
}

}  // namespace

// Takes one to eight bare digits, with no prefix or sign, so the value cannot overflow 32 bits. On
// failure *value is left alone.
bool ParseHex32(std::string_view text, uint32_t* value) {
  if (text.empty() || text.size() > 8) return false;
  uint32_t v = 0;
  for (char c : text) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

bool ParseRange(std::string_view text, uint32_t* start, uint32_t* end) {
  // A second dash ends up in the right-hand number and is rejected there as a non-digit.
  size_t dash = text.find('-');
  if (dash == std::string_view::npos) return false;
  uint32_t s = 0, e = 0;
  if (!ParseHex32(text.substr(0, dash), &s) || !ParseHex32(text.substr(dash + 1), &e)) return false;
  if (e < s) return false;
  *start = s;
  *end = e;
  return true;
}

// Gives bytes that this image alone holds: a new vector of 0xFF when there is none, a private copy
// when others share it. References taken from Bytes before such a copy still show the old vector.
std::vector<uint8_t>& FirmImage::Own() {
  if (!bytes_) {
    bytes_ = std::make_shared<std::vector<uint8_t>>(kSize, 0xFF);
  } else if (bytes_.use_count() > 1) {
    bytes_ = std::make_shared<std::vector<uint8_t>>(*bytes_);
  }
  return *bytes_;
}

const std::vector<uint8_t>& FirmImage::Bytes() const {
  // One blank vector serves every image that has not been written yet, so these need no memory of
  // their own.
  static const std::vector<uint8_t> blank(kSize, 0xFF);
  return bytes_ ? *bytes_ : blank;
}

CFuiFirm::CFuiFirm() = default;

bool CFuiFirm::IsReadOut() const { return file_spec.find("%d") != std::string::npos; }

// Copies the bytes at addresses start to end, both included, to the image from dest on. Lines that
// do not begin with ':' are skipped. A malformed record gives false, but data from the records
// before it is already in the image.
bool CFuiFirm::ReadHexText(std::string_view text, uint32_t start, uint32_t end, uint32_t dest) {
  uint64_t base = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    // Lines are read in pieces of at most kMaxLine characters, as a line
    // buffer of that size does.
    size_t nl = text.find('\n', pos);
    size_t stop = nl == std::string_view::npos ? text.size() : nl + 1;
    if (stop - pos > kMaxLine) stop = pos + kMaxLine;
    std::string_view line = text.substr(pos, stop - pos);
    pos = stop;
    if (line.empty() || line[0] != ':') continue;
    uint8_t head[4];
    for (int k = 0; k < 4; ++k) {
      // Length, two address bytes and type sit at characters 1, 3, 5 and 7; data starts at 9, with
      // the checksum right behind it.
      if (!HexByte(line, 1 + 2 * k, &head[k])) return false;
    }
    uint8_t length = head[0];
    std::vector<uint8_t> data(length);
    unsigned sum = head[0] + head[1] + head[2] + head[3];
    for (unsigned k = 0; k < length; ++k) {
      if (!HexByte(line, 9 + 2 * k, &data[k])) return false;
      sum += data[k];
    }
    uint8_t check = 0;
    if (!HexByte(line, 9 + 2 * length, &check)) return false;
    // All bytes including the checksum must add up to a multiple of 256. In :0100100041AE they are
    // 01 + 00 + 10 + 00 + 41 + AE = 0x100.
    if (((sum + check) & 0xFF) != 0) return false;
    uint32_t record_address = head[1] * 256u + head[2];
    switch (head[3]) {
      case 0x00:
        for (unsigned k = 0; k < length; ++k) {
          // Kept in 64 bits, because a base of 0xFFFF0000 plus a high record address can pass 4 GB
          // and would otherwise wrap to low addresses.
          uint64_t address = base + record_address + k;
          if (address < start || address > end) continue;
          // With start 0x8000 and dest 0x1000, the byte at 0x8010 lands at 0x1010. Targets beyond
          // the image are dropped without an error.
          uint64_t target = uint64_t{dest} + (address - start);
          if (target < kImageSize) image[target] = data[k];
        }
        break;
      case 0x01:
        return true;
      case 0x02:
        if (length < 2) return false;
        // A segment base counts in units of 16 bytes, so 1000 means 0x10000; type 04 below gives
        // the upper 16 bits instead, where 0001 means the same. Either one replaces the previous
        // base.
        base = (data[0] * 256u + data[1]) * 16u;
        break;
      case 0x04:
        if (length < 2) return false;
        base = uint64_t{data[0] * 256u + data[1]} << 16;
        break;
      // Start address records hold no image data, so they are checked for form and otherwise
      // ignored.
      case 0x03:
      case 0x05:
        break;
      default:
        return false;
    }
  }
  return true;
}

bool CFuiFirm::ReadHexFile(const std::string& path, uint32_t start, uint32_t end, uint32_t dest) {
  // The name as the configuration writes it (the tokenizer keeps a path's
  // case), byte for byte: another file that differs only in case is not it.
  std::string text;
  if (!platform::ReadWholeFile(path, text)) return false;
  return ReadHexText(text, start, end, dest);
}

namespace {

struct HexPart {
  std::string file;
  uint32_t start = 0, end = 0, dest = 0;
};

// "file|start-end>dest" parts separated by ','; false for anything else.
bool ParseParts(std::string_view text, std::vector<HexPart>* parts) {
  size_t pos = 0;
  while (true) {
    // In "fw-a.hex|0-FFF>8000,b.hex|1000-1FFF>0" the first part puts 0-FFF of fw-a.hex at 0x8000.
    // The other separators are searched only after the bar, so a dash in the file name does no
    // harm. A trailing comma fails, as no bar follows it.
    size_t bar = text.find('|', pos);
    if (bar == std::string_view::npos) return false;
    HexPart part;
    part.file = std::string(text.substr(pos, bar - pos));
    size_t dash = text.find('-', bar + 1);
    if (dash == std::string_view::npos) return false;
    size_t arrow = text.find('>', dash + 1);
    if (arrow == std::string_view::npos) return false;
    size_t comma = text.find(',', arrow + 1);
    size_t dest_end = comma == std::string_view::npos ? text.size() : comma;
    if (!ParseHex32(text.substr(bar + 1, dash - bar - 1), &part.start) ||
        !ParseHex32(text.substr(dash + 1, arrow - dash - 1), &part.end) ||
        !ParseHex32(text.substr(arrow + 1, dest_end - arrow - 1), &part.dest))
      return false;
    if (part.end < part.start) return false;
    // Tests the last byte written, not the one after it, so a part may end exactly at the end of
    // the image. The sum is 64-bit to keep a large dest from wrapping.
    if (uint64_t{part.dest} + (part.end - part.start) >= CFuiFirm::kImageSize) return false;
    parts->push_back(std::move(part));
    if (comma == std::string_view::npos) return true;
    pos = comma + 1;
  }
}

}  // namespace

bool CFuiFirm::LoadHex(const fui::MessageSink& sink, fui::Language language) {
  if (IsReadOut()) return true;
  // Bytes that no record supplies read as 0xFF, and a reload keeps nothing of the earlier
  // contents.
  std::fill(image.begin(), image.end(), 0xFF);
  auto report = [&](int id, const std::string& arg) {
    if (sink) sink(id, platform::StrPrintf(fui::MessageText(id, language), arg.c_str()));
  };
  if (file_spec.find('|') == std::string::npos) {
    if (ReadHexFile(file_spec, 0, kImageSize - 1, 0)) return true;
    report(fui::kMsgHexReadError, file_spec);
    return false;
  }
  std::vector<HexPart> parts;
  if (!ParseParts(file_spec, &parts)) {
    report(fui::kMsgHexDefinition, file_spec);
    return false;
  }
  // Parts are applied in the order written, so where two destinations overlap the later one wins.
  for (const HexPart& part : parts) {
    if (!ReadHexFile(part.file, part.start, part.end, part.dest)) {
      report(fui::kMsgHexReadError, part.file);
      return false;
    }
  }
  return true;
}

// One common byte is enough: a block of 0x100 at 0x1000 ends at 0x10FF and meets a range starting
// there, but not one starting at 0x1100. Without ranges the answer is always false.
bool CFuiFirm::Overlaps(uint32_t address, uint32_t size) const {
  if (size == 0) return false;
  uint64_t block_end = uint64_t{address} + size - 1;
  for (size_t r = 0; r < range_start.size() && r < range_end.size(); ++r) {
    if (block_end >= range_start[r] && range_end[r] >= address) return true;
  }
  return false;
}

// Returns the whole block even if a range covers only part of it. nullptr means that the block
// lies outside the ranges or runs past the image.
uint8_t* CFuiFirm::FindBlock(uint32_t address, uint32_t size) {
  if (!Overlaps(address, size)) return nullptr;
  if (uint64_t{address} + size > image.size()) return nullptr;
  return image.data() + address;
}

// For blocks of 0x100 from address 0 and a range of 180-2FF, the blocks at 0x100 and 0x200 count,
// giving 2. Counting stops once addresses leave 32 bits.
int CFuiFirm::CountBlocks(uint32_t first, uint32_t size, uint32_t count) const {
  int n = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t address = uint64_t{first} + uint64_t{i} * size;
    if (address > 0xFFFFFFFFu) break;
    if (Overlaps(static_cast<uint32_t>(address), size)) ++n;
  }
  return n;
}

std::string CFuiFirm::ReadOutName() const {
  // Only the counter is put in: the rest of the specification is a plain
  // name, never a format of its own.
  std::string name = file_spec;
  size_t at = name.find("%d");
  if (at != std::string::npos) name.replace(at, 2, std::to_string(read_out_counter));
  return name;
}

namespace {

void AppendRecord(std::string& out, uint8_t type, uint16_t address, const uint8_t* data,
                  size_t length) {
  unsigned sum = static_cast<unsigned>(length) + (address >> 8) + (address & 0xFF) + type;
  platform::StrAppendf(out, ":%02X%04X%02X", static_cast<unsigned>(length), address, type);
  for (size_t k = 0; k < length; ++k) {
    platform::StrAppendf(out, "%02X", data[k]);
    sum += data[k];
  }
  // The outer mask turns 0x100 into 00 when the sum is already a multiple of 256. For
  // :020000021000 the sum is 0x14 and the checksum EC.
  platform::StrAppendf(out, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
}

}  // namespace

std::string CFuiFirm::ReadOutText(uint32_t length) const {
  uint32_t limit = std::min<uint32_t>(length, static_cast<uint32_t>(image.size()));
  std::string out;
  // Records always hold 16 bytes, so a length of 20 writes 32. This stays within the image as long
  // as its size is a multiple of 16.
  for (uint32_t address = 0; address < limit; address += 16) {
    if ((address & 0xFFFF) == 0) {
      uint8_t ext[2];
      // Data records carry 16 address bits, so each 64 KB starts with a new base. Address 0x20000
      // becomes segment 2000; from 0x100000 on the segment no longer fits, and type 04 takes over
      // with 0010.
      if (address < 0x100000) {
        ext[0] = static_cast<uint8_t>(address >> 12);
        ext[1] = 0;
        AppendRecord(out, 0x02, 0, ext, 2);
      } else {
        ext[0] = 0;
        ext[1] = static_cast<uint8_t>(address >> 16);
        AppendRecord(out, 0x04, 0, ext, 2);
      }
    }
    AppendRecord(out, 0x00, static_cast<uint16_t>(address & 0xFFFF), image.data() + address, 16);
  }
  out += ":00000001FF\n";
  return out;
}

bool CFuiFirm::WriteReadOut(uint32_t length) {
  std::string name = ReadOutName();
  // The counter moves on before the write, so a failed write uses up its number too and the next
  // read-out gets a new name.
  ++read_out_counter;
  formats::CrLfWriter writer;
  writer.Text(ReadOutText(length));
  return writer.WriteFile(name);
}
