// The link step: places the input sections of every unit (assembler sources
// carried by the stand-in objects, and foreign objects) by the linker
// script, assembles in passes with the addresses of the moment until no size
// changes, and then writes the executable with its symbol table, line table
// and compile units, and the map file when asked.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolchain/assembly_unit.h"
#include "toolchain/diagnostics.h"
#include "toolchain/linker_script.h"

namespace formats {
class Elf32Writer;
}  // namespace formats

namespace toolchain {

struct LinkUnit {
  std::unique_ptr<AssemblyUnit> unit;
  std::string source_name;  // stand-in units: the source as compiled
  std::string comp_dir;
};

struct LinkRequest {
  std::vector<LinkUnit> units;  // in command-line order
  LinkerScript script;
  std::string entry;  // -e; overrides the script's ENTRY
  bool cross_reference = false;
};

struct PlacedInput {
  LinkUnit* unit = nullptr;
  int section = -1;  // in unit->unit->Sections()
  InputSection& Get() const { return unit->unit->Sections()[section]; }
};

// One piece of an output section's body, in script order.
struct OutputSlot {
  const ScriptStatement* statement = nullptr;  // an assignment or ASSERT
  std::vector<PlacedInput> inputs;             // or the sections a pattern took
  std::string pattern_text;                    // for the map
};

struct OutputRecord {
  std::string name;
  const OutputSection* desc = nullptr;  // nullptr for orphans
  std::vector<OutputSlot> slots;
  uint64_t vma = 0, lma = 0, size = 0;
  uint32_t flags = 0;
  uint32_t align = 1;
  bool nobits = false;
  bool alloc = false;
  bool fixed_address = false;  // orphans placed by rule (the chip block, debug data)
  uint64_t fixed_vma = 0;
  std::string orphan_region;  // an orphan's region, taken from the section it follows
  bool HasInputs() const;
};

struct GlobalSymbol {
  LinkUnit* unit = nullptr;
  const SymbolDef* def = nullptr;
};

class Linker;

// Symbol values as one unit sees them: its own symbols first, then the globals.
class UnitSymbols : public ExprContext {
 public:
  UnitSymbols(Linker& linker, LinkUnit& unit) : linker_(linker), unit_(unit) {}
  std::optional<int64_t> SymbolValue(const std::string& name, std::string& error) override;

 private:
  Linker& linker_;
  LinkUnit& unit_;
};

class Linker {
 public:
  explicit Linker(LinkRequest& request) : request_(request) {}

  // Lays out and assembles; false with the reasons in `diags`.
  bool Run(Diagnostics& diags);
  // The executable image (after Run).
  std::string WriteExecutable(Diagnostics& diags);
  // The map file text (after Run).
  std::string MapText() const;
  int Passes() const { return passes_; }

  // Symbol look-up used by the evaluation contexts.
  std::optional<int64_t> GlobalValue(const std::string& name, LinkUnit* from, std::string& error);
  std::optional<int64_t> ScriptFunction(const std::string& name, const std::vector<int64_t>& args,
                                        const std::vector<Expr>& raw, int64_t dot,
                                        std::string& error);
  bool IsDefined(const std::string& name) const;

 private:
  bool CollectGlobals(Diagnostics& diags);
  void Place();
  size_t OrphanPlace(uint32_t flags, std::string& region);
  void LayoutScript(Diagnostics* diags);
  bool AssemblePass(Diagnostics* diags);
  int64_t Evaluate(const Expr& e, int64_t dot, const ScriptPlace& place, Diagnostics* diags);
  void Assign(const ScriptStatement& st, int64_t& dot, Diagnostics* diags);
  const OutputRecord* FindOutput(const std::string& name) const;
  const MemoryRegion* FindRegion(const std::string& name, Diagnostics* diags,
                                 const ScriptPlace& place);
  uint32_t EntryAddress(Diagnostics& diags);
  // WriteExecutable's symbols, by the output sections' numbers in `index`.
  void AddSymbols(formats::Elf32Writer& w, std::map<const OutputRecord*, uint32_t>& index);

  LinkRequest& request_;
  std::map<std::string, GlobalSymbol> globals_;
  std::map<std::string, int64_t> script_symbols_;
  std::map<std::string, std::string> script_symbol_section_;
  std::vector<OutputRecord> outputs_;
  // Script order: an output section (index into outputs_) or a statement.
  struct PlanItem {
    int output = -1;
    const ScriptStatement* statement = nullptr;
  };
  std::vector<PlanItem> plan_;
  std::map<std::string, uint64_t> region_used_;
  std::vector<PlacedInput> discarded_;
  int passes_ = 0;
};

}  // namespace toolchain
