// Finding variables by name: the exact full name of a tree item, the best
// match of a variable's own name (optionally with its scope), the address of
// a global for watch points, and the list of the program's functions.
#include <algorithm>
#include <functional>
#include <memory>

#include "debugger/command/console.h"
#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_format.h"
#include "debugger/program/dwarf/pd_name_index.h"
#include "debugger/program/dwarf/pd_var.h"
#include "debugger/program/dwarf/pd_var_id.h"
#include "platform/text.h"

namespace {

constexpr uint32_t kNoPc = 0xFFFFFFFF;
// The frame base the name lookups open the locals tree with.
constexpr uint32_t kSearchFrameBase = 0x10;

// Puts the scope PC and frame base back however the lookup ends; a given
// PC opens the locals of its scope meanwhile.
struct ScopeKeeper {
  explicit ScopeKeeper(CPdVar& tree, uint32_t searchPc = kNoPc)
      : tree(tree), pc(tree.m_dwScopePc), frameBase(tree.m_dwFrameBase) {
    if (searchPc != kNoPc) {
      tree.m_dwScopePc = searchPc;
      tree.m_dwFrameBase = kSearchFrameBase;
    }
  }
  ~ScopeKeeper() {
    tree.m_dwScopePc = pc;
    tree.m_dwFrameBase = frameBase;
  }
  CPdVar& tree;
  uint32_t pc, frameBase;
};

}  // namespace

bool CPdVar::SearchFullName(const std::string& parent, const std::string& fullName,
                            std::string& found) {
  // Depth-first; a name longer than the wanted one leads nowhere, since the
  // names of children only grow.
  EnumVar(parent, [&](const std::string& child) {
    const std::string childId = child + parent;
    const std::string name = GetVarName(childId, false, true);
    if (name.size() > fullName.size()) return 1;
    if (name.size() == fullName.size()) {
      if (name == fullName) {
        found = childId;
        return 0;
      }
      return 1;
    }
    return SearchFullName(childId, fullName, found) ? 0 : 1;
  });
  return !found.empty();
}

bool CPdVar::GetIdFromFullNameByWalk(const std::string& fullName, std::string& id) {
  if (!m_bLoaded) return false;
  ScopeKeeper keep(*this);
  m_dwScopePc = kNoPc;
  std::string found;
  if (SearchFullName("%", fullName, found) || SearchFullName("&", fullName, found)) {
    id = found;
    return true;
  }
  DebugTrace(1, "GetIdFromFullName : %s not found\n", fullName.c_str());
  return false;
}

bool CPdVar::GetIdFromFullName(const std::string& fullName, std::string& id) {
  if (!m_bLoaded) return false;
  const NameIndex& index = FullNames();
  ScopeKeeper keep(*this);
  m_dwScopePc = kNoPc;
  // No frame is selected while the target runs: the locals tree is empty.
  const size_t end = m_dwFrameBase == kNoPc ? index.firstLocal : index.items.size();
  // The name of an object inside a variable is the variable's full name,
  // after one "*(" per pointer followed, and then a member, an element or a
  // closing parenthesis: the variables of such a prefix are searched below,
  // items of the whole name match themselves, all in tree order.
  std::vector<std::pair<uint32_t, bool>> candidates;  // (item, exact)
  auto fullNameOf = [&](uint32_t item) { return GetVarName(index.Id(item), false, true); };
  auto add = [&](const std::string& name, bool exact) {
    for (uint32_t item = NameIndex::First(index.byFullName, name, fullNameOf);
         item != NameIndex::kNone;
         item = index.items[item].next) {
      if (item < end && (exact || index.items[item].variable)) candidates.emplace_back(item, exact);
    }
  };
  add(fullName, true);
  for (size_t base = 0;; base += 2) {
    for (size_t at = base + 1; at < fullName.size(); ++at) {
      const char c = fullName[at];
      if (c == '.' || c == '[' || c == ')') add(fullName.substr(base, at - base), false);
    }
    if (fullName.compare(base, 2, "*(") != 0) break;
  }
  std::sort(candidates.begin(), candidates.end());
  std::string found;
  for (const auto& [item, exact] : candidates) {
    const std::string itemId = index.Id(item);
    if (exact) {
      found = itemId;
      break;
    }
    if (SearchFullName(itemId, fullName, found)) break;
  }
  if (!found.empty()) {
    id = found;
    return true;
  }
  DebugTrace(1, "GetIdFromFullName : %s not found\n", fullName.c_str());
  return false;
}

namespace {

struct VarNameQuery {
  std::string variable, scope;
  bool scoped = false;
  explicit VarNameQuery(const std::string& name) {
    const size_t quote = name.find('\'');
    variable = name.substr(0, quote);
    scoped = quote != std::string::npos;
    if (scoped) scope = name.substr(quote + 1);
  }
};

// The score of a variable of the wanted name: the deeper its identifier,
// the better, and a variable that is not external is better in the unit of
// the PC than elsewhere; the last of the best scores wins.
struct BestVariable {
  std::string id;
  size_t score = 0;
  void Offer(std::string_view candidate, bool external, bool current) {
    size_t s = candidate.size() + 1;  // offset by one so that "one less" stays positive
    if (!external) s = current ? s + 1 : s - 1;
    if (s >= score) {
      id = candidate;
      score = s;
    }
  }
};

}  // namespace

bool CPdVar::GetIdFromVarNameByWalk(uint32_t pc, const std::string& name, std::string& id) {
  if (!m_bLoaded) return false;
  const VarNameQuery query(name);
  ScopeKeeper keep(*this, pc);
  const uint32_t unitPc = m_dwScopePc;
  BestVariable best;
  // `current`: the identifier lies in the unit that holds the PC.
  std::function<void(const std::string&, bool)> search = [&](const std::string& parent,
                                                              bool current) {
    EnumVar(parent, [&](const std::string& child) {
      const std::string childId = child + parent;
      if (childId.find('!') == std::string::npos) {
        bool inside = current;
        if (parent == "%" && unitPc != kNoPc) {
          const PdIdElement e = ParseIdElement(childId);
          const PdTag* unit = e.parsed ? GetTag(e.dPos) : nullptr;
          if (unit && unit->nTagType == kTagUnit && OutsidePc(*unit, unitPc)) inside = false;
        }
        search(childId, inside);
        return 1;
      }
      if (GetVarName(childId, false, false) != query.variable) return 1;
      if (query.scoped &&
          !platform::EqualsNoCase(GetVarName(std::string(IdRest(childId)), false, false),
                                  query.scope))
        return 1;
      const PdTag* tag = GetTag(ParseIdElement(childId).dPos);
      const PdAttr external = DeclaredAttr(*tag, DW_AT_external);
      best.Offer(childId, external.bFlag && external.dwValue, current);
      return 1;
    });
  };
  search("&", true);
  if (best.id.empty()) search("%", true);
  if (best.id.empty()) {
    DebugTrace(1, "GetIdFromVarName : %s not found\n", name.c_str());
    return false;
  }
  id = best.id;
  return true;
}

bool CPdVar::GetIdFromVarName(uint32_t pc, const std::string& name, std::string& id) {
  if (!m_bLoaded) return false;
  const VarNameQuery query(name);
  const NameIndex& index = Names();
  ScopeKeeper keep(*this, pc);
  const uint32_t unitPc = m_dwScopePc;
  BestVariable best;
  auto scopeFits = [&](const NameIndex::Candidate& c) {
    return !query.scoped || platform::EqualsNoCase(index.scopes.Get(c.scope), query.scope);
  };
  // Locals: with a PC those whose every enclosing scope holds it, without
  // one all of them; none while no frame is selected.
  if (m_dwFrameBase != kNoPc) {
    for (uint32_t i = NameIndex::First(index.locals, query.variable); i != NameIndex::kNone;) {
      const NameIndex::Candidate& c = index.candidates[i];
      i = c.next;
      if (unitPc != kNoPc && !c.Holds(unitPc)) continue;
      if (scopeFits(c)) best.Offer(index.IdView(c.item), c.external, true);
    }
  }
  if (best.id.empty()) {
    for (uint32_t i = NameIndex::First(index.globals, query.variable); i != NameIndex::kNone;) {
      const NameIndex::Candidate& c = index.candidates[i];
      i = c.next;
      if (!scopeFits(c)) continue;
      const PdTag* unit = unitPc != kNoPc && c.group ? GetTag(c.group) : nullptr;
      const bool inside = !(unit && unit->nTagType == kTagUnit && OutsidePc(*unit, unitPc));
      best.Offer(index.IdView(c.item), c.external, inside);
    }
  }
  if (best.id.empty()) {
    DebugTrace(1, "GetIdFromVarName : %s not found\n", name.c_str());
    return false;
  }
  id = best.id;
  return true;
}

void CPdVar::BuildNameIndex() {
  if (m_bLoaded) FullNames();
}

const CPdVar::NameIndex& CPdVar::FullNames() {
  Names();
  NameIndex& index = *m_pNames;
  if (index.fullNamesLinked) return index;
  ScopeKeeper keep(*this);
  m_dwScopePc = kNoPc;
  m_dwFrameBase = kSearchFrameBase;
  index.byFullName.Reserve(index.items.size());
  auto fullNameOf = [&](uint32_t item) { return GetVarName(index.Id(item), false, true); };
  for (uint32_t item = 0; item < index.items.size(); ++item)
    NameIndex::Link(index.byFullName, fullNameOf(item), index.items, item, fullNameOf);
  index.fullNamesLinked = true;
  return index;
}

const CPdVar::NameIndex& CPdVar::Names() {
  if (m_pNames) return *m_pNames;
  auto index = std::make_unique<NameIndex>();
  ScopeKeeper keep(*this);
  // Without a scope PC and with a frame every unit and function holding
  // locals is a group of the locals tree, so that one walk meets every
  // local that some PC would offer.
  m_dwScopePc = kNoPc;
  m_dwFrameBase = kSearchFrameBase;
  // Room for an item per entry (the room no item fills costs no memory);
  // the tables by own name grow with their names, fewer than the entries.
  index->items.reserve(m_records.size());
  index->candidates.reserve(m_records.size());
  // `group`: the entry of the group directly under the root, 0 at the root.
  std::function<void(const std::string&, bool, uint32_t)> walk = [&](const std::string& parent,
                                                                     bool local, uint32_t group) {
    EnumVar(parent, [&](const std::string& child) {
      const std::string childId = child + parent;
      const bool variable = childId.find('!') != std::string::npos;
      const uint32_t item = static_cast<uint32_t>(index->items.size());
      index->items.push_back({index->ids.Add(childId), variable});
      const PdIdElement first = ParseIdElement(childId);
      if (!variable) {
        walk(childId, local, group == 0 && first.parsed ? first.dPos : group);
        return 1;
      }
      NameIndex::Candidate c;
      c.item = item;
      const std::string holder = GetVarName(std::string(IdRest(childId)), false, false);
      const bool sameHolder = !index->candidates.empty() &&
                              index->scopes.Get(index->candidates.back().scope) == holder;
      c.scope = sameHolder ? index->candidates.back().scope : index->scopes.Add(holder);
      const PdTag* tag = GetTag(first.dPos);
      const PdAttr external = DeclaredAttr(*tag, DW_AT_external);
      c.external = external.bFlag && external.dwValue;
      c.group = group;
      if (local) {
        // The scopes the identifier names after the variable itself.
        for (std::string_view at = IdRest(childId); !at.empty(); at = IdRest(at)) {
          const PdIdElement e = ParseIdElement(at);
          const PdTag* scope = e.parsed ? GetTag(e.dPos) : nullptr;
          if (!scope || (scope->nTagType != kTagUnit && scope->nTagType != kTagSubprogram &&
                         scope->nTagType != kTagScope))
            continue;
          for (const uint32_t code : {DW_AT_low_pc, DW_AT_entry_pc}) {
            const PdAttr& a = scope->Attr(code);
            if (a.bAddress) c.low = std::max(c.low, a.dwValue);
          }
          const PdAttr& high = scope->Attr(DW_AT_high_pc);
          if (high.bAddress) c.Bound(high.dwValue);
        }
      }
      const uint32_t candidate = static_cast<uint32_t>(index->candidates.size());
      index->candidates.push_back(std::move(c));
      NameIndex::Link(local ? index->locals : index->globals, GetVarName(childId, false, false),
                      index->candidates, candidate);
      return 1;
    });
  };
  walk("%", false, 0);
  index->firstLocal = index->items.size();
  walk("&", true, 0);
  m_pNames = std::move(index);
  return *m_pNames;
}

bool CPdVar::GetVarAddress(const std::string& id, std::string& name, uint32_t& address,
                           uint32_t& size) {
  if (!m_bLoaded || id.find('%') == std::string::npos) return false;
  const PdIdElement e = ParseIdElement(id);
  const PdTag* tag = e.parsed ? GetTag(e.dPos) : nullptr;
  if (!tag || tag->Tag() != DW_TAG_variable || !DeclaredAttr(*tag, DW_AT_name).bString) return false;
  CExp exp(m_dwFrameBase);
  VarValueTag(id, exp, nullptr, true);
  if (exp.bError || exp.dwKind != kExpAddress) return false;
  name = std::string(GetString(DeclaredAttr(*tag, DW_AT_name)));
  address = exp.adwStack[exp.dwTop];
  size = tag->dwByteSize ? tag->dwByteSize : 1;
  return true;
}

void CPdVar::ListFunctions(std::vector<std::string>& names, std::vector<uint32_t>& addresses,
                           const PdSymbolLister& symbols) {
  names.clear();
  addresses.clear();
  if (!m_bLoaded) return;
  std::string unitName;
  EnumTag(
      [&](const PdEnumFrame& frame, bool entering) -> int {
        if (!entering) return kEnumNext;
        const PdTag& t = *GetTag(frame.dPos);
        if (t.nTagType == kTagUnit) {
          const PdAttr& nameAttr = t.Attr(DW_AT_name);
          if (!nameAttr.bString) return kEnumNext;
          unitName = std::string(FileNamePart(GetString(nameAttr)));
          names.push_back(unitName);
          addresses.push_back(kNoPc);
          const PdAttr& language = t.Attr(DW_AT_language);
          if (!(language.bConstant && language.dwValue == 0x8001)) return kEnumDescend;
          // An assembler unit: its functions are its code symbols.
          if (!symbols) return kEnumNext;
          const PdAttr& low = t.Attr(DW_AT_low_pc);
          const PdAttr& high = t.Attr(DW_AT_high_pc);
          const PdAttr& ranges = t.Attr(DW_AT_ranges);
          if (low.bAddress && high.bAddress) {
            symbols(unitName, low.dwValue, high.dwValue, names, addresses);
          } else if (ranges.bRangeListPtr && m_sections[kSecRanges].end) {
            const uint32_t width = UnitHeader(t)[10];
            const uint32_t bytes = width == 1 || width == 2 ? width : 4;
            const uint32_t marker = bytes == 4 ? 0xFFFFFFFF : (1u << (8 * bytes)) - 1;
            formats::ByteCursor cur(m_pImage, m_sections[kSecRanges].end);
            const uint64_t at = uint64_t{m_sections[kSecRanges].start} + ranges.dwValue;
            cur.Seek(at < m_sections[kSecRanges].end ? at : m_sections[kSecRanges].end);
            uint32_t base = t.UnitBase();
            while (!cur.AtEnd()) {
              const uint32_t a = ReadAddress(cur, bytes), b = ReadAddress(cur, bytes);
              if (!cur.Ok() || (a == 0 && b == 0)) break;
              if (a == marker)
                base = b;
              else
                symbols(unitName, base + a, base + b, names, addresses);
            }
          }
          return kEnumNext;
        }
        if (t.nTagType == kTagSubprogram) {
          const PdAttr& nameAttr = t.Attr(DW_AT_name);
          const PdAttr& entry = t.Attr(DW_AT_entry_pc);
          const PdAttr& low = t.Attr(DW_AT_low_pc);
          const PdAttr& start = entry.bAddress ? entry : low;
          if (nameAttr.bString && start.bAddress) {
            names.push_back(unitName + "/" + std::string(GetString(nameAttr)));
            addresses.push_back(start.dwValue);
          }
          return kEnumNext;
        }
        return kEnumDescend;
      },
      0, false);
  // Sorted together by name, ignoring case, by exchanging rows.
  for (size_t i = 0; i < names.size(); ++i) {
    for (size_t j = i + 1; j < names.size(); ++j) {
      if (platform::LessNoCase(names[j], names[i])) {
        std::swap(names[i], names[j]);
        std::swap(addresses[i], addresses[j]);
      }
    }
  }
  std::vector<std::string> sortedNames;
  std::vector<uint32_t> sortedAddresses;
  sortedNames.swap(names);
  sortedAddresses.swap(addresses);
  names.clear();
  addresses.clear();
  for (size_t i = 0; i < sortedNames.size(); ++i) {
    const bool header = sortedAddresses[i] == kNoPc;
    // A unit with no function after it is dropped.
    if (header && (i + 1 == sortedNames.size() || sortedAddresses[i + 1] == kNoPc)) continue;
    names.push_back(header ? sortedNames[i] : std::string(FileNamePart(sortedNames[i])));
    addresses.push_back(sortedAddresses[i]);
  }
}
