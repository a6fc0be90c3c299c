/*
 * Builds the row of function-key buttons and the sheet that edits the keys' labels and commands.
 * In the bar, new labels and size events both end in Resize, which asks Metrics for the button
 * size and lays out again only when that size differs. The sheet fills its fields from a
 * PfKeyTable when it is made and changes no table until CopyTo is called. Both address the keys by
 * position, so button, field and table indexes have to stay in step.
 */
#include "debugger/app/qorqnt_guide.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "debugger/app/qorqnt_resources.h"
#include "gui/menu_builder.h"

namespace qorqnt {

namespace {

// The limit is in characters and the width in pixels; a height of -1 leaves the control its
// default height. The parent window owns the field and deletes it.
wxTextCtrl* Field(wxWindow* parent, const std::string& text, size_t chars, int width) {
  auto* field = new wxTextCtrl(parent, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition,
                               wxSize(width, -1));
  field->SetMaxLength(static_cast<unsigned long>(chars));
  return field;
}

}  // namespace

GuideBar::GuideBar(wxWindow* parent, std::function<void(int)> keyMenu) : wxPanel(parent, wxID_ANY) {
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  // Made at the size Resize gives them: a button made without a size is
  // first measured for its own best size, ten times over.
  const GuideBarMetrics m = Metrics();
  const wxSize size(m.button_width, m.button_height);
  for (int i = 0; i < kPfKeys; ++i) {
    m_buttons[i] = new wxButton(this, gui::ToolkitId(kPfGuideButtonFirst + i), "     ",
                                wxDefaultPosition, size, wxBU_EXACTFIT);
    sizer->Add(m_buttons[i], 0, wxALL, 1);
    // The handler does not skip the event, so it stops here instead of going up to the bar's own
    // empty handler.
    m_buttons[i]->Bind(wxEVT_CONTEXT_MENU, [keyMenu, i](wxContextMenuEvent&) { keyMenu(i); });
  }
  // Between and beside the buttons a right click shows nothing.
  Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
  SetSizer(sizer);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    Resize();
    // Skipping lets the panel's own size handling run as well.
    e.Skip();
  });
}

void GuideBar::SetLabels(const std::array<std::string, kPfKeys>& labels) {
  for (int i = 0; i < kPfKeys; ++i) {
    const wxString text = wxString::FromUTF8(labels[i]);
    // Labels may be set again at every idle call; comparing first spares the unchanged buttons a
    // repaint.
    if (m_buttons[i]->GetLabel() != text) m_buttons[i]->SetLabel(text);
  }
  Resize();
}

std::array<std::string, kPfKeys> GuideBar::Labels() const {
  std::array<std::string, kPfKeys> out;
  for (int i = 0; i < kPfKeys; ++i) out[i] = m_buttons[i]->GetLabel().utf8_string();
  return out;
}

GuideBarMetrics GuideBar::Metrics() const {
  const int letter = GetTextExtent("B").GetHeight();
  // The width comes from the parent, not from the bar itself; -1 stands for no parent.
  const int width = GetParent() != nullptr ? GetParent()->GetClientSize().GetWidth() : -1;
  return ComputeGuideBarMetrics(letter, width);
}

void GuideBar::Resize() {
  const GuideBarMetrics m = Metrics();
  const wxSize size(m.button_width, m.button_height);
  bool changed = false;
  for (wxButton* b : m_buttons) {
    // This test also ends the recursion: the parent's Layout below can resize the bar and so call
    // Resize again, which then finds equal sizes and stops.
    if (b->GetMinSize() != size) {
      b->SetMinSize(size);
      changed = true;
    }
  }
  if (changed) {
    SetMinSize(wxSize(-1, m.bar_height));
    Layout();
    if (GetParent() != nullptr) GetParent()->Layout();
  }
}

PfKeySheet::PfKeySheet(wxWindow* parent, const PfKeyTable& table)
    : wxPropertySheetDialog(parent, wxID_ANY, gui::ToWx(FrameText(kStrPfSheetCaption))) {
  CreateButtons(wxOK | wxCANCEL);
  static const int kPages[kPfStates] = {kStrPfPagePlain, kStrPfPageShift, kStrPfPageCtrl,
                                        kStrPfPageShiftCtrl};
  // Must keep the same order as kPages, since one state number picks from both.
  static const char* const kPrefix[kPfStates] = {"F", "Shift+F", "Ctrl+F", "Shift+Ctrl+F"};
  for (int state = 0; state < kPfStates; ++state) {
    auto* page = new wxPanel(GetBookCtrl());
    auto* grid = new wxFlexGridSizer(3, 4, 8);
    grid->AddGrowableCol(2);
    grid->Add(new wxStaticText(page, wxID_ANY, ""));
    grid->Add(new wxStaticText(page, wxID_ANY, "Label"));
    grid->Add(new wxStaticText(page, wxID_ANY, "Command"));
    for (int key = 0; key < kPfKeys; ++key) {
      // The table is flat, state by state: Shift+F3 is state 1, key 2, so with ten keys its entry
      // is 12.
      const int entry = state * kPfKeys + key;
      grid->Add(new wxStaticText(page, wxID_ANY, wxString::Format("%s%d", kPrefix[state], key + 1)),
                0, wxALIGN_CENTER_VERTICAL);
      m_labels[entry] = Field(page, table.labels[entry], kPfLabelChars, 90);
      m_commands[entry] = Field(page, table.commands[entry], kPfCommandChars, 360);
      grid->Add(m_labels[entry]);
      grid->Add(m_commands[entry], 1, wxEXPAND);
    }
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(grid, 1, wxEXPAND | wxALL, 8);
    page->SetSizer(box);
    GetBookCtrl()->AddPage(page, gui::ToWx(FrameText(kPages[state])));
  }
  auto* letters = new wxScrolledWindow(GetBookCtrl());
  auto* grid = new wxFlexGridSizer(2, 4, 8);
  grid->AddGrowableCol(1);
  for (int c = 0; c < kCtrlLetters; ++c) {
    grid->Add(new wxStaticText(letters, wxID_ANY, wxString::Format("Ctrl+%c", 'A' + c)), 0,
              wxALIGN_CENTER_VERTICAL);
    m_letters[c] = Field(letters, table.ctrl_commands[c], kPfCommandChars, 360);
    grid->Add(m_letters[c], 1, wxEXPAND);
  }
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(grid, 1, wxEXPAND | wxALL, 8);
  letters->SetSizer(box);
  // Scrolls vertically only, in steps of 10 pixels.
  letters->SetScrollRate(0, 10);
  GetBookCtrl()->AddPage(letters, gui::ToWx(FrameText(kStrPfPageLetters)));
  LayoutDialog();
}

// Overwrites each entry, changed or not, with the same indexes the constructor used. The sheet
// must still exist, as the text is read from its controls.
void PfKeySheet::CopyTo(PfKeyTable& table) const {
  for (int i = 0; i < kPfEntries; ++i) {
    table.labels[i] = m_labels[i]->GetValue().utf8_string();
    table.commands[i] = m_commands[i]->GetValue().utf8_string();
  }
  for (int c = 0; c < kCtrlLetters; ++c) table.ctrl_commands[c] = m_letters[c]->GetValue().utf8_string();
}

}  // namespace qorqnt
