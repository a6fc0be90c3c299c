#include "debugger/program/dwarf/pd_var.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>

#include "debugger/command/console.h"
#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_elf_header.h"
#include "debugger/program/dwarf/pd_format.h"
#include "debugger/program/dwarf/pd_name_index.h"
#include "formats/chip_info.h"
#include "formats/dwarf_forms.h"
#include "formats/elf32_reader.h"

namespace {

constexpr const char* kSectionNames[kSecCount] = {
    ".debug_info",   ".debug_abbrev",  ".debug_str",  ".debug_loc",
    ".debug_ranges", ".debug_macinfo", ".debug_line",
};
// Unit header: length (4), version (2), abbreviation offset (4), address size (1).
constexpr uint32_t kUnitHeaderSize = 11;
// Deeper nesting than this is damage, not a program.
constexpr int kMaxNesting = 512;

// The data4/data8 attributes that hold a section offset, by the DWARF 3 rule.
void ClassifyOffset(uint32_t name, PdAttr& a) {
  switch (name) {
    case DW_AT_stmt_list:
      a.bLinePtr = 1;
      break;
    case DW_AT_location:
    case DW_AT_string_length:
    case DW_AT_return_addr:
    case DW_AT_data_member_location:
    case DW_AT_frame_base:
    case DW_AT_segment:
    case DW_AT_static_link:
    case DW_AT_use_location:
    case DW_AT_vtable_elem_location:
      a.bLocListPtr = 1;
      break;
    case DW_AT_macro_info:
      a.bMacPtr = 1;
      break;
    case DW_AT_ranges:
      a.bRangeListPtr = 1;
      break;
    default:
      a.bConstant = 1;
      break;
  }
}

CPdVar* g_provider = nullptr;
const PdAttr kNoAttr{};

}  // namespace

CPdVar& ThePdVar() {
  static CPdVar plain;
  return g_provider ? *g_provider : plain;
}

void InstallPdVar(CPdVar* provider) { g_provider = provider; }

bool PdAttr::IsSigned() const { return bConstant && dwForm == DW_FORM_sdata && dwBlockLength == 1; }

namespace {
uint32_t SlotOf(uint32_t code) { return code < kPdAttrSlots ? code : 0; }
constexpr uint32_t kAllSlots = 0xFFFFFFFF;
}  // namespace

PdAttr PdTag::Attr(uint32_t code) const {
  const CPdVar::AbbrevDecl* decl = CPdVar::DeclOfTag(*this);
  if (!decl) return kNoAttr;
  // The last attribute of the slot stands: only the declaration's names
  // are looked at to find it, and the values up to it are read (where the
  // reading ends before it, an earlier one of the slot stands).
  const std::vector<uint32_t>& names = decl->names;
  const uint32_t slot = SlotOf(code);
  size_t last = names.size();
  for (size_t i = names.size(); i-- > 0;)
    if (SlotOf(names[i]) == slot) {
      last = i;
      break;
    }
  if (last == names.size()) return kNoAttr;
  PdAttr found = kNoAttr;
  Tree()->ReadAttrs(*this, last, slot, [&](uint32_t, const PdAttr& a) { found = a; });
  return found;
}

std::vector<std::pair<uint32_t, PdAttr>> PdTag::Attrs() const {
  std::vector<std::pair<uint32_t, PdAttr>> out;
  const CPdVar::AbbrevDecl* decl = CPdVar::DeclOfTag(*this);
  if (!decl) return out;
  Tree()->ReadAttrs(*this, decl->names.size(), kAllSlots,
                     [&](uint32_t slot, const PdAttr& a) {
                       auto same = std::find_if(out.begin(), out.end(),
                                                [slot](const auto& e) { return e.first == slot; });
                       if (same != out.end())
                         same->second = a;
                       else
                         out.emplace_back(slot, a);
                     });
  return out;
}

// The form of the attribute value at the cursor, DW_FORM_indirect followed
// as every reader of the suite follows it; a form number wider than 32 bits
// fails the cursor, as every other number of the entries does.
static uint32_t ValueForm(formats::ByteCursor& cur, uint32_t form) {
  const uint64_t resolved = formats::ResolveDwarfForm(cur, form);
  if (resolved > UINT32_MAX) {
    cur.Fail("LEB128 value wider than 32 bits");
    return 0;
  }
  return static_cast<uint32_t>(resolved);
}

// Passes over a value of `form` as CopyAt reads it (DW_FORM_ref_addr at the
// unit's size for it); false for a form whose size is unknown.
static bool SkipValue(formats::ByteCursor& cur, uint32_t form, uint32_t addressSize,
                      uint8_t refAddrSize) {
  return formats::SkipDwarfValue(cur, form, static_cast<uint8_t>(addressSize), refAddrSize);
}

template <typename Take>
void CPdVar::ReadAttrs(const PdTag& tag, size_t last, uint32_t slot, Take&& take) const {
  // The unit as the load read it: its end bounds every value, and its
  // header gives the address size and the base of its references (the
  // load checked that the header lies inside the section).
  const AbbrevDecl& decl = m_decls[tag.m_nDecl];
  Unit unit;
  unit.offset = UnitOffsetOf(tag);
  const uint8_t* header = m_pImage + unit.offset;
  unit.end = unit.offset + 4 +
             (header[0] | header[1] << 8 | header[2] << 16 | uint32_t{header[3]} << 24);
  unit.addressSize = header[10];
  unit.refAddrSize = formats::DwarfRefAddrSize(static_cast<uint16_t>(header[4] | header[5] << 8),
                                               header[10]);
  formats::ByteCursor cur(m_pImage, unit.end);
  cur.Seek(tag.dPos);
  ReadUleb32(cur);  // the code
  for (size_t i = 0; i < decl.names.size() && i <= last; ++i) {
    PdAttr a;
    a.dwValuePos = static_cast<uint32_t>(cur.Offset());
    a.dwSpecPos = decl.positions[i];
    const uint32_t form = ValueForm(cur, decl.forms[i]);
    const uint32_t own = SlotOf(decl.names[i]);
    if (slot != kAllSlots && own != slot) {
      if (!SkipValue(cur, form, unit.addressSize, unit.refAddrSize)) return;
      continue;
    }
    const Sub result = CopyAt(cur, unit, decl.names[i], form, a, nullptr, false);
    take(own, a);
    if (result != Sub::kOk) return;
  }
}

const CPdVar* CPdVar::s_apTrees[kMaxTrees + 1] = {};

namespace {
std::mutex g_treeNumbers;
}  // namespace

CPdVar::CPdVar() : m_abImage(kPdImageSize, 0x02) {
  for (uint32_t i = 0; i < kPdRegisterCount; ++i) m_adwRegister[i] = 0x300 + 2 * i;
  std::lock_guard<std::mutex> lock(g_treeNumbers);
  for (size_t n = 1; n <= kMaxTrees; ++n)
    if (!s_apTrees[n]) {
      s_apTrees[n] = this;
      m_nTree = static_cast<uint8_t>(n);
      return;
    }
  throw std::length_error("more entry trees at once than their entries can name");
}

CPdVar::~CPdVar() {
  std::lock_guard<std::mutex> lock(g_treeNumbers);
  s_apTrees[m_nTree] = nullptr;
}

uint32_t CPdVar::UnitOffsetOf(const PdTag& tag) const {
  // The last unit that starts at or before the entry holds it.
  auto after = std::upper_bound(m_unitStarts.begin(), m_unitStarts.end(), tag.dPos);
  return after == m_unitStarts.begin() ? 0 : *(after - 1);
}

uint32_t CPdVar::UnitBaseOf(const PdTag& tag) const {
  const PdTag* t = &tag;
  for (int depth = 0; t && depth <= kMaxNesting + 1; ++depth) {
    if (t->Tag() == DW_TAG_compile_unit) {
      auto it = std::lower_bound(m_unitBases.begin(), m_unitBases.end(),
                                 std::make_pair(t->dPos, uint32_t{0}));
      if (it != m_unitBases.end() && it->first == t->dPos) return it->second;
    }
    if (!t->dwParent) return 0;
    t = GetTag(t->dwParent);
  }
  return 0;
}

uint32_t CPdVar::FirstChildOf(const PdTag& tag) const {
  // Records follow the entries' order, so a first child is the record
  // right after its parent's. A record of the tree knows its place; a copy
  // finds it by its position.
  const std::less<const PdTag*> before;
  size_t slot = 0;  // 1 + the record
  if (!m_records.empty() && !before(&tag, m_records.data()) &&
      before(&tag, m_records.data() + m_records.size())) {
    slot = static_cast<size_t>(&tag - m_records.data()) + 1;
  } else {
    const PdSection info = m_sections[kSecInfo];
    if (tag.dPos < info.start || tag.dPos >= info.end) return 0;
    slot = m_index.Slot(tag.dPos - info.start);
  }
  if (slot == 0 || slot >= m_records.size()) return 0;
  const PdTag& next = m_records[slot];
  return next.dwParent == tag.dPos ? next.dPos : 0;
}

bool CPdVar::SetRegister(uint32_t index, uint32_t value) {
  if (index >= kPdRegisterCount) return false;
  m_adwRegister[index] = value;
  return true;
}

bool CPdVar::ReadMemory(void* destination, uint32_t address, uint32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t a = uint64_t{address} + i;
    if (a >= kPdImageSize) return false;
    out[i] = m_abImage[a];
  }
  return true;
}

bool CPdVar::WriteMemory(const void* source, uint32_t address, uint32_t count) {
  const auto* in = static_cast<const uint8_t*>(source);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t a = uint64_t{address} + i;
    if (a >= kPdImageSize) return false;
    m_abImage[a] = in[i];
  }
  return true;
}

uint32_t CPdVar::MapAddress(uint32_t address) { return address; }

void CPdVar::Reset() {
  Empty();
  m_records.shrink_to_fit();
  m_index.ShrinkToFit();
}

void CPdVar::Empty() {
  m_records.clear();
  m_unitStarts.clear();
  m_unitBases.clear();
  m_index.Clear();
  m_decls.clear();
  m_tables.clear();
  m_pNames.reset();
  m_bLoaded = 0;
  m_pImage = nullptr;
  m_dwImageLength = 0;
  for (PdSection& s : m_sections) s = PdSection{};
  m_dwFirstUnit = 0;
  m_dwAddressSize = 4;
  m_dwPointerSize = 2;
}

bool CPdVar::Load(const uint8_t* image, uint32_t length, std::string* error) {
  // The arrays keep their room for the next program; a failed load or
  // Reset hands it back.
  Empty();
  if (!image || length == 0) {
    Reset();
    return true;
  }
  std::span<const uint8_t> bytes(image, length);
  formats::Elf32Reader elf;
  if (!CheckTracedElfHeader(bytes, error)) {
    Reset();
    return false;
  }
  if (!elf.Parse(bytes)) {
    if (error) *error = elf.Error();
    Reset();
    return false;
  }
  m_pImage = image;
  m_dwImageLength = length;
  bool ok = GetSections(elf, error) && MakeInfoTree(error);
  if (ok) {
    m_bLoaded = 1;
    ok = MakeTypeTree(error) && CalcArraySize();
  }
  if (!ok) {
    Reset();
    return false;
  }
  CopyProgramImage(elf);
  return true;
}

bool CPdVar::GetSections(const formats::Elf32Reader& elf, std::string* error) {
  for (int i = 0; i < kSecCount; ++i) {
    const formats::Elf32Section* s = elf.FindSection(kSectionNames[i]);
    if (!s) {
      DebugTrace(0, "GetSection : WARNING! %s not found\n", kSectionNames[i]);
      continue;
    }
    // The section's bytes as the reader checked them against the file.
    const uint32_t size = static_cast<uint32_t>(elf.SectionData(*s).size());
    m_sections[i].start = size ? s->header.offset : 0;
    m_sections[i].end = size ? s->header.offset + size : 0;
    DebugTrace(0, "GetSection : %s 0x%05X-0x%05X\n", kSectionNames[i], m_sections[i].start,
               m_sections[i].end);
  }
  for (int i : {kSecInfo, kSecAbbrev}) {
    if (m_sections[i].end == 0) {
      if (error) *error = PdFormat("GetSections : %s not found.", kSectionNames[i]);
      return false;
    }
  }
  return true;
}

static bool DataFail(std::string* error, const std::string& text) {
  DebugTrace(2, "%s\n", text.c_str());
  if (error) *error = text;
  return false;
}

bool CPdVar::MakeInfoTree(std::string* error) {
  const PdSection info = m_sections[kSecInfo];
  m_index.Reset(info.end - info.start);
  // An entry takes a few bytes: room for the usual programs up front, so
  // the array rarely moves while it fills.
  m_records.reserve((info.end - info.start) / 12);
  return MakeInfoTreeUnits(error);
}

bool CPdVar::MakeInfoTreeUnits(std::string* error) {
  const PdSection info = m_sections[kSecInfo];
  formats::ByteCursor cur(m_pImage, info.end);
  uint32_t lastUnit = 0;
  for (uint32_t pos = info.start; pos < info.end;) {
    cur.Seek(pos);
    const uint32_t length = cur.U32le();
    const uint16_t version = cur.U16le();
    const uint32_t abbrev = cur.U32le();
    const uint8_t addressSize = cur.U8();
    const uint64_t next = uint64_t{pos} + 4 + length;
    if (!cur.Ok() || length == 0xFFFFFFFF || length < kUnitHeaderSize - 4 || next > info.end)
      return DataFail(error, PdFormat("MakeInfoTree : unit header at 0x%05X is damaged.", pos));
    // Versions 2 to 4 share the header read here; another layout would be
    // read as garbage.
    if (version < 2 || version > 4) {
      DebugTrace(3, "MakeInfoTree : unit at 0x%05X of version %d is not read.\n", pos, version);
      pos = static_cast<uint32_t>(next);
      continue;
    }
    m_dwAddressSize = addressSize;
    Unit unit;
    unit.offset = pos;
    unit.end = static_cast<uint32_t>(next);
    unit.addressSize = addressSize;
    unit.refAddrSize = formats::DwarfRefAddrSize(version, addressSize);
    unit.abbrev = m_sections[kSecAbbrev].start + abbrev;
    if (abbrev >= m_sections[kSecAbbrev].end - m_sections[kSecAbbrev].start) unit.abbrev = 0;
    m_unitStarts.push_back(pos);
    formats::ByteCursor entries(m_pImage, unit.end);
    entries.Seek(pos + kUnitHeaderSize);
    uint32_t first = 0;
    if (MakeInfoTreeSub(entries, unit, 0, 0, first, error) == Sub::kFail) return false;
    if (first) {
      if (lastUnit) {
        MutableTag(lastUnit)->dwNextSibling = first;
        MutableTag(first)->dwPrevSibling = lastUnit;
      } else {
        m_dwFirstUnit = first;
      }
      lastUnit = first;
    }
    pos = unit.end;
  }
  return true;
}

CPdVar::Sub CPdVar::MakeInfoTreeSub(formats::ByteCursor& cur, const Unit& unit, uint32_t parent,
                                    int depth, uint32_t& first, std::string* error) {
  first = 0;
  if (depth > kMaxNesting) {
    DataFail(error, PdFormat("MakeInfoTreeSub : entries nest deeper than %d at 0x%05X.",
                             kMaxNesting, static_cast<uint32_t>(cur.Offset())));
    return Sub::kFail;
  }
  // A unit's entries may follow padding. (A child list that is empty is a
  // lone zero, which ends it at once.)
  if (parent == 0) {
    while (cur.Offset() < unit.end && m_pImage[cur.Offset()] == 0) cur.Skip(1);
    if (cur.Offset() >= unit.end) {
      DataFail(error, "MakeInfoTreeSub : Abbr not find in .debug_info");
      return Sub::kFail;
    }
  }
  uint32_t previous = 0;
  while (cur.Offset() < unit.end) {
    const uint32_t dPos = static_cast<uint32_t>(cur.Offset());
    const uint32_t code = ReadUleb32(cur);
    if (!cur.Ok()) {
      DataFail(error, PdFormat("MakeInfoTreeSub : entry at 0x%05X is damaged.", dPos));
      return Sub::kFail;
    }
    if (code == 0) break;
    const AbbrevDecl* decl = unit.abbrev ? FindAbbrev(unit.abbrev, code) : nullptr;
    if (!decl) {
      DataFail(error, "MakeInfoTreeSub : Abbr not find in .debug_abbrev");
      return Sub::kFail;
    }
    const uint32_t self = static_cast<uint32_t>(m_records.size());
    m_records.emplace_back();
    m_index.Add(dPos - m_sections[kSecInfo].start, self);
    {
      PdTag& t = m_records[self];
      t.dPos = dPos;
      t.dwParent = parent;
      t.dwPrevSibling = previous;
      t.nTagType = static_cast<int16_t>(GetTagClass(decl->tag));
      t.m_nTree = m_nTree;
      t.m_nDecl = static_cast<uint32_t>(decl - m_decls.data());
    }
    if (previous) MutableTag(previous)->dwNextSibling = dPos;
    if (!first) first = dPos;
    previous = dPos;

    // The attributes are read to check them and to find the entry's end;
    // only a unit's DW_AT_low_pc is kept (the last one read stands).
    Sub result = Sub::kOk;
    PdAttr low;
    for (size_t i = 0; i < decl->names.size() && result == Sub::kOk; ++i) {
      PdAttr a;
      a.dwValuePos = static_cast<uint32_t>(cur.Offset());
      a.dwSpecPos = decl->positions[i];
      const uint32_t form = ValueForm(cur, decl->forms[i]);
      result = CopyAt(cur, unit, decl->names[i], form, a, error);
      if (decl->names[i] == DW_AT_low_pc) low = a;
    }
    if (result == Sub::kFail) return result;
    // A unit entry's address is the base of the entries below it.
    if (decl->tag == DW_TAG_compile_unit && low.bAddress) m_unitBases.emplace_back(dPos, low.dwValue);
    if (result == Sub::kEndUnit) return result;
    if (decl->children) {
      uint32_t child = 0;
      result = MakeInfoTreeSub(cur, unit, dPos, depth + 1, child, error);
      if (result != Sub::kOk) return result;
    }
  }
  return Sub::kOk;
}

CPdVar::Sub CPdVar::CopyAt(formats::ByteCursor& cur, const Unit& unit, uint32_t name, uint32_t form,
                           PdAttr& a, std::string* error, bool trace) const {
  a.dwForm = form;
  uint32_t blockLength = 0;
  bool block = false;
  switch (form) {
    case DW_FORM_addr:
      a.dwValue = ReadAddress(cur, unit.addressSize);
      a.bAddress = 1;
      break;
    case DW_FORM_block2:
      blockLength = cur.U16le();
      block = true;
      break;
    case DW_FORM_block4:
      blockLength = cur.U32le();
      block = true;
      break;
    case DW_FORM_block1:
      blockLength = cur.U8();
      block = true;
      break;
    case DW_FORM_block:
      blockLength = ReadUleb32(cur);
      block = true;
      break;
    case DW_FORM_data1:
      a.dwValue = cur.U8();
      a.bConstant = 1;
      break;
    case DW_FORM_data2:
      a.dwValue = cur.U16le();
      a.bConstant = 1;
      break;
    case DW_FORM_data4:
    case DW_FORM_data8:
      a.dwValue = static_cast<uint32_t>(cur.Uint(form == DW_FORM_data4 ? 4 : 8));
      ClassifyOffset(name, a);
      break;
    case DW_FORM_sdata:
      a.dwValue = static_cast<uint32_t>(ReadSleb32(cur));
      a.bConstant = 1;
      a.dwBlockLength = 1;
      break;
    case DW_FORM_udata:
      a.dwValue = ReadUleb32(cur);
      a.bConstant = 1;
      break;
    case DW_FORM_flag:
      a.dwValue = cur.U8();
      a.bFlag = 1;
      break;
    case DW_FORM_string:
      a.dwValue = static_cast<uint32_t>(cur.Offset());
      cur.CString(cur.Remaining());
      a.bString = 1;
      break;
    case DW_FORM_strp: {
      const uint32_t offset = cur.U32le();
      const PdSection str = m_sections[kSecStr];
      const uint64_t at = uint64_t{str.start} + offset;
      // The text must end inside ".debug_str".
      if (cur.Ok() &&
          (at >= str.end || !std::memchr(m_pImage + at, 0, str.end - static_cast<uint32_t>(at)))) {
        DataFail(error, PdFormat("CopyAt : string 0x%X at 0x%05X lies outside .debug_str.", offset,
                                 a.dwValuePos));
        return Sub::kFail;
      }
      a.dwValue = static_cast<uint32_t>(at);
      a.bString = 1;
      break;
    }
    case DW_FORM_ref1:
    case DW_FORM_ref2:
    case DW_FORM_ref4:
    case DW_FORM_ref8: {  // unit-relative; of 8 bytes the low 4 count
      static constexpr size_t kWidth[] = {1, 2, 4, 8};
      a.dwValue = unit.offset + static_cast<uint32_t>(cur.Uint(kWidth[form - DW_FORM_ref1]));
      a.bReference = 1;
      break;
    }
    case DW_FORM_ref_udata:
      a.dwValue = unit.offset + ReadUleb32(cur);
      a.bReference = 1;
      break;
    case DW_FORM_ref_addr:  // of 8 bytes the low 4 count
      a.dwValue = m_sections[kSecInfo].start + static_cast<uint32_t>(cur.Uint(unit.refAddrSize));
      a.bReference = 1;
      break;
    default:
      // The size of an unknown value is unknown, so nothing after it in this
      // unit can be read.
      a.bUnknownForm = 1;
      if (trace) {
        DebugTrace(2, "WARNING : CopyAt : Unknown DW_FORM_xxx %X\n", form);
        DebugTrace(2, "CopyAt : the rest of the unit at 0x%05X is not read.\n", unit.offset);
      }
      return Sub::kEndUnit;
  }
  if (block) {
    a.dwValue = static_cast<uint32_t>(cur.Offset());
    a.dwBlockLength = blockLength;
    a.bBlock = 1;
    cur.Skip(blockLength);
  }
  if (!cur.Ok()) {
    DataFail(error, PdFormat("CopyAt : attribute at 0x%05X runs past its unit.", a.dwValuePos));
    return Sub::kFail;
  }
  return Sub::kOk;
}

const CPdVar::AbbrevTable& CPdVar::ReadAbbrevTable(uint32_t start) {
  auto found = m_tables.find(start);
  if (found != m_tables.end()) return found->second;
  AbbrevTable table;
  const PdSection abbrev = m_sections[kSecAbbrev];
  formats::ByteCursor cur(m_pImage, abbrev.end);
  cur.Seek(start);
  // Zero bytes before a declaration are passed over; a zero code ends the
  // table, and the next one (if any) follows after more zeros.
  while (cur.Ok() && !cur.AtEnd() && m_pImage[cur.Offset()] == 0) cur.Skip(1);
  while (cur.Ok() && !cur.AtEnd()) {
    AbbrevDecl d;
    d.offset = static_cast<uint32_t>(cur.Offset());
    const uint32_t code = ReadUleb32(cur);
    if (code == 0) break;
    d.tag = ReadUleb32(cur);
    d.children = cur.U8();
    for (;;) {
      const uint32_t at = static_cast<uint32_t>(cur.Offset());
      const uint32_t name = ReadUleb32(cur);
      const uint32_t form = ReadUleb32(cur);
      if (!cur.Ok() || (name == 0 && form == 0)) break;
      d.names.push_back(name);
      d.forms.push_back(form);
      d.positions.push_back(at);
    }
    if (!cur.Ok()) {
      DebugTrace(2, "ReadAbbrevTable : declaration at 0x%05X runs past .debug_abbrev.\n", d.offset);
      break;
    }
    m_decls.push_back(std::move(d));
    table.byCode.emplace(code, static_cast<uint32_t>(m_decls.size() - 1));
  }
  if (cur.Ok()) {
    while (!cur.AtEnd() && m_pImage[cur.Offset()] == 0) cur.Skip(1);
    if (!cur.AtEnd()) table.next = static_cast<uint32_t>(cur.Offset());
  }
  return m_tables.emplace(start, std::move(table)).first->second;
}

const CPdVar::AbbrevDecl* CPdVar::FindAbbrev(uint32_t start, uint32_t code) {
  // A code the unit's own table lacks is taken from a later table.
  for (uint32_t at = start; at != 0;) {
    const AbbrevTable& table = ReadAbbrevTable(at);
    auto it = table.byCode.find(code);
    if (it != table.byCode.end()) return &m_decls[it->second];
    at = table.next;
  }
  return nullptr;
}

void CPdVar::CopyProgramImage(const formats::Elf32Reader& elf) {
  for (const formats::Elf32ProgramHeader& ph : elf.ProgramHeaders()) {
    if (ph.type != formats::PT_LOAD) continue;
    std::span<const uint8_t> data = elf.SegmentData(ph);
    for (uint64_t i = 0; i < ph.memsz; ++i) {
      const uint64_t address = uint64_t{ph.paddr} + i;
      if (address >= kPdImageSize) break;
      m_abImage[address] = i < ph.filesz && i < data.size() ? data[i] : 0;
    }
  }
}

const PdTag* CPdVar::FindTag(uint32_t dPos) const {
  const PdSection info = m_sections[kSecInfo];
  if (dPos < info.start || dPos >= info.end) return nullptr;
  const uint32_t slot = m_index.Slot(dPos - info.start);
  return slot ? &m_records[slot - 1] : nullptr;
}

PdTag* CPdVar::MutableTag(uint32_t dPos) { return const_cast<PdTag*>(FindTag(dPos)); }

PdAttr CPdVar::DeclaredAttr(const PdTag& tag, uint32_t code) const {
  const PdTag* t = &tag;
  // A few steps only: a chain of declarations that loops ends here.
  for (int step = 0; step < 4; ++step) {
    const PdAttr attr = t->Attr(code);
    if (attr.Present() || t->Tag() != DW_TAG_variable) return attr;
    const PdAttr declaration = t->Attr(DW_AT_specification);
    t = declaration.bReference ? FindTag(declaration.dwValue) : nullptr;
    if (t == nullptr) return attr;
  }
  return PdAttr{};
}

const PdTag* CPdVar::GetTag(uint32_t dPos) const {
  if (!m_bLoaded || dPos == 0) return nullptr;
  const PdSection info = m_sections[kSecInfo];
  if (dPos >= info.start && dPos < info.end) {
    const uint32_t slot = m_index.Slot(dPos - info.start);
    if (slot) return &m_records[slot - 1];
  }
  DebugTrace(2, "ERROR : GetTag : Invalid dPos.\n");
  return nullptr;
}

std::string_view CPdVar::GetString(const PdAttr& attr) const {
  if (!attr.bString || attr.dwValue >= m_dwImageLength) return {};
  // Checked at load to end inside its section.
  return reinterpret_cast<const char*>(m_pImage + attr.dwValue);
}

std::span<const uint8_t> CPdVar::GetBlock(const PdAttr& attr) const {
  if (!attr.bBlock || uint64_t{attr.dwValue} + attr.dwBlockLength > m_dwImageLength) return {};
  return {m_pImage + attr.dwValue, attr.dwBlockLength};
}
