#include "gui/cell_canvas.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/fontenum.h>

#include <algorithm>

#include "platform/codepage.h"

namespace gui {

wxFont MakeCellFont(int pixelHeight) {
  wxFontInfo info = pixelHeight > 0 ? wxFontInfo(wxSize(0, pixelHeight)) : wxFontInfo(12);
  info.Family(wxFONTFAMILY_TELETYPE);
  // Liberation Mono has the metrics the panes are laid out for; DejaVu Sans
  // Mono stands in where it is missing.
  for (const char* face : {"Liberation Mono", "DejaVu Sans Mono"}) {
    if (wxFontEnumerator::IsValidFacename(face)) {
      info.FaceName(face);
      break;
    }
  }
  return wxFont(info);
}

CellCanvas::CellCanvas(wxWindow* parent, const Palette& palette, const wxFont& font,
                       wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize,
               wxWANTS_CHARS | wxBORDER_SUNKEN | wxFULL_REPAINT_ON_RESIZE),
      m_palette(palette),
      m_font(font) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  {
    wxClientDC dc(this);
    dc.SetFont(m_font);
    wxCoord w = 0, h = 0, descent = 0, leading = 0;
    dc.GetTextExtent("0", &w, &h, &descent, &leading);
    m_cell = wxSize(std::max(w, 1), std::max(h + leading, 1));
  }
  m_vbar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
  m_hbar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
  m_vbar->Hide();
  m_hbar->Hide();
  Bind(wxEVT_PAINT, &CellCanvas::OnPaint, this);
  Bind(wxEVT_SIZE, &CellCanvas::OnSize, this);
  for (wxScrollBar* bar : {m_vbar, m_hbar}) {
    bar->Bind(wxEVT_SCROLL_LINEUP, &CellCanvas::OnScroll, this);
    bar->Bind(wxEVT_SCROLL_LINEDOWN, &CellCanvas::OnScroll, this);
    bar->Bind(wxEVT_SCROLL_PAGEUP, &CellCanvas::OnScroll, this);
    bar->Bind(wxEVT_SCROLL_PAGEDOWN, &CellCanvas::OnScroll, this);
    bar->Bind(wxEVT_SCROLL_THUMBTRACK, &CellCanvas::OnScroll, this);
    bar->Bind(wxEVT_SCROLL_THUMBRELEASE, &CellCanvas::OnScroll, this);
    bar->Bind(wxEVT_SCROLL_TOP, &CellCanvas::OnScroll, this);
    bar->Bind(wxEVT_SCROLL_BOTTOM, &CellCanvas::OnScroll, this);
  }
}

wxRect CellCanvas::TextArea() const {
  wxSize size = GetClientSize();
  if (m_vbar->IsShown()) size.x -= m_vbar->GetSize().x;
  if (m_hbar->IsShown()) size.y -= m_hbar->GetSize().y;
  return wxRect(0, 0, std::max(size.x, 0), std::max(size.y, 0));
}

wxSize CellCanvas::VisibleCells() const {
  const wxRect area = TextArea();
  return wxSize(std::max(area.width / m_cell.x, 1), std::max(area.height / m_cell.y, 1));
}

wxRect CellCanvas::CellRect(int column, int row) const {
  return wxRect(column * m_cell.x, row * m_cell.y, m_cell.x, m_cell.y);
}

void CellCanvas::SetRows(std::vector<CellRow> rows) {
  m_rows = std::move(rows);
  Refresh(false);
}

void CellCanvas::SetBackgroundLetter(char letter) {
  m_background = letter;
  Refresh(false);
}

void CellCanvas::SetCaretRect(const wxRect& rect) {
  if (rect == m_caret) return;
  m_caret = rect;
  Refresh(false);
}

wxSize CellCanvas::ScrollBarSizes() const {
  return wxSize(m_vbar->GetBestSize().x, m_hbar->GetBestSize().y);
}

wxSize CellCanvas::BorderSize() const {
  const wxSize outer = GetSize(), client = GetClientSize();
  return wxSize(std::max((outer.x - client.x) / 2, 0), std::max((outer.y - client.y) / 2, 0));
}

void CellCanvas::SetVerticalScroll(int position, int thumb, int range, int page) {
  const bool show = range > 0;
  if (show) m_vbar->SetScrollbar(position, thumb, range, page);
  if (show != m_vbar->IsShown()) {
    m_vbar->Show(show);
    PlaceBars();
  }
}

void CellCanvas::SetHorizontalScroll(int position, int thumb, int range, int page) {
  const bool show = range > 0;
  if (show) m_hbar->SetScrollbar(position, thumb, range, page);
  if (show != m_hbar->IsShown()) {
    m_hbar->Show(show);
    PlaceBars();
  }
}

void CellCanvas::PlaceBars() {
  const wxSize size = GetClientSize();
  const int vw = m_vbar->GetBestSize().x;
  const int hh = m_hbar->GetBestSize().y;
  const int right = m_vbar->IsShown() ? vw : 0;
  const int bottom = m_hbar->IsShown() ? hh : 0;
  if (m_vbar->IsShown()) m_vbar->SetSize(size.x - vw, 0, vw, std::max(size.y - bottom, 1));
  if (m_hbar->IsShown()) m_hbar->SetSize(0, size.y - hh, std::max(size.x - right, 1), hh);
  Refresh(false);
}

void CellCanvas::OnSize(wxSizeEvent& event) {
  event.Skip();
  PlaceBars();
}

void CellCanvas::OnScroll(wxScrollEvent& event) {
  if (m_onScroll) m_onScroll(event.GetOrientation(), event.GetEventType(), event.GetPosition());
}

void CellCanvas::WheelScrollLine(bool up) {
  if (m_onScroll) {
    m_onScroll(wxVERTICAL, up ? wxEVT_SCROLL_LINEUP : wxEVT_SCROLL_LINEDOWN, m_vbar->GetThumbPosition());
  }
}

namespace {

// Draws `length` bytes of a row from `column` at (x, y). Cells are bytes of
// the program's code page: a double-byte page is converted; otherwise
// Latin-1 shows each byte in its own cell.
void DrawCells(wxDC& dc, const CellRow& row, int column, int length, int x, int y,
               bool (*isLeadByte)(unsigned char)) {
  const std::string bytes = row.text.substr(column, length);
  std::string utf8;
  if (isLeadByte != nullptr && platform::ToUtf8(bytes, platform::AnsiCodePage(), utf8)) {
    dc.DrawText(wxString::FromUTF8(utf8.data(), utf8.size()), x, y);
  } else {
    dc.DrawText(wxString::From8BitData(bytes.data(), bytes.size()), x, y);
  }
}

char LetterAt(const std::string& letters, size_t index, char fallback) {
  return index < letters.size() ? letters[index] : fallback;
}

}  // namespace

void CellCanvas::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  Draw(dc);
}

// Laying text out is what a paint costs; a row drawn before is drawn again
// from its image, so repainting a pane costs only the rows that changed.
const wxBitmap& CellCanvas::RowImage(const CellRow& row, int width) {
  std::string key;
  key.reserve(row.text.size() + row.fg.size() + row.bg.size() + 16);
  key.append(row.text).append(1, '\0').append(row.fg).append(1, '\0').append(row.bg);
  key.append(1, '\0').append(1, m_background).append(std::to_string(width));
  auto it = m_rowImages.find(key);
  if (it != m_rowImages.end()) return it->second;
  // Room for the visible rows twice over: a scroll keeps the rows that
  // stay on screen, and no pane holds more than that.
  if (m_rowImages.size() > 2 * m_rows.size() + 8) m_rowImages.clear();
  wxBitmap image(width, m_cell.y);
  {
    wxMemoryDC dc(image);
    dc.SetBackground(wxBrush(m_palette[ColourIndex(m_background)]));
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetFont(m_font);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (const CellRun& run : SplitRuns(row, m_isLeadByte)) {
      const int x = run.column * m_cell.x;
      if (x >= width) break;
      if (BackgroundDrawn(run.bg)) {
        dc.SetBrush(wxBrush(m_palette[ColourIndex(run.bg)]));
        dc.DrawRectangle(x, 0, run.length * m_cell.x, m_cell.y);
      }
      dc.SetTextForeground(m_palette[ColourIndex(run.fg)]);
      DrawCells(dc, row, run.column, run.length, x, 0, m_isLeadByte);
    }
  }
  return m_rowImages.emplace(std::move(key), std::move(image)).first->second;
}

void CellCanvas::Draw(wxDC& dc) {
  if (m_rowSource) m_rowSource(m_rows);
  const wxRect area = TextArea();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(m_palette[ColourIndex(m_background)]));
  dc.DrawRectangle(wxRect(wxPoint(0, 0), GetClientSize()));
  dc.SetClippingRegion(area);
  dc.SetFont(m_font);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  for (size_t r = 0; r < m_rows.size(); ++r) {
    const int y = static_cast<int>(r) * m_cell.y;
    if (y >= area.height) break;
    const CellRow& row = m_rows[r];
    const int width = std::min(static_cast<int>(row.text.size()) * m_cell.x, area.width);
    if (width <= 0) continue;
    dc.DrawBitmap(RowImage(row, width), 0, y, false);
  }
  // The caret: its cells again with foreground and background exchanged.
  if (!m_caret.IsEmpty()) {
    const size_t r = static_cast<size_t>(std::max(m_caret.y + m_caret.height / 2, 0) / m_cell.y);
    const int first = std::max(m_caret.x, 0) / m_cell.x;
    const int count = std::max(m_caret.width / m_cell.x, 1);
    if (r < m_rows.size()) {
      const CellRow& row = m_rows[r];
      const int y = static_cast<int>(r) * m_cell.y;
      for (int c = first; c < first + count && c < static_cast<int>(row.text.size()); ++c) {
        const char fg = LetterAt(row.fg, static_cast<size_t>(c), 'A');
        dc.SetBrush(wxBrush(m_palette[ColourIndex(fg)]));
        dc.DrawRectangle(c * m_cell.x, y, m_cell.x, m_cell.y);
      }
      dc.SetTextForeground(m_palette[ColourIndex(LetterAt(row.bg, static_cast<size_t>(first), m_background))]);
      const int length = std::min(count, static_cast<int>(row.text.size()) - first);
      if (length > 0) DrawCells(dc, row, first, length, first * m_cell.x, y, m_isLeadByte);
    } else {
      dc.SetBrush(wxBrush(m_palette[0]));
      dc.DrawRectangle(m_caret);
    }
  }
  dc.DestroyClippingRegion();
}

}  // namespace gui
