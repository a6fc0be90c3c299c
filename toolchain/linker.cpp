/*
 * Resolves symbols across units, distributes their sections over the script's output sections and
 * gives each an address. Run collects the globals, then Place builds a fixed plan of outputs and
 * statements, and the layout walks that plan. Addresses and instruction sizes depend on each
 * other, so LayoutScript and AssemblePass alternate until no size changes. Those rounds are
 * silent; one more round with diagnostics reports what is still wrong. Expressions reach back into
 * the linker through the context classes, which read the addresses of the moment. Records hold
 * pointers into the request's units, so that list must not change once Run has begun.
 */
#include "toolchain/linker.h"

#include <algorithm>

#include "formats/elf32.h"
#include "platform/strformat.h"

namespace toolchain {

using platform::StrPrintf;

namespace {

// Where Place pins the chip block, whatever the script says about '.'.
constexpr uint32_t kChipInfoAddress = 0x7F00;
// Bounds the rounds in Run, since sizes that keep changing each other might never settle.
constexpr int kMaxPasses = 64;
// 16 MB; LayoutScript rejects only what is larger, so a section of exactly this size passes.
constexpr uint64_t kMaxSectionSize = 0x1000000;

// Rounds up by division, so the alignment need not be a power of two: 0x1003 to 4 gives 0x1006 / 4
// * 4 = 0x1004. Alignments 0 and 1 leave the value alone, which also avoids a division by zero.
uint64_t AlignUp(uint64_t v, uint64_t a) { return a > 1 ? (v + a - 1) / a * a : v; }

// Tests prefixes, so ".debug_line" counts too. Place uses it to keep such sections out of memory
// even if the script gives them an address.
bool IsDebugName(const std::string& n) {
  return n.rfind(".debug", 0) == 0 || n.rfind(".comment", 0) == 0 || n.rfind(".note", 0) == 0 ||
         n.rfind(".qentra", 0) == 0;
}

// Names of numeric local labels ("1\x02" + instance) read "1" in messages.
std::string Pretty(const std::string& name) {
  auto at = name.find('\x02');
  return at == std::string::npos ? name : "local label " + name.substr(0, at);
}

// Script expressions: '.', the script's functions and every global.
class ScriptContext : public ExprContext {
 public:
  // '.' is copied, so a context is good for one evaluation and a new one is made when the location
  // moves.
  ScriptContext(Linker& linker, int64_t dot) : linker_(linker), dot_(dot) {}
  std::optional<int64_t> SymbolValue(const std::string& name, std::string& error) override {
    return linker_.GlobalValue(name, nullptr, error);
  }
  std::optional<int64_t> DotValue(std::string&) override { return dot_; }
  std::optional<int64_t> CallFunction(const std::string& name, const std::vector<int64_t>& args,
                                      const std::vector<Expr>& raw, std::string& error) override {
    return linker_.ScriptFunction(name, args, raw, dot_, error);
  }

 private:
  Linker& linker_;
  int64_t dot_;
};

}  // namespace

std::optional<int64_t> UnitSymbols::SymbolValue(const std::string& name, std::string& error) {
  // The unit's context is passed on, so a symbol defined through other symbols is resolved by the
  // same rules.
  if (auto v = unit_.unit->LocalValue(name, *this, error)) return v;
  // An error means the name was found but could not be evaluated; a global of the same name must
  // not hide that. The caller therefore has to pass `error` in empty.
  if (!error.empty()) return std::nullopt;
  return linker_.GlobalValue(name, &unit_, error);
}

bool OutputRecord::HasInputs() const {
  for (const auto& s : slots)
    if (!s.inputs.empty()) return true;
  return false;
}

bool Linker::IsDefined(const std::string& name) const {
  return globals_.count(name) || script_symbols_.count(name);
}

std::optional<int64_t> Linker::GlobalValue(const std::string& name, LinkUnit* from,
                                           std::string& error) {
  auto g = globals_.find(name);
  if (g != globals_.end()) {
    // The value is computed in the defining unit's view, not the asking one's, because its
    // expression may use that unit's private labels.
    UnitSymbols ctx(*this, *g->second.unit);
    return g->second.unit->unit->LocalValue(name, ctx, error);
  }
  // Reached only when no object defines the name, so object definitions win over script symbols.
  auto s = script_symbols_.find(name);
  if (s != script_symbols_.end()) return s->second;
  (void)from;
  error = "undefined symbol `" + Pretty(name) + "'";
  return std::nullopt;
}

// Takes the arguments both as values and as expressions: ALIGN or MAX work on numbers, while ADDR
// or DEFINED need the name that was written.
std::optional<int64_t> Linker::ScriptFunction(const std::string& name,
                                              const std::vector<int64_t>& args,
                                              const std::vector<Expr>& raw, int64_t dot,
                                              std::string& error) {
  // Anything but a single plain symbol gives an empty name.
  auto arg_name = [&]() -> std::string {
    return raw.size() == 1 && raw[0]->kind == ExprNode::kSymbol ? raw[0]->name : "";
  };
  // A wrong count sets the error and lets the chain of tests fall through to the check near the
  // end.
  auto need = [&](size_t n) {
    if (raw.size() == n) return true;
    error = StrPrintf("%s takes %zu argument%s", name.c_str(), n, n == 1 ? "" : "s");
    return false;
  };
  if (name == "ALIGN") {
    // With one argument '.' is aligned: at 0x1002, ALIGN(4) gives 0x1004.
    if (args.size() == 1) return static_cast<int64_t>(AlignUp(dot, args[0]));
    if (args.size() == 2) return static_cast<int64_t>(AlignUp(args[0], args[1]));
    error = "ALIGN takes one or two arguments";
    return std::nullopt;
  }
  if (name == "ABSOLUTE" && need(1)) return args[0];
  if ((name == "MAX" || name == "MIN") && need(2))
    return name == "MAX" ? std::max(args[0], args[1]) : std::min(args[0], args[1]);
  if (name == "DEFINED" && need(1)) return int64_t{IsDefined(arg_name())};
  if ((name == "ADDR" || name == "LOADADDR" || name == "SIZEOF") && need(1)) {
    // Reads the address or size as last laid out. For a section later in the script that is the
    // value of the previous round, or 0 in the first, and the repeated rounds correct it.
    const OutputRecord* o = FindOutput(arg_name());
    if (!o) {
      error = "undefined section `" + arg_name() + "' referenced in expression";
      return std::nullopt;
    }
    return static_cast<int64_t>(name == "ADDR" ? o->vma : name == "LOADADDR" ? o->lma : o->size);
  }
  if ((name == "ORIGIN" || name == "LENGTH") && need(1)) {
    for (const auto& r : request_.script.memory)
      if (r.name == arg_name()) {
        // Region bounds do not depend on the current place, so '.' is 0 here.
        ScriptContext ctx(*this, 0);
        auto v = toolchain::Evaluate(name == "ORIGIN" ? r.origin : r.length, ctx, error);
        return v;
      }
    error = "undefined memory region `" + arg_name() + "' referenced in expression";
    return std::nullopt;
  }
  // Keeps a message about the argument count from being replaced by "unknown function".
  if (!error.empty()) return std::nullopt;
  error = "unknown function " + name + " in linker script";
  return std::nullopt;
}

// Chooses one definition for each global name. A strong one replaces a weak one, the first of
// several weak ones stays, and two strong ones are an error that names both places.
bool Linker::CollectGlobals(Diagnostics& diags) {
  for (auto& u : request_.units) {
    for (const auto& [name, def] : u.unit->Symbols()) {
      if (!def.global || !def.defined) continue;
      auto it = globals_.find(name);
      if (it == globals_.end()) {
        globals_[name] = {&u, &def};
        continue;
      }
      // A weak definition never displaces an earlier one, whether that is weak or strong.
      if (def.weak) continue;
      if (it->second.def->weak) {
        it->second = {&u, &def};
        continue;
      }
      diags.Error(u.unit->Where(def.line, "multiple definition of `" + name + "'"));
      diags.Error(it->second.unit->unit->Where(it->second.def->line, "first defined here"));
    }
  }
  // Checked after all units, so one run reports each clash.
  return !diags.HasErrors();
}

// Returns the first output with this name, or nullptr. Discarded sections have no record and are
// not found.
const OutputRecord* Linker::FindOutput(const std::string& name) const {
  for (const auto& o : outputs_)
    if (o.name == name) return &o;
  return nullptr;
}

// GNU ld puts an orphan after the last output section of the same kind
// (code, read-only data, writable data), in that section's region.
size_t Linker::OrphanPlace(uint32_t flags, std::string& region) {
  using namespace formats;
  // Code is 0, read-only data 1 and writable data 2; a section both executable and writable counts
  // as code.
  auto kind = [](uint32_t f) { return (f & SHF_EXECINSTR) ? 0 : (f & SHF_WRITE) ? 2 : 1; };
  // Read-only data with no read-only section to follow goes after the code.
  for (int wanted : {kind(flags), kind(flags) == 1 ? 0 : -1}) {
    size_t at = plan_.size();
    for (size_t i = 0; i < plan_.size(); ++i) {
      if (plan_[i].output < 0) continue;
      const OutputRecord& o = outputs_[plan_[i].output];
      // The flags are gathered from the inputs because Place fills the record's own flags only
      // after all orphans are placed.
      uint32_t of = 0;
      for (const auto& slot : o.slots)
        for (const auto& in : slot.inputs) of |= in.Get().flags;
      // Outputs without inputs, or with none that need memory, are no guide to where an orphan
      // belongs.
      if (!(of & SHF_ALLOC) || kind(of) != wanted) continue;
      // The search goes on after a match, so the last output of the kind decides.
      at = i + 1;
      // An earlier orphan passes on the region it inherited, so a row of orphans stays in the same
      // region.
      region = o.desc ? o.desc->region : o.orphan_region;
    }
    if (at != plan_.size() || wanted < 0) return at;
  }
  return plan_.size();
}

// Assigns each input section once, to the first pattern in script order that matches it. What is
// left becomes orphans, and then each output's flags and alignment are derived from its inputs.
void Linker::Place() {
  std::vector<std::vector<bool>> taken(request_.units.size());
  for (size_t u = 0; u < request_.units.size(); ++u)
    taken[u].assign(request_.units[u].unit->Sections().size(), false);
  // The file must match and not be excluded; after that, one matching section glob is enough.
  auto match = [&](const InputPattern& p, size_t u, const InputSection& s) {
    const std::string& file = request_.units[u].unit->ObjectName();
    if (!ScriptGlobMatch(p.file_glob, file)) return false;
    for (const auto& x : p.exclude_files)
      if (ScriptGlobMatch(x, file)) return false;
    for (const auto& g : p.section_globs)
      if (ScriptGlobMatch(g, s.name)) return true;
    return false;
  };
  for (const auto& item : request_.script.items) {
    if (!item.is_section) {
      // An output number of -1 marks a statement outside any section, which LayoutScript runs at
      // this point of the plan.
      plan_.push_back({-1, &item.statement});
      continue;
    }
    const OutputSection& desc = item.section;
    OutputRecord rec;
    rec.name = desc.name;
    rec.desc = &desc;
    for (const auto& st : desc.body) {
      OutputSlot slot;
      slot.statement = st.kind == ScriptStatement::kInput ? nullptr : &st;
      if (st.kind == ScriptStatement::kInput) {
        // Rebuilds the pattern for the map, for example "*(.text .rodata)".
        slot.pattern_text = st.input.file_glob + "(";
        for (size_t i = 0; i < st.input.section_globs.size(); ++i)
          slot.pattern_text += (i ? " " : "") + st.input.section_globs[i];
        slot.pattern_text += ")";
        // Inputs are taken unit by unit in command-line order, then by section number. A pattern
        // with several globs thus keeps each file's sections together instead of sorting them by
        // glob.
        for (size_t u = 0; u < request_.units.size(); ++u) {
          auto& secs = request_.units[u].unit->Sections();
          for (size_t s = 0; s < secs.size(); ++s)
            if (!taken[u][s] && match(st.input, u, secs[s])) {
              taken[u][s] = true;
              slot.inputs.push_back({&request_.units[u], static_cast<int>(s)});
            }
        }
      }
      rec.slots.push_back(std::move(slot));
    }
    // The inputs are already marked as taken, so they do not come back as orphans, and no output
    // is made for them.
    if (desc.name == "/DISCARD/") {
      for (auto& slot : rec.slots)
        discarded_.insert(discarded_.end(), slot.inputs.begin(), slot.inputs.end());
      continue;
    }
    // The size before the push is the new record's index. The plan stores indexes because growing
    // outputs_ moves the records.
    plan_.push_back({static_cast<int>(outputs_.size()), nullptr});
    outputs_.push_back(std::move(rec));
  }
  // Orphans: sections no pattern took. Debug data keeps its name at address
  // 0; the option object's block becomes the chip block at 0x7F00; other
  // sections follow the last output section, as GNU ld places them.
  for (size_t u = 0; u < request_.units.size(); ++u) {
    auto& secs = request_.units[u].unit->Sections();
    for (size_t s = 0; s < secs.size(); ++s) {
      if (taken[u][s]) continue;
      // Sections that hold neither statements nor bytes would only create empty outputs.
      if (secs[s].stmts.empty() && secs[s].size == 0) continue;
      std::string name = secs[s].name == ".user_option" ? ".chip_info" : secs[s].name;
      OutputRecord* rec = nullptr;
      // Orphans of one name share a record, but they do not join a scripted section of that name,
      // whose patterns had not matched them.
      for (auto& o : outputs_)
        if (o.name == name && !o.desc) rec = &o;
      if (!rec) {
        OutputRecord r;
        r.name = name;
        if (name == ".chip_info") {
          r.fixed_address = true;
          r.fixed_vma = kChipInfoAddress;
        } else if (!(secs[s].flags & formats::SHF_ALLOC)) {
          r.fixed_address = true;
          r.fixed_vma = 0;
        }
        r.slots.emplace_back();
        r.slots.back().pattern_text = "*(" + secs[s].name + ")";
        PlanItem item{static_cast<int>(outputs_.size()), nullptr};
        // Outputs with a fixed address go to the end, as their position in the plan does not
        // affect their address.
        size_t at = r.fixed_address ? plan_.size() : OrphanPlace(secs[s].flags, r.orphan_region);
        plan_.insert(plan_.begin() + static_cast<std::ptrdiff_t>(at), item);
        outputs_.push_back(std::move(r));
        // This pointer is used at once below; the next push_back may invalidate it.
        rec = &outputs_.back();
      }
      rec->slots.back().inputs.push_back({&request_.units[u], static_cast<int>(s)});
    }
  }
  for (auto& o : outputs_) {
    // A single input with file contents turns the whole output into one with contents, so nobits
    // starts true and is cleared by the first such input.
    bool any_alloc = false, all_nobits = true;
    for (const auto& slot : o.slots)
      for (const auto& in : slot.inputs) {
        const InputSection& s = in.Get();
        o.flags |= s.flags;
        any_alloc |= (s.flags & formats::SHF_ALLOC) != 0;
        all_nobits &= s.nobits;
        o.align = std::max(o.align, s.align);
      }
    // An output section the script places in memory is loaded even when its
    // input did not ask for memory (an option object's block, say).
    bool placed = o.desc && (o.desc->address || !o.desc->region.empty()) && !IsDebugName(o.name);
    o.alloc = any_alloc || placed || o.name == ".chip_info";
    if (o.alloc) o.flags |= formats::SHF_ALLOC;
    // Without the HasInputs test an output that has no inputs would count as nobits, since the
    // loop never cleared the flag.
    o.nobits = (o.HasInputs() && all_nobits) || (o.desc && o.desc->noload);
  }
}

// A failed evaluation counts as 0. With null diags it is silent, because in early rounds a failure
// may come from values that are not settled yet.
int64_t Linker::Evaluate(const Expr& e, int64_t dot, const ScriptPlace& place, Diagnostics* diags) {
  ScriptContext ctx(*this, dot);
  std::string error;
  auto v = toolchain::Evaluate(e, ctx, error);
  if (!v) {
    if (diags) diags->Error(place.Where(error));
    return 0;
  }
  return *v;
}

void Linker::Assign(const ScriptStatement& st, int64_t& dot, Diagnostics* diags) {
  if (st.kind == ScriptStatement::kAssert) {
    // Asserts are judged only in the reporting round, when the addresses are final.
    if (diags && !Evaluate(st.value, dot, st.place, diags))
      diags->Error(st.place.Where(st.message));
    return;
  }
  // PROVIDE yields to a definition from any object.
  if (st.provide && globals_.count(st.symbol)) return;
  int64_t value = Evaluate(st.value, dot, st.place, diags);
  // The old value feeds the compound operators; with plain "=" the chain below leaves the new
  // value as it is.
  int64_t old = st.symbol == "." ? dot : script_symbols_[st.symbol];
  if (st.op == "+=")
    value = old + value;
  else if (st.op == "-=")
    value = old - value;
  else if (st.op == "*=")
    value = old * value;
  else if (st.op == "/=")
    value = value ? old / value : 0;
  else if (st.op == "&=")
    value = old & value;
  else if (st.op == "|=")
    value = old | value;
  if (st.symbol == ".") {
    // The message waits for the reporting round, but the clamp below applies in each round. '.'
    // thus never decreases, and the size computed in LayoutScript cannot wrap below zero.
    if (value < dot && diags)
      diags->Error(st.place.Where("cannot move location counter backwards"));
    dot = std::max(dot, value);
  } else if (!globals_.count(st.symbol)) {
    script_symbols_[st.symbol] = value;
  }
}

const MemoryRegion* Linker::FindRegion(const std::string& name, Diagnostics* diags,
                                       const ScriptPlace& place) {
  for (const auto& r : request_.script.memory)
    if (r.name == name) return &r;
  if (diags) diags->Error(place.Where("memory region `" + name + "' not declared"));
  return nullptr;
}

// Walks the plan once and gives each output its run address, load address and size, and each input
// its place. All addresses are recomputed from the region origins, so it can be repeated with new
// section sizes.
void Linker::LayoutScript(Diagnostics* diags) {
  int64_t dot = 0;
  std::map<std::string, uint64_t> cursor;  // next free address per region
  for (const auto& r : request_.script.memory)
    cursor[r.name] = static_cast<uint64_t>(Evaluate(r.origin, 0, r.place, diags));
  for (const auto& item : plan_) {
    if (item.statement) {
      Assign(*item.statement, dot, diags);
      continue;
    }
    OutputRecord& o = outputs_[item.output];
    const OutputSection* d = o.desc;
    ScriptPlace place = d ? d->place : ScriptPlace{};
    uint64_t align = o.align;
    // The script can raise the alignment but not lower it below what the inputs need.
    if (d && d->align) align = std::max<uint64_t>(align, Evaluate(d->align, dot, place, diags));
    const std::string& region_name = d ? d->region : o.orphan_region;
    const MemoryRegion* region =
        !region_name.empty() ? FindRegion(region_name, diags, place) : nullptr;
    const MemoryRegion* load_region =
        d && !d->load_region.empty() ? FindRegion(d->load_region, diags, place) : nullptr;
    // The first rule that applies wins: a fixed address, the script's own address, the next free
    // place in the region, then '.'. Only the last two are aligned here.
    if (o.fixed_address)
      o.vma = o.fixed_vma;
    else if (d && d->address)
      o.vma = static_cast<uint64_t>(Evaluate(d->address, dot, place, diags));
    else if (region)
      o.vma = AlignUp(cursor[region->name], align);
    else
      o.vma = AlignUp(static_cast<uint64_t>(dot), align);
    // Load address and run address differ for data copied at startup: it may run in RAM while its
    // bytes follow the code in ROM. With no load rule the two are equal.
    if (d && d->load_address)
      o.lma = static_cast<uint64_t>(Evaluate(d->load_address, dot, place, diags));
    else if (load_region)
      o.lma = AlignUp(cursor[load_region->name], align);
    else
      o.lma = o.vma;
    // Inside a section '.' is kept as an absolute address, so statements and inputs move the same
    // counter.
    int64_t cur = static_cast<int64_t>(o.vma);
    for (auto& slot : o.slots) {
      if (slot.statement) {
        Assign(*slot.statement, cur, diags);
        continue;
      }
      for (auto& in : slot.inputs) {
        InputSection& s = in.Get();
        cur = static_cast<int64_t>(AlignUp(static_cast<uint64_t>(cur), s.align));
        s.address = static_cast<uint64_t>(cur);
        // An input keeps its offset in both views: with vma 0x1000 and lma 0x8000, a section at
        // 0x1010 loads at 0x8010.
        s.load_address = o.lma + (s.address - o.vma);
        s.placed = true;
        cur += s.size;
      }
    }
    // Covers alignment gaps and room made by moving '.', not just the sum of the inputs.
    o.size = static_cast<uint64_t>(cur) - o.vma;
    if (o.size > kMaxSectionSize) {
      // The core addresses 16 MB at most: a larger section is a script error.
      if (diags)
        diags->Error(place.Where(StrPrintf("section `%s' is too large (%llu bytes)", o.name.c_str(),
                                           static_cast<unsigned long long>(o.size))));
      // Cleared so that the oversized value does not push the following sections away.
      o.size = 0;
    }
    // Books the section's room in a region and, in the reporting round, checks that it fits. It
    // runs for the run region and the load region, as such a section uses room in both.
    auto check = [&](const MemoryRegion* r, uint64_t start) {
      if (!r) return;
      uint64_t end = start + o.size;
      // Taking the maximum keeps a section with a low explicit address from freeing room already
      // used.
      cursor[r->name] = std::max(cursor[r->name], end);
      if (!diags) return;
      uint64_t origin = static_cast<uint64_t>(Evaluate(r->origin, 0, r->place, nullptr));
      uint64_t limit = origin + static_cast<uint64_t>(Evaluate(r->length, 0, r->place, nullptr));
      // With origin 0x8000 and length 0x1000, a section at 0x8F00 of 0x200 bytes ends at 0x9100
      // and overflows by 0x100. Empty sections cannot overflow.
      if (o.size && (start < origin || end > limit))
        diags->Error(place.Where(StrPrintf(
            "section `%s' will not fit in region `%s': region `%s' overflowed by %llu bytes",
            o.name.c_str(), r->name.c_str(), r->name.c_str(),
            static_cast<unsigned long long>(end > limit ? end - limit : origin - start))));
    };
    // An empty output section is dropped, as GNU ld drops it: it takes no
    // room in its regions and leaves '.' where it was.
    if (o.size == 0 && !o.HasInputs()) continue;
    check(region, o.vma);
    check(load_region, o.lma);
    // Debug data and the chip block leave '.' alone, so the next section continues after ordinary
    // memory.
    if (o.alloc && !o.fixed_address) dot = static_cast<int64_t>(o.vma + o.size);
  }
  // Marks discarded inputs as not placed, which keeps their code and labels out of the line table
  // and symbol table.
  for (auto& in : discarded_) in.Get().placed = false;
}

bool Linker::AssemblePass(Diagnostics* diags) {
  bool changed = false;
  for (auto& u : request_.units) {
    UnitSymbols ctx(*this, u);
    // The call stands on the right of |=, which does not short-circuit, so each unit is laid out
    // even after one has changed.
    changed |= u.unit->LayoutPass(ctx, diags);
  }
  return changed;
}

// Call it once per Linker: the globals, plan and outputs are only added to, and a second call
// would meet its own strong globals as duplicates.
bool Linker::Run(Diagnostics& diags) {
  if (!CollectGlobals(diags)) return false;
  Place();
  // Gives the sections a first size before any address exists; the first layout needs sizes to
  // place them.
  AssemblePass(nullptr);
  for (passes_ = 1; passes_ <= kMaxPasses; ++passes_) {
    LayoutScript(nullptr);
    // No size changed, so the addresses just laid out fit the code and the rounds can stop.
    if (!AssemblePass(nullptr)) break;
  }
  // Only a loop that never reached the break leaves the counter at 65.
  if (passes_ > kMaxPasses) {
    diags.Error("qentra-elf-gcc: error: instruction sizes did not settle after " +
                std::to_string(kMaxPasses) + " passes");
    return false;
  }
  // Repeats the settled round with diagnostics on, so errors from the silent rounds are reported
  // only if they remain.
  LayoutScript(&diags);
  AssemblePass(&diags);
  return !diags.HasErrors();
}

}  // namespace toolchain
