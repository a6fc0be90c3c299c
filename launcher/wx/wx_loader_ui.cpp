/*
 * Shows the launcher's error question, its loader dialog and its help through wxWidgets. The
 * loader dialog makes no decisions: it passes button, list, timer and close events to CZem71Dlg,
 * which answers through the DialogView methods. Help runs as a separate process that a timer polls
 * while a dialog's event loop turns, so FinishHelp has to be called at the end to learn how a
 * viewer still running came out. Launcher texts are converted from the ANSI code page before they
 * reach a control or a message box.
 */
#include "launcher/wx/wx_loader_ui.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/odcombo.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cstdio>

#include "gui/common_dialogs.h"
#include "launcher/loader_strings.h"
#include "launcher/zem71_dlg.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/process.h"

namespace launcher {

namespace {

// The launcher's texts are in the ANSI code page; the screen takes UTF-8.
std::string Utf8(const std::string& text) {
  std::string utf8;
  // A text that cannot be converted goes on unchanged, replacing whatever the attempt left in
  // utf8.
  if (!platform::ToUtf8(text, platform::AnsiCodePage(), utf8)) utf8 = text;
  return utf8;
}

wxString Screen(const std::string& text) { return wxString::FromUTF8(Utf8(text).c_str()); }

// Help that shows nothing would look like a button that does nothing: the
// box names the manual, to be opened by other means.
void ShowHelpNotShown(const std::string& text) {
  // The console gets the text in its original code page; only the box needs UTF-8.
  std::fprintf(stderr, "%s\n", text.c_str());
  gui::ShowMessageBox(nullptr, Utf8(text), Utf8(DialogText(kDialogLoader, kControlCaption)),
                      gui::kMbOk | gui::kMbIconExclamation);
}

wxString Text(int dialog, int control) { return Screen(DialogText(dialog, control)); }

// Modal question or notice whose answer is read from Choice() after ShowModal. The answer is one
// of the launcher's kChoice values, not a wx id.
class ErrorDialog : public wxDialog {
 public:
  ErrorDialog(const LoaderError& error, LoaderUi& ui)
      : wxDialog(nullptr, wxID_ANY,
                 Text(DialogId(error), kControlCaption)),
        error_(error),
        ui_(ui) {
    const int id = DialogId(error);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->Add(new wxStaticText(this, wxID_ANY, Text(id, kControlCodeLabel)));
    grid->Add(new wxStaticText(this, kControlCodeLabel, wxString::Format("%d", error.messageId)));
    grid->Add(new wxStaticText(this, wxID_ANY, Text(id, kControlDescriptionLabel)));
    grid->Add(new wxStaticText(this, kControlDescriptionLabel, Screen(error.description)));
    top->Add(grid, 1, wxALL | wxEXPAND, 12);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    if (error.kind == ErrorKind::kOk) {
      AddButton(buttons, wxID_OK, Text(id, kControlOk), kChoiceOk);
    } else {
      AddButton(buttons, wxID_YES, Text(id, kControlYes), kChoiceYes);
      AddButton(buttons, wxID_NO, Text(id, kControlNo), kChoiceNo);
    }
    auto* help = new wxButton(this, wxID_HELP, Text(id, kControlHelp));
    // Does not end the dialog, so the question still waits for its answer after help was opened.
    // It uses the dialog's own copy of the error.
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ui_.OpenHelp(error_.helpFile); });
    buttons->Add(help, 0, wxALL, 4);
    top->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, 8);
    SetSizerAndFit(top);
    // Escape or the close box count as NO (as OK for the OK kind).
    SetEscapeId(error.kind == ErrorKind::kOk ? wxID_OK : wxID_NO);
    // Preset so that Choice() holds the cautious answer even if the dialog ends without a button
    // handler running.
    choice_ = error.kind == ErrorKind::kOk ? kChoiceOk : kChoiceNo;
    CentreOnScreen();
  }
  int Choice() const { return choice_; }

 private:
  // Static because the constructor calls it for the caption, before the base class and the members
  // exist.
  static int DialogId(const LoaderError& e) {
    return e.kind == ErrorKind::kOk ? kDialogErrorOk : kDialogErrorYesNo;
  }
  void AddButton(wxSizer* sizer, int id, const wxString& label, int choice) {
    auto* button = new wxButton(this, id, label);
    button->Bind(wxEVT_BUTTON, [this, choice, id](wxCommandEvent&) {
      choice_ = choice;
      EndModal(id);
    });
    // Has to be tested before the button is added: the first one, OK or YES, becomes the default.
    // Help is added separately and cannot take that place.
    if (sizer->IsEmpty()) button->SetDefault();
    sizer->Add(button, 0, wxALL, 4);
  }

  LoaderError error_;
  LoaderUi& ui_;
  int choice_ = kChoiceNo;
};

// View of a CZem71Dlg, which it holds by reference and which must outlive it.
class LoaderDialog : public wxDialog, public DialogView {
 public:
  explicit LoaderDialog(CZem71Dlg& model)
      : wxDialog(nullptr, wxID_ANY, Text(kDialogLoader, kControlCaption)), model_(model), timer_(this) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, Text(kDialogLoader, kControlGroup));
    auto* grid = new wxFlexGridSizer(2, wxSize(12, 6));
    // ShowFields relies on this order of the controls; change both together.
    for (int control : {kControlTitle, kControlDebugger, kControlInterface, kControlZcbId}) {
      grid->Add(new wxStaticText(group->GetStaticBox(), wxID_ANY, Text(kDialogLoader, control)));
      fields_.push_back(new wxStaticText(group->GetStaticBox(), control, wxString(),
                                         wxDefaultPosition, wxSize(260, -1)));
      grid->Add(fields_.back(), 1, wxEXPAND);
    }
    group->Add(grid, 1, wxALL | wxEXPAND, 8);
    top->Add(group, 0, wxALL | wxEXPAND, 10);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, Text(kDialogLoader, kControlCandidates)), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    list_ = new wxOwnerDrawnComboBox(this, kControlCandidates, wxString(), wxDefaultPosition,
                                     wxDefaultSize, 0, nullptr, wxCB_READONLY);
    row->Add(list_, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);

    configuring_ = new wxStaticText(this, kControlConfiguring, Text(kDialogLoader, kControlConfiguring));
    configuring_->Hide();
    top->Add(configuring_, 0, wxALL | wxALIGN_CENTER, 8);
    buttons_ = new wxBoxSizer(wxHORIZONTAL);
    ok_ = new wxButton(this, wxID_OK, Text(kDialogLoader, kControlOk));
    cancel_ = new wxButton(this, wxID_CANCEL, Text(kDialogLoader, kControlCancel));
    buttons_->Add(ok_, 0, wxALL, 4);
    buttons_->Add(cancel_, 0, wxALL, 4);
    top->Add(buttons_, 0, wxALIGN_CENTER | wxBOTTOM, 8);
    // Searching: nothing to choose yet.
    list_->Disable();
    ok_->Disable();
    cancel_->Disable();
    // The list shows only its drop-down button; the dropped list is two
    // thirds of the client area wide.
    list_->SetMinSize(wxSize(list_->GetButtonSize().x, -1));
    SetSizerAndFit(top);
    // The client width is known only after the fit; 600 pixels, for example, give a list 400 wide.
    list_->SetPopupMinWidth(GetClientSize().x * 2 / 3);
    CentreOnScreen();

    // None of these handlers calls Skip, so the default handling of OK, Cancel and the close box
    // does not run. The model ends the dialog through EndDialog.
    ok_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { model_.OnOK(); });
    cancel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { model_.OnCancel(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { model_.OnCancel(); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { model_.OnTimer(); });
    list_->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent&) { model_.OnDropDown(); });
    list_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { model_.OnSelChange(list_->GetSelection()); });
    // Closing the list confirms whatever is selected at that moment; with no selection the index
    // is wxNOT_FOUND (-1).
    list_->Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent&) {
      if (!closing_) model_.OnSelConfirm(list_->GetSelection());
    });
    // Comes after the controls and bindings because the model may call back into the view at once.
    model_.OnInitDialog(*this);
    // The search runs once the dialog is on screen.
    CallAfter([this] { model_.StartSearch(); });
  }

  void ShowFields(const std::string& title, const std::string& debugger,
                  const std::string& interface, const std::string& zcb_id) override {
    const std::string* values[] = {&title, &debugger, &interface, &zcb_id};
    for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->SetLabel(Screen(*values[i]));
  }
  void FillCandidates(const std::vector<std::string>& entries, int selected) override {
    list_->Clear();
    for (const std::string& e : entries) list_->Append(Screen(e));
    // Setting the selection from code sends no wxEVT_COMBOBOX, so the model does not get its own
    // choice back through OnSelChange.
    list_->SetSelection(selected);
  }
  void EnableChoice() override {
    list_->Enable();
    ok_->Enable();
    cancel_->Enable();
    ok_->SetDefault();
  }
  void OpenCandidateList() override {
    list_->SetFocus();
    SetCursor(wxCursor(wxCURSOR_ARROW));
    list_->Popup();
  }
  // The list's children go after this body: a list still dropped then
  // closes up on a dialog that is gone.
  ~LoaderDialog() override { closing_ = true; }

  void ShowConfiguring() override {
    list_->Dismiss();
    list_->Disable();
    ok_->Hide();
    cancel_->Hide();
    configuring_->Show();
    // Layout places the text now that the buttons are hidden, and Update paints it at once instead
    // of waiting for the event loop.
    Layout();
    Update();
  }
  // Ticks repeat, each calling the model's OnTimer, until StopTimer or EndDialog.
  void StartTimer(int milliseconds) override { timer_.Start(milliseconds, wxTIMER_CONTINUOUS); }
  void StopTimer() override { timer_.Stop(); }
  void EndDialog(bool ok) override {
    timer_.Stop();
    // EndModal is valid only while the modal loop runs; a call before ShowModal just stops the
    // timer.
    if (IsModal()) EndModal(ok ? wxID_OK : wxID_CANCEL);
  }

 private:
  CZem71Dlg& model_;
  wxTimer timer_;
  std::vector<wxStaticText*> fields_;
  wxOwnerDrawnComboBox* list_ = nullptr;
  bool closing_ = false;
  wxStaticText* configuring_ = nullptr;
  wxBoxSizer* buttons_ = nullptr;
  wxButton* ok_ = nullptr;
  wxButton* cancel_ = nullptr;
};

}  // namespace

int WxLoaderUi::ShowLoaderError(const LoaderError& error) {
  wxBell();
  ErrorDialog dialog(error, *this);
  dialog.ShowModal();
  // The value of ShowModal is a wx id, so the launcher's own choice value is returned instead.
  return dialog.Choice();
}

// xdg-open on the manual, watched from the event loop of whatever dialog
// is up. It ends soon after handing the file on; ending with a failure (3:
// no method available, the usual case without a browser) means nothing
// showed the manual.
class WxLoaderUi::HelpWatch : public wxTimer {
 public:
  void Open(const std::string& help_file) {
    // One viewer at a time: a request while the last one still runs is dropped.
    if (viewer_.Started() && viewer_.Running()) return;
    viewer_ = platform::Process();
    file_ = help_file;
    platform::ProcessOptions options;
    options.argv = {"xdg-open", help_file};
    options.in = platform::StreamMode::kNull;
    std::string error;
    if (!viewer_.Start(options, &error)) return ShowHelpNotShown(HelpNotShownText(file_) + " (" + error + ")");
    // Polls five times a second through Notify.
    Start(200, wxTIMER_CONTINUOUS);
  }
  // For the end of the launcher, when no event loop delivers ticks. It waits for the viewer and
  // then calls Notify itself. A viewer still running after the wait is left without a message, and
  // one already reported has been reset, so nothing shows twice.
  void Finish() {
    if (viewer_.Started()) viewer_.Wait(kFinishWaitMs);
    Notify();
  }
  void Notify() override {
    if (!viewer_.Started() || viewer_.Running()) return;
    Stop();
    // A viewer that ended without an exit code counts as having shown the manual.
    const int code = viewer_.ExitCode().value_or(0);
    // Reset before the box opens, because the box runs an event loop in which help can be asked
    // for again.
    viewer_ = platform::Process();
    if (code != 0) ShowHelpNotShown(HelpNotShownText(file_));
  }

 private:
  // A viewer that hangs must not keep the launcher from ending.
  static constexpr int kFinishWaitMs = 20000;
  platform::Process viewer_;
  std::string file_;
};

WxLoaderUi::WxLoaderUi() : help_(std::make_unique<HelpWatch>()) {}

// Defined here, where HelpWatch is a complete type, as unique_ptr needs to delete it.
WxLoaderUi::~WxLoaderUi() = default;

void WxLoaderUi::OpenHelp(const std::string& help_file) {
  // A missing manual gets its own message and no viewer is started.
  if (!platform::IsRegularFile(help_file)) return ShowHelpNotShown(HelpFileMissingText(help_file));
  help_->Open(help_file);
}

void WxLoaderUi::FinishHelp() { help_->Finish(); }

// The view lives only for this call, so the model must not use it afterwards. The outcome stays in
// the model, as nothing is returned.
void WxLoaderUi::RunDialog(CZem71Dlg& dialog) {
  LoaderDialog window(dialog);
  window.ShowModal();
}

bool WxModifiersHeld() {
  // Reads the keys at the moment of the call; all three must be down together.
  return wxGetKeyState(WXK_SHIFT) && wxGetKeyState(WXK_CONTROL) && wxGetKeyState(WXK_ALT);
}

}  // namespace launcher
