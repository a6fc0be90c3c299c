// A fixed-pitch cell canvas: draws rows of cells (text with colour letters) in
// a teletype font, with scroll bars of its own placed beside the cells, since
// overlay bars would cover them. The pane that owns it supplies the rows of
// what is visible and handles the scroll events.
//
// The canvas composes its rows itself: each byte's glyph is drawn once, white
// on black, into a coverage table; a row is its cells' glyphs blended between
// their colours into a frame the canvas keeps, and only cells that changed
// since the last paint are composed again; the paint copies the frame in one
// go. A row holding a double-byte character is drawn by the toolkit's text
// drawing instead. The cell and the glyphs of a font are measured and drawn
// once for the process; later canvases in that font copy them.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/scrolbar.h>
#include <wx/window.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/app_shell.h"
#include "gui/cell_rows.h"

namespace gui {

using Palette = std::array<wxColour, kPaletteSize>;

// The font the panes share: the metric-compatible fixed-pitch face of the
// system fonts, `pixelHeight` high (0: 12 points).
wxFont MakeCellFont(int pixelHeight);

class CellCanvas : public wxWindow, public IWheelScrollable {
 public:
  CellCanvas(wxWindow* parent, const Palette& palette, const wxFont& font,
             wxWindowID id = wxID_ANY);
  ~CellCanvas() override;

  // The size of one cell: the width of "0", the font's height plus leading.
  wxSize CellSize() const { return m_cell; }
  // Whole cells the text area shows (at least 1 by 1).
  wxSize VisibleCells() const;
  // The pixel rectangle of a cell of the visible rows.
  wxRect CellRect(int column, int row) const;

  // The rows to draw from the top of the text area; repaints.
  void SetRows(std::vector<CellRow> rows);
  const std::vector<CellRow>& Rows() const { return m_rows; }
  void SetBackgroundLetter(char letter);
  // Double-byte lead bytes of the program's code page (none when null).
  void SetLeadByteTest(bool (*isLeadByte)(unsigned char)) { m_isLeadByte = isLeadByte; }
  // Asked for the rows (instead of SetRows), so a pane that lays itself out
  // lazily draws what is current: once after RowsChanged, and by a paint
  // that no such update came before (an exposure, a new size).
  using RowSource = std::function<void(std::vector<CellRow>& rows)>;
  void SetRowSource(RowSource source) { m_rowSource = std::move(source); }
  // What the row source gives has changed: it is asked once, in the idle
  // pass after the events being handled now (after the application's own
  // idle work), and only the rows that differ from those on the screen are
  // painted again, at once.
  void RowsChanged();
  // A block caret over the cells it covers, drawn with their colours
  // exchanged; an empty rectangle removes it. Pixels of the text area.
  void SetCaretRect(const wxRect& rect);
  // The width of the vertical bar and the height of the horizontal bar,
  // shown or not; the border on each side.
  wxSize ScrollBarSizes() const;
  wxSize BorderSize() const;

  // Scroll bars: shown when `range` > 0; they change at the next turn of
  // the event loop, with the last values given by then.
  void SetVerticalScroll(int position, int thumb, int range, int page);
  void SetHorizontalScroll(int position, int thumb, int range, int page);
  // A scroll bar was used: orientation (wxVERTICAL/wxHORIZONTAL), the
  // toolkit's scroll event type, the new thumb position.
  using ScrollHandler = std::function<void(int orientation, wxEventType type, int position)>;
  void SetScrollHandler(ScrollHandler handler) { m_onScroll = std::move(handler); }

  void WheelScrollLine(bool up) override;
  void WheelScrollColumn(bool left) override;

  // Draws the canvas's client area into `dc` as a paint does, with the row
  // source's rows of now (benchmarks and tests draw into a memory bitmap).
  void Draw(wxDC& dc);

 private:
  void OnPaint(wxPaintEvent& event);
  void Paint(wxDC& dc);
  // Takes the row source's rows; the rows that differ from those drawn are
  // painted again, but for those inside `painted` (the paint under way);
  // true when some were.
  bool FetchRows(const wxRegion* painted);
  void OnIdle(wxIdleEvent& event);
  // Takes the rows when they changed and the canvas is on the screen;
  // true when some are to be painted again.
  bool TakeRowsNow();
  // The strip of the text area that shows visible rows first..last.
  wxRect RowStrip(size_t first, size_t last) const;
  void RefreshStrip(const wxRect& strip);
  void OnSize(wxSizeEvent& event);
  void OnScroll(wxScrollEvent& event);
  void PlaceBars();
  // A scroll bar's values as the owner last gave them.
  struct BarSetting {
    int position = 0, thumb = 0, range = 0, page = 0;
    bool operator==(const BarSetting&) const = default;
  };
  void ApplyBarsSoon();
  // Sets the bars to what they were last given if that is still to be
  // done; true when it was.
  bool ApplyPendingBars();
  void ApplyBar(wxScrollBar* bar, const BarSetting& setting);
  wxRect TextArea() const;
  const wxBitmap& RowImage(const CellRow& row, int width);
  // The fast path: rows composed from the glyph images into a frame of our
  // own, which the paint copies in one go; false where the DC cannot take it.
  bool DrawComposed(wxDC& dc, const wxRect& area);
  // The cell of `font`, measured once for the process.
  static wxSize MeasureCell(wxWindow* window, const wxFont& font);
  void BuildGlyphs();
  bool ComposeRow(size_t r, const wxRect& area, const CellRow* before);
  const uint32_t* BlendTable(uint32_t fg, uint32_t bg);

  const Palette& m_palette;
  wxFont m_font;
  wxSize m_cell;
  std::vector<CellRow> m_rows;
  char m_background = 'P';
  bool (*m_isLeadByte)(unsigned char) = nullptr;
  wxScrollBar* m_vbar;
  wxScrollBar* m_hbar;
  ScrollHandler m_onScroll;
  RowSource m_rowSource;
  bool m_bRowsStale = true;     // RowsChanged since the rows were last taken
  bool m_bRowsFresh = false;    // taken by an update, for the coming paint
  // The bars take what they were last given once the events of now are
  // through: a bar shown and moved again before the toolkit has placed it
  // keeps drawing its thumb where it was first put.
  bool m_bBarsPending = false;
  BarSetting m_vWanted, m_hWanted;
  wxRect m_caret;
  std::unordered_map<std::string, wxBitmap> m_rowImages;

  // Coverage (0-255) of every byte's glyph in its cell, byte-major, rows
  // of m_cell.x; empty until the first composed paint.
  std::vector<uint8_t> m_glyphs;
  // The composed frame (32-bit pixels, the text area's size) and the row
  // each of its strips shows; a strip is composed again only when its row
  // changed. `m_frameColours` is the palette and background it was made with.
  std::vector<uint32_t> m_frame;
  wxSize m_frameSize;
  std::vector<CellRow> m_frameRows;
  std::vector<bool> m_frameRowValid;
  std::vector<bool> m_textDrawnRows;  // rows left to the toolkit's text drawing
  std::array<uint32_t, kPaletteSize + 1> m_frameColours{};
  // Every coverage level of a foreground over a background, per pair met.
  std::unordered_map<uint64_t, std::array<uint32_t, 256>> m_blends;
};

}  // namespace gui
