// The tool chain stand-in's front ends on arbitrary text: the assembler
// (parse, a layout pass, the bytes) and the linker-script parser.
#include <cstdint>
#include <string>

#include "toolchain/assembly_unit.h"
#include "toolchain/linker_script.h"

namespace {

// Answers symbol look-ups from the one assembled unit, with no other objects to search. It holds a
// reference, so the unit must outlive it.
class OwnSymbols : public toolchain::ExprContext {
 public:
  explicit OwnSymbols(toolchain::AssemblyUnit& u) : unit_(u) {}
  std::optional<int64_t> SymbolValue(const std::string& name, std::string& error) override {
    if (auto v = unit_.LocalValue(name, *this, error)) return v;
    // An error the unit has already set is kept; only a silent miss gets this text.
    if (error.empty()) error = "undefined";
    return std::nullopt;
  }

 private:
  toolchain::AssemblyUnit& unit_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  toolchain::Diagnostics diags;
  toolchain::AssemblyUnit unit;
  if (unit.Parse(toolchain::SplitSourceLines(text, "f.S"), "f.o", diags)) {
    OwnSymbols ctx(unit);
    // The number of passes is fixed, and the section bytes are taken after the last one whether or
    // not the layout has settled.
    for (int pass = 0; pass < 3; ++pass) unit.LayoutPass(ctx, &diags);
    for (size_t s = 0; s < unit.Sections().size(); ++s) unit.SectionBytes(s, ctx, diags);
  }
  toolchain::LinkerScript script;
  // The linker-script parser gets the same text even when the assembler refused it.
  toolchain::ParseLinkerScript(text, "f.ld", script, diags);
  return 0;
}
