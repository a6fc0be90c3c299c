/*
 * Shows RAM or ROM as rows of 16 bytes, in hex and as characters, with selection, typing, cut,
 * copy and paste. CViewMem holds which addresses are shown and marked, the line map built from the
 * shown ones, and the display mode; CTextMem asks it for the address behind a line and draws what
 * it reads from the target. Edits are not written directly but sent as command lines to the
 * application. A change to the shown ranges has to end in RebuildLineMap, or the pane's lines and
 * the map disagree.
 */
#include "debugger/windows/mem_pane.h"

#include <algorithm>

#include "debugger/command/dialog_command.h"
#include "debugger/command/menu_ids.h"
#include "debugger/command/notify_codes.h"
#include "debugger/core/settings/profile.h"
#include "debugger/program/prg_data.h"
#include "debugger/target/cio.h"
#include "debugger/windows/drop_data.h"
#include "platform/strformat.h"

namespace dbgwin {

using platform::StrPrintf;

namespace {

constexpr uint32_t kRamUpper = 0xFFFFFF;
// One E command per this many bytes keeps every line far below the
// executor's 4096-byte limit.
constexpr size_t kBytesPerEnterLine = 256;

constexpr CommandWord kRamWords[] = {
    {"RAM", "MODE0-3|ALL|ENable range|DISable range|MARK range|UNMARK range",
     "sets the RAM window's display mode and which bytes it shows and marks"},
};
constexpr CommandWord kRomWords[] = {
    {"ROM", "MODE0-3|ALL|ENable range|DISable range|MARK range|UNMARK range",
     "sets the ROM window's display mode and which bytes it shows and marks"},
};

// 0x20 to 0x7E; GetLineText shows all other bytes as a dot.
bool Printable(uint8_t b) { return b >= 0x20 && b < 0x7F; }

}  // namespace

// Only the two low attribute bits count: bit 1 answers the Write mode (1), bit 0 the Read mode
// (2). An attribute of 3 is selected by modes 1, 2 and 3, an attribute of 0 by mode 4 alone; mode
// 0 selects nothing.
bool AccessFlagSelects(int mode, uint8_t attr) {
  const uint8_t a = attr & 3;
  switch (mode) {
    case 1: return a == 2 || a == 3;
    case 2: return a == 1 || a == 3;
    case 3: return a != 0;
    case 4: return a == 0;
    default: return false;
  }
}

// Looks for the next cell of type 1 behind the cursor, first on its own line and then from column
// 0 of the following ones. With `units` the search steps by whole bytes, without it by single
// digits. When none is left the cursor stays and the result is false.
bool MoveToNextCell(CWndText& pane, bool units) {
  Cell at = pane.m_ptCursor;
  for (int32_t line = at.line; line >= 0 && line < pane.m_nLines; ++line) {
    for (int32_t col = line == at.line ? at.col + 1 : 0; col < pane.m_nCols; ++col) {
      if (pane.GetCellType(col, line, units ? 1 : 0) == 1) {
        pane.GotoCell(false, false, col, line);
        return true;
      }
    }
  }
  return false;
}

// ---- the pane ----

CTextMem::CTextMem(IWindowApp& app, CIo& io, CViewMem& view) : CWndText(app), m_io(io), m_view(view) {
  // 16 bytes at three columns each take 48, and 16 characters fill the rest of the 64.
  m_nCols = 64;
  m_bSelectable = true;
}

CTextRam::CTextRam(IWindowApp& app, CIo& io, CViewMem& view) : CTextMem(app, io, view) {
  // Only a starting value: once the view is created, RebuildLineMap sets the count from the line
  // map.
  m_nLines = 2048;
  m_nRefreshMode = 2;
  m_notifyCodes = {ZN_RAM_REFRESH, ZN_MEMORY_CHANGED};
}

CTextRom::CTextRom(IWindowApp& app, CIo& io, CViewMem& view) : CTextMem(app, io, view) {
  m_nLines = 63488;
  m_nRefreshMode = 1;
  m_notifyCodes = {ZN_ROM_REFRESH, ZN_MEMORY_RELOADED, ZN_PROGRAM_LOADED};
}

bool CTextMem::IsRam() const { return m_view.GetSpace() == CViewMem::Space::kRam; }

// Returns 64 bits so that -1 can mean no byte while every 32-bit address stays usable. In a row at
// 0x100, column 7 belongs to byte 2, so 0x102, or 0x10D when mirrored. The blank behind a hex pair
// counts with that pair.
int64_t CTextMem::CellAddress(int32_t column, int32_t line) const {
  if (line < 0 || line >= m_nLines) return -1;
  const int64_t row = m_view.LineToAddress(line);
  if (row < 0) return -1;
  const bool mirrored = (m_view.Mode() & 1) != 0;
  if (column >= 0 && column < kCharColumn) {
    const int32_t byte = column / 3;
    return row + (mirrored ? 15 - byte : byte);
  }
  if (column >= kCharColumn && column < 64) return row + (mirrored ? 63 - column : column - kCharColumn);
  return -1;
}

// A line without an address leaves the buffers as the caller prepared them, and so does each byte
// that is not shown.
void CTextMem::GetLineText(int32_t line, char* text, char* fg, char* bg) {
  const int64_t row = m_view.LineToAddress(line);
  if (row < 0) return;
  const uint32_t address = static_cast<uint32_t>(row);
  // The zeros matter: GetFlags stops at the window's last address and leaves the remaining entries
  // alone, so bytes past the end read as not enabled.
  uint8_t data[16] = {}, attr[16] = {}, enabled[16] = {}, marked[16] = {};
  m_io.AccessMemory(CIo::kOpGet, data, address, 16);
  m_io.GetMemoryAttributes(attr, address, 16);
  m_view.GetEnableFlags(address, enabled);
  m_view.GetMarkFlags(address, marked);
  const bool mirrored = (m_view.Mode() & 1) != 0;
  const bool ram = IsRam();
  for (int i = 0; i < 16; ++i) {
    if (enabled[i] == 0) continue;
    if (ram && attr[i] >= CIo::kAttrNoRegister) continue;  // no register there
    // The inverse of CellAddress. When mirrored, byte 0 has its hex digits at column 45 and its
    // character at column 63, and byte 15 starts at column 0.
    const int hex = mirrored ? 45 - 3 * i : 3 * i;
    const int chr = mirrored ? 63 - i : kCharColumn + i;
    if (ram && (attr[i] & CIo::kAttrNotCurrent) != 0) {
      text[hex] = text[hex + 1] = text[chr] = '*';
    } else {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      text[hex] = kDigits[data[i] >> 4];
      text[hex + 1] = kDigits[data[i] & 15];
      text[chr] = Printable(data[i]) ? static_cast<char>(data[i]) : '.';
    }
    // RAM bytes are flagged through the chosen access mode, ROM bytes by any attribute at all.
    // Flag and mark use different buffers, so one byte can show both.
    const bool flagged = ram ? AccessFlagSelects(m_view.AccessFlagMode(), attr[i]) : attr[i] != 0;
    if (flagged) bg[hex] = bg[hex + 1] = bg[chr] = 'R';
    if (marked[i] != 0) fg[hex] = fg[hex + 1] = fg[chr] = 'N';
  }
}

// Type 0 is no cell, 1 a usable one, 2 the blank between hex pairs. Mode 0 reports each column so;
// mode 1 gives one cell per byte, and only in the half where the cursor stands: the first digit of
// each pair, or each character.
int CTextMem::GetCellType(int32_t column, int32_t line, int mode) {
  if (line < 0 || line >= m_nLines || column < 0 || column >= 64) return 0;
  const bool hex = column < kCharColumn;
  if (mode == 0) return hex && column % 3 == 2 ? 2 : 1;
  if (m_ptCursor.col >= kCharColumn) return hex ? 0 : 1;
  return hex && column % 3 == 0 ? 1 : 0;
}

// Compares addresses, not screen positions, so a selected byte is highlighted in the hex half and
// in the character half alike, also when rows are mirrored. Both ends are included, in either
// order.
bool CTextMem::IsCellSelected(int32_t column, int32_t line) {
  if (!m_bSelection) return false;
  if (column < kCharColumn && column % 3 == 2) return false;
  const int64_t at = CellAddress(column, line);
  // The clamp brings an end that lies beyond the last column back onto column 63, where an address
  // exists.
  const int64_t a = CellAddress(std::min(m_ptAnchor.col, 63), m_ptAnchor.line);
  const int64_t b = CellAddress(std::min(m_ptSelEnd.col, 63), m_ptSelEnd.line);
  if (at < 0 || a < 0 || b < 0) return false;
  return at >= std::min(a, b) && at <= std::max(a, b);
}

// The address is worked out first, then the selection is collapsed onto the cursor, so a query
// that follows answers from the cursor. A cell without a byte gives an empty answer.
std::string CTextMem::AddressAnswer(Cell cell) {
  const int64_t address = CellAddress(std::min(cell.col, 63), cell.line);
  m_bSelection = false;
  m_ptAnchor = m_ptSelEnd = m_ptCursor;
  return address < 0 ? std::string() : StrPrintf("%X", static_cast<uint32_t>(address));
}

void CTextMem::OnNotify(int code, intptr_t lParam) {
  // For the query codes lParam is a pointer to the string to fill; with other codes it may be
  // anything, so it is dereferenced only in those cases.
  auto* answer = reinterpret_cast<std::string*>(lParam);
  switch (code) {
    case ZN_QUERY_PARAMETER1:
      if (answer != nullptr) *answer = AddressAnswer(m_bSelection ? m_ptAnchor : m_ptCursor);
      return;
    case ZN_QUERY_PARAMETER2:
      if (answer != nullptr) *answer = AddressAnswer(m_bSelection ? m_ptSelEnd : m_ptCursor);
      return;
    case ZN_QUERY_PARAMETER3:
      // The address that GetContextMenuId stored when the menu was opened.
      if (answer != nullptr) *answer = IsRam() ? StrPrintf("%X", m_nParameter3) : std::string();
      return;
    default: CWndText::OnNotify(code, lParam);
  }
}

uint32_t CTextMem::CanCutAt(Cell) { return m_bSelection ? uint32_t{IsRam() ? DDF_RAM_RANGE : DDF_ROM_RANGE} : 0u; }
uint32_t CTextMem::CanCopyAt(Cell cell) { return CanCutAt(cell); }

// Without a selection, or with an end that has no address, the item is left as it was. Anchor and
// end are sorted, so selecting backwards works too.
void CTextMem::CopyAt(Cell, CDropData& item) {
  if (!m_bSelection) return;
  const int64_t a = CellAddress(std::min(m_ptAnchor.col, 63), m_ptAnchor.line);
  const int64_t b = CellAddress(std::min(m_ptSelEnd.col, 63), m_ptSelEnd.line);
  if (a < 0 || b < 0) return;
  const uint32_t lo = static_cast<uint32_t>(std::min(a, b)), hi = static_cast<uint32_t>(std::max(a, b));
  if (IsRam()) {
    item.m_ramStart = lo;
    item.m_ramEnd = hi;
    item.m_present = DDF_RAM_RANGE;
    // A narrow wish list keeps DeriveFormats to reading the selected bytes; no symbol or text is
    // worked out at this point.
    item.m_wanted = DDF_RAM_RANGE | DDF_RAM_DATALIST;
  } else {
    item.m_romStart = lo;
    item.m_romEnd = hi;
    item.m_present = DDF_ROM_RANGE;
    item.m_wanted = DDF_ROM_RANGE | DDF_ROM_DATALIST;
  }
  item.DeriveFormats();
  // Set only after deriving, which has used up m_wanted. The takers may now derive much more:
  // 0x13F0F covers the general and the ROM formats, text, symbol and masked value.
  item.m_wanted = IsRam() ? DDF_DEFAULT_WANTED : 0x13F0F;
}

// CopyAt has to come first, as it reads the bytes before the command overwrites them. If
// validation dropped the range, no command is sent.
void CTextMem::CutAt(Cell cell, CDropData& item) {
  CopyAt(cell, item);
  const bool ram = IsRam();
  if (!item.Has(ram ? DDF_RAM_RANGE : DDF_ROM_RANGE)) return;
  m_app.ExecuteCommand(StrPrintf("+F %X %X 0", ram ? item.m_ramStart : item.m_romStart,
                                 ram ? item.m_ramEnd : item.m_romEnd));
}

// 0xE0 is the RAM range, data and data list; 0xE00 is the same three for ROM. PasteAt handles
// exactly these.
uint32_t CTextMem::CanPasteAt(Cell) { return IsRam() ? 0xE0 : 0xE00; }

// Prefers the byte list, then the single byte, then the bare range. The list was read when the
// item was made, whereas the range is only named in the command.
void CTextMem::PasteAt(Cell cell, const CDropData& item) {
  const int64_t at = CellAddress(cell.col, cell.line);
  if (at < 0) return;
  const uint32_t address = static_cast<uint32_t>(at);
  const bool ram = IsRam();
  const std::vector<uint32_t>& list = ram ? item.m_ramList : item.m_romList;
  if (item.Has(ram ? DDF_RAM_DATALIST : DDF_ROM_DATALIST)) {
    // Long lists go as several lines, so nothing is cut at the line limit.
    for (size_t i = 0; i < list.size(); i += kBytesPerEnterLine) {
      // 600 bytes pasted at 0x1000 become three lines, at 0x1000, 0x1100 and 0x1200, with 256, 256
      // and 88 bytes.
      std::string line = StrPrintf("+E %X", static_cast<uint32_t>(address + i));
      for (size_t j = i; j < list.size() && j < i + kBytesPerEnterLine; ++j)
        line += StrPrintf(" %X", list[j] & 0xFF);
      m_app.ExecuteCommand(line);
    }
  } else if (item.Has(ram ? DDF_RAM_DATA : DDF_ROM_DATA)) {
    m_app.ExecuteCommand(StrPrintf("+E %X %X", address, (ram ? item.m_ramData : item.m_romData) & 0xFF));
  } else if (item.Has(ram ? DDF_RAM_RANGE : DDF_ROM_RANGE)) {
    m_app.ExecuteCommand(StrPrintf("+M %X %X %X", ram ? item.m_ramStart : item.m_romStart,
                                   ram ? item.m_ramEnd : item.m_romEnd, address));
  }
}

// Remembers the address under the pointer for ZN_QUERY_PARAMETER3. ROM and places without a byte
// return 0 and leave the remembered address alone.
int CTextMem::GetContextMenuId(int32_t x, int32_t y) {
  if (!IsRam()) return 0;
  int32_t outside = 0;
  const Cell cell = PointToCell(x, y, outside);
  const int64_t address = CellAddress(cell.col, cell.line);
  if (address < 0) return 0;
  m_nParameter3 = static_cast<uint32_t>(address);
  return 2430;
}

// In the character half the typed code becomes the byte; in the hex half a digit replaces one half
// of it. With 0x3A in memory, a 7 on the first digit sends 7A and on the second 37. False means
// the key was not used.
bool CTextMem::OnChar(uint8_t ch) {
  const int64_t at = CellAddress(m_ptCursor.col, m_ptCursor.line);
  if (at < 0) return false;
  const uint32_t address = static_cast<uint32_t>(at);
  bool units = true;
  if (m_ptCursor.col >= kCharColumn) {
    m_app.ExecuteCommand(StrPrintf("+e %x %x", address, ch));
  } else {
    const int digit = TypedHexDigit(ch);
    if (digit < 0) return false;
    // The present byte is read so that the digit not being typed keeps its value.
    const uint32_t byte = m_io.ReadValue(address, 1) & 0xFF;
    if (m_ptCursor.col % 3 == 0) {
      m_app.ExecuteCommand(StrPrintf("+e %x %x", address, (byte & 0x0F) + digit * 16));
      // After the first digit the cursor moves on to the second digit of the same byte, not to the
      // next byte.
      units = false;
    } else {
      m_app.ExecuteCommand(StrPrintf("+e %x %x", address, (byte & 0xF0) + digit));
    }
  }
  MoveToNextCell(*this, units);
  m_bSelection = false;
  m_ptAnchor = m_ptSelEnd = m_ptCursor;
  return true;
}

// The address column belongs to the parent's header, so it has to be redrawn with the pane or it
// would show old addresses.
void CTextMem::RefreshAll() {
  m_bLayoutDirty = true;
  Repaint(true);
  if (m_pHost != nullptr) m_pHost->RedrawParentHeader();
}

// ---- the view ----

CViewMem::CViewMem(IWindowApp& app, CIo& io, Space space)
    : CViewBas(app),
      m_io(io),
      m_space(space),
      m_enable(space == Space::kRam ? 0 : kRomStart, space == Space::kRam ? kRamUpper : kRomStart, 1),
      m_mark(space == Space::kRam ? 0 : kRomStart, space == Space::kRam ? kRamUpper : kRomStart, 0),
      m_modeSelector(app, space == Space::kRam ? ComboRam1Spec() : ComboRom1Spec(), [this] { return ComboNumberIndex(m_nMode, 0); }) {
  // Only the RAM view gets an access selector; for ROM the pointer stays null, and later uses test
  // it.
  if (space == Space::kRam) {
    m_pText = std::make_unique<CTextRam>(app, io, *this);
    m_pButton = std::make_unique<CButtonRam>(app);
    m_pAccessSelector = std::make_unique<CComboChoice>(app, ComboRam2Spec(), [this] { return m_nAccessFlag; });
  } else {
    m_pText = std::make_unique<CTextRom>(app, io, *this);
    m_pButton = std::make_unique<CButtonRom>(app);
  }
  SetPane(m_pText.get());
  // The ROM tables start out covering a single address; this gives them their real end from the
  // current chip.
  ResetRanges();
}

// Runs before the members are destroyed, so the base class does not keep a pointer to a pane that
// is gone.
CViewMem::~CViewMem() { SetPane(nullptr); }

std::span<const CommandWord> CViewMem::RamWords() { return kRamWords; }
std::span<const CommandWord> CViewMem::RomWords() { return kRomWords; }

// A chip without ROM still yields one address, so the range is never empty. Otherwise the size is
// capped so that the last address is at most 0xFFFFF.
uint32_t CViewMem::RomEnd() const {
  const uint32_t size = m_io.CurrentChip().dwRomSize;
  return size == 0 ? kRomStart : kRomStart + std::min<uint32_t>(size, 0x100000 - kRomStart) - 1;
}

// Bit 1 of the mode is handed to the line map, while bit 0 mirrors the bytes within a row. Both
// conversions must pass the same bit, or they would not undo each other.
int64_t CViewMem::LineToAddress(int32_t line) const { return m_lines.LineToAddress(line, (m_nMode & 2) != 0); }
int32_t CViewMem::AddressToLine(uint32_t address) const {
  return m_lines.AddressToLine(address, (m_nMode & 2) != 0);
}

void CViewMem::GetFlags(const RangeTable& table, uint32_t address, uint8_t flags[16]) const {
  // Counting in 64 bits keeps address + i from wrapping. The loop ends at the first address
  // outside the window and leaves later flags untouched, so callers pass zeroed arrays.
  for (uint64_t i = 0; i < 16; ++i) {
    const uint64_t a = address + i;
    if (a < Lower() || a > Upper()) break;
    flags[i] = table.ValueAt(static_cast<uint32_t>(a)) != 0 ? 1 : 0;
  }
}

void CViewMem::GetEnableFlags(uint32_t address, uint8_t flags[16]) const { GetFlags(m_enable, address, flags); }
void CViewMem::GetMarkFlags(uint32_t address, uint8_t flags[16]) const { GetFlags(m_mark, address, flags); }

// Takes the mode unchecked; the command and the stored profile are tested for 0 to 3 before they
// reach m_nMode.
void CViewMem::SetMode(int32_t mode) {
  m_nMode = mode;
  if (m_bCreated) m_pText->RefreshAll();
  m_modeSelector.Refresh();
}

// Shown ranges decide which lines exist, so they need a new line map; marks only change colours.
void CViewMem::OnRangeChanged(bool enable) {
  if (enable) {
    RebuildLineMap();
  } else if (m_bCreated) {
    m_pText->RefreshAll();
  }
}

void CViewMem::SetEnableRange(uint64_t lo, uint64_t hi, uint32_t value) {
  m_enable.Set(lo, hi, value);
  OnRangeChanged(true);
}

void CViewMem::SetMarkRange(uint64_t lo, uint64_t hi, uint32_t value) {
  m_mark.Set(lo, hi, value);
  OnRangeChanged(false);
}

// The map is kept up to date even before the window exists; OnCreate calls this again to pass the
// line count to the pane.
void CViewMem::RebuildLineMap() {
  m_lines.Rebuild(m_enable);
  if (!m_bCreated) return;
  m_pText->m_nLines = m_lines.LineCount();
  m_pText->RefreshAll();
}

int CViewMem::AccessFlagMenuCheck(int id) const {
  // Menu ids by access-flag mode: OFF Disable, WRITE Write, READ Read,
  // READWRITE Read+Write, NOT Not Access.
  static constexpr int kIds[] = {kIdRamAccessOff, kIdRamAccessWrite, kIdRamAccessRead,
                                 kIdRamAccessReadWrite, kIdRamAccessNot};
  // -1 means the id is not one of these menu entries; otherwise 1 ticks the current mode and 0 the
  // others. The test relies on the Read id being the lowest and the Off id the highest.
  if (m_space != Space::kRam || id < kIdRamAccessRead || id > kIdRamAccessOff) return -1;
  const int mode = std::clamp(m_nAccessFlag, 0, 4);
  return id == kIds[mode] ? 1 : 0;
}

// Hides the addresses the chip does not have; it never shows any, so ResetRanges enables
// everything first. With RAM ending at 0x800 and a second area of 0x100 bytes at 0xF00, it hides
// 0x800 to 0xEFF and, without an X area, 0x1000 to 0xFFFFFF.
void CViewMem::ApplyChipMap() {
  if (m_space != Space::kRam) return;
  const ChipRecord& chip = m_io.CurrentChip();
  // Ends are taken in 64 bits: a second area at 0 hides everything from the
  // RAM end up instead of wrapping.
  const uint64_t second = chip.dwSfrStart;
  const uint64_t secondEnd = second + chip.dwSfrSize;
  m_enable.Set(chip.dwRamEnd, second == 0 ? kRamUpper : second - 1, 0);
  if (chip.dwXStart != 0) {
    if (chip.dwXStart > 0) m_enable.Set(secondEnd, uint64_t(chip.dwXStart) - 1, 0);
    // dwXEnd is the last address of the area, unlike dwRamEnd, which is already the first one
    // hidden.
    m_enable.Set(uint64_t(chip.dwXEnd) + 1, kRamUpper, 0);
  } else {
    m_enable.Set(secondEnd, kRamUpper, 0);
  }
  for (int i = 0; i < kMaxResidentRanges && i < chip.nResRanges; ++i) {
    // A zero start ends the list early, even if nResRanges counts further.
    if (chip.adwResStart[i] == 0) break;
    m_enable.Set(chip.adwResStart[i], chip.adwResEnd[i], 0);
  }
  OnRangeChanged(true);
}

// Takes the bounds from the current chip, so ranges and marks set by the user are lost.
void CViewMem::ResetRanges() {
  if (m_space == Space::kRam) {
    m_enable.Reset(0, kRamUpper, 1);
    m_mark.Reset(0, kRamUpper, 0);
    ApplyChipMap();
  } else {
    const uint32_t end = RomEnd();
    m_enable.Reset(kRomStart, end, 1);
    m_mark.Reset(kRomStart, end, 0);
  }
  OnRangeChanged(true);
}

bool CViewMem::OnCreate(IPaneHost* paneHost) {
  if (!m_pText->Create(paneHost)) return false;
  // Has to be set before RebuildLineMap below, which otherwise leaves the pane without its line
  // count.
  m_bCreated = true;
  // No wider than the address column and the pane's 64 columns; the height
  // limit is far beyond any screen (every line of the space).
  const FontMetrics& m = m_app.Metrics();
  // The height formula doubles this: 2048 lines for RAM and 63488 for ROM, the counts the panes
  // start with.
  const int32_t lines = m_space == Space::kRam ? 1024 : 31744;
  FitFrameToContent((kAddressColumnCells + 64) * m.cellWidth + m.vScrollWidth + 2 * m.edgeX,
                    2 * (m.edgeY + lines * m.cellHeight + m.formLineHeight) + m.hScrollHeight + m.cellHeight);
  RebuildLineMap();
  m_modeSelector.Refresh();
  if (m_pAccessSelector) m_pAccessSelector->Refresh();
  return true;
}

// Returns 1 when the command was carried out and 0 when it was not. Match gives -1 for a full
// match, otherwise the index of the token where it stopped, which the error handling below uses.
int CViewMem::OnCommand(CDialogCommand& command) {
  const bool ram = m_space == Space::kRam;
  if (command.Match(0, ram ? "RAM" : "ROM") == 0) return 0;
  int32_t mode = 0;
  if (command.Match(1, "MODE%n", &mode) == -1) {
    if (mode < 0 || mode > 3) {
      command.SetParamError(1);
      return 0;
    }
    SetMode(mode);
    return 1;
  }
  if (command.Match(1, "ALL") == -1) {
    ResetRanges();
    return 1;
  }
  struct Word {
    const char* name;
    bool mark;
    uint32_t value;
  };
  static constexpr Word kWords[] = {
      {"ENable", false, 1}, {"DISable", false, 0}, {"MARK", true, 1}, {"UNMARK", true, 0}};
  for (const Word& w : kWords) {
    uint32_t address = 0;
    AddressRange range;
    const std::string one = std::string(w.name) + (ram ? " %a" : " %A");
    const std::string two = std::string(w.name) + (ram ? " %l" : " %L");
    // The single address is tried first and becomes a range of one; only then is the text read as
    // a range.
    if (command.Match(1, one, &address) == -1) {
      range = {address, address};
    } else if (command.Match(1, two, &range) != -1) {
      // The word with an address the window does not show: that address is
      // wrong, not missing (the start when it is no address of the window,
      // else the end).
      const int tokens = command.TokenCount();
      // A result of 2 means that the word itself fitted and the match stopped at what follows it.
      // With a good start and a bad end, `one` stops at token 3, so token 3 is reported, otherwise
      // token 2.
      if (command.Match(1, w.name) == 2 && (tokens == 3 || tokens == 4)) {
        const bool startShown = command.Match(1, one, &address) == 3;
        command.SetParamError(tokens == 4 && startShown ? 3 : 2);
        return 0;
      }
      continue;
    }
    if (w.mark) {
      SetMarkRange(range.start, range.end, w.value);
    } else {
      SetEnableRange(range.start, range.end, w.value);
      // Enabling could bring back addresses the chip lacks, so its map is laid over the ranges
      // again. For ROM this call does nothing.
      if (w.value != 0) ApplyChipMap();
    }
    return 1;
  }
  return 0;
}

void CViewMem::OnNotify(int code, intptr_t lParam) {
  CViewBas::OnNotify(code, lParam);
  // The start-up's own load of the chip's companion program (CPU *) is no
  // program the user loaded: a window restored with the layout keeps the
  // ranges it stored until RAM ALL or a program load.
  const bool companionAtStart = lParam == kProgramNoMessage && m_app.StartupBusy();
  if (code == ZN_PROGRAM_LOADED && !companionAtStart) ResetRanges();
}

void CViewMem::LoadState(const std::string& prefix, CProfile& profile) {
  m_pText->LoadState(prefix, profile);
  // Comes before the stored tables are read, so a missing entry leaves the chip's default ranges
  // in place.
  ResetRanges();
  int32_t mode = 0;
  if (profile.GetProfile(prefix + "/Mode", &mode, sizeof mode) >= 0 && mode >= 0 && mode <= 3) m_nMode = mode;
  m_nAccessFlag = 0;
  std::vector<uint8_t> stored(RangeTable::kStoredSize);
  // RAM tables have fixed bounds, while the end of ROM follows the chip's size, which may differ
  // from the one the table was stored with.
  const bool clip = m_space == Space::kRom;
  const int size = static_cast<int>(stored.size());
  // A stored table that is not sound (another build, a damaged file) leaves
  // the reset table.
  if (profile.GetProfile(prefix + "/Enable", stored.data(), size) >= 0)
    m_enable.FromBytes(stored.data(), stored.size(), clip);
  if (profile.GetProfile(prefix + "/Mark", stored.data(), size) >= 0)
    m_mark.FromBytes(stored.data(), stored.size(), clip);
  // The stored bytes went straight into the tables, past OnRangeChanged, so the line map has to be
  // rebuilt here.
  RebuildLineMap();
  m_modeSelector.Refresh();
  if (m_pAccessSelector) m_pAccessSelector->Refresh();
}

void CViewMem::SaveState(const std::string& prefix, CProfile& profile) {
  m_pText->SaveState(prefix, profile);
  profile.SetProfile(prefix + "/Mode", &m_nMode, sizeof m_nMode);
  if (m_space == Space::kRam) profile.SetProfile(prefix + "/Map", &m_nAccessFlag, sizeof m_nAccessFlag);
  // The byte images are held in locals so that the pointers given to SetProfile stay good during
  // the calls.
  const auto enable = m_enable.Bytes();
  const auto mark = m_mark.Bytes();
  profile.SetProfile(prefix + "/Enable", enable.data(), enable.size());
  profile.SetProfile(prefix + "/Mark", mark.data(), mark.size());
}

void CViewMem::RedrawHeader(int) {
  if (m_bCreated) m_pText->RefreshAll();
}

// Row 0 holds the captions, row 1 the column titles, and from row 2 on each visible line has its
// address.
std::vector<HeaderText> CViewMem::BuildHeader() const {
  std::vector<HeaderText> out;
  out.push_back({0, 10, "Display"});
  if (m_space == Space::kRam) out.push_back({0, 30, "Access"});
  const std::string header = (m_nMode & 1) != 0
                                 ? "+F +E +D +C +B +A +9 +8 +7 +6 +5 +4 +3 +2 +1 +0 FEDCBA9876543210"
                                 : "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F 0123456789ABCDEF";
  const CTextMem& pane = *m_pText;
  // The title string is 64 characters long, and substr throws for a start beyond that; a start of
  // 64 gives an empty string.
  const size_t from = static_cast<size_t>(std::clamp(pane.m_ptOrigin.col, 0, 64));
  out.push_back({1, kAddressColumnCells, header.substr(from, static_cast<size_t>(std::max(pane.m_nVisibleCols, 0)))});
  for (int32_t i = 0; i < pane.m_nVisibleLines; ++i) {
    const int64_t address = LineToAddress(pane.m_ptOrigin.line + i);
    // Lines without an address get eight blanks, the width of a formatted address, so old digits
    // are overwritten.
    out.push_back({2 + i, 0, address < 0 ? std::string(8, ' ') : StrPrintf(" %06X ", static_cast<uint32_t>(address))});
  }
  return out;
}

}  // namespace dbgwin
