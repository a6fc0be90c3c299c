// The frame's commands: the menus', tool bar's and accelerators' events go
// to the IDE's commands (ide/core/ide_commands), which the frame serves
// with its questions, file choosers, dialogs and status line; the frame
// runs the commands of its own windows (the search, the clipboard, the
// panes, Exit and the recent projects) and keeps the dialog hooks the
// tests replace.
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "gui/common_dialogs.h"
#include "gui/menu_builder.h"
#include "ide/app/ide_dialogs.h"
#include "ide/app/ide_frame.h"
#include "ide/app/search_results.h"
#include "ide/app/wx_utf8.h"
#include "ide/core/ide_models.h"
#include "ide/core/ide_resources.h"

namespace ideapp {

using enum ide::CommandId;
using enum ide::StringId;
using ide::Text;

// What the commands ask of the frame.
class IdeFrame::CommandUi : public ide::IdeUi {
 public:
  // The adapter keeps only a reference: the frame owns it through ui_, so it must not be used once
  // the frame is gone.
  explicit CommandUi(IdeFrame& frame) : frame_(frame) {}

  uint32_t SelectedKey() const override { return frame_.SelectedKey(); }
  // Whatever is neither wxYES nor wxNO becomes kCancel, so a caller can get kCancel even when it
  // asked without a Cancel button.
  ide::Answer Ask(const std::string& text, bool with_cancel) override {
    const int a = frame_.Ask(text, with_cancel);
    return a == wxYES ? ide::Answer::kYes : a == wxNO ? ide::Answer::kNo : ide::Answer::kCancel;
  }
  void Message(const std::string& text) override { frame_.Message(text); }
  void Inform(const std::string& text) override { frame_.Inform(text); }
  // A zero title id passes an empty title instead of looking up a string.
  bool ChooseFile(const ide::FileChoice& choice, std::string& path) override {
    return gui::ShowFileDialog(
        &frame_,
        choice.mode == ide::FileChooser::kSaveAs ? gui::FileDialogMode::kSaveAs
                                                 : gui::FileDialogMode::kOpen,
        choice.default_ext, choice.filter, path, choice.title ? Text(choice.title) : "");
  }
  // The chosen files are appended to paths, so entries already there stay; on Cancel the function
  // returns before touching the list.
  bool ChooseFiles(const ide::FileChoice& choice, const std::string& folder,
                   std::vector<std::string>& paths) override {
    wxFileDialog d(&frame_, gui::ToWx(Text(choice.title)), gui::ToWx(folder), "",
                   gui::ToWx(gui::FileDialogWildcard(choice.filter)),
                   wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    if (d.ShowModal() != wxID_OK) return false;
    wxArrayString chosen;
    d.GetPaths(chosen);
    for (const wxString& p : chosen) paths.push_back(Utf8(p));
    return true;
  }
  // A new project goes through the frame's virtual AskNewProject, which the tests can replace; the
  // properties of an existing one open the dialog directly.
  bool EditProject(ide::NewProjectForm& form) override {
    if (form.new_project) return frame_.AskNewProject(form);
    return ShowProjectDialog(&frame_, frame_.chips_, form, frame_.settings_.ini_path);
  }
  int EditSource(ide::CSrcInfo& entry) override { return ShowSourceProperties(&frame_, entry); }
  bool EditInclude(std::string& path) override { return ShowIncludeProperties(&frame_, path); }
  bool EditEditorSettings(ide::IdeSettings& settings) override {
    return ShowEditorConfiguration(&frame_, settings);
  }
  bool EditDebuggerOptions(const std::string& ini_path) override {
    return ShowDebuggerConfiguration(&frame_, ini_path);
  }
  bool ShiftDown() const override { return wxGetKeyState(WXK_SHIFT); }
  void SetStatus(const std::string& text) override { frame_.ShowStatus(text); }
  void ClearConsoleView() override { frame_.view_->Clear(); }
  void RememberProject(const std::string& path) override { frame_.RememberProject(path); }
  // CallAfter queues the work for the event loop, so it runs after the current handler has
  // returned, not inside this call.
  void Later(std::function<void()> work) override { frame_.CallAfter(std::move(work)); }

 private:
  IdeFrame& frame_;
};

// The document, console and steering are dereferenced here, so they must exist first, and ui_ is
// made before the commands that receive it. The members' declaration order matters too: commands_
// comes after all of these and is therefore destroyed before them.
void IdeFrame::MakeCommands() {
  ui_ = std::make_unique<CommandUi>(*this);
  commands_ = std::make_unique<ide::IdeCommands>(ide::IdeCommands::Parts{
      *doc_, settings_, chips_, *console_, *steering_, *ui_, options_.program_path});
}

void IdeFrame::OnCommandEvent(wxCommandEvent& event) {
  const int id = gui::CommandId(event.GetId());
  // Search is taken before the Enabled test, so this event reaches OnSearch whatever state the
  // commands report.
  if (id == kCmdSearch) {
    OnSearch();
    return;
  }
  if (!Enabled(id)) return;
  RunCommand(id);
}

bool IdeFrame::Enabled(int id) const { return commands_ && commands_->Enabled(id); }

// An empty result means the command has no check state, which differs from false, an unticked one.
std::optional<bool> IdeFrame::Checked(int id) const {
  return commands_ ? commands_->Checked(id) : std::nullopt;
}

void IdeFrame::OnUpdateUi(wxUpdateUIEvent& event) {
  const int id = gui::CommandId(event.GetId());
  // Ids below 900 keep the state they have; the commands are not asked about them.
  if (id < 900) return;
  event.Enable(Enabled(id));
  if (std::optional<bool> c = Checked(id)) event.Check(*c);
}

// The IDE's commands get the id first, and the switch sees only what Run declines. Enabled is not
// consulted here, only in OnCommandEvent. Nothing runs before started_ is set or once closing_ is.
void IdeFrame::RunCommand(int id) {
  if (!started_ || closing_) return;
  if (commands_->Run(id)) return;
  switch (id) {
    case kCmdPasteSearchText:
      PasteSearchText();
      return;
    case kCmdSearch:
      OnSearch();
      return;
    case kCmdCopy:
    // Cut shares Copy's path, so it removes nothing from either pane.
    case kCmdCut:
      // The results window's chosen rows when it has the keyboard, as its
      // own Ctrl+C; the build output's selection otherwise.
      if (results_->HasKeyboard()) results_->CopySelection();
      else console_view_->Copy();
      return;
    // Paste goes to the search box whichever pane has the focus.
    case kCmdPaste:
      combo_->Paste();
      return;
    case kCmdAppExit:
      Close();
      return;
    case kCmdNextPane:
    case kCmdPrevPane: {
      wxWindow* panes[] = {tree_, combo_, console_view_};
      // With the focus outside the three panes the tree counts as current, so Next goes to the
      // search box and Previous to the console.
      int at = 0;
      for (int i = 0; i < 3; ++i)
        if (wxWindow::FindFocus() == panes[i]) at = i;
      // Adding 2 modulo 3 steps back by one without going negative: from the tree, (0 + 2) % 3 = 2
      // is the console; Next from the console gives (2 + 1) % 3 = 0, the tree.
      panes[(at + (id == kCmdNextPane ? 1 : 2)) % 3]->SetFocus();
      return;
    }
    default:
      // The upper bound follows the current list: with two recent projects only offsets 0 and 1
      // pass, and any other unknown id is ignored.
      if (id >= kCmdRecentFile1 && id < kCmdRecentFile1 + static_cast<int>(recent_.Size()))
        OpenRecentProject(static_cast<size_t>(id - kCmdRecentFile1));
      return;
  }
}

bool IdeFrame::AskNewProject(ide::NewProjectForm& form) {
  return ShowProjectDialog(this, chips_, form, settings_.ini_path);
}

int IdeFrame::Ask(const std::string& text, bool with_cancel) {
  // The common box, which shows the question icon.
  const int r = gui::ShowMessageBox(this, text, Text(kStrAppTitle),
                                    (with_cancel ? gui::kMbYesNoCancel : gui::kMbYesNo) | gui::kMbIconQuestion);
  // Any result besides Yes and No counts as wxCANCEL.
  return r == gui::kIdYes ? wxYES : r == gui::kIdNo ? wxNO : wxCANCEL;
}

void IdeFrame::Message(const std::string& text) {
  gui::ShowMessageBox(this, text, Text(kStrAppTitle), gui::kMbIconExclamation);
}

void IdeFrame::Inform(const std::string& text) {
  gui::ShowMessageBox(this, text, Text(kStrAppTitle), gui::kMbIconInformation);
}

}  // namespace ideapp
