#include "debugger/app/qorqnt_views.h"

#include <wx/dc.h>
#include <wx/panel.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debugger/app/qorqnt_services.h"
#include "debugger/app/qorqnt_view_makers.h"
#include "debugger/session/zem_app.h"
#include "debugger/command/console.h"
#include "debugger/target/cio.h"
#include "debugger/windows/break_pane.h"
#include "debugger/windows/clipboard.h"
#include "debugger/windows/colour_letters.h"
#include "debugger/windows/reg_pane.h"
#include "debugger/windows/stack_pane.h"
#include "debugger/windows/test_pane.h"
#include "debugger/windows/trace_pane.h"
#include "debugger/windows/wx/view_windows.h"

namespace qorqnt {

dbgwin_wx::WindowApp& Services() {
  static dbgwin_wx::WindowApp app;
  // The panes that follow a running target (RAM, PORT, WATCH) ask this at
  // every idle call.
  static const bool running = [] {
    app.m_targetRunning = [] {
      CZemApp* zem = TheZemApp();
      return zem != nullptr && zem->m_pIo && !zem->m_pIo->ReadRunState().Stopped();
    };
    // Until the start-up script ends the windows take no typed line, open
    // no menu, and keep what they restored through its companion load.
    app.m_startupBusy = [] {
      CZemApp* zem = TheZemApp();
      return zem != nullptr && zem->m_bStartupBusy != 0;
    };
    return true;
  }();
  (void)running;
  return app;
}

ModelWindow* NewWindow(wxWindow* frame, dbgwin::CViewBas& view, const std::string& kind, int templateId,
                       int controlRows, int headerRows, int paneColumn) {
  ModelLayout layout;
  layout.controlRows = controlRows;
  layout.headerRows = headerRows;
  layout.paneColumn = paneColumn;
  layout.template_id = templateId;
  layout.title = kind;
  auto* window = new ModelWindow(frame, Services(), view, layout);
  window->SetOnGone([v = &view] {
    if (CZemApp* app = TheZemApp()) app->ViewDestroyed(v);
  });
  return window;
}

dbgwin::DebugContext Context() { return TheServices().Context(); }

namespace {

// The panes take their line height from the metrics when they are made, so
// the canvas's cell is measured before the first model exists.
void MeasureCanvasCell(wxWindow* frame) {
  static bool measured = false;
  if (measured) return;
  measured = true;
  dbgwin_wx::WindowApp& app = Services();
  app.MeasureOn(frame);
  auto* probe = new gui::CellCanvas(frame, dbgwin_wx::PanePalette(), dbgwin_wx::WindowFont());
  app.m_metrics = dbgwin_wx::MeasureMetrics(*probe);
  probe->Destroy();
}

// The first USER window painted takes the console over (the console buffer
// first) and hands it back to the buffer when it closes.
WindowContent MakeUserWindow(wxWindow* frame) {
  auto* window = new dbgwin_wx::UserWindow(frame, Services(), TheConsole());
  return {window, &window->View()};
}

// ---- windows that are one pane and its view
template <class View, class Pane>
WindowContent MakeSimple(wxWindow* frame, const std::string& kind, int templateId, Pane& (View::*pane)(),
                         std::function<bool(Pane&, int)> typing = {}) {
  auto view = std::make_shared<Hooked<View>>(Services(), Context());
  ModelWindow* w = NewWindow(frame, *view, kind, templateId, 0, 0, 0);
  w->Own(view);
  RefreshOnHeader(*view, w);
  Pane& p = ((*view).*pane)();
  w->AttachPane(p);
  if (typing) w->SetCharHandler([&p, typing](int ch) { return typing(p, ch); });
  view->OnCreate();
  return {w, view.get()};
}

WindowContent MakeBreak(wxWindow* frame, const std::string& kind) {
  auto view = std::make_shared<Hooked<dbgwin::CViewBrk>>(Services(), Context());
  ModelWindow* w = NewWindow(frame, *view, kind, 2900, 2, 0, 0);
  w->Own(view);
  RefreshOnHeader(*view, w);
  w->AddButton(view->m_buttonHbp, 0, 0);
  w->AddButton(view->m_buttonSbp, 0, -1);
  w->AddCombo(view->m_comboAction, 1, 0, 8);
  w->AddCombo(view->m_comboCondition, 1, -1, 8);
  w->AddCombo(view->m_comboEnable, 1, -1, 8);
  view->afterNotify = [w](int) { w->RefreshControls(); };
  w->AttachPane(view->BreakPane());
  w->SetCharHandler([v = view.get()](int ch) {
    if (ch == 0x7F) return v->BreakPane().OnDeleteKey();
    return v->BreakPane().OnChar(ch);
  });
  w->SetDeleteKey([v = view.get()] { return v->BreakPane().m_ptCursor.line < v->BreakPane().Count(); },
                  [v = view.get()] { v->BreakPane().OnDeleteKey(); });
  view->OnCreate();
  return {w, view.get()};
}

// What the trace header shows: the view's header, where the columns start
// and the strip it is drawn in.
struct TraceHeaderShown {
  std::string number;
  bool branchCared = false, pcCared = false;
  int32_t column = 0;
  wxRect strip;
  bool operator==(const TraceHeaderShown& o) const = default;
};

// The header's cells: B, PC, Code, OPC, then the cursor's entry number,
// each this many character cells wide from the pane's first column.
constexpr int kTraceHeaderCells[] = {2, 8, 11, 8, 18};
enum TraceHeaderCell { kBranchCell = 0, kPcCell = 1, kNumberCell = 4 };

// Where characters [first, last) of header cell `cell` are drawn in the
// window (the whole cell without `last`).
wxRect TraceHeaderCellRect(const TraceHeaderShown& shown, int cell, int first = 0, int last = -1) {
  const dbgwin::FontMetrics& m = Services().Metrics();
  int x = m.edgeX - shown.column * m.cellWidth;
  for (int i = 0; i < cell; ++i) x += kTraceHeaderCells[i] * m.cellWidth;
  if (last < 0) last = kTraceHeaderCells[cell];
  return wxRect(x + first * m.cellWidth, shown.strip.y, (last - first) * m.cellWidth, shown.strip.height)
      .Intersect(shown.strip);
}

// What of the header must be drawn again to show `now` where `was` shows:
// the whole strip when it moved or scrolled sideways, else the cells whose
// content changed; of the number, from its first character that changed
// (its digits are often out of sight to the right).
std::vector<wxRect> TraceHeaderChanges(const std::optional<TraceHeaderShown>& was, const TraceHeaderShown& now) {
  if (!was || was->column != now.column || was->strip != now.strip) return {now.strip};
  std::vector<wxRect> out;
  const auto add = [&](const wxRect& r) {
    if (!r.IsEmpty()) out.push_back(r);
  };
  if (was->branchCared != now.branchCared) add(TraceHeaderCellRect(now, kBranchCell));
  if (was->pcCared != now.pcCared) add(TraceHeaderCellRect(now, kPcCell));
  if (was->number != now.number) {
    const std::string& a = was->number;
    const std::string& b = now.number;
    size_t first = 0;
    while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
    // One cell more at the end: a wide glyph may reach into it.
    const int end = std::min<int>(static_cast<int>(std::max(a.size(), b.size())) + 1, kTraceHeaderCells[kNumberCell]);
    if (static_cast<int>(first) < end) add(TraceHeaderCellRect(now, kNumberCell, static_cast<int>(first), end));
  }
  return out;
}

// The trace header: the entry number and the cared-for cells.
WindowContent MakeTrace(wxWindow* frame, const std::string& kind) {
  auto view = std::make_shared<Hooked<dbgwin::CViewTrc>>(Services(), Context());
  ModelWindow* w = NewWindow(frame, *view, kind, 2700, 0, 1, 0);
  w->Own(view);
  RefreshOnHeader(*view, w);
  const auto shownNow = [w, v = view.get()] {
    const dbgwin::TraceHeader h = v->Header();
    return TraceHeaderShown{h.number, h.branchCared, h.pcCared, v->TracePane().m_ptOrigin.col,
                            wxRect(0, 0, w->GetClientSize().x, w->PaneOrigin().y)};
  };
  auto shown = std::make_shared<std::optional<TraceHeaderShown>>();
  w->SetPainter([v = view.get()](wxDC& dc) {
    const dbgwin::FontMetrics& m = Services().Metrics();
    const dbgwin::TraceHeader h = v->Header();
    const gui::Palette& palette = dbgwin_wx::PanePalette();
    // The header scrolls with the pane's columns: B, PC, Code, OPC, then
    // the cursor's entry number; a cell the mask cares about is red.
    int x = m.edgeX - v->TracePane().m_ptOrigin.col * m.cellWidth;
    const struct {
      std::string text;
      char background;
    } cells[] = {{"B", h.branchCared ? 'M' : 'S'},
                 {"PC", h.pcCared ? 'M' : 'S'},
                 {"Code", 'S'},
                 {"OPC", 'S'},
                 {h.number, 'Q'}};
    static_assert(std::size(cells) == std::size(kTraceHeaderCells));
    dc.SetTextForeground(palette[dbgwin::ColourIndex('A')]);
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (size_t i = 0; i < std::size(cells); ++i) {
      const wxString text = wxString::FromUTF8(cells[i].text);
      const wxSize size = dc.GetTextExtent(text);
      dc.SetBrush(wxBrush(palette[dbgwin::ColourIndex(cells[i].background)]));
      dc.DrawRectangle(x, 0, size.x, size.y);
      dc.DrawText(text, x, 0);
      x += kTraceHeaderCells[i] * m.cellWidth;
    }
  });
  // The header shows the cursor's entry: looked at with the pane's redraw
  // and after an event; what shows something else now than it was last
  // asked to is drawn again.
  const auto refreshHeader = [w, shown, shownNow] {
    TraceHeaderShown now = shownNow();
    if (*shown == now) return;
    for (const wxRect& r : TraceHeaderChanges(*shown, now)) w->RefreshRect(r, false);
    *shown = std::move(now);
  };
  w->SetPainterRefresh(refreshHeader);
  view->afterNotify = [refreshHeader](int) { refreshHeader(); };
  w->AttachPane(view->TracePane())->SetInvalidateHook(refreshHeader);
  w->SetCharHandler([v = view.get()](int ch) { return v->TracePane().OnChar(ch); });
  view->OnCreate();
  return {w, view.get()};
}

}  // namespace

// ---- the clipboard item
void TakeInSystemClipboard() { Services().Clipboard().Intake(); }
uint32_t ClipboardItemFormats() { return Services().ClipboardItem().m_present; }

WindowContent MakeWindowContent(wxWindow* frame, const std::string& kind) {
  MeasureCanvasCell(frame);
  TheServices().InstallDropServices();
  if (kind == "USER") return MakeUserWindow(frame);
  WindowContent made;
  using namespace dbgwin;
  if (kind == "CODE") made = MakeCode(frame, kind);
  if (kind == "BREAK") made = MakeBreak(frame, kind);
  if (kind == "REGISTER")
    made = MakeSimple<CViewReg, CTextReg>(frame, kind, 2300, &CViewReg::RegisterPane,
                                          [](CTextReg& p, int ch) { return p.OnChar(ch); });
  if (kind == "STACK") made = MakeSimple<CViewStk, CTextStk>(frame, kind, 4000, &CViewStk::StackPane);
  if (kind == "TEST") made = MakeSimple<CViewTst, CTextTst>(frame, kind, 9900, &CViewTst::TestPane);
  if (kind == "TRACE") made = MakeTrace(frame, kind);
  if (kind == "RAM") made = MakeMemory<CViewRam>(frame, kind, 2400);
  if (kind == "ROM") made = MakeMemory<CViewRom>(frame, kind, 2500);
  if (kind == "PORT") made = MakePort(frame, kind);
  if (kind == "ZEM") made = MakeWordSpace(frame, kind);
  if (kind == "WATCH") made = MakeWatch(frame, kind);
  if (kind == "CWATCH") made = MakeCWatch(frame, kind);
  if (kind == "_TRCMASK" || kind == "_TRCSEARCH") made = MakeMask(frame, kind);
  if (kind == "_HBP") made = MakeHbp(frame, kind);
  if (kind == "_SBP") made = MakeSbp(frame, kind);
  if (kind == "_WPS") made = MakeWatchForm(frame, kind);
  if (made.window != nullptr) return made;
  // Without a target there is nothing to show.
  auto* pane = new wxPanel(frame);
  pane->SetBackgroundColour(wxColour(0xFF, 0xFB, 0xF0));  // the views' background, 'S'
  return {pane, nullptr};
}

}  // namespace qorqnt
