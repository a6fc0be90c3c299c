/*
 * Shows a chip's registers as rows of bit cells and turns edits of them into command lines.
 * Loading copies the chip's register rows into the pane, and painting, cell lookup, copy, paste
 * and typing then index that copy, so it must be filled before any cell can be used. Painting
 * reads each register's value and attributes from the target anew, and nothing here writes target
 * memory directly. Typing and pasting both end in the application's command runner.
 */
#include "debugger/windows/port_pane.h"

#include <algorithm>

#include "debugger/command/notify_codes.h"
#include "debugger/core/settings/profile.h"
#include "debugger/target/cio.h"
#include "debugger/windows/drop_data.h"
#include "platform/strformat.h"

namespace dbgwin {

using platform::StrPrintf;

namespace {

// Register names come from the chip description file: only plain words go
// into a command line.
bool PlainName(const char* name) {
  // Without this test an empty name would pass, as the loop would find no bad character.
  if (*name == 0) return false;
  for (const char* p = name; *p != 0; ++p) {
    const char c = *p;
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'))
      return false;
  }
  return true;
}

}  // namespace

CTextPot::CTextPot(IWindowApp& app, CIo& io, CViewPot& view, const ChipTables* tables)
    : CWndText(app), m_io(io), m_view(view), m_tables(tables != nullptr ? *tables : TheChipTables()) {
  // With a name width of 8, address and colon take columns 0 to 4, the name 5 to 12, a gap 13 and
  // the bits 14 to 21, hence 22 columns.
  m_nNameWidth = std::max(m_tables.longestSfrName, kMinSfrNameWidth);
  m_nCols = m_nNameWidth + 14;
  m_nLines = 128;
  m_bSelectable = false;
  m_nBackColour = 'S' - 'A';
  m_nRefreshMode = 2;
  m_notifyCodes = {ZN_MEMORY_CHANGED};
}

void CTextPot::LoadMap() {
  m_rows.clear();
  {
    // The lock covers reading the chip record and copying its rows, and is released before the
    // pane is resized and repainted.
    IoLockGuard guard(m_io.Lock);
    const ChipRecord& chip = m_io.CurrentChip();
    // A name table with fewer than kSfrRows entries leaves the list empty.
    if (m_tables.sfrNames.size() >= size_t(kSfrRows)) {
      for (const SfrNameRow& row : m_tables.ChipSfrNames(chip)) m_rows.push_back(row);
    }
  }
  SetTextSize(-1, static_cast<int32_t>(m_rows.size()));
  Repaint(true);
  // The new list may be shorter or empty, so the cursor is put on a stop again, looking upwards
  // first.
  Cell found;
  if (NearestStopAbove(m_ptCursor, found) || NearestStopBelow(m_ptCursor, found))
    SetCursorCell(false, found.col, found.line);
}

// Callers index m_rows without a check of their own once this returns 0 or more. With a name width
// of 8, column 14 gives bit 7 and column 21 gives bit 0.
int CTextPot::BitAt(Cell cell) const {
  if (cell.line < 0 || cell.line >= static_cast<int32_t>(m_rows.size())) return -1;
  const int32_t first = m_nNameWidth + 6;
  if (cell.col < first || cell.col > first + 7) return -1;
  return 7 - (cell.col - first);
}

void CTextPot::GetLineText(int32_t line, char* text, char* fg, char* bg) {
  (void)fg;
  if (line < 0 || line >= static_cast<int32_t>(m_rows.size())) return;
  const SfrNameRow& row = m_rows[static_cast<size_t>(line)];
  uint8_t value = 0, attr = 0;
  m_io.AccessMemory(CIo::kOpGet, &value, row.address, 1);
  m_io.GetMemoryAttributes(&attr, row.address, 1);
  // The precision caps how many characters of the name are read.
  const std::string head = StrPrintf("%04X:%.*s", row.address, kSfrNameMax * 2, row.name);
  const int32_t w = m_nNameWidth;
  for (size_t i = 0; i < head.size() && static_cast<int32_t>(i) < w + 6; ++i) text[i] = head[i];
  const char nameBack = AccessFlagSelects(m_view.AccessFlagMode(), attr) ? 'R' : 'S';
  for (int32_t c = 0; c <= w + 4; ++c) bg[c] = nameBack;
  bg[w + 5] = 'S';
  for (int bit = 7; bit >= 0; --bit) {
    const int32_t c = w + 6 + (7 - bit);
    bg[c] = 'P';
    // The mask is tested first, so a bit the register lacks shows '.' even when the value is not
    // current.
    if ((row.mask & (1u << bit)) == 0) {
      text[c] = '.';
    } else if ((attr & CIo::kAttrNotCurrent) != 0) {
      text[c] = '*';
    } else {
      text[c] = (value >> bit) & 1 ? '1' : '0';
    }
  }
}

// Mode 0 accepts all eight bit cells; any other mode accepts only bit 7's, which gives one stop
// per register.
int CTextPot::GetCellType(int32_t column, int32_t line, int mode) {
  if (line < 0 || line >= static_cast<int32_t>(m_rows.size())) return 0;
  const int32_t first = m_nNameWidth + 6;
  if (mode == 0) return column >= first && column <= first + 7 ? 1 : 0;
  return column == first ? 1 : 0;
}

void CTextPot::OnNotify(int code, intptr_t lParam) {
  CWndText::OnNotify(code, lParam);
  if (code == ZN_PROGRAM_LOADED) LoadMap();
}

uint32_t CTextPot::CanCopyAt(Cell cell) { return BitAt(cell) >= 0 ? uint32_t{DDF_RAM_ADDRESS} : 0u; }

void CTextPot::CopyAt(Cell cell, CDropData& item) {
  if (BitAt(cell) < 0) return;
  const SfrNameRow& row = m_rows[static_cast<size_t>(cell.line)];
  item.m_ramAddress = row.address;
  item.m_text = row.name;
  item.m_present = DDF_RAM_ADDRESS | DDF_TEXT;
  // Only the symbol is wanted while the formats are derived; the default set is put back
  // afterwards.
  item.m_wanted = DDF_SYMBOL;
  item.DeriveFormats();
  item.m_wanted = DDF_DEFAULT_WANTED;
}

uint32_t CTextPot::CanPasteAt(Cell cell) { return BitAt(cell) >= 0 ? uint32_t{DDF_DATA} : 0u; }

void CTextPot::SetRegister(const SfrNameRow& row, uint32_t value, const char* format) {
  // A name that is not a plain word drops the change silently.
  if (!PlainName(row.name)) return;
  m_app.ExecuteCommand(StrPrintf(format, row.name, value));
}

void CTextPot::PasteAt(Cell cell, const CDropData& item) {
  if (BitAt(cell) < 0 || !item.Has(DDF_DATA)) return;
  SetRegister(m_rows[static_cast<size_t>(cell.line)], item.m_data, "+PORT %s=%X");
}

bool CTextPot::OnChar(uint8_t ch) {
  const int bit = BitAt(m_ptCursor);
  if (bit < 0 || (ch != '0' && ch != '1')) return false;
  const SfrNameRow& row = m_rows[static_cast<size_t>(m_ptCursor.line)];
  // The command sets the whole register, so the other bits are read back first: typing 1 on bit 2
  // of 0x81 sends 85.
  uint32_t value = m_io.ReadValue(row.address, 1) & 0xFF;
  value = ch == '1' ? value | (1u << bit) : value & ~(1u << bit);
  SetRegister(row, value, "+PORT %s=%02X");
  // When there is no next cell to move to, the cursor wraps round to the first stop.
  if (!MoveToNextCell(*this, false)) {
    Cell first;
    if (NearestStopBelow({0, 0}, first)) GotoCell(false, false, first.col, first.line);
  }
  return true;
}

CViewPot::CViewPot(IWindowApp& app, CIo& io, const ChipTables* tables)
    : CViewBas(app), m_selector(app, ComboPotSpec(), [this] { return m_nAccessFlag; }), m_text(app, io, *this, tables) {
  SetPane(&m_text);
}

bool CViewPot::OnCreate(IPaneHost* paneHost) {
  if (!m_text.Create(paneHost)) return false;
  // The rows are loaded only once the pane exists, since loading resizes and repaints it.
  m_text.LoadMap();
  m_selector.Refresh();
  // As wide as the pane's columns (names and bits), as high as 129 lines.
  const FontMetrics& m = m_app.Metrics();
  FitFrameToContent(m_text.m_nCols * m.cellWidth + m.vScrollWidth + 2 * m.edgeX,
                    129 * m.cellHeight + 2 * m.edgeY + m.formLineHeight);
  return true;
}

void CViewPot::LoadState(const std::string& prefix, CProfile& profile) {
  m_text.LoadState(prefix, profile);
  // The mode starts at 0 whatever the profile holds, and the selector is refreshed because it
  // reads the mode through its callback.
  m_nAccessFlag = 0;
  m_selector.Refresh();
}

void CViewPot::SaveState(const std::string& prefix, CProfile& profile) {
  m_text.SaveState(prefix, profile);
  profile.SetProfile(prefix + "/Map", &m_nAccessFlag, sizeof m_nAccessFlag);
}

void CViewPot::RedrawHeader(int) { m_text.OnSize(); }

std::vector<HeaderText> CViewPot::BuildHeader() const {
  const int32_t n = m_text.NameWidth();
  std::string header = "Addr Name";
  // Padding to the name width plus 6 puts the '7' right above the bit 7 column; the negative
  // origin below shifts the header along with sideways scrolling.
  header.resize(static_cast<size_t>(n + 6), ' ');
  header += "76543210 ";
  return {{0, 2, "Access"}, {1, -m_text.m_ptOrigin.col, header}};
}

}  // namespace dbgwin
