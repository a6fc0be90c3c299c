/*
 * Lists the software breakpoints one per line and turns clicks, keys, cut and paste on them into
 * +sbp commands. No entry is cached: the pane holds just the count, and Entry reads the table
 * again for each line it is asked about. A command changes the table, and a notification then
 * makes the pane reread the count and repaint. The view around it reads the break-condition block
 * anew for its combos and refreshes them on every notification.
 */
#include "debugger/windows/break_pane.h"

#include <algorithm>
#include <cstring>

#include "debugger/command/notify_codes.h"
#include "debugger/program/elf_symbols.h"
#include "debugger/target/cio.h"
#include "platform/strformat.h"

namespace dbgwin {

namespace {
// Any column from kStateColumn (13) on would do: it makes OnCellAction take the enable or disable
// branch instead of clear.
constexpr int32_t kToggleColumn = 15;
}  // namespace

CTextBrk::CTextBrk(IWindowApp& app, const DebugContext& context) : CWndText(app), m_ctx(context) {
  m_nCols = 37;
  m_nLines = 20;
  m_bSelectable = false;
  m_bDropInTextOnly = false;
  m_nRefreshMode = 0;
}

bool CTextBrk::Create(IPaneHost* host) {
  ReadCount();
  return CWndText::Create(host);
}

// A failed read leaves the old count in place. The reported number is capped at kMaxSoftwareBreaks
// before it becomes a signed line count.
void CTextBrk::ReadCount() {
  if (m_ctx.io == nullptr) return;
  DtIodBptEntry count{};
  if (m_ctx.io->DtIodBpt(CIo::kBptCount, &count) != 1) return;
  m_nCount = static_cast<int32_t>(std::min<uint32_t>(count.dwNumber, kMaxSoftwareBreaks));
  SetTextSize(-1, m_nCount);
}

bool CTextBrk::Entry(int32_t line, DtIodBptEntry& entry) {
  if (m_ctx.io == nullptr || line < 0 || line >= m_nCount) return false;
  entry = {};
  entry.dwNumber = static_cast<uint32_t>(line);
  return m_ctx.io->DtIodBpt(CIo::kBptAt, &entry) == 1;
}

std::string CTextBrk::LineText(int32_t line) {
  DtIodBptEntry e{};
  if (!Entry(line, e)) return {};
  // The widths fix kStateColumn: a blank, two digits, a blank, eight characters of bracketed
  // address and a blank fill columns 0 to 12, so the state starts at 13. Changing the format moves
  // the click zone.
  std::string text = platform::StrPrintf(" %2d [%06X] %-6s", static_cast<int>(e.dwNumber),
                                         e.dwAddress, e.bEnabled ? "Enb " : "Dis ");
  ElfSymbol symbol;
  symbol.kind = kSymCode;
  symbol.value = e.dwAddress;
  // The name is added only if the symbol lies exactly at the breakpoint's address; one that starts
  // before it is not shown.
  if (ElfSymFindAddress(symbol) && symbol.value == e.dwAddress && !symbol.name.empty())
    text += " " + symbol.name;
  return text;
}

void CTextBrk::OnNotify(int code, intptr_t lParam) {
  switch (code) {
    case ZN_PROGRAM_LOADED:
    case ZN_HBP_WINDOW:
    case ZN_SBP_CHANGED:
      ReadCount();
      Repaint(true);
      break;
    case ZN_QUERY_PARAMETER1:
      if (lParam != 0)
        *reinterpret_cast<std::string*>(lParam) =
            m_nParameter1 < 0 ? std::string()
                              : platform::StrPrintf("%X", static_cast<unsigned>(m_nParameter1));
      break;
    default:
      break;
  }
}

void CTextBrk::GetLineText(int32_t line, char* text, char*, char*) {
  const std::string s = LineText(line);
  // Copies without a terminator and cuts a long symbol name at m_nCols cells.
  std::memcpy(text, s.data(), std::min(s.size(), static_cast<size_t>(m_nCols)));
}

void CTextBrk::OnCellAction(int32_t column, int32_t line) {
  DtIodBptEntry e{};
  if (!Entry(line, e)) return;
  const char* format = column >= kStateColumn ? (e.bEnabled ? "+sbp disable %X" : "+sbp enable %X")
                                              : "+sbp clear %X";
  m_app.ExecuteCommand(platform::StrPrintf(format, e.dwAddress));
}

uint32_t CTextBrk::CanCutAt(Cell) {
  return m_nCount > 0 ? static_cast<uint32_t>(DDF_ROM_ADDRESS) : 0u;
}
uint32_t CTextBrk::CanCopyAt(Cell) {
  return m_nCount > 0 ? static_cast<uint32_t>(DDF_ROM_ADDRESS) : 0u;
}

void CTextBrk::CopyAt(Cell cell, CDropData& item) {
  DtIodBptEntry e{};
  if (!Entry(cell.line, e) || e.dwAddress == 0xFFFFFFFFu) return;
  item.m_romAddress = e.dwAddress;
  item.m_present = DDF_ROM_ADDRESS;
  item.m_wanted = 0x13F0F;
}

void CTextBrk::CutAt(Cell cell, CDropData& item) {
  DtIodBptEntry e{};
  if (!Entry(cell.line, e) || e.dwAddress == 0xFFFFFFFFu) return;
  // Copying comes before the clear, because CopyAt reads the entry from the table again.
  CopyAt(cell, item);
  m_app.ExecuteCommand(platform::StrPrintf("+sbp clear %X", e.dwAddress));
}

void CTextBrk::PasteAt(Cell, const CDropData& item) {
  if (item.Has(DDF_ROM_ADDRESS))
    m_app.ExecuteCommand(platform::StrPrintf("+sbp enable %X", item.m_romAddress));
}

int CTextBrk::GetContextMenuId(int32_t, int32_t y) {
  m_nParameter1 = -1;
  if (y < 0) return 0;
  const int32_t line = m_ptOrigin.line + y / std::max(1, Metrics().cellHeight);
  DtIodBptEntry e{};
  if (Entry(line, e)) m_nParameter1 = static_cast<int32_t>(e.dwAddress);
  return m_nParameter1 >= 0 ? kBreakPaneMenu : 0;
}

bool CTextBrk::OnChar(int ch) {
  if (ch != ' ' && ch != '\r') return false;
  if (m_ptCursor.line >= 0 && m_ptCursor.line < m_nCount)
    OnCellAction(kToggleColumn, m_ptCursor.line);
  return true;
}

bool CTextBrk::OnDeleteKey() {
  // Column 0 lies left of kStateColumn, so OnCellAction clears the entry.
  if (m_ptCursor.line >= 0 && m_ptCursor.line < m_nCount) OnCellAction(0, m_ptCursor.line);
  return true;
}

CViewBrk::CViewBrk(IWindowApp& app, const DebugContext& context)
    : CViewBas(app),
      m_ctx(context),
      m_buttonHbp(app),
      m_buttonSbp(app),
      m_comboAction(app, ComboBrk1Spec(),
                    [this] { return ComboBrk1Index(ReadBcn().dwHardwareTrigger); }),
      m_comboCondition(app, ComboBrk2Spec(),
                       [this] { return ComboNumberIndex(static_cast<int>(ReadBcn().dwCondition) + 1, 1); }),
      m_comboEnable(app, ComboBrk3Spec(),
                    [this] { return ComboBrk3Index(ReadBcn().bSoftwareBreaks); }),
      m_pane(app, context) {
  SetPane(&m_pane);
}

::DtIodBcn CViewBrk::ReadBcn() {
  ::DtIodBcn bcn{};
  // Without a target the block stays zeroed, and the combos take their index from zeros.
  if (m_ctx.io != nullptr) m_ctx.io->DtIodBcn(&bcn, CIo::kOpGet);
  return bcn;
}

bool CViewBrk::OnCreate() {
  const FontMetrics& m = m_app.Metrics();
  FitFrameToContent(37 * m.cellWidth + m.vScrollWidth + 2 * m.edgeX,
                    2 * (m.edgeY + 10 * m.cellHeight + m.formLineHeight));
  RefreshControls();
  return true;
}

void CViewBrk::RefreshControls() {
  m_comboAction.Refresh();
  m_comboCondition.Refresh();
  m_comboEnable.Refresh();
}

void CViewBrk::OnNotify(int code, intptr_t lParam) {
  m_pane.OnNotify(code, lParam);
  RefreshControls();
}

}  // namespace dbgwin
