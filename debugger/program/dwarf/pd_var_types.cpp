// The walk over the entry tree, and the two passes of a load that use it:
// the type links (MakeTypeTree) and the byte sizes of the variables' types
// (CalcArraySize).
#include <deque>

#include "debugger/command/console.h"
#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_format.h"
#include "debugger/program/dwarf/pd_var.h"

namespace {

// One depth of the walk: the entry it stands on and whether its list ends after that entry. A
// frame with dPos 0 marks a level that is used up and is popped on the next turn.
struct WalkLevel {
  PdEnumFrame frame;
  bool single = false;  // a followed type link: a list of one entry
};

// A type link takes precedence over children when links are followed, so an array leads to its
// subrange and from there to the element type. An entry without a link, such as a structure, still
// yields its children, which is how members are reached.
void ListOf(const PdTag& tag, bool followType, uint32_t& first, bool& single) {
  single = followType && tag.dwTypeLink != 0;
  first = single ? tag.dwTypeLink : tag.FirstChild();
}

}  // namespace

// With start 0 the walk covers the units; otherwise it covers the list below start, and start
// itself is not passed to the callback. An entry is left (entering = false) only if its callback
// asked to descend, and this happens even when the list below it is empty.
bool CPdVar::EnumTag(const PdEnumCallback& callback, uint32_t start, bool followType,
                     const PdEnumFrame* parent) {
  if (!m_bLoaded) {
    DebugTrace(2, "ERROR : EnumTag : No DWARF information.\n");
    return false;
  }
  uint32_t first = m_dwFirstUnit;
  bool single = false;
  if (start != 0) {
    const PdTag* tag = MutableTag(start);
    if (!tag) {
      DebugTrace(2, "ERROR : EnumTag : Invalid dPos.\n");
      return false;
    }
    ListOf(*tag, followType, first, single);
  }
  // The levels live in a deque so that a frame stays where it is while the
  // walk goes deeper (callbacks see their whole path). A path longer than
  // the tree has entries goes round a cycle of type links.
  std::deque<WalkLevel> stack;
  stack.push_back({{first, parent}, single});
  const size_t limit = m_records.size() + 1;
  // A single level must stop after its one entry: the linked type's siblings are unrelated entries
  // that merely lie next to it in the tree.
  auto advance = [this](WalkLevel& level, bool leave) {
    level.frame.dPos = leave || level.single ? 0 : MutableTag(level.frame.dPos)->dwNextSibling;
  };
  for (;;) {
    WalkLevel& level = stack.back();
    if (level.frame.dPos == 0) {
      stack.pop_back();
      if (stack.empty()) return true;
      WalkLevel& up = stack.back();
      // On leaving, just kEnumFail and kEnumLeave make a difference; other answers go on to the
      // next sibling.
      const int r = callback(up.frame, false);
      if (r == kEnumFail) return false;
      advance(up, r == kEnumLeave);
      continue;
    }
    const PdTag* tag = GetTag(level.frame.dPos);
    if (!tag) return false;
    const int r = callback(level.frame, true);
    if (r == kEnumFail) return false;
    if (r == kEnumDescend) {
      if (stack.size() > limit) {
        DebugTrace(2, "ERROR : EnumTag : type links go round a cycle at 0x%05X.\n",
                   level.frame.dPos);
        return false;
      }
      ListOf(*tag, followType, first, single);
      stack.push_back({{first, &level.frame}, single});
      continue;
    }
    advance(level, r == kEnumLeave);
  }
}

// Returns 0 for "no link", which ends a chain. The range test comes before the subtraction, so a
// value below info.start cannot wrap into a large index.
uint32_t CPdVar::TypeReference(const PdTag& tag) const {
  const PdAttr type = DeclaredAttr(tag, DW_AT_type);
  if (!type.bReference) return 0;
  const PdSection info = m_sections[kSecInfo];
  if (type.dwValue >= info.start && type.dwValue < info.end &&
      m_index.Slot(type.dwValue - info.start) != 0)
    return type.dwValue;
  // A link that names no entry would end every walk through it.
  DebugTrace(2, "MakeTypeTree : DW_AT_type 0x%05X of 0x%05X names no entry.\n", type.dwValue,
             tag.dPos);
  return 0;
}

// Walks by children, not by links, because the links are what it is setting. The pointer size
// starts at 2 and the last pointer type with a constant byte size decides it; it is stored only
// when the whole walk succeeds.
bool CPdVar::MakeTypeTree(std::string* error) {
  bool inside = false;
  uint32_t pointerSize = 2;
  auto visit = [&](const PdEnumFrame& frame, bool entering) -> int {
    PdTag& t = *MutableTag(frame.dPos);
    // Works because every accepted entry returns kEnumDescend, so a subprogram without children
    // gets its leaving call too and the flag is cleared.
    if (t.nTagType == kTagSubprogram) inside = entering;
    if (!entering) return kEnumNext;
    switch (t.nTagType) {
      case kTagUnknown:
        DebugTrace(3, "MakeTypeTree : %s at 0x%05X.", GetTagName(t.Tag()).c_str(), t.dPos);
        break;
      case kTagNotExpected:
        DebugTrace(3, "MakeTypeTree : %s is not expected at 0x%05X.\n", GetTagName(t.Tag()).c_str(),
                   t.dPos);
        break;
      case kTagNotImplemented:
        DebugTrace(2, "MakeTypeTree : %s is not implemented at 0x%05X.\n",
                   GetTagName(t.Tag()).c_str(), t.dPos);
        break;
      case kTagPassedOver:
      case kTagUnit:
      case kTagSubprogram:
      case kTagScope:
      case kTagComposite:
      case kTagValueType:
        break;
      case kTagVariable:
      case kTagModifier:
      case kTagMember:
        if (t.nTagType == kTagVariable) t.bLocal = inside ? 1 : 0;
        if (t.Tag() == DW_TAG_pointer_type) {
          const PdAttr& size = t.Attr(DW_AT_byte_size);
          if (size.bConstant) pointerSize = size.dwValue;
          t.dwTypeLink = TypeReference(t);
        } else if (t.Tag() == DW_TAG_array_type) {
          // Dimensions are chained: for a [2][3] array the array links to the first subrange, that
          // one to the second, and the second to the element type.
          for (uint32_t c = t.FirstChild(); c; c = MutableTag(c)->dwNextSibling) {
            if (MutableTag(c)->Tag() == DW_TAG_subrange_type) {
              t.dwTypeLink = c;
              break;
            }
          }
        } else if (t.Tag() == DW_TAG_subrange_type) {
          for (uint32_t s = t.dwNextSibling; s && !t.dwTypeLink; s = MutableTag(s)->dwNextSibling)
            if (MutableTag(s)->Tag() == DW_TAG_subrange_type) t.dwTypeLink = s;
          if (!t.dwTypeLink) {
            const PdTag* array = t.dwParent ? MutableTag(t.dwParent) : nullptr;
            if (!array || array->Tag() != DW_TAG_array_type) {
              const std::string text = PdFormat(
                  "MakeTypeTree : Parent of DW_TAG_subrange_type is not DW_TAG_array_type at "
                  "0x%05X.",
                  t.dPos);
              DebugTrace(2, "%s\n", text.c_str());
              if (error) *error = text;
              return kEnumFail;
            }
            // Reads the array's own DW_AT_type again. The array's dwTypeLink already points to its
            // first subrange, and using it here would close a cycle.
            t.dwTypeLink = TypeReference(*array);
          }
        } else {
          t.dwTypeLink = TypeReference(t);
        }
        break;
      default:
        if (error)
          *error = PdFormat("MakeTypeTree : Invalid TagType %d at 0x%05X.", t.nTagType, t.dPos);
        return kEnumFail;
    }
    return kEnumDescend;
  };
  if (!EnumTag(visit, 0, false)) return false;
  m_dwPointerSize = pointerSize;
  DebugTrace(1, "MakeTypeTree : Pointer-Size=%dbytes\n", static_cast<int>(pointerSize));
  return true;
}

// For each variable a second walk follows the type links down and works the size out on the way
// back up. Needs the links of MakeTypeTree.
bool CPdVar::CalcArraySize() {
  uint32_t running = 0;
  // One step of a variable's type chain.
  auto step = [&](const PdEnumFrame& frame, bool entering) -> int {
    PdTag& e = *MutableTag(frame.dPos);
    if (entering) {
      if (e.Tag() == DW_TAG_subroutine_type || e.Tag() == DW_TAG_enumerator) return kEnumLeave;
      if (e.nTagType < kTagModifier || e.nTagType > kTagValueType)
        DebugTrace(2, "CalcArraySize : Unexpected TAG in Var-Tree at 0x%05X.\n", e.dPos);
      // Reached through an earlier variable, or still open further up the path, as in a structure
      // holding a pointer to itself. Stopping here breaks that cycle; the declared size is taken
      // first because an open entry has no computed one yet.
      if (e.bVisited) {
        const PdAttr size = e.Attr(DW_AT_byte_size);
        if (size.bConstant) e.dwByteSize = size.dwValue;
        running = e.dwByteSize;
        return kEnumLeave;
      }
      e.bVisited = 1;
      return kEnumDescend;
    }
    const PdAttr size = e.Attr(DW_AT_byte_size);
    if (size.bConstant) running = size.dwValue;
    e.dwByteSize = running;
    // The subrange keeps the size of one element and passes up the size of the whole. With 2-byte
    // elements and upper bound 9 it stores 2 and hands 2 * 10 = 20 to the array. No constant bound
    // gives 0.
    if (e.Tag() == DW_TAG_subrange_type) {
      const PdAttr& upper = e.Attr(DW_AT_upper_bound);
      running = upper.bConstant ? running * (upper.dwValue + 1) : 0;
    }
    return kEnumNext;
  };
  auto visit = [&](const PdEnumFrame& frame, bool entering) -> int {
    if (!entering) return kEnumNext;
    if (MutableTag(frame.dPos)->nTagType == kTagVariable) {
      // Without this reset a variable with no type would inherit the size of the one before it.
      running = 0;
      if (!EnumTag(step, frame.dPos, true, &frame)) return kEnumFail;
      MutableTag(frame.dPos)->dwByteSize = running;
    }
    return kEnumDescend;
  };
  return EnumTag(visit, 0, false);
}
