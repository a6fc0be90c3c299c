/*
 * Builds and runs five modal dialogs, each filled from a model or from the INI file and read back
 * when OK closes it. The four Show functions with simple rules lay their controls out on a local
 * wxDialog and keep them in step with small lambdas. The project dialog has a class of its own,
 * because nearly every edit there runs through the form's rules and comes back as changed fields,
 * lists and enabled states. The project, source, include and editor functions leave the caller's
 * data as it was on Cancel.
 */
#include "ide/app/ide_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <cctype>

#include "gui/common_dialogs.h"
#include "gui/gtk_stacking.h"
#include "gui/menu_builder.h"
#include "ide/app/wx_utf8.h"
#include "ide/core/ide_paths.h"
#include "platform/ini.h"

namespace ideapp {

using enum ide::CommandId;
using enum ide::StringId;
using ide::Text;

namespace {

// A dialog text in the language the IDE shows.
wxString T(int id) { return gui::ToWx(Text(id)); }

// Keeps the controls and the form in step in a loop: Take copies the controls into the form, the
// form's UpdateState applies the rules, and Show with the enabling code copies the outcome back.
// The form is written at each edit, not just on OK, so whoever opens the dialog must pass a copy
// if Cancel is to undo anything.
class ProjectDialog : public wxDialog {
 public:
  ProjectDialog(wxWindow* parent, const ide::ChipList& chips, ide::NewProjectForm& form)
      : wxDialog(parent, wxID_ANY, T(form.new_project ? kStrDlgNewProject : kStrDlgProjectProperties),
                 wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        chips_(chips),
        form_(form) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, T(kStrDlgProjectName)), 0, wxALIGN_CENTER_VERTICAL);
    name_ = new wxTextCtrl(this, 2101, gui::ToWx(form.name), wxDefaultPosition, wxSize(460, -1));
    grid->Add(name_, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, T(kStrDlgProjectFolder)), 0, wxALIGN_CENTER_VERTICAL);
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    folder_ = new wxTextCtrl(this, 2102, gui::ToWx(ide::DriveRootFix(form.folder)));
    browse_ = new wxButton(this, 2103, T(kStrDlgBrowse));
    folderRow->Add(folder_, 1, wxEXPAND | wxRIGHT, 4);
    folderRow->Add(browse_, 0);
    grid->Add(folderRow, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, T(kStrDlgChip)), 0, wxALIGN_CENTER_VERTICAL);
    chip_ = new wxComboBox(this, 2104, "", wxDefaultPosition, wxSize(360, -1), 0, nullptr,
                           wxCB_DROPDOWN | wxCB_SORT);
    // The control sorts its entries, so a position in this list says nothing about the position in
    // `chips`. The chip therefore travels as text: Take reads the field's value and the form's
    // rules find the chip from it.
    for (const ide::CChipDB& c : chips.chips) chip_->Append(gui::ToWx(c.m_strDescription).Upper());
    chip_->SetValue(gui::ToWx(form.chip_text).Upper());
    // After a pick from the list Return presses OK, not the list's arrow.
    gui::KeepKeyboardInComboField(chip_);
    grid->Add(chip_, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, T(kStrDlgPackage)), 0, wxALIGN_CENTER_VERTICAL);
    package_ = new wxChoice(this, 2105);
    grid->Add(package_, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, T(kStrDlgCustomerCode)), 0, wxALIGN_CENTER_VERTICAL);
    code_ = new wxTextCtrl(this, 2106, gui::ToWx(form.customer_code));
    code_->SetMaxLength(4);
    grid->Add(code_, 0);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);

    // The choices as single buttons after a hidden one, so that properties
    // mode can show none of them chosen.
    auto* kinds = new wxStaticBoxSizer(wxVERTICAL, this, T(kStrDlgInitialFiles));
    kinds_box_ = kinds->GetStaticBox();
    no_kind_ = new wxRadioButton(kinds_box_, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    no_kind_->Hide();
    for (int i = 0; i < 5; ++i) {
      // The label ids are counted up from kStrDlgKindBlank, so the five kind texts must stay
      // consecutive in the string table and in the order of kind_, whose index is also the value
      // of form.kind.
      kind_[i] = new wxRadioButton(kinds_box_, 2111 + i, T(kStrDlgKindBlank + i));
      kinds->Add(kind_[i], 0, wxALL, 2);
    }
    top->Add(kinds, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* opts = new wxStaticBoxSizer(wxVERTICAL, this, T(kStrDlgOptions));
    auto* og = new wxFlexGridSizer(3, 6, 8);
    og->AddGrowableCol(1);
    og->AddGrowableCol(2);
    og->Add(new wxStaticText(opts->GetStaticBox(), wxID_ANY, ""));
    og->Add(new wxStaticText(opts->GetStaticBox(), wxID_ANY, T(kStrDlgDebug)));
    og->Add(new wxStaticText(opts->GetStaticBox(), wxID_ANY, T(kStrDlgRelease)));
    const char* labels[] = {"C", "ASM", "LINK"};
    for (int i = 0; i < 3; ++i) {
      og->Add(new wxStaticText(opts->GetStaticBox(), wxID_ANY, labels[i]), 0, wxALIGN_CENTER_VERTICAL);
      for (int j = 0; j < 2; ++j) {
        // Row i is the tool and column j is debug or release, so the index is i * 2 + j: the
        // release field of ASM is row 1, column 1, which gives options_[3]. The pointer arrays in
        // Take and Show list the form's strings in this same order.
        options_[i * 2 + j] = new wxTextCtrl(opts->GetStaticBox(), 2120 + i * 2 + j, "");
        og->Add(options_[i * 2 + j], 1, wxEXPAND);
      }
    }
    opts->Add(og, 1, wxEXPAND | wxALL, 4);
    top->Add(opts, 0, wxEXPAND | wxALL, 10);
    // Both check boxes exist only when some chip of the list has a use for them; otherwise both
    // pointers stay null. They are made together, so a test of ptr32_ answers for sis_ as well.
    if (chips.any_ptr32) {
      ptr32_ = new wxCheckBox(this, 2130, T(kStrDlgPtr32));
      sis_ = new wxCheckBox(this, 2131, T(kStrDlgGenSis));
      top->Add(ptr32_, 0, wxLEFT | wxRIGHT, 10);
      top->Add(sis_, 0, wxALL, 10);
    }
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    // Properties mode: the project's name and folder stay.
    if (!form.new_project) {
      // Take leaves the kind alone in properties mode, so this -1 lasts as long as the dialog and
      // Show chooses none of the five buttons.
      form.kind = -1;
      name_->SetEditable(false);
      folder_->SetEditable(false);
      browse_->Disable();
      no_kind_->SetValue(true);
      kinds_box_->Disable();
      for (wxRadioButton* k : kind_) k->Disable();
    }
    Show(form_, true);
    // Blank entries stand in until the real packages are known, because UpdateState starts with
    // Take, which reads the package from this list. With form.package 2, three blanks are added
    // and the third is selected, so Take reads 2 again; with an empty list it would read -1 and
    // the stored package would be lost before the rules saw it.
    package_->Clear();
    for (int i = 0; i <= form.package; ++i) package_->Append(" ");
    if (form.package >= 0) package_->SetSelection(form.package);
    form_.chip = -1;  // the first update fills the chip's packages
    UpdateState();

    Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
      // Ids below 2120 are the name, folder, chip and customer code fields. The option fields
      // begin at 2120 and need no rules at each key: their text is picked up by the next Take, at
      // the latest the one OK makes.
      if (!updating_ && e.GetId() != 2120 && e.GetId() < 2120) {
        if (e.GetId() == 2106) UpperCase(code_);
        if (e.GetId() == 2104) UpperCase(chip_);
        UpdateState();
      }
    });
    // The folder is normalised when the dialog takes it, never while it is
    // typed: a partial path would be resolved and written back under the caret.
    folder_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      // The toolkit needs the focus event for its own handling, so it is passed on before the
      // early return below.
      e.Skip();
      // In properties mode the folder cannot be edited, so leaving the field must not rewrite it.
      if (!folder_->IsEditable()) return;
      Take(true);
      Show(form_, true);
    });
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { UpdateState(); }, 2104);
    // The index is all that changes here, so the rules need not run; a later Take reads the same
    // selection again.
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { form_.package = package_->GetSelection(); }, 2105);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); }, 2103);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      // Return can press OK while the folder field still has the focus, so the folder is
      // normalised here too and the rules run again on the final values. If they refuse them, the
      // dialog stays open. The event is not skipped, which leaves EndModal here as the one way OK
      // closes the dialog.
      Take(true);
      form_.UpdateState(chips_);  // the name as the rules read it
      if (!form_.ok_enabled) return;
      EndModal(wxID_OK);
    }, wxID_OK);
  }

  void Browse() {
    // Edits made so far go into the form first, so that the folder picker starts from the folder
    // now in the field and Show below does not put back older values.
    Take(true);
    wxDirDialog d(this, "", gui::ToWx(form_.folder), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (d.ShowModal() != wxID_OK) return;
    form_.folder = ide::NormalisePath(Utf8(d.GetPath()));
    form_.previous_name.clear();
    // The field must hold the picked folder before UpdateState runs, since its Take reads the
    // folder back from the field; in the other order the old text would replace the choice.
    Show(form_, true);
    UpdateState();
  }

 private:
  // The customer code and the chip show what is typed in upper case.
  template <class Control>
  void UpperCase(Control* control) {
    const wxString s = control->GetValue();
    const wxString up = s.Upper();
    // Text already in upper case is left untouched. Otherwise the whole value is replaced, which
    // would move the caret, so its position is put back: "ab1c" with the caret after the b becomes
    // "AB1C" with the caret still at 2.
    if (up != s) {
      const long at = control->GetInsertionPoint();
      updating_ = true;
      control->ChangeValue(up);
      control->SetInsertionPoint(at);
      updating_ = false;
    }
  }
  // `normalise`: the folder as the dialog keeps it; else as it is typed.
  void Take(bool normalise = false) {
    form_.name = Utf8(name_->GetValue());
    form_.folder = Utf8(folder_->GetValue());
    if (normalise) form_.folder = ide::NormalisePath(form_.folder);
    form_.chip_text = Utf8(chip_->GetValue());
    // A disabled list counts as no package, whatever entry it still shows; -1 is also what
    // GetSelection gives when nothing is selected.
    form_.package = package_->IsEnabled() ? package_->GetSelection() : -1;
    form_.customer_code = Utf8(code_->GetValue());
    if (form_.new_project) {
      // The hidden button is not among the five, so the kind stays -1 when none of them is chosen.
      form_.kind = -1;
      for (int i = 0; i < 5; ++i)
        if (kind_[i]->GetValue()) form_.kind = i;
    }
    std::string* opts[] = {&form_.opt_debug_c,   &form_.opt_release_c,  &form_.opt_debug_asm,
                           &form_.opt_release_asm, &form_.opt_debug_link, &form_.opt_release_link};
    for (int i = 0; i < 6; ++i) *opts[i] = Utf8(options_[i]->GetValue());
    if (ptr32_) form_.ptr32 = ptr32_->GetValue();
    if (sis_) form_.gen_sis = sis_->GetValue();
  }
  // `folder`: the folder field is rewritten too (else only when the form's
  // folder is no longer what the field holds, as after a change of the name).
  void Show(const ide::NewProjectForm& f, bool folder = false) {
    // The name field keeps what is typed: the rules read it without its
    // trailing blanks, and a field rewritten at each key would move the
    // caret away from where the user types.
    updating_ = true;
    // The field shows what DriveRootFix makes of the folder, which can differ from the form's own
    // string. Hence the second comparison, with the shown form: the field is rewritten only when
    // its text would really change, and the caret stays put otherwise.
    if (folder || Utf8(folder_->GetValue()) != f.folder) {
      const std::string shown = ide::DriveRootFix(f.folder);
      if (Utf8(folder_->GetValue()) != shown) folder_->ChangeValue(gui::ToWx(shown));
    }
    const std::string* opts[] = {&f.opt_debug_c,   &f.opt_release_c,  &f.opt_debug_asm,
                                 &f.opt_release_asm, &f.opt_debug_link, &f.opt_release_link};
    for (int i = 0; i < 6; ++i) {
      // Only fields whose text differs are written, so an option being typed keeps its caret when
      // the rules have not changed it.
      if (Utf8(options_[i]->GetValue()) != *opts[i]) options_[i]->ChangeValue(gui::ToWx(*opts[i]));
    }
    // The range check lets -1, no kind, pass without touching the buttons.
    if (f.kind >= 0 && f.kind < 5) kind_[f.kind]->SetValue(true);
    updating_ = false;
  }
  void UpdateState() {
    // Stops the loop from entering itself: while Show or UpperCase writes to a field, the form is
    // not read back from half-updated controls.
    if (updating_) return;
    Take();
    // The package list is refilled only when the rules arrive at another chip. Refilling it at
    // each edit would drop the entries and the selection for nothing.
    const int before = form_.chip;
    form_.UpdateState(chips_);
    if (form_.chip != before) {
      package_->Clear();
      for (const std::string& p : form_.packages) package_->Append(gui::ToWx(p));
      if (form_.package >= 0) package_->SetSelection(form_.package);
    }
    package_->Enable(form_.package_enabled);
    // In properties mode the constructor has disabled all five kinds, and enabling some here would
    // undo that. The first two kinds do not depend on the chip's choices.
    if (form_.new_project) {
      kind_[2]->Enable(form_.asm_choice);
      kind_[3]->Enable(form_.c_choice);
      kind_[4]->Enable(form_.mixed_choice);
    }
    // Indices 0 and 1 are the debug and release fields of the C row.
    options_[0]->Enable(form_.c_options_enabled);
    options_[1]->Enable(form_.c_options_enabled);
    if (ptr32_) {
      ptr32_->Enable(form_.ptr32_enabled);
      ptr32_->SetValue(form_.ptr32);
      sis_->Enable(form_.gen_sis_enabled);
      sis_->SetValue(form_.gen_sis);
    }
    // Comes after the rules, as they can change the folder, the kind or the options that Take has
    // just read.
    Show(form_);
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(form_.ok_enabled);
  }

  // Both references are used for the dialog's whole life, so the chip list and the form must
  // outlive it.
  const ide::ChipList& chips_;
  ide::NewProjectForm& form_;
  wxTextCtrl* name_;
  wxTextCtrl* folder_;
  wxButton* browse_;
  wxComboBox* chip_;
  wxChoice* package_;
  wxTextCtrl* code_;
  wxStaticBox* kinds_box_;
  wxRadioButton* no_kind_;
  wxRadioButton* kind_[5];
  wxTextCtrl* options_[6];
  wxCheckBox* ptr32_ = nullptr;
  wxCheckBox* sis_ = nullptr;
  // True while the dialog itself writes to its fields, so that the text handler and UpdateState
  // ignore those changes.
  bool updating_ = false;
};

}  // namespace

bool ShowProjectDialog(wxWindow* parent, const ide::ChipList& chips, ide::NewProjectForm& form,
                       const std::string& ini_path) {
  // The dialog works on this copy and writes to it at each edit; the caller's form is replaced
  // only after OK, so Cancel loses nothing but the copy.
  ide::NewProjectForm edited = form;
  ProjectDialog d(parent, chips, edited);
  d.CentreOnParent();
  if (d.ShowModal() != wxID_OK) return false;
  form = edited;
  platform::IniWriteString(ini_path, ide::kIdeSection, ide::kProjectDirectoryKey,
                           ide::NormalisePath(ide::GetParentPath(form.folder)));
  return true;
}

// Three cases follow from the type's row: a type with options of its own can be edited, a forced
// one always uses them, and a type without them, or one not in the table, is only displayed, so
// that OK returns 0 and leaves the entry alone.
int ShowSourceProperties(wxWindow* parent, ide::CSrcInfo& entry) {
  const ide::SourceTypeRow* row = ide::FindSourceType(entry.m_nType);
  const bool own = row && row->own_options;
  const bool forced = row && row->forced;
  wxDialog d(parent, wxID_ANY, T(kStrDlgSourceProperties));
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* path = new wxTextCtrl(&d, 2201, gui::ToWx(entry.m_strPath), wxDefaultPosition,
                              wxSize(420, -1), wxTE_READONLY);
  top->Add(path, 0, wxEXPAND | wxALL, 8);
  top->Add(new wxStaticText(&d, 2202, row ? row->text : "????"), 0, wxLEFT | wxRIGHT, 8);
  auto* useProject = new wxRadioButton(&d, 2203, T(kStrDlgUseProjectOption),
                                       wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  auto* useOwn = new wxRadioButton(&d, 2204, T(kStrDlgUseOwnOption));
  auto* debug = new wxTextCtrl(&d, 2205, own ? gui::ToWx(entry.m_strDebugOption) : "");
  auto* release = new wxTextCtrl(&d, 2206, own ? gui::ToWx(entry.m_strReleaseOption) : "");
  top->Add(useProject, 0, wxALL, 8);
  top->Add(useOwn, 0, wxLEFT | wxRIGHT, 8);
  auto* g = new wxFlexGridSizer(2, 6, 8);
  g->AddGrowableCol(1);
  g->Add(new wxStaticText(&d, wxID_ANY, T(kStrDlgDebug)), 0, wxALIGN_CENTER_VERTICAL);
  g->Add(debug, 1, wxEXPAND);
  g->Add(new wxStaticText(&d, wxID_ANY, T(kStrDlgRelease)), 0, wxALIGN_CENTER_VERTICAL);
  g->Add(release, 1, wxEXPAND);
  top->Add(g, 0, wxEXPAND | wxALL, 8);
  top->Add(d.CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  d.SetSizerAndFit(top);
  // A forced type shows its own options as chosen even if the entry's flag says otherwise, and the
  // project choice is disabled below.
  const bool unique = forced || entry.m_bUniqueOption;
  (unique ? useOwn : useProject)->SetValue(true);
  auto refresh = [&] {
    // The texts can be edited only while the type's own options are in use. Disabling a field
    // keeps its text, so switching back and forth loses nothing.
    const bool on = own && useOwn->GetValue();
    debug->Enable(on);
    release->Enable(on);
  };
  if (!own) useProject->Disable(), useOwn->Disable();
  if (forced) useProject->Disable();
  refresh();
  d.Bind(wxEVT_RADIOBUTTON, [&](wxCommandEvent&) { refresh(); });
  if (d.ShowModal() != wxID_OK) return 2;
  if (!own) return 0;
  // The controls live until `d` goes out of scope, so they can still be read after ShowModal has
  // returned.
  const int new_unique = useOwn->GetValue() ? 1 : 0;
  const std::string dbg = debug->GetValue().utf8_string(), rel = release->GetValue().utf8_string();
  // The flag counts as well as the texts: a forced entry stored with flag 0 gives new_unique 1, so
  // OK reports a change even when neither text was touched. The comparison has to come before the
  // assignments below.
  const bool changed = new_unique != entry.m_bUniqueOption || dbg != entry.m_strDebugOption ||
                       rel != entry.m_strReleaseOption;
  // Both texts are stored even when the project's options are chosen, so an entry keeps its own
  // options for a later switch back.
  entry.m_bUniqueOption = new_unique;
  entry.m_strDebugOption = dbg;
  entry.m_strReleaseOption = rel;
  return changed ? 1 : 0;
}

bool ShowIncludeProperties(wxWindow* parent, std::string& path) {
  wxDialog d(parent, wxID_ANY, T(kStrDlgIncludeProperties));
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* edit = new wxTextCtrl(&d, 2301, gui::ToWx(path), wxDefaultPosition, wxSize(420, -1));
  row->Add(edit, 1, wxEXPAND | wxRIGHT, 4);
  row->Add(new wxButton(&d, 2302, T(kStrDlgBrowse)));
  top->Add(row, 0, wxEXPAND | wxALL, 8);
  top->Add(d.CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  d.SetSizerAndFit(top);
  d.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
    std::string chosen = edit->GetValue().utf8_string();
    const std::string name = ide::GetLastComponent(chosen);
    // The first filter is the present file's own name, so that the picker can look for the same
    // file in another folder. For foo.h the string begins "foo.h|foo.h|Include Files".
    const std::string filter = name + "|" + name +
                               "|Include Files (*.h;*.inc)|*.h; *.inc|All Files (*.*)|*.*||";
    if (gui::ShowFileDialog(&d, gui::FileDialogMode::kOpen, "", filter, chosen, Text(kStrSpecifyInclude)))
      edit->ChangeValue(gui::ToWx(chosen));
  }, 2302);
  if (d.ShowModal() != wxID_OK) return false;
  const std::string chosen = ide::NormalisePath(edit->GetValue().utf8_string());
  // Compared after normalising, so another spelling that normalises to the stored path is no
  // change. An emptied field is treated like Cancel and `path` stays as it was.
  if (chosen.empty() || chosen == path) return false;
  path = chosen;
  return true;
}

bool ShowEditorConfiguration(wxWindow* parent, ide::IdeSettings& settings) {
  wxDialog d(parent, wxID_ANY, T(kStrDlgEditorConfig));
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* program = new wxTextCtrl(&d, 2401, gui::ToWx(settings.editor_name), wxDefaultPosition,
                                 wxSize(360, -1));
  row->Add(program, 1, wxEXPAND | wxRIGHT, 4);
  row->Add(new wxButton(&d, 2402, T(kStrDlgBrowse)));
  top->Add(row, 0, wxEXPAND | wxALL, 8);
  auto* fileOnly = new wxRadioButton(&d, 2403, T(kStrDlgFileOnly),
                                     wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  auto* withLine = new wxRadioButton(&d, 2404, T(kStrDlgFileAndLine));
  auto* format = new wxTextCtrl(&d, 2405, gui::ToWx(settings.editor_parameter));
  auto* usually = new wxCheckBox(&d, 2406, T(kStrDlgUseExternal));
  top->Add(fileOnly, 0, wxLEFT | wxRIGHT, 8);
  top->Add(withLine, 0, wxALL, 8);
  top->Add(format, 0, wxEXPAND | wxLEFT | wxRIGHT, 24);
  top->Add(new wxStaticText(&d, wxID_ANY, T(kStrDlgParameterHelp)), 0, wxALL, 8);
  top->Add(usually, 0, wxALL, 8);
  top->Add(d.CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  d.SetSizerAndFit(top);
  (settings.editor_user_define ? withLine : fileOnly)->SetValue(true);
  usually->SetValue(settings.editor_default);
  // The parameter format matters only when the line is passed too. Its text stays in the disabled
  // field and is stored on OK in either case.
  auto refresh = [&] { format->Enable(withLine->GetValue()); };
  refresh();
  d.Bind(wxEVT_RADIOBUTTON, [&](wxCommandEvent&) { refresh(); });
  d.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
    std::string chosen = program->GetValue().utf8_string();
    if (gui::ShowFileDialog(&d, gui::FileDialogMode::kOpen, "", Text(kStrDlgEditorPrograms) + "|*|All Files (*.*)|*.*||",
                            chosen, Text(kStrEditorPath)))
      program->ChangeValue(gui::ToWx(chosen));
  }, 2402);
  if (d.ShowModal() != wxID_OK) return false;
  // The settings change only from here on, after OK. True means that OK was pressed, not that a
  // value differs, and storing the settings is left to the caller.
  settings.editor_name = program->GetValue().utf8_string();
  settings.editor_user_define = withLine->GetValue();
  settings.editor_parameter = format->GetValue().utf8_string();
  settings.editor_default = usually->GetValue();
  return true;
}

bool ShowDebuggerConfiguration(wxWindow* parent, const std::string& ini_path) {
  ide::DebuggerOptions o = ide::ReadDebuggerOptions(ini_path);
  wxDialog d(parent, wxID_ANY, T(kStrDlgDebuggerConfig));
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* box = new wxStaticBoxSizer(wxVERTICAL, &d, T(kStrDlgDebuggerOption));
  auto* emu = new wxCheckBox(box->GetStaticBox(), 2501, T(kStrDlgEmulation));
  auto* ram = new wxCheckBox(box->GetStaticBox(), 2502, T(kStrDlgRamRandom));
  auto* nochk = new wxCheckBox(box->GetStaticBox(), 2503, T(kStrDlgNoCheck));
  for (wxCheckBox* c : {emu, ram, nochk}) box->Add(c, 0, wxALL, 6);
  emu->SetValue(o.emulation);
  ram->SetValue(o.ram_random);
  nochk->SetValue(o.no_check);
  top->Add(box, 0, wxEXPAND | wxALL, 8);
  top->Add(d.CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  d.SetSizerAndFit(top);
  if (d.ShowModal() != wxID_OK) return false;
  // The values are given by position, so they must keep the order of the DebuggerOptions members:
  // emulation, ram_random, no_check. The write's own result is returned, so false does not stand
  // for Cancel alone.
  return ide::WriteDebuggerOptions(ini_path, {emu->GetValue(), ram->GetValue(), nochk->GetValue()});
}

}  // namespace ideapp
