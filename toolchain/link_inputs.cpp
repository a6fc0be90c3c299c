#include "toolchain/link_inputs.h"

#include <cstdlib>
#include <set>

#include "formats/elf32_reader.h"
#include "platform/file.h"
#include "platform/strformat.h"
#include "toolchain/standin_object.h"

namespace toolchain {

using platform::StrPrintf;

namespace {

// The span only views the string, which must outlive it and whatever reads through it.
std::span<const uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

bool ReadElfObject(const std::string& bytes, const std::string& name, LinkUnit& out,
                   Diagnostics& diags) {
  using namespace formats;
  Elf32Reader elf;
  if (!elf.Parse(AsBytes(bytes))) {
    diags.Error(name + ": error: " + elf.Error());
    return false;
  }
  if (elf.Header().type != ET_REL) {
    diags.Error(name + ": error: not a relocatable object (only objects can be linked)");
    return false;
  }
  std::string error;
  // Two outcomes must be kept apart: an error message ends the read, while an empty result without
  // one marks an object that carries no such source.
  auto src = ReadStandinSource(elf, error);
  if (!error.empty()) {
    diags.Error(name + ": error: " + error);
    return false;
  }
  out.unit = std::make_unique<AssemblyUnit>();
  if (src) {
    out.source_name = src->source_name;
    out.comp_dir = src->comp_dir;
    return ParseStandinUnit(src->text, src->source_name, name, *out.unit, diags);
  }
  // A foreign object: its sections as they are, its symbols at their offsets.
  if (elf.FindSectionByType(SHT_REL) || elf.FindSectionByType(SHT_RELA)) {
    diags.Error(name + ": error: object has relocations, which this stand-in does not apply");
    return false;
  }
  std::vector<Elf32SymbolEntry> syms;
  if (!elf.ReadSymbols(syms)) {
    diags.Error(name + ": error: " + elf.Error());
    return false;
  }
  out.unit->SetObjectName(name);
  // Maps ELF section indexes to the unit's own section numbers. Sections skipped below get no
  // entry, and symbols lying in them are dropped later for that reason.
  std::map<uint32_t, int> unit_section;
  for (const auto& s : elf.Sections()) {
    const auto& h = s.header;
    if (h.type != SHT_PROGBITS && h.type != SHT_NOBITS) continue;
    if (s.name == ".comment" || s.name.rfind(".note", 0) == 0) continue;
    // Offsets at which symbols stand, handed on unsorted and possibly repeated. An offset equal to
    // the section size is kept, for labels that mark its end.
    std::vector<uint32_t> cuts;
    for (const auto& sym : syms)
      if (sym.symbol.shndx == s.index && sym.symbol.value <= h.size)
        cuts.push_back(sym.symbol.value);
    auto data = elf.SectionData(s);
    unit_section[s.index] = out.unit->AddRawSection(
        s.name, h.flags & (SHF_ALLOC | SHF_WRITE | SHF_EXECINSTR), h.type == SHT_NOBITS,
        std::string(data.begin(), data.end()), h.size, h.addralign, cuts);
  }
  for (const auto& sym : syms) {
    if (sym.name.empty() || sym.Type() == STT_SECTION || sym.Type() == STT_FILE) continue;
    // Weak symbols count as global here; the weak flag is passed separately.
    bool global = sym.Binding() != STB_LOCAL;
    if (sym.symbol.shndx == SHN_ABS) {
      out.unit->DefineAbsolute(sym.name, sym.symbol.value, global);
    } else if (unit_section.count(sym.symbol.shndx)) {
      out.unit->DefineAt(sym.name, unit_section[sym.symbol.shndx], sym.symbol.value, global,
                         sym.Binding() == STB_WEAK, sym.Type(), sym.symbol.size);
    }
  }
  return true;
}

// "!<arch>\n" members: 60-byte headers, long names in "//".
bool ReadArchive(const std::string& bytes, const std::string& name, std::vector<LinkUnit>& members,
                 Diagnostics& diags) {
  // Skips the eight magic bytes that ReadLinkInput has already compared.
  size_t pos = 8;
  std::string long_names;
  while (pos + 60 <= bytes.size()) {
    std::string header = bytes.substr(pos, 60);
    if (header.compare(58, 2, "`\n") != 0) {
      diags.Error(name + ": error: malformed archive");
      return false;
    }
    char* end = nullptr;
    unsigned long size = std::strtoul(header.substr(48, 10).c_str(), &end, 10);
    // The loop condition guarantees that the header fits, so the subtraction cannot wrap, whereas
    // adding a huge size to pos could.
    if (size > bytes.size() - pos - 60) {
      diags.Error(name + ": error: truncated archive member");
      return false;
    }
    std::string member_name = header.substr(0, 16);
    std::string data = bytes.substr(pos + 60, size);
    // Members start at even offsets: a size of 5 advances by 60 + 5 + 1 = 66 bytes.
    pos += 60 + size + (size & 1);
    // The name table is kept for the members behind it, which refer to it by offset, so it has to
    // come before them.
    if (member_name.rfind("//", 0) == 0) {
      long_names = data;
      continue;
    }
    if (member_name.rfind("/ ", 0) == 0 || member_name.rfind("/SYM64/", 0) == 0) continue;
    if (member_name[0] == '/') {
      // "/18" means the name starting at offset 18 of the table; an offset beyond its end gives
      // "?".
      size_t at = std::strtoul(member_name.c_str() + 1, nullptr, 10);
      member_name = at < long_names.size() ? long_names.substr(at) : "?";
    }
    // Short and long names both end at a slash: "foo.o/" becomes "foo.o".
    member_name = member_name.substr(0, member_name.find('/'));
    LinkUnit unit;
    if (!ReadElfObject(data, name + "(" + member_name + ")", unit, diags)) return false;
    members.push_back(std::move(unit));
  }
  return true;
}

}  // namespace

bool ParseStandinUnit(const std::string& text, const std::string& source_name,
                      const std::string& object_name, AssemblyUnit& unit, Diagnostics& diags) {
  return unit.Parse(SplitSourceLines(text, source_name), object_name, diags);
}

InputKind ReadLinkInput(const std::string& path, std::vector<LinkUnit>& units,
                        std::vector<LinkUnit>& archive_members, LinkerScript& script,
                        Diagnostics& diags) {
  std::string bytes, error;
  if (!platform::ReadWholeFile(path, bytes, &error)) {
    diags.Error("qentra-elf-gcc: error: " + path + ": " + error);
    return InputKind::kFailed;
  }
  // The literal is in two pieces because \x takes every hex digit that follows; joined, the E of
  // ELF would become part of the escape. Inputs shorter than four bytes simply compare unequal.
  if (bytes.compare(0, 4,
                    "\x7F"
                    "ELF") == 0) {
    LinkUnit unit;
    if (!ReadElfObject(bytes, path, unit, diags)) return InputKind::kFailed;
    units.push_back(std::move(unit));
    return InputKind::kUnits;
  }
  if (bytes.compare(0, 8, "!<arch>\n") == 0)
    return ReadArchive(bytes, path, archive_members, diags) ? InputKind::kUnits
                                                            : InputKind::kFailed;
  // Anything else is read as a linker script, as GNU ld does.
  return ParseLinkerScript(bytes, path, script, diags) ? InputKind::kScript : InputKind::kFailed;
}

// Repeats until a round takes nothing. If a unit needs f, member A defines f and needs g, and
// member B defines g, the first round takes A, the second B, and the third ends the loop.
void ResolveArchiveMembers(std::vector<LinkUnit>& units, std::vector<LinkUnit>& members) {
  std::vector<bool> taken(members.size(), false);
  for (bool more = true; more;) {
    more = false;
    std::set<std::string> defined, needed;
    for (const auto& u : units)
      for (const auto& [name, def] : u.unit->Symbols())
        if (def.defined && def.global) defined.insert(name);
    for (const auto& u : units)
      for (const auto& [name, line] : u.unit->References())
        if (!defined.count(name)) {
          // A name the unit defines itself, even locally, does not pull in a member.
          auto own = u.unit->Symbols().find(name);
          if (own == u.unit->Symbols().end() || !own->second.defined) needed.insert(name);
        }
    // At most one member is taken per round, the earliest that fits, because its symbols change
    // both sets.
    for (size_t i = 0; i < members.size() && !more; ++i) {
      // A taken member has been moved out and no longer holds its unit, so it must be skipped
      // before its symbols are read.
      if (taken[i]) continue;
      for (const auto& [name, def] : members[i].unit->Symbols())
        if (def.defined && def.global && needed.count(name)) {
          taken[i] = true;
          units.push_back(std::move(members[i]));
          more = true;
          break;
        }
    }
  }
}

}  // namespace toolchain
