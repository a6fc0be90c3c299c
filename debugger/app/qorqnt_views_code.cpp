// CODE: the gutter left of the pane with the PC circle, the breakpoint
// triangles with their numbers and the addresses or line numbers (a double
// click toggles a breakpoint, a press drags the address), the mode combo, MIX
// and the search field.
#include <wx/dc.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "debugger/app/qorqnt_services.h"
#include "debugger/app/qorqnt_view_makers.h"
#include "debugger/session/zem_app.h"
#include "debugger/command/notify_codes.h"
#include "debugger/windows/code_pane.h"
#include "debugger/windows/colour_letters.h"
#include "debugger/windows/wx/view_windows.h"

namespace qorqnt {

namespace {

// The gutter's 12 cells, a line each pane line: the breakpoint's number
// centred in cells 0-1, its triangle from 7/3 cells, the address or source
// line number centred in cells 4-9 and the PC circle centred on the border
// of cells 10 and 11.
constexpr int kGutterCells = 12;

// The gutter as it was last asked to be drawn: where its lines start,
// their height and width, and what each visible line shows.
struct GutterShown {
  int top = -1, cell = 0, width = 0;
  std::vector<dbgwin::GutterRow> rows;
};

// The gutter lines of now and the rectangle of visible line `i`.
std::vector<dbgwin::GutterRow> GutterNow(dbgwin::CViewCod& view) {
  dbgwin::CTextCod& pane = view.CodePane();
  return view.Gutter(pane.m_ptOrigin.line, std::max(pane.m_nVisibleLines, 0) + 1);
}

wxRect GutterLine(const GutterShown& at, size_t i) {
  return wxRect(0, at.top + static_cast<int>(i) * at.cell, at.width, at.cell);
}

GutterShown GutterPlace(ModelWindow& window) {
  const dbgwin::FontMetrics& m = Services().Metrics();
  const wxPoint origin = window.PaneOrigin();
  return GutterShown{origin.y + m.edgeY, m.cellHeight, origin.x, {}};
}

void DrawGutter(wxDC& dc, dbgwin::CViewCod& view, ModelWindow& window) {
  const dbgwin::FontMetrics& m = Services().Metrics();
  const gui::Palette& palette = dbgwin_wx::PanePalette();
  const wxPoint origin = window.PaneOrigin();
  const int top = origin.y + m.edgeY;
  const std::vector<dbgwin::GutterRow> rows = GutterNow(view);
  const int w = m.cellWidth, c = m.cellHeight;
  const auto colour = [&palette](char letter) { return palette[dbgwin::ColourIndex(letter)]; };
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(palette[std::clamp(view.m_nBackColour, 0, 31)]));
  dc.DrawRectangle(0, origin.y, kGutterCells * w, window.GetClientSize().y - origin.y);
  dc.SetFont(dbgwin_wx::WindowFont());
  dc.SetTextForeground(colour('A'));
  // Text centred between two cell borders.
  const auto centred = [&dc](const wxString& text, int x0, int x1, int y) {
    dc.DrawText(text, x0 + (x1 - x0 - dc.GetTextExtent(text).x) / 2, y);
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const dbgwin::GutterRow& g = rows[i];
    const int y = top + static_cast<int>(i) * c;
    const int middle = y + c / 2;
    if (g.pc) {
      dc.SetPen(wxPen(colour('M')));
      dc.SetBrush(wxBrush(colour('M')));
      dc.DrawCircle(11 * w, middle, (w + c) / 5);
    }
    if (g.breakpoint) {
      if (g.number >= 1 && g.number <= 20) centred(wxString::Format("%02d", g.number), 0, 2 * w, y);
      const int x = 7 * w / 3;
      const wxPoint triangle[3] = {{x, middle - w / 2}, {x + w, middle}, {x, middle + w / 2}};
      dc.SetPen(wxPen(colour('B')));
      dc.SetBrush(wxBrush(colour(g.filled ? 'B' : 'S')));
      dc.DrawPolygon(3, triangle);
    }
    if (!g.text.empty()) centred(wxString::FromUTF8(g.text), 4 * w, 10 * w, y);
  }
}

// Asks for the gutter lines that show something else now than they were
// last asked for with (the PC's old and new line, a breakpoint's line, all
// of them after a scroll) and takes what they show now as shown. A change
// that comes without a hook between is found at the next idle turn.
void RefreshGutter(dbgwin::CViewCod& view, ModelWindow& window, GutterShown& shown) {
  GutterShown now = GutterPlace(window);
  const std::vector<dbgwin::GutterRow> rows = GutterNow(view);
  now.rows.assign(rows.begin(), rows.end());
  if (now.top != shown.top || now.cell != shown.cell || now.width != shown.width) {
    window.RefreshRect(wxRect(0, now.top - Services().Metrics().edgeY, now.width,
                              std::max(window.GetClientSize().y - now.top, 0)),
                       false);
  } else {
    for (size_t i = 0; i < std::max(now.rows.size(), shown.rows.size()); ++i) {
      const bool same = i < now.rows.size() && i < shown.rows.size() && shown.rows[i] == now.rows[i];
      if (!same) window.RefreshRect(GutterLine(now, i), false);
    }
  }
  shown = std::move(now);
}

}  // namespace

WindowContent MakeCode(wxWindow* frame, const std::string& kind) {
  auto view = std::make_shared<Hooked<dbgwin::CViewCod>>(Services(), Context());
  ModelWindow* w = NewWindow(frame, *view, kind, 2200, 1, 0, kGutterCells);
  w->Own(view);
  // The mode combo's model stays the same object when a load refills its list.
  w->AddCombo(*view->m_comboModule, 0, 0, 22);
  w->AddCheck(view->m_checkMix, 0, -1);
  w->AddCombo(view->m_comboSearch, 0, -1, 20);
  w->SetHeader([v = view.get()] {
    return std::vector<dbgwin::HeaderText>{{0, -1, v->HeaderText()}};
  });
  RefreshOnHeader(*view, w);
  // The gutter lines are drawn again when what they show changed (scrolls,
  // the PC's move, breakpoints): looked at with the pane's own redraw (not
  // from the pane's paint, which would cost the toolkit a second frame every
  // time), after an event, and at idle for a layout made while the pane
  // painted.
  auto shown = std::make_shared<GutterShown>();
  w->SetPainter([w, v = view.get()](wxDC& dc) { DrawGutter(dc, *v, *w); });
  const auto refreshGutter = [w, v = view.get(), shown] { RefreshGutter(*v, *w, *shown); };
  w->SetPainterRefresh(refreshGutter);
  view->afterNotify = [refreshGutter](int) { refreshGutter(); };
  view->afterIdle = refreshGutter;
  w->AttachPane(view->CodePane())->SetInvalidateHook(refreshGutter);
  const auto toModel = [w](const wxPoint& p) {
    const dbgwin::FontMetrics& m = Services().Metrics();
    return wxPoint(p.x, p.y - w->PaneOrigin().y - m.edgeY + m.formLineHeight);
  };
  w->Bind(wxEVT_LEFT_DOWN, [w, v = view.get(), toModel](wxMouseEvent& e) {
    if (e.GetPosition().y < w->PaneOrigin().y) return e.Skip();
    const wxPoint p = toModel(e.GetPosition());
    v->OnGutterButtonDown(p.x, p.y);
  });
  w->Bind(wxEVT_LEFT_DCLICK, [w, v = view.get(), toModel](wxMouseEvent& e) {
    const wxPoint p = e.GetPosition().y < w->PaneOrigin().y ? wxPoint(e.GetPosition().x, 0)
                                                            : toModel(e.GetPosition());
    v->OnGutterDblClk(p.x, p.y);
  });
  w->SetCharHandler([v = view.get()](int ch) { return v->CodePane().OnChar(ch); });
  view->OnCreate();
  // A window opened on a stopped target shows where it stopped.
  if (CZemApp* app = TheZemApp();
      app != nullptr && app->m_pIo && app->m_pIo->ReadRunState().Stopped()) {
    uint32_t pc = 0;
    if (app->m_pIo->ReadPc(pc)) view->OnNotify(ZN_STOPPED, static_cast<intptr_t>(pc));
  }
  return {w, view.get()};
}

}  // namespace qorqnt
