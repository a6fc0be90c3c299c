/*
 * Fills in the wanted formats of a drag or clipboard item from the ones its giver supplied.
 * DeriveFormats checks what is present, then runs passes in which every format still wanted is
 * tried by its own routine; a routine reads only formats that stood when the pass began, so the
 * results of one pass feed the next until a pass adds nothing. Validate drops a format whose
 * content does not hold up. Target bytes, symbols and variables come through one shared services
 * pointer, memory kinds through the command environment; while either is null, the formats that
 * depend on it fail.
 */
#include "debugger/windows/drop_data.h"

#include <algorithm>

#include "debugger/command/command_environment.h"
#include "debugger/command/command_text.h"
#include "debugger/command/dialog_command.h"
#include "platform/strformat.h"

namespace dbgwin {
namespace {

// Borrowed, not owned: nothing here deletes it, so the installed object must stay alive while
// items derive. It is null until SetDropServices runs, and each use below tests for that.
IDropServices* g_services = nullptr;

// The item's text as one command line matched in full by a one-conversion
// pattern.
template <typename... Out>
bool TextMatches(const std::string& text, const char* pattern, Out*... out) {
  // Match returns -1 when the pattern fits the whole line; other results count as a failure here,
  // so trailing tokens after a good value also refuse the text.
  CDialogCommand command(text, 0);
  return command.TokenCount() > 0 && command.Match(0, pattern, out...) == -1;
}

// The classification is a bit mask of the kinds found between low and high, and one bit outside
// `allowed` refuses the range. Against 0x1C7, a result of 0x41 leaves 0 and passes, while 0x11
// leaves 0x10 and fails. Without a classifier the answer is false, so Validate drops the RAM and
// ROM address and range formats.
bool KindsWithin(uint32_t low, uint32_t high, uint32_t allowed) {
  IMemoryKinds* kinds = CommandEnv().memory_kinds;
  if (kinds == nullptr) return false;
  return (kinds->ClassifyAddressRange(low, high) & ~allowed) == 0;
}

// An empty list fails, and a single value of 256 or more refuses the whole list; nothing is cut
// down to a byte.
bool ByteList(const std::vector<uint32_t>& list) {
  return !list.empty() && std::all_of(list.begin(), list.end(), [](uint32_t v) { return v < 256; });
}

void Order(uint32_t& start, uint32_t& end) {
  if (start > end) std::swap(start, end);
}

void AppendList(std::string& text, const std::vector<uint32_t>& list) {
  for (uint32_t v : list) {
    platform::StrAppendf(text, " %X", v);
    // The test follows the append, so the last value is written whole and the text may pass the
    // limit by one entry. With two-digit bytes each entry takes 3 characters: 33 entries make 99,
    // the 34th makes 102 and ends the loop, and later bytes do not appear in the text.
    if (text.size() > kListTextLimit) break;
  }
}

}  // namespace

void SetDropServices(IDropServices* services) { g_services = services; }
IDropServices* DropServices() { return g_services; }

// Both rectangles reach twice the given distance to each side of the point. With x = 100 and dragX
// = 4 the drag rectangle runs from 92 to 108, and as DragRect::Contains leaves out the right edge,
// 92 to 107 count as inside.
CDropData::CDropData(int32_t x, int32_t y, int32_t dragX, int32_t dragY, int32_t cellWidth,
                     int32_t cellHeight)
    : m_originX(x), m_originY(y) {
  m_dragRect = {x - 2 * dragX, y - 2 * dragY, x + 2 * dragX, y + 2 * dragY};
  m_startRect = {x - 2 * cellWidth, y - 2 * cellHeight, x + 2 * cellWidth, y + 2 * cellHeight};
}

// The text is stored as it came; control characters are dealt with when DeriveFormats calls
// Validate, so a caller that skips DeriveFormats holds the raw text.
CDropData CDropData::FromText(const std::string& text) {
  CDropData item;
  item.m_text = text;
  item.m_present = DDF_TEXT;
  item.m_wanted = DDF_ALL;
  return item;
}

// Failures are gathered in `bad` and cleared together at the end, and only bits that are both in
// the mask and present are looked at. DDF_VALUE and DDF_DATA have no check, since any 32-bit
// number is acceptable there.
void CDropData::Validate(uint32_t mask) {
  const uint32_t check = mask & m_present;
  uint32_t bad = 0;
  if (check & DDF_RANGE) Order(m_rangeStart, m_rangeEnd);
  if ((check & DDF_DATALIST) && m_dataList.empty()) bad |= DDF_DATALIST;
  if ((check & DDF_RAM_ADDRESS) && !KindsWithin(m_ramAddress, m_ramAddress, kRamKindMask))
    bad |= DDF_RAM_ADDRESS;
  if (check & DDF_RAM_RANGE) {
    // Ordering comes before the kind test because KindsWithin takes its arguments as low and high.
    // A range given backwards is thus turned round, not dropped.
    Order(m_ramStart, m_ramEnd);
    if (!KindsWithin(m_ramStart, m_ramEnd, kRamKindMask)) bad |= DDF_RAM_RANGE;
  }
  // This also filters what MakeSpaceData takes over unchecked: a symbol's value of 0x20 stays, one
  // of 0x200 is dropped here.
  if ((check & DDF_RAM_DATA) && m_ramData >= 256) bad |= DDF_RAM_DATA;
  if ((check & DDF_RAM_DATALIST) && !ByteList(m_ramList)) bad |= DDF_RAM_DATALIST;
  if ((check & DDF_ROM_ADDRESS) && !KindsWithin(m_romAddress, m_romAddress, kRomKindMask))
    bad |= DDF_ROM_ADDRESS;
  if (check & DDF_ROM_RANGE) {
    Order(m_romStart, m_romEnd);
    if (!KindsWithin(m_romStart, m_romEnd, kRomKindMask)) bad |= DDF_ROM_RANGE;
  }
  if ((check & DDF_ROM_DATA) && m_romData >= 256) bad |= DDF_ROM_DATA;
  if ((check & DDF_ROM_DATALIST) && !ByteList(m_romList)) bad |= DDF_ROM_DATALIST;
  // Makes the text a single line: a carriage return becomes a blank, a line feed becomes '|', and
  // any other control character, a tab included, ends the text. "a\r\nb" turns into "a |b", and
  // "12\t34" into "12". Text with nothing left is dropped.
  if (check & DDF_TEXT) {
    std::string clean;
    clean.reserve(m_text.size());
    for (char ch : m_text) {
      // Where char is signed, bytes from 0x80 up would be negative, compare below 0x20 and end the
      // text; the cast keeps them.
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c == '\r') {
        clean += ' ';
      } else if (c == '\n') {
        clean += '|';
      } else if (c < 0x20) {
        break;
      } else {
        clean += ch;
      }
    }
    m_text = std::move(clean);
    if (m_text.empty()) bad |= DDF_TEXT;
  }
  if (check & DDF_SYMBOL) {
    // The lookup result is thrown away: only the existence of the exact name counts, so without a
    // loaded symbol table a symbol format is always dropped.
    ElfSymbol symbol;
    symbol.name = m_symbol;
    if (!FoundSymbol(symbol)) bad |= DDF_SYMBOL;
  }
  // Element 4 is the length; a watch point over no bytes is refused.
  if ((check & DDF_WATCHPOINT) && m_watchPoint[4] == 0) bad |= DDF_WATCHPOINT;
  if (check & DDF_FILENAME) {
    // The name travels as one quoted token, so a blank, a quote, a backquote
    // or a '$' in it stays part of the name.
    std::string token, path;
    if (QuoteCommandToken(m_fileName, token) && TextMatches(token, "%f", &path)) {
      // The item keeps the path as "%f" returned it, which need not be spelled as the giver wrote
      // it.
      m_fileName = path;
    } else {
      bad |= DDF_FILENAME;
    }
  }
  // Clears value bits the mask does not cover, so they cannot leak into later uses: value 0x1234
  // with mask 0xFF00 becomes 0x1200.
  if (check & DDF_MASKED_VALUE) m_maskedValue &= m_mask;
  if ((check & DDF_TRACE_NUMBER) && m_traceNumber >= kTraceNumberLimit) bad |= DDF_TRACE_NUMBER;
  if ((check & DDF_VARIABLE) && m_variable.empty()) bad |= DDF_VARIABLE;
  m_present &= ~bad;
}

// Each further pass needs at least one new format that survived Validate, and present formats are
// never removed after the first check, so the loop must end. An item with a RAM range that wants
// the byte list reads the bytes in the first pass, finds nothing left to want in the second and
// stops.
void CDropData::DeriveFormats() {
  // The giver's own formats are checked first, so nothing is derived from an invalid one.
  Validate(m_present);
  for (;;) {
    // Had tests this snapshot. Formats made during the pass stay invisible until the next one, so
    // the order of the cases below does not decide which sources a routine sees.
    m_before = m_present;
    // A present format is no longer wanted and so is never overwritten. As a result m_wanted ends
    // up holding only what could not be made, and a giver has to set it again before handing the
    // item on.
    m_wanted &= ~m_before;
    uint32_t made = 0;
    // Stops at DDF_LAST, so the upper bits of DDF_ALL, which name no format, are not visited.
    for (uint32_t bit = DDF_VALUE; bit <= DDF_LAST; bit <<= 1) {
      if ((m_wanted & bit) == 0) continue;
      bool ok = false;
      switch (bit) {
        case DDF_VALUE: ok = MakeValue(); break;
        case DDF_RANGE: ok = MakeRange(); break;
        case DDF_DATA: ok = MakeData(); break;
        case DDF_DATALIST: ok = MakeDataList(); break;
        case DDF_RAM_ADDRESS: ok = MakeRamAddress(); break;
        case DDF_RAM_RANGE: ok = MakeRamRange(); break;
        case DDF_RAM_DATA: ok = MakeRamData(); break;
        case DDF_RAM_DATALIST: ok = MakeRamDataList(); break;
        case DDF_ROM_ADDRESS: ok = MakeRomAddress(); break;
        case DDF_ROM_RANGE: ok = MakeRomRange(); break;
        case DDF_ROM_DATA: ok = MakeRomData(); break;
        case DDF_ROM_DATALIST: ok = MakeRomDataList(); break;
        case DDF_TEXT: ok = MakeText(); break;
        case DDF_SYMBOL: ok = MakeSymbol(); break;
        case DDF_WATCHPOINT: ok = MakeWatchPoint(); break;
        case DDF_FILENAME:
          if (Had(DDF_TEXT)) {
            // The text is taken over as it stands; Validate decides after the pass whether it
            // parses as a file name.
            m_fileName = m_text;
            ok = true;
          }
          break;
        case DDF_MASKED_VALUE: ok = MakeMaskedValue(); break;
        case DDF_VARIABLE:
          if (g_services != nullptr) {
            ok = (Had(DDF_TEXT) && g_services->VarIdFromName(m_text, m_variable)) ||
                 (Had(DDF_SYMBOL) && g_services->VarIdFromName(m_symbol, m_variable));
          }
          break;
        default: break;  // the trace number is only ever set by its source
      }
      if (ok) made |= bit;
    }
    m_present |= made;
    // Only the new formats need checking. One that is rejected stays wanted and is tried again if
    // the pass added something else.
    Validate(made);
    if (m_present == m_before) break;
  }
  // With the snapshot empty Had is false for every format, so a Make routine called outside
  // DeriveFormats finds no source and returns false.
  m_before = 0;
}

bool CDropData::FoundSymbol(ElfSymbol& symbol) const {
  return g_services != nullptr && g_services->SymbolTableLoaded() &&
         g_services->SymbolByName(symbol);
}

// The variable's name is not handed back. The size may come back as 0, which callers that build a
// range must test for.
bool CDropData::VariableAddress(uint32_t& address, uint32_t& size) const {
  std::string name;
  return Had(DDF_VARIABLE) && g_services != nullptr &&
         g_services->VarAddress(m_variable, name, address, size);
}

// Reads start to end inclusive, all or nothing: `out` changes only after the last byte was read.
// The limit compares the distance, so 0 to 0xFFFF (65536 bytes) is read and 0 to 0x10000 is
// refused.
bool CDropData::ReadBytes(uint32_t start, uint32_t end, std::vector<uint32_t>& out) const {
  if (g_services == nullptr || end < start || end - start >= kMaxDerivedBytes) return false;
  std::vector<uint32_t> bytes;
  bytes.reserve(end - start + 1);
  for (uint32_t a = start;; ++a) {
    uint32_t v = 0;
    if (!g_services->ReadValue(a, v)) return false;
    bytes.push_back(v & 0xFF);
    // Leaving the loop here, after the read, lets `end` be 0xFFFFFFFF; a condition of a <= end
    // would then never turn false.
    if (a == end) break;
  }
  out = std::move(bytes);
  return true;
}

namespace {
// A symbol of one of the wanted kinds (1 data, 2 code) named by the item.
bool SymbolOfKind(const CDropData& d, bool had, uint32_t kinds, ElfSymbol& s) {
  // `had` comes from the caller because CDropData::Had is private and this is a free function.
  IDropServices* sv = DropServices();
  if (!had || sv == nullptr || !sv->SymbolTableLoaded()) return false;
  s.name = d.m_symbol;
  return sv->SymbolByName(s) && (s.kind & kinds) != 0;
}
constexpr uint32_t kAnyKind = kSymData | kSymCode;
// Last address a symbol covers; size 0 counts as 1. Value 0x100 with size 4 gives 0x103, with size
// 0 gives 0x100.
uint32_t LastOf(const ElfSymbol& s) { return s.value + std::max<uint32_t>(s.size, 1) - 1; }
}  // namespace

// The sources are tried in a fixed order of preference and the first one wins; ranges give their
// start. The returns use the comma operator to assign the field and then yield true.
bool CDropData::MakeValue() {
  ElfSymbol s;
  uint32_t size = 0;
  if (SymbolOfKind(*this, Had(DDF_SYMBOL), kAnyKind, s)) return m_value = s.value, true;
  if (Had(DDF_RANGE)) return m_value = m_rangeStart, true;
  if (Had(DDF_RAM_ADDRESS)) return m_value = m_ramAddress, true;
  if (Had(DDF_RAM_RANGE)) return m_value = m_ramStart, true;
  if (Had(DDF_ROM_ADDRESS)) return m_value = m_romAddress, true;
  if (Had(DDF_ROM_RANGE)) return m_value = m_romStart, true;
  if (Had(DDF_TEXT) && TextMatches(m_text, "%H", &m_value)) return true;
  // A masked value is a plain number only when every bit is fixed, hence the test for a full mask
  // here and in the other routines.
  if (Had(DDF_MASKED_VALUE) && m_mask == 0xFFFFFFFF) return m_value = m_maskedValue, true;
  return VariableAddress(m_value, size);
}

bool CDropData::MakeRange() {
  ElfSymbol s;
  AddressRange r;
  uint32_t a = 0, size = 0;
  auto set = [this](uint32_t lo, uint32_t hi) {
    m_rangeStart = lo;
    m_rangeEnd = hi;
    return true;
  };
  if (SymbolOfKind(*this, Had(DDF_SYMBOL), kAnyKind, s)) return set(s.value, LastOf(s));
  if (Had(DDF_TEXT) && TextMatches(m_text, "%Y", &r)) return set(r.start, r.end);
  if (Had(DDF_RAM_RANGE)) return set(m_ramStart, m_ramEnd);
  if (Had(DDF_ROM_RANGE)) return set(m_romStart, m_romEnd);
  if (Had(DDF_VALUE)) return set(m_value, m_value);
  if (Had(DDF_RAM_ADDRESS)) return set(m_ramAddress, m_ramAddress);
  if (Had(DDF_ROM_ADDRESS)) return set(m_romAddress, m_romAddress);
  // Size 0 would make the end a - 1, and Validate would then swap the pair into a range of two
  // addresses.
  if (VariableAddress(a, size) && size > 0) return set(a, a + size - 1);
  return false;
}

// Lists give their first element. The number is not limited to a byte, so a symbol's full value
// fits.
bool CDropData::MakeData() {
  ElfSymbol s;
  if (SymbolOfKind(*this, Had(DDF_SYMBOL), kAnyKind, s)) return m_data = s.value, true;
  if (Had(DDF_DATALIST) && !m_dataList.empty()) return m_data = m_dataList[0], true;
  if (Had(DDF_RAM_DATA)) return m_data = m_ramData, true;
  if (Had(DDF_ROM_DATA)) return m_data = m_romData, true;
  if (Had(DDF_RAM_DATALIST) && !m_ramList.empty()) return m_data = m_ramList[0], true;
  if (Had(DDF_ROM_DATALIST) && !m_romList.empty()) return m_data = m_romList[0], true;
  if (Had(DDF_TEXT) && TextMatches(m_text, "%H", &m_data)) return true;
  if (Had(DDF_MASKED_VALUE) && m_mask == 0xFFFFFFFF) return m_data = m_maskedValue, true;
  return false;
}

// Whole lists come before single values, which become lists of one element; the text is parsed
// only when no other source exists.
bool CDropData::MakeDataList() {
  if (Had(DDF_RAM_DATALIST)) return m_dataList = m_ramList, true;
  if (Had(DDF_ROM_DATALIST)) return m_dataList = m_romList, true;
  if (Had(DDF_DATA)) return m_dataList = {m_data}, true;
  if (Had(DDF_RAM_DATA)) return m_dataList = {m_ramData}, true;
  if (Had(DDF_ROM_DATA)) return m_dataList = {m_romData}, true;
  return Had(DDF_TEXT) && TextMatches(m_text, "%B", &m_dataList);
}

bool CDropData::MakeRamAddress() {
  // A ROM address from an earlier pass blocks a RAM address. Within one pass both can be made from
  // the same source, as Had sees neither yet, and Validate then keeps whichever fits its memory
  // kinds.
  if (Had(DDF_ROM_ADDRESS)) return false;
  ElfSymbol s;
  uint32_t size = 0;
  if (SymbolOfKind(*this, Had(DDF_SYMBOL), kSymData, s)) return m_ramAddress = s.value, true;
  if (Had(DDF_RAM_RANGE)) return m_ramAddress = m_ramStart, true;
  if (Had(DDF_WATCHPOINT)) return m_ramAddress = m_watchPoint[1], true;
  if (Had(DDF_TEXT) && TextMatches(m_text, "%a", &m_ramAddress)) return true;
  if (Had(DDF_VALUE)) return m_ramAddress = m_value, true;
  if (Had(DDF_RANGE)) return m_ramAddress = m_rangeStart, true;
  if (Had(DDF_MASKED_VALUE) && m_mask == 0xFFFFFFFF) return m_ramAddress = m_maskedValue, true;
  return VariableAddress(m_ramAddress, size);
}

bool CDropData::MakeRamRange() {
  if (Had(DDF_ROM_RANGE)) return false;
  ElfSymbol s;
  AddressRange r;
  uint32_t a = 0, size = 0;
  auto set = [this](uint32_t lo, uint32_t hi) {
    m_ramStart = lo;
    m_ramEnd = hi;
    return true;
  };
  if (SymbolOfKind(*this, Had(DDF_SYMBOL), kSymData, s)) return set(s.value, LastOf(s));
  if (Had(DDF_TEXT) && TextMatches(m_text, "%l", &r)) return set(r.start, r.end);
  if (Had(DDF_WATCHPOINT) && m_watchPoint[4] > 0)
    return set(m_watchPoint[1], m_watchPoint[1] + m_watchPoint[4] - 1);
  if (Had(DDF_RAM_ADDRESS)) return set(m_ramAddress, m_ramAddress);
  if (Had(DDF_RANGE)) return set(m_rangeStart, m_rangeEnd);
  if (Had(DDF_VALUE)) return set(m_value, m_value);
  if (VariableAddress(a, size) && size > 0) return set(a, a + size - 1);
  return false;
}

// The RAM and ROM byte formats mirror each other: one space's fields and
// the format of the other space that blocks them.
struct CDropData::Space {
  // The first six members are format bits, the rest are pointers to the CDropData fields that hold
  // those formats, so MakeSpaceData and MakeSpaceList can serve both spaces.
  uint32_t address, range, data, list, otherData, otherList;
  uint32_t CDropData::*addressField;
  uint32_t CDropData::*startField;
  uint32_t CDropData::*endField;
  uint32_t CDropData::*dataField;
  std::vector<uint32_t> CDropData::*listField;
};

// The initialisers follow the declaration order of Space. Many neighbours share a type, so two
// swapped entries would still compile.
const CDropData::Space CDropData::kRam{DDF_RAM_ADDRESS, DDF_RAM_RANGE, DDF_RAM_DATA,
                                       DDF_RAM_DATALIST, DDF_ROM_DATA, DDF_ROM_DATALIST,
                                       &CDropData::m_ramAddress, &CDropData::m_ramStart,
                                       &CDropData::m_ramEnd, &CDropData::m_ramData,
                                       &CDropData::m_ramList};
const CDropData::Space CDropData::kRom{DDF_ROM_ADDRESS, DDF_ROM_RANGE, DDF_ROM_DATA,
                                       DDF_ROM_DATALIST, DDF_RAM_DATA, DDF_RAM_DATALIST,
                                       &CDropData::m_romAddress, &CDropData::m_romStart,
                                       &CDropData::m_romEnd, &CDropData::m_romData,
                                       &CDropData::m_romList};

// Reading the target comes first, at the address or at the range's start; a failed read falls
// through to the sources already in the item.
bool CDropData::MakeSpaceData(const Space& sp) {
  if (Had(sp.otherData)) return false;
  ElfSymbol s;
  uint32_t& out = this->*sp.dataField;
  const std::vector<uint32_t>& list = this->*sp.listField;
  IDropServices* sv = g_services;
  if (Had(sp.address) && sv && sv->ReadValue(this->*sp.addressField, out)) return true;
  if (Had(sp.range) && sv && sv->ReadValue(this->*sp.startField, out)) return true;
  if (Had(sp.list) && !list.empty()) return out = list[0], true;
  if (SymbolOfKind(*this, Had(DDF_SYMBOL), kAnyKind, s)) return out = s.value, true;
  if (Had(DDF_TEXT) && TextMatches(m_text, "%W", &out)) return true;
  if (Had(DDF_DATA)) return out = m_data, true;
  if (Had(DDF_MASKED_VALUE) && m_mask == 0xFFFFFFFF) return out = m_maskedValue, true;
  return false;
}

// The whole range is read first. If it is too long or a byte cannot be read, the list falls back
// to a single data byte, the text, one byte at the address, and so on down.
bool CDropData::MakeSpaceList(const Space& sp) {
  if (Had(sp.otherList)) return false;
  ElfSymbol s;
  uint32_t v = 0;
  std::vector<uint32_t>& out = this->*sp.listField;
  if (Had(sp.range) && ReadBytes(this->*sp.startField, this->*sp.endField, out)) return true;
  if (Had(sp.data)) return out = {this->*sp.dataField}, true;
  if (Had(DDF_TEXT) && TextMatches(m_text, "%X", &out)) return true;
  if (Had(sp.address) && g_services && g_services->ReadValue(this->*sp.addressField, v))
    return out = {v}, true;
  if (SymbolOfKind(*this, Had(DDF_SYMBOL), kAnyKind, s)) return out = {s.value}, true;
  if (Had(DDF_DATALIST)) return out = m_dataList, true;
  return false;
}

bool CDropData::MakeRamData() { return MakeSpaceData(kRam); }
bool CDropData::MakeRamDataList() { return MakeSpaceList(kRam); }
bool CDropData::MakeRomData() { return MakeSpaceData(kRom); }
bool CDropData::MakeRomDataList() { return MakeSpaceList(kRom); }

// Mirrors MakeRamAddress with code symbols and the "%A" conversion; a watch point is no source
// here.
bool CDropData::MakeRomAddress() {
  if (Had(DDF_RAM_ADDRESS)) return false;
  ElfSymbol s;
  uint32_t size = 0;
  if (SymbolOfKind(*this, Had(DDF_SYMBOL), kSymCode, s)) return m_romAddress = s.value, true;
  if (Had(DDF_ROM_RANGE)) return m_romAddress = m_romStart, true;
  if (Had(DDF_TEXT) && TextMatches(m_text, "%A", &m_romAddress)) return true;
  if (Had(DDF_VALUE)) return m_romAddress = m_value, true;
  if (Had(DDF_RANGE)) return m_romAddress = m_rangeStart, true;
  if (Had(DDF_MASKED_VALUE) && m_mask == 0xFFFFFFFF) return m_romAddress = m_maskedValue, true;
  return VariableAddress(m_romAddress, size);
}

bool CDropData::MakeRomRange() {
  if (Had(DDF_RAM_RANGE)) return false;
  ElfSymbol s;
  AddressRange r;
  uint32_t a = 0, size = 0;
  auto set = [this](uint32_t lo, uint32_t hi) {
    m_romStart = lo;
    m_romEnd = hi;
    return true;
  };
  if (SymbolOfKind(*this, Had(DDF_SYMBOL), kSymCode, s)) return set(s.value, LastOf(s));
  if (Had(DDF_TEXT) && TextMatches(m_text, "%L", &r)) return set(r.start, r.end);
  if (Had(DDF_ROM_ADDRESS)) return set(m_romAddress, m_romAddress);
  if (Had(DDF_RANGE)) return set(m_rangeStart, m_rangeEnd);
  if (Had(DDF_VALUE)) return set(m_value, m_value);
  if (VariableAddress(a, size) && size > 0) return set(a, a + size - 1);
  return false;
}

// The most specific format present supplies the text, and the order of the branches is that
// preference. The string is built apart and moved into m_text only on success.
bool CDropData::MakeText() {
  std::string t;
  if (Had(DDF_MASKED_VALUE)) {
    t = ":";
    // Bit 31 comes first and an uncovered bit is an X: mask 0xF with value 0x5 gives ":", 28 times
    // X, then 0101.
    for (int bit = 31; bit >= 0; --bit) {
      const uint32_t m = 1u << bit;
      t += (m_mask & m) == 0 ? 'X' : ((m_maskedValue & m) ? '1' : '0');
    }
  } else if (Had(DDF_FILENAME)) {
    t = m_fileName;
  } else if (Had(DDF_SYMBOL)) {
    t = m_symbol;
  } else if (Had(DDF_WATCHPOINT)) {
    const auto& w = m_watchPoint;
    // Writes the six fields in the order in which MakeWatchPoint's pattern reads them. The casts
    // print an index of 0xFFFFFFFF as -1.
    t = platform::StrPrintf("WatchPoint %d %X %d %d %d %X", static_cast<int32_t>(w[0]), w[1],
                            static_cast<int32_t>(w[2]), static_cast<int32_t>(w[3]),
                            static_cast<int32_t>(w[4]), w[5]);
  } else if (Had(DDF_RAM_DATALIST)) {
    AppendList(t, m_ramList);
  } else if (Had(DDF_RAM_DATA)) {
    t = platform::StrPrintf(" %X", m_ramData);
  } else if (Had(DDF_RAM_RANGE)) {
    // Start and length, both in hex: 0x100 to 0x10F gives " 100 L10". The general range further
    // down writes its two ends instead.
    t = platform::StrPrintf(" %X L%X", m_ramStart, m_ramEnd - m_ramStart + 1);
  } else if (Had(DDF_RAM_ADDRESS)) {
    t = platform::StrPrintf(" %X", m_ramAddress);
  } else if (Had(DDF_ROM_DATALIST)) {
    AppendList(t, m_romList);
  } else if (Had(DDF_ROM_DATA)) {
    t = platform::StrPrintf(" %X", m_romData);
  } else if (Had(DDF_ROM_RANGE)) {
    t = platform::StrPrintf(" %X L%X", m_romStart, m_romEnd - m_romStart + 1);
  } else if (Had(DDF_ROM_ADDRESS)) {
    t = platform::StrPrintf(" %X", m_romAddress);
  } else if (Had(DDF_DATALIST)) {
    AppendList(t, m_dataList);
  } else if (Had(DDF_DATA)) {
    t = platform::StrPrintf(" %X", m_data);
  } else if (Had(DDF_RANGE)) {
    t = platform::StrPrintf(" %X %X", m_rangeStart, m_rangeEnd);
  } else if (Had(DDF_VALUE)) {
    t = platform::StrPrintf(" %X", m_value);
  } else if (Had(DDF_VARIABLE) && g_services != nullptr) {
    uint32_t address = 0, size = 0;
    if (!g_services->VarAddress(m_variable, t, address, size)) return false;
  } else {
    return false;
  }
  m_text = std::move(t);
  return true;
}

// Tries the text as an exact name, then the watch point's symbol index, then the RAM address among
// data symbols and the ROM address among code symbols. The record is blanked before each later
// try, so that a lookup sees only its own key.
bool CDropData::MakeSymbol() {
  IDropServices* sv = g_services;
  if (sv == nullptr || !sv->SymbolTableLoaded()) return false;
  ElfSymbol s;
  if (Had(DDF_TEXT)) {
    s.name = m_text;
    if (sv->SymbolByName(s)) return m_symbol = m_text, true;
  }
  if (Had(DDF_WATCHPOINT) && m_watchPoint[0] != 0xFFFFFFFF) {
    s = ElfSymbol{};
    s.index = m_watchPoint[0];
    if (sv->SymbolByIndex(s)) return m_symbol = s.name, true;
  }
  if (Had(DDF_RAM_ADDRESS)) {
    s = ElfSymbol{};
    s.value = m_ramAddress;
    s.kind = kSymData;
    if (sv->SymbolByAddress(s)) return m_symbol = s.name, true;
  }
  if (Had(DDF_ROM_ADDRESS)) {
    s = ElfSymbol{};
    s.value = m_romAddress;
    s.kind = kSymCode;
    if (sv->SymbolByAddress(s)) return m_symbol = s.name, true;
  }
  return false;
}

bool CDropData::MakeWatchPoint() {
  ElfSymbol s;
  auto set = [this](uint32_t index, uint32_t address, uint32_t length) {
    // Derived watch points get type 3, display 0 and offset 0; an index of 0xFFFFFFFF says that no
    // symbol belongs to them.
    m_watchPoint = {index, address, 3, 0, length, 0};
    return true;
  };
  if (Had(DDF_TEXT)) {
    int32_t index = 0, type = 0, display = 0, length = 0;
    uint32_t address = 0, offset = 0;
    if (TextMatches(m_text, "WATCHPOINT %n %a %n %n %n %H", &index, &address, &type, &display,
                    &length, &offset)) {
      m_watchPoint = {static_cast<uint32_t>(index),   address, static_cast<uint32_t>(type),
                      static_cast<uint32_t>(display), static_cast<uint32_t>(length), offset};
      return true;
    }
  }
  // A label without a size (most assembler data) watches one byte, as the
  // WP word does with it; a zero length would make the record invalid.
  if (SymbolOfKind(*this, Had(DDF_SYMBOL), kSymData, s))
    return set(s.index, s.value, std::max<uint32_t>(s.size, 1));
  if (Had(DDF_RAM_RANGE)) return set(0xFFFFFFFF, m_ramStart, m_ramEnd - m_ramStart + 1);
  if (Had(DDF_RAM_ADDRESS)) return set(0xFFFFFFFF, m_ramAddress, 1);
  uint32_t address = 0, size = 0;
  std::string name;
  // VariableAddress would drop the name, which is needed here to find the symbol. The symbol
  // supplies only the index; address and length are the variable's.
  if (Had(DDF_VARIABLE) && g_services != nullptr &&
      g_services->VarAddress(m_variable, name, address, size)) {
    s = ElfSymbol{};
    s.name = name;
    if (FoundSymbol(s) && s.kind == kSymData) return set(s.index, address, size);
  }
  return false;
}

bool CDropData::MakeMaskedValue() {
  ValueMask vm;
  if (Had(DDF_TEXT) && TextMatches(m_text, "%k", &vm)) {
    m_maskedValue = vm.value;
    m_mask = vm.mask;
    return true;
  }
  // A plain number fixes all 32 bits, and MakeValue and MakeData accept exactly such a full mask
  // on the way back.
  if (Had(DDF_VALUE)) return m_maskedValue = m_value, m_mask = 0xFFFFFFFF, true;
  if (Had(DDF_DATA)) return m_maskedValue = m_data, m_mask = 0xFFFFFFFF, true;
  return false;
}

}  // namespace dbgwin
