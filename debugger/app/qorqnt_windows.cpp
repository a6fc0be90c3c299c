#include "debugger/app/qorqnt_windows.h"

#include <wx/dcclient.h>
#include <wx/utils.h>

#include <algorithm>

#include "debugger/session/zem_app.h"
#include "debugger/windows/colour_letters.h"
#include "gui/mdi_child.h"
#include "debugger/windows/clipboard.h"

namespace qorqnt {

ModelWindow::ModelWindow(wxWindow* parent, dbgwin_wx::WindowApp& app, dbgwin::CViewBas& view,
                         ModelLayout layout)
    : ViewWindow(parent), m_app(app), m_view(view), m_layout(std::move(layout)) {
  SetBackgroundColour(dbgwin_wx::PanePalette()[std::clamp(view.m_nBackColour, 0, 31)]);
  SetFont(dbgwin_wx::WindowFont());
  m_app.MeasureOn(this);
  m_view.SetHost(this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) { Place(); });
  Bind(wxEVT_PAINT, &ModelWindow::OnPaint, this);
  dbgwin_wx::RouteTabToView(this, m_view, [this] { return m_canvas != nullptr && FindFocus() == m_canvas; });
  dbgwin_wx::RouteEnterToForm(this, m_view);
  // A right click on the pane, the header or other content opens the
  // view's menu (the pane's own where it gives one).
  Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
    const wxPoint p = e.GetPosition() == wxDefaultPosition ? wxGetMousePosition() : e.GetPosition();
    m_view.OnContextMenu(p.x, p.y);
  });
  m_app.Follower().AddView(this, &m_view);
}

ModelWindow::~ModelWindow() {
  // The window's settings go into the profile while the view still has its host.
  m_view.OnDestroy();
  if (m_gone) m_gone();
  m_app.Follower().RemoveView(this);
  m_view.SetHost(nullptr);
  // The canvas and the adapters let go of their models while they live.
  DestroyChildren();
}

dbgwin_wx::PaneCanvas* ModelWindow::AttachPane(dbgwin::CWndText& pane, dbgwin_wx::PaneCanvas* canvas) {
  m_canvas = canvas != nullptr ? canvas : new dbgwin_wx::PaneCanvas(this, pane, dbgwin_wx::WindowFont());
  m_app.m_metrics = dbgwin_wx::MeasureMetrics(*m_canvas);
  m_view.SetPane(&pane);
  // A new layout of the pane (a scroll, a new extent) draws again what
  // the window shows differently around it, not the controls there.
  m_canvas->SetHeaderHook([this] { RefreshHeader(); });
  // Characters reach the pane's own typing before the grid's keys.
  m_canvas->Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
    const int ch = e.GetUnicodeKey() != WXK_NONE ? static_cast<int>(e.GetUnicodeKey()) : e.GetKeyCode();
    if (m_onChar && ch > 0 && ch < 0x80 && !e.ControlDown() && !e.AltDown() && m_onChar(ch)) return;
    e.Skip();
  });
  m_canvas->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    // Delete, Insert and Enter are characters to the panes that type.
    const int key = e.GetKeyCode();
    if (m_onChar && e.GetModifiers() == wxMOD_NONE) {
      if ((key == WXK_DELETE && m_onChar(0x7F)) || (key == WXK_INSERT && m_onChar(0x2D00)) ||
          ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && m_onChar(13)) ||
          (key == WXK_BACK && m_onChar(8)) || (key == WXK_ESCAPE && m_onChar(27))) {
        return;
      }
    }
    if (e.GetModifiers() == wxMOD_CONTROL) {
      if (key == 'C') return m_view.Copy();
      if (key == 'X') return m_view.Cut();
      if (key == 'V') {
        m_app.Clipboard().Intake();
        return m_view.Paste();
      }
    }
    e.Skip();
  });
  pane.Create(m_canvas);
  Place();
  return m_canvas;
}

void ModelWindow::AttachContent(wxWindow* content) {
  m_content = content;
  Place();
}

void ModelWindow::AddControl(wxWindow* control, int row, int column, int widthCells) {
  control->SetFont(dbgwin_wx::WindowFont());
  m_controls.push_back({control, row, column, widthCells, {}});
  Place();
}

dbgwin_wx::ComboAdapter* ModelWindow::AddCombo(dbgwin::CComboBas& combo, int row, int column, int widthCells) {
  auto* adapter = new dbgwin_wx::ComboAdapter(this, combo, &m_app.Clipboard());
  m_combos.push_back(adapter);
  AddControl(adapter, row, column, widthCells);
  return adapter;
}

dbgwin_wx::ComboAdapter* ModelWindow::AddFieldCombo(dbgwin::CComboBas& combo, int row, int firstCell, int endCell) {
  dbgwin_wx::ComboAdapter* adapter = AddCombo(combo, row, firstCell, endCell - firstCell);
  m_controls.back().cellsIncludeButton = true;
  Place();
  return adapter;
}

dbgwin_wx::CheckAdapter* ModelWindow::AddCheck(dbgwin::CCheckBas& check, int row, int column) {
  auto* adapter = new dbgwin_wx::CheckAdapter(this, check);
  m_checks.push_back(adapter);
  AddControl(adapter, row, column);
  return adapter;
}

dbgwin_wx::ButtonAdapter* ModelWindow::AddButton(dbgwin::CButtonBas& button, int row, int column) {
  auto* adapter = new dbgwin_wx::ButtonAdapter(this, button);
  AddControl(adapter, row, column);
  return adapter;
}

dbgwin_wx::ButtonAdapter* ModelWindow::AddLastRowButton(dbgwin::CButtonBas& button, std::function<Span(int)> span) {
  auto* adapter = new dbgwin_wx::ButtonAdapter(this, button);
  adapter->SetFont(dbgwin_wx::WindowFont());
  m_controls.push_back({adapter, -1, 0, 0, std::move(span)});
  Place();
  return adapter;
}

void ModelWindow::RefreshControls() {
  for (dbgwin_wx::CheckAdapter* c : m_checks) c->RefreshFromModel();
}

// One control row: as high as the form line or the tallest control.
int ModelWindow::ControlRowHeight() const {
  if (m_layout.controlRows == 0) return 0;
  int h = m_app.Metrics().formLineHeight;
  for (const Control& c : m_controls)
    if (!c.span) h = std::max(h, c.window->GetBestSize().y + 2);
  return h;
}

int ModelWindow::LastRowHeight() const {
  int h = 0;
  for (const Control& c : m_controls)
    if (c.span) h = std::max({h, m_app.Metrics().formLineHeight, c.window->GetBestSize().y});
  return h;
}

int ModelWindow::ControlsEnd(int row) const {
  int end = 0;
  for (const Control& c : m_controls) {
    if (c.row == row) end = std::max(end, c.window->GetRect().GetRight() + 1);
  }
  return end;
}

wxPoint ModelWindow::PaneOrigin() const {
  const dbgwin::FontMetrics& m = m_app.Metrics();
  return {m_layout.paneColumn * m.cellWidth,
          m_layout.controlRows * ControlRowHeight() + m_layout.headerRows * m.cellHeight};
}

void ModelWindow::Place() {
  const wxSize size = GetClientSize();
  const dbgwin::FontMetrics& m = m_app.Metrics();
  const int rowHeight = ControlRowHeight();
  // The first row flows: the model's labels and the controls in the order
  // of their cell columns, a cell apart, so wide toolkit controls never
  // cover a label. Later rows start their controls at their columns.
  struct Item {
    int column;
    const Control* control;
    std::string label;
  };
  std::vector<Item> first;
  int last = 0;
  for (const Control& c : m_controls) {
    if (c.row != 0 || m_bLabelRows || c.span) continue;
    last = c.column >= 0 ? c.column : last;
    first.push_back({last, &c, {}});
  }
  if (m_header && !m_bLabelRows) {
    for (const dbgwin::HeaderText& h : m_header()) {
      if (h.row + m_layout.headerRowShift == 0) first.push_back({h.column < 0 ? 1 << 20 : h.column, nullptr, h.text});
    }
  }
  std::stable_sort(first.begin(), first.end(), [](const Item& a, const Item& b) { return a.column < b.column; });
  m_labelX.clear();
  int x = m.cellWidth / 2;
  for (const Item& item : first) {
    if (item.control == nullptr) {
      m_labelX[item.label] = x;
      std::string trimmed = item.label;
      trimmed.erase(trimmed.find_last_not_of(' ') + 1);
      x += (static_cast<int>(trimmed.size()) + 1) * m.cellWidth;
      continue;
    }
    const wxSize best = item.control->window->GetBestSize();
    if (m_bFirstRowAtColumns) x = item.column * m.cellWidth;
    const int width = item.control->widthCells <= 0       ? best.x
                      : item.control->cellsIncludeButton ? item.control->widthCells * m.cellWidth
                                                         : item.control->widthCells * m.cellWidth + best.y;
    item.control->window->SetSize(x, std::max((rowHeight - best.y) / 2, 0), width, best.y);
    x += width + m.cellWidth;
  }
  std::vector<int> next(static_cast<size_t>(std::max(m_layout.controlRows, 1)), m.cellWidth / 2);
  for (const Control& c : m_controls) {
    if ((c.row == 0 && !m_bLabelRows) || c.span) continue;
    const size_t r = static_cast<size_t>(std::clamp(c.row, 0, static_cast<int>(next.size()) - 1));
    const wxSize best = c.window->GetBestSize();
    int cx = next[r];
    if (c.column >= 0) cx = std::max(cx, c.column * m.cellWidth);
    const int width = c.widthCells <= 0       ? best.x
                      : c.cellsIncludeButton ? c.widthCells * m.cellWidth
                                             : c.widthCells * m.cellWidth + best.y;
    c.window->SetSize(cx, static_cast<int>(r) * rowHeight + std::max((rowHeight - best.y) / 2, 0), width, best.y);
    next[r] = cx + width + m.cellWidth;
  }
  // The last line's buttons fill it at their spans.
  const int lastRow = LastRowHeight();
  for (const Control& c : m_controls) {
    if (!c.span) continue;
    const Span span = c.span(size.x);
    c.window->SetSize(span.x, size.y - lastRow, span.width, lastRow);
  }
  const wxPoint origin = PaneOrigin();
  const wxSize below(std::max(size.x - origin.x, 0), std::max(size.y - origin.y - lastRow, 0));
  if (m_canvas != nullptr) m_canvas->SetSize(origin.x, origin.y, below.x, below.y);
  if (m_content != nullptr) m_content->SetSize(origin.x, origin.y, below.x, below.y);
  Refresh(false);
}

void ModelWindow::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  RefreshControls();
  const gui::Palette& palette = dbgwin_wx::PanePalette();
  dc.SetBackground(wxBrush(palette[std::clamp(m_view.m_nBackColour, 0, 31)]));
  dc.Clear();
  dc.SetFont(dbgwin_wx::WindowFont());
  dc.SetTextForeground(palette[dbgwin::ColourIndex(dbgwin::kDefaultForeground)]);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  m_shownHeader = PlaceHeader();
  for (const PlacedText& h : m_shownHeader) {
    dc.DrawText(wxString::FromUTF8(dbgwin::AnsiToUtf8(h.text)), h.rect.x, h.rect.y);
  }
  if (m_painter) m_painter(dc);
}

std::vector<ModelWindow::PlacedText> ModelWindow::PlaceHeader() const {
  std::vector<PlacedText> out;
  if (!m_header) return out;
  const dbgwin::FontMetrics& m = m_app.Metrics();
  // Row 0 is the (first) control row, row 1 the column header above the
  // pane (or in the control row), then one row a pane line.
  const int row = ControlRowHeight();
  const wxPoint origin = PaneOrigin();
  for (dbgwin::HeaderText h : m_header()) {
    h.row += m_layout.headerRowShift;
    int y = 0;
    int x = h.column * m.cellWidth;
    if (m_bLabelRows) {
      y = h.row * row + std::max((row - m.cellHeight) / 2, 0);
      x += m.cellWidth / 2;
    } else if (h.row == 0) {
      y = std::max((row - m.cellHeight) / 2, 0);
      // Where the first row's flow put it; a label that came since the
      // last layout goes after the controls.
      auto it = m_labelX.find(h.text);
      x = it != m_labelX.end() ? it->second : ControlsEnd(0) + m.cellWidth;
    } else if (h.row == 1) {
      y = m_bHeaderInControlRow ? std::max((row - m.cellHeight) / 2, 0)
                                : origin.y - m_layout.headerRows * m.cellHeight;
      x += m.edgeX;
    } else {
      y = origin.y + m.edgeY + (h.row - 2) * m.cellHeight;
    }
    // The cells the text takes, with a cell to spare for a wider glyph.
    const int width = (static_cast<int>(h.text.size()) + 1) * m.cellWidth;
    out.push_back({wxRect(x, y, width, m.cellHeight), std::move(h.text)});
  }
  return out;
}

void ModelWindow::RefreshHeader() {
  // What the painter draws that changed, where it says.
  if (m_painterRefresh) m_painterRefresh();
  if (!m_header) {
    if (m_painterRefresh) return;
    // A header the painter draws: the window around its pane.
    if (m_canvas != nullptr) m_canvas->RedrawAroundPane();
    else Refresh(false);
    return;
  }
  // Only the texts that changed, where they were and where they go.
  const std::vector<PlacedText> now = PlaceHeader();
  for (size_t i = 0; i < std::max(now.size(), m_shownHeader.size()); ++i) {
    const PlacedText* was = i < m_shownHeader.size() ? &m_shownHeader[i] : nullptr;
    const PlacedText* is = i < now.size() ? &now[i] : nullptr;
    if (was != nullptr && is != nullptr && was->rect == is->rect && was->text == is->text) continue;
    if (was != nullptr) RefreshRect(was->rect, false);
    if (is != nullptr) RefreshRect(is->rect, false);
  }
  m_shownHeader = now;
}

void ModelWindow::SetFocus() {
  if (m_canvas != nullptr) return m_view.OnSetFocus();
  if (m_content != nullptr && m_content->IsShown()) return m_content->SetFocus();
  ViewWindow::SetFocus();
}

std::vector<dbgwin::ViewChild> ModelWindow::Children() {
  // In the order the view made them: its pane first, then the controls,
  // so the window's focus goes to the pane.
  std::vector<dbgwin::ViewChild> out;
  if (m_canvas != nullptr) out.push_back({m_canvas->GetId(), true, true});
  for (const Control& c : m_controls) out.push_back({c.window->GetId(), c.window->IsEnabled(), false});
  if (m_content != nullptr) out.push_back({m_content->GetId(), true, false});
  return out;
}

bool ModelWindow::PaneRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
  wxWindow* pane = m_canvas != nullptr ? static_cast<wxWindow*>(m_canvas) : m_content;
  if (pane == nullptr) return false;
  const wxRect r = pane->GetRect();
  x = r.x, y = r.y, width = r.width, height = r.height;
  return true;
}

std::string ModelWindow::DocumentTitle() {
  if (auto* child = dynamic_cast<gui::MdiChild*>(GetParent())) return child->GetTitle().utf8_string();
  return m_layout.title;
}

void ModelWindow::SetMaxClientSize(int32_t width, int32_t height) {
  // The frame's largest size: by its border, an arrangement or a restored
  // layout it grows no larger, and one larger shrinks to it. A form stays
  // centred.
  auto* child = dynamic_cast<gui::MdiChild*>(GetParent());
  if (child == nullptr) return;
  // The model counts its control rows at the form line height; the
  // toolkit's controls may be taller.
  const int line = m_app.Metrics().formLineHeight;
  if (m_layout.controlRows > 0) height += m_layout.controlRows * std::max(ControlRowHeight() - line, 0);
  if (LastRowHeight() > 0) height += std::max(LastRowHeight() - line, 0);
  const wxRect frame = child->GetRect();
  const int border = gui::MdiChild::kBorder;
  child->SetMaxTrackSize({width + 2 * border, height + 2 * border + gui::MdiChild::TitleHeight()});
  if (!IsFormFrame() || child->GetRect() == frame) return;
  gui::Placement placement = child->GetPlacement();
  const wxRect centred = child->GetRect().CentreIn(frame);
  placement.normal = {centred.x, centred.y, centred.width, centred.height};
  child->SetPlacement(placement);
}

bool ModelWindow::CanSelectAll() { return ViewWindow::CanSelectAll() || m_view.CanSelectAll(); }

void ModelWindow::SelectAll() {
  if (ViewWindow::CanSelectAll()) return ViewWindow::SelectAll();
  m_view.SelectAll();
}

CProfile* ModelWindow::DefaultProfile() {
  CZemApp* app = TheZemApp();
  return app != nullptr ? app->m_pProfile.get() : nullptr;
}

}  // namespace qorqnt
