// CODE: the gutter left of the pane with the PC circle, the breakpoint
// triangles with their numbers and the addresses or line numbers (a double
// click toggles a breakpoint, a press drags the address), the mode combo, MIX
// and the search field.
#include <wx/dc.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "debugger/app/qorqnt_services.h"
#include "debugger/app/qorqnt_view_makers.h"
#include "debugger/core/app/zem_app.h"
#include "debugger/core/command/notify_codes.h"
#include "debugger/target/cio.h"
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

void DrawGutter(wxDC& dc, dbgwin::CViewCod& view, ModelWindow& window) {
  const dbgwin::FontMetrics& m = Services().Metrics();
  const gui::Palette& palette = dbgwin_wx::PanePalette();
  dbgwin::CTextCod& pane = view.CodePane();
  const wxPoint origin = window.PaneOrigin();
  const int top = origin.y + m.edgeY;
  const int lines = std::max(pane.m_nVisibleLines, 0) + 1;
  const std::vector<dbgwin::GutterRow> rows = view.Gutter(pane.m_ptOrigin.line, lines);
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
  w->SetPainter([w, v = view.get()](wxDC& dc) { DrawGutter(dc, *v, *w); });
  // The gutter is drawn again whenever the pane is (scrolls, PC moves, new
  // rows), after an event that may have changed it (breakpoints), and at
  // idle when what it shows moved since: the pane's first line, its height
  // or the PC (a layout made while the pane painted). It is asked for with
  // the pane's own redraw, not from the pane's paint, which would cost the
  // toolkit a second frame every time.
  auto shown = std::make_shared<std::array<int32_t, 3>>();
  const auto gutterNow = [v = view.get()] {
    CIo* io = TheServices().Context().io;
    return std::array<int32_t, 3>{v->CodePane().m_ptOrigin.line, v->CodePane().m_nVisibleLines,
                                  io != nullptr ? io->GetPC() : -1};
  };
  const auto refreshGutter = [w, shown, gutterNow] {
    *shown = gutterNow();
    const wxPoint origin = w->PaneOrigin();
    w->RefreshRect(wxRect(0, origin.y, origin.x, std::max(w->GetClientSize().y - origin.y, 0)),
                   false);
  };
  view->afterNotify = [refreshGutter](int) { refreshGutter(); };
  view->afterIdle = [shown, gutterNow, refreshGutter] {
    if (gutterNow() != *shown) refreshGutter();
  };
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
