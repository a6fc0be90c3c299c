/*
 * Shows the call stack of a stopped target, one line per frame with the innermost first.
 * Notifications either empty the list at once or mark it for rebuilding, and the next idle call
 * does the unwinding. Rebuild fills m_frames, and painting, copying and the cell action read only
 * its first m_nCount entries.
 */
#include "debugger/windows/stack_pane.h"

#include <algorithm>
#include <cstring>

#include "debugger/command/notify_codes.h"
#include "debugger/program/dwarf/zem_pd.h"
#include "debugger/program/elf_symbols.h"
#include "debugger/target/cio.h"
#include "debugger/windows/drop_data.h"
#include "platform/strformat.h"

namespace dbgwin {

namespace {

// Marks both a function start that was not found and a PC with no caller to show.
constexpr uint32_t kUnknown = 0xFFFFFFFFu;

// The largest value of a named code symbol from the start of program memory
// up to `pc`, in table order (an exact match ends the search).
uint32_t NearestCodeSymbolBelow(uint32_t pc) {
  // The table is not assumed to be sorted by value, so the scan goes on until an exact match or
  // the end.
  uint32_t best = kUnknown;
  ElfSymbol symbol;
  for (symbol.index = 0; ElfSymGet(symbol); ++symbol.index) {
    if (symbol.kind != kSymCode || symbol.name.empty() || symbol.value < kRomStart ||
        symbol.value > pc)
      continue;
    if (best == kUnknown || symbol.value > best) best = symbol.value;
    if (symbol.value == pc) break;
  }
  return best;
}

}  // namespace

CTextStk::CTextStk(IWindowApp& app, const DebugContext& context) : CWndText(app), m_ctx(context) {
  m_nCols = 80;
  m_nLines = 0;
  m_bSelectable = false;
  m_nRefreshMode = 0;
}

// Unwinds from the current registers, each caller becoming the next frame to unwind, until
// PdUnwindFrame fails or kMaxUnwound is reached. Unless the target is in BREAK the list ends up
// empty.
void CTextStk::Rebuild() {
  m_bRebuildPending = false;
  m_nCount = 0;
  ::DtIodReg current{};
  if (m_ctx.io != nullptr && m_ctx.io->DtIodReg(&current, CIo::kOpGet) == 1 &&
      current.dwRunState == CIo::BREAK) {
    while (m_nCount < kMaxUnwound) {
      StackFrame& frame = m_frames[static_cast<size_t>(m_nCount)];
      frame.registers = current;
      ::DtIodReg caller = current;
      uint32_t start = kUnknown;
      // The unwind works on a copy, so after a failure `current` still holds the registers of the
      // frame that could not be unwound.
      if (!PdUnwindFrame(caller, start)) break;
      // The frame's own CFA, which the unwind of this very frame gives: a
      // double click evaluates its locals against it.
      frame.registers.dwSpare = caller.dwSpare;
      frame.kind = 1;
      frame.functionStart = start;
      ++m_nCount;
      current = caller;
    }
    if (current.dwPC != kUnknown) {
      // This frame comes on top of the unwound ones, so m_frames needs room for kMaxUnwound + 1
      // entries.
      StackFrame& last = m_frames[static_cast<size_t>(m_nCount++)];
      last.kind = 0;
      last.registers = current;
      // Nothing unwinds it: its variables are read from its SP.
      last.registers.dwSpare = current.awR[15];
      last.functionStart = NearestCodeSymbolBelow(current.dwPC);
    }
  }
  SetTextSize(-1, m_nCount);
  Repaint(true);
}

int CTextStk::OnIdle(int count) {
  // Several notifications between two idle calls cost only one unwind.
  if (m_bRebuildPending) Rebuild();
  return CWndText::OnIdle(count);
}

void CTextStk::OnNotify(int code, intptr_t lParam) {
  switch (code) {
    case ZN_PROGRAM_LOADED:
    case ZN_TARGET_STATE:
    case ZN_RUNNING:
    case ZN_RESET:
      m_nCount = 0;
      // A rebuild requested earlier is dropped too, or the next idle call would still carry it
      // out.
      m_bRebuildPending = false;
      SetTextSize(-1, 0);
      Repaint(true);
      break;
    case ZN_STOPPED:
    case ZN_REGISTERS_CHANGED:
    case ZN_MEMORY_CHANGED:
      m_bRebuildPending = true;
      break;
    default:
      break;
  }
  CWndText::OnNotify(code, lParam);
}

std::string CTextStk::LineText(int32_t line) const {
  if (line < 0 || line >= m_nCount) return {};
  const StackFrame& f = m_frames[static_cast<size_t>(line)];
  const uint32_t pc = f.registers.dwPC;
  if (f.functionStart != kUnknown) {
    ElfSymbol symbol;
    symbol.kind = kSymCode;
    symbol.value = f.functionStart;
    // The value is compared again so that only a symbol exactly at the function start gives the
    // name. With a start of 0x1200 named main, a PC of 0x1234 reads "001234 : main + 000034".
    if (ElfSymFindAddress(symbol) && symbol.value == f.functionStart && !symbol.name.empty()) {
      if (pc == f.functionStart) return platform::StrPrintf("%06X : %s", pc, symbol.name.c_str());
      return platform::StrPrintf("%06X : %s + %06X", pc, symbol.name.c_str(), pc - f.functionStart);
    }
  }
  return platform::StrPrintf("%06X", pc);
}

void CTextStk::GetLineText(int32_t line, char* text, char*, char*) {
  const std::string s = LineText(line);
  // Copies no terminator and cuts long symbol names at the pane's width.
  std::memcpy(text, s.data(), std::min(s.size(), static_cast<size_t>(m_nCols)));
}

void CTextStk::OnCellAction(int32_t, int32_t line) {
  if (line < 0 || line >= m_nCount || m_ctx.services == nullptr) return;
  // The notification carries a pointer into m_frames, not a copy, so the receiver sees what the
  // entry holds when it reads it; a later Rebuild reuses the same slot.
  m_ctx.services->PostNotify(
      ZN_SHOW_IN_CODE, reinterpret_cast<intptr_t>(&m_frames[static_cast<size_t>(line)].registers),
      nullptr);
}

uint32_t CTextStk::CanCopyAt(Cell cell) {
  return cell.line >= 0 && cell.line < m_nCount ? static_cast<uint32_t>(DDF_ROM_ADDRESS) : 0u;
}

void CTextStk::CopyAt(Cell cell, CDropData& item) {
  if (cell.line < 0 || cell.line >= m_nCount) return;
  item.m_romAddress = m_frames[static_cast<size_t>(cell.line)].registers.dwPC;
  item.m_present = DDF_ROM_ADDRESS;
  item.m_wanted = 0x13F0F;
}

CViewStk::CViewStk(IWindowApp& app, const DebugContext& context)
    : CViewBas(app), m_pane(app, context) {
  SetPane(&m_pane);
}

bool CViewStk::OnCreate() {
  const FontMetrics& m = m_app.Metrics();
  // Sized for the pane's 80 columns and for 100 lines, whatever the current depth of the stack.
  FitFrameToContent(2 * m.edgeX + 80 * m.cellWidth + m.vScrollWidth,
                    2 * m.edgeY + 100 * m.cellHeight + m.hScrollHeight);
  return true;
}

}  // namespace dbgwin
