// One assembler source, parsed: its input sections (lists of statements),
// its symbols and the lines they came from. The compile step parses it to
// check every line; the link step parses the same text again and lays it out
// with final addresses.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "toolchain/diagnostics.h"
#include "toolchain/expression.h"
#include "toolchain/instruction_forms.h"
#include "toolchain/source_lines.h"

namespace toolchain {

enum class StmtKind { kInstruction, kData, kBytes, kLeb, kAlign, kSpace, kOrg };

struct Statement {
  StmtKind kind = StmtKind::kBytes;
  int line = -1;             // index into SourceText::lines
  int width = 0;             // kData: 1, 2, 4 or 8 bytes per value
  bool is_signed = false;    // kLeb
  std::vector<Expr> values;  // kData, kLeb
  std::string bytes;         // kBytes
  Expr count;                // kSpace (bytes), kOrg (offset in the section)
  int64_t fill = 0;          // kSpace, kAlign, kOrg
  uint32_t align = 0;        // kAlign (bytes, a power of two)
  uint32_t max_skip = 0;     // kAlign; 0 = no limit
  InstructionLine insn;      // kInstruction
  // Layout state.
  uint32_t offset = 0;
  uint32_t size = 0;
};

struct InputSection {
  std::string name;
  uint32_t flags = 0;  // SHF_*
  bool nobits = false;
  uint32_t align = 1;  // the largest alignment its statements ask for
  std::vector<Statement> stmts;
  // Layout state.
  uint32_t size = 0;
  uint64_t address = 0;       // where it runs
  uint64_t load_address = 0;  // where its bytes are loaded
  bool placed = false;
};

struct SymbolDef {
  std::string name;
  int section = -1;  // -1: an equate (value) or not defined here
  size_t stmt = 0;   // a label stands before statement `stmt`
  Expr value;        // equates
  bool defined = false;
  bool global = false;
  bool weak = false;
  uint8_t type = 0;  // STT_*
  Expr size;
  int line = -1;
  // Where '.' stands for the equate's value and for the size expression:
  // the place of the directive (section -1: before any section).
  int value_section = -1;
  size_t value_stmt = 0;
  int size_section = -1;
  size_t size_stmt = 0;
};

class AssemblyUnit {
 public:
  // Parses every line; errors go to `diags` as "file.S:12: error: ...".
  // `object` names the unit in link messages and the map file.
  bool Parse(SourceText text, const std::string& object, Diagnostics& diags);

  const SourceText& Text() const { return text_; }
  const std::string& ObjectName() const { return object_; }
  std::vector<InputSection>& Sections() { return sections_; }
  const std::vector<InputSection>& Sections() const { return sections_; }
  std::map<std::string, SymbolDef>& Symbols() { return symbols_; }
  const std::map<std::string, SymbolDef>& Symbols() const { return symbols_; }
  // Symbols the unit names without defining them, with the first line.
  const std::map<std::string, int>& References() const { return references_; }
  // A message in gcc form for line `line` (the object's name when there is none).
  std::string Where(int line, const std::string& message) const;

  // Recomputes offsets and sizes with the symbol values of `context`
  // (labels from the previous pass). True when any size changed. With
  // `diags`, evaluation and range failures are reported (the final pass).
  bool LayoutPass(ExprContext& context, Diagnostics* diags);

  // The address of a label or the value of an equate; nullopt when not defined here.
  std::optional<int64_t> LocalValue(const std::string& name, ExprContext& context,
                                    std::string& error);

  // The value of a symbol's .size expression; nullopt without one.
  std::optional<int64_t> SizeOf(const SymbolDef& symbol, ExprContext& context, std::string& error);

  // The bytes of one section with final values (call after the last pass).
  std::string SectionBytes(size_t section, ExprContext& context, Diagnostics& diags);

  // Building a unit from an object without source (an option object, a
  // character-ROM object): raw sections and symbols at offsets in them.
  int AddRawSection(const std::string& name, uint32_t flags, bool nobits, std::string bytes,
                    uint32_t size, uint32_t align, std::vector<uint32_t> symbol_offsets);
  void DefineAt(const std::string& name, int section, uint32_t offset, bool global, bool weak,
                uint8_t type, uint32_t size);
  void DefineAbsolute(const std::string& name, int64_t value, bool global);
  void SetObjectName(const std::string& object) { object_ = object; }
  bool IsForeign() const { return foreign_; }

 private:
  struct LineParser;

  void StatementAt(Statement stmt);
  // The address of the place before statement `stmt` of `section`.
  int64_t PlaceAddress(int section, size_t stmt) const;
  int SectionIndex(const std::string& name, uint32_t flags, bool nobits);

  SourceText text_;
  std::string object_;
  std::vector<InputSection> sections_;
  std::map<std::string, SymbolDef> symbols_;
  std::map<std::string, int> references_;
  std::map<std::string, int> evaluating_;  // equates under evaluation (cycle check)
  bool foreign_ = false;
  int current_ = -1;
  int previous_ = -1;
  std::vector<std::pair<int, int>> section_stack_;
  std::map<int, int> local_label_count_;
};

// Flags of a section named without flags, as GNU as gives them.
void DefaultSectionFlags(const std::string& name, uint32_t& flags, bool& nobits);

}  // namespace toolchain
