// Variable values: the display type of an identifier, the location walk
// along its elements (members, array elements, dereferences), the cut of the
// wanted bits (PickPart), the write of a value into them (SetExpVal), and the
// one entry that reads or writes an object as text (VarValue).
#include <algorithm>
#include <vector>

#include "debugger/command/console.h"
#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_format.h"
#include "debugger/program/dwarf/pd_var.h"
#include "debugger/program/dwarf/pd_var_id.h"

namespace {

// Finds where the object named by an identifier lies and reads or writes it as text. VarValue puts
// the type entries found by FindDisplayType in front of the identifier; VarValueTag then walks the
// elements from the root, and its handlers change one CExp step by step, from frame base to
// location to member or pointed-to object. PickPart finally turns that location into pieces of the
// display type's width, which most VvText functions receive. bError in the CExp stops the walk at
// the first failure, and the steps are described in the log when one is given.
void Append(std::string* log, const std::string& text) {
  if (log) *log += text;
}

// A failed step: the trace, the same words in the log, and the error flag.
void Fail(CExp& exp, std::string* log, int level, const char* who, const char* what) {
  // The text is passed as an argument and not as the format, so a percent sign in it is printed as
  // it stands.
  DebugTrace(level, "%s : %s\n", who, what);
  Append(log, PdFormat("  %s\n", what));
  exp.bError = 1;
}

// A dereference pushes the object's address; what lies below it is never
// used again, so a long chain of pointers starts the stack afresh rather
// than overflowing it.
void PushAddress(CExp& exp, uint32_t address) {
  // The push goes to dwTop + 1, so that slot has to lie below kExpStackLimit too.
  if (exp.dwTop < kExpStackBottom || exp.dwTop + 1 >= kExpStackLimit) exp.dwTop = kExpStackBottom;
  exp.adwStack[++exp.dwTop] = address;
  exp.dwKind = kExpAddress;
}

// Shifting a 64-bit value by 64 is undefined, so the full width is answered apart. LowBits(3) is 7
// and LowBits(0) is 0.
uint64_t LowBits(uint32_t bits) { return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }

}  // namespace

// Narrows the location in exp to `bits` bits, starting `lsb` bits above its start, and leaves it
// as pieces. Pieces can be picked again, so a bit field cut by VarValMember is cut once more by
// VarValue. dwValidBits tells how many bits were found; it can be lower than `bits`, and is 0
// after an error or when there was no location, so callers test it as well as bError.
void CPdVar::PickPart(CExp& exp, uint32_t bits, uint32_t lsb, std::string* log) {
  Append(log, PdFormat("  PickPart( dLsb=%d, dBits=%d )\n", lsb, bits));
  exp.bRegisterUsed = 0;
  exp.dwValidBits = 0;
  if (exp.bError) return;
  switch (exp.dwKind) {
    case kExpAddress: {
      if (exp.dwTop >= kExpStackSize) {
        exp.bError = 1;
        return;
      }
      CExpPiece& p = exp.aPiece[0];
      p = CExpPiece{};
      p.dwKind = kPieceMemory;
      // Whole bytes go into the address and the rest stays a bit position: lsb 13 gives address +
      // 1 and dwLsb 5.
      p.dwAddress = exp.adwStack[exp.dwTop] + lsb / 8;
      p.dwLsb = lsb % 8;
      p.dwBits = bits;
      exp.dwPieces = 1;
      exp.dwValidBits = bits;
      break;
    }
    case kExpRegister: {
      CExpPiece& p = exp.aPiece[0];
      p = CExpPiece{};
      p.dwKind = kPieceRegister;
      p.dwRegister = exp.dwRegister;
      p.dwLsb = lsb;
      p.dwBits = bits;
      exp.dwPieces = 1;
      exp.dwValidBits = bits;
      exp.bRegisterUsed = 1;
      break;
    }
    case kExpPieces: {
      CExpPiece kept[kExpMaxPieces];
      uint32_t count = 0, skip = lsb, wanted = bits;
      // `skip` is first used up on pieces that lie wholly below the wanted bits. With two 16-bit
      // pieces, lsb 8 and bits 16, the first gives its upper 8 bits and the second its lower 8.
      for (uint32_t i = 0; i < exp.dwPieces && i < kExpMaxPieces && wanted; ++i) {
        const CExpPiece& p = exp.aPiece[i];
        if (skip >= p.dwBits) {
          skip -= p.dwBits;
          continue;
        }
        CExpPiece q = p;
        q.dwLsb = p.dwLsb + skip;
        q.dwBits = std::min(p.dwBits - skip, wanted);
        // Only the first kept piece can start part-way; those after it are taken from their own
        // start.
        skip = 0;
        wanted -= q.dwBits;
        exp.dwValidBits += q.dwBits;
        if (q.dwKind == kPieceRegister) exp.bRegisterUsed = 1;
        kept[count++] = q;
      }
      std::copy(kept, kept + count, exp.aPiece);
      exp.dwPieces = count;
      break;
    }
    default:
      // No error is set here; dwValidBits is still 0, and VarValue takes that as no data.
      return;  // nothing to pick from
  }
  exp.dwKind = kExpPieces;
  CExp::Dump(exp, log);
}

// Spreads the value over the pieces from its lowest bits up: with two 8-bit pieces, 0x1234 puts
// 0x34 in the first and 0x12 in the second. Bits past the 64th are left alone. The pieces must be
// set up beforehand, as PickPart does. They are written one at a time, so when a later one fails,
// the earlier ones already hold their new bits.
bool CPdVar::SetExpVal(uint64_t value, CExp& exp, std::string* log) {
  if (!m_bLoaded || exp.bError) return false;
  uint32_t written = 0;
  for (uint32_t i = 0; i < exp.dwPieces && i < kExpMaxPieces && written < 64; ++i) {
    const CExpPiece& p = exp.aPiece[i];
    const uint32_t bits = std::min(p.dwBits, 64 - written);
    const uint64_t part = (value >> written) & LowBits(bits);
    written += bits;
    if (p.dwKind == kPieceMemory) {
      // A piece that PickPart cut out of another can have a dwLsb of 8 or more, so whole bytes are
      // moved into the address again.
      const uint32_t address = p.dwAddress + p.dwLsb / 8;
      const uint32_t low = p.dwLsb % 8;
      // A piece of 7 bits starting at bit 3 needs (3 + 7 + 7) / 8 = 2 bytes.
      const uint32_t count = (low + bits + 7) / 8;  // at most 9
      uint8_t bytes[9] = {};
      // The old bytes are fetched only when the piece starts or ends inside a byte, since then
      // neighbouring bits must survive; whole bytes are simply overwritten.
      if (low != 0 || bits % 8 != 0) {
        Append(log, PdFormat("  Read(0x%08X,%dBytes) => ", address, count));
        if (!ReadMemory(bytes, address, count)) {
          Append(log, "Fail.\n");
          DebugTrace(2, "SetExpVal : Fail to read memory.\n");
          return false;
        }
        // This value serves the log, which shows at most 8 bytes; a ninth byte is still merged and
        // written through `bytes`.
        uint64_t old = 0;
        for (uint32_t b = 0; b < count && b < 8; ++b) old |= uint64_t{bytes[b]} << (8 * b);
        Append(log, PdFormat("0x%0*llX\n", static_cast<int>(std::min(count, 8u) * 2),
                             static_cast<unsigned long long>(old)));
      }
      // Goes bit by bit in little-endian order, so a piece may cross byte borders while the bits
      // around it keep what was read.
      for (uint32_t bit = 0; bit < bits; ++bit) {
        const uint32_t at = low + bit;
        const uint8_t mask = static_cast<uint8_t>(1u << (at % 8));
        if ((part >> bit) & 1)
          bytes[at / 8] |= mask;
        else
          bytes[at / 8] &= static_cast<uint8_t>(~mask);
      }
      uint64_t merged = 0;
      for (uint32_t b = 0; b < count && b < 8; ++b) merged |= uint64_t{bytes[b]} << (8 * b);
      Append(log, PdFormat("  Write(0x%08X,%dBytes) <= 0x%0*llX", address, count,
                           static_cast<int>(std::min(count, 8u) * 2),
                           static_cast<unsigned long long>(merged)));
      if (!WriteMemory(bytes, address, count)) {
        Append(log, " Fail.\n");
        DebugTrace(2, "SetExpVal : Fail to write memory.\n");
        return false;
      }
      Append(log, "\n");
    } else {
      bool ok = false;
      uint64_t merged = 0;
      if (p.dwRegister >= kPdRegisterCount) {
        DebugTrace(3, "SetRegData : Reg%d is invalid.\n", p.dwRegister);
      } else {
        const uint64_t old = m_adwRegister[p.dwRegister];
        Append(log, PdFormat("  Read(R%d) => 0x%08llX\n", p.dwRegister,
                             static_cast<unsigned long long>(old)));
        // With dwLsb 8, 8 bits, old value 0x1234 and part 0xAB, the mask is 0xFF00 and the result
        // 0xAB34. A position of 64 or more would be an undefined shift, so it changes nothing.
        const uint64_t mask = p.dwLsb >= 64 ? 0 : LowBits(bits) << p.dwLsb;
        merged = (old & ~mask) | (p.dwLsb >= 64 ? 0 : part << p.dwLsb);
        Append(log, PdFormat("  Write(R%d) <= 0x%08llX", p.dwRegister,
                             static_cast<unsigned long long>(merged)));
        // SetRegister is reached only while m_bNow is set; otherwise `ok` stays false and the
        // piece fails.
        if (!m_bNow)
          DebugTrace(3, "SetRegData : bNow=FALSE.\n");
        else
          ok = SetRegister(p.dwRegister, static_cast<uint32_t>(merged));
      }
      if (!ok) {
        Append(log, " Fail.\n");
        DebugTrace(2, "SetExpVal : Fail to write register.\n");
        return false;
      }
      // The copy is updated once the register write has succeeded, so that another piece in the
      // same register merges with the new bits and not the old ones.
      m_adwRegister[p.dwRegister] = static_cast<uint32_t>(merged);
      Append(log, "\n");
    }
  }
  return true;
}

// Follows a reference: the value found at the current location becomes the new location. After a
// failed read nothing is pushed and bError stays set for the caller.
void CPdVar::VarValReference(CExp& exp, std::string* log) {
  const uint32_t address = static_cast<uint32_t>(GetExpVal(exp, false));
  if (exp.bError) {
    Append(log, "  Object address is invalid.\n");
    return;
  }
  Append(log, PdFormat("  Object address is 0x%08X\n", address));
  PushAddress(exp, address);
}

// Moves the address on top of the stack to element `index`; element size 4 and index 3 add 0xC.
// The address is changed in place, so the steps of several dimensions add up. An array in a
// register or in pieces is refused, because there is no address to add to.
void CPdVar::VarValSubrange(const PdTag& subrange, CExp& exp, uint32_t index, std::string* log) {
  if (exp.dwKind != kExpAddress || exp.dwTop >= kExpStackSize) {
    Append(log, "  The type of CExp is NOT LOC.\n");
    DebugTrace(2, "VarValSubrange: The type of CExp is NOT LOC.\n");
    exp.bError = 1;
    return;
  }
  const uint32_t step = subrange.dwByteSize * index;
  exp.adwStack[exp.dwTop] += step;
  Append(log, PdFormat("  ElmSize(=%u) * Idx(=%u) = 0x%X\n", subrange.dwByteSize, index, step));
  CExp::Dump(exp, log);
}

// Moves exp from an object to one of its members. It gathers the byte offset, the byte size and
// the bit-field data, then either cuts pieces with PickPart or just advances the address. The
// latter keeps exp an address, which VarValSubrange needs for an array inside the member.
void CPdVar::VarValMember(const PdTag& member, CExp& exp, std::string* log) {
  const PdTag* parent = member.dwParent ? GetTag(member.dwParent) : nullptr;
  const bool inUnion = parent && parent->Tag() == DW_TAG_union_type;
  int64_t offset = 0;
  const PdAttr& where = member.Attr(DW_AT_data_member_location);
  if (where.bLocListPtr || where.bBlock) {
    // The expression runs on a record whose empty stack reads as 0, so
    // DW_OP_plus_uconst n gives n.
    CExp place(exp.dwFrameBase);
    if (where.bLocListPtr) {
      Append(log, "  DW_AT_data_member_location : loclist\n");
      ExpOprLocList(member, where.dwValue, place, log);
    } else {
      Append(log, "  DW_AT_data_member_location : block\n");
      ExpOpr(member, GetBlock(where), place, log);
    }
    // The cast to 32 bits and the widening keep the sign, so a negative result is still negative
    // for the checks below.
    offset = static_cast<int32_t>(GetExpVal(place, true));
    if (place.bError) {
      Fail(exp, log, 2, "VarValMember", "Invalid DW_AT_data_member_location.");
      return;
    }
  } else if (where.bConstant) {
    Append(log, "  DW_AT_data_member_location : constant\n");
    offset = where.IsSigned() ? static_cast<int32_t>(where.dwValue) : where.dwValue;
  }
  if (where.Present()) Append(log, PdFormat("      data_member_location=%d\n", static_cast<int>(offset)));
  // DW_AT_byte_size, DW_AT_bit_offset and DW_AT_bit_size must be constants.
  struct Number {
    uint32_t code;
    const char* attr;
    const char* field;
    int64_t value = 0;
  } numbers[] = {{DW_AT_byte_size, "DW_AT_byte_size", "byte_size"},
                 {DW_AT_bit_offset, "DW_AT_bit_offset", "bit_offset"},
                 {DW_AT_bit_size, "DW_AT_bit_size", "bit_size"}};
  // An absent attribute leaves its value at 0, and the code below reads 0 as absent: no bit field
  // for the bit size, no given size for the byte size.
  for (Number& n : numbers) {
    const PdAttr& a = member.Attr(n.code);
    if (!a.Present()) continue;
    if (!a.bConstant) {
      Fail(exp, log, 2, "VarValMember",
           PdFormat("Non constant %s is not implemented.", n.attr).c_str());
      return;
    }
    n.value = a.IsSigned() ? static_cast<int32_t>(a.dwValue) : a.dwValue;
    Append(log, PdFormat("  %s : constant\n      %s=%d\n", n.attr, n.field,
                         static_cast<int>(n.value)));
  }
  const int64_t byteSize = numbers[0].value, bitOffset = numbers[1].value;
  const int64_t bitSize = numbers[2].value;
  if (bitSize != 0) {
    if (byteSize == 0) {
      Fail(exp, log, 2, "VarValMember", "Byte Size is not specified for bit field.");
      return;
    }
    // The bit offset counts from the most significant bit of the
    // little-endian storage unit.
    int64_t lsb = (byteSize + offset) * 8 - bitSize - bitOffset;
    // Byte size 4, offset 2, bit size 3 and bit offset 5 give (4 + 2) * 8 - 3 - 5 = 40, which is
    // bit 0 of the byte at offset 5. A field that would begin below the object comes out negative
    // and is refused.
    if (lsb < 0 || bitSize < 0) {
      Fail(exp, log, 2, "VarValMember", "Invalid member information.");
      return;
    }
    // A union's fields are held to start at bit 0, so another position is logged and overridden
    // instead of failing the walk.
    if (inUnion && lsb != 0) {
      Append(log, PdFormat("  !!! LSB of bitfield in union must be 0\n  !!!   but LSB=%d.\n"
                           "  !!! Force to make LSB=0.\n",
                           static_cast<int>(lsb)));
      DebugTrace(2, "VarValMember : Bitfield of union but LSB != 0\n");
      lsb = 0;
    }
    PickPart(exp, static_cast<uint32_t>(bitSize), static_cast<uint32_t>(lsb), log);
    return;
  }
  if (offset != 0 && inUnion) {
    Append(log, PdFormat("  !!! Offset of member in union must be 0\n  !!!   but Offset=%d.\n"
                         "  !!! Force to make Offset=0.\n",
                         static_cast<int>(offset)));
    DebugTrace(2, "VarValMember : Member of union but Loc-offset != 0\n");
    offset = 0;
  }
  if (offset < 0 || byteSize < 0) {
    Fail(exp, log, 2, "VarValMember", "Invalid member information.");
    return;
  }
  // At offset 0 without a byte size the member starts where its parent does, so the location
  // passes on unchanged.
  if (offset == 0) {
    if (byteSize) PickPart(exp, static_cast<uint32_t>(byteSize * 8), 0, log);
    else CExp::Dump(exp, log);
    return;
  }
  if (byteSize) {
    PickPart(exp, static_cast<uint32_t>(byteSize * 8), static_cast<uint32_t>(offset * 8), log);
  } else if (exp.dwKind == kExpAddress && exp.dwTop < kExpStackSize) {
    // 0x1000 with offset 6 becomes 0x1006. No width is needed yet, as VarValue cuts the bits once
    // the display type is known.
    exp.adwStack[exp.dwTop] += static_cast<uint32_t>(offset);
    CExp::Dump(exp, log);
  } else if (member.dwByteSize) {
    // A parent in a register or in pieces has no address to advance, so the member is cut out at
    // once. That takes a width, and the entry's dwByteSize supplies it when the attribute is
    // absent.
    PickPart(exp, member.dwByteSize * 8, static_cast<uint32_t>(offset * 8), log);
  } else {
    Fail(exp, log, 2, "VarValMember", "Invalid member information.");
  }
}

// Applies an identifier's elements to exp. The order matters: the enclosing function sets the
// frame base before its variable's location is evaluated, and that location must exist before
// members or pointers are followed. Tags without a branch here, such as typedefs and units, leave
// exp unchanged. With `first` set, the front element is the thing to show, so a pointer there is
// not followed.
void CPdVar::VarValueTag(const std::string& id, CExp& exp, std::string* log, bool first) {
  // The elements are evaluated from the root towards the first one, without
  // recursion, so that a long identifier cannot exhaust the stack.
  std::vector<std::string_view> elements;
  for (std::string_view at = id; !at.empty(); at = IdRest(at)) elements.push_back(at);
  for (size_t i = elements.size(); i-- > 0 && !exp.bError;) {
    const bool isFirst = first && i == 0;
    const PdIdElement e = ParseIdElement(elements[i]);
    if (!e.parsed) continue;  // the root characters
    const PdTag* tag = GetTag(e.dPos);
    if (!tag) {
      const std::string bad(elements[i]);
      DebugTrace(3, "VarValueTag : Invalid Tag ID %s\n", bad.c_str());
      Append(log, PdFormat("VarValueTag : Invalid Tag ID %s\n", bad.c_str()));
      exp.bError = 1;
      break;
    }
    Append(log, PdFormat("=== 0x%05X %s ===\n", tag->dPos, GetTagName(tag->Tag()).c_str()));
    // A scope PC outside the function's range sets bError here, which ends the walk before its
    // variables are evaluated.
    if (tag->nTagType == kTagSubprogram || tag->nTagType == kTagScope) {
      VarValSubProg(*tag, exp, log);
    } else if (tag->nTagType == kTagVariable) {
      VarValLocation(*tag, exp, log);
    } else if (tag->Tag() == DW_TAG_reference_type) {
      // There is no isFirst test as for pointers: FindDisplayType passes through references, so
      // what is shown is the object behind one.
      VarValReference(exp, log);
    } else if (tag->Tag() == DW_TAG_member) {
      VarValMember(*tag, exp, log);
    } else if (tag->Tag() == DW_TAG_pointer_type && !isFirst) {
      // The object pointed to: the pointer's value is its address.
      const uint32_t address = static_cast<uint32_t>(GetExpVal(exp, false));
      // If GetExpVal failed, the loop's test of bError keeps any further element from using this
      // address.
      PushAddress(exp, address);
      exp.dwKind = kExpAddress;
      CExp::Dump(exp, log);
    } else if (tag->Tag() == DW_TAG_subrange_type && !isFirst) {
      VarValSubrange(*tag, exp, e.index, log);
    }
  }
}

namespace {

// The display type of a variable entry: the first value type or pointer
// along its type links (nullptr for a structure, union, member or array
// element, which have none); `chain` gets the type entries passed,
// outermost first. False, traced and logged, for a chain through an entry
// no type chain holds, or one that goes round a cycle.
bool FindDisplayType(const CPdVar& var, const PdTag& entry, const std::string& id,
                     const PdTag*& display, std::vector<uint32_t>& chain, std::string* log) {
  display = nullptr;
  size_t steps = 0;
  for (const PdTag* t = &entry; t->dwTypeLink;) {
    const PdTag* next = var.GetTag(t->dwTypeLink);
    if (!next) break;
    // A chain longer than the tree has entries goes round a cycle.
    if (++steps > var.TagCount()) return false;
    // Added before its class is tested, so the structure or member entry that ends the walk is in
    // the chain as well.
    chain.push_back(next->dPos);
    // This test has to come before the one for kTagMember: kTags gives pointer types that class,
    // so a pointer would otherwise end the walk without a display type.
    if (next->Tag() == DW_TAG_pointer_type || next->nTagType == kTagValueType) {
      display = next;
      break;
    }
    if (next->nTagType == kTagComposite || next->nTagType == kTagMember) break;
    if (next->nTagType != kTagModifier) {
      DebugTrace(3, "VarValue : Unexpected TAG in type of %s\n", id.c_str());
      Append(log, PdFormat("VarValue : Unexpected TAG in type of %s\n", id.c_str()));
      return false;
    }
    t = next;
  }
  return true;
}

// A value without a display type shows where it lies: "(at addressh" or
// "(at Rn", with " . . . " when it has more pieces.
bool AddressOnlyText(CPdVar& var, CExp& exp, std::string& text, std::string* log) {
  // Only the first piece is printed, so the width just decides whether more pieces are seen:
  // 16-bit pieces in R0 and R1 give "(at R0 . . . )".
  var.PickPart(exp, 64, 0, log);
  if (exp.bError || exp.dwPieces == 0) return false;
  const CExpPiece& p = exp.aPiece[0];
  text = p.dwKind == kPieceMemory
             ? PdFormat("(at %0*Xh", static_cast<int>(2 * var.PointerSize()), p.dwAddress)
             : PdFormat("(at R%d", p.dwRegister);
  text += exp.dwPieces >= 2 ? " . . . )" : ")";
  return true;
}

}  // namespace

// Mode 0 reads the object into `text`; mode 1 takes `text` as the value to set. Any nonzero mode
// is refused for an object without a display type and for a register outside the current frame.
// False means no usable value, and the log tells at which step.
bool CPdVar::VarValue(const std::string& id, bool hex, std::string& text, int mode,
                      std::string* log) {
  if (mode != 1) text = "???";
  if (!m_bLoaded) return false;
  if (id.find('!') == std::string::npos) {
    if (mode == 0) text.clear();
    Append(log, "Node is not variable.\n");
    return false;
  }
  const PdIdElement first = ParseIdElement(id);
  const PdTag* entry = first.parsed ? GetTag(first.dPos) : nullptr;
  if (!entry) {
    DebugTrace(3, "VarValue: Invalid node ID %s\n", id.c_str());
    Append(log, PdFormat("Invalid node ID %s\n", id.c_str()));
    return false;
  }
  const bool pointedTo = entry->Tag() == DW_TAG_pointer_type;
  // The entries passed on the way to the display type become elements of
  // the identifier so that the walk sees them.
  const PdTag* display = nullptr;
  std::vector<uint32_t> chain;
  if (!FindDisplayType(*this, *entry, id, display, chain, log)) return false;
  std::string extended;
  // The chain is turned round so that the display type comes to the front: entries 0x2A then 0x1C
  // put "1C@-2A@-" before the identifier. The entry itself is then no longer first, so VarValueTag
  // follows it if it is a pointer.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) extended += PdFormat("%X@-", *it);
  extended += id;
  Append(log, PdFormat("PC=0x%05X ID=%s %s\n", m_dwScopePc, extended.c_str(),
                       display ? "Type-fixed" : "address-only"));
  // The record starts from the frame base of the current scope; VarValSubProg replaces it when a
  // function on the path has its own.
  CExp exp(m_dwFrameBase);
  VarValueTag(extended, exp, log, true);
  if (exp.bError) return false;
  Append(log, "=========== End of calcurate location ==========\n");
  if (!display) {
    Append(log, "Display type is not decided.\n");
    if (mode != 0) return false;
    return AddressOnlyText(*this, exp, text, log);
  }
  const PdAttr& size = display->Attr(DW_AT_byte_size);
  uint32_t bits = 0;
  if (size.bConstant) {
    bits = 8 * size.dwValue;
    Append(log, PdFormat("PickPart with DW_AT_byte_size=%d\n", size.dwValue));
  } else {
    bits = 8 * m_dwPointerSize;
    Append(log, PdFormat("PickPart with pointer-size=%d\n", m_dwPointerSize));
  }
  // After a bit field this asks for more than is there: a 3-bit piece picked with 32 bits stays 3
  // bits wide, and dwValidBits becomes 3.
  PickPart(exp, bits, 0, log);
  if (exp.bError || exp.dwValidBits == 0) {
    Append(log, "No valid data.\n");
    DebugTrace(3, "VarValue : No valid data after PickBits.\n");
    return false;
  }
  // A register of an outer frame holds the caller's value only as it was
  // saved; it can be neither written nor trusted for commands.
  if (mode != 0 && !m_bNow && exp.bRegisterUsed) {
    Append(log, "Unable to set, because register is used.\n");
    DebugTrace(3, "VarValue : Unable to set, because register is used.\n");
    return false;
  }
  if (mode == 1) Append(log, PdFormat("Value Text to set : \"%s\"\n", text.c_str()));
  // A base type reached through a pointer is read by address when it lies in memory as a single
  // piece; other cases, and writes, take the usual path below.
  if (pointedTo && display->Tag() == DW_TAG_base_type && mode == 0 && exp.dwPieces == 1 &&
      exp.aPiece[0].dwKind == kPieceMemory) {
    const CExpPiece& p = exp.aPiece[0];
    return VvTextComposite(*display, p.dwAddress + p.dwLsb / 8, hex, text);
  }
  // The four value types of kTags and the pointer each have a case, matching what FindDisplayType
  // accepts. A further tag classed kTagValueType would need one here, or it ends in the default.
  switch (display->Tag()) {
    case DW_TAG_enumeration_type:
      return VvTextEnum(*display, exp, hex, mode, text, log);
    case DW_TAG_pointer_type:
      return VvTextPtr(exp, text, mode, log);
    case DW_TAG_subroutine_type:
      return VvTextSubr(exp, text, mode, log);
    case DW_TAG_base_type:
      return VvTextBase(*display, exp, hex, text, mode, log);
    case DW_TAG_unspecified_type:
      // There is no value to set in a void object, so only reading gives a text.
      if (mode != 0) return false;
      text = "(void)";
      return true;
    default:
      DebugTrace(3, "VarValue : Internal error.\n");
      return false;
  }
}
