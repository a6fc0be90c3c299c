// The DWARF 2 data the tool chain writes itself: a compile unit per source
// (.debug_abbrev/.debug_info) and its line program (.debug_line).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace toolchain {

// DW_LANG_Mips_Assembler: the language of an assembler unit. The link
// driver treats every language but C and C++ as assembler.
inline constexpr uint16_t kDwarfLanguageAssembler = 0x8001;

struct CompileUnitInfo {
  std::string name;
  std::string comp_dir;
  std::string producer;
  bool has_lines = false;  // stmt_list, low_pc and high_pc follow
  uint32_t stmt_list = 0;
  uint32_t low_pc = 0;
  uint32_t high_pc = 0;
  uint16_t language = kDwarfLanguageAssembler;
};

// The abbreviation table for units of `has_lines` shape (code 1).
std::string CompileUnitAbbrev(bool has_lines);
// Appends one unit (header and its single entry) to .debug_info.
void AppendCompileUnit(std::string& info, uint32_t abbrev_offset, const CompileUnitInfo& cu);

struct LineRow {
  uint32_t address = 0;
  uint32_t file = 1;  // 1-based index into the unit's file list
  uint32_t line = 1;
};

// One line-program unit: `files` as written, `sequences` each a run of rows
// ending at `end` (the address after the last byte).
struct LineSequence {
  std::vector<LineRow> rows;
  uint32_t end = 0;
};
void AppendLineProgram(std::string& out, const std::vector<std::string>& files,
                       const std::vector<LineSequence>& sequences);

}  // namespace toolchain
