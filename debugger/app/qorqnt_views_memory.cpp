// RAM, ROM, PORT and the word space: header texts around the pane. RAM and
// PORT show their access-flag selectors disabled beside their "Access" labels;
// the word space (ZEM) keeps its CWordBatch, which takes RUN and the #-words.
#include <memory>
#include <vector>

#include "debugger/app/qorqnt_view_makers.h"
#include "debugger/app/word_batch_runner.h"
#include "debugger/session/zem_app.h"
#include "debugger/target/cio.h"
#include "debugger/windows/mem_pane.h"
#include "debugger/windows/port_pane.h"
#include "debugger/windows/word_batch.h"
#include "debugger/windows/word_pane.h"
#include "debugger/windows/wx/view_windows.h"

namespace qorqnt {

template <class View>
WindowContent MakeMemory(wxWindow* frame, const std::string& kind, int templateId) {
  CIo* io = Context().io;
  if (io == nullptr) return {};
  auto view = std::make_shared<Hooked<View>>(Services(), *io);
  ModelWindow* w = NewWindow(frame, *view, kind, templateId, 1, 1, dbgwin::CViewMem::kAddressColumnCells);
  w->Own(view);
  RefreshOnHeader(*view, w);
  w->AddButton(view->AllButton(), 0, 0);
  w->AddCombo(view->ModeSelector(), 0, 18, 8);
  // The access-flag selector beside its label, disabled: nothing sets the mode.
  if (dbgwin::CComboChoice* access = view->AccessSelector())
    w->AddCombo(*access, 0, 37, 9)->Disable();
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

// The two memory kinds MakeWindowContent makes.
template WindowContent MakeMemory<dbgwin::CViewRam>(wxWindow*, const std::string&, int);
template WindowContent MakeMemory<dbgwin::CViewRom>(wxWindow*, const std::string&, int);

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
  // The header's columns follow the pane's sideways scroll: asked for with
  // the pane's own redraw.
  canvas->SetInvalidateHook([w] { w->RefreshHeader(); });
  w->SetCharHandler([v = view.get()](int ch) {
    return ch < 0x80 && v->TextPane().OnChar(static_cast<uint8_t>(ch));
  });
  view->OnCreate(canvas);
  return {w, view.get()};
}

namespace {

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

}  // namespace

WindowContent MakeWordSpace(wxWindow* frame, const std::string& kind) {
  CIo* io = Context().io;
  CZemApp* app = TheZemApp();
  if (io == nullptr || app == nullptr || !app->m_pBatch) return {};
  auto models = std::make_shared<WordSpaceModels>(Services(), *io, *app->m_pBatch);
  Hooked<dbgwin::CViewZem>* view = &models->view;
  // The word header shares the control row with the bank selector, which
  // keeps to the cells left of the pane; the pane starts below that row.
  ModelWindow* w = NewWindow(frame, *view, kind, 2100, 1, 0, 8);
  w->Own(models);
  RefreshOnHeader(*view, w);
  w->AddCombo(view->BankSelector(), 0, 0, 4);
  w->SetColumnHeaderInControlRow();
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
  w->SetCharHandler(
      [v = view](int ch) { return ch < 0x80 && v->TextPane().OnChar(static_cast<uint8_t>(ch)); });
  view->OnCreate(canvas);
  return {w, view};
}

}  // namespace qorqnt
