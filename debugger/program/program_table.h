// ProgramTable: for every program address whether it holds code, the byte
// the program puts there, its source file and zero-based line and the label
// that starts there; for every source file the first address of each line.
// Built from one ELF image (program headers, section headers, symbols and
// the DWARF 2/3 line program of ".debug_line") when a program loads. Every
// size taken from the file is bounded before anything of that size is
// allocated; a bad file fails with a text and leaves the table empty.
//
// Only what differs from address to address is stored: a code bit per
// address, the line program's rows (an address between two rows takes the
// one before it), the labels, and the segments the bytes are read from, so
// a program of a megabyte costs little more than its line rows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/elf32_reader.h"

inline constexpr uint16_t kPtFileUnassigned = 0xFFFE;
inline constexpr uint16_t kPtNoFile = 0xFFFF;
inline constexpr uint32_t kPtNoAddress = 0xFFFFFFFF;
// Lines at or above this get no entry in a file's line-address list (a
// damaged line program must not make the list huge).
inline constexpr uint32_t kPtMaxLines = 1u << 22;

struct ProgramTableRow {
  uint8_t code;  // 1 = code, 0 = data
  uint8_t byte;  // program byte (0 where the segment has no file bytes)
  uint16_t file;
  uint32_t line;  // zero-based
  // The image offset of a name in its string table, or 0 (the file's
  // header, never a name); an offset rather than a pointer keeps the row
  // small, as there is one per program address.
  uint32_t label_offset;
  uint8_t is_stmt;
  uint8_t basic_block;
  uint8_t prologue_end;
  uint8_t epilogue_begin;
  uint32_t isa;
};

enum ProgramFileKind : int { kFileUnknown = 0, kFileAsm = 1, kFileC = 2 };

struct ProgramTableFile {
  std::string name;
  std::string path;  // include directory + name; the file's identity
  int kind = kFileUnknown;
  std::vector<uint32_t> line_addresses;  // per zero-based line
};

class ProgramTable {
 public:
  // No image or an empty one: nothing happens, true. The image must outlive
  // the table (labels point into it).
  bool Load(std::span<const uint8_t> image, std::string* error);
  void Clear();

  bool Built() const { return built_; }
  uint32_t RowCount() const { return row_count_; }

  uint16_t GetFileIndex(uint32_t address) const;
  uint32_t GetLine(uint32_t address) const;
  bool IsCode(uint32_t address) const;
  const char* GetLabel(uint32_t address) const;
  // The row of an address; none beyond the table or without one.
  std::optional<ProgramTableRow> Row(uint32_t address) const;

  // Calls take(file, line, from, to) for each stretch of [begin, end) over
  // which the file and line stay the same, in address order, walking the
  // rows once: lets a walk over a range take each line's addresses at once.
  // Beyond the table the stretch has no file.
  template <typename Take>
  void ForEachStretch(uint32_t begin, uint64_t end, Take&& take) const {
    uint64_t a = begin;
    if (built_ && a < row_count_) {
      auto it = std::upper_bound(line_rows_.begin(), line_rows_.end(), begin,
                                 [](uint32_t x, const LineRow& row) { return x < row.address; });
      const uint64_t table_end = std::min<uint64_t>(end, row_count_);
      while (a < table_end) {
        const uint64_t row_end = it == line_rows_.end() ? row_count_ : it->address;
        const uint64_t to = std::min(row_end, table_end);
        if (it == line_rows_.begin()) {
          take(kPtNoFile, uint32_t{0}, a, to);
        } else {
          take(RowFile(*(it - 1)), RowLine(*(it - 1)), a, to);
        }
        a = to;
        if (it != line_rows_.end() && a == row_end) ++it;
      }
    }
    if (a < end) take(kPtNoFile, uint32_t{0}, a, end);
  }

  size_t FileCount() const { return built_ ? files_.size() : 0; }
  bool GetFileInfo(size_t index, std::string* name, std::string* path, int* kind,
                   const std::vector<uint32_t>** line_addresses) const;
  // The first address of a zero-based line of a file.
  bool LineAddress(size_t file, uint32_t line, uint32_t& address) const;

  // The bytes of ".debug_line" the last load read.
  std::span<const uint8_t> LineSection() const { return line_section_; }

 private:
  bool PrepareTable(const formats::Elf32Reader& elf, std::string* error);
  void SegmentFlags(const formats::Elf32Reader& elf);
  bool Labels(formats::Elf32Reader& elf, std::string* error);
  void SectionFlags(const formats::Elf32Reader& elf);
  bool ReadDebugLine(const formats::Elf32Reader& elf, std::string* error);
  void ReadUnit(std::span<const uint8_t> unit);
  // One unit of .debug_line as its program runs: its header's fields and
  // file list, and the line-number registers.
  struct LineUnit;
  // The row the registers give, and the line's first address for its file.
  void EmitLineRow(LineUnit& u, bool end_sequence);
  void FillAndCheck();
  uint16_t FileIndexFor(const std::string& name, const std::string& path, int kind);
  void SetCode(uint64_t begin, uint64_t end, bool code);
  static bool Bit(const std::vector<uint64_t>& bits, uint32_t address) {
    return (bits[address / 64] >> (address % 64)) & 1;
  }
  bool CodeBit(uint32_t address) const { return Bit(code_, address); }

  // One row of the line program in 8 bytes; `flags` holds is_stmt,
  // basic_block, prologue_end and epilogue_begin from bit 0 up, and while
  // the table is built kEndSequence for the end of a sequence, which names no
  // file. Program addresses have 20 bits; an instruction set from kWideIsa
  // up is kept in `wide_isa_`, a line from kWideLine up in `wide_lines_`
  // and a file from kWideFile up (but kPtNoFile) in `wide_files_`.
  struct LineRow {
    uint32_t address : 20;
    uint32_t flags : 5;
    uint32_t isa : 7;
    uint32_t line : 20;
    uint32_t file : 12;
  };
  static constexpr uint8_t kEndSequence = 0x10;
  static constexpr uint8_t kWideIsa = 0x7F;
  static constexpr uint32_t kWideLine = 0xFFFFF;
  static constexpr uint16_t kWideFile = 0xFFE;
  static constexpr uint16_t kRowNoFile = 0xFFF;
  static_assert(sizeof(LineRow) == 8);
  LineRow MakeRow(uint32_t address, uint32_t line, uint16_t file, uint8_t flags, uint32_t isa);
  uint32_t RowLine(const LineRow& r) const {
    return r.line != kWideLine ? r.line : Wide(wide_lines_, r.address);
  }
  uint16_t RowFile(const LineRow& r) const {
    if (r.file == kRowNoFile) return kPtNoFile;
    return r.file != kWideFile ? static_cast<uint16_t>(r.file)
                               : static_cast<uint16_t>(Wide(wide_files_, r.address));
  }
  uint32_t RowIsa(const LineRow& r) const {
    return r.isa != kWideIsa ? r.isa : Wide(wide_isa_, r.address);
  }
  // The value a wide row keeps at its address.
  static uint32_t Wide(const std::vector<std::pair<uint32_t, uint32_t>>& wide, uint32_t address);
  // The row standing at `address`: the last row at or before it, or null.
  const LineRow* LineRowAt(uint32_t address) const;
  // A program segment, for the bytes of its addresses.
  struct Segment {
    uint32_t address;
    uint32_t memsz;
    uint32_t filled;  // bytes the file gives
    std::span<const uint8_t> data;
  };

  bool built_ = false;
  std::span<const uint8_t> image_;
  uint32_t row_count_ = 0;
  std::vector<uint64_t> code_;           // a bit per address
  std::vector<LineRow> line_rows_;       // by address, one per address
  std::vector<std::pair<uint32_t, uint32_t>> wide_isa_;  // (address, isa) by address
  std::vector<std::pair<uint32_t, uint32_t>> wide_lines_;  // (address, line) by address
  std::vector<std::pair<uint32_t, uint32_t>> wide_files_;  // (address, file) by address
  std::vector<std::pair<uint32_t, uint32_t>> labels_;  // (address, name offset) by address
  std::vector<uint64_t> label_bits_;     // a bit per address that has a label
  std::vector<Segment> segments_;        // in header order; a later one wins
  std::span<const uint8_t> line_section_;
  std::vector<ProgramTableFile> files_;
  std::unordered_map<std::string, uint16_t> file_by_path_;  // path in lower case
};

// The debugger's one table, filled by the program load.
ProgramTable& TheProgramTable();
