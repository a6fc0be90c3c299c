#include "debugger/windows/wx/pane_canvas.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

#include "debugger/windows/colour_letters.h"
#include "gui/app_shell.h"
#include "platform/codepage.h"

namespace dbgwin_wx {

namespace {

bool LeadByte(unsigned char byte) { return platform::IsDbcsLeadByte(byte); }

class FileDrop : public wxFileDropTarget {
 public:
  explicit FileDrop(std::function<void(const std::vector<std::string>&)> handler) : m_handler(std::move(handler)) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    std::vector<std::string> paths;
    for (const wxString& name : names) paths.emplace_back(name.utf8_string());
    m_handler(paths);
    return !paths.empty();
  }

 private:
  std::function<void(const std::vector<std::string>&)> m_handler;
};

}  // namespace

wxDropTarget* MakeFileDrop(std::function<void(const std::vector<std::string>& paths)> handler) {
  return new FileDrop(std::move(handler));
}

const gui::Palette& PanePalette() {
  static const gui::Palette palette = [] {
    gui::Palette p;
    const auto& colours = dbgwin::PaletteColours();
    for (size_t i = 0; i < p.size(); ++i) p[i] = wxColour(colours[i].r, colours[i].g, colours[i].b);
    return p;
  }();
  return palette;
}

gui::CellRow ToCellRow(const dbgwin::PaintRow& row) {
  gui::CellRow out{row.text, row.fg, row.bg};
  for (char& f : out.fg) {
    if (dbgwin::ColourIndex(f) < 0) f = dbgwin::kDefaultForeground;
  }
  // The canvas leaves lower-case backgrounds undrawn; the pane's rule also
  // covers the letters just above 'Z'.
  for (char& b : out.bg) {
    if (!dbgwin::BackgroundDrawn(b)) b = 'p';
  }
  return out;
}

dbgwin::FontMetrics MeasureMetrics(const gui::CellCanvas& canvas) {
  dbgwin::FontMetrics m;
  m.cellWidth = canvas.CellSize().x;
  m.cellHeight = canvas.CellSize().y;
  const wxSize border = canvas.BorderSize();
  m.edgeX = border.x;
  m.edgeY = border.y;
  m.formLineHeight = m.cellHeight + 4 * std::max(border.y, 1);
  const wxSize bars = canvas.ScrollBarSizes();
  m.vScrollWidth = bars.x;
  m.hScrollHeight = bars.y;
  m.dragX = std::max(wxSystemSettings::GetMetric(wxSYS_DRAG_X), 4);
  m.dragY = std::max(wxSystemSettings::GetMetric(wxSYS_DRAG_Y), 4);
  return m;
}

dbgwin::ScrollCode ScrollCodeOf(wxEventType type) {
  using dbgwin::ScrollCode;
  if (type == wxEVT_SCROLL_LINEUP) return ScrollCode::LineUp;
  if (type == wxEVT_SCROLL_LINEDOWN) return ScrollCode::LineDown;
  if (type == wxEVT_SCROLL_PAGEUP) return ScrollCode::PageUp;
  if (type == wxEVT_SCROLL_PAGEDOWN) return ScrollCode::PageDown;
  if (type == wxEVT_SCROLL_THUMBTRACK) return ScrollCode::ThumbTrack;
  if (type == wxEVT_SCROLL_THUMBRELEASE || type == wxEVT_SCROLL_TOP || type == wxEVT_SCROLL_BOTTOM) {
    return ScrollCode::ThumbPosition;
  }
  return ScrollCode::Other;
}

PaneCanvas::PaneCanvas(wxWindow* parent, dbgwin::CWndText& pane, const wxFont& font, wxWindowID id)
    : gui::CellCanvas(parent, PanePalette(), font, id), m_pane(pane) {
  const int codePage = platform::AnsiCodePage();
  // A UTF-8 page has no lead bytes and its bytes are not cells of their own.
  if (codePage != 65001) SetLeadByteTest(&LeadByte);
  SetBackgroundLetter(static_cast<char>('A' + std::clamp(pane.m_nBackColour, 0, 31)));
  SetRowSource([this](std::vector<gui::CellRow>& rows) { FillRows(rows); });
  SetScrollHandler([this](int o, wxEventType t, int p) { OnScrollBar(o, t, p); });
  Bind(wxEVT_KEY_DOWN, &PaneCanvas::OnKeyDown, this);
  Bind(wxEVT_LEFT_DOWN, &PaneCanvas::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &PaneCanvas::OnMouse, this);
  Bind(wxEVT_LEFT_DCLICK, &PaneCanvas::OnMouse, this);
  Bind(wxEVT_MOTION, &PaneCanvas::OnMouse, this);
  Bind(wxEVT_RIGHT_UP, &PaneCanvas::OnMouse, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &PaneCanvas::OnCaptureLost, this);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    m_pane.OnSetFocus();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    m_pane.OnKillFocus();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    m_pane.OnSize();
  });
  m_pane.SetHost(this);
}

PaneCanvas::~PaneCanvas() {
  m_pane.SetHost(nullptr);
  if (HasCapture()) wxWindow::ReleaseMouse();
}

void PaneCanvas::AcceptFiles(FileDropHandler handler) { SetDropTarget(MakeFileDrop(std::move(handler))); }

void PaneCanvas::FillRows(std::vector<gui::CellRow>& rows) {
  const dbgwin::PaintPlan plan = m_pane.PrepareFullPaint();
  rows.clear();
  rows.reserve(plan.rows.size());
  // The rows hold the whole grid from column 0; the canvas shows them from
  // the origin column, so a horizontal scroll changes what every row draws.
  const size_t from = static_cast<size_t>(std::max(m_pane.m_ptShownOrigin.col, 0));
  for (const dbgwin::PaintRow& row : plan.rows) {
    gui::CellRow cells = ToCellRow(row);
    if (from > 0) {
      for (std::string* s : {&cells.text, &cells.fg, &cells.bg}) s->erase(0, std::min(from, s->size()));
      // Half a double-byte character left of the origin: its other half blank.
      if (from <= row.kind.size() && row.kind[from - 1] == dbgwin::kLeadCell && !cells.text.empty()) cells.text[0] = ' ';
    }
    rows.push_back(std::move(cells));
  }
  m_pane.FinishPaint(plan);
}

void PaneCanvas::OuterSize(int32_t& width, int32_t& height) {
  const wxSize size = GetSize();
  width = size.x;
  height = size.y;
}

void PaneCanvas::Invalidate(bool) {
  // The model's rows are taken once the events of now are through, in the
  // toolkit's idle pass (asked for when a tick of the timer made this
  // call); only the rows that changed are painted again.
  RowsChanged();
  gui::AskForIdlePass();
  InvalidateBeside();
}

void PaneCanvas::InvalidateBeside() {
  if (m_invalidateHook) m_invalidateHook();
}

void PaneCanvas::SetScrollBar(bool vertical, int32_t position, int32_t page, int32_t range) {
  // The pane's range runs from 0 to `range` inclusive, and a page of
  // `page` fits in it up to the last position: at the end of the bar the
  // origin lies past the last page, and the paint brings it back to the
  // last line. The toolkit's range counts positions, and its thumb stops
  // `page` short of it: one more keeps the end within the thumb's reach.
  const int32_t positions = range > 0 ? range + 1 : 0;
  if (vertical) {
    SetVerticalScroll(position, page, positions, page);
  } else {
    SetHorizontalScroll(position, page, positions, page);
  }
}

void PaneCanvas::SetCaret(int32_t x, int32_t y, int32_t width, int32_t height) {
  SetCaretRect(width > 0 ? wxRect(x, y, width, height) : wxRect());
}

void PaneCanvas::TakeFocus() {
  if (FindFocus() != this) SetFocus();
}

void PaneCanvas::CaptureMouse() {
  if (!HasCapture()) wxWindow::CaptureMouse();
  m_bCaptured = true;
}

void PaneCanvas::ReleaseMouse() {
  if (HasCapture()) wxWindow::ReleaseMouse();
  m_bCaptured = false;
}

void PaneCanvas::ClientToScreen(int32_t& x, int32_t& y) {
  int sx = x, sy = y;
  wxWindow::ClientToScreen(&sx, &sy);
  x = sx;
  y = sy;
}

void PaneCanvas::PostTabToParent(bool shift) {
  // After this key: the view moves the focus, as a Tab typed there would.
  CallAfter([this, shift] {
    wxKeyEvent tab(wxEVT_CHAR_HOOK);
    tab.m_keyCode = WXK_TAB;
    tab.m_shiftDown = shift;
    tab.SetEventObject(GetParent());
    if (GetParent() != nullptr) GetParent()->GetEventHandler()->ProcessEvent(tab);
  });
}

void PaneCanvas::RedrawParentHeader() {
  if (m_headerHook) {
    m_headerHook();
  } else {
    RedrawAroundPane();
  }
}

void PaneCanvas::RedrawAroundPane() {
  // The parent's area around the pane: a refresh of the whole parent would
  // paint the pane (and every other child) again too.
  wxWindow* parent = GetParent();
  if (parent == nullptr) return;
  const wxRect pane = GetRect();
  const wxSize size = parent->GetClientSize();
  const wxRect around[] = {wxRect(0, 0, size.x, pane.y), wxRect(0, pane.y, pane.x, size.y - pane.y),
                           wxRect(pane.GetRight() + 1, pane.y, size.x - pane.GetRight() - 1, size.y - pane.y),
                           wxRect(pane.x, pane.GetBottom() + 1, pane.width, size.y - pane.GetBottom() - 1)};
  for (const wxRect& r : around) {
    if (r.width > 0 && r.height > 0) parent->RefreshRect(r, false);
  }
}

void PaneCanvas::WheelScrollLine(bool up) {
  m_pane.OnScroll(true, up ? dbgwin::ScrollCode::LineUp : dbgwin::ScrollCode::LineDown, -1, true);
}

void PaneCanvas::WheelScrollColumn(bool left) {
  m_pane.OnScroll(false, left ? dbgwin::ScrollCode::LineUp : dbgwin::ScrollCode::LineDown, -1, true);
}

void PaneCanvas::OnKeyDown(wxKeyEvent& event) {
  using dbgwin::PaneKey;
  PaneKey key = PaneKey::Other;
  switch (event.GetKeyCode()) {
    case WXK_LEFT: case WXK_NUMPAD_LEFT: key = PaneKey::Left; break;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: key = PaneKey::Right; break;
    case WXK_UP: case WXK_NUMPAD_UP: key = PaneKey::Up; break;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: key = PaneKey::Down; break;
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: key = PaneKey::PageUp; break;
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: key = PaneKey::PageDown; break;
    case WXK_HOME: case WXK_NUMPAD_HOME: key = PaneKey::Home; break;
    case WXK_END: case WXK_NUMPAD_END: key = PaneKey::End; break;
    case WXK_TAB: key = PaneKey::Tab; break;
    default: break;
  }
  if (key == PaneKey::Other || event.ControlDown() || event.AltDown()) {
    event.Skip();
    return;
  }
  m_pane.OnKeyDown(key, event.ShiftDown());
}

void PaneCanvas::OnMouse(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  const wxEventType t = event.GetEventType();
  if (t == wxEVT_LEFT_DOWN) {
    SetFocus();
    m_pane.OnLButtonDown(p.x, p.y);
  } else if (t == wxEVT_LEFT_UP) {
    m_pane.OnLButtonUp();
  } else if (t == wxEVT_LEFT_DCLICK) {
    m_pane.OnLButtonDblClk(p.x, p.y);
  } else if (t == wxEVT_MOTION) {
    m_pane.OnMouseMove(p.x, p.y);
  }
  event.Skip(t == wxEVT_RIGHT_UP);
}

void PaneCanvas::OnCaptureLost(wxMouseCaptureLostEvent&) {
  m_bCaptured = false;
  m_pane.OnLButtonUp();
}

void PaneCanvas::OnScrollBar(int orientation, wxEventType type, int position) {
  m_pane.OnScroll(orientation == wxVERTICAL, ScrollCodeOf(type), position, false);
}

}  // namespace dbgwin_wx
