// The range tables of the memory windows: a partition of one address space
// (lower..upper) into at most 256 alternating runs, each with a value (the
// RAM and ROM windows keep one for shown bytes and one for marked bytes),
// in the 259-record form the window state stores; and the line map that
// turns the shown runs into display lines of 16 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dbgwin {

struct RangeEntry {
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t value = 0;
};
static_assert(sizeof(RangeEntry) == 12);

class RangeTable {
 public:
  static constexpr int kRecords = 259;
  static constexpr int kMaxRuns = 256;
  static constexpr size_t kStoredSize = kRecords * sizeof(RangeEntry);  // 3108 bytes

  RangeTable(uint32_t lower, uint32_t upper, uint32_t value);

  // A single run lower..upper with `value`; the bounds may change with it.
  void Reset(uint32_t lower, uint32_t upper, uint32_t value);
  // Gives lo..hi the value (nothing when lo > hi). Ends beyond the bounds
  // are clamped first, so an end at 0xFFFFFFFF cannot wrap.
  void Set(uint64_t lo, uint64_t hi, uint32_t value);
  // The value of the run holding the address, found from the last run looked
  // up; 0 outside the bounds.
  uint32_t ValueAt(uint32_t address) const;

  // The runs in order (at most 256 are read, as a change does).
  std::vector<RangeEntry> Runs() const;
  uint32_t Lower() const { return m_lower; }
  uint32_t Upper() const { return m_upper; }

  // The stored form: 259 little-endian records.
  std::array<uint8_t, kStoredSize> Bytes() const;
  // Takes a stored table when it is sound: first run at the lower bound,
  // contiguous ascending runs, no more than 256, the last ending at the
  // upper bound. With `clipToUpper` a table that runs past the upper bound
  // (saved for a chip with more memory) is cut there. False leaves the
  // table as it was.
  bool FromBytes(const uint8_t* data, size_t size, bool clipToUpper);

 private:
  void Store(const std::vector<RangeEntry>& runs);

  uint32_t m_lower, m_upper;
  std::array<RangeEntry, kRecords> m_records{};
  mutable int m_cursor = 0;
  int m_runCount = 1;
};

// Display lines of the shown runs: blocks of consecutive 16-byte lines.
class LineMap {
 public:
  struct Block {
    uint32_t start = 0;  // a multiple of 16
    int32_t firstLine = 0;
    int32_t lastLine = 0;
  };

  // Builds the map from the shown (nonzero) runs of a table.
  void Rebuild(const RangeTable& enable);
  int32_t LineCount() const { return m_nLines; }
  // The address of a display line's first byte, or -1 past the end; with
  // `reversed` the last line comes first.
  int64_t LineToAddress(int32_t line, bool reversed) const;
  // The display line holding an address, or -1.
  int32_t AddressToLine(uint32_t address, bool reversed) const;
  const std::vector<Block>& Blocks() const { return m_blocks; }

 private:
  std::vector<Block> m_blocks;
  int32_t m_nLines = 0;
  mutable size_t m_cursor = 0;
};

}  // namespace dbgwin
