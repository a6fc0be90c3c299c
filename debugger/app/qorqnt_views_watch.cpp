// WATCH and its new-watch-point form, whose symbol list the wheel scrolls by
// rows, down to its last symbol.
#include <wx/listctrl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "debugger/app/qorqnt_services.h"
#include "debugger/app/qorqnt_view_makers.h"
#include "debugger/target/cio.h"
#include "debugger/windows/clipboard.h"
#include "debugger/windows/watch_forms.h"
#include "debugger/windows/watch_pane.h"
#include "debugger/windows/wx/view_windows.h"
#include "gui/virtual_list.h"
#include "platform/text.h"

namespace qorqnt {

WindowContent MakeWatch(wxWindow* frame, const std::string& kind) {
  CIo* io = Context().io;
  if (io == nullptr) return {};
  auto view =
      std::make_shared<Hooked<dbgwin::CViewWch>>(Services(), *io, TheServices().WatchProgram());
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
  // The five fields one a row, each over cells 11 to 22 beside its label.
  w->AddFieldCombo(view->m_comboPattern, 0, 11, 22);
  w->AddFieldCombo(view->m_comboType, 1, 11, 22);
  w->AddFieldCombo(view->m_comboDisplay, 2, 11, 22);
  w->AddFieldCombo(view->m_comboLength, 3, 11, 22);
  w->AddFieldCombo(view->m_comboOffset, 4, 11, 22);
  // The list below the fields, OK and CANCEL halving the line below it.
  w->AddLastRowButton(view->m_ok, [](int width) { return ModelWindow::Span{0, width / 2}; });
  w->AddLastRowButton(view->m_cancel, [](int width) {
    return ModelWindow::Span{width / 2, width / 2};
  });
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
      if (shown->selection[i] != list->IsRowSelected(row))
        list->SelectRow(row, shown->selection[i]);
    }
  };
  // The pattern field's edits and picks refill the list at the next idle tick.
  w->Bind(
      wxEVT_BUTTON, [v = view.get()](wxCommandEvent&) { v->OnPatternChanged(); },
      view->m_comboPattern.Id());
  // The list's choice goes to the model as it changes and before a word
  // (OK) acts on it: a Shift range reports only its last row, so the whole
  // choice is read.
  const auto takeChoice = [list, shown, v = view.get()] {
    if (shown->version != v->m_list.m_nVersion) return;
    for (size_t i = 0; i < v->m_list.m_selected.size(); ++i)
      v->m_list.m_selected[i] = list->IsRowSelected(static_cast<long>(i));
    shown->selection = v->m_list.m_selected;
  };
  list->Bind(wxEVT_LIST_ITEM_SELECTED, [takeChoice](wxListEvent&) { takeChoice(); });
  list->Bind(wxEVT_LIST_ITEM_DESELECTED, [takeChoice](wxListEvent&) { takeChoice(); });
  // Only the word that acts on the choice reads it: every line is offered to
  // the topmost view first, the form's own "@wp" lines too, and reading a
  // 100,000-row list for each of them froze the send.
  view->beforeCommand = [takeChoice](const CDialogCommand& command) {
    if (command.TokenCount() > 0 && platform::EqualsNoCase(command.m_astrTokens[0], "OK")) takeChoice();
  };
  list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [takeChoice, v = view.get()](wxListEvent&) {
    takeChoice();
    v->OnListDoubleClick();
  });
  view->m_closeFrame = [v = view.get()] { TheServices().CloseFrame(v); };
  view->OnCreate();
  view->afterIdle();
  return {w, view.get()};
}

}  // namespace qorqnt
