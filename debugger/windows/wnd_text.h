// CWndText: the content pane of almost every debugger window, as a model.
// It holds a grid of m_nCols x m_nLines character cells; the derived pane
// supplies one line at a time (bytes in the ANSI code page plus a foreground
// and a background colour letter per cell) and steers the cursor through
// GetCellType. The base owns the geometry, origin and scroll state, the
// cursor and its caret, the half-open selection, double-byte cells, the idle
// refresh policy, the repaint on events and the saved origin and cursor.
// Drawing and toolkit side effects go through IPaneHost.
#pragma once

#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "debugger/windows/view_services.h"
#include "debugger/windows/window_services.h"

class CProfile;

namespace dbgwin {

class CDropData;

struct Cell {
  int32_t col = 0;
  int32_t line = 0;
  bool operator==(const Cell&) const = default;
};

// Outside flags of a point against the visible text.
enum OutsideFlag : int32_t { kOutLeft = 1, kOutRight = 2, kOutAbove = 4, kOutBelow = 8 };

enum class PaneKey { Left, Right, Up, Down, PageUp, PageDown, Home, End, Tab, Other };
enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Other };

// What the pane asks of the window that shows it.
class IPaneHost {
 public:
  virtual ~IPaneHost() = default;
  // Outer window size in pixels (the client edge included).
  virtual void OuterSize(int32_t& width, int32_t& height) = 0;
  virtual void Invalidate(bool erase) = 0;
  // range 0 hides the bar; otherwise range is 5000.
  virtual void SetScrollBar(bool vertical, int32_t position, int32_t page, int32_t range) = 0;
  // A solid caret of width x height pixels at (x, y); width 0 removes it.
  virtual void SetCaret(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void TakeFocus() {}
  virtual void CaptureMouse() {}
  virtual void ReleaseMouse() {}
  virtual void ClientToScreen(int32_t& x, int32_t& y) { (void)x, (void)y; }
  // A Tab character to the parent view, which moves the focus on.
  virtual void PostTabToParent(bool shift) { (void)shift; }
  virtual void RedrawParentHeader() {}
  // The least time between two drag steps made by idle ticks, 0 for none. A
  // window whose idle ticks come after every event, its own paints too,
  // paces them as idle ticks that follow input and the frame's timer do.
  virtual int32_t DragStepIntervalMs() { return 0; }
};

// A run of cells drawn in one colour pair; draw is false for a background
// letter above 'Z' (the window's own content shows there).
struct PaintRun {
  int32_t col = 0;
  std::string bytes;
  char fg = 'A';
  char bg = 'P';
  bool draw = true;
  bool perChar = false;  // drawn one character at a time
};

enum CellKind : uint8_t { kSingleCell = 0, kLeadCell = 1, kTrailCell = 2 };

// One visible row as painting sees it: the cells after the selection and
// cursor colour exchange, and the runs the canvas draws.
struct PaintRow {
  int32_t row = 0;  // visible row (0 = the origin line)
  std::string text, fg, bg;
  std::vector<uint8_t> kind;
  std::vector<PaintRun> runs;
};

struct PaintPlan {
  std::vector<PaintRow> rows;
  int32_t caretCol = 0, caretLine = 0, caretWidth = 0;  // relative to the origin
};

class CWndText : public ::CWndText {
 public:
  // Painting buffers hold this many cells; panes keep m_nCols below it.
  static constexpr int32_t kMaxColumns = 4096;
  static constexpr int32_t kScrollRange = 5000;

  explicit CWndText(IWindowApp& app);
  ~CWndText() override = default;

  void SetHost(IPaneHost* host) { m_pHost = host; }
  IWindowApp& App() { return m_app; }

  // --- creation and size ---
  // Puts the cursor on the nearest stop (backwards, then forwards).
  virtual bool Create(IPaneHost* host);
  // A negative value keeps that dimension.
  void SetTextSize(int32_t columns, int32_t lines) override;

  // --- the core's view of a pane ---
  void MoveCursor(bool centreColumn, bool centreLine, int32_t column, int32_t line) override {
    GotoCell(centreColumn, centreLine, column, line);
  }
  bool SetCursorCell(bool extend, int32_t column, int32_t line) override;
  void CursorToFirstStop() override;
  void CursorToLastStop() override;
  // Select All: from the first stop to the last (of the cursor's line in a
  // single-line pane), the cursor at the end. False where the pane selects
  // nothing.
  bool CanSelectAll() const { return m_bSelectable && m_bHasCursor && m_nCols > 0 && m_nLines > 0; }
  bool SelectAll();
  void LoadState(const std::string& prefix, CProfile& profile) override;
  void SaveState(const std::string& prefix, CProfile& profile) override;
  int OnIdle(int count) override;
  void OnNotify(int code, intptr_t lParam) override;
  TextCell GetSelectionStart() override;

  // --- virtual operations the derived panes supply ---
  // Each buffer is m_nCols long, pre-filled with blanks, 'A' and 'P'. The
  // text is bytes in the ANSI code page; bytes up to 0x20 show as blanks; a
  // lead byte (platform::IsDbcsLeadByte) and the byte after it form one
  // double-byte character over two cells, except a lead byte in the last
  // column, which stays a single cell.
  virtual void GetLineText(int32_t line, char* text, char* fg, char* bg);
  // 0 not a stop, 1 a stop, 2 move back, 3 move on (mode 0); 1 for the first
  // cell of an editable unit (mode 1, for Tab).
  virtual int GetCellType(int32_t column, int32_t line, int mode);
  virtual bool IsLineSelected(int32_t line);
  virtual bool IsCellSelected(int32_t column, int32_t line);
  // A double click on a cell.
  virtual void OnCellAction(int32_t, int32_t) {}
  // At the next idle tick after a key or a press moved the cursor.
  virtual void OnCursorMoved() {}
  // True when the repaints of refresh mode 3 show only the target I/O
  // object's own state (set on this thread): with the target stopped and its
  // status settled they have nothing new to show.
  virtual bool RefreshShowsOnlyTargetState() const { return false; }
  virtual uint32_t CanCutAt(Cell) { return 0; }
  virtual void CutAt(Cell, CDropData&) {}
  virtual uint32_t CanCopyAt(Cell) { return 0; }
  virtual void CopyAt(Cell, CDropData&) {}
  virtual uint32_t CanPasteAt(Cell) { return 0; }
  virtual void PasteAt(Cell, const CDropData&) {}
  virtual int GetContextMenuId(int32_t, int32_t) { return 0; }
  virtual void OnCellClick(int32_t, int32_t) {}
  uint32_t CanDropAt(int32_t x, int32_t y);
  void DropAt(int32_t x, int32_t y, const CDropData& item);
  uint32_t CanCut();
  void Cut();
  uint32_t CanCopy();
  void Copy();
  uint32_t CanPaste();
  void Paste();

  // --- geometry and painting ---
  // The cell under a client point, clamped to 0..m_nCols and 0..m_nLines
  // (one past the end, so a half-open selection reaches the last cell);
  // `outside` gets the OutsideFlag bits against the visible text. The
  // point is taken against the text the last paint showed: the origin can
  // move (a layout at idle, a scroll) before the paint that shows it, and
  // a press the user made on a line must hit that line.
  Cell PointToCell(int32_t x, int32_t y, int32_t& outside) const;
  // Steps 1-8 of a paint for the visible rows first..last (clamped), with no
  // drawing, after laying the pane out when it is dirty: the canvas emits
  // the plan's runs, converting the bytes to UTF-8 at that boundary, then
  // calls FinishPaint. Tests assert on the same plan. A run is drawn
  // character by character (perChar) while a refresh-mode-2 pane's target
  // runs.
  PaintPlan PreparePaint(int32_t firstRow, int32_t lastRow);
  PaintPlan PrepareFullPaint() { return PreparePaint(0, INT32_MAX); }
  // PreparePaint's steps for one row: its line's cells, the selection's
  // colours swapped, and the cursor (the caret's place, or the colours
  // swapped where the pane draws its own).
  void PaintRowCells(PaintRow& row, int32_t line, int32_t cols, int codePage, PaintPlan& plan);
  void PaintRowSelection(PaintRow& row, int32_t line, int32_t cols, int32_t textEnd);
  void PaintRowCursor(PaintRow& row, int32_t line, int32_t cols, PaintPlan& plan);
  // Applies a plan's caret to the host (the end of a paint).
  void FinishPaint(const PaintPlan& plan);
  bool MeasureVisible();
  bool ScrollToCursor();
  void UpdateScrollBars();
  void Layout();  // the layout step of a paint when it is dirty

  // --- cursor ---
  void GotoCell(bool centreColumn, bool centreLine, int32_t column, int32_t line);
  bool IsStop(int32_t column, int32_t line) { return InGrid(column, line) && GetCellType(column, line, 0) == 1; }
  bool PrevStop(Cell from, bool sameLine, Cell& found);
  bool NextStop(Cell from, bool sameLine, Cell& found);
  bool NearestStopAbove(Cell from, Cell& found);
  bool NearestStopBelow(Cell from, Cell& found);

  // --- input, normalised by the canvas ---
  // OnIdle(count) runs the refresh policy, the drag auto-scroll and
  // OnCursorMoved.
  void OnKeyDown(PaneKey key, bool shift);
  void OnLButtonDown(int32_t x, int32_t y);
  void OnLButtonUp();
  void OnLButtonDblClk(int32_t x, int32_t y);
  void OnMouseMove(int32_t x, int32_t y);
  // fromWheel: the position word was negative (the wheel routing and the
  // wheel mark send 0xFFFF), so the whole pane repaints.
  void OnScroll(bool vertical, ScrollCode code, int32_t position, bool fromWheel);
  void OnSetFocus();
  void OnKillFocus();
  void OnSize();

  bool InGrid(int32_t column, int32_t line) const {
    return column >= 0 && column < m_nCols && line >= 0 && line < m_nLines;
  }

  // Members, as the derived panes set and read them: a derived pane sets the
  // grid, the line height, the cursor and selection flags, the refresh mode
  // (0-3), the events it repaints on and the background colour in its
  // constructor, and overrides what it needs of the operations above.
  int32_t m_nCols = 100;
  int32_t m_nLines = 100;
  int32_t m_nLineHeight;
  bool m_bTrimLineSelection = false;
  bool m_bHasCursor = true;
  bool m_bSelectable = true;
  bool m_bDropInTextOnly = true;
  bool m_bSingleLineSelection = false;
  int32_t m_nRefreshMode = 0;
  std::vector<uint16_t> m_notifyCodes;
  int32_t m_nBackColour = 15;
  bool m_bSystemCaret = true;
  bool m_bLayoutDirty = true;
  int32_t m_nVisibleCols = 0, m_nVisibleLines = 0;
  Cell m_ptCursor;
  Cell m_ptOrigin;
  // The origin of the rows the last paint showed, once one was made.
  Cell m_ptShownOrigin;
  bool m_bShown = false;
  int32_t m_nVScrollRange = 0, m_nVScrollPos = 0, m_nVScrollPage = 0;
  int32_t m_nHScrollRange = 0, m_nHScrollPos = 0, m_nHScrollPage = 0;
  uint32_t m_nIdleTicks = 0;
  bool m_bHasFocus = false;
  Cell m_ptCaret;
  int32_t m_nCaretWidth = 0;
  Cell m_ptCaretShown;
  int32_t m_nCaretShownWidth = 0;
  bool m_bDragSelecting = false;
  int32_t m_nDragDirection = 0;
  std::chrono::steady_clock::time_point m_lastDragStep{};
  bool m_bCursorMoved = false;
  bool m_bEnsureVisible = false;
  bool m_bCentreVertical = false, m_bCentreHorizontal = false;
  int32_t m_ptButtonDownX = 0, m_ptButtonDownY = 0;
  // The selection from the anchor to its end: a cell is selected in the
  // half-open reading-order range, the earlier end in, the later out.
  bool m_bSelection = false;
  Cell m_ptAnchor;
  Cell m_ptSelEnd;

 protected:
  void Repaint(bool erase) {
    if (m_pHost != nullptr) m_pHost->Invalidate(erase);
  }
  // The end of a cursor motion: extend or collapse the selection.
  void FinishMove(bool extend);
  void DragStep(int32_t direction);
  void UpdateCaret();
  const FontMetrics& Metrics() { return m_app.Metrics(); }

  IWindowApp& m_app;
  IPaneHost* m_pHost = nullptr;
};

}  // namespace dbgwin
