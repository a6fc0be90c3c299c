// ProgramTable: for every program address whether it holds code, the byte
// the program puts there, its source file and zero-based line and the label
// that starts there; for every source file the first address of each line.
// Built from one ELF image (program headers, section headers, symbols and
// the DWARF 2/3 line program of ".debug_line") when a program loads. Every
// size taken from the file is bounded before anything of that size is
// allocated; a bad file fails with a text and leaves the table empty.
#pragma once

#include <cstdint>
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
  uint32_t RowCount() const { return static_cast<uint32_t>(rows_.size()); }

  uint16_t GetFileIndex(uint32_t address) const;
  uint32_t GetLine(uint32_t address) const;
  bool IsCode(uint32_t address) const;
  const char* GetLabel(uint32_t address) const;
  const ProgramTableRow* Row(uint32_t address) const;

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
  void FillAndCheck();
  uint16_t FileIndexFor(const std::string& name, const std::string& path, int kind);

  bool built_ = false;
  std::span<const uint8_t> image_;
  std::vector<ProgramTableRow> rows_;
  std::span<const uint8_t> line_section_;
  std::vector<ProgramTableFile> files_;
  std::unordered_map<std::string, uint16_t> file_by_path_;  // path in lower case
};

// The debugger's one table, filled by the program load.
ProgramTable& TheProgramTable();
