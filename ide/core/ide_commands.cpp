/*
 * Looks up a command id in one table and runs the member function named there on the open project,
 * the console, the editors and the debugger. Commands that alter the project mark it modified,
 * delete the outputs this makes stale and send a hint for the views. Build commands pass RunMake
 * the ids to follow on success and on error, which come back as later commands, so one user action
 * can run through several methods. These methods do not wait for child processes: Tick must be
 * called repeatedly to show late failures and take up a finished chip file.
 */
#include "ide/core/ide_commands.h"

#include <unistd.h>

#include <algorithm>
#include <set>
#include <span>
#include <thread>

#include "ide/core/build_commands.h"
#include "ide/core/ide_paths.h"
#include "ide/core/ide_resources.h"
#include "ide/core/include_scanner.h"
#include "ide/core/makefile.h"
#include "ide/core/new_project.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/strformat.h"

namespace ide {

const FileChoice kChooseProject = {FileChooser::kOpen, "zpx", "Qentra Project File (*.zpx)|*.zpx||",
                                   0};
const FileChoice kChooseNewSource = {
    FileChooser::kSaveAs, "", "Source Files (*.c;*.cpp;*.S)|*.c; *.cpp; *.S|All Files (*.*)|*.*||",
    kStrAddNewSource};
// The lower-case assembler and upper-case C names are listed too: the
// chooser's patterns heed case, the file types do not.
const FileChoice kChooseExisting = {
    FileChooser::kOpenMany, "",
    "Source Files (*.c;*.cpp;*.S)|*.c;*.cpp;*.S;*.s;*.C|Obj/Library Files (*.o;*.a)|*.o; *.a|"
    "All Files (*.*)|*.*||",
    kStrAddExisting};
const FileChoice kChooseAsmInclude = {FileChooser::kSaveAs, "inc",
                                      "Include file (*.inc)|*.inc|All Files (*.*)|*.*||",
                                      kStrAddNewInclude};
const FileChoice kChooseCInclude = {
    FileChooser::kSaveAs, "h", "Include file (*.h)|*.h|All Files (*.*)|*.*||", kStrAddNewInclude};

namespace {

// Any file can be chosen as well: the choosers' patterns heed case.
// clang-format off
constexpr ChipFileRow kChipFiles[] = {
    {kCmdChangeOpt, kPosOpt, 0,
     {FileChooser::kOpen, "", "OPT File (*.opt)|*.opt|All Files (*.*)|*.*||", kStrSelectOpt}},
    {kCmdChangeCrd, kPosCrd, 1,
     {FileChooser::kOpen, "", "CRD File (*.crd)|*.crd|All Files (*.*)|*.*||", kStrSelectCrd}},
    {kCmdChangeCfg, kPosCfg, -1,
     {FileChooser::kOpen, "", "CFG File (*.cfg)|*.cfg|All Files (*.*)|*.*||", kStrSelectCfg}},
};
// clang-format on

// The chip's editors of the option and character-ROM files.
const char* ChipEditor(int which) { return which == 0 ? "Optora" : "Glf2"; }
// which is 0 for the option file and 1 for the character-ROM file, here and in the other helpers
// that take it. The third column of kChipFiles holds the same number, with -1 for the
// configuration file, which has no such editor.
bool ChipNeeds(const CChipDB& chip, int which) {
  return which == 0 ? chip.m_bNeedOpt : chip.m_bNeedGlf;
}
const char* ChipFileSuffix(int which) { return which == 0 ? ".opt" : ".crd"; }

std::vector<std::string> CreateCommand(const std::string& tool_folder, int which,
                                       const std::string& chip_type, const std::string& path) {
  // One argument per element, so a path with blanks needs no quoting. For the option file, chip
  // type T1 and /p/a.opt this runs Optora /IDE /TDT1 /Q /p/a.opt.
  return {platform::JoinPath(tool_folder, ChipEditor(which)), "/IDE", "/TD" + chip_type, "/Q",
          path};
}

// The position an item's change makes stale: the configuration file's
// kernel outputs, else the entry's.
int StalePosition(uint32_t key) {
  // An include of the configuration file needs no case here: its key already carries kPosCfg as
  // the position.
  return ItemKeyType(key) == kTypeCfg ? kPosCfg : ItemKeyPosition(key);
}

const char* BuildTarget(bool release) { return release ? kTargetReleaseBuild : kTargetDebugBuild; }

}  // namespace

// One command: its id, when it is enabled (and the traits the selected
// item needs, any of them; 0 for none) and what it does.
struct IdeCommands::Row {
  enum class Need {
    kNothing,  // always
    kProject,  // a project is loaded
    kIdle,     // a project is loaded and the console runs no child
    kRunning,  // the console runs a child
    kNeedOpt,  // the project's chip declares NEED_OPT
    kNeedGlf,  // ... NEED_GLF
    kItron,    // ... ITRON
    kPanel,    // ... WITH_PANEL
  };
  int id;
  Need need;
  unsigned item;
  void (IdeCommands::*run)(int id);
};

// The first row with the id wins, so an id may stand in the table once. Several rows can share a
// method, which then tells them apart by the id it is given. The table is static, so the pointer
// stays valid; null means the id is not handled here.
const IdeCommands::Row* IdeCommands::Find(int id) {
  using C = IdeCommands;
  using N = Row::Need;
  static constexpr Row kCommands[] = {
      {kCmdNewProject, N::kNothing, 0, &C::NewProjectCommand},
      {kCmdOpenProject, N::kNothing, 0, &C::OpenProjectCommand},
      {kCmdSaveProject, N::kProject, 0, &C::SaveProject},
      {kCmdProjectProperties, N::kProject, 0, &C::ProjectProperties},
      {kCmdAddNewFile, N::kProject, 0, &C::AddNewFile},
      {kCmdAddExistingFile, N::kProject, 0, &C::AddExistingFiles},
      {kCmdAddNewInclude, N::kProject, kWithIncludes, &C::AddNewInclude},
      {kCmdRemoveFile, N::kProject, kInLinkOrder | kAnInclude, &C::RemoveSelected},
      {kCmdSearchInclude, N::kProject, kWithIncludes, &C::SearchIncludes},
      {kCmdSearchAllIncludes, N::kProject, 0, &C::SearchIncludes},
      {kCmdChangeOpt, N::kNeedOpt, 0, &C::ChangeChipFile},
      {kCmdChangeCrd, N::kNeedGlf, 0, &C::ChangeChipFile},
      {kCmdChangeCfg, N::kItron, 0, &C::ChangeChipFile},
      {kCmdEditFile, N::kProject, 0, &C::EditSelected},
      {kCmdEditExternal, N::kProject, kTextFile, &C::EditSelected},
      {kCmdFileProperties, N::kProject, 0, &C::FileProperties},
      {kCmdExplorer, N::kNothing, 0, &C::Explorer},
      {kCmdForDebug, N::kProject, 0, &C::BuildType},
      {kCmdForRelease, N::kProject, 0, &C::BuildType},
      {kCmdBuild, N::kIdle, 0, &C::Build},
      {kCmdRebuild, N::kIdle, 0, &C::Build},
      {kCmdStopBuild, N::kRunning, 0, &C::StopBuild},
      {kCmdCompile, N::kIdle, kWithIncludes, &C::CompileSelected},
      {kCmdExecuteDebugger, N::kIdle, 0, &C::ExecuteDebugger},
      {kCmdDebugHex, N::kIdle, 0, &C::DebugHex},
      {kCmdEditBatch, N::kProject, 0, &C::EditBatch},
      {kCmdPanelEmulator, N::kPanel, 0, &C::StartPanel},
      {kCmdEditorConfig, N::kNothing, 0, &C::EditorConfiguration},
      {kCmdDebuggerConfig, N::kNothing, 0, &C::DebuggerConfiguration},
      {kCmdToolTextEditor, N::kNothing, 0, &C::StartTool},
      {kCmdToolOptEditor, N::kNothing, 0, &C::StartTool},
      {kCmdToolGlfEditor, N::kNothing, 0, &C::StartTool},
      {kCmdToolDosPrompt, N::kNothing, 0, &C::StartTool},
      {kCmdToolDebugger, N::kNothing, 0, &C::StartTool},
      {kCmdToolPanel, N::kNothing, 0, &C::StartTool},
      {kCmdManuals, N::kNothing, 0, &C::Manuals},
      {kCmdHelpTopics, N::kNothing, 0, &C::HelpTopics},
      {kCmdAbout, N::kNothing, 0, &C::About},
      {kCmdLinkForward, N::kProject, kInLinkOrder, &C::MoveLinkOrder},
      {kCmdLinkBackward, N::kProject, kInLinkOrder, &C::MoveLinkOrder},
      {kCmdEveryChipBuild, N::kNothing, 0, &C::EveryChipBuild},
      // The follow-ups of a build or of the up-to-date check, and of the
      // command line's rebuild modes.
      {kCmdDebugUpToDate, N::kNothing, 0, &C::UpToDate},
      {kCmdHexUpToDate, N::kNothing, 0, &C::UpToDate},
      {kCmdDebugOutOfDate, N::kNothing, 0, &C::OutOfDate},
      {kCmdHexOutOfDate, N::kNothing, 0, &C::OutOfDate},
      {kCmdRebuildAllAndQuit, N::kNothing, 0, &C::RebuildAndQuit},
      {kCmdRebuildReleaseAndQuit, N::kNothing, 0, &C::RebuildAndQuit},
  };
  for (const Row& r : kCommands)
    if (r.id == id) return &r;
  return nullptr;
}

const ChipFileRow* FindChipFile(int command) {
  for (const ChipFileRow& r : kChipFiles)
    if (r.command == command) return &r;
  return nullptr;
}

// The working folder belongs to the whole process. Commands that show a file chooser call this
// again afterwards, so that relative names count from the project folder whatever the dialog did.
void EnterProjectFolder(const CIdeDoc& doc) {
  if (doc.m_bOpen && ::chdir(doc.m_strDirectory.c_str()) != 0) {
    // The folder is gone; paths stay full, so nothing depends on it.
  }
}

// The entry and the path answer different questions. For an include the entry is the file that
// owns it and the path is the include's own; for the option and character-ROM files the path is
// set but the entry is null. With nothing fitting selected the path is empty, so callers test the
// one they use. The pointer goes into the document and may not outlast a change of its source
// list.
CSrcInfo* SelectedEntry(CIdeDoc& doc, uint32_t key, std::string* path) {
  const int type = ItemKeyType(key);
  const int pos = ItemKeyPosition(key);
  const int inc = ItemKeyInclude(key);
  CSrcInfo* entry = nullptr;
  std::string p;
  if (ItemIs(type, kInLinkOrder)) {
    entry = doc.GetEntry(pos);
    if (entry) p = entry->m_strPath;
  } else if (type == kTypeCfg) {
    entry = &doc.m_cfgEntry;
    p = entry->m_strPath;
  } else if (ItemIs(type, kAnInclude)) {
    entry = pos == kPosCfg ? &doc.m_cfgEntry : doc.GetEntry(pos);
    if (entry && inc >= 0 && inc < static_cast<int>(entry->m_includes.size()))
      p = entry->m_includes[inc];
  } else if (type == kTypeOption) {
    p = doc.m_strOptFile;
  } else if (type == kTypeCrd) {
    p = doc.m_strCrdFile;
  }
  if (path) *path = p;
  return entry;
}

IdeCommands::IdeCommands(Parts parts)
    : doc_(parts.doc),
      settings_(parts.settings),
      chips_(parts.chips),
      console_(parts.console),
      steering_(parts.steering),
      ui_(parts.ui),
      program_path_(std::move(parts.program_path)) {}

bool IdeCommands::Handles(int id) { return Find(id) != nullptr; }

// An id without a row is not this table's to judge and counts as enabled. The item test comes
// before the need, and both must hold: kCmdCompile wants a selected item with includes and an idle
// console.
bool IdeCommands::Enabled(int id) const {
  const Row* row = Find(id);
  if (!row) return true;
  const bool open = doc_.m_bOpen;
  const CChipDB* chip = open ? doc_.Chip() : nullptr;
  if (row->item != 0 && !(open && ItemIs(ItemKeyType(SelectedKey()), row->item))) return false;
  switch (row->need) {
    case Row::Need::kNothing:
      return true;
    case Row::Need::kProject:
      return open;
    case Row::Need::kIdle:
      return open && !console_.Running();
    case Row::Need::kRunning:
      return console_.Running();
    case Row::Need::kNeedOpt:
      return chip && chip->m_bNeedOpt;
    case Row::Need::kNeedGlf:
      return chip && chip->m_bNeedGlf;
    case Row::Need::kItron:
      return chip && chip->m_bItron;
    case Row::Need::kPanel:
      return chip && chip->m_bWithPanel;
  }
  return true;
}

std::optional<bool> IdeCommands::Checked(int id) const {
  if (id == kCmdForDebug) return doc_.m_bOpen && !doc_.m_bRelease;
  if (id == kCmdForRelease) return doc_.m_bOpen && doc_.m_bRelease;
  return std::nullopt;
}

// Enabled is not asked here, so a follow-up id or another caller can reach a method whose menu
// item would be grey. The methods therefore repeat the tests they depend on, such as an open
// project.
bool IdeCommands::Run(int id) {
  const Row* row = Find(id);
  if (!row) return false;
  (this->*row->run)(id);
  return true;
}

void IdeCommands::Hint(uint32_t hint) const {
  if (doc_.Context().hint) doc_.Context().hint(hint);
}

std::vector<std::string> IdeCommands::ChildEnv() const {
  return ChildEnvironment(platform::EnvironmentBlock(), settings_);
}

std::string IdeCommands::ProgramFolder() const { return GetFolderOf(NormalisePath(program_path_)); }

// ---------------------------------------------------------------- programs

bool IdeCommands::Spawn(const std::vector<std::string>& argv, const std::string& cwd,
                        const std::string& failure) {
  // False means the program did not start, and the caller may report that. Once it runs, a bad end
  // is reported through late_failures_ and Tick, and with an empty failure text not at all.
  platform::ProcessOptions o;
  o.argv = argv;
  o.cwd = cwd;
  o.env = ChildEnv();
  o.in = platform::StreamMode::kNull;
  // Shared, because the waiting thread needs the process after this method has returned.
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

void IdeCommands::ShowLateFailures() {
  // Taken out under the lock and shown after it: a message box may stay open for long, and the
  // waiting threads need the same mutex. A Tick that runs meanwhile finds the list empty and
  // repeats nothing.
  std::vector<std::string> texts;
  {
    std::lock_guard<std::mutex> lock(late_failures_->mutex);
    texts.swap(late_failures_->texts);
  }
  for (const std::string& t : texts) ui_.Message(t);
}

void IdeCommands::Tick() {
  // Neither call waits for a process that is still running. Without regular ticks a failure text
  // would stay unseen and CreateChipFileAndEdit would stay blocked by its pending editor.
  ShowLateFailures();
  FinishChipFile();
}

void IdeCommands::OpenHelpFile(const std::string& file, const std::string& name) {
  // The desktop's viewer shows it; a file that is not there, or a viewer
  // that gives up (no method to open it), is said so here, since the viewer
  // would only show an error of its own, or nothing.
  const std::string failure = FormatText(kStrFailOpenManual, {name}) + "\n" + file;
  if (!IsExistingFile(file)) {
    ui_.Message(failure);
    return;
  }
  // The file is there: the next line says what failed, as the other
  // programs of the suite say it.
  const std::string no_viewer = failure + "\n" + FormatText(kStrNoManualViewer, {file});
  if (!Spawn({"xdg-open", file}, GetFolderOf(file), no_viewer)) ui_.Message(no_viewer);
}

void IdeCommands::OpenFolder(const std::string& folder) {
  const std::vector<std::string> argv{"xdg-open", DriveRootFix(folder)};
  const std::string failed = Text(kStrFailStartExplorer) + "\n" + argv[1];
  if (!Spawn(argv, folder, failed)) ui_.Message(failed);
}

void IdeCommands::StartLauncherFor(bool hex) {
  if (!doc_.m_bOpen) return;
  const std::string& f = doc_.m_strDirectory;
  const std::string own_batch = platform::JoinPath(f, doc_.m_strProjectName + ".cmd");
  // The hex file is taken from Release whatever the build type: customer code 123 gives
  // Release/RE123.hex. Its batch file is chosen by ExistingBatch, while the .elf goes with the
  // project's own batch, such as Debug/demo.elf with demo.cmd.
  if (hex) {
    steering_.StartLoader(platform::JoinPath(f, "Release/RE" + doc_.m_strCustomerCode + ".hex"),
                          ProgramSteering::ExistingBatch("AutoExec.cmd", f, own_batch), f);
  } else {
    steering_.StartLoader(
        platform::JoinPath(f, std::string(doc_.m_bRelease ? "Release/" : "Debug/") +
                                  doc_.m_strProjectName + ".elf"),
        own_batch, f);
  }
}

void IdeCommands::StartPanel(int) {
  const CChipDB* chip = doc_.m_bOpen ? doc_.Chip() : nullptr;
  if (!chip || !chip->m_bWithPanel) return;
  Spawn({platform::JoinPath(settings_.tool_folder, "Segmo"), "/IDE", "/TD" + chip->m_strChipType,
         doc_.m_strProjectName + ".zpe"},
        doc_.m_strDirectory);
}

void IdeCommands::StartTool(int id) {
  const std::string cwd = doc_.m_bOpen ? doc_.m_strDirectory : "";
  if (id == kCmdToolDebugger) {
    if (steering_.FindOwnDebuggerWindow()) return;
    const std::string own_batch =
        doc_.m_bOpen ? platform::JoinPath(cwd, doc_.m_strProjectName + ".cmd") : std::string();
    steering_.StartLoader("", ProgramSteering::ExistingBatch("AUTOEXEC.CMD", cwd, own_batch), cwd);
    return;
  }
  if (id == kCmdToolDosPrompt) {
    const std::string shell = platform::JoinPath(settings_.tool_folder, "Envoka");
    // Three terminals in turn: x-terminal-emulator, the one named by TERMINAL, then xterm. With
    // TERMINAL unset the middle step is skipped, and the message comes when no terminal could be
    // started. None has a failure text, so a shell that later ends with an error code reports
    // nothing.
    if (!Spawn({"x-terminal-emulator", "-e", shell}, cwd)) {
      const std::string term = platform::GetEnvOr("TERMINAL", "");
      if ((term.empty() || !Spawn({term, "-e", shell}, cwd)) && !Spawn({"xterm", "-e", shell}, cwd))
        ui_.Message(Text(kStrFailStart) + "\n" + shell + "\n" + Text(kStrNoTerminal));
    }
    return;
  }
  // kCmdToolPanel is the one id left for the last branch. A new tool row would land there too
  // unless it gets a name here.
  const char* name = id == kCmdToolTextEditor  ? "Scrivo"
                     : id == kCmdToolOptEditor ? "Optora"
                     : id == kCmdToolGlfEditor ? "Glf2"
                                               : "Segmo";
  const std::string program = platform::JoinPath(settings_.tool_folder, name);
  if (!Spawn({program}, cwd)) ui_.Message(Text(kStrFailStart) + "\n" + program);
}

void IdeCommands::Manuals(int) {
  OpenHelpFile(
      platform::JoinPath(platform::JoinPath(ProgramFolder(), "Manuals"), Text(kStrManualsFile)),
      Text(kStrManualsFile));
}

void IdeCommands::HelpTopics(int) {
  // The IDE's manual beside the program, else the tool folder's copy.
  const std::string name = Text(kStrHelpName) + ".html";
  std::string file = platform::JoinPath(ProgramFolder(), name);
  if (!IsExistingFile(file)) file = platform::JoinPath(settings_.tool_folder, name);
  OpenHelpFile(file, name);
}

void IdeCommands::About(int) { ui_.Inform("IDE Version 2.02"); }

void IdeCommands::Explorer(int) {
  OpenFolder(doc_.m_bOpen ? doc_.m_strDirectory : platform::GetEnvOr("HOME", "/"));
}

void IdeCommands::EditorConfiguration(int) {
  // The dialog works on a copy, so Cancel leaves the settings alone. After OK they are written out
  // and also handed to steering_, which has to be told of them separately.
  IdeSettings s = settings_;
  if (!ui_.EditEditorSettings(s)) return;
  settings_ = s;
  WriteEditorSettings(settings_);
  steering_.SetSettings(settings_);
}

void IdeCommands::DebuggerConfiguration(int) {
  if (!ui_.EditDebuggerOptions(settings_.ini_path)) return;
  settings_.use_emulation = ReadDebuggerOptions(settings_.ini_path).emulation;
  steering_.SetSettings(settings_);
}

// ---------------------------------------------------------------- project

bool IdeCommands::SaveModified() {
  // True tells the caller to go on: nothing to save, a No, or a save that worked. Cancel and a
  // failed save both give false, so changes the user wanted kept are not dropped with the project.
  if (!doc_.m_bOpen || !doc_.m_bModified) return true;
  const Answer a = ui_.Ask(FormatText(kStrSaveChanges, {doc_.m_strProjectName}), true);
  if (a == Answer::kCancel) return false;
  if (a == Answer::kYes) return doc_.SaveProject(doc_.ProjectFilePath());
  return true;
}

void IdeCommands::CloseEditorsAndOfferStop() {
  // The editors go first; then the user may stop the debugger, whose answer
  // does not hold the project back.
  steering_.CloseAllEditors();
  steering_.StopOwnDebugger(1);
}

bool IdeCommands::OpenProjectFile(const std::string& path) {
  const std::string full = NormalisePath(path);
  std::string none;
  if (platform::ReadWholeFile(full, none, nullptr, 0)) {
    // An empty project file: a new project of that name in that folder,
    // asked for once the frame is up. The open project stays until the
    // dialog's OK, as with New Project.
    ui_.Later([this, full] { NewProject(full); });
    return true;
  }
  // The question that can stop everything comes first; closing the editors cannot be taken back,
  // so it waits until the user has agreed.
  if (!SaveModified()) return false;
  CloseEditorsAndOfferStop();
  if (!doc_.OpenProject(full) || !doc_.m_bOpen) return false;
  platform::IniWriteString(settings_.ini_path, kIdeSection, kProjectDirectoryKey,
                           NormalisePath(GetParentPath(doc_.m_strDirectory)));
  EnterProjectFolder(doc_);
  Hint(kHintReplaced);
  ui_.RememberProject(full);
  return true;
}

void IdeCommands::NewProjectCommand(int) { NewProject(); }

void IdeCommands::NewProject(const std::string& path) {
  if (!SaveModified()) return;
  // With 2 a false answer ends the command, whereas CloseEditorsAndOfferStop passes 1 and ignores
  // the answer.
  if (!steering_.StopOwnDebugger(2)) return;
  // The open project stays as it is until the dialog's OK: a Cancel there
  // loses nothing.
  NewProjectForm form;
  form.folder = DefaultProjectFolder(settings_.ini_path, settings_.tool_folder);
  if (!path.empty()) {
    // The name and folder of the file, the name not added to the folder.
    const std::string name = platform::FileNameOf(path);
    // demo.zpx gives demo. A name without a dot stays whole, since rfind then returns npos and
    // substr takes everything.
    form.name = name.substr(0, name.rfind('.'));
    form.previous_name = form.name;
    form.folder = NormalisePath(GetParentPath(path));
  }
  if (!ui_.EditProject(form)) return;
  // From here on the old project is given up, so both later exits send a hint to have the views
  // follow.
  CloseEditorsAndOfferStop();
  doc_.ResetProject();
  Hint(kHintReplaced);
  NewProjectValues values;
  values.name = form.name;
  values.folder = form.folder;
  values.chip = form.chip;
  // A negative package number becomes 0. The kind is held to 0 to 4 before the cast, so a form
  // value of 7 would count as 4.
  values.package = std::max(0, form.package);
  values.customer_code = form.customer_code;
  values.kind = static_cast<SkeletonKind>(std::clamp(form.kind, 0, 4));
  values.release = false;
  const CChipDB* chip = GetChip(form.chip, chips_);
  const unsigned mask = chip ? CreationMask(values.kind, *chip) : 0;
  // The chip's option and character-ROM files come from their editors.
  auto make = [this, &values](int which, const std::string& path) {
    const CChipDB* c = GetChip(values.chip, chips_);
    if (!c) return;
    Spawn(CreateCommand(settings_.tool_folder, which, c->m_strChipType, path), values.folder);
  };
  std::set<std::string> kept;
  // True keeps the existing file, and that takes a plain No; any other answer lets it be replaced.
  // The kept names are collected so that the closing message does not list them as created.
  auto keep = [this, &kept](const std::string& path) {
    if (ui_.Ask(Text(kStrReplaceSkeleton) + "\n" + path, false) != Answer::kNo) return false;
    kept.insert(path);
    return true;
  };
  if (!CreateNewProject(doc_, values, make, keep)) {
    Hint(kHintReplaced);
    return;
  }
  // Set after the creation, so the texts from the form are the ones that stay and the save below
  // writes them.
  doc_.m_strOptDebugC = form.opt_debug_c;
  doc_.m_strOptReleaseC = form.opt_release_c;
  doc_.m_strOptDebugAsm = form.opt_debug_asm;
  doc_.m_strOptReleaseAsm = form.opt_release_asm;
  doc_.m_strOptDebugLink = form.opt_debug_link;
  doc_.m_strOptReleaseLink = form.opt_release_link;
  doc_.m_b32BitPointer = form.ptr32;
  doc_.m_bGenerateSis = form.gen_sis;
  doc_.m_bModified = true;
  doc_.DeleteStaleOutputs(kPosOpt);
  doc_.SaveProject(doc_.ProjectFilePath());
  ui_.RememberProject(doc_.ProjectFilePath());
  if (values.kind == SkeletonKind::kExplorer) {
    ui_.Inform(Text(kStrExplorerWillStart));
    OpenFolder(doc_.m_strDirectory);
  }
  std::string list;
  // Bit n of the mask stands for suffix n: a mask of 5 names the files with suffixes 0 and 2.
  // CreationMask and kCreationSuffixes must therefore keep the same order.
  for (int bit = 0; bit < 8; ++bit) {
    const std::string file =
        platform::JoinPath(doc_.m_strDirectory, doc_.m_strProjectName + kCreationSuffixes[bit]);
    if ((mask & (1u << bit)) && !kept.count(file)) list += "\n" + file;
  }
  if (!list.empty()) ui_.Inform(Text(kStrCreatedSkeleton) + "\n" + list);
  EnterProjectFolder(doc_);
  Hint(kHintReplaced);
}

void IdeCommands::OpenProjectCommand(int) {
  std::string path =
      platform::JoinPath(DefaultProjectFolder(settings_.ini_path, settings_.tool_folder), "*.zpx");
  if (!ui_.ChooseFile(kChooseProject, path)) return;
  OpenProjectFile(path);
}

void IdeCommands::SaveProject(int) {
  if (!doc_.m_bOpen) return;
  steering_.SaveAllEditors();
  doc_.SaveProject(doc_.ProjectFilePath());
}

void IdeCommands::ProjectProperties(int) {
  if (!doc_.m_bOpen) return;
  NewProjectForm form;
  form.new_project = false;
  form.name = doc_.m_strProjectName;
  form.previous_name = form.name;
  form.folder = doc_.m_strDirectory;
  form.SelectChip(chips_, doc_.m_nCpu);
  form.package = doc_.m_nPackage;
  form.customer_code = doc_.m_strCustomerCode;
  form.opt_debug_c = doc_.m_strOptDebugC;
  form.opt_release_c = doc_.m_strOptReleaseC;
  form.opt_debug_asm = doc_.m_strOptDebugAsm;
  form.opt_release_asm = doc_.m_strOptReleaseAsm;
  form.opt_debug_link = doc_.m_strOptDebugLink;
  form.opt_release_link = doc_.m_strOptReleaseLink;
  form.ptr32 = doc_.m_b32BitPointer;
  form.gen_sis = doc_.m_bGenerateSis;
  if (!ui_.EditProject(form)) return;
  bool changed = false;
  // Copies a value when it differs and notes that it did. OK without a change thus ends below
  // before the project is marked modified and its outputs are deleted, which spares a needless
  // rebuild. Name and folder are shown in the form but not taken back.
  auto take = [&changed](auto& to, const auto& from) {
    if (to != from) to = from, changed = true;
  };
  take(doc_.m_nCpu, form.chip);
  take(doc_.m_nPackage, std::max(0, form.package));
  take(doc_.m_strCustomerCode, form.customer_code);
  take(doc_.m_strOptDebugC, form.opt_debug_c);
  take(doc_.m_strOptReleaseC, form.opt_release_c);
  take(doc_.m_strOptDebugAsm, form.opt_debug_asm);
  take(doc_.m_strOptReleaseAsm, form.opt_release_asm);
  take(doc_.m_strOptDebugLink, form.opt_debug_link);
  take(doc_.m_strOptReleaseLink, form.opt_release_link);
  take(doc_.m_b32BitPointer, static_cast<int>(form.ptr32));
  take(doc_.m_bGenerateSis, static_cast<int>(form.gen_sis));
  if (!changed) return;
  doc_.m_bModified = true;
  doc_.DeleteStaleOutputs(kPosOpt);
  Hint(kHintRefresh);
}

void IdeCommands::AddNewFile(int) {
  if (!doc_.m_bOpen) return;
  EnterProjectFolder(doc_);
  std::string path = doc_.m_strDirectory + "/";
  const bool ok = ui_.ChooseFile(kChooseNewSource, path);
  EnterProjectFolder(doc_);
  if (!ok) return;
  // The order matters: a refused name is not added, and a file that was not added is not opened.
  if (IsValidProjectFileName(path, doc_.Context().message) && doc_.AddProjectFile(path, 0))
    steering_.OpenSourceFile(path, 0, false);
}

void IdeCommands::AddExistingFiles(int) {
  if (!doc_.m_bOpen) return;
  std::vector<std::string> paths;
  const bool ok = ui_.ChooseFiles(kChooseExisting, doc_.m_strDirectory, paths);
  EnterProjectFolder(doc_);
  if (!ok) return;
  for (const std::string& path : paths)
    if (IsValidProjectFileName(path, doc_.Context().message)) doc_.AddProjectFile(path, 0);
}

void IdeCommands::AddNewInclude(int) {
  const uint32_t key = SelectedKey();
  const int type = ItemKeyType(key);
  CSrcInfo* entry = SelectedEntry(doc_, key);
  if (!entry || !ItemIs(type, kWithIncludes)) return;
  const bool asm_include = type == kTypeAsm;
  std::string path = doc_.m_strDirectory + "/" + (asm_include ? ".inc" : ".h");
  const bool ok = ui_.ChooseFile(asm_include ? kChooseAsmInclude : kChooseCInclude, path);
  EnterProjectFolder(doc_);
  if (!ok || !IsValidProjectFileName(path, doc_.Context().message)) return;
  // Normalised before the search, which compares whole strings; two spellings of one path would
  // otherwise both get in.
  path = NormalisePath(path);
  if (std::find(entry->m_includes.begin(), entry->m_includes.end(), path) !=
      entry->m_includes.end()) {
    ui_.Message(Text(kStrAlreadyRegistered) + "\n" + path);
    return;
  }
  entry->m_includes.push_back(path);
  const std::string source = entry->m_strPath;
  const Answer answer = ui_.Ask(Text(kStrOpenToAddInclude), false);
  doc_.m_bModified = true;
  doc_.DeleteStaleOutputs(StalePosition(key));
  Hint(kHintRefresh);
  // An include that exists already is not opened; a new one is, so it can be written. The source
  // follows last, for the user to put the include line in.
  if (!IsExistingFile(path)) steering_.OpenSourceFile(path, 0, false);
  if (answer == Answer::kYes) steering_.OpenSourceFile(source, 0, false);
}

void IdeCommands::RemoveSelected(int) {
  const uint32_t key = SelectedKey();
  const int type = ItemKeyType(key);
  const int pos = ItemKeyPosition(key);
  if (ItemIs(type, kInLinkOrder)) {
    doc_.RemoveSource(pos);
  } else if (ItemIs(type, kAnInclude)) {
    CSrcInfo* entry = pos == kPosCfg ? &doc_.m_cfgEntry : doc_.GetEntry(pos);
    const int inc = ItemKeyInclude(key);
    // Erasing at a position outside the list is undefined, so the key is checked against it first.
    if (!entry || inc < 0 || inc >= static_cast<int>(entry->m_includes.size())) return;
    doc_.DeleteStaleOutputs(pos);
    entry->m_includes.erase(entry->m_includes.begin() + inc);
    doc_.m_bModified = true;
    Hint(kHintRefresh);
  }
}

void IdeCommands::SearchIncludes(int id) {
  if (!doc_.m_bOpen) return;
  IncludeScanSettings s{doc_.m_strDirectory, settings_.include_path, settings_.tool_folder};
  bool changed = false;
  // Outputs are deleted just for the files whose scan reports a change, so the others are not
  // rebuilt. The configuration file is scanned when the chip has ITRON set. The other id scans the
  // selected item alone.
  if (id == kCmdSearchAllIncludes) {
    for (size_t i = 0; i < doc_.m_sources.size(); ++i)
      if (ScanIncludes(doc_.m_sources[i], s)) {
        changed = true;
        doc_.DeleteStaleOutputs(static_cast<int>(i));
      }
    if (doc_.Chip() && doc_.Chip()->m_bItron && ScanIncludes(doc_.m_cfgEntry, s)) {
      changed = true;
      doc_.DeleteStaleOutputs(kPosCfg);
    }
  } else {
    const uint32_t key = SelectedKey();
    CSrcInfo* entry = SelectedEntry(doc_, key);
    if (entry && ScanIncludes(*entry, s)) {
      changed = true;
      doc_.DeleteStaleOutputs(StalePosition(key));
    }
  }
  if (changed) {
    doc_.m_bModified = true;
    Hint(kHintRefresh);
  }
}

void IdeCommands::ChangeChipFile(int id) {
  // One method for three commands: the row supplies the chooser, the position in the project and
  // the editor. With editor -1, the configuration file, a missing file is registered but not
  // created.
  const ChipFileRow* row = FindChipFile(id);
  if (!doc_.m_bOpen || !row) return;
  std::string path = doc_.m_strDirectory + "/";
  const bool ok = ui_.ChooseFile(row->choice, path);
  EnterProjectFolder(doc_);
  if (!ok) return;
  path = NormalisePath(path);
  // A new option or character-ROM file is made by the chip's editor.
  if (doc_.AddProjectFile(path, row->position) && row->editor >= 0 && !IsExistingFile(path))
    CreateChipFile(row->editor, path);
}

bool IdeCommands::CreateChipFile(int which, const std::string& path) {
  // False means the chip does not use such a file. Whether the program started is not part of the
  // answer, and nothing here follows its end, unlike in CreateChipFileAndEdit.
  const CChipDB* chip = doc_.Chip();
  if (!chip || !ChipNeeds(*chip, which)) return false;
  Spawn(CreateCommand(settings_.tool_folder, which, chip->m_strChipType, path),
        doc_.m_strDirectory);
  return true;
}

void IdeCommands::CreateChipFileAndEdit(int which) {
  const CChipDB* chip = doc_.Chip();
  // One editor at a time: while one is pending a further request does nothing, as there is a
  // single slot for FinishChipFile to look at.
  if (!chip || !ChipNeeds(*chip, which) || pending_chip_file_) return;
  const std::string path =
      platform::JoinPath(doc_.m_strDirectory, doc_.m_strProjectName + ChipFileSuffix(which));
  platform::ProcessOptions o;
  o.argv = CreateCommand(settings_.tool_folder, which, chip->m_strChipType, path);
  o.cwd = doc_.m_strDirectory;
  o.env = ChildEnv();
  o.in = platform::StreamMode::kNull;
  // Handed to the pending record once started, so it lives until FinishChipFile has seen its end.
  auto editor = std::make_unique<platform::Process>();
  if (!editor->Start(o)) {
    ui_.Message(Text(kStrCreateProcessFail) + "\n" + o.argv[0]);
    return;
  }
  // The tick looks for its end, so the IDE keeps answering meanwhile.
  pending_chip_file_ = PendingChipFile{std::move(editor), which, path};
  ui_.SetStatus(o.argv[0] + " /Q " + path);
}

void IdeCommands::FinishChipFile() {
  if (!pending_chip_file_ || pending_chip_file_->editor->Running()) return;
  // Emptied before the first message: a Tick during an open message box would otherwise handle the
  // same file again.
  const PendingChipFile done = std::move(*pending_chip_file_);
  pending_chip_file_.reset();
  ui_.SetStatus("");
  // The project may have been closed while the editor ran.
  if (!doc_.m_bOpen) return;
  if (!platform::IsRegularFile(done.path)) {
    ui_.Message(Text(kStrFailCreateFile) + "\n" + done.path);
    return;
  }
  if (!doc_.AddProjectFile(done.path, done.which == 0 ? kPosOpt : kPosCrd)) return;
  const CChipDB* chip = doc_.Chip();
  steering_.OpenWithChipEditor(platform::JoinPath(settings_.tool_folder, ChipEditor(done.which)),
                               chip ? chip->m_strChipType : std::string(), done.path);
}

void IdeCommands::EditSelected(int id) {
  if (!doc_.m_bOpen) return;
  // The tests go from special to general. A chip file item without a path gets its file made
  // first, the project item opens the project's properties, objects and libraries open their own;
  // what remains has a path to open. The external editor passes by these three and leaves objects
  // and libraries alone.
  const bool external = id == kCmdEditExternal;
  std::string path;
  const CSrcInfo* entry = SelectedEntry(doc_, SelectedKey(), &path);
  const int type = ItemKeyType(SelectedKey());
  const bool chip_file = type == kTypeOption || type == kTypeCrd;
  if (!external && path.empty() && chip_file) {
    CreateChipFileAndEdit(type == kTypeOption ? 0 : 1);
    return;
  }
  if (!external && !entry && !chip_file) {
    // The project item, or nothing selected.
    ProjectProperties(kCmdProjectProperties);
    return;
  }
  const bool object = type == kTypeObject || type == kTypeLibrary;
  if (!external && object) {
    // Objects and libraries are not text: their properties are edited.
    FileProperties(kCmdFileProperties);
    return;
  }
  if (path.empty()) return;
  // Refused for both editors, because the configurator generates this header and a change by hand
  // would not last.
  if (ItemIs(type, kAnInclude) && doc_.IsGeneratedKernelHeader(path)) {
    ui_.Message(Text(kStrGeneratedByConfigurator));
    return;
  }
  if (external) {
    if (object) return;
    steering_.StartExternalEditor(path, 0, true);
    return;
  }
  if (chip_file) {
    // The chip's own editors open their files.
    const CChipDB* chip = doc_.Chip();
    steering_.OpenWithChipEditor(
        platform::JoinPath(settings_.tool_folder, ChipEditor(type == kTypeOption ? 0 : 1)),
        chip ? chip->m_strChipType : std::string(), path);
    return;
  }
  steering_.OpenSourceFile(path, 0, true, false, ui_.ShiftDown());
}

void IdeCommands::FileProperties(int) {
  const uint32_t key = SelectedKey();
  const int type = ItemKeyType(key);
  std::string path;
  CSrcInfo* entry = SelectedEntry(doc_, key, &path);
  if (!entry) return;
  if (ItemIs(type, kAnInclude)) {
    if (doc_.IsGeneratedKernelHeader(path)) {
      ui_.Message(Text(kStrGeneratedByConfigurator));
      return;
    }
    const int inc = ItemKeyInclude(key);
    // The dialog gets a copy, so the list changes on OK alone.
    std::string p = path;
    if (ui_.EditInclude(p)) {
      entry->m_includes[inc] = p;
      doc_.m_bModified = true;
      doc_.DeleteStaleOutputs(ItemKeyPosition(key));
      Hint(key);
    }
    EnterProjectFolder(doc_);
    return;
  }
  if (ui_.EditSource(*entry) == 1) {
    doc_.m_bModified = true;
    doc_.DeleteStaleOutputs(StalePosition(key));
    Hint(key);
  }
}

void IdeCommands::MoveLinkOrder(int id) {
  const uint32_t key = SelectedKey();
  if (!ItemIs(ItemKeyType(key), kInLinkOrder)) return;
  const int p = ItemKeyPosition(key);
  doc_.MoveSource(id == kCmdLinkForward ? p - 1 : p + 2, p);
}

// ---------------------------------------------------------------- build

bool IdeCommands::BuildChecks() {
  // The order keeps a refused build from having effects: the project is checked before the
  // debugger is stopped, and files are saved last, when nothing can refuse any more. Make reads
  // the files from disk, so without the saving it would build the old text.
  if (!doc_.m_bOpen || console_.Running()) return false;
  if (!doc_.CheckProjectComplete()) return false;
  if (!steering_.StopOwnDebugger(2)) return false;
  SaveEditorsAndProject();
  return true;
}

void IdeCommands::SaveEditorsAndProject() {
  steering_.SaveAllEditors();
  if (doc_.m_bModified) doc_.SaveProject(doc_.ProjectFilePath());
}

bool IdeCommands::RunMake(const std::string& target, int title, bool quiet, int success,
                          int error) {
  MakeRun run;
  run.target = target;
  run.title = title ? Text(title) : "";
  run.quiet = quiet;
  run.success_id = success;
  run.error_id = error;
  MakefileSettings ms{settings_.tool_folder,
                      [](const std::string& n) { return platform::GetEnv(n); }};
  // A quiet check leaves the last build's output in view.
  if (!quiet) ui_.ClearConsoleView();
  // Without ide:: the name would find this member function instead of the free one.
  return ide::RunMake(doc_, ms, console_, run);
}

void IdeCommands::BuildType(int id) {
  if (!doc_.m_bOpen) return;
  // m_bModified is not set here, so the switch alone does not lead to a save question.
  doc_.m_bRelease = id == kCmdForRelease;
  Hint(kHintRefresh);
}

void IdeCommands::Build(int id) {
  if (!BuildChecks()) return;
  const bool release = doc_.m_bRelease;
  RunMake(id == kCmdBuild ? BuildTarget(release)
                          : (release ? kTargetReleaseRebuild : kTargetDebugRebuild),
          kStrBuildTitle, false, 0, 0);
}

void IdeCommands::StopBuild(int) {
  // Each press shows that it was taken: the first nine wait for the build's
  // tools to see the request.
  if (const int presses = console_.StopBuild(); presses > 0)
    ui_.SetStatus(platform::StrPrintf(Text(kStrStopTaken).c_str(), presses));
}

void IdeCommands::CompileSelected(int) {
  if (!doc_.m_bOpen || console_.Running()) return;
  const uint32_t key = SelectedKey();
  if (!ItemIs(ItemKeyType(key), kWithIncludes)) return;
  CSrcInfo* entry = SelectedEntry(doc_, key);
  if (!entry) return;
  // BuildChecks is not used, so a single file compiles with the debugger running or an incomplete
  // project. Its outputs are deleted first, which makes make compile even an unchanged file.
  SaveEditorsAndProject();
  doc_.DeleteStaleOutputs(StalePosition(key));
  RunMake(doc_.GetOutputName(*entry, doc_.m_bRelease), kStrCompileTitle, false, 0, 0);
}

void IdeCommands::ExecuteDebugger(int) {
  if (!BuildChecks()) return;
  // With --question make builds nothing and tells by its exit code, 0 or not, whether the target
  // is up to date. Being quiet, the check shows nothing; its outcome comes back as one of the two
  // ids, which lead to UpToDate or OutOfDate.
  RunMake(std::string("--question ") + BuildTarget(doc_.m_bRelease), 0, true, kCmdDebugUpToDate,
          kCmdDebugOutOfDate);
}

void IdeCommands::DebugHex(int) {
  if (!BuildChecks()) return;
  // Release whatever the build type, to match the hex file StartLauncherFor picks.
  RunMake(std::string("--question ") + kTargetReleaseBuild, 0, true, kCmdHexUpToDate,
          kCmdHexOutOfDate);
}

void IdeCommands::UpToDate(int id) { StartLauncherFor(id == kCmdHexUpToDate); }

void IdeCommands::OutOfDate(int id) {
  if (!doc_.m_bOpen) return;
  // Yes builds and names the up-to-date command as the follow-up on success, so the debugger
  // starts after a good build and not after a failed one, whose id is 0. No starts it with the
  // outputs as they are; Cancel does neither.
  const Answer a = ui_.Ask(Text(kStrBuildBeforeDebug), true);
  const bool hex = id == kCmdHexOutOfDate;
  if (a == Answer::kCancel) return;
  if (a == Answer::kNo) {
    StartLauncherFor(hex);
    return;
  }
  RunMake(hex ? kTargetReleaseBuild : BuildTarget(doc_.m_bRelease), kStrBuildTitle, false,
          hex ? kCmdHexUpToDate : kCmdDebugUpToDate, 0);
}

void IdeCommands::EditBatch(int) {
  if (doc_.m_bOpen && !console_.Running())
    steering_.OpenSourceFile(
        platform::JoinPath(doc_.m_strDirectory, doc_.m_strProjectName + ".cmd"), 0, false);
}

void IdeCommands::RebuildAndQuit(int id) {
  if (!doc_.m_bOpen) return;
  doc_.m_bRelease = id == kCmdRebuildReleaseAndQuit;
  // Set to force the save, so the project file is written even when nothing changed.
  doc_.m_bModified = true;
  SaveEditorsAndProject();
  // Both builds write into their folders, which a copied project may lack.
  for (const char* sub : {"Debug", "Release"}) {
    const std::string folder = platform::JoinPath(doc_.m_strDirectory, sub);
    if (!CreateFolderPath(folder)) {
      ui_.Message(Text(kStrFailCreateFolder) + "\n" + folder);
      return;
    }
  }
  // kCmdAppExit follows a successful rebuild alone; after a failure the id is 0 and the program
  // stays open with the output in view.
  RunMake(id == kCmdRebuildAllAndQuit ? kTargetAllRebuild : kTargetReleaseRebuild, kStrBuildTitle,
          false, kCmdAppExit, 0);
}

void IdeCommands::EveryChipBuild(int) {
  // Each chip's project replaces the one loaded, with a new project's
  // questions; after the last chip its project and build output stay.
  const int next = batch_chip_ < 0 ? 0 : batch_chip_ + 1;
  // The command is its own follow-up: with three chips batch_chip_ goes from -1 to 0, 1 and 2,
  // then next is 3, GetChip returns null and the count is reset to -1 for a new round.
  const CChipDB* chip = GetChip(next, chips_);
  if (!chip) {
    batch_chip_ = -1;
    return;
  }
  if (!SaveModified()) return;
  if (!steering_.StopOwnDebugger(2)) return;
  CloseEditorsAndOfferStop();
  doc_.ResetProject();
  Hint(kHintReplaced);
  // Stored after the questions, so a refusal leaves the count alone and the next call tries the
  // same chip. After a failed build the chain stops, and the next call goes on with the chip
  // behind it.
  batch_chip_ = next;
  NewProjectValues v;
  v.name = chip->m_strName;
  v.folder = platform::JoinPath(DefaultProjectFolder(settings_.ini_path, settings_.tool_folder),
                                chip->m_strName);
  v.chip = batch_chip_;
  // Assembler wins when a chip has both flags set; a chip with neither gets the mixed skeleton.
  v.kind = chip->m_bAsmOnly ? SkeletonKind::kAssembler
           : chip->m_bItron ? SkeletonKind::kC
                            : SkeletonKind::kMixed;
  v.release = true;
  if (!CreateNewProject(doc_, v,
                        [this](int which, const std::string& p) { CreateChipFile(which, p); })) {
    Hint(kHintReplaced);
    return;
  }
  EnterProjectFolder(doc_);
  Hint(kHintReplaced);
  RunMake(kTargetAllRebuild, kStrBuildTitle, false, kCmdEveryChipBuild, 0);
}

}  // namespace ide
