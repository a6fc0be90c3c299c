// Intel HEX: one reader and one writer for every tool that exchanges HEX
// images. Each caller states its own rules in a policy (where a record may
// start, which record types it takes, its line limit and address window);
// the reader enforces strict hexadecimal digits and checksums and reports the
// first failure with its line number and reason. CR LF and LF line ends are
// both accepted; the writer emits CR LF.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/text_writer.h"

namespace formats {

// Record types with a meaning of their own.
enum HexRecordType : uint8_t {
  kHexData = 0x00,
  kHexEndOfFile = 0x01,
  kHexExtendedSegment = 0x02,
  kHexStartSegment = 0x03,
  kHexExtendedLinear = 0x04,
  kHexStartLinear = 0x05,
};

// What the reader does with a record of one type.
enum class HexTypeAction : uint8_t {
  kRefuse,       // the file is bad
  kIgnore,       // the record is skipped (after its checksum was checked)
  kData,         // the data bytes load at base + offset
  kEnd,          // end of the image; reading stops successfully
  kSegmentBase,  // base = (first << 8 | second) << 4
  kLinearBase,   // base = (first << 8 | second) << 16
};

// Data that reaches beyond the policy's address limit.
enum class HexOverflow : uint8_t {
  kFail,    // any byte at or past the limit fails the file
  kClip,    // a record starting at or past the limit fails; bytes past it are dropped
  kIgnore,  // bytes at or past the limit are dropped silently
};

struct HexReadPolicy {
  // A record starts at the first ':' of a line; when false, only lines that
  // begin with ':' are records. Lines without a record are skipped either way.
  bool colon_anywhere = false;
  // Longest line in characters, not counting its line end; 0 = no limit.
  size_t max_line = 0;
  // A longer line fails the text, or, when set, is read in pieces of the
  // longest length, each taken as a line of its own (counted as one line).
  bool long_lines_in_pieces = false;
  // Actions for types 00-05, and for every other type.
  std::array<HexTypeAction, 6> types = {HexTypeAction::kData,        HexTypeAction::kEnd,
                                        HexTypeAction::kSegmentBase, HexTypeAction::kIgnore,
                                        HexTypeAction::kLinearBase,  HexTypeAction::kIgnore};
  HexTypeAction other_types = HexTypeAction::kRefuse;
  // End records must have no data, base records exactly two bytes.
  bool check_counts = true;
  // The text must contain an end record; when false, the end of the text ends it too.
  bool end_required = true;
  uint64_t address_limit = uint64_t{1} << 32;
  HexOverflow overflow = HexOverflow::kFail;
};

enum class HexError : uint8_t {
  kNone,
  kLineTooLong,      // a line longer than the policy's limit
  kBadHeader,        // count, offset or type are not hex digits
  kBadData,          // a data or checksum byte is missing or not hex digits
  kChecksum,         // the bytes of the record do not sum to 0
  kBadCount,         // an end or base record of the wrong length
  kRefusedType,      // a record type the policy refuses
  kAddressTooLarge,  // data at or beyond the policy's address limit
  kNoEnd,            // the text ended before an end record
  kOpen,             // the file cannot be read
};

struct HexReadResult {
  HexError error = HexError::kNone;
  size_t line = 0;     // 1-based line of the failure, 0 when none
  std::string reason;  // a readable reason, empty on success
  bool end_seen = false;
  bool Ok() const { return error == HexError::kNone; }
};

// One record as read: its fields after the ':' and its data bytes.
struct HexRecord {
  uint8_t type = 0;
  uint16_t offset = 0;
  std::vector<uint8_t> data;
};

// Called for every loaded run of data bytes, address = base + offset
// (without 16-bit wrap), already cut to the policy's address window.
using HexDataSink = std::function<void(uint32_t address, std::span<const uint8_t> bytes)>;

// Parses one record starting at its ':'; the checksum is checked. Text after
// the checksum is ignored. On failure `error` says why.
HexError ParseHexRecord(std::string_view text, HexRecord& record);

HexReadResult ReadHexText(std::string_view text, const HexReadPolicy& policy,
                          const HexDataSink& sink);
// Reads the file whole (at most `max_size` bytes) and then as ReadHexText.
HexReadResult ReadHexFile(const std::string& path, const HexReadPolicy& policy,
                          const HexDataSink& sink, uint64_t max_size = uint64_t{64} << 20);

// How HexWriter::Data announces the upper address bits.
enum class HexAddressRecords : uint8_t {
  kSegment,  // type 02 records (addresses below 1 MB)
  kLinear,   // type 04 records
  kSegmentBelow1MbThenLinear,
};

class HexWriter {
 public:
  // One record: ':', count, offset, type, data and checksum in upper-case hex.
  void Record(uint8_t type, uint16_t offset, std::span<const uint8_t> data);
  void SegmentBase(uint32_t address);  // type 02 for address >> 4
  void LinearBase(uint32_t address);   // type 04 for address >> 16
  void End();                          // ":00000001FF"
  // Data records of at most `per_record` bytes that never cross a 64 KB
  // boundary, each 64 KB region entered announced by an address record.
  void Data(uint32_t address, std::span<const uint8_t> bytes, size_t per_record = 16,
            HexAddressRecords style = HexAddressRecords::kLinear);
  // Comment and other lines the caller puts around the records.
  CrLfWriter& Lines() { return out_; }

  const std::string& Text() const { return out_.Bytes(); }
  // Hands the text over, leaving the writer empty.
  std::string TakeText() { return out_.TakeBytes(); }
  bool WriteFile(const std::string& path, std::string* error = nullptr) const {
    return out_.WriteFile(path, error);
  }

 private:
  CrLfWriter out_;
  int64_t region_ = -1;  // the 64 KB region last announced by Data
};

// The record text for one record, without a line end.
std::string FormatHexRecord(uint8_t type, uint16_t offset, std::span<const uint8_t> data);
// The same appended to `out`.
void AppendHexRecord(std::string& out, uint8_t type, uint16_t offset,
                     std::span<const uint8_t> data);

}  // namespace formats
