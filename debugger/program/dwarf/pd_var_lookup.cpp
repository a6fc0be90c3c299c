// Finding variables by name: the exact full name of a tree item, the best
// match of a variable's own name (optionally with its scope), the address of
// a global for watch points, and the list of the program's functions.
#include <algorithm>
#include <functional>

#include "debugger/core/command/console.h"
#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_format.h"
#include "debugger/program/dwarf/pd_var.h"
#include "debugger/program/dwarf/pd_var_id.h"
#include "platform/text.h"

namespace {

constexpr uint32_t kNoPc = 0xFFFFFFFF;
// The frame base the name lookups open the locals tree with.
constexpr uint32_t kSearchFrameBase = 0x10;

// Puts the scope PC and frame base back however the lookup ends.
struct ScopeKeeper {
  explicit ScopeKeeper(CPdVar& tree)
      : tree(tree), pc(tree.m_dwScopePc), frameBase(tree.m_dwFrameBase) {}
  ~ScopeKeeper() {
    tree.m_dwScopePc = pc;
    tree.m_dwFrameBase = frameBase;
  }
  CPdVar& tree;
  uint32_t pc, frameBase;
};

}  // namespace

bool CPdVar::GetIdFromFullName(const std::string& fullName, std::string& id) {
  if (!m_bLoaded) return false;
  ScopeKeeper keep(*this);
  m_dwScopePc = kNoPc;
  std::string found;
  // Depth-first; a name longer than the wanted one leads nowhere, since the
  // names of children only grow.
  std::function<bool(const std::string&)> search = [&](const std::string& parent) {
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
      return search(childId) ? 0 : 1;
    });
    return !found.empty();
  };
  if (search("%") || search("&")) {
    id = found;
    return true;
  }
  DebugTrace(1, "GetIdFromFullName : %s not found\n", fullName.c_str());
  return false;
}

bool CPdVar::GetIdFromVarName(uint32_t pc, const std::string& name, std::string& id) {
  if (!m_bLoaded) return false;
  const size_t quote = name.find('\'');
  const std::string variable = name.substr(0, quote);
  const std::string scope = quote == std::string::npos ? std::string() : name.substr(quote + 1);
  const bool scoped = quote != std::string::npos;
  ScopeKeeper keep(*this);
  if (pc != kNoPc) {
    m_dwScopePc = pc;
    m_dwFrameBase = kSearchFrameBase;
  }
  const uint32_t unitPc = m_dwScopePc;
  std::string best;
  size_t bestScore = 0;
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
      if (GetVarName(childId, false, false) != variable) return 1;
      if (scoped &&
          !platform::EqualsNoCase(GetVarName(std::string(IdRest(childId)), false, false), scope))
        return 1;
      const PdTag* tag = GetTag(ParseIdElement(childId).dPos);
      const PdAttr& external = tag->Attr(DW_AT_external);
      size_t score = childId.size() + 1;  // offset by one so that "one less" stays positive
      if (!(external.bFlag && external.dwValue)) score = current ? score + 1 : score - 1;
      if (score >= bestScore) {
        best = childId;
        bestScore = score;
      }
      return 1;
    });
  };
  search("&", true);
  if (best.empty()) search("%", true);
  if (best.empty()) {
    DebugTrace(1, "GetIdFromVarName : %s not found\n", name.c_str());
    return false;
  }
  id = best;
  return true;
}

bool CPdVar::GetVarAddress(const std::string& id, std::string& name, uint32_t& address,
                           uint32_t& size) {
  if (!m_bLoaded || id.find('%') == std::string::npos) return false;
  const PdIdElement e = ParseIdElement(id);
  const PdTag* tag = e.parsed ? GetTag(e.dPos) : nullptr;
  if (!tag || tag->dwTag != DW_TAG_variable || !tag->Attr(DW_AT_name).bString) return false;
  CExp exp(m_dwFrameBase);
  VarValueTag(id, exp, nullptr, true);
  if (exp.bError || exp.dwKind != kExpAddress) return false;
  name = std::string(GetString(tag->Attr(DW_AT_name)));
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
            uint32_t base = t.dwUnitBase;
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
