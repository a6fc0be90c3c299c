// The trigger and trace condition forms (_TRCMASK, _TRCSEARCH, _HBP, _SBP): OK
// and CANCEL on the trigger and trace forms' last line, beside the breakpoint
// form's field; the form canvas (FormCanvas) draws the panes at their form
// line height with the boxes round the fields.
#include <memory>

#include "debugger/app/qorqnt_view_makers.h"
#include "debugger/windows/break_forms.h"
#include "debugger/windows/trace_forms.h"
#include "debugger/windows/wx/form_canvas.h"
#include "debugger/windows/wx/view_windows.h"

namespace qorqnt {

namespace {

template <class Pane>
dbgwin_wx::PaneCanvas* AttachForm(ModelWindow* w, Pane& pane) {
  auto* canvas = new dbgwin_wx::FormCanvas(w, pane, dbgwin_wx::WindowFont(),
                                           [&pane] { return pane.PaintExtra(); });
  return w->AttachPane(pane, canvas);
}

}  // namespace

WindowContent MakeMask(wxWindow* frame, const std::string& kind) {
  auto view = std::make_shared<Hooked<dbgwin::CViewMsk>>(Services(), Context());
  ModelWindow* w = NewWindow(frame, *view, kind, kind == "_TRCSEARCH" ? 5100 : 5000, 0, 0, 0);
  w->Own(view);
  RefreshOnHeader(*view, w);
  // The pane over the whole width, OK and CANCEL on the line below it.
  const int cell = Services().Metrics().cellWidth;
  w->AddLastRowButton(view->m_ok, [cell](int) { return ModelWindow::Span{5 * cell, 7 * cell}; });
  w->AddLastRowButton(view->m_cancel, [cell](int) {
    return ModelWindow::Span{14 * cell, 7 * cell};
  });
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
  // OK and CANCEL on the last line, as in the trace forms.
  const int cell = Services().Metrics().cellWidth;
  w->AddLastRowButton(view->m_ok, [cell](int) { return ModelWindow::Span{5 * cell, 7 * cell}; });
  w->AddLastRowButton(view->m_cancel, [cell](int) { return ModelWindow::Span{14 * cell, 7 * cell}; });
  AttachForm(w, view->TriggerPane());
  w->SetCharHandler([v = view.get()](int ch) { return v->TriggerPane().OnChar(ch); });
  view->OnCreate();
  return {w, view.get()};
}

WindowContent MakeSbp(wxWindow* frame, const std::string& kind) {
  auto view = std::make_shared<Hooked<dbgwin::CViewSbp>>(Services(), Context());
  ModelWindow* w = NewWindow(frame, *view, kind, 5300, 2, 0, 0);
  w->Own(view);
  // The form is its field, 20 cells on the top row, and OK and CANCEL, 10
  // cells each, on the line below.
  w->SetFirstRowAtColumns();
  w->AddFieldCombo(view->m_combo, 0, 0, 20);
  const int cell = Services().Metrics().cellWidth;
  w->AddLastRowButton(view->m_ok, [cell](int) { return ModelWindow::Span{0, 10 * cell}; });
  w->AddLastRowButton(view->m_cancel, [cell](int) { return ModelWindow::Span{10 * cell, 10 * cell}; });
  view->OnCreate();
  return {w, view.get()};
}

}  // namespace qorqnt
