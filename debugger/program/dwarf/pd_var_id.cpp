// Variable identifiers: their elements, the names they spell, and the
// enumeration of a tree item's children (globals, locals in scope, and the
// members, elements and pointed-to objects of an object).
#include "debugger/program/dwarf/pd_var_id.h"

#include <algorithm>

#include "debugger/command/console.h"
#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_format.h"
#include "debugger/program/dwarf/pd_var.h"

namespace {

// Turns positions in the tag tree into identifier strings, and those strings back into names.
// EnumVar reads the leading position and the marker characters of an identifier and picks one of
// three EnumTag walks. The walk hands the callback a path from MakeIdPath, innermost element
// first. The callers here append the parent identifier to that path, and the result can go back
// into EnumVar to open the next level or into GetVarName to be spelled. The locals walk also
// depends on m_dwFrameBase and m_dwScopePc, which must be set before it starts.
constexpr uint32_t kNoPc = 0xFFFFFFFF;
// Expanding a large array offers its first elements only.
constexpr uint32_t kMaxElements = 100;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string_view NameOf(const CPdVar& tree, const PdTag& tag) {
  const PdAttr name = tree.DeclaredAttr(tag, DW_AT_name);
  return name.bString ? tree.GetString(name) : std::string_view{};
}

}  // namespace

PdIdElement ParseIdElement(std::string_view id) {
  PdIdElement e;
  size_t i = 0;
  // Held in 64 bits so that another digit on a saturated value cannot wrap: nine F's still read as
  // 0xFFFFFFFF.
  uint64_t value = 0;
  for (; i < id.size() && HexDigit(id[i]) >= 0; ++i)
    value = std::min<uint64_t>(value * 16 + HexDigit(id[i]), 0xFFFFFFFF);
  // A root character such as "%" has no leading digit and leaves here with parsed false.
  if (i == 0) return e;
  e.parsed = true;
  e.dPos = static_cast<uint32_t>(value);
  // The index needs a digit after the colon; otherwise the position is kept and hasIndex stays
  // false. "2A:7-" gives position 0x2A and index 7.
  if (i + 1 < id.size() && id[i] == ':' && id[i + 1] >= '0' && id[i + 1] <= '9') {
    value = 0;
    for (++i; i < id.size() && id[i] >= '0' && id[i] <= '9'; ++i)
      value = std::min<uint64_t>(value * 10 + (id[i] - '0'), 0xFFFFFFFF);
    e.hasIndex = true;
    e.index = static_cast<uint32_t>(value);
  }
  return e;
}

// Repeated calls step outwards: "1F!-A-%" gives "A-%", then "%", then an empty view, which ends
// the callers' loops.
std::string_view IdRest(std::string_view id) {
  const size_t dash = id.find('-');
  return dash == std::string_view::npos ? std::string_view{} : id.substr(dash + 1);
}

std::string_view FileNamePart(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The marker goes on the innermost element alone; the enclosing frames follow with a plain dash.
// Position 0x2F inside 0xB with marker "!-" becomes "2F!-B-".
std::string CPdVar::MakeIdPath(const CPdVar& tree, const PdEnumFrame& frame, const char* marker) {
  std::string text = PdFormat("%X", frame.dPos);
  text += marker;
  for (const PdEnumFrame* up = frame.pParent; up; up = up->pParent) {
    // Walk frames always hold entries; a damaged path shows as such.
    const PdSection info = tree.Section(kSecInfo);
    const bool inside = up->dPos >= info.start && up->dPos < info.end;
    text += inside ? PdFormat("%X-", up->dPos) : std::string(4, '?') + "-";
  }
  return text;
}

std::string CPdVar::GetVarName(const std::string& id, bool hexIndex, bool full) {
  if (!m_bLoaded || id.empty()) return {};
  // The elements the name is made of, innermost first, walked without
  // recursion so that a long identifier cannot exhaust the stack; `name` is
  // the name of what lies beyond them.
  std::vector<std::pair<PdIdElement, const PdTag*>> chain;
  std::string name;
  bool noParent = false;
  for (std::string_view at = id;; at = IdRest(at)) {
    // The identifier ran out before a unit or, for a short name, a named entry was met, so a
    // pointer or element has nothing to build on and shows "No-Parent".
    if (at.empty()) {
      noParent = true;
      break;
    }
    const PdIdElement e = ParseIdElement(at);
    const PdTag* tag = e.parsed ? GetTag(e.dPos) : nullptr;
    if (!tag) {
      const std::string bad(at);
      DebugTrace(3, "GetVarName : Invalid ID %s\n", bad.c_str());
      name = PdFormat("Internal error : Invalid ID %s\n", bad.c_str());
      break;
    }
    const std::string_view own = NameOf(*this, *tag);
    if (tag->nTagType == kTagUnit) {
      name = own.empty() ? "(No-Name)" : std::string(FileNamePart(own));
      break;
    }
    const bool named = tag->nTagType == kTagSubprogram || tag->nTagType == kTagVariable ||
                       tag->Tag() == DW_TAG_member;
    // A short name stops at the innermost function, variable or member; a full name goes on
    // outwards to the unit.
    if (named && !full) {
      name = own.empty() ? "(No-Name)" : std::string(own);
      break;
    }
    chain.emplace_back(e, tag);
  }
  // Outermost first, because each element wraps or extends the name so far: "main.c:f" becomes
  // "main.c:f:p", then "*(main.c:f:p)", then "*(main.c:f:p).x".
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const auto& [e, tag] = *it;
    const std::string_view own = NameOf(*this, *tag);
    const std::string ownName = own.empty() ? "(No-Name)" : std::string(own);
    if (tag->nTagType == kTagSubprogram || tag->nTagType == kTagVariable) {
      name += ":" + ownName;
    } else if (tag->Tag() == DW_TAG_member) {
      name += "." + ownName;
    } else if (tag->Tag() == DW_TAG_pointer_type) {
      name = "*(" + (noParent ? std::string("No-Parent") : name) + ")";
    } else if (tag->Tag() == DW_TAG_subrange_type && e.hasIndex) {
      name = (noParent ? std::string("No-Parent") : name) +
             PdFormat(hexIndex ? "[%Xh]" : "[%u]", e.index);
    } else {
      continue;  // typedefs, qualifiers, arrays, structures and blocks add nothing
    }
    // Cleared once an element has contributed, or the next pointer or index would replace the name
    // with "No-Parent" again. The continue above skips this, so types that add nothing leave the
    // flag as it was.
    noParent = false;
  }
  return name;
}

// A bound counts when its attribute holds an address, so a scope without bounds is never outside.
// The low end is inclusive and the high end exclusive: with 0x100 to 0x120, PC 0x100 is inside and
// 0x120 is outside.
bool CPdVar::OutsidePc(const PdTag& tag, uint32_t pc) {
  const PdAttr& low = tag.Attr(DW_AT_low_pc);
  const PdAttr& entry = tag.Attr(DW_AT_entry_pc);
  const PdAttr& high = tag.Attr(DW_AT_high_pc);
  return (low.bAddress && low.dwValue > pc) || (entry.bAddress && entry.dwValue > pc) ||
         (high.bAddress && high.dwValue <= pc);
}

bool CPdVar::HasVariable(uint32_t start, bool local) {
  bool found = false;
  EnumTag(
      [&](const PdEnumFrame& frame, bool entering) -> int {
        if (!entering) return kEnumNext;
        const PdTag& t = *GetTag(frame.dPos);
        if (t.nTagType == kTagVariable && (t.bLocal != 0) == local &&
            t.Attr(DW_AT_location).Present()) {
          found = true;
          return kEnumFail;  // ends the walk
        }
        return kEnumDescend;
      },
      start, false);
  return found;
}

bool CPdVar::EnumVar(const std::string& id, const PdVarCallback& callback) {
  if (!m_bLoaded) return false;
  const PdIdElement first = ParseIdElement(id);
  // A bare root such as "%" does not parse and starts the walk at 0; "A-%" starts it at 0xA.
  const uint32_t start = first.parsed ? first.dPos : 0;
  // Tested first, because the identifier of a variable or of an object inside it also ends with
  // the root character and would otherwise be taken for a group.
  if (id.find('!') != std::string::npos) return first.parsed && EnumSubObjects(start, callback);
  if (id.find('%') != std::string::npos) return EnumGlobals(start, callback);
  if (id.find('&') != std::string::npos) return EnumLocals(start, callback);
  DebugTrace(3, "EnumVar : Invalid ID \"%s\"\n", id.c_str());
  return false;
}

bool CPdVar::EnumGlobals(uint32_t start, const PdVarCallback& callback) {
  return EnumTag(
      [&](const PdEnumFrame& frame, bool entering) -> int {
        if (!entering) return kEnumNext;
        const PdTag& t = *GetTag(frame.dPos);
        if (t.nTagType == kTagUnit) {
          // A unit is offered when it holds a global; it is opened by its own
          // enumeration.
          if (HasVariable(t.dPos, false) && !callback(MakeIdPath(*this, frame, "-")))
            return kEnumFail;
          return kEnumNext;
        }
        // Functions are stepped over, so variables inside them are not offered in this tree.
        if (t.nTagType == kTagSubprogram) return kEnumNext;
        if (t.Tag() == DW_TAG_variable) {
          if (t.Attr(DW_AT_location).Present() && !callback(MakeIdPath(*this, frame, "!-")))
            return kEnumFail;
          return kEnumNext;
        }
        return kEnumDescend;
      },
      start, false);
}

bool CPdVar::EnumLocals(uint32_t start, const PdVarCallback& callback) {
  // No frame is selected while the target runs: no locals, and no error.
  if (m_dwFrameBase == kNoPc) return true;
  const uint32_t pc = m_dwScopePc;
  return EnumTag(
      [&](const PdEnumFrame& frame, bool entering) -> int {
        if (!entering) return kEnumNext;
        const PdTag& t = *GetTag(frame.dPos);
        const bool scope = t.nTagType == kTagUnit || t.nTagType == kTagSubprogram ||
                           t.nTagType == kTagScope;
        // With a PC the scopes are not offered themselves: those holding it are entered and the
        // rest skipped with their contents, so one walk from the root reaches the locals in scope.
        if (scope && pc != kNoPc) return OutsidePc(t, pc) ? kEnumNext : kEnumDescend;
        // Inner blocks fall through and are entered, which offers their variables together with
        // those of the function.
        if (scope && t.nTagType != kTagScope) {
          // Without a PC every unit and function is a group of its own.
          if (HasVariable(t.dPos, true) && !callback(MakeIdPath(*this, frame, "-")))
            return kEnumFail;
          return kEnumNext;
        }
        if (t.nTagType == kTagVariable) {
          if (!t.bLocal) return kEnumDescend;
          if (t.Attr(DW_AT_location).Present() && !callback(MakeIdPath(*this, frame, "!-")))
            return kEnumFail;
          return kEnumNext;
        }
        return kEnumDescend;
      },
      start, false);
}

bool CPdVar::EnumSubObjects(uint32_t start, const PdVarCallback& callback) {
  return EnumTag(
      [&](const PdEnumFrame& frame, bool entering) -> int {
        if (!entering) return kEnumNext;
        const PdTag& t = *GetTag(frame.dPos);
        if (t.nTagType == kTagValueType || t.nTagType == kTagNotImplemented) return kEnumLeave;
        // Passed through without being offered; their positions can still appear in the path,
        // where GetVarName skips them.
        if (t.nTagType == kTagModifier || t.nTagType == kTagComposite) return kEnumDescend;
        if (t.Tag() == DW_TAG_member) {
          return callback(MakeIdPath(*this, frame, "-")) ? kEnumNext : kEnumFail;
        }
        if (t.Tag() == DW_TAG_pointer_type) {
          // The object pointed to; a pointer to void has none.
          if (t.dwTypeLink && !callback(MakeIdPath(*this, frame, "-"))) return kEnumFail;
          return kEnumNext;
        }
        if (t.Tag() == DW_TAG_subrange_type) {
          const PdAttr& upper = t.Attr(DW_AT_upper_bound);
          // Without a constant bound the element count is unknown, so none are offered.
          if (!upper.bConstant) return kEnumNext;
          // A signed bound below 0 is an empty array.
          const bool empty = upper.IsSigned() && static_cast<int32_t>(upper.dwValue) < 0;
          // The bound is the last index, so 4 gives five elements. Adding 1 in 64 bits keeps an
          // unsigned 0xFFFFFFFF from wrapping to 0; it is cut to kMaxElements instead.
          const uint32_t count =
              empty ? 0 : static_cast<uint32_t>(std::min<uint64_t>(uint64_t{upper.dwValue} + 1, kMaxElements));
          for (uint32_t i = 0; i < count; ++i) {
            // The elements share one position and differ by index, as in "2A:0-" and "2A:1-".
            const std::string marker = PdFormat(":%u-", i);
            if (!callback(MakeIdPath(*this, frame, marker.c_str()))) return kEnumFail;
          }
          return kEnumNext;
        }
        DebugTrace(3, "EnumVarType : Unexpected tag %s at 0x%05X.\n", GetTagName(t.Tag()).c_str(),
                   t.dPos);
        return kEnumLeave;
      },
      start, true);
}
