/*
 * Shows two modal dialogs and hands back the user's choice, or nothing when cancelled. In the chip
 * dialog the controls hold no state that counts: a choice goes to the model, and the controls are
 * then filled again from the model's lists. In the area dialog a grid window turns mouse drags
 * into a cell rectangle and reports each change through a callback that rewrites the label. Both
 * are built on the stack, and their results are read after the modal loop ends but before they are
 * destroyed.
 */
#include "glyph/app/glf_dialogs.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "gui/common_dialogs.h"
#include "gui/gtk_stacking.h"
#include "gui/menu_builder.h"
#include "gui/string_tables.h"

namespace glyph {

namespace {

bool Japanese() { return gui::CurrentLanguage() == gui::Language::kJapanese; }
wxString Text(const char* english, const char* japanese) { return gui::ToWx(Japanese() ? japanese : english); }

// Forwards list choices to m_model and redraws from it. The comment is the exception: its text
// stays in the control until OK is pressed.
class ChipDialog : public wxDialog {
 public:
  // The controls must all exist before the first Fill, which writes to nearly every one of them.
  ChipDialog(wxWindow* parent, const chipdb::CChipDatabase& db, const ChipDialogSetup& setup)
      : wxDialog(parent, wxID_ANY, "CPU Type"), m_db(db), m_model(db, setup) {
    SetName("CPU Type");
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(0, 1);
    grid->AddGrowableCol(1, 2);
    m_groups = new wxListBox(this, 1001, wxDefaultPosition, wxSize(160, 120));
    m_chips = new wxListBox(this, 1002, wxDefaultPosition, wxSize(220, 120));
    m_group_text = new wxStaticText(this, 1003, "", wxDefaultPosition, wxSize(160, 60), wxST_NO_AUTORESIZE);
    m_chip_text = new wxStaticText(this, 1004, "", wxDefaultPosition, wxSize(220, 60), wxST_NO_AUTORESIZE);
    m_last_fonts = new wxChoice(this, 1005, wxDefaultPosition, wxSize(120, -1));
    m_comment = new wxTextCtrl(this, 1006, wxString::FromUTF8(setup.comment));
    m_comment->SetMaxLength(255);
    grid->Add(new wxStaticText(this, wxID_ANY, Text("Group", "グループ")));
    grid->Add(new wxStaticText(this, wxID_ANY, Text("CPU", "CPU")));
    grid->Add(m_groups, 1, wxEXPAND);
    grid->Add(m_chips, 1, wxEXPAND);
    grid->Add(m_group_text, 1, wxEXPAND);
    grid->Add(m_chip_text, 1, wxEXPAND);
    auto* fields = new wxFlexGridSizer(2, 6, 8);
    fields->AddGrowableCol(1, 1);
    fields->Add(new wxStaticText(this, wxID_ANY, Text("Last font", "最終フォント")), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_last_fonts, 0);
    fields->Add(new wxStaticText(this, wxID_ANY, Text("Comment", "コメント")), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_comment, 1, wxEXPAND);
    m_ok = new wxButton(this, wxID_OK, "OK");
    m_cancel = new wxButton(this, wxID_CANCEL, Text("Cancel", "キャンセル"));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxRIGHT, 8);
    buttons->Add(m_cancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(fields, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    m_ok->SetDefault();
    m_groups->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) {
      m_model.ChooseGroup(e.GetSelection());
      Fill();
    });
    m_chips->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) {
      m_model.ChooseChip(e.GetSelection());
      Fill();
    });
    m_last_fonts->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
      m_model.ChooseLastFont(e.GetSelection());
      Fill();
    });
    // The handler does not skip the event, so the dialog's own OK handling does not run and OnOk
    // alone decides whether the dialog closes.
    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
    Fill();
    CentreOnParent();
    // Without chip selection the comment is what there is to edit.
    if (setup.chip_selection) {
      m_chips->SetFocus();
    } else {
      m_comment->SetFocus();
      m_comment->SelectAll();
    }
  }

  ChipChoice Result() const { return m_model.Result(); }

 private:
  // Rebuilds the lists, texts and enabled states from the model after each choice, because one
  // choice can change the others. Setting a selection from code sends no event, so this does not
  // call itself again. A negative selection in the model leaves that list with nothing selected.
  void Fill() {
    const ChipDialogLists& l = m_model.Lists();
    m_groups->Clear();
    for (int32_t g : l.groups) m_groups->Append(wxString::FromUTF8(m_db.Group(g)->name));
    if (l.group_selection >= 0) m_groups->SetSelection(l.group_selection);
    m_group_text->SetLabel(wxString::FromUTF8(l.group_description));
    // Wrap breaks the label just set at the control's present width, so it has to follow each
    // SetLabel.
    m_group_text->Wrap(m_group_text->GetSize().x);
    m_chips->Clear();
    for (const chipdb::CChipDB* c : l.chips) m_chips->Append(wxString::FromUTF8(c->name));
    if (l.chip_selection >= 0) m_chips->SetSelection(l.chip_selection);
    m_chip_text->SetLabel(wxString::FromUTF8(l.chip_description));
    m_chip_text->Wrap(m_chip_text->GetSize().x);
    m_groups->Enable(l.lists_enabled);
    m_chips->Enable(l.lists_enabled);
    m_last_fonts->Clear();
    for (const std::string& name : l.last_fonts) m_last_fonts->Append(wxString::FromUTF8(name));
    if (l.last_font_selection >= 0) m_last_fonts->SetSelection(l.last_font_selection);
    m_last_fonts->Enable(l.last_font_enabled);
    m_ok->Enable(l.ok_enabled);
    m_cancel->Enable(l.cancel_enabled);
    Layout();
  }

  // Stores the comment first, then lets the model say whether the chosen last font needs a
  // question. Any answer but OK keeps the dialog open with the choices as they are.
  void OnOk() {
    m_model.SetComment(m_comment->GetValue().utf8_string());
    if (m_model.OkNeedsQuestion(m_last_fonts->GetSelection()) &&
        gui::ShowMessageBox(this, kFontsLostQuestion, "GLF2", gui::kMbOkCancel | gui::kMbIconQuestion) !=
            gui::kIdOk) {
      return;
    }
    EndModal(wxID_OK);
  }

  const chipdb::CChipDatabase& m_db;
  ChipDialogModel m_model;
  wxListBox *m_groups, *m_chips;
  wxStaticText *m_group_text, *m_chip_text;
  wxTextCtrl* m_comment;
  wxChoice* m_last_fonts;
  wxButton *m_ok, *m_cancel;
};

// The grid of the clipping-area dialog; dragging with the left button
// spans the area from the press cell to the current one.
class AreaGrid : public wxWindow {
 public:
  // Asks for 12 pixels a cell but at least 192 each way: 40 columns ask for 480, 8 columns for
  // 192. Counts are raised to at least 1, since CellSize divides by them.
  AreaGrid(wxWindow* parent, int columns, int rows, PixelRect area, std::function<void()> changed)
      : wxWindow(parent, 1010, wxDefaultPosition, wxSize(std::max(columns * 12, 192), std::max(rows * 12, 192)),
                 wxBORDER_SUNKEN | wxFULL_REPAINT_ON_RESIZE),
        m_columns(std::max(columns, 1)),
        m_rows(std::max(rows, 1)),
        m_area(area),
        m_changed(std::move(changed)) {
    // The buffered paint DC needs this style; OnPaint then has to clear the whole background
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &AreaGrid::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      // With the mouse captured the drag goes on outside the window. HasCapture also serves as the
      // sign that a drag is under way.
      CaptureMouse();
      m_press = Cell(e.GetPosition());
      Span(m_press);
    });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
      if (HasCapture()) Span(Cell(e.GetPosition()));
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
      if (!HasCapture()) return;
      Span(Cell(e.GetPosition()));
      ReleaseMouse();
    });
    // wxWidgets asserts when a window that captured the mouse leaves this event unhandled. The
    // area spanned so far stays.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
  }
  const PixelRect& Area() const { return m_area; }

 private:
  wxSize CellSize() const {
    wxSize c = GetClientSize();
    return wxSize(std::max(c.x / m_columns, 1), std::max(c.y / m_rows, 1));
  }
  // Turns a mouse position into a cell and clamps it to the grid, as a captured mouse can be
  // outside. With cells 24 pixels wide and 8 columns, x = 50 gives column 2, x = -5 gives 0 and x
  // = 500 gives 7.
  wxPoint Cell(const wxPoint& p) const {
    wxSize s = CellSize();
    return wxPoint(std::clamp(p.x / s.x, 0, m_columns - 1), std::clamp(p.y / s.y, 0, m_rows - 1));
  }
  // Orders the two corners so that a drag may go in any direction, and adds 1 because right and
  // bottom are exclusive. A press at (5,2) dragged to (3,4) gives left 3, top 2, right 6, bottom
  // 5.
  void Span(const wxPoint& to) {
    m_area = {std::min(m_press.x, to.x), std::min(m_press.y, to.y), std::max(m_press.x, to.x) + 1,
              std::max(m_press.y, to.y) + 1};
    Refresh();
    m_changed();
  }
  void OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxSize s = CellSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxRED_BRUSH);
    // The area is painted before the lines so that the grid stays visible over it.
    dc.DrawRectangle(m_area.left * s.x, m_area.top * s.y, (m_area.right - m_area.left) * s.x,
                     (m_area.bottom - m_area.top) * s.y);
    dc.SetPen(wxPen(wxColour(128, 128, 128)));
    for (int x = 0; x <= m_columns; ++x) dc.DrawLine(x * s.x, 0, x * s.x, m_rows * s.y + 1);
    for (int y = 0; y <= m_rows; ++y) dc.DrawLine(0, y * s.y, m_columns * s.x + 1, y * s.y);
  }

  int m_columns, m_rows;
  PixelRect m_area;
  wxPoint m_press;
  std::function<void()> m_changed;
};

}  // namespace

// Right and bottom are exclusive, so 1 is taken off each: the area 3, 2, 6, 5 reads (3,2)-(5,4).
std::string AreaLabel(const PixelRect& a) {
  return "(" + std::to_string(a.left) + "," + std::to_string(a.top) + ")-(" + std::to_string(a.right - 1) +
         "," + std::to_string(a.bottom - 1) + ")";
}

std::optional<ChipChoice> RunChipDialog(wxWindow* parent, const chipdb::CChipDatabase& db,
                                        const ChipDialogSetup& setup) {
  ChipDialog dialog(parent, db, setup);
  gui::WaitUntilMapped(parent);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.Result();
}

std::optional<PixelRect> RunAreaDialog(wxWindow* parent, int columns, int rows, PixelRect area) {
  wxDialog dialog(parent, wxID_ANY, "Clipping Area");
  dialog.SetName("Clipping Area");
  auto* label = new wxStaticText(&dialog, 1011, AreaLabel(area));
  // Declared before it is created because the callback captures the variable by reference. The
  // callback runs only from mouse events, when the pointer has been set.
  AreaGrid* grid = nullptr;
  grid = new AreaGrid(&dialog, columns, rows, area, [&] { label->SetLabel(AreaLabel(grid->Area())); });
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 1, wxEXPAND | wxALL, 10);
  top->Add(label, 0, wxLEFT | wxRIGHT, 10);
  top->Add(dialog.CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  dialog.SetSizerAndFit(top);
  dialog.CentreOnParent();
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return grid->Area();
}

}  // namespace glyph
