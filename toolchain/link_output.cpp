// The executable the link step writes, and its map file.
#include <algorithm>
#include <cstdio>
#include <set>

#include "formats/elf32.h"
#include "formats/elf32_writer.h"
#include "platform/strformat.h"
#include "toolchain/dwarf_writer.h"
#include "toolchain/linker.h"
#include "toolchain/standin_object.h"

namespace toolchain {

using platform::StrAppendf;
using platform::StrPrintf;

namespace {

using SectionBytesMap = std::map<std::pair<LinkUnit*, int>, std::string>;

// An output section's bytes: its inputs at their places, gaps zero.
std::string OutputBytes(const OutputRecord& o, SectionBytesMap& bytes) {
  // Starting from zeros means the gaps that alignment leaves between inputs need no separate fill.
  std::string data(o.size, '\0');
  // Each input lands at its address minus the section's start: with vma 0x8000, an input at 0x8010
  // is copied to offset 0x10. The addresses are those of the last layout, so this must run after
  // Run().
  for (const auto& slot : o.slots)
    for (const auto& in : slot.inputs) {
      const std::string& b = bytes[{in.unit, in.section}];
      uint64_t at = in.Get().address - o.vma;
      if (at + b.size() <= data.size()) std::copy(b.begin(), b.end(), data.begin() + at);
    }
  return data;
}

// Local labels the symbol table leaves out, as GNU as does: ".L..." and
// numeric local labels.
bool IsHiddenLabel(const std::string& name) {
  // Numeric labels carry the byte 0x02 between the number and the instance, so finding that byte
  // anywhere marks them. The ".L" test is on the prefix only.
  return name.rfind(".L", 0) == 0 || name.find('\x02') != std::string::npos;
}

struct SymbolOut {
  std::string name;
  uint32_t value = 0, size = 0;
  uint8_t info = 0;
  uint16_t shndx = formats::SHN_ABS;
  std::string file;  // defining object, for the map
};

}  // namespace

// Takes the name from -e first, then from the script, then "_start", and looks it up among the
// globals and script symbols only; a unit's private label is not found here.
uint32_t Linker::EntryAddress(Diagnostics&) {
  std::string entry = !request_.entry.empty() ? request_.entry : request_.script.entry;
  std::string error;
  if (entry.empty()) entry = "_start";
  if (auto v = GlobalValue(entry, nullptr, error)) return static_cast<uint32_t>(*v);
  // As GNU ld: a missing entry symbol is a warning, and code starts the program.
  const OutputRecord* text = FindOutput(".text");
  // Without a .text output the program entry falls back to address 0.
  uint32_t fallback = text ? static_cast<uint32_t>(text->vma) : 0;
  // The warning appears only when the command line or the script named an entry. A program that
  // names none and has no _start gets the fallback silently.
  if (entry != "_start" || !request_.entry.empty() || !request_.script.entry.empty())
    std::fprintf(stderr,
                 "qentra-elf-gcc: warning: cannot find entry symbol %s; defaulting to %08x\n",
                 entry.c_str(), fallback);
  return fallback;
}

namespace {

// The final bytes of every placed input section.
SectionBytesMap PlacedSectionBytes(Linker& linker, std::vector<OutputRecord>& outputs,
                                   Diagnostics& diags) {
  // Keyed by unit and section number, because section names repeat from unit to unit.
  SectionBytesMap bytes;
  for (auto& o : outputs)
    for (auto& slot : o.slots)
      for (auto& in : slot.inputs) {
        // Each section is encoded with its own unit's view of the symbols, so equal local names in
        // two units do not mix. Addresses must be final by now, as the values go into the bytes.
        UnitSymbols ctx(linker, *in.unit);
        bytes[{in.unit, in.section}] = in.unit->unit->SectionBytes(in.section, ctx, diags);
      }
  return bytes;
}

// The line programs and compile units the link writes for the assembler
// sources.
struct AssemblerDebug {
  std::string lines;
  std::vector<CompileUnitInfo> cus;
};

// Builds one line program and one compile unit for each unit that is not foreign. Offsets in the
// result count from the start of `lines`; AddDebugSections rebases them once it knows what comes
// before.
AssemblerDebug AssemblerDebugInfo(const LinkRequest& request) {
  using namespace formats;
  AssemblerDebug out;
  for (auto& u : request.units) {
    if (u.unit->IsForeign()) continue;
    const SourceText& text = u.unit->Text();
    std::vector<std::string> files;
    // Maps the source text's file numbers to the positions in this unit's own table. Those
    // positions start at 1, so the first file met gets 1, the second 2, and a repeated file keeps
    // its number.
    std::map<int, uint32_t> file_index;
    std::vector<LineSequence> sequences;
    // The extreme start values let the first code section set both bounds; a low still at
    // UINT64_MAX means no code was found.
    uint64_t low = UINT64_MAX, high = 0;
    for (const auto& sec : u.unit->Sections()) {
      // Only placed, non-empty code sections get a sequence. Each section has its own, since other
      // units' code may lie between two sections of one unit.
      if (!sec.placed || !(sec.flags & SHF_EXECINSTR) || sec.size == 0) continue;
      LineSequence seq;
      for (const auto& st : sec.stmts) {
        // Statements that emit nothing, have no source line or only pad for alignment give no row,
        // so a debugger does not stop on them.
        if (st.size == 0 || st.line < 0 || st.kind == StmtKind::kAlign) continue;
        const SourceLine& line = text.lines[st.line];
        auto [it, fresh] = file_index.emplace(line.file, static_cast<uint32_t>(files.size() + 1));
        if (fresh) files.push_back(text.files[line.file]);
        seq.rows.push_back({static_cast<uint32_t>(sec.address + st.offset), it->second,
                            static_cast<uint32_t>(line.line)});
      }
      // The end is the first address past the section, which closes the range of the last row.
      seq.end = static_cast<uint32_t>(sec.address + sec.size);
      low = std::min(low, sec.address);
      high = std::max(high, sec.address + sec.size);
      sequences.push_back(std::move(seq));
    }
    CompileUnitInfo cu;
    cu.name = u.source_name;
    cu.comp_dir = u.comp_dir;
    cu.producer = kProducer;
    cu.has_lines = true;
    // Must be read before AppendLineProgram extends `lines`: the current length is where this
    // unit's program will start.
    cu.stmt_list = static_cast<uint32_t>(out.lines.size());
    // A unit without code gets the range 0 to 0 instead of a truncated UINT64_MAX.
    cu.low_pc = low == UINT64_MAX ? 0 : static_cast<uint32_t>(low);
    cu.high_pc = static_cast<uint32_t>(high);
    // A unit with no rows still names its source, so the file table is never empty.
    if (files.empty()) files.push_back(u.source_name);
    AppendLineProgram(out.lines, files, sequences);
    out.cus.push_back(cu);
  }
  return out;
}

// The debug sections the link writes with the sources' own data first.
bool IsLinkDebugSection(const std::string& name) {
  return name == ".debug_line" || name == ".debug_abbrev" || name == ".debug_info";
}

// The output sections but the debug ones, each allocated one with its
// loadable segment; `index` gets each output's section number.
std::vector<std::pair<uint32_t, formats::Elf32ProgramHeader>> AddOutputSections(
    formats::Elf32Writer& w, std::vector<OutputRecord>& outputs, SectionBytesMap& bytes,
    std::map<const OutputRecord*, uint32_t>& index) {
  using namespace formats;
  std::vector<std::pair<uint32_t, Elf32ProgramHeader>> segments;
  for (auto& o : outputs) {
    // Skipped outputs get no entry in `index`, and AddSymbols then marks their symbols as
    // absolute.
    if (o.size == 0 || IsLinkDebugSection(o.name)) continue;  // those written with ours appended
    std::string data = o.nobits ? std::string() : OutputBytes(o, bytes);
    // Sections that take no memory are written with flags and address 0, whatever their inputs
    // asked for.
    uint32_t i = o.nobits ? w.AddNobitsSection(o.name, o.flags, static_cast<uint32_t>(o.vma),
                                               static_cast<uint32_t>(o.size), o.align)
                          : w.AddSection(o.name, SHT_PROGBITS, o.alloc ? o.flags : 0,
                                         o.alloc ? static_cast<uint32_t>(o.vma) : 0, data, o.align);
    index[&o] = i;
    if (o.alloc) {
      Elf32ProgramHeader ph;
      ph.type = PT_LOAD;
      ph.vaddr = static_cast<uint32_t>(o.vma);
      ph.paddr = static_cast<uint32_t>(o.lma);
      // A section without file bytes still claims memory: 0x200 bytes of zeroed data give filesz 0
      // and memsz 0x200.
      ph.filesz = o.nobits ? 0 : static_cast<uint32_t>(o.size);
      ph.memsz = static_cast<uint32_t>(o.size);
      ph.flags = PF_R | ((o.flags & SHF_WRITE) ? PF_W : 0) | ((o.flags & SHF_EXECINSTR) ? PF_X : 0);
      ph.align = o.align;
      // The segment is kept with its section number because the caller sorts the segments before
      // adding them.
      segments.push_back({i, ph});
    }
  }
  return segments;
}

// The sources' own debug data of these names comes first, ours after it.
void AddDebugSections(formats::Elf32Writer& w, std::vector<OutputRecord>& outputs,
                      SectionBytesMap& bytes, const AssemblerDebug& ours) {
  using namespace formats;
  // Gives the bytes of the first output with this name that has file contents, or an empty string,
  // so the appends below work the same with or without source data.
  auto source_part = [&](const std::string& name) {
    for (auto& o : outputs)
      if (o.name == name && !o.nobits) return OutputBytes(o, bytes);
    return std::string();
  };
  std::string abbrev = source_part(".debug_abbrev");
  // Taken before our abbreviations are appended: our compile units need the offset where our own
  // table begins, after the sources' one.
  uint32_t abbrev_offset = static_cast<uint32_t>(abbrev.size());
  abbrev += CompileUnitAbbrev(true);
  std::string line_data = source_part(".debug_line");
  uint32_t line_base = static_cast<uint32_t>(line_data.size());
  line_data += ours.lines;
  std::string info = source_part(".debug_info");
  // Copied on purpose, as stmt_list is changed for the output. With 0x40 bytes of source line
  // data, a unit whose program starts at 0x10 in ours gets 0x50.
  for (auto cu : ours.cus) {
    cu.stmt_list += line_base;
    AppendCompileUnit(info, abbrev_offset, cu);
  }
  w.AddSection(".debug_info", SHT_PROGBITS, 0, 0, info);
  w.AddSection(".debug_abbrev", SHT_PROGBITS, 0, 0, abbrev);
  w.AddSection(".debug_line", SHT_PROGBITS, 0, 0, line_data);
}

}  // namespace

std::string Linker::WriteExecutable(Diagnostics& diags) {
  using namespace formats;
  // Encodes everything first, as both section writers below draw on the same map of bytes.
  SectionBytesMap bytes = PlacedSectionBytes(*this, outputs_, diags);
  const AssemblerDebug ours = AssemblerDebugInfo(request_);
  Elf32Writer w(ET_EXEC);
  std::map<const OutputRecord*, uint32_t> index;
  // Sections come before segments and symbols, since both refer to sections by the numbers given
  // out here.
  auto segments = AddOutputSections(w, outputs_, bytes, index);
  AddDebugSections(w, outputs_, bytes, ours);
  // Segments are ordered by load address, which may differ from the script's order when data runs
  // in one place and loads in another.
  std::sort(segments.begin(), segments.end(),
            [](const auto& a, const auto& b) { return a.second.paddr < b.second.paddr; });
  for (const auto& [i, ph] : segments) w.AddSegment(ph, i);
  AddSymbols(w, index);
  w.SetEntry(EntryAddress(diags));
  return w.Write();
}

// Symbols: each unit's labels (locals first), then the globals and the
// script's symbols.
void Linker::AddSymbols(formats::Elf32Writer& w, std::map<const OutputRecord*, uint32_t>& index) {
  using namespace formats;
  // Finds the output by the identity of the input section, not by address, so empty sections that
  // share an address are told apart. An output that was not written gives SHN_ABS.
  auto output_index = [&](const InputSection* s) -> uint16_t {
    for (auto& o : outputs_)
      for (auto& slot : o.slots)
        for (auto& in : slot.inputs)
          if (&in.Get() == s) return index.count(&o) ? static_cast<uint16_t>(index[&o]) : SHN_ABS;
    return SHN_ABS;
  };
  for (auto& u : request_.units) {
    UnitSymbols ctx(*this, u);
    for (const auto& [name, def] : u.unit->Symbols()) {
      if (!def.defined || IsHiddenLabel(name)) continue;
      if (def.global) {
        auto g = globals_.find(name);
        // Only the definition that CollectGlobals chose is written; a weak one that lost to
        // another unit is left out here.
        if (g == globals_.end() || g->second.def != &def) continue;
      }
      std::string error;
      auto v = u.unit->LocalValue(name, ctx, error);
      // A label whose value cannot be computed is left out of the table without a message.
      if (!v) continue;
      uint32_t size = 0;
      // The size is optional: if it is absent or cannot be evaluated, the symbol is written with
      // size 0.
      if (auto s = u.unit->SizeOf(def, ctx, error)) size = static_cast<uint32_t>(*s);
      uint16_t shndx = SHN_ABS;
      if (def.section >= 0) {
        const InputSection& sec = u.unit->Sections()[def.section];
        // Labels in discarded sections have no address, so they are dropped. A negative section
        // number means a plain value, which stays absolute.
        if (!sec.placed) continue;
        shndx = output_index(&sec);
      }
      uint8_t bind = def.global ? (def.weak ? STB_WEAK : STB_GLOBAL) : STB_LOCAL;
      w.AddSymbol(name, static_cast<uint32_t>(*v), size, ElfStInfo(bind, def.type), shndx);
    }
  }
  // Script symbols belong to no unit, so they are written as untyped absolute globals.
  for (const auto& [name, value] : script_symbols_)
    w.AddSymbol(name, static_cast<uint32_t>(value), 0, ElfStInfo(STB_GLOBAL, STT_NOTYPE), SHN_ABS);
}

std::string Linker::MapText() const {
  std::string m;
  m += "\nMemory Configuration\n\n";
  StrAppendf(m, "%-16s %-18s %-18s %s\n", "Name", "Origin", "Length", "Attributes");
  for (const auto& r : request_.script.memory) {
    // Region values are plain numbers in every script we read; evaluate
    // them without symbols.
    class Plain : public ExprContext {
     public:
      // Refuses each name, so a region that does refer to a symbol is shown as 0 through value_or
      // below.
      std::optional<int64_t> SymbolValue(const std::string&, std::string& e) override {
        e = "symbol";
        return std::nullopt;
      }
    } plain;
    std::string error;
    auto origin = toolchain::Evaluate(r.origin, plain, error).value_or(0);
    auto length = toolchain::Evaluate(r.length, plain, error).value_or(0);
    StrAppendf(m, "%-16s 0x%08llx         0x%08llx         %s\n", r.name.c_str(),
               static_cast<unsigned long long>(origin), static_cast<unsigned long long>(length),
               r.attributes.c_str());
  }
  StrAppendf(m, "%-16s 0x%08x         0x%08x\n", "*default*", 0u, 0xFFFFFFFFu);
  m += "\nLinker script and memory map\n\n";
  for (const auto& o : outputs_) {
    // Matches the layout, which drops an output with neither size nor inputs.
    if (o.size == 0 && !o.HasInputs()) continue;
    StrAppendf(m, "%-15s 0x%08llx %#10llx", o.name.c_str(), static_cast<unsigned long long>(o.vma),
               static_cast<unsigned long long>(o.size));
    if (o.lma != o.vma)
      StrAppendf(m, " load address 0x%08llx", static_cast<unsigned long long>(o.lma));
    m += "\n";
    for (const auto& slot : o.slots) {
      // Assignments and asserts inside a section take no line of their own; only patterns are
      // listed, even those that matched nothing.
      if (slot.statement) continue;
      StrAppendf(m, " %s\n", slot.pattern_text.c_str());
      for (const auto& in : slot.inputs) {
        const InputSection& s = in.Get();
        StrAppendf(m, " %-14s 0x%08llx %#10x %s\n", s.name.c_str(),
                   static_cast<unsigned long long>(s.address), s.size,
                   in.unit->unit->ObjectName().c_str());
        for (const auto& [name, def] : in.unit->unit->Symbols()) {
          // Lists a global under the input section that defines it, so absolute symbols do not
          // appear here.
          if (!def.global || !def.defined || def.section != in.section) continue;
          // The context needs a mutable linker for its look-ups, although this method is const.
          UnitSymbols ctx(const_cast<Linker&>(*this), *in.unit);
          std::string error;
          if (auto v = in.unit->unit->LocalValue(name, ctx, error))
            StrAppendf(m, "                0x%08llx                %s\n",
                       static_cast<unsigned long long>(*v), name.c_str());
        }
      }
    }
    m += "\n";
  }
  for (const auto& [name, value] : script_symbols_)
    StrAppendf(m, "                0x%08llx                %s = .\n",
               static_cast<unsigned long long>(value), name.c_str());
  if (!request_.cross_reference) return m;
  m += "\nCross Reference Table\n\n";
  StrAppendf(m, "%-49s %s\n", "Symbol", "File");
  for (const auto& [name, g] : globals_) {
    // At least one blank between a long name and its file keeps the line a
    // definition line for readers of the table.
    StrAppendf(m, "%-49s %s\n", name.c_str(), g.unit->unit->ObjectName().c_str());
    // Starts with the defining object so it is not listed again as a user, and lets objects that
    // share a name appear once.
    std::set<std::string> seen{g.unit->unit->ObjectName()};
    for (const auto& u : request_.units)
      if (u.unit->References().count(name) && seen.insert(u.unit->ObjectName()).second)
        StrAppendf(m, "%-49s %s\n", "", u.unit->ObjectName().c_str());
  }
  return m;
}

}  // namespace toolchain
