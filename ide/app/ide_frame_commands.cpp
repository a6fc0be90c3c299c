// The frame's commands: the menus', tool bar's and accelerators' events,
// which commands are enabled and checked, the dispatch of one command, the
// programs started from the frame (help files, the folder view, the tools,
// the launcher and the panel emulator), the configuration dialogs and the
// dialog hooks the tests replace.
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <thread>

#include "gui/common_dialogs.h"
#include "gui/menu_builder.h"
#include "ide/app/ide_dialogs.h"
#include "ide/app/ide_frame.h"
#include "ide/core/ide_models.h"
#include "ide/core/ide_resources.h"
#include "ide/core/ide_paths.h"
#include "ide/core/makefile.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/strformat.h"

namespace ideapp {

using enum ide::CommandId;
using enum ide::StringId;
using ide::Text;

void IdeFrame::OnCommandEvent(wxCommandEvent& event) {
  const int id = gui::CommandId(event.GetId());
  if (id == kCmdSearch) {
    OnSearch();
    return;
  }
  if (!Enabled(id)) return;
  RunCommand(id);
}

bool IdeFrame::Enabled(int id) const {
  if (!doc_) return false;
  const bool open = doc_->m_bOpen;
  const ide::CChipDB* chip = open ? doc_->Chip() : nullptr;
  const int type = ide::ItemKeyType(SelectedKey());
  const bool idle = console_ && !console_->Running();
  switch (id) {
    case kCmdSaveProject:
    case kCmdProjectProperties:
    case kCmdAddNewFile:
    case kCmdAddExistingFile:
    case kCmdSearchAllIncludes:
    case kCmdEditFile:
    case kCmdFileProperties:
    case kCmdForDebug:
    case kCmdForRelease:
    case kCmdEditBatch:
      return open;
    case kCmdAddNewInclude:
    case kCmdSearchInclude:
    case kCmdCompile:
      return open && (type == 1 || type == 2 || type == 3 || type == 8) &&
             (id != kCmdCompile || idle);
    case kCmdRemoveFile:
      return open && ((type >= 1 && type <= 5) || type == 9 || type == 10);
    case kCmdChangeOpt:
      return chip && chip->m_bNeedOpt;
    case kCmdChangeCrd:
      return chip && chip->m_bNeedGlf;
    case kCmdChangeCfg:
      return chip && chip->m_bItron;
    case kCmdEditExternal:
      return open && (type == 1 || type == 2 || type == 3 || type == 8 || type == 9 || type == 10);
    case kCmdLinkForward:
    case kCmdLinkBackward:
      return open && type >= 1 && type <= 5;
    case kCmdBuild:
    case kCmdRebuild:
    case kCmdExecuteDebugger:
    case kCmdDebugHex:
      return open && idle;
    case kCmdStopBuild:
      return console_ && console_->Running();
    case kCmdPanelEmulator:
      return chip && chip->m_bWithPanel;
    default:
      return true;
  }
}

std::optional<bool> IdeFrame::Checked(int id) const {
  if (id == kCmdForDebug) return doc_ && doc_->m_bOpen && !doc_->m_bRelease;
  if (id == kCmdForRelease) return doc_ && doc_->m_bOpen && doc_->m_bRelease;
  return std::nullopt;
}

void IdeFrame::OnUpdateUi(wxUpdateUIEvent& event) {
  const int id = gui::CommandId(event.GetId());
  if (id < 900) return;
  event.Enable(Enabled(id));
  if (std::optional<bool> c = Checked(id)) event.Check(*c);
}

void IdeFrame::RunCommand(int id) {
  if (!started_ || closing_) return;
  const bool open = doc_->m_bOpen;
  switch (id) {
    case kCmdNewProject:
      NewProject();
      return;
    case kCmdOpenProject:
      OpenProjectCommand();
      return;
    case kCmdSaveProject:
      if (open) {
        steering_->SaveAllEditors();
        doc_->SaveProject(doc_->ProjectFilePath());
      }
      return;
    case kCmdProjectProperties:
      ProjectProperties();
      return;
    case kCmdAddNewFile:
      AddNewFile();
      return;
    case kCmdAddExistingFile:
      AddExistingFiles();
      return;
    case kCmdAddNewInclude:
      AddNewInclude();
      return;
    case kCmdRemoveFile:
      RemoveSelected();
      return;
    case kCmdSearchInclude:
      SearchIncludes(false);
      return;
    case kCmdSearchAllIncludes:
      SearchIncludes(true);
      return;
    case kCmdChangeOpt:
    case kCmdChangeCrd:
    case kCmdChangeCfg:
      ChangeChipFile(id);
      return;
    case kCmdEditFile:
      EditSelected(false);
      return;
    case kCmdEditExternal:
      EditSelected(true);
      return;
    case kCmdFileProperties:
      FileProperties();
      return;
    case kCmdExplorer:
      OpenFolder(open ? doc_->m_strDirectory : platform::GetEnvOr("HOME", "/"));
      return;
    case kCmdForDebug:
    case kCmdForRelease:
      if (open) {
        doc_->m_bRelease = id == kCmdForRelease;
        RebuildTree(0);
      }
      return;
    case kCmdBuild:
    case kCmdRebuild:
      if (!BuildChecks()) return;
      RunMake(id == kCmdBuild
                  ? (doc_->m_bRelease ? ide::kTargetReleaseBuild : ide::kTargetDebugBuild)
                  : (doc_->m_bRelease ? ide::kTargetReleaseRebuild : ide::kTargetDebugRebuild),
              kStrBuildTitle, false, 0, 0);
      return;
    case kCmdStopBuild:
      // Each press shows that it was taken: the first nine wait for the
      // build's tools to see the request.
      if (const int presses = console_->StopBuild(); presses > 0)
        SetStatusText(gui::ToWx(platform::StrPrintf(Text(kStrStopTaken).c_str(), presses)));
      return;
    case kCmdCompile:
      CompileSelected();
      return;
    case kCmdExecuteDebugger:
      if (!BuildChecks()) return;
      RunMake(std::string("--question ") +
                  (doc_->m_bRelease ? ide::kTargetReleaseBuild : ide::kTargetDebugBuild),
              0, true, kCmdDebugUpToDate, kCmdDebugOutOfDate);
      return;
    case kCmdDebugHex:
      if (!BuildChecks()) return;
      RunMake(std::string("--question ") + ide::kTargetReleaseBuild, 0, true, kCmdHexUpToDate,
              kCmdHexOutOfDate);
      return;
    case kCmdDebugUpToDate:
      StartLauncherFor(false);
      return;
    case kCmdHexUpToDate:
      StartLauncherFor(true);
      return;
    case kCmdDebugOutOfDate:
    case kCmdHexOutOfDate: {
      if (!open) return;
      const int a = Ask(Text(kStrBuildBeforeDebug), true);
      const bool hex = id == kCmdHexOutOfDate;
      if (a == wxCANCEL) return;
      if (a == wxNO) {
        StartLauncherFor(hex);
        return;
      }
      RunMake(hex ? ide::kTargetReleaseBuild
                  : (doc_->m_bRelease ? ide::kTargetReleaseBuild : ide::kTargetDebugBuild),
              kStrBuildTitle, false, hex ? kCmdHexUpToDate : kCmdDebugUpToDate, 0);
      return;
    }
    case kCmdEditBatch:
      if (open && !console_->Running())
        steering_->OpenSourceFile(
            platform::JoinPath(doc_->m_strDirectory, doc_->m_strProjectName + ".cmd"), 0, false);
      return;
    case kCmdPanelEmulator:
      StartPanel();
      return;
    case kCmdEditorConfig:
      EditorConfiguration();
      return;
    case kCmdDebuggerConfig:
      DebuggerConfiguration();
      return;
    case kCmdToolTextEditor:
    case kCmdToolOptEditor:
    case kCmdToolGlfEditor:
    case kCmdToolDosPrompt:
    case kCmdToolDebugger:
    case kCmdToolPanel:
      StartTool(id);
      return;
    case kCmdManuals:
      OpenHelpFile(
          platform::JoinPath(platform::JoinPath(ProgramFolder(), "Manuals"), Text(kStrManualsFile)),
          Text(kStrManualsFile));
      return;
    case kCmdHelpTopics: {
      // The IDE's manual beside the program, else the tool folder's copy.
      const std::string name = Text(kStrHelpName) + ".html";
      std::string file = platform::JoinPath(ProgramFolder(), name);
      if (!ide::IsExistingFile(file)) file = platform::JoinPath(settings_.tool_folder, name);
      OpenHelpFile(file, name);
      return;
    }
    case kCmdLinkForward:
    case kCmdLinkBackward:
      MoveLinkOrder(id == kCmdLinkForward);
      return;
    case kCmdEveryChipBuild:
      EveryChipBuild();
      return;
    case kCmdRebuildAllAndQuit:
    case kCmdRebuildReleaseAndQuit:
      if (!open) return;
      doc_->m_bRelease = id == kCmdRebuildReleaseAndQuit;
      doc_->m_bModified = true;
      SaveEditorsAndProject();
      // Both builds write into their folders, which a copied project may lack.
      for (const char* sub : {"Debug", "Release"}) {
        const std::string folder = platform::JoinPath(doc_->m_strDirectory, sub);
        if (!ide::CreateFolderPath(folder)) {
          Message(Text(kStrFailCreateFolder) + "\n" + folder);
          return;
        }
      }
      RunMake(id == kCmdRebuildAllAndQuit ? ide::kTargetAllRebuild : ide::kTargetReleaseRebuild,
              kStrBuildTitle, false, kCmdAppExit, 0);
      return;
    case kCmdPasteSearchText:
      PasteSearchText();
      return;
    case kCmdSearch:
      OnSearch();
      return;
    case kCmdCopy:
    case kCmdCut:
      console_view_->Copy();
      return;
    case kCmdPaste:
      combo_->Paste();
      return;
    case kCmdAppExit:
      Close();
      return;
    case kCmdAbout:
      Inform("IDE Version 2.02");
      return;
    case kCmdNextPane:
    case kCmdPrevPane: {
      wxWindow* panes[] = {tree_, combo_, console_view_};
      int at = 0;
      for (int i = 0; i < 3; ++i)
        if (wxWindow::FindFocus() == panes[i]) at = i;
      panes[(at + (id == kCmdNextPane ? 1 : 2)) % 3]->SetFocus();
      return;
    }
    default:
      if (id >= kCmdRecentFile1 && id < kCmdRecentFile1 + static_cast<int>(recent_.Size()))
        OpenRecentProject(static_cast<size_t>(id - kCmdRecentFile1));
      return;
  }
}

bool IdeFrame::Spawn(const std::vector<std::string>& argv, const std::string& cwd, const std::string& failure) {
  platform::ProcessOptions o;
  o.argv = argv;
  o.cwd = cwd;
  o.env = ChildEnv();
  o.in = platform::StreamMode::kNull;
  auto p = std::make_shared<platform::Process>();
  if (!p->Start(o)) return false;
  // Reaped on a thread of its own, so no zombie stays behind.
  std::thread([p, failure, late = late_failures_] {
    const std::optional<int> code = p->Wait(-1);
    if (failure.empty() || (code && *code == 0)) return;
    std::lock_guard<std::mutex> lock(late->mutex);
    late->texts.push_back(failure);
  }).detach();
  return true;
}

void IdeFrame::ShowLateFailures() {
  std::vector<std::string> texts;
  {
    std::lock_guard<std::mutex> lock(late_failures_->mutex);
    texts.swap(late_failures_->texts);
  }
  for (const std::string& t : texts) Message(t);
}

std::string IdeFrame::ProgramFolder() const {
  return ide::GetFolderOf(ide::NormalisePath(options_.program_path));
}

void IdeFrame::OpenHelpFile(const std::string& file, const std::string& name) {
  // The desktop's viewer shows it; a file that is not there, or a viewer
  // that gives up (no method to open it), is said so here, since the viewer
  // would only show an error of its own, or nothing.
  const std::string failure = "Fail to open \"" + name + "\".\nPlease check the existence of\n" + file;
  if (!ide::IsExistingFile(file) || !Spawn({"xdg-open", file}, ide::GetFolderOf(file), failure)) Message(failure);
}

void IdeFrame::OpenFolder(const std::string& folder) {
  const std::vector<std::string> argv{"xdg-open", ide::DriveRootFix(folder)};
  if (!Spawn(argv, folder, "Fail to start Explorer!\n" + argv[1])) Message("Fail to start Explorer!\n" + argv[1]);
}

bool IdeFrame::AskNewProject(ide::NewProjectForm& form) {
  return ShowProjectDialog(this, chips_, form, settings_.ini_path);
}

int IdeFrame::Ask(const std::string& text, bool with_cancel) {
  wxMessageDialog box(this, gui::ToWx(text), gui::ToWx(Text(kStrAppTitle)),
                      (with_cancel ? wxYES_NO | wxCANCEL : wxYES_NO) | wxICON_QUESTION);
  const int r = box.ShowModal();
  return r == wxID_YES ? wxYES : r == wxID_NO ? wxNO : wxCANCEL;
}

void IdeFrame::Message(const std::string& text) {
  gui::ShowMessageBox(this, text, Text(kStrAppTitle), gui::kMbIconExclamation);
}

void IdeFrame::Inform(const std::string& text) {
  gui::ShowMessageBox(this, text, Text(kStrAppTitle), gui::kMbIconInformation);
}

void IdeFrame::StartLauncherFor(bool hex) {
  if (!doc_->m_bOpen) return;
  const std::string& f = doc_->m_strDirectory;
  const std::string own_batch = platform::JoinPath(f, doc_->m_strProjectName + ".cmd");
  if (hex) {
    steering_->StartLoader(platform::JoinPath(f, "Release/RE" + doc_->m_strCustomerCode + ".hex"),
                           ide::ProgramSteering::ExistingBatch("AutoExec.cmd", f, own_batch), f);
  } else {
    steering_->StartLoader(
        platform::JoinPath(f, std::string(doc_->m_bRelease ? "Release/" : "Debug/") +
                                  doc_->m_strProjectName + ".elf"),
        own_batch, f);
  }
}

void IdeFrame::StartPanel() {
  const ide::CChipDB* chip = doc_->m_bOpen ? doc_->Chip() : nullptr;
  if (!chip || !chip->m_bWithPanel) return;
  Spawn({platform::JoinPath(settings_.tool_folder, "Segmo"), "/IDE", "/TD" + chip->m_strChipType,
         doc_->m_strProjectName + ".zpe"},
        doc_->m_strDirectory);
}

void IdeFrame::StartTool(int id) {
  const std::string cwd = doc_->m_bOpen ? doc_->m_strDirectory : "";
  if (id == kCmdToolDebugger) {
    if (steering_->FindOwnDebuggerWindow()) return;
    const std::string own_batch =
        doc_->m_bOpen ? platform::JoinPath(cwd, doc_->m_strProjectName + ".cmd") : std::string();
    steering_->StartLoader("", ide::ProgramSteering::ExistingBatch("AUTOEXEC.CMD", cwd, own_batch), cwd);
    return;
  }
  if (id == kCmdToolDosPrompt) {
    const std::string shell = platform::JoinPath(settings_.tool_folder, "Envoka");
    if (!Spawn({"x-terminal-emulator", "-e", shell}, cwd)) {
      const std::string term = platform::GetEnvOr("TERMINAL", "");
      if ((term.empty() || !Spawn({term, "-e", shell}, cwd)) && !Spawn({"xterm", "-e", shell}, cwd))
        Message("Fail to start\n" + shell + "\nNo terminal program (x-terminal-emulator, $TERMINAL or xterm) can be started.");
    }
    return;
  }
  const char* name = id == kCmdToolTextEditor  ? "Scrivo"
                     : id == kCmdToolOptEditor ? "Optora"
                     : id == kCmdToolGlfEditor ? "Glf2"
                                               : "Segmo";
  const std::string program = platform::JoinPath(settings_.tool_folder, name);
  if (!Spawn({program}, cwd)) Message("Fail to start\n" + program);
}

void IdeFrame::EditorConfiguration() {
  ide::IdeSettings s = settings_;
  if (!ShowEditorConfiguration(this, s)) return;
  settings_ = s;
  ide::WriteEditorSettings(settings_);
  steering_->SetSettings(settings_);
}

void IdeFrame::DebuggerConfiguration() {
  if (!ShowDebuggerConfiguration(this, settings_.ini_path)) return;
  settings_.use_emulation = ide::ReadDebuggerOptions(settings_.ini_path).emulation;
  steering_->SetSettings(settings_);
}

}  // namespace ideapp
