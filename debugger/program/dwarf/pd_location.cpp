// Location lists, range lists and the two steps that evaluate an entry's
// own location attributes: a subprogram's or scope's code range and frame
// base, and a variable's DW_AT_location.
#include "debugger/command/console.h"
#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_format.h"
#include "debugger/program/dwarf/pd_var.h"

// Decides whether the scope PC lies in an entry's code, and evaluates the expressions that give a
// frame base or a variable's place. Both kinds of list go through WalkAddressList, which stops at
// the first address pair that holds m_dwScopePc; ExpOprLocList then evaluates the bytes found
// there, while CheckRanges keeps only the yes or no. VarValSubProg has to run before
// VarValLocation on the same CExp, because it stores the frame base that a later expression may
// use. Failures are reported through bError, which these functions set but do not clear.
CPdVar::ListEnd CPdVar::WalkAddressList(const PdTag& owner, PdSectionIndex section, uint32_t offset,
                                        const char* who, std::string* log,
                                        std::span<const uint8_t>* expression) {
  const PdSection s = m_sections[section];
  // Addresses have the width of the last unit header's address size.
  const uint32_t width = m_dwAddressSize == 1 || m_dwAddressSize == 2 ? m_dwAddressSize : 4;
  // At width 2 this gives (1 << 16) - 1 = 0xFFFF. Width 4 has its own constant because shifting a
  // 32-bit value by 32 is undefined.
  const uint32_t marker = width == 4 ? 0xFFFFFFFF : (uint32_t{1} << (8 * width)) - 1;
  formats::ByteCursor cur(m_pImage, s.end);
  // The sum is compared in 64 bits so that a huge offset cannot wrap back into the section; an
  // offset past the end leaves nothing to read and the walk returns kDamaged.
  cur.Seek(uint64_t{s.start} + offset < s.end ? s.start + offset : s.end);
  uint32_t base = owner.UnitBase();
  while (!cur.AtEnd()) {
    const uint32_t start = ReadAddress(cur, width);
    const uint32_t end = ReadAddress(cur, width);
    if (!cur.Ok()) break;
    if (start == 0 && end == 0) return ListEnd::kEnd;
    if (start == marker) {
      base = end;
      if (log) *log += PdFormat("    %s : Change BaseAddr=0x%05X\n", who, base);
      continue;
    }
    std::span<const uint8_t> bytes;
    // The length and the bytes are consumed before the PC is compared, so that after a miss the
    // cursor stands on the next pair.
    if (expression) bytes = cur.Bytes(cur.U16le());
    if (!cur.Ok()) break;
    if (log) *log += PdFormat("    0x%05X-0x%05X : ", start + base, end + base);
    // The end is exclusive: base 0x1000 with the pair 0x10, 0x20 holds the PCs 0x1010 to 0x101F.
    if (start + base <= m_dwScopePc && m_dwScopePc < end + base) {
      if (log) *log += "Match\n";
      if (expression) *expression = bytes;
      return ListEnd::kMatch;
    }
    if (log) *log += "Not match\n";
  }
  DebugTrace(2, "%s : list at 0x%X runs past the end of its section.\n", who, offset);
  return ListEnd::kDamaged;
}

void CPdVar::ExpOprLocList(const PdTag& owner, uint32_t offset, CExp& exp, std::string* log) {
  if (!m_bLoaded) {
    exp.bError = 1;
    return;
  }
  if (m_sections[kSecLoc].end == 0) {
    DebugTrace(3, "ExpOprLocList : No .debug_loc section\n");
    if (log) *log += "ExpOprLocList : No .debug_loc section\n";
    exp.bError = 1;
    return;
  }
  std::span<const uint8_t> expression;
  switch (WalkAddressList(owner, kSecLoc, offset, "ExpOprLocList", log, &expression)) {
    case ListEnd::kMatch:
      ExpOpr(owner, expression, exp, log);
      break;
    case ListEnd::kEnd:
      if (log) *log += "    ExpOprLocList : No matched address range.\n";
      exp.bError = 1;
      break;
    case ListEnd::kDamaged:
      exp.bError = 1;
      break;
  }
}

bool CPdVar::CheckRanges(const PdTag& owner, uint32_t offset, std::string* log) {
  if (!m_bLoaded) return false;
  if (m_sections[kSecRanges].end == 0) {
    DebugTrace(3, "CheckRanges : No .debug_ranges section\n");
    if (log) *log += "CheckRanges : No .debug_ranges section\n";
    return false;
  }
  return WalkAddressList(owner, kSecRanges, offset, "CheckRanges", log, nullptr) == ListEnd::kMatch;
}

void CPdVar::VarValSubProg(const PdTag& tag, CExp& exp, std::string* log) {
  if (!m_bLoaded || m_dwFrameBase == 0xFFFFFFFF) {
    exp.bError = 1;
    return;
  }
  // Flags the error without leaving VarValSubProg, so the remaining attributes are still logged
  // and the frame base is still evaluated.
  auto outOfRange = [&] {
    if (log) *log += PdFormat("      PC(=0x%08X) is out of range.\n", m_dwScopePc);
    exp.bError = 1;
  };
  const bool havePc = m_dwScopePc != 0xFFFFFFFF;
  const PdAttr& low = tag.Attr(DW_AT_low_pc);
  if (low.bAddress) {
    if (log) *log += PdFormat("  DW_AT_low_pc : 0x%08X\n", low.dwValue);
    if (havePc && m_dwScopePc < low.dwValue) outOfRange();
  }
  const PdAttr& high = tag.Attr(DW_AT_high_pc);
  if (high.bAddress) {
    if (log) *log += PdFormat("  DW_AT_high_pc : 0x%08X\n", high.dwValue);
    if (havePc && m_dwScopePc >= high.dwValue) outOfRange();
  }
  const PdAttr& ranges = tag.Attr(DW_AT_ranges);
  if (ranges.bRangeListPtr) {
    if (log) *log += PdFormat("  DW_AT_ranges : 0x%X\n", ranges.dwValue);
    if (!CheckRanges(tag, ranges.dwValue, log)) outOfRange();
  }
  const PdAttr& frame = tag.Attr(DW_AT_frame_base);
  // Without the attribute exp keeps the frame base it came with, so a nested block goes on using
  // its function's.
  if (!frame.Present()) return;
  // A record of its own, so that evaluating the frame base does not disturb the stack and kind
  // held in exp.
  CExp base(0);
  if (frame.bLocListPtr) {
    if (log) *log += "  DW_AT_frame_base : loclist\n";
    ExpOprLocList(tag, frame.dwValue, base, log);
  } else if (frame.bBlock) {
    if (log) *log += "  DW_AT_frame_base : block\n";
    ExpOpr(tag, GetBlock(frame), base, log);
  }
  uint32_t value = 0;
  if (!base.bError) {
    if (base.dwKind == kExpAddress)
      value = base.adwStack[base.dwTop];
    else if (base.dwKind == kExpRegister)
      value = RegData(base.dwRegister, base);
    else if (base.dwKind == kExpPieces)
      value = static_cast<uint32_t>(GetExpVal(base, true));
    else
      base.bError = 1;  // nothing was evaluated
  }
  if (!base.bError) {
    exp.dwFrameBase = value;
    if (log) *log += PdFormat("      New-Frmae=0x%08X\n", value);
  } else {
    if (log) *log += "      DW_AT_frame_base has no valid value.\n";
    DebugTrace(1, "VarValSubProg : DW_AT_frame_base has no valid value.\n");
    exp.bError = 1;
  }
}

void CPdVar::VarValLocation(const PdTag& tag, CExp& exp, std::string* log) {
  if (!m_bLoaded) {
    exp.bError = 1;
    return;
  }
  const PdAttr& location = tag.Attr(DW_AT_location);
  // With neither form exp stays as it was and no error is set; a record that still holds no
  // location then gets no valid bits from PickPart.
  if (location.bBlock) {
    if (log) *log += "  DW_AT_location : block\n";
    ExpOpr(tag, GetBlock(location), exp, log);
  } else if (location.bLocListPtr) {
    if (log) *log += "  DW_AT_location : loclist\n";
    ExpOprLocList(tag, location.dwValue, exp, log);
  }
}
