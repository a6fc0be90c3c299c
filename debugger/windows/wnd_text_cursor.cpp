// CWndText: cursor stops, cursor motion, the selection, keys, mouse, drag
// selection, the Edit operations at the selection start and drops.
#include <algorithm>

#include "debugger/windows/drop_data.h"
#include "debugger/windows/wnd_text.h"

namespace dbgwin {

// Walks backwards in reading order, stepping before it tests, so the starting cell itself does not
// count. It accepts a start one past the end: from column m_nCols of the last line, the first cell
// tested is m_nCols - 1. found is written on success only, so callers keep their old value on
// false.
bool CWndText::PrevStop(Cell from, bool sameLine, Cell& found) {
  Cell c = from;
  for (;;) {
    if (--c.col < 0) {
      if (sameLine || c.line <= 0) return false;
      --c.line;
      c.col = m_nCols - 1;
    }
    // A start line at or past m_nLines is pulled to the grid's last cell, which is then tested
    // like the others. With sameLine there is no such line to search, so the walk fails instead.
    if (c.line >= m_nLines) {  // from one past the end
      c.line = m_nLines - 1;
      c.col = m_nCols - 1;
      if (sameLine) return false;
    }
    if (IsStop(c.col, c.line)) return found = c, true;
  }
}

// The mirror of PrevStop: it also steps first, so a start column of -1 makes column 0 the first
// cell tested. SelectAll relies on this to include the first cell of a line.
bool CWndText::NextStop(Cell from, bool sameLine, Cell& found) {
  Cell c = from;
  // A start above the grid becomes the place just before cell (0, 0), so the search covers the
  // whole grid.
  if (c.line < 0) c = {-1, 0};
  for (;;) {
    if (++c.col >= m_nCols) {
      if (sameLine || c.line + 1 >= m_nLines) return false;
      ++c.line;
      c.col = 0;
    }
    if (c.line >= m_nLines) return false;
    if (IsStop(c.col, c.line)) return found = c, true;
  }
}

namespace {
// Searches one line outwards from col by growing distance; rightFirst decides ties only. With col
// 10 and stops at 8 and 12, distance 2 yields 12 when rightFirst is true and 8 when it is false.
// Probes that run off either edge are harmless because IsStop rejects cells outside the grid.
template <typename Pane>
bool NearestOnLine(Pane& p, int32_t line, int32_t col, bool rightFirst, Cell& found) {
  for (int32_t d = 0; d < p.m_nCols; ++d) {
    const int32_t first = rightFirst ? col + d : col - d;
    const int32_t second = rightFirst ? col - d : col + d;
    if (p.IsStop(first, line)) return found = {first, line}, true;
    if (d > 0 && p.IsStop(second, line)) return found = {second, line}, true;
  }
  return false;
}
}  // namespace

// Skips lines without a stop and takes the first line above that has one, at the stop nearest to
// from.col. The std::min lets a start below the grid begin at the last line.
bool CWndText::NearestStopAbove(Cell from, Cell& found) {
  for (int32_t line = std::min(from.line, m_nLines) - 1; line >= 0; --line) {
    if (NearestOnLine(*this, line, from.col, false, found)) return true;
  }
  return false;
}

bool CWndText::NearestStopBelow(Cell from, Cell& found) {
  for (int32_t line = std::max(from.line, -1) + 1; line < m_nLines; ++line) {
    if (NearestOnLine(*this, line, from.col, true, found)) return true;
  }
  return false;
}

// Expects m_ptCursor to be set already. Extending leaves the anchor alone and moves the
// selection's end; otherwise the anchor follows the cursor, so a later extension starts from
// there.
void CWndText::FinishMove(bool extend) {
  if (extend) {
    // The cursor is pulled back to the anchor's line before it is copied to m_ptSelEnd, so both
    // ends stay on one line whichever way the cursor moved.
    if (m_bSingleLineSelection) m_ptCursor.line = m_ptAnchor.line;
    m_ptSelEnd = m_ptCursor;
    m_bSelection = true;
  } else {
    m_ptAnchor = m_ptCursor;
    m_bSelection = false;
  }
}

// Returns false with cursor and selection untouched when the cell is off the grid or its type is
// 0. Types 2 and 3 redirect the cursor to the previous or next stop, which may lie on another
// line, hence the request to make it visible. Repainting is left to the caller.
bool CWndText::SetCursorCell(bool extend, int32_t column, int32_t line) {
  if (!InGrid(column, line)) return false;
  const int t = GetCellType(column, line, 0);
  if (t == 0) return false;
  if (t >= 1 && t <= 3) {
    m_ptCursor = {column, line};
    Cell found;
    if (t == 2 && PrevStop(m_ptCursor, false, found)) {
      m_ptCursor = found;
      m_bEnsureVisible = true;
    } else if (t == 3 && NextStop(m_ptCursor, false, found)) {
      m_ptCursor = found;
      m_bEnsureVisible = true;
    }
  }
  FinishMove(extend);
  m_bLayoutDirty = true;
  return true;
}

void CWndText::GotoCell(bool centreColumn, bool centreLine, int32_t column, int32_t line) {
  if (column < 0) column = m_ptCursor.col;
  if (line < 0) line = m_ptCursor.line;
  m_bCentreHorizontal = centreColumn;
  m_bCentreVertical = centreLine;
  m_bEnsureVisible = true;
  SetCursorCell(false, column, line);
  m_bLayoutDirty = true;
  Repaint(false);
}

void CWndText::CursorToFirstStop() {
  m_ptCursor = {0, 0};
  Cell found;
  if (!IsStop(0, 0) && NextStop(m_ptCursor, false, found)) {
    m_ptCursor = m_ptAnchor = found;
    m_bSelection = false;
    m_bEnsureVisible = true;
  }
  m_bLayoutDirty = true;
  Repaint(false);
}

void CWndText::CursorToLastStop() {
  m_ptCursor = {m_nCols - 1, m_nLines - 1};
  Cell found;
  if (!IsStop(m_ptCursor.col, m_ptCursor.line) && PrevStop(m_ptCursor, false, found)) {
    m_ptCursor = m_ptAnchor = found;
    m_bSelection = false;
    m_bEnsureVisible = true;
  }
  m_bLayoutDirty = true;
  Repaint(false);
}

bool CWndText::SelectAll() {
  if (!CanSelectAll()) return false;
  const int32_t firstLine = m_bSingleLineSelection ? std::clamp(m_ptCursor.line, 0, m_nLines - 1) : 0;
  const int32_t lastLine = m_bSingleLineSelection ? firstLine : m_nLines - 1;
  Cell first, last;
  // The searches start just outside the line ends, at -1 and m_nCols, so the outermost cells can
  // be chosen too. Nothing is changed until both ends are found.
  if (!NextStop({-1, firstLine}, m_bSingleLineSelection, first) ||
      !PrevStop({m_nCols, lastLine}, m_bSingleLineSelection, last)) {
    return false;
  }
  m_ptAnchor = first;
  m_ptCursor = m_ptSelEnd = last;
  m_bSelection = true;
  m_bLayoutDirty = true;
  Repaint(false);
  return true;
}

// The user may have dragged either way, so the anchor can be the later end. The earlier one in
// reading order is returned: anchor (5, 3) with end (2, 3) gives column 2. Without a selection it
// is the cursor, which lets the Edit operations work on a single cell.
TextCell CWndText::GetSelectionStart() {
  if (!m_bSelection) return {m_ptCursor.col, m_ptCursor.line};
  const Cell& a = m_ptAnchor;
  const Cell& e = m_ptSelEnd;
  Cell s;
  if (a.line < e.line) {
    s = a;
  } else if (e.line < a.line) {
    s = e;
  } else {
    s = e.col <= a.col ? e : a;
  }
  return {s.col, s.line};
}

void CWndText::OnKeyDown(PaneKey key, bool shift) {
  if (!m_bHasCursor) return;
  const Cell start = m_ptCursor;
  Cell target = start;
  bool found = false;
  switch (key) {
    // Tab looks for cells that GetCellType reports as 1 in mode 1, the starts of editable units,
    // and crosses line ends. When the grid runs out, the cursor stays put and the key goes to the
    // parent view.
    case PaneKey::Tab: {
      Cell c = start;
      for (;;) {
        if (shift) {
          if (--c.col < 0) {
            if (--c.line < 0) break;
            c.col = m_nCols - 1;
          }
        } else if (++c.col >= m_nCols) {
          if (++c.line >= m_nLines) break;
          c.col = 0;
        }
        if (InGrid(c.col, c.line) && GetCellType(c.col, c.line, 1) == 1) {
          found = true;
          break;
        }
      }
      if (!found) {
        if (m_pHost != nullptr) m_pHost->PostTabToParent(shift);
        return;
      }
      m_ptCursor = c;
      FinishMove(false);  // Shift does not extend here
      m_bLayoutDirty = m_bEnsureVisible = m_bCursorMoved = true;
      Repaint(false);
      return;
    }
    case PaneKey::PageUp: {
      target.line = std::max(start.line - m_nVisibleLines, 0);
      Cell next;
      if (!IsStop(target.col, target.line) && NextStop(target, false, next)) target = next;
      found = !(target == start) && InGrid(target.col, target.line);
      break;
    }
    case PaneKey::PageDown: {
      target.line = std::min(start.line + m_nVisibleLines, m_nLines - 1);
      Cell prev;
      if (!IsStop(target.col, target.line) && PrevStop(target, false, prev)) target = prev;
      found = !(target == start) && InGrid(target.col, target.line);
      break;
    }
    // Scans inwards from the line's end and stops short of the cursor, so it finds the last stop
    // to the right or does nothing. Home does the same from column 0.
    case PaneKey::End:
      for (int32_t c = m_nCols - 1; c > start.col; --c) {
        if (IsStop(c, start.line)) {
          target = {c, start.line};
          found = true;
          break;
        }
      }
      break;
    case PaneKey::Home:
      for (int32_t c = 0; c < start.col; ++c) {
        if (IsStop(c, start.line)) {
          target = {c, start.line};
          found = true;
          break;
        }
      }
      break;
    case PaneKey::Left: found = PrevStop(start, false, target); break;
    case PaneKey::Right: found = NextStop(start, false, target); break;
    case PaneKey::Up: found = NearestStopAbove(start, target); break;
    case PaneKey::Down: found = NearestStopBelow(start, target); break;
    case PaneKey::Other: return;
  }
  if (!found) return;
  m_ptCursor = target;
  FinishMove(shift);
  m_bLayoutDirty = m_bEnsureVisible = m_bCursorMoved = true;
  Repaint(false);
}

void CWndText::OnLButtonDown(int32_t x, int32_t y) {
  m_ptButtonDownX = x;
  m_ptButtonDownY = y;
  if (m_pHost != nullptr) {
    m_pHost->TakeFocus();
    m_pHost->CaptureMouse();
  }
  int32_t outside = 0;
  const Cell cell = PointToCell(x, y, outside);
  // PointToCell clamps, so without this test a press in the margin would act on the nearest edge
  // cell.
  if (outside != 0) return;
  auto startDrag = [&] {
    int32_t sx = x, sy = y;
    if (m_pHost != nullptr) m_pHost->ClientToScreen(sx, sy);
    const FontMetrics& m = Metrics();
    CDropData item(sx, sy, m.dragX, m.dragY, m.cellWidth, m.cellHeight);
    if (CanCopyAt(cell) != 0) {
      CopyAt(cell, item);
      m_app.BeginDrag(item);
    }
  };
  // A press inside the selection must leave it in place, since it is what may be dragged. The
  // early return also skips OnCellClick.
  if (m_bSelectable && m_bSelection && IsCellSelected(cell.col, cell.line)) {
    startDrag();
    return;
  }
  if (m_bSelectable) {
    // Drag selection starts only if the cell accepted the cursor, which also sets the anchor that
    // later mouse moves extend from.
    if (SetCursorCell(false, cell.col, cell.line)) {
      Repaint(false);
      m_bDragSelecting = true;
      m_nDragDirection = 0;
      m_bCursorMoved = true;
    }
  } else {
    SetCursorCell(false, cell.col, cell.line);
    Repaint(false);
    m_bCursorMoved = true;
    startDrag();
  }
  OnCellClick(cell.col, cell.line);
}

void CWndText::OnLButtonUp() {
  if (m_pHost != nullptr) m_pHost->ReleaseMouse();
  m_bDragSelecting = false;
  m_nDragDirection = 0;
}

void CWndText::OnLButtonDblClk(int32_t x, int32_t y) {
  int32_t outside = 0;
  const Cell cell = PointToCell(x, y, outside);
  if (outside == 0) OnCellAction(cell.col, cell.line);
}

// Acts only between a press that started a drag selection and the button's release. The outside
// flags are kept in m_nDragDirection even when no step is taken here.
void CWndText::OnMouseMove(int32_t x, int32_t y) {
  if (!m_bDragSelecting) return;
  int32_t outside = 0;
  Cell cell = PointToCell(x, y, outside);
  m_nDragDirection = outside;
  // A selection kept to one line follows the pointer's column on that line,
  // whatever line the pointer strays onto.
  if (m_bSingleLineSelection && outside == 0) cell.line = m_ptAnchor.line;
  if (outside == 0) {
    // A move event at the exact press point collapses to the cell, so a click without motion, or a
    // return to where it began, leaves no selection.
    if (x == m_ptButtonDownX && y == m_ptButtonDownY) {
      if (SetCursorCell(false, cell.col, cell.line)) Repaint(false);
    } else if (SetCursorCell(true, cell.col, cell.line)) {
      Repaint(false);
    }
  } else if (outside == kOutLeft || outside == kOutRight || outside == kOutAbove ||
             outside == kOutBelow) {
    DragStep(outside);
  }
}

// Moves the selection's end one stop towards the pointer. Left and right stay on the cursor's
// line; above and below go to the nearest line with a stop.
void CWndText::DragStep(int32_t direction) {
  Cell found;
  bool ok = false;
  switch (direction) {
    case kOutLeft: ok = PrevStop(m_ptCursor, true, found); break;
    case kOutRight: ok = NextStop(m_ptCursor, true, found); break;
    case kOutAbove: ok = NearestStopAbove(m_ptCursor, found); break;
    case kOutBelow: ok = NearestStopBelow(m_ptCursor, found); break;
    default: return;
  }
  if (!ok) return;
  m_ptCursor = found;
  FinishMove(true);
  m_bLayoutDirty = m_bEnsureVisible = true;
  Repaint(false);
}

namespace {
Cell StartCell(const TextCell& t) { return {t.column, t.line}; }
}  // namespace

uint32_t CWndText::CanCut() { return CanCutAt(StartCell(GetSelectionStart())); }
uint32_t CWndText::CanCopy() { return CanCopyAt(StartCell(GetSelectionStart())); }
uint32_t CWndText::CanPaste() { return CanPasteAt(StartCell(GetSelectionStart())); }

void CWndText::Cut() {
  const Cell s = StartCell(GetSelectionStart());
  if (CanCutAt(s) == 0) return;
  CDropData item;
  CutAt(s, item);
  m_app.CopyDropDataToClipboard(item);
}

void CWndText::Copy() {
  const Cell s = StartCell(GetSelectionStart());
  if (CanCopyAt(s) == 0) return;
  CDropData item;
  CopyAt(s, item);
  m_app.CopyDropDataToClipboard(item);
}

void CWndText::Paste() {
  const Cell s = StartCell(GetSelectionStart());
  const CDropData& clip = m_app.ClipboardItem();
  // The item's m_present bits and the bits the pane accepts at the target must share at least one;
  // with none in common nothing is pasted.
  if ((clip.m_present & CanPaste()) != 0) PasteAt(s, clip);
}

uint32_t CWndText::CanDropAt(int32_t x, int32_t y) {
  int32_t outside = 0;
  const Cell cell = PointToCell(x, y, outside);
  // Panes that clear m_bDropInTextOnly take drops beyond the text on the clamped cell, which can
  // be one past the last column or line. DropAt applies the same rule.
  if (m_bDropInTextOnly && outside != 0) return 0;
  return CanPasteAt(cell);
}

void CWndText::DropAt(int32_t x, int32_t y, const CDropData& item) {
  int32_t outside = 0;
  const Cell cell = PointToCell(x, y, outside);
  if (m_bDropInTextOnly && outside != 0) return;
  PasteAt(cell, item);
}

}  // namespace dbgwin
