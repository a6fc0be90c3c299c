#include "debugger/app/qorqnt_views.h"

#include <wx/dcclient.h>
#include <wx/textctrl.h>
#include <wx/time.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <memory>

#include "debugger/app/qorqnt_services.h"
#include "debugger/app/qorqnt_windows.h"
#include "debugger/app/word_batch_runner.h"
#include "debugger/core/app/zem_app.h"
#include "debugger/core/command/console.h"
#include "debugger/core/command/dialog_command.h"
#include "debugger/core/command/notify_codes.h"
#include "debugger/target/cio.h"
#include "debugger/windows/break_forms.h"
#include "debugger/windows/break_pane.h"
#include "debugger/windows/clipboard.h"
#include "debugger/windows/code_pane.h"
#include "debugger/windows/colour_letters.h"
#include "debugger/windows/cwatch_tree.h"
#include "debugger/windows/mem_pane.h"
#include "debugger/windows/port_pane.h"
#include "debugger/windows/reg_pane.h"
#include "debugger/windows/stack_pane.h"
#include "debugger/windows/test_pane.h"
#include "debugger/windows/trace_forms.h"
#include "debugger/windows/trace_pane.h"
#include "debugger/windows/watch_forms.h"
#include "debugger/windows/watch_pane.h"
#include "debugger/windows/word_batch.h"
#include "debugger/windows/word_pane.h"
#include "debugger/windows/wx/form_canvas.h"
#include "debugger/windows/wx/view_windows.h"
#include "gui/app_shell.h"
#include "gui/virtual_list.h"

namespace qorqnt {

namespace {

dbgwin_wx::WindowApp& Services() {
  static dbgwin_wx::WindowApp app;
  // The panes that follow a running target (RAM, PORT, WATCH) ask this at
  // every idle call.
  static const bool running = [] {
    app.m_targetRunning = [] {
      CZemApp* zem = TheZemApp();
      return zem != nullptr && zem->m_pIo && !zem->m_pIo->ReadRunState().Stopped();
    };
    return true;
  }();
  (void)running;
  return app;
}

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

// A view model whose header redraws, events and idle calls the window
// hears of as well.
template <class View>
class Hooked : public View {
 public:
  using View::View;
  void RedrawHeader(int part) override {
    View::RedrawHeader(part);
    if (onHeader) onHeader();
  }
  void OnNotify(int code, intptr_t lParam) override {
    View::OnNotify(code, lParam);
    if (afterNotify) afterNotify(code);
  }
  int OnIdle(int count) override {
    const int more = View::OnIdle(count);
    if (afterIdle) afterIdle();
    return more;
  }
  int OnCommand(CDialogCommand& command) override {
    if (beforeCommand) beforeCommand();
    const int taken = View::OnCommand(command);
    if (taken != 0 && afterCommand) afterCommand();
    return taken;
  }
  std::function<void()> onHeader;
  std::function<void(int)> afterNotify;
  std::function<void()> afterIdle;
  std::function<void()> beforeCommand;
  // After a command the view took (its window shows it at once, active or not).
  std::function<void()> afterCommand;
};

template <class View>
void RefreshOnHeader(Hooked<View>& view, ModelWindow* window) {
  view.onHeader = [window] { window->RefreshHeader(); };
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

// ---- CODE: the gutter left of the pane with the PC circle and the
// breakpoint triangles, the mode combo, MIX and the search field.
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

WindowContent MakeCode(wxWindow* frame, const std::string& kind) {
  auto view = std::make_shared<Hooked<dbgwin::CViewCod>>(Services(), Context());
  ModelWindow* w = NewWindow(frame, *view, kind, 2200, 1, 0, kGutterCells);
  w->Own(view);
  // The mode combo's model stays the same object when a load refills its list.
  w->AddCombo(*view->m_comboModule, 0, 0, 22);
  w->AddCheck(view->m_checkMix, 0, -1);
  w->AddCombo(view->m_comboSearch, 0, -1, 20);
  w->SetHeader([v = view.get()] { return std::vector<dbgwin::HeaderText>{{0, -1, v->HeaderText()}}; });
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
    w->RefreshRect(wxRect(0, origin.y, origin.x, std::max(w->GetClientSize().y - origin.y, 0)), false);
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
    const wxPoint p = e.GetPosition().y < w->PaneOrigin().y ? wxPoint(e.GetPosition().x, 0) : toModel(e.GetPosition());
    v->OnGutterDblClk(p.x, p.y);
  });
  w->SetCharHandler([v = view.get()](int ch) { return v->CodePane().OnChar(ch); });
  view->OnCreate();
  // A window opened on a stopped target shows where it stopped.
  if (CZemApp* app = TheZemApp(); app != nullptr && app->m_pIo && app->m_pIo->ReadRunState().Stopped()) {
    uint32_t pc = 0;
    if (app->m_pIo->ReadPc(pc)) view->OnNotify(ZN_STOPPED, static_cast<intptr_t>(pc));
  }
  return {w, view.get()};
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

// The trace header: the entry number and the cared-for cells.
WindowContent MakeTrace(wxWindow* frame, const std::string& kind) {
  auto view = std::make_shared<Hooked<dbgwin::CViewTrc>>(Services(), Context());
  ModelWindow* w = NewWindow(frame, *view, kind, 2700, 0, 1, 0);
  w->Own(view);
  RefreshOnHeader(*view, w);
  w->SetPainter([v = view.get()](wxDC& dc) {
    const dbgwin::FontMetrics& m = Services().Metrics();
    const dbgwin::TraceHeader h = v->Header();
    const gui::Palette& palette = dbgwin_wx::PanePalette();
    // The header scrolls with the pane's columns: B, PC, Code, OPC, then
    // the cursor's entry number; a cell the mask cares about is red.
    int x = m.edgeX - v->TracePane().m_ptOrigin.col * m.cellWidth;
    const struct {
      std::string text;
      int cells;
      char background;
    } cells[] = {{"B", 2, h.branchCared ? 'M' : 'S'},
                 {"PC", 8, h.pcCared ? 'M' : 'S'},
                 {"Code", 11, 'S'},
                 {"OPC", 8, 'S'},
                 {h.number, 18, 'Q'}};
    dc.SetTextForeground(palette[dbgwin::ColourIndex('A')]);
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (const auto& c : cells) {
      const wxString text = wxString::FromUTF8(c.text);
      const wxSize size = dc.GetTextExtent(text);
      dc.SetBrush(wxBrush(palette[dbgwin::ColourIndex(c.background)]));
      dc.DrawRectangle(x, 0, size.x, size.y);
      dc.DrawText(text, x, 0);
      x += c.cells * m.cellWidth;
    }
  });
  // The header shows the cursor's entry: drawn again with the pane and
  // after an event.
  const auto refreshHeader = [w] { w->RefreshRect(wxRect(0, 0, w->GetClientSize().x, w->PaneOrigin().y), false); };
  view->afterNotify = [refreshHeader](int) { refreshHeader(); };
  w->AttachPane(view->TracePane())->SetInvalidateHook(refreshHeader);
  w->SetCharHandler([v = view.get()](int ch) { return v->TracePane().OnChar(ch); });
  view->OnCreate();
  return {w, view.get()};
}

// ---- the forms: OK and CANCEL beside their fields; the form canvas draws
// the panes at their form line height with the boxes round the fields.
template <class Pane>
dbgwin_wx::PaneCanvas* AttachForm(ModelWindow* w, Pane& pane) {
  auto* canvas = new dbgwin_wx::FormCanvas(w, pane, dbgwin_wx::WindowFont(), [&pane] { return pane.PaintExtra(); });
  return w->AttachPane(pane, canvas);
}

WindowContent MakeMask(wxWindow* frame, const std::string& kind) {
  auto view = std::make_shared<Hooked<dbgwin::CViewMsk>>(Services(), Context());
  ModelWindow* w = NewWindow(frame, *view, kind, kind == "_TRCSEARCH" ? 5100 : 5000, 0, 0, 0);
  w->Own(view);
  RefreshOnHeader(*view, w);
  // The pane over the whole width, OK and CANCEL on the line below it.
  const int cell = Services().Metrics().cellWidth;
  w->AddLastRowButton(view->m_ok, [cell](int) { return ModelWindow::Span{5 * cell, 7 * cell}; });
  w->AddLastRowButton(view->m_cancel, [cell](int) { return ModelWindow::Span{14 * cell, 7 * cell}; });
  AttachForm(w, view->MaskPane());
  w->SetCharHandler([v = view.get()](int ch) { return v->MaskPane().OnChar(ch); });
  view->OnCreate(kind);
  return {w, view.get()};
}

WindowContent MakeHbp(wxWindow* frame, const std::string& kind) {
  auto view = std::make_shared<Hooked<dbgwin::CViewHbp>>(Services(), Context());
  ModelWindow* w = NewWindow(frame, *view, kind, 5200, 1, 0, 0);
  w->Own(view);
  RefreshOnHeader(*view, w);
  w->SetHeader([v = view.get()] { return v->BuildLabels(); });
  w->AddCombo(view->m_combo, 0, 11, 4);
  w->AddButton(view->m_ok, 0, -1);
  w->AddButton(view->m_cancel, 0, -1);
  AttachForm(w, view->TriggerPane());
  w->SetCharHandler([v = view.get()](int ch) { return v->TriggerPane().OnChar(ch); });
  view->OnCreate();
  return {w, view.get()};
}

WindowContent MakeSbp(wxWindow* frame, const std::string& kind) {
  auto view = std::make_shared<Hooked<dbgwin::CViewSbp>>(Services(), Context());
  ModelWindow* w = NewWindow(frame, *view, kind, 5300, 2, 0, 0);
  w->Own(view);
  w->AddCombo(view->m_combo, 0, 0, 24);
  w->AddButton(view->m_ok, 1, 0);
  w->AddButton(view->m_cancel, 1, -1);
  view->OnCreate();
  // The form is its field and its buttons.
  const dbgwin::FontMetrics& m = Services().Metrics();
  w->SetMaxClientSize(w->ControlsEnd(0) + m.cellWidth, 2 * m.formLineHeight + m.edgeY);
  return {w, view.get()};
}

// ---- RAM, ROM, PORT and the word space: header texts around the pane.
template <class View>
WindowContent MakeMemory(wxWindow* frame, const std::string& kind, int templateId) {
  CIo* io = Context().io;
  if (io == nullptr) return {};
  auto view = std::make_shared<Hooked<View>>(Services(), *io);
  ModelWindow* w = NewWindow(frame, *view, kind, templateId, 1, 1, 8);
  w->Own(view);
  RefreshOnHeader(*view, w);
  w->AddButton(view->AllButton(), 0, 0);
  w->AddCombo(view->ModeSelector(), 0, 18, 8);
  // The access-flag selector beside its label, disabled: nothing sets the mode.
  if (dbgwin::CComboChoice* access = view->AccessSelector()) w->AddCombo(*access, 0, 37, 9)->Disable();
  w->SetHeader([v = view.get()] { return v->BuildHeader(); });
  dbgwin_wx::PaneCanvas* canvas = w->AttachPane(view->TextPane());
  // The address column follows the pane's lines: asked for with the pane's
  // own redraw, where its addresses changed.
  canvas->SetInvalidateHook([w] { w->RefreshHeader(); });
  w->SetCharHandler([v = view.get()](int ch) {
    if (ch == 0x7F) return false;
    return ch < 0x100 && v->TextPane().OnChar(static_cast<uint8_t>(ch));
  });
  view->OnCreate(canvas);
  return {w, view.get()};
}

WindowContent MakePort(wxWindow* frame, const std::string& kind) {
  CIo* io = Context().io;
  if (io == nullptr) return {};
  auto view = std::make_shared<Hooked<dbgwin::CViewPot>>(Services(), *io);
  ModelWindow* w = NewWindow(frame, *view, kind, 2600, 1, 1, 0);
  w->Own(view);
  RefreshOnHeader(*view, w);
  w->AddCombo(view->AccessSelector(), 0, 10, 9)->Disable();
  w->SetHeader([v = view.get()] { return v->BuildHeader(); });
  dbgwin_wx::PaneCanvas* canvas = w->AttachPane(view->TextPane());
  w->SetCharHandler([v = view.get()](int ch) { return ch < 0x80 && v->TextPane().OnChar(static_cast<uint8_t>(ch)); });
  view->OnCreate(canvas);
  return {w, view.get()};
}

// The word-space window with its words (RUN and the #-words) over the
// application's batch runner; the runner and the words live as long as
// the window.
struct WordSpaceModels {
  WordSpaceModels(dbgwin_wx::WindowApp& app, CIo& io, CBatch& batch)
      : view(app, io), runner(batch), words(io, runner, &view) {
    view.AttachWordBatch(&words);
  }
  ~WordSpaceModels() { view.AttachWordBatch(nullptr); }
  Hooked<dbgwin::CViewZem> view;
  debugger_front::BatchWordRunner runner;
  dbgwin::CWordBatch words;
};

WindowContent MakeWordSpace(wxWindow* frame, const std::string& kind) {
  CIo* io = Context().io;
  CZemApp* app = TheZemApp();
  if (io == nullptr || app == nullptr || !app->m_pBatch) return {};
  auto models = std::make_shared<WordSpaceModels>(Services(), *io, *app->m_pBatch);
  Hooked<dbgwin::CViewZem>* view = &models->view;
  ModelWindow* w = NewWindow(frame, *view, kind, 2100, 1, 1, 8);
  w->Own(models);
  RefreshOnHeader(*view, w);
  w->AddCombo(view->BankSelector(), 0, 0, 4);
  // The model's row 0 is the word header, then one row a line.
  w->SetHeader([v = view] {
    std::vector<dbgwin::HeaderText> out = v->BuildHeader();
    for (dbgwin::HeaderText& h : out) ++h.row;
    return out;
  });
  dbgwin_wx::PaneCanvas* canvas = w->AttachPane(view->TextPane());
  // The address column follows the pane's lines: asked for with the pane's
  // own redraw, where its addresses changed.
  canvas->SetInvalidateHook([w] { w->RefreshHeader(); });
  w->SetCharHandler([v = view](int ch) { return ch < 0x80 && v->TextPane().OnChar(static_cast<uint8_t>(ch)); });
  view->OnCreate(canvas);
  return {w, view};
}

// ---- WATCH and its new-watch-point form
WindowContent MakeWatch(wxWindow* frame, const std::string& kind) {
  CIo* io = Context().io;
  if (io == nullptr) return {};
  auto view = std::make_shared<Hooked<dbgwin::CViewWch>>(Services(), *io, TheServices().WatchProgram());
  ModelWindow* w = NewWindow(frame, *view, kind, 3000, 1, 0, 0);
  w->Own(view);
  RefreshOnHeader(*view, w);
  w->AddButton(view->NewButton(), 0, 0);
  dbgwin_wx::PaneCanvas* canvas = w->AttachPane(view->TextPane());
  w->SetCharHandler([v = view.get()](int ch) {
    if (ch == 0x7F) return v->TextPane().OnDeleteKey();
    return ch < 0x80 && v->TextPane().OnChar(static_cast<uint8_t>(ch));
  });
  w->SetDeleteKey([v = view.get()] { return v->TextPane().m_ptCursor.line < v->Table().count; },
                  [v = view.get()] { v->TextPane().OnDeleteKey(); });
  view->OnCreate(canvas);
  return {w, view.get()};
}

WindowContent MakeWatchForm(wxWindow* frame, const std::string& kind) {
  auto view = std::make_shared<Hooked<dbgwin::CViewWps>>(Services(), TheServices().WatchProgram());
  ModelWindow* w = NewWindow(frame, *view, kind, 5400, 5, 0, 0);
  w->SetLabelsInControlRows();
  w->Own(view);
  w->AddCombo(view->m_comboPattern, 0, 11, 18);
  w->AddCombo(view->m_comboType, 1, 11, 10);
  w->AddCombo(view->m_comboDisplay, 2, 11, 10);
  w->AddCombo(view->m_comboLength, 3, 11, 6);
  w->AddCombo(view->m_comboOffset, 4, 11, 6);
  // The list below the fields, OK and CANCEL halving the line below it.
  w->AddLastRowButton(view->m_ok, [](int width) { return ModelWindow::Span{0, width / 2}; });
  w->AddLastRowButton(view->m_cancel, [](int width) { return ModelWindow::Span{width / 2, width / 2}; });
  w->SetHeader([v = view.get()] { return v->BuildLabels(); });
  // The symbol list asks for the texts of the rows it shows only, so a
  // program's 100,000 symbols list as fast as ten.
  auto* list = new gui::VirtualList(w, dbgwin::CListWps::kId, [v = view.get()](long row) {
    const std::vector<std::string>& items = v->m_list.m_items;
    return row >= 0 && static_cast<size_t>(row) < items.size()
               ? wxString::FromUTF8(dbgwin::AnsiToUtf8(items[static_cast<size_t>(row)]))
               : wxString();
  });
  list->SetFont(dbgwin_wx::WindowFont());
  w->AttachContent(list);
  // The list shows the model's symbols and the model's selection (WP MODIFY
  // selects one in a list whose texts stay the same); each is gone through
  // only when it changed.
  struct Shown {
    uint32_t version = ~0u;
    std::vector<bool> selection;
  };
  auto shown = std::make_shared<Shown>();
  view->afterIdle = [list, shown, v = view.get()] {
    if (shown->version != v->m_list.m_nVersion) {
      // The list's own events while it changes find it not yet shown.
      list->SetRowCount(static_cast<long>(v->m_list.m_items.size()));
      shown->version = v->m_list.m_nVersion;
      shown->selection.assign(v->m_list.m_items.size(), false);
    }
    if (shown->selection == v->m_list.m_selected) return;
    shown->selection = v->m_list.m_selected;
    for (size_t i = 0; i < shown->selection.size(); ++i) {
      const long row = static_cast<long>(i);
      if (shown->selection[i] != list->IsRowSelected(row)) list->SelectRow(row, shown->selection[i]);
    }
  };
  // The pattern field's edits and picks refill the list at the next idle tick.
  w->Bind(wxEVT_BUTTON, [v = view.get()](wxCommandEvent&) { v->OnPatternChanged(); }, view->m_comboPattern.Id());
  // The list's choice goes to the model as it changes and before a word
  // (OK) acts on it: a Shift range reports only its last row, so the whole
  // choice is read.
  const auto takeChoice = [list, shown, v = view.get()] {
    if (shown->version != v->m_list.m_nVersion) return;
    for (size_t i = 0; i < v->m_list.m_selected.size(); ++i) v->m_list.m_selected[i] = list->IsRowSelected(static_cast<long>(i));
    shown->selection = v->m_list.m_selected;
  };
  list->Bind(wxEVT_LIST_ITEM_SELECTED, [takeChoice](wxListEvent&) { takeChoice(); });
  list->Bind(wxEVT_LIST_ITEM_DESELECTED, [takeChoice](wxListEvent&) { takeChoice(); });
  view->beforeCommand = takeChoice;
  list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [takeChoice, v = view.get()](wxListEvent&) {
    takeChoice();
    v->OnListDoubleClick();
  });
  view->m_closeFrame = [v = view.get()] { TheServices().CloseFrame(v); };
  view->OnCreate();
  view->afterIdle();
  return {w, view.get()};
}

// ---- C-watch: our split-column tree on a canvas of its own.
class TreeCanvas : public wxWindow {
 public:
  TreeCanvas(wxWindow* parent, dbgwin::CTreeWch& tree)
      : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
        m_tree(tree) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(dbgwin_wx::WindowFont());
    m_edit = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    m_edit->SetFont(dbgwin_wx::WindowFont());
    m_edit->Hide();
    m_edit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
      Edit().text = dbgwin::Utf8ToAnsi(m_edit->GetValue().utf8_string());
      m_tree.OnEditEnter();
      Sync();
    });
    m_edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      e.Skip();
      CallAfter([this] {
        // Focus that came back meanwhile keeps the edit.
        if (FindFocus() == m_edit) return;
        m_tree.OnEditKillFocus();
        Sync();
      });
    });
    Bind(wxEVT_PAINT, &TreeCanvas::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      e.Skip();
      m_tree.SetClientSize(GetClientSize().x, GetClientSize().y);
      Refresh(false);
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      // A press on an item hands it to the frame's drag, which holds the
      // mouse until the release, so the toolkit never pairs two presses
      // into a double click here: the second press of a quick pair is one.
      const wxLongLong now = wxGetLocalTimeMillis();
      const wxPoint p = e.GetPosition();
      if (now - m_lastPress < kDoubleClickMs && std::abs(p.x - m_lastPoint.x) <= 4 &&
          std::abs(p.y - m_lastPoint.y) <= 4) {
        m_lastPress = 0;
        m_tree.OnLButtonDblClk(p.x, p.y, e.ShiftDown(), e.ControlDown());
        Sync();
        return;
      }
      m_lastPress = now;
      m_lastPoint = p;
      SetFocus();
      // Right of the split bar a press only selects: the value column is
      // where a double click edits, and a drag there would hold the mouse
      // between the two presses.
      if (p.x > m_tree.m_nOrigin + m_tree.m_nSplitPos + 2 && !m_tree.InSplitZone(p.x)) {
        m_tree.HideEdits();
        const int item = m_tree.ItemFromPoint(p.x, p.y);
        if (item >= 0) m_tree.Select(item);
        m_tree.m_bHasFocus = true;
        Sync();
        return;
      }
      m_tree.OnLButtonDown(e.GetX(), e.GetY());
      if (m_tree.m_bDragging) CaptureMouse();
      Sync();
    });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
      SetCursor(m_tree.InSplitZone(e.GetX()) || m_tree.m_bDragging ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
      if (e.Dragging()) {
        m_tree.OnMouseMove(e.GetX(), e.GetY());
        Sync();
      }
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
      if (HasCapture()) ReleaseMouse();
      m_tree.OnLButtonUp(e.GetX(), e.GetY(), GetClientRect().Contains(e.GetPosition()));
      Sync();
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
      if (m_lastPress == 0) return;  // the pair was taken at its second press
      m_lastPress = 0;
      m_tree.OnLButtonDblClk(e.GetX(), e.GetY(), e.ShiftDown(), e.ControlDown());
      Sync();
    });
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
      m_tree.OnRButtonDown(e.GetX(), e.GetY());
      Sync();
      e.Skip();  // the window's context menu follows
    });
    // A repaint closes an open in-place edit (the model's rule for a
    // changed tree), so the focus moving into the edit repaints nothing.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
      e.Skip();
      m_tree.m_bHasFocus = true;
      if (!m_edit->IsShown()) Refresh(false);
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      e.Skip();
      m_tree.m_bHasFocus = false;
      if (!m_edit->IsShown()) Refresh(false);
    });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
      switch (e.GetKeyCode()) {
        case WXK_RETURN: case WXK_NUMPAD_ENTER: m_tree.OnKey(dbgwin::CTreeWch::Key::Enter); break;
        case WXK_INSERT: m_tree.OnKey(dbgwin::CTreeWch::Key::Insert); break;
        case WXK_DELETE: m_tree.OnKey(dbgwin::CTreeWch::Key::Delete); break;
        default: e.Skip(); return;
      }
      Sync();
    });
  }
  // After the model changed: repaint and show the in-place edit it asks for.
  void Sync() {
    dbgwin::InPlaceEdit* edit = m_tree.m_valueEdit.shown ? &m_tree.m_valueEdit
                                : m_tree.m_aliasEdit.shown ? &m_tree.m_aliasEdit : nullptr;
    if (edit != nullptr) {
      const dbgwin::TreeRect& r = edit->rect;
      // Over the rectangle the model gives: one row high.
      m_edit->SetSize(r.left, r.top, std::max(r.right - r.left, 40), r.bottom - r.top);
      if (!m_edit->IsShown()) {
        m_edit->ChangeValue(wxString::FromUTF8(dbgwin::AnsiToUtf8(edit->text)));
        m_edit->Show();
        m_edit->SetFocus();
        // No selection: the caret at the text's end, in view.
        m_edit->SetInsertionPointEnd();
        m_edit->ShowPosition(m_edit->GetLastPosition());
        // The tree under the new edit is laid out now, while the model is
        // editing: the idle call that ends its editing flag comes before
        // the toolkit paints, and a plan built then would close the edit.
        m_plan = m_tree.BuildPaint();
        m_bPlanned = true;
        m_tree.m_nInvalidations = m_tree.m_nErasures = 0;
        Refresh(false);
        return;
      }
    } else if (m_edit->IsShown()) {
      m_edit->Hide();
    }
    // What the model did is drawn from a fresh plan.
    ++m_tree.m_nInvalidations;
    Refresh(false);
  }
  void OnIdleRefresh() {
    if (m_tree.m_nInvalidations != 0 || m_tree.m_nErasures != 0) Refresh(false);
  }

 private:
  dbgwin::InPlaceEdit& Edit() { return m_tree.m_valueEdit.shown ? m_tree.m_valueEdit : m_tree.m_aliasEdit; }

  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const gui::Palette& palette = dbgwin_wx::PanePalette();
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(palette[dbgwin::kViewBackground]));
    dc.Clear();
    dc.SetFont(dbgwin_wx::WindowFont());
    // A paint the toolkit asks for by itself (the edit shown over the tree,
    // an exposed corner) draws the last rows again: asking the model would
    // close its open edit, which only a change of the tree should do.
    const bool modelAsked = m_tree.m_nInvalidations != 0 || m_tree.m_nErasures != 0;
    if (!m_edit->IsShown() || modelAsked || !m_bPlanned) {
      m_plan = m_tree.BuildPaint();
      m_bPlanned = true;
      m_tree.m_nInvalidations = m_tree.m_nErasures = 0;
      if (m_edit->IsShown() && !m_tree.m_valueEdit.shown && !m_tree.m_aliasEdit.shown) CallAfter([this] { Sync(); });
    }
    const dbgwin::TreePaintPlan& plan = m_plan;
    const wxColour text = palette[dbgwin::ColourIndex('A')];
    const wxPen dotted(wxColour(0x80, 0x80, 0x80), 1, wxPENSTYLE_DOT);
    for (const dbgwin::TreePaintRow& r : plan.rows) {
      const int mid = (r.text.top + r.text.bottom) / 2;
      // Lines to the parent and the siblings below.
      dc.SetPen(dotted);
      const int indent = m_tree.m_nIndent;
      const int x = plan.origin + r.level * indent + indent / 2;
      if (r.level > 0 || r.hasNextSibling) {
        dc.DrawLine(x, r.text.top, x, r.hasNextSibling ? r.text.bottom : mid);
        dc.DrawLine(x, mid, x + indent / 2, mid);
      }
      for (size_t l = 0; l < r.ancestorHasNext.size(); ++l) {
        if (!r.ancestorHasNext[l]) continue;
        const int ax = plan.origin + static_cast<int>(l + 1) * indent + indent / 2;
        dc.DrawLine(ax, r.text.top, ax, r.text.bottom);
      }
      if (r.boxHalf > 0) {
        dc.SetPen(wxPen(wxColour(0x80, 0x80, 0x80)));
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(r.boxX - r.boxHalf, r.boxY - r.boxHalf, 2 * r.boxHalf + 1, 2 * r.boxHalf + 1);
        dc.SetPen(wxPen(text));
        dc.DrawLine(r.boxX - r.boxHalf + 2, r.boxY, r.boxX + r.boxHalf - 1, r.boxY);
        if (!r.expanded) dc.DrawLine(r.boxX, r.boxY - r.boxHalf + 2, r.boxX, r.boxY + r.boxHalf - 1);
      }
      const wxString name = wxString::FromUTF8(dbgwin::AnsiToUtf8(r.name));
      // The name column ends 2 pixels left of the split bar.
      const int nameEnd = std::max(plan.splitX - 2, 0);
      if (r.selected) {
        // The bar is as wide as the name shown (an alias may be shorter
        // or longer than the variable's identifier), cut at the column's end.
        const int right = std::min(r.text.left + dc.GetTextExtent(name).x + 4, nameEnd);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(m_tree.m_bHasFocus ? wxColour(0x00, 0x00, 0x80) : wxColour(0xC0, 0xC0, 0xC0)));
        if (right > r.text.left) dc.DrawRectangle(r.text.left, r.text.top, right - r.text.left, r.text.bottom - r.text.top);
        dc.SetTextForeground(m_tree.m_bHasFocus ? *wxWHITE : text);
      } else {
        dc.SetTextForeground(text);
      }
      dc.SetClippingRegion(wxRect(0, r.text.top, nameEnd, r.text.bottom - r.text.top));
      dc.DrawText(name, r.text.left + 2, r.text.top + 1);
      dc.DestroyClippingRegion();
      dc.SetTextForeground(text);
      dc.DrawText(wxString::FromUTF8(dbgwin::AnsiToUtf8(r.value)), plan.valueLeft, r.text.top + 1);
    }
    dc.SetPen(wxPen(wxColour(0x80, 0x80, 0x80)));
    dc.DrawLine(plan.splitX, 0, plan.splitX, size.y);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(plan.splitX + 1, 0, plan.splitX + 1, size.y);
  }

  static constexpr int kDoubleClickMs = 500;
  dbgwin::CTreeWch& m_tree;
  wxTextCtrl* m_edit;
  wxLongLong m_lastPress = 0;
  wxPoint m_lastPoint;
  dbgwin::TreePaintPlan m_plan;
  bool m_bPlanned = false;
};

WindowContent MakeCWatch(wxWindow* frame, const std::string& kind) {
  auto view = std::make_shared<Hooked<dbgwin::CViewCwh>>(Services(), TheServices().CWatchProgram());
  ModelWindow* w = NewWindow(frame, *view, kind, 4100, 1, 0, 0);
  w->Own(view);
  w->AddCheck(view->m_checkStatic, 0, 0);
  w->AddCheck(view->m_checkAuto, 0, 13);
  w->AddCheck(view->m_checkHex, 0, 26);
  auto* tree = new TreeCanvas(w, view->Tree());
  w->AttachContent(tree);
  view->afterIdle = [tree] { tree->OnIdleRefresh(); };
  // A CWP word shows at once, active window or not, and an alias edit it
  // opens shows before the next idle call could close it.
  view->afterCommand = [tree] { tree->Sync(); };
  // Delete clears the selected watch entry, as the tree's own key does.
  w->SetDeleteKey(
      [v = view.get()] {
        std::string id;
        int index = 0;
        return v->Tree().GetSelection(id, index) == 2;
      },
      [v = view.get(), tree] {
        v->Tree().OnKey(dbgwin::CTreeWch::Key::Delete);
        tree->Sync();
      });
  view->afterNotify = [w, tree](int) {
    w->RefreshControls();
    tree->Sync();
  };
  // The tree starts from the program already loaded.
  view->OnNotify(ZN_PROGRAM_LOADED, 4);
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
