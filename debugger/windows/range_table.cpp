/*
 * Keeps an address space as sorted, gapless runs and turns the nonzero ones into display lines.
 * Changes go through a list of runs that is rebuilt, merged and written back by Store, so the
 * record array holds a complete partition. LineMap is a snapshot: after the table changes, Rebuild
 * must run before lines and addresses are converted again. Both classes remember the last run or
 * block found, which makes neighbouring lookups cheap.
 */
#include "debugger/windows/range_table.h"

#include <algorithm>
#include <cstring>

namespace dbgwin {

RangeTable::RangeTable(uint32_t lower, uint32_t upper, uint32_t value) : m_lower(lower), m_upper(upper) {
  Reset(lower, upper, value);
}

void RangeTable::Reset(uint32_t lower, uint32_t upper, uint32_t value) {
  m_lower = lower;
  m_upper = std::max(lower, upper);
  Store({{m_lower, m_upper, value}});
}

void RangeTable::Store(const std::vector<RangeEntry>& runs) {
  m_records.fill({});
  const size_t n = std::min<size_t>(runs.size(), kRecords - 1);
  for (size_t i = 0; i < n; ++i) m_records[i] = runs[i];
  // Its start cannot lie above that of the last run, which is how FromBytes recognises the end of
  // the list.
  m_records[n].start = m_lower;  // the end record
  m_runCount = static_cast<int>(n);
  m_cursor = 0;
}

std::vector<RangeEntry> RangeTable::Runs() const {
  std::vector<RangeEntry> runs;
  for (int i = 0; i < m_runCount && i < kMaxRuns; ++i) runs.push_back(m_records[static_cast<size_t>(i)]);
  if (!runs.empty()) runs.back().end = m_upper;  // runs beyond the 256th are dropped
  return runs;
}

// Keeps the runs that start before lo, adds the new one, resumes the old value after hi, then
// merges equal neighbours. In a table 0..0xFF of value 0, setting 0x10..0x1F to 1 gives 0..0xF =
// 0, 0x10..0x1F = 1 and 0x20..0xFF = 0.
void RangeTable::Set(uint64_t lo, uint64_t hi, uint32_t value) {
  lo = std::max<uint64_t>(lo, m_lower);
  hi = std::min<uint64_t>(hi, m_upper);
  if (lo > hi) return;
  const std::vector<RangeEntry> old = Runs();
  // In 64 bits, hi = 0xFFFFFFFF gives 0x100000000, which the test against m_upper below then
  // leaves out.
  const uint64_t after = hi + 1;
  uint32_t v = old.back().value;
  // Ends with the value of the last old run starting at or before `after`, the value that must
  // continue there.
  for (const RangeEntry& r : old)
    if (r.start <= after) v = r.value;
  std::vector<RangeEntry> runs;
  for (const RangeEntry& r : old)
    if (r.start < lo) runs.push_back(r);
  runs.push_back({static_cast<uint32_t>(lo), 0, value});
  if (after <= m_upper) runs.push_back({static_cast<uint32_t>(after), 0, v});
  for (const RangeEntry& r : old)
    if (r.start > after) runs.push_back(r);
  std::vector<RangeEntry> merged;
  for (const RangeEntry& r : runs)
    if (merged.empty() || merged.back().value != r.value) merged.push_back(r);
  // The ends were left at 0 or stale above; each follows from the start of the next run.
  for (size_t i = 0; i + 1 < merged.size(); ++i) merged[i].end = merged[i + 1].start - 1;
  merged.back().end = m_upper;
  Store(merged);
}

uint32_t RangeTable::ValueAt(uint32_t address) const {
  if (address < m_lower || address > m_upper || m_runCount == 0) return 0;
  // Walks from the last hit in either direction; the runs have no gaps, so one of them holds the
  // address.
  int i = std::clamp(m_cursor, 0, m_runCount - 1);
  while (i > 0 && m_records[static_cast<size_t>(i)].start > address) --i;
  while (i + 1 < m_runCount && m_records[static_cast<size_t>(i)].end < address) ++i;
  m_cursor = i;
  return m_records[static_cast<size_t>(i)].value;
}

std::array<uint8_t, RangeTable::kStoredSize> RangeTable::Bytes() const {
  std::array<uint8_t, kStoredSize> out{};
  uint8_t* p = out.data();
  for (const RangeEntry& r : m_records) {
    // Shifting the bytes out makes the stored form independent of the host's byte order.
    for (uint32_t word : {r.start, r.end, r.value})
      for (int b = 0; b < 4; ++b) *p++ = static_cast<uint8_t>(word >> (8 * b));
  }
  return out;
}

bool RangeTable::FromBytes(const uint8_t* data, size_t size, bool clipToUpper) {
  if (data == nullptr || size != kStoredSize) return false;
  auto word = [data](size_t record, int field) {
    const uint8_t* p = data + record * sizeof(RangeEntry) + static_cast<size_t>(field) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  };
  std::vector<RangeEntry> runs;
  for (size_t i = 0; i < static_cast<size_t>(kRecords); ++i) {
    RangeEntry r{word(i, 0), word(i, 1), word(i, 2)};
    if (i == 0) {
      if (r.start != m_lower) return false;
    } else if (r.start <= runs.back().start || r.start > m_upper) {
      break;  // the end record, or a run beyond what this space has
    }
    if (r.end < r.start || r.value > 1) return false;
    if (!runs.empty() && runs.back().end + 1 != r.start) return false;
    runs.push_back(r);
    // Stops here because a run that reaches the upper bound leaves nothing for later records to
    // cover.
    if (r.end >= m_upper) break;
  }
  if (runs.empty() || static_cast<int>(runs.size()) > kMaxRuns) return false;
  if (runs.back().end != m_upper) {
    if (!clipToUpper || runs.back().end < m_upper) return false;
    runs.back().end = m_upper;
  }
  Store(runs);
  return true;
}

void LineMap::Rebuild(const RangeTable& enable) {
  m_blocks.clear();
  m_nLines = 0;
  m_cursor = 0;
  bool any = false;
  uint32_t previousEnd = 0;
  for (const RangeEntry& r : enable.Runs()) {
    if (r.value == 0) continue;
    if (!any || (r.start & ~0xFu) != (previousEnd & ~0xFu)) {
      m_blocks.push_back({r.start & ~0xFu, m_nLines, 0});
      ++m_nLines;
    }
    m_nLines += static_cast<int32_t>(r.end / 16 - r.start / 16);
    previousEnd = r.end;
    any = true;
  }
  // A block's last line is known only once the next block's first line is.
  for (size_t i = 0; i < m_blocks.size(); ++i)
    m_blocks[i].lastLine = i + 1 < m_blocks.size() ? m_blocks[i + 1].firstLine - 1 : m_nLines - 1;
}

int64_t LineMap::LineToAddress(int32_t line, bool reversed) const {
  if (line < 0 || line >= m_nLines) return -1;
  if (reversed) line = m_nLines - 1 - line;
  // The range check above ensures at least one block, so size() - 1 cannot wrap.
  size_t i = std::min(m_cursor, m_blocks.size() - 1);
  while (i > 0 && m_blocks[i].firstLine > line) --i;
  while (i + 1 < m_blocks.size() && m_blocks[i].lastLine < line) ++i;
  m_cursor = i;
  return int64_t(m_blocks[i].start) + int64_t(line - m_blocks[i].firstLine) * 16;
}

int32_t LineMap::AddressToLine(uint32_t address, bool reversed) const {
  for (const Block& b : m_blocks) {
    // Computed in 64 bits because a block at the top of the address space ends at 0xFFFFFFFF.
    // Whole lines count, so an address beside a run but in its first or last line is found too.
    const uint64_t last = uint64_t(b.start) + uint64_t(b.lastLine - b.firstLine) * 16 + 15;
    if (address >= b.start && address <= last) {
      const int32_t line = b.firstLine + static_cast<int32_t>((address - b.start) / 16);
      return reversed ? m_nLines - 1 - line : line;
    }
  }
  return -1;
}

}  // namespace dbgwin
