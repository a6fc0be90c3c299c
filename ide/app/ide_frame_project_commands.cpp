// The frame's project commands: the option and character-ROM files the
// chip's editors make, a new project, opening one, the project's
// properties, adding and removing files and includes, the include search,
// editing the selected item and its properties, the link order, compiling
// one file, and the every-chip build.
#include <wx/filedlg.h>

#include <algorithm>
#include <set>

#include "gui/common_dialogs.h"
#include "gui/menu_builder.h"
#include "ide/app/ide_dialogs.h"
#include "ide/app/ide_frame.h"
#include "ide/core/ide_models.h"
#include "ide/core/ide_resources.h"
#include "ide/app/wx_utf8.h"
#include "ide/core/ide_paths.h"
#include "ide/core/include_scanner.h"
#include "ide/core/makefile.h"
#include "ide/core/new_project.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"

namespace ideapp {

using enum ide::CommandId;
using enum ide::StringId;
using ide::Text;

namespace {
// Builds the argument list for a chip editor: 0 selects Optora and any other value Glf2. The path
// stays a separate element, so spaces in it need no quoting here.
std::vector<std::string> CreateCommand(const std::string& tool_folder, int which,
                                       const std::string& chip_type, const std::string& path) {
  return {platform::JoinPath(tool_folder, which == 0 ? "Optora" : "Glf2"), "/IDE",
          "/TD" + chip_type, "/Q", path};
}
}  // namespace

// Starts the editor without waiting for the file. False means that the chip is unknown or has no
// use for this kind of file; true does not say that the file exists yet.
bool IdeFrame::CreateChipFile(int which, const std::string& path) {
  const ide::CChipDB* chip = doc_->Chip();
  if (!chip || !(which == 0 ? chip->m_bNeedOpt : chip->m_bNeedGlf)) return false;
  Spawn(CreateCommand(settings_.tool_folder, which, chip->m_strChipType, path),
        doc_->m_strDirectory);
  return true;
}

// Starts the editor in the background and leaves the rest to FinishChipFile. One such job can be
// pending at a time; a second request is ignored until the first has been collected.
void IdeFrame::CreateChipFileAndEdit(int which) {
  const ide::CChipDB* chip = doc_->Chip();
  if (!chip || !(which == 0 ? chip->m_bNeedOpt : chip->m_bNeedGlf) || pending_chip_file_) return;
  // A project named demo gets demo.opt for 0 and demo.crd for 1, in the project folder.
  const std::string path = platform::JoinPath(
      doc_->m_strDirectory, doc_->m_strProjectName + (which == 0 ? ".opt" : ".crd"));
  platform::ProcessOptions o;
  o.argv = CreateCommand(settings_.tool_folder, which, chip->m_strChipType, path);
  o.cwd = doc_->m_strDirectory;
  o.env = ChildEnv();
  o.in = platform::StreamMode::kNull;
  auto editor = std::make_unique<platform::Process>();
  // On failure pending_chip_file_ stays empty, so the command can be tried again.
  if (!editor->Start(o)) {
    Message("CreateProcess Fail\n" + o.argv[0]);
    return;
  }
  // The tick looks for its end, so the IDE keeps answering meanwhile.
  pending_chip_file_ = PendingChipFile{std::move(editor), which, path};
  SetStatusText(gui::ToWx(o.argv[0] + " /Q " + path));
}

// Second half of CreateChipFileAndEdit, cheap to call repeatedly: it returns at once while nothing
// is pending or the editor still runs.
void IdeFrame::FinishChipFile() {
  if (!pending_chip_file_ || pending_chip_file_->editor->Running()) return;
  // The job is taken out and the member emptied before anything is shown. A message box runs the
  // event loop, and a tick arriving then must not find the same finished job again.
  const PendingChipFile done = std::move(*pending_chip_file_);
  pending_chip_file_.reset();
  SetStatusText("");
  // The project may have been closed while the editor was running.
  if (!doc_->m_bOpen) return;
  // Success is judged by the file being there, not by the editor's exit code.
  if (!platform::IsRegularFile(done.path)) {
    Message(Text(kStrFailCreateFile) + "\n" + done.path);
    return;
  }
  // The file is opened only once the project has accepted it.
  if (!doc_->AddProjectFile(done.path, done.which == 0 ? ide::kPosOpt : ide::kPosCrd)) return;
  const ide::CChipDB* chip = doc_->Chip();
  steering_->OpenWithChipEditor(
      platform::JoinPath(settings_.tool_folder, done.which == 0 ? "Optora" : "Glf2"),
      chip ? chip->m_strChipType : std::string(), done.path);
}

// Gives up the current project first and asks afterwards. Unsaved work and a running debugger can
// still stop the command; once ResetProject has run, cancelling the dialog does not bring the old
// project back.
void IdeFrame::NewProject(const std::string& path) {
  if (!SaveModified()) return;
  if (!steering_->StopOwnDebugger(2)) return;
  CloseEditorsAndOfferStop();
  doc_->ResetProject();
  OnHint(ide::kHintReplaced);
  ide::NewProjectForm form;
  form.folder = ide::DefaultProjectFolder(settings_.ini_path, settings_.tool_folder);
  if (!path.empty()) {
    // The name and folder of the file, the name not added to the folder.
    const std::string name = platform::FileNameOf(path);
    // For /work/demo.zpx the name is demo and the folder /work. Without a dot rfind gives npos,
    // and substr then keeps the whole name.
    form.name = name.substr(0, name.rfind('.'));
    // UpdateState moves the folder along when name and previous_name differ; setting them equal
    // keeps the folder as given.
    form.previous_name = form.name;
    form.folder = ide::NormalisePath(ide::GetParentPath(path));
  }
  if (!AskNewProject(form)) return;
  ide::NewProjectValues values;
  values.name = form.name;
  values.folder = form.folder;
  values.chip = form.chip;
  // The form uses -1 for a chip without packages; the project stores 0 instead.
  values.package = std::max(0, form.package);
  values.customer_code = form.customer_code;
  // Keeps the number inside 0 to 4 before it becomes an enum value.
  values.kind = static_cast<ide::SkeletonKind>(std::clamp(form.kind, 0, 4));
  values.release = false;
  const ide::CChipDB* chip = ide::GetChip(form.chip, chips_);
  // One bit for each skeleton file this kind and chip call for; it is used at the end to list what
  // was created. An unknown chip gives 0 and so an empty list.
  const unsigned mask = chip ? ide::CreationMask(values.kind, *chip) : 0;
  // The chip's option and character-ROM files come from their editors.
  auto make = [this, &values](int which, const std::string& path) {
    const ide::CChipDB* c = ide::GetChip(values.chip, chips_);
    if (!c) return;
    const std::string program =
        platform::JoinPath(settings_.tool_folder, which == 0 ? "Optora" : "Glf2");
    Spawn({program, "/IDE", "/TD" + c->m_strChipType, "/Q", path}, values.folder);
  };
  // Paths of existing files the user chose not to replace, so that they are left out of the list
  // of created files.
  std::set<std::string> kept;
  auto keep = [this, &kept](const std::string& path) {
    // True means keep the old file. Only an explicit No keeps it; any other answer lets it be
    // replaced.
    if (Ask(Text(kStrReplaceSkeleton) + "\n" + path, false) != wxNO) return false;
    kept.insert(path);
    return true;
  };
  if (!ide::CreateNewProject(*doc_, values, make, keep)) {
    OnHint(ide::kHintReplaced);
    return;
  }
  // values does not carry the compiler, assembler and linker options, so they are copied from the
  // form once the project exists and before it is saved.
  doc_->m_strOptDebugC = form.opt_debug_c;
  doc_->m_strOptReleaseC = form.opt_release_c;
  doc_->m_strOptDebugAsm = form.opt_debug_asm;
  doc_->m_strOptReleaseAsm = form.opt_release_asm;
  doc_->m_strOptDebugLink = form.opt_debug_link;
  doc_->m_strOptReleaseLink = form.opt_release_link;
  doc_->m_b32BitPointer = form.ptr32;
  doc_->m_bGenerateSis = form.gen_sis;
  doc_->m_bModified = true;
  doc_->DeleteStaleOutputs(ide::kPosOpt);
  doc_->SaveProject(doc_->ProjectFilePath());
  RememberProject(doc_->ProjectFilePath());
  if (values.kind == ide::SkeletonKind::kExplorer) {
    Inform(Text(kStrExplorerWillStart));
    OpenFolder(doc_->m_strDirectory);
  }
  static const char* kSuffixes[] = {".S",   ".c",   "_Asm.S", "_C.c", ".opt",
                                    ".crd", ".cfg", ".h",     ".cmd"};
  std::string list;
  // The bit number indexes kSuffixes. A mask of 0x12 has bits 1 and 4 set, so project demo reports
  // demo.c and demo.opt, unless one of them was kept.
  for (int bit = 0; bit < 8; ++bit) {
    const std::string path =
        platform::JoinPath(doc_->m_strDirectory, doc_->m_strProjectName + kSuffixes[bit]);
    if ((mask & (1u << bit)) && !kept.count(path)) list += "\n" + path;
  }
  if (!list.empty()) Inform(Text(kStrCreatedSkeleton) + "\n" + list);
  EnterProjectFolder();
  OnHint(ide::kHintReplaced);
}

void IdeFrame::OpenProjectCommand() {
  // The path goes in as a starting folder with a pattern and comes back as the chosen file.
  std::string path =
      platform::JoinPath(ide::DefaultProjectFolder(settings_.ini_path, settings_.tool_folder), "*.zpx");
  if (!gui::ShowFileDialog(this, gui::FileDialogMode::kOpen, "zpx",
                           "Qentra Project File (*.zpx)|*.zpx||", path))
    return;
  OpenProjectFile(path);
}

// Uses the same form as a new project, but with new_project off, so UpdateState leaves name,
// folder and options alone when the chip changes. The document is touched only after the dialog is
// accepted, field by field.
void IdeFrame::ProjectProperties() {
  if (!doc_->m_bOpen) return;
  ide::NewProjectForm form;
  form.new_project = false;
  form.name = doc_->m_strProjectName;
  form.previous_name = form.name;
  form.folder = doc_->m_strDirectory;
  // Sets just the chip's description; UpdateState turns that text back into a position and fills
  // the package list.
  form.SelectChip(chips_, doc_->m_nCpu);
  form.package = doc_->m_nPackage;
  form.customer_code = doc_->m_strCustomerCode;
  form.opt_debug_c = doc_->m_strOptDebugC;
  form.opt_release_c = doc_->m_strOptReleaseC;
  form.opt_debug_asm = doc_->m_strOptDebugAsm;
  form.opt_release_asm = doc_->m_strOptReleaseAsm;
  form.opt_debug_link = doc_->m_strOptDebugLink;
  form.opt_release_link = doc_->m_strOptReleaseLink;
  form.ptr32 = doc_->m_b32BitPointer;
  form.gen_sis = doc_->m_bGenerateSis;
  if (!ShowProjectDialog(this, chips_, form, settings_.ini_path)) return;
  bool changed = false;
  // Assigns only where the value differs and records that it did. Accepting the dialog unchanged
  // thus leaves the project unmodified and its build outputs in place.
  auto take = [&changed](auto& to, const auto& from) {
    if (to != from) to = from, changed = true;
  };
  take(doc_->m_nCpu, form.chip);
  // Uses the same mapping of -1 to 0 as NewProject, so a chip without packages does not count as a
  // change.
  take(doc_->m_nPackage, std::max(0, form.package));
  take(doc_->m_strCustomerCode, form.customer_code);
  take(doc_->m_strOptDebugC, form.opt_debug_c);
  take(doc_->m_strOptReleaseC, form.opt_release_c);
  take(doc_->m_strOptDebugAsm, form.opt_debug_asm);
  take(doc_->m_strOptReleaseAsm, form.opt_release_asm);
  take(doc_->m_strOptDebugLink, form.opt_debug_link);
  take(doc_->m_strOptReleaseLink, form.opt_release_link);
  take(doc_->m_b32BitPointer, static_cast<int>(form.ptr32));
  take(doc_->m_bGenerateSis, static_cast<int>(form.gen_sis));
  if (!changed) return;
  doc_->m_bModified = true;
  doc_->DeleteStaleOutputs(ide::kPosOpt);
  OnHint(ide::kHintRefresh);
}

void IdeFrame::AddNewFile() {
  if (!doc_->m_bOpen) return;
  EnterProjectFolder();
  // The trailing slash makes the dialog start in the project folder with no file name filled in.
  std::string path = doc_->m_strDirectory + "/";
  const bool ok =
      gui::ShowFileDialog(this, gui::FileDialogMode::kSaveAs, "",
                          "Source Files (*.c;*.cpp;*.S)|*.c;*.cpp;*.S|All Files (*.*)|*.*||", path,
                          Text(kStrAddNewSource));
  // Done before the result is looked at, because a file dialog can move the current directory even
  // when it is cancelled.
  EnterProjectFolder();
  if (!ok) return;
  // The name is checked first, then the file is added, and the editor opens only if both succeed.
  if (ide::IsValidProjectFileName(path, doc_->Context().message) && doc_->AddProjectFile(path, 0))
    steering_->OpenSourceFile(path, 0, false);
}

void IdeFrame::AddExistingFiles() {
  if (!doc_->m_bOpen) return;
  // Built directly on wxFileDialog because several files can be picked at once. The files must
  // exist, and unlike AddNewFile nothing is opened afterwards.
  wxFileDialog d(this, gui::ToWx(Text(kStrAddExisting)), gui::ToWx(doc_->m_strDirectory), "",
                 gui::ToWx(gui::FileDialogWildcard(
                     "Source Files (*.c;*.cpp;*.S)|*.c;*.cpp;*.S;*.s;*.C|Obj/Library Files "
                     "(*.o;*.a)|*.o;*.a|All Files (*.*)|*||")),
                 wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
  const bool ok = d.ShowModal() == wxID_OK;
  EnterProjectFolder();
  if (!ok) return;
  wxArrayString paths;
  d.GetPaths(paths);
  // Each file is checked and added on its own, so a refused one does not hold back the rest.
  for (const wxString& p : paths) {
    const std::string path = Utf8(p);
    if (ide::IsValidProjectFileName(path, doc_->Context().message)) doc_->AddProjectFile(path, 0);
  }
}

// Registers an include by hand for the selected source. Only assembler, C and C++ sources and the
// configuration file (types 1, 2, 3 and 8) can own includes; other rows are ignored.
void IdeFrame::AddNewInclude() {
  const uint32_t key = SelectedKey();
  const int type = ide::ItemKeyType(key);
  ide::CSrcInfo* entry = SelectedEntry();
  if (!entry || !(type == 1 || type == 2 || type == 3 || type == 8)) return;
  const bool asmInc = type == 1;
  // The suggested name is a bare extension, .inc for assembler and .h for the others, for the user
  // to put a name in front of.
  std::string path = doc_->m_strDirectory + "/" + (asmInc ? ".inc" : ".h");
  const bool ok = gui::ShowFileDialog(this, gui::FileDialogMode::kSaveAs, asmInc ? "inc" : "h",
                                      asmInc ? "Include file (*.inc)|*.inc|All Files (*.*)|*||"
                                             : "Include file (*.h)|*.h|All Files (*.*)|*||",
                                      path, Text(kStrAddNewInclude));
  EnterProjectFolder();
  if (!ok || !ide::IsValidProjectFileName(path, doc_->Context().message)) return;
  // The search for duplicates compares exact strings, so the path has to be normalised first.
  path = ide::NormalisePath(path);
  if (std::find(entry->m_includes.begin(), entry->m_includes.end(), path) !=
      entry->m_includes.end()) {
    Message(Text(kStrAlreadyRegistered) + "\n" + path);
    return;
  }
  entry->m_includes.push_back(path);
  // A copy, so that opening the source at the end does not rely on entry after the refresh.
  const std::string source = entry->m_strPath;
  const int answer = Ask(Text(kStrOpenToAddInclude), false);
  doc_->m_bModified = true;
  // The source's outputs were built without this include, so they are dropped to force a rebuild.
  doc_->DeleteStaleOutputs(type == 8 ? ide::kPosCfg : ide::ItemKeyPosition(key));
  OnHint(ide::kHintRefresh);
  // Only an include that does not exist yet is opened for writing; an existing one is just
  // registered.
  if (!ide::IsExistingFile(path)) steering_->OpenSourceFile(path, 0, false);
  if (answer == wxYES) steering_->OpenSourceFile(source, 0, false);
}

// Types 1 to 5 are sources and go through RemoveSource; types 9 and 10 are includes and are erased
// here from their owner's list. On other rows the command does nothing.
void IdeFrame::RemoveSelected() {
  const uint32_t key = SelectedKey();
  const int type = ide::ItemKeyType(key);
  const int pos = ide::ItemKeyPosition(key);
  if (type >= 1 && type <= 5) {
    doc_->RemoveSource(pos);
  } else if (type == 9 || type == 10) {
    // Includes of the configuration file carry kPosCfg instead of a source index, and their owner
    // is m_cfgEntry.
    ide::CSrcInfo* entry = pos == ide::kPosCfg ? &doc_->m_cfgEntry : doc_->GetEntry(pos);
    const int inc = ide::ItemKeyInclude(key);
    // The include index comes from the tree's key, so it is checked against the list before erase
    // uses it.
    if (!entry || inc < 0 || inc >= static_cast<int>(entry->m_includes.size())) return;
    doc_->DeleteStaleOutputs(pos);
    entry->m_includes.erase(entry->m_includes.begin() + inc);
    doc_->m_bModified = true;
    // Erasing moves the later includes down by one, so the keys in the tree are out of date until
    // it is rebuilt.
    OnHint(ide::kHintRefresh);
  }
}

// Scans either the whole project or the selected entry. Outputs are deleted only for entries whose
// scan reports a change, so the others need no rebuild, and the tree is refreshed once at the end.
void IdeFrame::SearchIncludes(bool all) {
  if (!doc_->m_bOpen) return;
  ide::IncludeScanSettings s{doc_->m_strDirectory, settings_.include_path, settings_.tool_folder};
  bool changed = false;
  if (all) {
    for (size_t i = 0; i < doc_->m_sources.size(); ++i)
      if (ide::ScanIncludes(doc_->m_sources[i], s)) {
        changed = true;
        doc_->DeleteStaleOutputs(static_cast<int>(i));
      }
    // The configuration file counts only for chips with m_bItron set, the same condition under
    // which BuildTreeRows shows it.
    if (doc_->Chip() && doc_->Chip()->m_bItron && ide::ScanIncludes(doc_->m_cfgEntry, s)) {
      changed = true;
      doc_->DeleteStaleOutputs(ide::kPosCfg);
    }
  } else {
    const uint32_t key = SelectedKey();
    ide::CSrcInfo* entry = SelectedEntry();
    if (entry && ide::ScanIncludes(*entry, s)) {
      changed = true;
      doc_->DeleteStaleOutputs(ide::ItemKeyType(key) == 8 ? ide::kPosCfg
                                                          : ide::ItemKeyPosition(key));
    }
  }
  if (changed) {
    doc_->m_bModified = true;
    OnHint(ide::kHintRefresh);
  }
}

// The command id picks the filter, the title and the position; any id other than the option and
// character-ROM ones is treated as the configuration file.
void IdeFrame::ChangeChipFile(int id) {
  if (!doc_->m_bOpen) return;
  const char* filter = id == kCmdChangeOpt   ? "OPT File (*.opt)|*.opt|All Files (*.*)|*||"
                       : id == kCmdChangeCrd ? "CRD File (*.crd)|*.crd|All Files (*.*)|*||"
                                             : "CFG File (*.cfg)|*.cfg|All Files (*.*)|*||";
  std::string path = doc_->m_strDirectory + "/";
  const int title = id == kCmdChangeOpt ? kStrSelectOpt : id == kCmdChangeCrd ? kStrSelectCrd : kStrSelectCfg;
  const bool ok = gui::ShowFileDialog(this, gui::FileDialogMode::kOpen, "", filter, path, Text(title));
  EnterProjectFolder();
  if (!ok) return;
  const int position = id == kCmdChangeOpt   ? ide::kPosOpt
                       : id == kCmdChangeCrd ? ide::kPosCrd
                                             : ide::kPosCfg;
  path = ide::NormalisePath(path);
  // A new option or character-ROM file is made by the chip's editor.
  if (doc_->AddProjectFile(path, position) && id != kCmdChangeCfg && !ide::IsExistingFile(path))
    CreateChipFile(id == kCmdChangeOpt ? 0 : 1, path);
}

// The order of the tests matters: rows without a file are dealt with first, then objects and
// libraries, then generated headers, and what is left goes to an editor. With external set, the
// creating and property steps are skipped.
void IdeFrame::EditSelected(bool external) {
  if (!doc_->m_bOpen) return;
  std::string path;
  const ide::CSrcInfo* entry = SelectedEntry(&path);
  const int type = ide::ItemKeyType(SelectedKey());
  // The row exists although no file has been chosen yet, so editing it first has the file made.
  if (!external && path.empty() && (type == ide::kTypeOption || type == ide::kTypeCrd)) {
    CreateChipFileAndEdit(type == ide::kTypeOption ? 0 : 1);
    return;
  }
  if (!external && !entry && type != ide::kTypeOption && type != ide::kTypeCrd) {
    // The project item, or nothing selected.
    ProjectProperties();
    return;
  }
  if (!external && (type == ide::kTypeObject || type == ide::kTypeLibrary)) {
    // Objects and libraries are not text: their properties are edited.
    FileProperties();
    return;
  }
  // Catches what the tests above let through, such as an external edit with nothing selected.
  if (path.empty()) return;
  // Stops both the built-in and the external editor, since the configurator writes these headers
  // itself.
  if ((type == ide::kTypeAsmInclude || type == ide::kTypeCInclude) &&
      doc_->IsGeneratedKernelHeader(path)) {
    Message(Text(kStrGeneratedByConfigurator));
    return;
  }
  if (external) {
    if (type == ide::kTypeObject || type == ide::kTypeLibrary) return;
    steering_->StartExternalEditor(path, 0, true);
    return;
  }
  if (type == ide::kTypeOption || type == ide::kTypeCrd) {
    // The chip's own editors open their files.
    const ide::CChipDB* chip = doc_->Chip();
    steering_->OpenWithChipEditor(
        platform::JoinPath(settings_.tool_folder, type == ide::kTypeOption ? "Optora" : "Glf2"),
        chip ? chip->m_strChipType : std::string(), path);
    return;
  }
  // The state of the Shift key at this moment goes along to the editor.
  steering_->OpenSourceFile(path, 0, true, false, wxGetKeyState(WXK_SHIFT));
}

void IdeFrame::FileProperties() {
  const uint32_t key = SelectedKey();
  const int type = ide::ItemKeyType(key);
  std::string path;
  ide::CSrcInfo* entry = SelectedEntry(&path);
  if (!entry) return;
  if (type == 9 || type == 10) {
    if (doc_->IsGeneratedKernelHeader(path)) {
      Message(Text(kStrGeneratedByConfigurator));
      return;
    }
    const int inc = ide::ItemKeyInclude(key);
    // The dialog works on a copy, so cancelling leaves the include list as it was.
    std::string p = path;
    if (ShowIncludeProperties(this, p)) {
      entry->m_includes[inc] = p;
      doc_->m_bModified = true;
      doc_->DeleteStaleOutputs(ide::ItemKeyPosition(key));
      OnHint(key);
    }
    EnterProjectFolder();
    return;
  }
  if (ShowSourceProperties(this, *entry) == 1) {
    doc_->m_bModified = true;
    doc_->DeleteStaleOutputs(type == 8 ? ide::kPosCfg : ide::ItemKeyPosition(key));
    // Passing the key lets RebuildTree select the same row again. The key contains the type, so a
    // source whose type was changed no longer matches and nothing is selected.
    OnHint(key);
  }
}

void IdeFrame::MoveLinkOrder(bool forward) {
  const uint32_t key = SelectedKey();
  const int type = ide::ItemKeyType(key);
  if (type < 1 || type > 5) return;
  const int p = ide::ItemKeyPosition(key);
  // The target is an insertion point counted before the source is taken out. For position 3,
  // forward gives 2, ahead of its upper neighbour; backward gives 5, just behind the source at 4.
  doc_->MoveSource(forward ? p - 1 : p + 2, p);
}

// Builds the output of a single source. Only types 1, 2, 3 and 8 can be compiled, and nothing
// starts while the console is still running a command.
void IdeFrame::CompileSelected() {
  if (!doc_->m_bOpen || console_->Running()) return;
  const uint32_t key = SelectedKey();
  const int type = ide::ItemKeyType(key);
  if (!(type == 1 || type == 2 || type == 3 || type == 8)) return;
  ide::CSrcInfo* entry = SelectedEntry();
  if (!entry) return;
  // make reads the files from disk, so edits must be saved before it starts.
  SaveEditorsAndProject();
  const int position = type == 8 ? ide::kPosCfg : ide::ItemKeyPosition(key);
  // With the old output gone, make has to compile the file even if it looked up to date.
  doc_->DeleteStaleOutputs(position);
  RunMake(doc_->GetOutputName(*entry, doc_->m_bRelease), kStrCompileTitle, false, 0, 0);
}

void IdeFrame::EveryChipBuild() {
  // Each chip's project replaces the one loaded, with a new project's
  // questions; after the last chip its project and build output stay.
  const int next = batch_chip_ < 0 ? 0 : batch_chip_ + 1;
  const ide::CChipDB* chip = ide::GetChip(next, chips_);
  if (!chip) {
    // Past the last chip the counter goes back, so the next call starts again from the first.
    batch_chip_ = -1;
    return;
  }
  if (!SaveModified()) return;
  if (!steering_->StopOwnDebugger(2)) return;
  CloseEditorsAndOfferStop();
  doc_->ResetProject();
  OnHint(ide::kHintReplaced);
  // Advanced only after the save and debugger questions are passed, so a call stopped there tries
  // the same chip again. If creating the project fails below, the next call moves on to the
  // following chip.
  batch_chip_ = next;
  ide::NewProjectValues v;
  v.name = chip->m_strName;
  v.folder = platform::JoinPath(ide::DefaultProjectFolder(settings_.ini_path, settings_.tool_folder),
                                chip->m_strName);
  v.chip = batch_chip_;
  // Assembler-only chips are tested first, then those with m_bItron; the remaining chips get the
  // mixed skeleton.
  v.kind = chip->m_bAsmOnly ? ide::SkeletonKind::kAssembler
           : chip->m_bItron ? ide::SkeletonKind::kC
                            : ide::SkeletonKind::kMixed;
  v.release = true;
  if (!ide::CreateNewProject(
          *doc_, v, [this](int which, const std::string& p) { CreateChipFile(which, p); })) {
    OnHint(ide::kHintReplaced);
    return;
  }
  EnterProjectFolder();
  OnHint(ide::kHintReplaced);
  RunMake(ide::kTargetAllRebuild, kStrBuildTitle, false, kCmdEveryChipBuild, 0);
}

}  // namespace ideapp
