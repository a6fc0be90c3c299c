/*
 * Lets the user read, filter, search and follow the target's trace entries. The view reads the
 * entry count and the entry words through CIo, and the pane asks the view which entry a row stands
 * for, so both share the view's filter state. A change of mask or trace goes through RebuildList,
 * which resets that state before telling the pane; idle ticks then run the filter and any pending
 * cursor move. Entry indexes start at 0 inside, while numbers in commands, answers and the header
 * start at 1.
 */
#include "debugger/windows/trace_pane.h"

#include <algorithm>
#include <cstring>

#include "debugger/command/dialog_command.h"
#include "debugger/command/notify_codes.h"
#include "debugger/core/settings/profile.h"
#include "debugger/target/cio.h"
#include "debugger/target/trace_line.h"
#include "debugger/target/trace_list.h"
#include "debugger/windows/drop_data.h"
#include "platform/strformat.h"

namespace dbgwin {

namespace {

// Run by a cell action, by Enter and by cursor moves with Ctrl held. CViewTrc::OnCommand handles
// TRACE SYNC and needs a number counted from 1 where $T stands.
constexpr const char* kSyncCommand = "@TRACE SYNC $T";

// One flag for the whole process, not one per view: whichever CViewTrc loads its state first sets
// it.
bool g_bStateLoadedOnce = false;

}  // namespace

// --- the pane ---

CTextTrc::CTextTrc(IWindowApp& app, const DebugContext& context) : CWndText(app), m_ctx(context) {
  m_nCols = kColumns;
  m_nLines = kTraceListEntries;
  m_bSingleLineSelection = true;
  m_bDropInTextOnly = false;
}

// Until a filter pass has finished, the rows are the unfiltered entries, so a new mask takes
// effect in one step at the end of the scan.
int32_t CTextTrc::RowCount() const {
  if (m_pView == nullptr) return 0;
  return m_pView->m_bFilteredValid ? m_pView->m_nFilteredCount : m_pView->m_nTotal;
}

int32_t CTextTrc::EntryOfRow(int32_t row) const {
  if (row < 0 || row >= RowCount()) return -1;
  return m_pView->m_bFilteredValid
             ? static_cast<int32_t>(m_pView->m_filtered[static_cast<size_t>(row)])
             : row;
}

bool CTextTrc::ReadWord(int32_t entry, uint32_t& word) {
  return m_pView != nullptr && m_pView->ReadEntry(entry, word);
}

std::string CTextTrc::LineText(int32_t row) {
  const int32_t entry = EntryOfRow(row);
  if (entry < 0 || m_ctx.io == nullptr) return {};
  char line[kTraceLineChars + 1];
  std::memset(line, ' ', kTraceLineChars);
  line[kTraceLineChars] = '\0';
  if (!FormatTraceLine(*m_ctx.io, static_cast<uint32_t>(entry), line, sizeof line, &m_symbols))
    return {};
  return line;
}

void CTextTrc::GetLineText(int32_t line, char* text, char* fg, char*) {
  const int32_t entry = EntryOfRow(line);
  if (entry < 0) return;
  // The copy is cut to m_nCols and adds no terminator; a row without an entry leaves the buffers
  // as the caller filled them.
  const std::string s = LineText(line);
  std::memcpy(text, s.data(), std::min(s.size(), static_cast<size_t>(m_nCols)));
  uint32_t word = 0;
  // The index adds 1 for the cursor row to 4 for an interrupt or 2 for a branch. An interrupt on
  // the cursor row gives 5, colour 'F'; when both bits are set the interrupt wins.
  int index = line == m_ptCursor.line ? 1 : 0;
  if (ReadWord(entry, word) && TraceWordKind(word) == kTraceKindExecuted) {
    if (word & kTraceEntryInterrupt)
      index += 4;
    else if (word & kTraceEntryBranch)
      index += 2;
  }
  std::memset(fg, "ABCDEFGH"[index], static_cast<size_t>(std::min(m_nCols, kColumns)));
}

int CTextTrc::OnIdle(int count) {
  if (m_bSyncPending) {
    m_bSyncPending = false;
    // Binary search works because filtered entries are stored in ascending order. If the mask
    // hides the target, the cursor lands on the last row probed, a neighbour of its place: with
    // entries 2, 5, 9 and target 6 the probes are rows 1 and 2, and row 2 is taken.
    int32_t low = 0, high = RowCount(), middle = 0;
    while (high > low) {
      middle = (low + high) / 2;
      const int32_t entry = EntryOfRow(middle);
      if (entry == m_nSyncTarget) break;
      if (entry < m_nSyncTarget)
        low = middle + 1;
      else
        high = middle;
    }
    GotoCell(false, true, -1, middle);
  }
  return CWndText::OnIdle(count);
}

void CTextTrc::OnNotify(int code, intptr_t lParam) {
  // For the query codes lParam is the address of the caller's std::string; zero means there is
  // nowhere to answer.
  auto answer = [lParam](const std::string& text) {
    if (lParam != 0) *reinterpret_cast<std::string*>(lParam) = text;
  };
  switch (code) {
    case ZN_MEMORY_RELOADED:
      Repaint(true);
      break;
    case ZN_RESET:
    case ZN_TRACE_CHANGED: {
      const int32_t rows = RowCount();
      if (rows >= 0) SetTextSize(-1, rows);
      Repaint(true);
      // Puts the cursor on the last row, or on row 0 when the list is empty.
      GotoCell(false, true, -1, std::max(0, rows - 1));
      break;
    }
    case ZN_TRACE_SYNC:
      // Only notes the request; OnIdle moves the cursor. A second request before the next idle
      // tick replaces the first.
      m_bSyncPending = true;
      m_nSyncTarget = static_cast<int32_t>(lParam);
      break;
    case ZN_QUERY_TRACE_NUMBER: {
      const int32_t entry = EntryOfRow(m_ptCursor.line);
      answer(entry < 0 ? std::string("0") : platform::StrPrintf("%d", entry + 1));
      break;
    }
    case ZN_QUERY_PARAMETER1: {
      // Uses the row under the last context menu, not the cursor row. A click below the last row
      // gives -1 here and an empty answer.
      const int32_t entry = EntryOfRow(m_nParameter1);
      answer(entry < 0 ? std::string() : platform::StrPrintf("%d", entry + 1));
      break;
    }
    default:
      break;
  }
}

void CTextTrc::OnCellAction(int32_t, int32_t) { m_app.ExecuteCommand(kSyncCommand); }

void CTextTrc::OnCursorMoved() {
  if (EntryOfRow(m_ptCursor.line) >= 0 && m_ctx.services != nullptr &&
      m_ctx.services->ControlKeyDown())
    m_app.ExecuteCommand(kSyncCommand);
}

bool CTextTrc::OnChar(int ch) {
  if (ch != '\r') return false;
  m_app.ExecuteCommand(kSyncCommand);
  return true;
}

uint32_t CTextTrc::CanCopyAt(Cell) {
  return m_bSelection ? DDF_TRACE_NUMBER | DDF_TEXT | DDF_ROM_ADDRESS : 0;
}

void CTextTrc::CopyAt(Cell, CDropData& item) {
  const std::string line = LineText(m_ptAnchor.line);
  // The anchor may lie right of the selection's end, so the columns are put in order first; a
  // start past the text gives an empty string.
  const size_t from = static_cast<size_t>(std::max(0, std::min(m_ptAnchor.col, m_ptSelEnd.col)));
  const size_t to = static_cast<size_t>(std::max(0, std::max(m_ptAnchor.col, m_ptSelEnd.col)));
  item.m_text =
      from < line.size() ? line.substr(from, std::min(to, line.size()) - from) : std::string();
  item.m_present = DDF_TEXT;
  item.m_wanted = DDF_ALL;
  item.DeriveFormats();
  const int32_t entry = EntryOfRow(m_ptAnchor.line);
  // Set after DeriveFormats so that the entry index is what remains in m_value. It counts from 0,
  // as PasteAt expects when it makes it the sync target.
  item.m_value = static_cast<uint32_t>(std::max(0, entry));
  uint32_t word = 0;
  if (ReadWord(entry, word) && TraceWordKind(word) == kTraceKindExecuted) {
    // The low 24 bits of an executed entry's word are its address; other kinds of entry offer no
    // ROM address.
    item.m_romAddress = word & 0xFFFFFF;
    item.m_present = DDF_TRACE_NUMBER | DDF_TEXT | DDF_ROM_ADDRESS;
  } else {
    item.m_present = DDF_TRACE_NUMBER | DDF_TEXT;
  }
  item.m_wanted = DDF_ALL;
}

uint32_t CTextTrc::CanPasteAt(Cell) { return DDF_TRACE_NUMBER; }

void CTextTrc::PasteAt(Cell, const CDropData& item) {
  if (!item.Has(DDF_TRACE_NUMBER)) return;
  m_bSyncPending = true;
  m_nSyncTarget = static_cast<int32_t>(item.m_value);
}

int CTextTrc::GetContextMenuId(int32_t, int32_t y) {
  if (y < 0) return 0;
  m_nParameter1 = m_ptOrigin.line + y / std::max(1, Metrics().cellHeight);
  return kTracePaneMenu;
}

// --- the view ---

CViewTrc::CViewTrc(IWindowApp& app, const DebugContext& context)
    : CViewBas(app), m_ctx(context), m_pane(app, context) {
  m_pane.SetView(this);
  SetPane(&m_pane);
}

void CViewTrc::ResetFirstLoad() { g_bStateLoadedOnce = false; }

bool CViewTrc::OnCreate() {
  const FontMetrics& m = m_app.Metrics();
  FitFrameToContent(2 * m.edgeX + 80 * m.cellWidth + m.vScrollWidth,
                    2 * m.edgeY + 100 * m.cellHeight);
  return true;
}

bool CViewTrc::ReadEntry(int32_t entry, uint32_t& word) {
  if (m_ctx.io == nullptr || entry < 0) return false;
  // The request carries the entry index in the first word and gets the entry word back in the
  // second. On failure `word` keeps its old value.
  uint32_t value[2] = {static_cast<uint32_t>(entry), 0};
  if (m_ctx.io->DtIodTrcInfo(CIo::kOpGet, value) != 1) return false;
  word = value[1];
  return true;
}

void CViewTrc::RebuildList() {
  uint32_t count = 0;
  // Zero while the trace records; otherwise the list is built when needed.
  if (m_ctx.io != nullptr) m_ctx.io->DtIodTrcInfo(0, &count);
  // The limit keeps FilterSlice within m_filtered, which has kMaxEntries places.
  m_nTotal = static_cast<int32_t>(std::min<uint32_t>(count, kMaxEntries));
  m_bFilteredValid = false;
  if (m_mask.enabled && m_nTotal != 0) {
    m_nScan = 0;
    m_nScanned = 0;
  } else {
    // -1 means that no scan is running. A rebuild during a scan starts again from entry 0.
    m_nScan = -1;
  }
  m_pane.OnNotify(ZN_TRACE_CHANGED, 0);
}

// Tests up to kSlice entries a call so that a long trace does not block the window. With 250
// entries the third call tests the last 50, then publishes the result and returns 0.
int CViewTrc::FilterSlice() {
  if (m_nScan < 0) return 0;
  for (int i = 0; i < kSlice; ++i) {
    if (m_nScan >= m_nTotal) {
      m_nFilteredCount = m_nScanned;
      m_bFilteredValid = true;
      m_nScan = -1;
      // Told to the pane directly: the view's own OnNotify would call RebuildList and start the
      // scan again.
      m_pane.OnNotify(ZN_TRACE_CHANGED, 0);
      return 0;
    }
    uint32_t word = 0;
    if (ReadEntry(m_nScan, word) && m_mask.Matches(word))
      m_filtered[static_cast<size_t>(m_nScanned++)] = static_cast<uint32_t>(m_nScan);
    ++m_nScan;
  }
  return 1;
}

// The bitwise | is deliberate in effect: || would skip the filter slice whenever the pane asks for
// more idle time.
int CViewTrc::OnIdle(int count) { return m_pane.OnIdle(count) | FilterSlice(); }

void CViewTrc::SearchFrom(bool backward) {
  int32_t row = m_pane.m_ptCursor.line;
  if (row < 0) return;
  for (;;) {
    if (m_pane.RowCount() <= row) return;
    if (m_ctx.services != nullptr && m_ctx.services->CheckAbortKey()) return;
    if (backward && row == 0) return;
    // Steps before testing, so the cursor's own row is never a hit and repeated searches advance.
    // Forward past the last row, EntryOfRow gives -1, the read fails and the next pass returns;
    // the cursor then stays put.
    row += backward ? -1 : 1;
    uint32_t word = 0;
    if (ReadEntry(m_pane.EntryOfRow(row), word) && m_search.Matches(word)) {
      m_pane.GotoCell(false, true, -1, row);
      return;
    }
  }
}

int CViewTrc::EditCondition(CDialogCommand& c, TraceCondition& condition) {
  // Edits a copy, so a bad token leaves the condition unchanged. Fields not named keep their bits.
  TraceCondition edited = condition;
  for (int token = 2; token < c.TokenCount(); ++token) {
    bool matched = false;
    for (const TraceField& field : kTraceFields) {
      ValueMask vm;
      if (c.Match(token, field.pattern, &vm) == 0) continue;
      matched = true;
      for (int j = 0; j < field.bits; ++j) {
        const uint32_t bit = 1u << (field.firstBit + j);
        // A zero mask bit makes the bit "don't care" and clears its value too. PC with value
        // 0x1200 and mask 0xFF00 compares bits 8 to 15 with 0x12 and frees the other 16 bits.
        if ((vm.mask >> j & 1) == 0) {
          edited.care &= ~bit;
          edited.value &= ~bit;
        } else {
          edited.care |= bit;
          edited.value = (vm.value >> j & 1) ? edited.value | bit : edited.value & ~bit;
        }
      }
      break;
    }
    if (!matched) {
      c.SetParamError(token);
      return 0;
    }
  }
  edited.enabled = edited.care != 0 ? 1 : 0;
  condition = edited;
  return 1;
}

int CViewTrc::OnCommand(CDialogCommand& c) {
  if (c.TokenCount() < 2 || c.Match(0, "TRACE") == 0) return 0;
  uint32_t number = 0;
  // The -1 results are tested before the non-zero ones further down, so plain MASK or SEARCH opens
  // its form and does not reach EditCondition.
  if (c.Match(1, "MASK") == -1) {
    m_app.ExecuteCommand("@window _trcmask");
  } else if (c.Match(1, "SEARCH") == -1) {
    m_app.ExecuteCommand("@window _trcsearch");
  } else if (c.Match(1, "MASK CLEAR") == -1) {
    m_mask = {};
    RebuildList();
  } else if (c.Match(1, "SEARCH CLEAR") == -1) {
    m_search = {};
  } else if (c.Match(1, "SEARCH FORWARD") == -1) {
    SearchFrom(false);
  } else if (c.Match(1, "SEARCH BACKWARD") == -1) {
    SearchFrom(true);
  } else if (c.Match(1, "SYNC %n", &number) == -1) {
    const int32_t entry = static_cast<int32_t>(number) - 1;
    // Checked against all entries, not the filtered rows, so an entry hidden by the mask can still
    // be synced to. A number out of range does nothing but still counts as taken.
    if (entry >= 0 && entry < m_nTotal && m_ctx.services != nullptr) {
      m_ctx.services->PostNotify(ZN_TRACE_SYNC, entry, this);
      uint32_t word = 0;
      if (ReadEntry(entry, word) && TraceWordKind(word) == kTraceKindExecuted)
        m_ctx.services->PostNotify(ZN_GOTO_CODE, word & 0xFFFFFF, this);
    }
  } else if (c.Match(1, "MASK") != 0) {
    if (!EditCondition(c, m_mask)) return 0;
    RedrawHeader(0);
    RebuildList();
  } else if (c.Match(1, "SEARCH") != 0) {
    return EditCondition(c, m_search);
  } else {
    return 0;
  }
  return 1;
}

void CViewTrc::OnNotify(int code, intptr_t lParam) {
  switch (code) {
    case ZN_TRACE_STARTED:
    case ZN_RESET:
    case ZN_HBP_CHANGED:
    case ZN_TRACE_CHANGED:
      RebuildList();
      break;
    case ZN_QUERY_TRACE_MASK:
      // Hands out the address of the live condition, not a copy; it is valid only while this view
      // exists.
      if (lParam != 0) *reinterpret_cast<TraceCondition**>(lParam) = &m_mask;
      break;
    case ZN_QUERY_TRACE_SEARCH:
      if (lParam != 0) *reinterpret_cast<TraceCondition**>(lParam) = &m_search;
      break;
    default:
      break;
  }
  m_pane.OnNotify(code, lParam);
}

void CViewTrc::LoadState(const std::string& prefix, CProfile& profile) {
  m_pane.LoadState(prefix, profile);
  // The first restore of the process (the start-up) keeps the conditions
  // empty; later ones (status files) set them.
  if (g_bStateLoadedOnce) {
    TraceCondition stored;
    if (profile.GetProfile(prefix + "/TraceMask", &stored, sizeof stored) >= 0) m_mask = stored;
    if (profile.GetProfile(prefix + "/TraceSearch", &stored, sizeof stored) >= 0) m_search = stored;
  }
  g_bStateLoadedOnce = true;
  // Needed after the mask may have changed, and also when nothing was restored, to fetch the entry
  // count.
  RebuildList();
}

void CViewTrc::SaveState(const std::string& prefix, CProfile& profile) {
  m_pane.SaveState(prefix, profile);
  profile.SetProfile(prefix + "/TraceMask", &m_mask, sizeof m_mask);
  profile.SetProfile(prefix + "/TraceSearch", &m_search, sizeof m_search);
}

TraceHeader CViewTrc::Header() const {
  TraceHeader h;
  const int32_t entry = m_pane.EntryOfRow(m_pane.m_ptCursor.line);
  h.number = entry < 0 ? "[    ]" : platform::StrPrintf("[%4d]", entry + 1);
  // The B cell follows the two bits the rows mark (interrupt 26, branch
  // 27); the BRANCH field's bit 28 is not among them.
  h.branchCared = (m_mask.care & (kTraceEntryInterrupt | kTraceEntryBranch)) != 0;
  h.pcCared = (m_mask.care & 0xFFFFFF) != 0;
  return h;
}

}  // namespace dbgwin
