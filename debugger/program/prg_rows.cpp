// The code window's rows: the address list built in slices from the idle
// loop (a label row before every labelled address, one row per instruction
// or data byte, the instruction-start map beside it), the rows of the
// target-resident code area, the text and address of every row, the row of
// an address and the statement around an address.
#include <algorithm>
#include <cstring>

#include "debugger/core/isa/decoder.h"
#include "debugger/core/isa/length_table.h"
#include "debugger/core/isa/listing.h"
#include "debugger/program/elf_symbols.h"
#include "debugger/program/prg_data.h"
#include "debugger/program/program_table.h"
#include "debugger/target/cio.h"
#include "debugger/target/io_code_map.h"

void CPrgData::StartRowBuild() {
  m_nBuildCursor = static_cast<int32_t>(formats::kProgramRomStart);
  m_nRowsBuilt = 0;
  m_buildRows = RowList{};
}

void CPrgData::RestartCodeRows() {
  StartRowBuild();
  for (auto& file : m_sourceFiles) file->mixed_row_count = -1;
}

// In a piece of instructions row k (after its label row) is start + 2k,
// moved on by 2 for every 4-byte instruction among the rows before it; the
// i-th of those stands in row (address - start) / 2 - i, which rises with i.
uint32_t CPrgData::RowList::Row(int32_t row) const {
  auto next = std::upper_bound(pieces.begin(), pieces.end(), row,
                               [](int32_t r, const RowPiece& p) { return r < p.first_row; });
  const RowPiece& piece = *(next - 1);
  if (piece.label && row == piece.first_row) return piece.start | kCodeRowLabel;
  const uint32_t k = static_cast<uint32_t>(row - piece.first_row - (piece.label ? 1 : 0));
  if (!piece.code) return piece.start + k;
  size_t low = piece.first_long;
  size_t high = next == pieces.end() ? longs.size() : next->first_long;
  const size_t first = low;
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    if ((longs[mid] - piece.start) / 2 - (mid - first) < k) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return piece.start + 2 * (k + static_cast<uint32_t>(low - first));
}

bool CPrgData::RowList::IsStart(uint32_t address) const {
  auto next = std::upper_bound(pieces.begin(), pieces.end(), address,
                               [](uint32_t a, const RowPiece& p) { return a < p.start; });
  if (next == pieces.begin()) return false;
  const RowPiece& piece = *(next - 1);
  if (!piece.code) return false;
  // Every even address is one, but the second word of a 4-byte instruction.
  if (address < piece.start + 2) return true;
  const auto end = next == pieces.end() ? longs.end() : longs.begin() + next->first_long;
  return !std::binary_search(longs.begin() + piece.first_long, end, address - 2);
}

uint32_t CPrgData::CodeRow(int32_t row) const {
  const bool built = m_nBuildCursor >= 0 && row < m_nRowsBuilt;
  return (built ? m_buildRows : m_publishedRows).Row(row);
}

void CPrgData::OnNotify(int event, intptr_t) {
  switch (event) {
    case ZN_MEMORY_RELOADED:
      RestartCodeRows();
      break;
    case ZN_STOPPED:
    case ZN_MEMORY_CHANGED:
      RefreshTargetCode();
      break;
    case ZN_FRAME_CLOSING:
      DumpMap();
      break;
    default:
      break;
  }
}

uint32_t CPrgData::InstructionLength(uint32_t address) {
  if (m_pIo == nullptr) return 2;
  CIoCodeMap code(*m_pIo);
  return isa::GetInstructionLength(code, address);
}

bool CPrgData::OnIdle() {
  if (m_nBuildCursor < 0) return false;
  const ProgramTable& table = TheProgramTable();
  const bool built = table.Built();
  uint32_t a = static_cast<uint32_t>(m_nBuildCursor);
  // The slice's bytes in one read: at most kCodeRowSlice instructions of at
  // most 4 bytes, and the byte after the last address whose length is
  // looked up. A read of a range answers as its bytes read one by one.
  const uint32_t span = static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{kCodeRowSlice} * kMaxInstructionBytes + 1,
                         uint64_t{m_dwProgramEnd} + 1 - a));
  if (m_abSliceBytes.size() < span) m_abSliceBytes.resize(span);
  uint8_t* const bytes = m_abSliceBytes.data();
  if (m_pIo) {
    m_pIo->AccessMemory(CIo::kOpGet, bytes, a, static_cast<int>(span));
  } else {
    std::fill(bytes, bytes + span, uint8_t{0});
  }
  const uint32_t first = a;
  int32_t rows = m_nRowsBuilt;
  RowList& list = m_buildRows;
  auto length = [&](uint32_t at) -> uint32_t {
    return m_pIo ? isa::LengthFromBytes(bytes[at - first + 1], bytes[at - first]) : 2;
  };
  // A new piece begins at a label, and where code and data meet.
  auto piece = [&](uint32_t at, bool code, bool label) {
    if (label || list.pieces.empty() || list.pieces.back().code != code) {
      list.pieces.push_back(
          RowPiece{rows, at, static_cast<uint32_t>(list.longs.size()), code, label});
    }
  };
  const uint32_t covered_end = built ? table.RowCount() : 0;
  int handled = 0;
  for (; handled < kCodeRowSlice && a < m_dwProgramEnd && a < covered_end; ++handled) {
    const bool label = table.GetLabel(a) != nullptr;
    const bool code = a % 2 == 0 && table.IsCode(a);
    piece(a, code, label);
    rows += label ? 2 : 1;
    if (code) {
      const uint32_t n = length(a);
      if (n != 2) list.longs.push_back(a);
      a += n;
    } else {
      ++a;
    }
  }
  // Beyond the line table no address has a label and every even one is
  // code: that part of the slice asks the table nothing.
  static const bool erasedIsShort = isa::LengthFromBytes(0xFF, 0xFF) == 2;
  while (handled < kCodeRowSlice && a < m_dwProgramEnd) {
    if (a % 2 != 0) {
      piece(a, false, false);
      ++rows;
      ++a;
      ++handled;
      continue;
    }
    piece(a, true, false);
    // From an even address on every instruction is one of this piece.
    while (handled < kCodeRowSlice && a < m_dwProgramEnd) {
      // Erased words, four at a time: each a 2-byte instruction.
      if (erasedIsShort && handled + 4 <= kCodeRowSlice && a + 8 <= m_dwProgramEnd) {
        uint64_t word4;
        std::memcpy(&word4, bytes + (a - first), sizeof word4);
        if (word4 == ~uint64_t{0}) {
          a += 8;
          rows += 4;
          handled += 4;
          continue;
        }
      }
      ++handled;
      ++rows;
      const uint32_t n = length(a);
      if (__builtin_expect(n != 2, 0)) list.longs.push_back(a);
      a += n;
    }
  }
  m_nRowsBuilt = rows;
  if (a < m_dwProgramEnd) {
    m_nBuildCursor = static_cast<int32_t>(a);
    return true;
  }
  m_abSliceBytes.clear();
  m_abSliceBytes.shrink_to_fit();
  m_nRowCount = m_nRowsBuilt;
  m_publishedRows = std::move(m_buildRows);
  m_publishedRows.pieces.shrink_to_fit();
  m_publishedRows.longs.shrink_to_fit();
  m_buildRows = RowList{};
  m_nBuildCursor = -1;
  if (m_pHost) m_pHost->Broadcast(ZN_CODE_LIST_CHANGED, 0);
  return false;
}

bool CPrgData::InResidentArea(uint32_t address) const {
  return m_bResident && static_cast<int64_t>(address) >= m_nResidentStart &&
         static_cast<int64_t>(address) <= m_nResidentEnd;
}

bool CPrgData::IsInstructionStart(uint32_t address) const {
  if (InResidentArea(address)) {
    const uint32_t* end = m_adwResident.data() + m_nResidentCount;
    return std::find(m_adwResident.data(), end, address) != end;
  }
  if (address < formats::kProgramRomStart || address >= m_dwProgramEnd || address % 2) return false;
  const bool built = m_nBuildCursor >= 0 && address < static_cast<uint32_t>(m_nBuildCursor);
  return (built ? m_buildRows : m_publishedRows).IsStart(address);
}

void CPrgData::RefreshTargetCode() {
  if (!m_bResident || m_pIo == nullptr) return;
  IoLockGuard guard(m_pIo->Lock);
  if (!m_pIo->ReadRunStateSnapshot().Stopped()) return;
  const uint32_t start = static_cast<uint32_t>(m_nResidentStart);
  uint32_t end = static_cast<uint32_t>(m_nResidentEnd);
  if (end < start) return;
  // An area beyond the kept copy is clipped to it.
  end = std::min<uint32_t>(end, start + kResidentMaxBytes - 1);
  const size_t length = end - start + 1;
  std::vector<uint8_t> bytes(length, 0xFF);
  m_pIo->AccessMemory(CIo::kOpGet, bytes.data(), start, static_cast<int>(length));
  if (m_nResidentCount > 0 && std::memcmp(bytes.data(), m_abResident.data(), length) == 0) return;
  std::memcpy(m_abResident.data(), bytes.data(), length);
  int32_t count = 0;
  CIoCodeMap code(*m_pIo);
  for (uint32_t a = start; a <= end && static_cast<size_t>(count) < kResidentMaxInstructions;) {
    m_adwResident[static_cast<size_t>(count++)] = a;
    a += a % 2 == 0 ? isa::GetInstructionLength(code, a) : 1;
  }
  m_nResidentCount = count;
  if (m_nBuildCursor < 0 && m_pHost) m_pHost->Broadcast(ZN_CODE_LIST_CHANGED, 0);
}

std::string CPrgData::InstructionRowText(uint32_t address, bool code) {
  std::string text;
  if (m_pIo == nullptr) return text;
  CIoCodeMap target(*m_pIo);
  const isa::ListingKind kind = code ? isa::ListingKind::kCode : isa::ListingKind::kData;
  const uint32_t count = code ? isa::GetInstructionLength(target, address) : 1;
  ElfSymbolNames symbols;
  isa::FormatInstructionBytes(target, kind, count, address, text);
  text += "  ";
  text += isa::FormatDataDirective(target, &symbols, kind, count, address);
  return text;
}

int CPrgData::GetLineText(int file, int32_t row, bool mixed, std::string& text) {
  text.clear();
  if (row < 0) return -1;
  if (file < 0) {
    if (row < m_nRowCount) {
      const uint32_t entry = CodeRow(row);
      const uint32_t address = entry & ~kCodeRowLabel;
      if (entry & kCodeRowLabel) {
        const char* label = TheProgramTable().GetLabel(address);
        text = std::string(label ? label : "") + ":";
        return -2;
      }
      text = InstructionRowText(address, address % 2 == 0 && TheProgramTable().IsCode(address));
    } else if (row - m_nRowCount < m_nResidentCount) {
      // The area's list holds instructions only: each even one is shown whole.
      const uint32_t address = m_adwResident[static_cast<size_t>(row - m_nRowCount)];
      text = InstructionRowText(address, address % 2 == 0);
    }
    return -1;
  }
  SourceRow shown;
  if (!ResolveSourceRow(file, row, mixed, shown)) return -1;
  if (shown.line < 0) {
    const uint32_t a = static_cast<uint32_t>(shown.address);
    text = InstructionRowText(a, a % 2 == 0 && TheProgramTable().IsCode(a));
    return -1;
  }
  text = ExpandSourceLine(shown.file->Line(shown.line),
                          SourceTabWidth(shown.file->kind, m_nTabC, m_nTabAsm));
  return shown.line;
}

bool CPrgData::ResolveSourceRow(int file, int32_t row, bool mixed, SourceRow& out) {
  out.file = GetSourceFile(file, true);
  if (out.file == nullptr || row < 0) return false;
  out.line = row;
  out.address = -1;
  if (mixed) {
    if (row >= out.file->mixed_row_count) return false;
    const uint32_t entry = out.file->mixed_rows[static_cast<size_t>(row)];
    if (!(entry & kMixedTextRow)) {
      out.line = -1;
      out.address = static_cast<int32_t>(entry);
      return true;
    }
    out.line = static_cast<int32_t>(entry & ~kMixedTextRow);
  }
  return out.line < out.file->line_count;
}

int32_t CPrgData::GetLineAddress(int file, int32_t row, bool mixed, bool instructionsOnly) {
  if (row < 0) return -1;
  if (file < 0) {
    if (row < m_nRowCount) {
      const uint32_t entry = CodeRow(row);
      if ((entry & kCodeRowLabel) && instructionsOnly) return -1;
      return static_cast<int32_t>(entry & ~kCodeRowLabel);
    }
    if (row - m_nRowCount < m_nResidentCount) {
      return static_cast<int32_t>(m_adwResident[static_cast<size_t>(row - m_nRowCount)]);
    }
    return -1;
  }
  SourceRow shown;
  if (!ResolveSourceRow(file, row, mixed, shown)) return -1;
  if (shown.line < 0) return shown.address;
  // A text row of the mixed list is no instruction row.
  if (mixed && instructionsOnly) return -1;
  const std::vector<uint32_t>& lines = shown.file->line_addresses;
  if (static_cast<size_t>(shown.line) >= lines.size()) return -1;
  const uint32_t address = lines[static_cast<size_t>(shown.line)];
  return address == kPtNoAddress ? -1 : static_cast<int32_t>(address);
}

bool CPrgData::FindLineOfAddress(uint32_t address, int& file, int32_t& row, bool mixed) {
  if (InResidentArea(address)) {
    // No row before the area has been read.
    if (m_nResidentCount == 0) return false;
    int32_t index = 0;
    for (int32_t i = 0; i < m_nResidentCount; ++i) {
      if (m_adwResident[static_cast<size_t>(i)] <= address) index = i;
    }
    file = -1;
    row = m_nRowCount + index;
    return true;
  }
  if (address < formats::kProgramRomStart || address >= m_dwProgramEnd) return false;
  const ProgramTable& table = TheProgramTable();
  const uint16_t index = table.GetFileIndex(address);
  if (file >= 0 && m_bSourceListBuilt && index < m_sourceFiles.size()) {
    if (!mixed) {
      file = index;
      row = static_cast<int32_t>(table.GetLine(address));
      return true;
    }
    const PrgSourceFile* source = GetSourceFile(index, true);
    const int32_t mixedRow = source->MixedRowOf(address);
    if (mixedRow >= 0) {
      file = index;
      row = mixedRow;
      return true;
    }
  }
  file = -1;
  // The rows rise with their addresses (a label row stands just before the
  // row of its address), so the row is found by halving.
  int32_t low = 0, high = m_nRowCount;
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    if ((CodeRow(mid) & ~kCodeRowLabel) < address) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  while (low < m_nRowCount && CodeRow(low) == (address | kCodeRowLabel)) ++low;
  if (low == m_nRowCount || CodeRow(low) != address) return false;
  row = low;
  return true;
}

bool CPrgData::GetStatementRange(uint32_t address, uint32_t& start, uint32_t& end) const {
  start = end = address & ~1u;
  if (!m_bSourceListBuilt || address < formats::kProgramRomStart || address >= m_dwProgramEnd) {
    return false;
  }
  const ProgramTable& table = TheProgramTable();
  const uint16_t file = table.GetFileIndex(address);
  if (file == kPtNoFile || file >= table.FileCount()) return false;
  const uint32_t line = table.GetLine(address);
  auto same = [&](uint32_t a) { return table.GetFileIndex(a) == file && table.GetLine(a) == line; };
  while (start >= 2 && same(start - 2)) start -= 2;
  while (same(end + 2)) end += 2;
  return true;
}
