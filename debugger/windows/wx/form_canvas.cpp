/*
 * Paints a text pane as a form: coloured runs of text first, then sunken boxes around the fields,
 * then the caret. Each paint redraws the whole client area through a buffer, in that order,
 * because the boxes lie over the text and the caret block over both. The pane supplies the text as
 * a paint plan, and the box source is asked anew for the fields each time. SetCaret only records a
 * rectangle and asks for a repaint; DrawForm later shows it, either as a block over cells or by
 * exchanging the colours of a labelled box.
 */
#include "debugger/windows/wx/form_canvas.h"

#include <wx/dcbuffer.h>

#include <algorithm>

#include "debugger/windows/clipboard.h"
#include "debugger/windows/colour_letters.h"

namespace dbgwin_wx {

namespace {

const wxColour& Colour(char letter, char fallback) {
  // An unknown letter has a negative index and takes the fallback's colour; the fallback's own
  // index is not checked, so it must be a known letter.
  const int index = dbgwin::ColourIndex(letter);
  return PanePalette()[static_cast<size_t>(index >= 0 ? index : dbgwin::ColourIndex(fallback))];
}

}  // namespace

FormCanvas::FormCanvas(wxWindow* parent, dbgwin::CWndText& pane, const wxFont& font, BoxSource boxes)
    : PaneCanvas(parent, pane, font), m_boxes(std::move(boxes)) {
  // wxAutoBufferedPaintDC needs this style, and it stops the toolkit erasing the background first;
  // DrawForm fills the whole client itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Bound after the cell canvas's own paint, so this one runs instead.
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    DrawForm(dc);
  });
}

void FormCanvas::Invalidate(bool) {
  Refresh(false);
  InvalidateBeside();
}

void FormCanvas::SetCaret(int32_t x, int32_t y, int32_t width, int32_t height) {
  // A width of zero or less stores an empty rectangle, which DrawForm takes as no caret.
  const wxRect caret = width > 0 ? wxRect(x, y, width, height) : wxRect();
  if (caret == m_caretRect) return;
  m_caretRect = caret;
  Refresh(false);
}

void FormCanvas::DrawForm(wxDC& dc) {
  dbgwin::CWndText& pane = Model();
  const dbgwin::FontMetrics& m = pane.App().Metrics();
  // Colour number 7 becomes 'H'; the clamp keeps numbers outside 0-31 from running off the
  // letters.
  const char back = static_cast<char>('A' + std::clamp(pane.m_nBackColour, 0, 31));
  const wxSize client = GetClientSize();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(Colour(back, 'H')));
  dc.DrawRectangle(0, 0, client.x, client.y);
  dc.SetFont(GetFont());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  // The plan stays in use after FinishPaint, since the caret block takes its characters and
  // colours from the plan's rows.
  const dbgwin::PaintPlan plan = pane.PrepareFullPaint();
  const int lineHeight = std::max(pane.m_nLineHeight, 1);
  // Centres the text in the line: a line height of 20 and a cell height of 16 leave 2 pixels
  // above.
  const int textTop = (lineHeight - m.cellHeight) / 2;
  const int shownX = pane.m_ptShownOrigin.col * m.cellWidth;
  for (const dbgwin::PaintRow& row : plan.rows) {
    const int y = row.row * lineHeight;
    for (const dbgwin::PaintRun& run : row.runs) {
      // A run on an undrawn background is a gap between fields: neither
      // its background nor its text shows.
      if (!run.draw) continue;
      const int x = run.col * m.cellWidth - shownX;
      const int width = static_cast<int>(run.bytes.size()) * m.cellWidth;
      dc.SetBrush(wxBrush(Colour(run.bg, 'P')));
      // The background reaches edgeY beyond the cell above and below, so the field's colour
      // surrounds its text.
      dc.DrawRectangle(x, y + textTop - m.edgeY, width, m.cellHeight + 2 * m.edgeY);
      dc.SetTextForeground(Colour(run.fg, 'A'));
      dc.DrawText(wxString::FromUTF8(dbgwin::AnsiToUtf8(run.bytes)), x, y + textTop);
    }
  }
  pane.FinishPaint(plan);

  const std::vector<dbgwin::FieldBox> boxes = m_boxes ? m_boxes() : std::vector<dbgwin::FieldBox>{};
  const wxPen shadow(wxColour(0x80, 0x80, 0x80)), dark(wxColour(0x40, 0x40, 0x40)), light(*wxWHITE),
      face(wxColour(0xE0, 0xE0, 0xE0));
  const int originY = pane.m_ptOrigin.line * lineHeight, originX = pane.m_ptOrigin.col * m.cellWidth;
  for (const dbgwin::FieldBox& b : boxes) {
    // A box reaching past the client (the last column's) closes at its edge.
    const int l = std::max(b.left - originX, 0), t = b.top - originY;
    // The right and bottom edges are exclusive, so 1 is taken off to get the last pixel inside: a
    // right edge of 300 in a client 280 wide gives r = 279.
    const int r = std::min(b.right - originX, client.x) - 1, bt = std::min(b.bottom - originY, client.y) - 1;
    if (!b.label.empty()) {
      // The label in the pane's font from the field's first cell, as the
      // cells show it: what runs into the gap column ending the box is cut.
      const bool caretHere = !m_caretRect.IsEmpty() && m_caretRect.y + m_caretRect.height / 2 >= t &&
                             m_caretRect.y + m_caretRect.height / 2 <= bt && m_caretRect.x >= l &&
                             m_caretRect.x < r;
      dc.SetBrush(wxBrush(Colour(caretHere ? 'A' : 'P', 'P')));
      dc.SetPen(*wxTRANSPARENT_PEN);
      // Fills only what is inside the two-pixel frame: with l = 10 and r = 50 it covers x 12 to
      // 48.
      dc.DrawRectangle(l + 2, t + 2, r - l - 3, bt - t - 3);
      const wxString text = wxString::FromUTF8(dbgwin::AnsiToUtf8(b.label));
      dc.SetFont(GetFont());
      const wxSize extent = dc.GetTextExtent(text);
      dc.SetTextForeground(Colour(caretHere ? 'P' : 'A', 'A'));
      const int x = b.firstCol * m.cellWidth - originX;
      dc.SetClippingRegion(wxRect(x, t, std::max(b.lastCol * m.cellWidth - originX - x, 0), bt - t + 1));
      dc.DrawText(text, x, t + (bt - t + 1 - extent.y) / 2);
      // The clip has to go before the frame is drawn, or the lines outside the label's cells would
      // be cut off.
      dc.DestroyClippingRegion();
    }
    // Sunken: shadow above and left, light below and right.
    dc.SetPen(shadow);
    dc.DrawLine(l, bt, l, t);
    dc.DrawLine(l, t, r, t);
    dc.SetPen(dark);
    dc.DrawLine(l + 1, bt - 1, l + 1, t + 1);
    dc.DrawLine(l + 1, t + 1, r - 1, t + 1);
    dc.SetPen(light);
    dc.DrawLine(l, bt, r, bt);
    // wxDC leaves out a line's end point, so ending at t - 1 still paints the corner at t.
    dc.DrawLine(r, bt, r, t - 1);
    dc.SetPen(face);
    dc.DrawLine(l + 1, bt - 1, r - 1, bt - 1);
    dc.DrawLine(r - 1, bt - 1, r - 1, t);
  }

  // The caret: a block over its cells with their colours exchanged (a
  // labelled box shows it over the whole label above).
  if (!m_caretRect.IsEmpty()) {
    // The caret's middle decides its line, so a small offset from the line's top does not matter:
    // y = 42 and height 16 at line height 20 give 50 / 20 = 2.
    const int line = (m_caretRect.y + m_caretRect.height / 2) / lineHeight;
    const int col = m_caretRect.x / std::max(m.cellWidth, 1);
    bool inLabel = false;
    // Boxes count lines and columns from the start of the pane's text, the caret from the visible
    // corner, so the scroll origin is added before they are compared.
    for (const dbgwin::FieldBox& b : boxes)
      inLabel |= !b.label.empty() && b.line == line + pane.m_ptOrigin.line &&
                 col + pane.m_ptOrigin.col >= b.firstCol && col + pane.m_ptOrigin.col <= b.lastCol;
    const auto found = std::find_if(plan.rows.begin(), plan.rows.end(),
                                    [line](const dbgwin::PaintRow& r) { return r.row == line; });
    if (!inLabel && found != plan.rows.end()) {
      const dbgwin::PaintRow& row = *found;
      const int cells = std::max(m_caretRect.width / std::max(m.cellWidth, 1), 1);
      const int from = pane.m_ptShownOrigin.col;
      // Row text is indexed by unscrolled column: with col = 3, from = 10 and two cells,
      // characters 13 and 14 are redrawn. The loop stops at the end of the row's text.
      for (int c = col; c < col + cells && c + from < static_cast<int>(row.text.size()); ++c) {
        const size_t i = static_cast<size_t>(c + from);
        // The frames leave a coloured pen selected, which would outline each caret cell.
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(Colour(row.fg[i], 'A')));
        dc.DrawRectangle(c * m.cellWidth, m_caretRect.y, m.cellWidth, m_caretRect.height);
        dc.SetTextForeground(Colour(row.bg[i], 'P'));
        dc.DrawText(wxString::FromUTF8(dbgwin::AnsiToUtf8(std::string(1, row.text[i]))), c * m.cellWidth,
                    m_caretRect.y);
      }
    }
  }
}

}  // namespace dbgwin_wx
