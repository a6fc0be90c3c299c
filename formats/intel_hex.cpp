/*
 * Reads Intel HEX text record by record and writes bytes out as such records. ReadHexText splits
 * the text into lines, has ParseHexRecord decode and check each record, and lets the policy decide
 * what its type does; base records set the upper address for the data records that follow. Data
 * goes to the sink as it is read, so a sink may already hold bytes when a later line fails. On the
 * writing side HexWriter builds its records through AppendHexRecord, and Data remembers the last
 * announced 64 KB region across calls.
 */
#include "formats/intel_hex.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"
#include "platform/strformat.h"

namespace formats {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Two hex digits at `pos`; -1 when they are missing or not digits.
int HexByte(std::string_view text, size_t pos) {
  if (pos + 2 > text.size()) return -1;
  int hi = HexDigit(text[pos]);
  int lo = HexDigit(text[pos + 1]);
  if (hi < 0 || lo < 0) return -1;
  return hi << 4 | lo;
}

const char* ReasonText(HexError error) {
  switch (error) {
    case HexError::kNone:
      return "";
    case HexError::kLineTooLong:
      return "line too long";
    case HexError::kBadHeader:
      return "invalid record header";
    case HexError::kBadData:
      return "invalid record data";
    case HexError::kChecksum:
      return "checksum error";
    case HexError::kBadCount:
      return "wrong byte count for the record type";
    case HexError::kRefusedType:
      return "record type not accepted";
    case HexError::kAddressTooLarge:
      return "address too large";
    case HexError::kNoEnd:
      return "no end record";
    case HexError::kOpen:
      return "cannot read the file";
  }
  return "";
}

HexReadResult Fail(HexError error, size_t line, uint8_t type = 0) {
  HexReadResult result;
  result.error = error;
  result.line = line;
  result.reason = ReasonText(error);
  if (error == HexError::kRefusedType) platform::StrAppendf(result.reason, " (%02X)", type);
  if (line != 0) platform::StrAppendf(result.reason, " in line %zu", line);
  return result;
}

}  // namespace

HexError ParseHexRecord(std::string_view text, HexRecord& record) {
  if (text.empty() || text[0] != ':') return HexError::kBadHeader;
  int count = HexByte(text, 1);
  int off_hi = HexByte(text, 3);
  int off_lo = HexByte(text, 5);
  int type = HexByte(text, 7);
  if (count < 0 || off_hi < 0 || off_lo < 0 || type < 0) return HexError::kBadHeader;
  record.type = static_cast<uint8_t>(type);
  record.offset = static_cast<uint16_t>(off_hi << 8 | off_lo);
  record.data.clear();
  record.data.reserve(static_cast<size_t>(count));
  unsigned sum = static_cast<unsigned>(count + off_hi + off_lo + type);
  // Runs once more than count, so the last byte read is the checksum, which joins the sum but not
  // the data. For :0300300002337A1E the bytes add up to 0x100, whose low byte is 0.
  for (int i = 0; i <= count; ++i) {
    int b = HexByte(text, 9 + 2 * static_cast<size_t>(i));
    if (b < 0) return HexError::kBadData;
    sum += static_cast<unsigned>(b);
    if (i < count) record.data.push_back(static_cast<uint8_t>(b));
  }
  return (sum & 0xFF) == 0 ? HexError::kNone : HexError::kChecksum;
}

HexReadResult ReadHexText(std::string_view text, const HexReadPolicy& policy,
                          const HexDataSink& sink) {
  HexRecord record;
  uint64_t base = 0;
  size_t line_no = 0;
  size_t pos = 0;
  bool continued = false;  // the rest of a line cut at the limit goes on
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
    std::string_view line = text.substr(pos, next - pos);
    if (!continued) ++line_no;
    continued = false;
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (policy.max_line != 0 && line.size() > policy.max_line) {
      if (!policy.long_lines_in_pieces) return Fail(HexError::kLineTooLong, line_no);
      // With a limit of 10, a line of 25 characters is read as 10, 10 and 5. Setting next to the
      // cut makes the next pass find the same line end, and continued keeps the line number from
      // rising.
      line = line.substr(0, policy.max_line);
      next = pos + policy.max_line;
      continued = true;
    }
    pos = next;

    size_t colon = policy.colon_anywhere ? line.find(':') : (line.starts_with(':') ? 0 : line.npos);
    if (colon == std::string_view::npos) continue;
    HexError error = ParseHexRecord(line.substr(colon), record);
    if (error != HexError::kNone) return Fail(error, line_no);

    HexTypeAction action =
        record.type < policy.types.size() ? policy.types[record.type] : policy.other_types;
    const size_t count = record.data.size();
    switch (action) {
      case HexTypeAction::kRefuse:
        return Fail(HexError::kRefusedType, line_no, record.type);
      case HexTypeAction::kIgnore:
        break;
      case HexTypeAction::kEnd:
        if (policy.check_counts && count != 0) return Fail(HexError::kBadCount, line_no);
        {
          // Returns at once, so text after the end record is not looked at.
          HexReadResult done;
          done.end_seen = true;
          return done;
        }
      case HexTypeAction::kSegmentBase:
      case HexTypeAction::kLinearBase: {
        // Two bytes are required even without check_counts, since both are read below.
        if (count < 2 || (policy.check_counts && count != 2))
          return Fail(HexError::kBadCount, line_no);
        uint64_t value = static_cast<uint64_t>(record.data[0]) << 8 | record.data[1];
        // The new base replaces the old one, whichever type set it. Bytes 10 00 give 0x10000 as a
        // segment base and 0x10000000 as a linear one.
        base = value << (action == HexTypeAction::kSegmentBase ? 4 : 16);
        break;
      }
      case HexTypeAction::kData: {
        // 64-bit, so that a base of 0xFFFF0000 plus offset and count can pass 4 GB instead of
        // wrapping to 0.
        uint64_t start = base + record.offset;
        uint64_t limit = policy.address_limit;
        // With a limit of 0x100, 16 bytes at 0xF8 fail under kFail and are cut to 8 under the
        // other two. At 0x100 kClip fails as well, while kIgnore keeps nothing and goes on.
        if (start + count > limit) {
          if (policy.overflow == HexOverflow::kFail)
            return Fail(HexError::kAddressTooLarge, line_no);
          if (start >= limit && policy.overflow == HexOverflow::kClip)
            return Fail(HexError::kAddressTooLarge, line_no);
        }
        size_t keep =
            start >= limit ? 0 : static_cast<size_t>(std::min<uint64_t>(count, limit - start));
        // An empty sink turns the read into a check only. The span points into record, which the
        // next record overwrites, so the sink must copy what it keeps.
        if (keep > 0 && sink)
          sink(static_cast<uint32_t>(start), std::span<const uint8_t>(record.data.data(), keep));
        break;
      }
    }
  }
  if (policy.end_required) return Fail(HexError::kNoEnd, 0);
  return HexReadResult{};
}

HexReadResult ReadHexFile(const std::string& path, const HexReadPolicy& policy,
                          const HexDataSink& sink, uint64_t max_size) {
  std::string text;
  std::string error;
  if (!platform::ReadWholeFile(path, text, &error, max_size)) {
    HexReadResult result;
    result.error = HexError::kOpen;
    result.reason = error.empty() ? ReasonText(HexError::kOpen) : error;
    return result;
  }
  return ReadHexText(text, policy, sink);
}

namespace {

// The two upper-case digits of every byte value.
struct HexPairs {
  char digits[256][2];
  constexpr HexPairs() : digits() {
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (unsigned i = 0; i < 256; ++i) {
      digits[i][0] = kDigits[i >> 4];
      digits[i][1] = kDigits[i & 0xF];
    }
  }
};
constexpr HexPairs kHexPairs;

}  // namespace

void AppendHexRecord(std::string& out, uint8_t type, uint16_t offset,
                     std::span<const uint8_t> data) {
  // A record holds at most 255 bytes; longer spans are the caller's fault.
  const size_t count = std::min<size_t>(data.size(), 255);
  const size_t at = out.size();
  // 11 is the colon plus four header bytes and the checksum at two digits each; 16 data bytes make
  // 43 characters. The text is written in place through p, and data must not point into out, whose
  // buffer this may move.
  out.resize(at + 11 + 2 * count);
  char* p = out.data() + at;
  *p++ = ':';
  auto put = [&p](unsigned byte) {
    std::memcpy(p, kHexPairs.digits[byte & 0xFF], 2);
    p += 2;
  };
  const unsigned header[4] = {static_cast<unsigned>(count), static_cast<unsigned>(offset) >> 8,
                              static_cast<unsigned>(offset) & 0xFF, type};
  unsigned sum = 0;
  for (unsigned b : header) {
    put(b);
    sum += b;
  }
  for (size_t i = 0; i < count; ++i) {
    put(data[i]);
    sum += data[i];
  }
  // Brings the sum of all bytes to 0 modulo 256: the end record sums to 1 and gets FF. The outer
  // mask turns 0x100 into 00 when the low byte is already 0.
  put((0x100 - (sum & 0xFF)) & 0xFF);
}

std::string FormatHexRecord(uint8_t type, uint16_t offset, std::span<const uint8_t> data) {
  std::string line;
  AppendHexRecord(line, type, offset, data);
  return line;
}

void HexWriter::Record(uint8_t type, uint16_t offset, std::span<const uint8_t> data) {
  // Record text holds no line feed, so it goes straight into the output.
  std::string& out = out_.Raw();
  AppendHexRecord(out, type, offset, data);
  out.append("\r\n");
}

void HexWriter::SegmentBase(uint32_t address) {
  const uint32_t segment = address >> 4;
  const uint8_t data[2] = {static_cast<uint8_t>(segment >> 8), static_cast<uint8_t>(segment)};
  Record(kHexExtendedSegment, 0, data);
}

void HexWriter::LinearBase(uint32_t address) {
  const uint8_t data[2] = {static_cast<uint8_t>(address >> 24),
                           static_cast<uint8_t>(address >> 16)};
  Record(kHexExtendedLinear, 0, data);
}

void HexWriter::End() { Record(kHexEndOfFile, 0, {}); }

void HexWriter::Data(uint32_t address, std::span<const uint8_t> bytes, size_t per_record,
                     HexAddressRecords style) {
  // Zero would divide by zero below and never advance; above 255, AppendHexRecord would cut the
  // record while done still counted the whole run.
  per_record = std::clamp<size_t>(per_record, 1, 255);
  // Every record of the run, plus an address record per 64 KB.
  const size_t records = (bytes.size() + per_record - 1) / per_record;
  // A line is 13 characters plus two per data byte, CR LF included, so an address record takes 17.
  // The extra 2 covers partly filled regions at both ends.
  out_.Reserve(out_.Bytes().size() + records * (13 + 2 * per_record) +
               (bytes.size() / 0x10000 + 2) * 17);
  uint64_t at = address;
  size_t done = 0;
  while (done < bytes.size()) {
    const int64_t region = static_cast<int64_t>(at >> 16);
    // region_ starts at -1, which no address gives, so the first run is announced even in region
    // 0; a later call that stays in the same region adds no address record.
    if (region != region_) {
      const bool segment =
          style == HexAddressRecords::kSegment ||
          (style == HexAddressRecords::kSegmentBelow1MbThenLinear && at < 0x100000);
      const uint32_t region_start = static_cast<uint32_t>(at & ~uint64_t{0xFFFF});
      if (segment)
        SegmentBase(region_start);
      else
        LinearBase(region_start);
      region_ = region;
    }
    // 24 bytes from 0xFFF8 at 16 per record give 8 bytes up to the boundary, then a new address
    // record and 16 bytes at offset 0.
    const size_t to_boundary = static_cast<size_t>(0x10000 - (at & 0xFFFF));
    const size_t n = std::min({per_record, bytes.size() - done, to_boundary});
    Record(kHexData, static_cast<uint16_t>(at & 0xFFFF), bytes.subspan(done, n));
    done += n;
    at += n;
  }
}

}  // namespace formats
