// The program's source files as the code window shows them: one
// PrgSourceFile per file of the line table, with its text (or placeholder
// lines when the file is not found), its address range, its rows mixed with
// the instructions each line produced and its widest line. The search that
// finds a file from the path the line table recorded lives here too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A mixed row with this bit set is a text row (the zero-based line below
// it); otherwise it is an instruction address.
inline constexpr uint32_t kMixedTextRow = 0x80000000;
// A code row with this bit set is the label row before that address.
inline constexpr uint32_t kCodeRowLabel = 0x80000000;

// Bounds of one source file's text: a bigger file keeps only its first part
// (a huge or endless file must not exhaust memory).
inline constexpr size_t kSourceFileMaxBytes = size_t{16} << 20;
inline constexpr size_t kSourceFileMaxLines = size_t{1} << 20;
// Columns of a row; the widest line counts no further.
inline constexpr int kSourceMaxColumns = 4000;
inline constexpr int kSourceMinWidth = 80;

struct PrgSourceFile {
  std::string name;           // as the line table records it
  std::string recorded_path;  // directory + "/" + name as recorded
  std::string resolved_path;  // the file the text came from; the recorded path until then
  int kind = 0;               // 1 assembler, 2 C, 0 other
  std::vector<uint32_t> line_addresses;  // first address per zero-based line, or none

  // The text: every line without its line end, one after the other.
  std::string text;
  std::vector<uint32_t> line_starts;  // line_count + 1 offsets into text
  int32_t line_count = -1;            // -1: not read yet
  int32_t widest_line = -1;           // -1: not computed
  int32_t first_address = -1;         // -1 and 0: no address of the program
  uint32_t last_address = 0;
  std::vector<uint32_t> mixed_rows;
  int32_t mixed_row_count = -1;  // -1: not built
  // The instruction rows of mixed_rows by address, each address once with
  // its first row: (address, row), rising.
  std::vector<std::pair<uint32_t, int32_t>> mixed_by_address;

  // The first mixed row of an instruction address; -1 when none shows it.
  int32_t MixedRowOf(uint32_t address) const;

  std::string_view Line(int32_t i) const {
    if (i < 0 || i >= line_count) return {};
    return std::string_view(text).substr(line_starts[i], line_starts[i + 1] - line_starts[i]);
  }
  void AddLine(std::string_view line);
  void ClearText();
};

// The bases a recorded path is looked for under, in order.
struct SourceSearchBases {
  std::string drive_root;      // for a recorded drive or absolute path
  std::string program_folder;  // the loaded program's folder
  std::vector<std::string> source_dirs;
};

// The paths tried for a recorded path, in order: under each base every tail
// of the path, longest first (from position 0 and after each '/', '\' or
// ':'; none that starts with a separator), '\' turned into '/', made full.
std::vector<std::string> SourceCandidates(std::string_view recorded,
                                          const SourceSearchBases& bases);

// Reads a regular file's lines into `file` (at most the bounds above);
// false when it does not open or a read fails, leaving `file` without text.
bool ReadSourceText(const std::string& path, PrgSourceFile& file);

// The tab width of a file of this kind for the given C and assembler widths.
int SourceTabWidth(int kind, int tab_c, int tab_asm);
// The columns of a line with tabs expanded, capped at kSourceMaxColumns.
int SourceLineWidth(std::string_view line, int tab);
// A text row: tabs filled with blanks, cut at the first control character
// or at kSourceMaxColumns.
std::string ExpandSourceLine(std::string_view line, int tab);
