#include "gui/cell_canvas.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/fontenum.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/region.h>

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "gui/wheel.h"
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

namespace {

// The canvases that exist, in the order they were made.
std::vector<CellCanvas*>& LiveCanvases() {
  static std::vector<CellCanvas*> canvases;
  return canvases;
}

// Sizes and places what waits for it in `top` (a scroll bar set anew) at
// once, as the toolkit's next frame would.
void LayOutNow(wxWindow* top) {
  GtkWidget* widget = top->GetHandle();
  if (widget != nullptr && GTK_IS_CONTAINER(widget) && gtk_widget_get_realized(widget)) {
    gtk_container_check_resize(GTK_CONTAINER(widget));
  }
}

// Paints what waits to be painted in `top` now. The toolkit's own update
// first waits for the display to have done every request sent before,
// a round trip the paint does not need: its drawing goes after them anyway.
void PaintNow(wxWindow* top) {
  GtkWidget* widget = top->GetHandle();
  GdkWindow* window = widget != nullptr && gtk_widget_get_mapped(widget) ? gtk_widget_get_window(widget) : nullptr;
  if (window == nullptr) {
    top->Update();
    return;
  }
  // Deprecated for applications that paint at the frame clock's pace; this
  // paint is asked for out of it, as the toolkit's update does.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  gdk_window_process_updates(window, TRUE);
#pragma GCC diagnostic pop
  gdk_display_flush(gtk_widget_get_display(widget));
}

}  // namespace

CellCanvas::CellCanvas(wxWindow* parent, const Palette& palette, const wxFont& font,
                       wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize,
               wxWANTS_CHARS | wxBORDER_SUNKEN | wxFULL_REPAINT_ON_RESIZE),
      m_palette(palette),
      m_font(font) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_cell = MeasureCell(this, m_font);
  m_vbar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
  m_hbar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
  m_vbar->Hide();
  m_hbar->Hide();
  LiveCanvases().push_back(this);
  Bind(wxEVT_PAINT, &CellCanvas::OnPaint, this);
  Bind(wxEVT_SIZE, &CellCanvas::OnSize, this);
  Bind(wxEVT_IDLE, &CellCanvas::OnIdle, this);
  // Where the program leaves the wheel to the toolkit, the toolkit brings it
  // to the window under the pointer: it scrolls by lines, as the program's
  // own routing of the wheel would.
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
    const WheelLines lines = WheelToLines(e.GetWheelRotation());
    // A sideways turn to the right has a positive distance.
    const bool sideways = e.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL;
    for (int i = 0; i < lines.count; ++i) {
      if (sideways) WheelScrollColumn(!lines.up);
      else WheelScrollLine(lines.up);
    }
  });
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
  // The caret's cells are drawn over its row: the rows it leaves and enters.
  for (const wxRect& r : {m_caret, rect}) {
    if (r.IsEmpty()) continue;
    const size_t row = static_cast<size_t>(std::max(r.y + r.height / 2, 0) / m_cell.y);
    RefreshStrip(RowStrip(row, row).Union(r));
  }
  m_caret = rect;
}

wxRect CellCanvas::RowStrip(size_t first, size_t last) const {
  const int top = static_cast<int>(first) * m_cell.y;
  return wxRect(0, top, TextArea().width, static_cast<int>(last - first + 1) * m_cell.y);
}

void CellCanvas::RefreshStrip(const wxRect& strip) {
  // The frame's rounded corners reach into the cells beside them and are
  // drawn again with them: a strip along an edge takes the border there
  // too, so that it shows as a whole repaint leaves it.
  const wxSize border = BorderSize();
  RefreshRect(wxRect(strip).Inflate(border.x, border.y), false);
}

void CellCanvas::RowsChanged() { m_bRowsStale = true; }

CellCanvas::~CellCanvas() {
  std::vector<CellCanvas*>& live = LiveCanvases();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

bool CellCanvas::TakeRowsNow() {
  if (!m_bRowsStale || !m_rowSource || !IsShownOnScreen()) return false;
  const bool refreshed = FetchRows(nullptr);
  m_bRowsFresh = true;
  return refreshed;
}

void CellCanvas::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (!m_bRowsStale || !m_rowSource || !IsShownOnScreen()) return;
  // Every canvas whose rows changed takes them now, and the changed rows
  // of them all are painted at once rather than at the toolkit's next
  // frame, which may be most of a frame's time away; with them goes what
  // else waits to be painted (the headers beside). One paint for them all,
  // of each top-level window that has rows to show: a paint of each
  // canvas's own waited for the server and drew a frame. The scroll bars
  // the rows moved are set now too and laid out before the paint: the
  // toolkit's own layout would come a frame later and draw them in a paint
  // of their own. By index: a row source that closed a window took its
  // canvas off the list.
  std::vector<wxWindow*> tops;
  const std::vector<CellCanvas*>& live = LiveCanvases();
  for (size_t i = 0; i < live.size(); ++i) {
    wxWindow* top = wxGetTopLevelParent(live[i]);
    if (top == nullptr) top = live[i];
    const bool rows = live[i]->TakeRowsNow();
    const bool bars = live[i]->IsShownOnScreen() && live[i]->ApplyPendingBars();
    if ((rows || bars) && std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
  }
  for (wxWindow* top : tops) {
    LayOutNow(top);
    PaintNow(top);
  }
}

bool CellCanvas::FetchRows(const wxRegion* painted) {
  m_bRowsStale = false;
  std::vector<CellRow> rows;
  m_rowSource(rows);
  static const CellRow kEmpty;
  const auto same = [](const CellRow& a, const CellRow& b) {
    return a.text == b.text && a.fg == b.fg && a.bg == b.bg;
  };
  bool refreshed = false;
  const auto refresh = [&](size_t first, size_t last) {
    const wxRect strip = RowStrip(first, last);
    if (painted != nullptr && painted->Contains(strip) == wxInRegion) return;
    RefreshStrip(strip);
    refreshed = true;
  };
  // Runs of changed rows, each painted as one strip.
  const size_t count = std::max(rows.size(), m_rows.size());
  size_t runStart = count;
  for (size_t r = 0; r <= count; ++r) {
    const bool changed = r < count && !same(r < rows.size() ? rows[r] : kEmpty, r < m_rows.size() ? m_rows[r] : kEmpty);
    if (changed && runStart == count) runStart = r;
    if (!changed && runStart != count) {
      refresh(runStart, r - 1);
      runStart = count;
    }
  }
  m_rows = std::move(rows);
  return refreshed;
}

wxSize CellCanvas::ScrollBarSizes() const {
  return wxSize(m_vbar->GetBestSize().x, m_hbar->GetBestSize().y);
}

wxSize CellCanvas::BorderSize() const {
  const wxSize outer = GetSize(), client = GetClientSize();
  return wxSize(std::max((outer.x - client.x) / 2, 0), std::max((outer.y - client.y) / 2, 0));
}

void CellCanvas::SetVerticalScroll(int position, int thumb, int range, int page) {
  m_vWanted = {position, thumb, range, page};
  ApplyBarsSoon();
}

void CellCanvas::SetHorizontalScroll(int position, int thumb, int range, int page) {
  m_hWanted = {position, thumb, range, page};
  ApplyBarsSoon();
}

void CellCanvas::ApplyBarsSoon() {
  if (m_bBarsPending) return;
  m_bBarsPending = true;
  CallAfter([this] { ApplyPendingBars(); });
}

bool CellCanvas::ApplyPendingBars() {
  if (!m_bBarsPending) return false;
  m_bBarsPending = false;
  ApplyBar(m_vbar, m_vWanted);
  ApplyBar(m_hbar, m_hWanted);
  return true;
}

void CellCanvas::ApplyBar(wxScrollBar* bar, const BarSetting& setting) {
  const bool show = setting.range > 0;
  // The toolkit lays a bar out and draws it again whenever it is set, to
  // the same values too: a step that leaves a pane's extent as it was
  // would cost a frame of its own for the bars alone. What the bar shows
  // is read back, as a drag may have moved it since.
  const BarSetting shown{bar->GetThumbPosition(), bar->GetThumbSize(), bar->GetRange(), bar->GetPageSize()};
  if (show && !(setting == shown)) bar->SetScrollbar(setting.position, setting.thumb, setting.range, setting.page);
  if (show != bar->IsShown()) {
    bar->Show(show);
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

void CellCanvas::WheelScrollColumn(bool left) {
  if (m_onScroll) {
    m_onScroll(wxHORIZONTAL, left ? wxEVT_SCROLL_LINEUP : wxEVT_SCROLL_LINEDOWN, m_hbar->GetThumbPosition());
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
  // The rows an update took for this paint are drawn as they are; any other
  // paint takes them anew.
  bool pending = false;
  if (m_rowSource && (m_bRowsStale || !m_bRowsFresh)) pending = FetchRows(&GetUpdateRegion());
  Paint(dc);
  // Rows this paint took that lie outside it come with the next paint, from
  // the same rows: taking them again could find them changed once more.
  m_bRowsFresh = pending;
}

void CellCanvas::Draw(wxDC& dc) {
  if (m_rowSource) {
    m_rowSource(m_rows);
    m_bRowsStale = false;
  }
  Paint(dc);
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

namespace {

uint32_t Pixel(const wxColour& c) {
  return (uint32_t{c.Red()} << 16) | (uint32_t{c.Green()} << 8) | uint32_t{c.Blue()};
}

// `fg` over `bg` by `alpha` (0-255), per channel.
uint32_t Blend(uint32_t fg, uint32_t bg, unsigned alpha) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int f = static_cast<int>((fg >> shift) & 0xFF), b = static_cast<int>((bg >> shift) & 0xFF);
    out |= static_cast<uint32_t>(b + ((f - b) * static_cast<int>(alpha) + 127) / 255) << shift;
  }
  return out;
}

}  // namespace

namespace {

// What the canvases measured and drew of a font, kept for the process: every
// canvas in the same font takes its cell and its glyphs from the first.
struct FontCells {
  wxString font;
  wxSize cell;
  std::vector<uint8_t> glyphs;  // empty until a canvas in the font painted
};

FontCells& CellsOf(const wxFont& font) {
  static std::deque<FontCells> fonts;  // the entries stay where they are
  const wxString key = font.GetNativeFontInfoDesc();
  for (FontCells& f : fonts) {
    if (f.font == key) return f;
  }
  fonts.push_back({key, wxSize(), {}});
  return fonts.back();
}

}  // namespace

wxSize CellCanvas::MeasureCell(wxWindow* window, const wxFont& font) {
  FontCells& cells = CellsOf(font);
  if (cells.cell == wxSize()) {
    wxClientDC dc(window);
    dc.SetFont(font);
    wxCoord w = 0, h = 0, descent = 0, leading = 0;
    dc.GetTextExtent("0", &w, &h, &descent, &leading);
    cells.cell = wxSize(std::max(w, 1), std::max(h + leading, 1));
  }
  return cells.cell;
}

// Each byte's glyph drawn once, white on black, alone in its cell: in a
// fixed-pitch font a row is then its glyphs side by side.
void CellCanvas::BuildGlyphs() {
  FontCells& cells = CellsOf(m_font);
  if (!cells.glyphs.empty() && cells.cell == m_cell) {
    m_glyphs = cells.glyphs;
    return;
  }
  const int cw = m_cell.x, ch = m_cell.y;
  wxBitmap sheet(16 * cw, 16 * ch, 24);
  {
    wxMemoryDC dc(sheet);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetFont(m_font);
    dc.SetTextForeground(*wxWHITE);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (int b = 0x21; b < 0x100; ++b) {
      if (b >= 0x7F && b < 0xA0) continue;  // no glyph in Latin-1
      const char byte = static_cast<char>(b);
      dc.SetClippingRegion((b % 16) * cw, (b / 16) * ch, cw, ch);
      dc.DrawText(wxString::From8BitData(&byte, 1), (b % 16) * cw, (b / 16) * ch);
      dc.DestroyClippingRegion();
    }
  }
  const wxImage image = sheet.ConvertToImage();
  m_glyphs.assign(static_cast<size_t>(256) * cw * ch, 0);
  for (int b = 0; b < 256; ++b) {
    for (int y = 0; y < ch; ++y) {
      for (int x = 0; x < cw; ++x) {
        const int ix = (b % 16) * cw + x, iy = (b / 16) * ch + y;
        const int level = std::max({image.GetRed(ix, iy), image.GetGreen(ix, iy), image.GetBlue(ix, iy)});
        m_glyphs[(static_cast<size_t>(b) * ch + y) * cw + x] = static_cast<uint8_t>(level);
      }
    }
  }
  if (cells.cell == m_cell) cells.glyphs = m_glyphs;
}

const uint32_t* CellCanvas::BlendTable(uint32_t fg, uint32_t bg) {
  const uint64_t key = (uint64_t{fg} << 32) | bg;
  auto it = m_blends.find(key);
  if (it != m_blends.end()) return it->second.data();
  if (m_blends.size() >= 4096) m_blends.clear();  // bounded, whatever the palettes do
  std::array<uint32_t, 256> table;
  for (unsigned a = 0; a < 256; ++a) table[a] = Blend(fg, bg, a);
  return m_blends.emplace(key, table).first->second.data();
}

// Composes visible row `r` (past the rows: background) into its strip of
// the frame; only the cells that differ from `before` when the strip shows
// that row already. False when the row needs the toolkit's text drawing (a
// double-byte character in it).
bool CellCanvas::ComposeRow(size_t r, const wxRect& area, const CellRow* before) {
  static const CellRow kEmpty;
  const CellRow& row = r < m_rows.size() ? m_rows[r] : kEmpty;
  if (m_isLeadByte != nullptr) {
    for (char c : row.text) {
      if (m_isLeadByte(static_cast<unsigned char>(c))) return false;
    }
  }
  const int cw = m_cell.x, ch = m_cell.y;
  const int y0 = static_cast<int>(r) * ch;
  const int rows = std::min(ch, area.height - y0);
  const uint32_t paper = m_frameColours[kPaletteSize];
  uint32_t* strip = m_frame.data() + static_cast<size_t>(y0) * area.width;
  const int cells = static_cast<int>(row.text.size());
  const int textWidth = std::min(cells * cw, area.width);
  // Past the text: the pane's background, up to where the strip had text.
  const int paperTo =
      before != nullptr ? std::min(static_cast<int>(before->text.size()) * cw, area.width) : area.width;
  for (int y = 0; y < rows && textWidth < paperTo; ++y) {
    std::fill(strip + static_cast<size_t>(y) * area.width + textWidth,
              strip + static_cast<size_t>(y) * area.width + paperTo, paper);
  }
  // Runs of one colour pair share their table.
  uint32_t shadeFg = 0, shadeBg = 0;
  const uint32_t* shade = nullptr;
  for (int c = 0; c < cells && c * cw < area.width; ++c) {
    const char text = row.text[c];
    const char fgLetter = LetterAt(row.fg, static_cast<size_t>(c), 'A');
    const char bgLetter = LetterAt(row.bg, static_cast<size_t>(c), 'P');
    if (before != nullptr && static_cast<size_t>(c) < before->text.size() && before->text[c] == text &&
        LetterAt(before->fg, static_cast<size_t>(c), 'A') == fgLetter &&
        LetterAt(before->bg, static_cast<size_t>(c), 'P') == bgLetter) {
      continue;
    }
    const uint32_t bg = BackgroundDrawn(bgLetter) ? m_frameColours[ColourIndex(bgLetter)] : paper;
    const uint32_t fg = m_frameColours[ColourIndex(fgLetter)];
    if (shade == nullptr || fg != shadeFg || bg != shadeBg) {
      shade = BlendTable(fg, bg);
      shadeFg = fg;
      shadeBg = bg;
    }
    const uint8_t* glyph = m_glyphs.data() + static_cast<size_t>(static_cast<unsigned char>(text)) * cw * ch;
    const int x0 = c * cw, width = std::min(cw, area.width - x0);
    for (int y = 0; y < rows; ++y) {
      uint32_t* out = strip + static_cast<size_t>(y) * area.width + x0;
      const uint8_t* cover = glyph + static_cast<size_t>(y) * cw;
      for (int x = 0; x < width; ++x) out[x] = shade[cover[x]];
    }
  }
  return true;
}

bool CellCanvas::DrawComposed(wxDC& dc, const wxRect& area) {
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  auto* cr = gc != nullptr ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
  if (cr == nullptr || area.IsEmpty()) return false;
  if (m_glyphs.empty()) BuildGlyphs();
  // A new size, palette or background makes every strip stale.
  std::array<uint32_t, kPaletteSize + 1> colours;
  for (int i = 0; i < kPaletteSize; ++i) colours[i] = Pixel(m_palette[i]);
  colours[kPaletteSize] = Pixel(m_palette[ColourIndex(m_background)]);
  const size_t visible = static_cast<size_t>((area.height + m_cell.y - 1) / m_cell.y);
  if (m_frameSize != area.GetSize() || colours != m_frameColours) {
    m_frameSize = area.GetSize();
    m_frameColours = colours;
    m_frame.assign(static_cast<size_t>(area.width) * area.height, 0);
    m_frameRowValid.assign(visible, false);
    m_frameRows.assign(visible, CellRow{});
  }
  m_textDrawnRows.assign(visible, false);
  // What this paint reaches of the window: the strips of the frame outside
  // it that change now must come with a later paint, or the screen keeps
  // what they showed before while the frame's record says otherwise (the
  // toolkit's update region is only the bounding box of what is painted).
  wxRegion reached;
  cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
  if (clip->status == CAIRO_STATUS_SUCCESS) {
    for (int i = 0; i < clip->num_rectangles; ++i) {
      const cairo_rectangle_t& c = clip->rectangles[i];
      const int x0 = static_cast<int>(std::floor(c.x)), y0 = static_cast<int>(std::floor(c.y));
      const int x1 = static_cast<int>(std::ceil(c.x + c.width)), y1 = static_cast<int>(std::ceil(c.y + c.height));
      if (x1 > x0 && y1 > y0) reached.Union(wxRect(x0, y0, x1 - x0, y1 - y0));
    }
  }
  cairo_rectangle_list_destroy(clip);
  static const CellRow kEmpty;
  size_t unreachedFirst = visible, unreachedLast = 0;
  for (size_t r = 0; r < visible; ++r) {
    const CellRow& row = r < m_rows.size() ? m_rows[r] : kEmpty;
    const CellRow& was = m_frameRows[r];
    const bool shown = m_frameRowValid[r];
    if (shown && was.text == row.text && was.fg == row.fg && was.bg == row.bg) continue;
    m_frameRowValid[r] = ComposeRow(r, area, shown ? &was : nullptr);
    m_textDrawnRows[r] = !m_frameRowValid[r];
    m_frameRows[r] = row;
    if (reached.Contains(RowStrip(r, r).Intersect(area)) != wxInRegion) {
      unreachedFirst = std::min(unreachedFirst, r);
      unreachedLast = std::max(unreachedLast, r);
    }
  }
  if (unreachedFirst < visible) RefreshStrip(RowStrip(unreachedFirst, unreachedLast));
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(m_frame.data()), CAIRO_FORMAT_RGB24, area.width, area.height,
      area.width * 4);
  cairo_save(cr);
  cairo_set_source_surface(cr, surface, area.x, area.y);
  cairo_rectangle(cr, area.x, area.y, area.width, area.height);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(surface);
  // The rows the frame could not show: by the toolkit, as before.
  for (size_t r = 0; r < visible && r < m_rows.size(); ++r) {
    if (!m_textDrawnRows[r]) continue;
    const int y = static_cast<int>(r) * m_cell.y;
    const CellRow& row = m_rows[r];
    const int width = std::min(static_cast<int>(row.text.size()) * m_cell.x, area.width);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(m_palette[ColourIndex(m_background)]));
    dc.DrawRectangle(0, y, area.width, m_cell.y);
    if (width > 0) dc.DrawBitmap(RowImage(row, width), 0, y, false);
  }
  return true;
}

void CellCanvas::Paint(wxDC& dc) {
  const wxRect area = TextArea();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(m_palette[ColourIndex(m_background)]));
  // Beside and below the text area (the bars' corner, a partial cell's
  // margin is inside it); the text area itself is drawn whole below.
  const wxSize client = GetClientSize();
  if (client.x > area.GetRight() + 1) dc.DrawRectangle(area.GetRight() + 1, 0, client.x - area.GetRight() - 1, client.y);
  if (client.y > area.GetBottom() + 1) dc.DrawRectangle(0, area.GetBottom() + 1, client.x, client.y - area.GetBottom() - 1);
  dc.SetClippingRegion(area);
  dc.SetFont(m_font);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  if (!DrawComposed(dc, area)) {
    dc.DrawRectangle(area);
    for (size_t r = 0; r < m_rows.size(); ++r) {
      const int y = static_cast<int>(r) * m_cell.y;
      if (y >= area.height) break;
      const CellRow& row = m_rows[r];
      const int width = std::min(static_cast<int>(row.text.size()) * m_cell.x, area.width);
      if (width <= 0) continue;
      dc.DrawBitmap(RowImage(row, width), 0, y, false);
    }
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
