// CWndText: geometry, painting preparation, scrolling, idle refresh, events
// and the saved state. Cursor motion, keys, mouse and the Edit operations
// are in wnd_text_cursor.cpp.
#include "debugger/windows/wnd_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "debugger/command/notify_codes.h"
#include "debugger/core/settings/profile.h"
#include "debugger/windows/colour_letters.h"
#include "platform/codepage.h"

namespace dbgwin {

CWndText::CWndText(IWindowApp& app) : m_nLineHeight(app.Metrics().cellHeight), m_app(app) {}

// Moves the cursor off a cell that is no stop, backward first. The second test sees the cursor as
// the first step left it, so the forward search runs only if it still stands on no stop. When
// neither search finds one, the cursor stays where it is.
bool CWndText::Create(IPaneHost* host) {
  m_pHost = host;
  Cell found;
  if (!IsStop(m_ptCursor.col, m_ptCursor.line) && PrevStop(m_ptCursor, false, found)) {
    m_ptCursor = m_ptAnchor = found;
    m_bSelection = false;
    m_bLayoutDirty = m_bEnsureVisible = true;
  }
  if (!IsStop(m_ptCursor.col, m_ptCursor.line) && NextStop(m_ptCursor, false, found)) {
    m_ptCursor = m_ptAnchor = found;
    m_bSelection = false;
    m_bLayoutDirty = m_bEnsureVisible = true;
  }
  return true;
}

// A negative argument leaves that dimension as it was. Cursor and origin may now lie outside the
// text; the next Layout brings them back in.
void CWndText::SetTextSize(int32_t columns, int32_t lines) {
  if (columns >= 0) m_nCols = std::min(columns, kMaxColumns - 1);
  if (lines >= 0) m_nLines = lines;
  m_bLayoutDirty = true;
  Repaint(true);
}

void CWndText::GetLineText(int32_t line, char* text, char*, char*) {
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, "Line(%04d)", line);
  // The row buffer is m_nCols bytes long and takes no terminating zero, so a pane of 4 columns
  // gets just "Line".
  std::memcpy(text, buf, static_cast<size_t>(std::min<int>(n, m_nCols)));
}

int CWndText::GetCellType(int32_t, int32_t, int mode) { return mode == 0 ? 1 : 0; }

// Counts both end lines in full. PaintRowCells uses it as a quick filter before the test cell by
// cell.
bool CWndText::IsLineSelected(int32_t line) {
  if (!m_bSelectable || !m_bSelection) return false;
  return line >= std::min(m_ptAnchor.line, m_ptSelEnd.line) &&
         line <= std::max(m_ptAnchor.line, m_ptSelEnd.line);
}

bool CWndText::IsCellSelected(int32_t column, int32_t line) {
  if (!m_bSelectable || !m_bSelection) return false;
  const int64_t a = int64_t{m_ptAnchor.line} * m_nCols + m_ptAnchor.col;
  const int64_t e = int64_t{m_ptSelEnd.line} * m_nCols + m_ptSelEnd.col;
  const int64_t i = int64_t{line} * m_nCols + column;
  return i >= std::min(a, e) && i < std::max(a, e);
}

Cell CWndText::PointToCell(int32_t x, int32_t y, int32_t& outside) const {
  const int32_t cw = std::max(m_app.Metrics().cellWidth, 1);
  const int32_t lh = std::max(m_nLineHeight, 1);
  // With 8-pixel cells, x = -3 still gives column 0 and sets no flag; kOutLeft starts at x = -8.
  const int32_t cx = x / cw, cy = y / lh;  // truncates toward zero
  outside = 0;
  if (cx < 0) outside |= kOutLeft;
  if (cx >= m_nVisibleCols) outside |= kOutRight;
  if (cy < 0) outside |= kOutAbove;
  if (cy >= m_nVisibleLines) outside |= kOutBelow;
  // Counts from the origin last painted, so that a click means the cell the user sees even if the
  // origin has changed since.
  const Cell origin = m_bShown ? m_ptShownOrigin : m_ptOrigin;
  // The upper bounds are one past the last column and line, which lets the half-open selection
  // reach the last cell.
  return {std::clamp(origin.col + cx, 0, std::max(m_nCols, 0)),
          std::clamp(origin.line + cy, 0, std::max(m_nLines, 0))};
}

bool CWndText::MeasureVisible() {
  int32_t w = 0, h = 0;
  if (m_pHost != nullptr) m_pHost->OuterSize(w, h);
  const FontMetrics& m = m_app.Metrics();
  w -= 2 * m.edgeX;
  h -= 2 * m.edgeY;
  const int32_t cw = std::max(m.cellWidth, 1), lh = std::max(m_nLineHeight, 1);
  const int64_t textW = int64_t{cw} * m_nCols, textH = int64_t{lh} * m_nLines;
  int32_t cols = 0, lines = 0;
  // A scroll bar takes room from the other direction, so the cases run from no bar over one bar to
  // both. With 8 x 16 cells, 16-pixel bars and a text of 80 x 100 cells (640 x 1600 pixels), an
  // inner size of 650 x 320 fits the width only without a vertical bar (656 needed). It ends in
  // the last case: 79 columns and 19 lines.
  if (w >= textW && h >= textH) {
    cols = m_nCols;
    lines = m_nLines;
  } else if (w >= m.vScrollWidth + textW) {
    cols = m_nCols;
    lines = h / lh;
  } else if (h >= m.hScrollHeight + textH) {
    cols = w / cw;
    lines = m_nLines;
  } else {
    cols = (w - m.vScrollWidth) / cw;
    lines = (h - m.hScrollHeight) / lh;
  }
  cols = std::max(cols, 0);
  lines = std::max(lines, 0);
  const bool changed = cols != m_nVisibleCols || lines != m_nVisibleLines;
  m_nVisibleCols = cols;
  m_nVisibleLines = lines;
  return changed;
}

// Clamps the cursor, then applies the pending centre and ensure-visible requests, each of which is
// used up here, and clamps the origin last. True when cursor or origin changed. It needs the
// visible size from MeasureVisible.
bool CWndText::ScrollToCursor() {
  const Cell oldCursor = m_ptCursor, oldOrigin = m_ptOrigin;
  // With no columns or lines the cursor lands on -1; the painting checks its range before drawing
  // it.
  m_ptCursor.col = std::min(std::max(m_ptCursor.col, 0), m_nCols - 1);
  m_ptCursor.line = std::min(std::max(m_ptCursor.line, 0), m_nLines - 1);
  if (m_bCentreHorizontal) {
    m_bCentreHorizontal = false;
    m_bEnsureVisible = true;
    // With 20 of 80 columns visible, cursor column 50 gives origin 40, while column 75 gives 60
    // instead of 65, so no empty space shows on the right.
    m_ptOrigin.col = std::max(std::min(m_ptCursor.col - m_nVisibleCols / 2, m_nCols - m_nVisibleCols), 0);
  }
  if (m_bCentreVertical) {
    m_bCentreVertical = false;
    m_bEnsureVisible = true;
    m_ptOrigin.line =
        std::max(std::min(m_ptCursor.line - m_nVisibleLines / 2, m_nLines - m_nVisibleLines), 0);
  }
  if (m_bEnsureVisible) {
    m_bEnsureVisible = false;
    if (m_ptCursor.col < m_ptOrigin.col) {
      m_ptOrigin.col = m_ptCursor.col;
    } else if (m_ptCursor.col - m_nVisibleCols >= m_ptOrigin.col) {
      m_ptOrigin.col = m_ptCursor.col - m_nVisibleCols + 1;
    }
    if (m_ptCursor.line < m_ptOrigin.line) {
      m_ptOrigin.line = m_ptCursor.line;
    } else if (m_ptCursor.line - m_nVisibleLines >= m_ptOrigin.line) {
      m_ptOrigin.line = m_ptCursor.line - m_nVisibleLines + 1;
    }
  }
  // The outer max keeps the origin at 0 when the text is smaller than the pane. The page steps of
  // OnScroll overshoot and rely on this clamp.
  m_ptOrigin.col = std::max(std::min(m_ptOrigin.col, m_nCols - m_nVisibleCols), 0);
  m_ptOrigin.line = std::max(std::min(m_ptOrigin.line, m_nLines - m_nVisibleLines), 0);
  return !(oldCursor == m_ptCursor) || !(oldOrigin == m_ptOrigin);
}

void CWndText::UpdateScrollBars() {
  if (m_pHost == nullptr) return;
  auto update = [this](bool vertical, int32_t total, int32_t origin, int32_t visible,
                       int32_t& range, int32_t& pos, int32_t& page) {
    if (visible > 0 && visible < total) {
      // The host is called only when a value differs from the one last set. A stored range of 0
      // also means that the bar is hidden.
      if (range != total || pos != origin || page != visible) {
        range = total;
        pos = origin;
        page = visible;
        const int32_t barPage = static_cast<int32_t>(int64_t{visible} * kScrollRange / total + 1);
        const int32_t barPos = static_cast<int32_t>(int64_t{origin} * kScrollRange / total);
        m_pHost->SetScrollBar(vertical, barPos, barPage, kScrollRange);
      }
    } else if (range != 0) {
      range = 0;
      m_pHost->SetScrollBar(vertical, 0, 0, 0);
    }
  };
  update(false, m_nCols, m_ptOrigin.col, m_nVisibleCols, m_nHScrollRange, m_nHScrollPos,
         m_nHScrollPage);
  update(true, m_nLines, m_ptOrigin.line, m_nVisibleLines, m_nVScrollRange, m_nVScrollPos,
         m_nVScrollPage);
}

void CWndText::Layout() {
  if (!m_bLayoutDirty) return;
  // Cleared before the work, so that a change arriving from the host during the layout can mark it
  // dirty again.
  m_bLayoutDirty = false;
  // The order matters: scrolling needs the visible size, and the bars need the final origin.
  MeasureVisible();
  ScrollToCursor();
  UpdateScrollBars();
  if (m_pHost != nullptr) m_pHost->RedrawParentHeader();
  m_app.ResetRaiseCountdown();
}

namespace {

void SwapColours(PaintRow& row, int32_t i) { std::swap(row.fg[i], row.bg[i]); }

// Runs of equal colours; a lead cell always starts a run of its own so that
// the double-byte character lands on its cell.
void SplitRuns(PaintRow& row, int32_t cols, bool perChar) {
  int32_t start = 0;
  // The step to i == cols closes the last run; a row without columns gets no run.
  for (int32_t i = 1; i <= cols; ++i) {
    if (i < cols && row.fg[i] == row.fg[start] && row.bg[i] == row.bg[start] &&
        row.kind[i] != kLeadCell) {
      continue;
    }
    PaintRun run;
    run.col = start;
    run.bytes = row.text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start));
    run.fg = row.fg[start];
    run.bg = row.bg[start];
    run.draw = BackgroundDrawn(run.bg);
    run.perChar = perChar;
    row.runs.push_back(std::move(run));
    start = i;
  }
}

}  // namespace

// The line's text and colours, control characters as blanks and each
// double-byte character on a lead and a trail cell.
void CWndText::PaintRowCells(PaintRow& row, int32_t line, int32_t cols, int codePage,
                             PaintPlan& plan) {
  // The pane writes straight into the row's buffers, which hold m_nCols cells, so an override must
  // not write beyond that.
  GetLineText(line, row.text.data(), row.fg.data(), row.bg.data());
  int32_t textEnd = 0;
  for (int32_t i = 0; i < cols; ++i) {
    unsigned char c = static_cast<unsigned char>(row.text[i]);
    if (c <= 0x20) {
      row.text[i] = ' ';
      continue;
    }
    // textEnd ends up one past the last visible character, since blanks do not advance it. A
    // trimmed line selection stops there.
    textEnd = i + 1;
    // A lead byte in the last column has no room for its trail and stays a single cell. Otherwise
    // the trail byte is skipped, so that it is not taken for a control character or another lead
    // byte.
    if (i + 1 < cols && platform::IsDbcsLeadByte(codePage, c)) {
      row.kind[i] = kLeadCell;
      row.kind[i + 1] = kTrailCell;
      ++i;
      textEnd = i + 1;
    }
  }
  if (IsLineSelected(line)) PaintRowSelection(row, line, cols, textEnd);
  if (line == m_ptCursor.line && m_bHasCursor && m_bHasFocus && !m_bSelection &&
      m_ptCursor.col >= 0 && m_ptCursor.col < cols)
    PaintRowCursor(row, line, cols, plan);
}

void CWndText::PaintRowSelection(PaintRow& row, int32_t line, int32_t cols, int32_t textEnd) {
  const int32_t extent = m_bTrimLineSelection ? textEnd : cols;
  for (int32_t i = 0; i < extent; ++i) {
    if (row.kind[i] == kLeadCell && i + 1 < cols) {
      // One selected half exchanges the colours of both; with different colours SplitRuns would
      // cut the character in two.
      if (IsCellSelected(i, line) || IsCellSelected(i + 1, line)) {
        SwapColours(row, i);
        SwapColours(row, i + 1);
      }
      ++i;
    } else if (IsCellSelected(i, line)) {
      SwapColours(row, i);
    }
  }
}

// Marks the cursor cell either by a caret entry in the plan or by exchanged colours. The caret is
// given in text cells here; PreparePaint makes it relative to the origin.
void CWndText::PaintRowCursor(PaintRow& row, int32_t line, int32_t cols, PaintPlan& plan) {
  const int32_t c = m_ptCursor.col;
  const uint8_t k = row.kind[c];
  if (k == kSingleCell) {
    if (m_bSystemCaret) {
      plan.caretCol = c, plan.caretLine = line, plan.caretWidth = 1;
    } else {
      SwapColours(row, c);
    }
  } else if (k == kLeadCell) {
    if (m_bSystemCaret) {
      plan.caretCol = c, plan.caretLine = line, plan.caretWidth = 2;
    } else {
      SwapColours(row, c);
      if (c + 1 < cols) SwapColours(row, c + 1);
    }
  } else {
    if (m_bSystemCaret) {
      // The cursor stands on a trail cell, so the mark starts one cell to the left, on the lead.
      plan.caretCol = c - 1, plan.caretLine = line, plan.caretWidth = 2;
    } else {
      SwapColours(row, c);
      if (c > 0) SwapColours(row, c - 1);
    }
  }
}

// Lays out first, because the origin and the visible size decide which lines the rows show, then
// builds the requested rows, clipped to the visible ones. Rows below the last text line come out
// blank in the default colours. The caret is kept for UpdateCaret.
PaintPlan CWndText::PreparePaint(int32_t firstRow, int32_t lastRow) {
  if (!m_bSelectable) m_bSelection = false;
  Layout();
  // PointToCell reads this copy until the next paint.
  m_ptShownOrigin = m_ptOrigin;
  m_bShown = true;
  PaintPlan plan;
  firstRow = std::max(firstRow, 0);
  lastRow = std::min(lastRow, m_nVisibleLines - 1);
  const int32_t cols = std::max(m_nCols, 0);
  const bool perChar = m_nRefreshMode == 2 && m_app.TargetRunning();
  const int codePage = platform::AnsiCodePage();
  plan.rows.reserve(lastRow >= firstRow ? static_cast<size_t>(lastRow - firstRow + 1) : 0);
  for (int32_t r = firstRow; r <= lastRow; ++r) {
    PaintRow row;
    row.row = r;
    row.text.assign(static_cast<size_t>(cols), ' ');
    row.fg.assign(static_cast<size_t>(cols), kDefaultForeground);
    row.bg.assign(static_cast<size_t>(cols), kDefaultBackground);
    row.kind.assign(static_cast<size_t>(cols), kSingleCell);
    const int32_t line = m_ptOrigin.line + r;
    if (line < m_nLines) PaintRowCells(row, line, cols, codePage, plan);
    SplitRuns(row, cols, perChar);
    plan.rows.push_back(std::move(row));
  }
  if (plan.caretWidth != 0) {
    plan.caretCol -= m_ptOrigin.col;
    plan.caretLine -= m_ptOrigin.line;
    // Column -1 is allowed: with origin 10 and the cursor on a trail cell at column 10, the caret
    // starts at 9, and its right half is still in view.
    if (plan.caretCol < -1 || plan.caretCol >= m_nVisibleCols || plan.caretLine < 0 ||
        plan.caretLine >= m_nVisibleLines) {
      plan.caretWidth = 0;
    }
  }
  m_ptCaret = {plan.caretCol, plan.caretLine};
  m_nCaretWidth = plan.caretWidth;
  return plan;
}

// The caret follows once the rows are drawn; its place was already stored by PreparePaint.
void CWndText::FinishPaint(const PaintPlan&) { UpdateCaret(); }

void CWndText::UpdateCaret() {
  const int32_t wanted = (!m_bSystemCaret || !m_bHasFocus) ? 0 : m_nCaretWidth;
  // A hidden caret needs no position check. Showing it again changes the width, so an outdated
  // m_ptCaretShown cannot hold back the call.
  if (wanted == m_nCaretShownWidth && (wanted == 0 || m_ptCaret == m_ptCaretShown)) return;
  m_nCaretShownWidth = wanted;
  const FontMetrics& m = m_app.Metrics();
  if (wanted == 0) {
    if (m_pHost != nullptr) m_pHost->SetCaret(0, 0, 0, 0);
    return;
  }
  m_ptCaretShown = m_ptCaret;
  if (m_pHost != nullptr) {
    m_pHost->SetCaret(m.cellWidth * m_ptCaret.col,
                      (m_nLineHeight - m.cellHeight) / 2 + m_ptCaret.line * m_nLineHeight,
                      wanted * m.cellWidth, m.cellHeight);
  }
}

// Moves only the origin. The cursor stays, and m_bEnsureVisible is not set, so the next Layout
// does not pull the view back to it.
void CWndText::OnScroll(bool vertical, ScrollCode code, int32_t position, bool fromWheel) {
  int32_t& origin = vertical ? m_ptOrigin.line : m_ptOrigin.col;
  const int32_t total = vertical ? m_nLines : m_nCols;
  const int32_t visible = vertical ? m_nVisibleLines : m_nVisibleCols;
  switch (code) {
    case ScrollCode::LineUp:
      if (origin > 0) {
        --origin;
        m_bLayoutDirty = true;
        Repaint(fromWheel);
      }
      break;
    case ScrollCode::LineDown:
      if (origin < total - visible) {
        ++origin;
        m_bLayoutDirty = true;
        Repaint(fromWheel);
      }
      break;
    case ScrollCode::PageUp:
      if (origin > 0) {
        // May pass the start: origin 5 less 20 visible lines gives -15, which ScrollToCursor turns
        // into 0.
        origin -= visible;
        m_bLayoutDirty = true;
        Repaint(true);
      }
      break;
    case ScrollCode::PageDown:
      if (origin < total - visible) {
        origin += visible;
        m_bLayoutDirty = true;
        Repaint(true);
      }
      break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
      // The product is formed in 64 bits, since a long text times the thumb position can exceed
      // 32.
      origin = static_cast<int32_t>(uint64_t(uint32_t(total)) * uint32_t(position) / kScrollRange);
      m_bLayoutDirty = true;
      Repaint(true);
      break;
    case ScrollCode::Other: break;
  }
}

int CWndText::OnIdle(int) {
  // Mode 3 refreshes at idle whatever the target does, mode 2 only while it runs. Without the
  // focus only every tenth such tick repaints.
  if (m_nRefreshMode == 3 || (m_nRefreshMode == 2 && m_app.TargetRunning())) {
    ++m_nIdleTicks;
    if (m_bHasFocus || m_nIdleTicks % 10 == 0) Repaint(false);
  }
  if (m_bDragSelecting) {
    const int32_t pace = m_pHost != nullptr ? m_pHost->DragStepIntervalMs() : 0;
    const auto now = std::chrono::steady_clock::now();
    // Holds the selection scroll to the host's pace; an interval of 0 steps at every idle call.
    if (pace <= 0 || now - m_lastDragStep >= std::chrono::milliseconds(pace)) {
      m_lastDragStep = now;
      DragStep(m_nDragDirection);
    }
  }
  if (m_bCursorMoved) {
    // Cleared before the call, so that a cursor move made inside OnCursorMoved is reported at the
    // next idle.
    m_bCursorMoved = false;
    OnCursorMoved();
  }
  // A layout made dirty since the last paint is made now rather than by the
  // coming paint: the parent's header it redraws then paints in the same
  // frame as the pane instead of one frame later.
  if (m_bLayoutDirty && m_pHost != nullptr) Layout();
  return 0;
}

void CWndText::OnNotify(int code, intptr_t) {
  // Codes in m_notifyCodes repaint in any refresh mode; the target's state changes below do so
  // only in modes 1 and 2.
  if (std::find(m_notifyCodes.begin(), m_notifyCodes.end(), code) != m_notifyCodes.end()) {
    Repaint(false);
    return;
  }
  if ((m_nRefreshMode == 1 || m_nRefreshMode == 2) &&
      (code == ZN_TARGET_STATE || code == ZN_STOPPED || code == ZN_RUNNING || code == ZN_RESET)) {
    Repaint(false);
  }
}

void CWndText::OnSetFocus() {
  // Set before UpdateCaret, which hides the caret while this flag is false.
  m_bHasFocus = true;
  Repaint(false);
  UpdateCaret();
}

void CWndText::OnKillFocus() {
  m_bHasFocus = false;
  UpdateCaret();
  // The exchanged colours of the cursor cell go away with the repaint.
  if (m_bHasCursor && !m_bSystemCaret) Repaint(true);
}

void CWndText::OnSize() {
  m_bLayoutDirty = true;
  Repaint(true);
}

void CWndText::LoadState(const std::string& prefix, CProfile& profile) {
  int32_t cell[2];
  // A negative result keeps the present value, for each key on its own. The stored numbers are not
  // checked here; the next Layout clamps them to the text.
  if (profile.GetProfile(prefix + "/TextOrigin", cell, sizeof cell) >= 0) m_ptOrigin = {cell[0], cell[1]};
  if (profile.GetProfile(prefix + "/TextCursor", cell, sizeof cell) >= 0) m_ptCursor = {cell[0], cell[1]};
  m_bLayoutDirty = true;
  Repaint(true);
}

void CWndText::SaveState(const std::string& prefix, CProfile& profile) {
  // Column before line, the order in which LoadState reads them back.
  const int32_t origin[2] = {m_ptOrigin.col, m_ptOrigin.line};
  const int32_t cursor[2] = {m_ptCursor.col, m_ptCursor.line};
  profile.SetProfile(prefix + "/TextOrigin", origin, sizeof origin);
  profile.SetProfile(prefix + "/TextCursor", cursor, sizeof cursor);
}

}  // namespace dbgwin
