// The IDE's commands without a window: the File, Project, Build, Debug, Tools
// and Help commands of the menus, the tool bar, the accelerators and the other
// programs, run over the project, the build console and the steering of the
// programs the IDE starts, with which of them are enabled and checked. Each
// command is one row (id, when it is enabled, handler); the window answers the
// few things only it can through `IdeUi`: the selected item, questions and
// messages, the file choosers and dialogs, the status line. The file choosers'
// filters and the option, character-ROM and configuration files are tables
// too.
//
// Opening or making a project, the every-chip build and exit close the editors
// the IDE started before the debugger it started is offered to stop (Yes or
// No); a new project, a build or the every-chip build first ask with Cancel.
// Help Topics opens IdeQntsE.html (Japanese: IdeQntsJ.html) beside the
// program, else in the tool folder; Related Manuals opens
// Manuals/Manuals_e.htm; a file that is not there is named in a message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ide/core/build_console.h"
#include "ide/core/chip_db.h"
#include "ide/core/ide_models.h"
#include "ide/core/ide_settings.h"
#include "ide/core/program_steering.h"
#include "ide/core/project.h"
#include "platform/process.h"

namespace ide {

enum class FileChooser {
  kOpen,      // one file that exists
  kSaveAs,    // one file, asked before one is replaced
  kOpenMany,  // files that exist, several at once
};

// A file chooser of a command.
struct FileChoice {
  FileChooser mode;
  const char* default_ext;  // added to a name typed without one; "" for none
  const char* filter;       // "text|patterns|...|" with "||" at its end
  int title;                // string id; 0: the chooser's own title
};

// The file choosers: the project file, a new source, existing files, a new
// include of an assembler source and of the others.
extern const FileChoice kChooseProject;
extern const FileChoice kChooseNewSource;
extern const FileChoice kChooseExisting;
extern const FileChoice kChooseAsmInclude;
extern const FileChoice kChooseCInclude;

// The option, character-ROM and configuration files a project changes
// through Change OPT, CRD and CFG File: the command, the file's position in
// the project, the chip's editor that makes a new one (0 the option editor,
// 1 the character-ROM editor, -1 none) and the chooser.
struct ChipFileRow {
  int command;
  int position;
  int editor;
  FileChoice choice;
};
const ChipFileRow* FindChipFile(int command);

// What the commands ask of the window.
class IdeUi {
 public:
  virtual ~IdeUi() = default;
  // The selected tree item's key (type kItemNone when none is selected).
  virtual uint32_t SelectedKey() const = 0;
  virtual Answer Ask(const std::string& text, bool with_cancel) = 0;
  virtual void Message(const std::string& text) = 0;  // a box with the exclamation icon
  virtual void Inform(const std::string& text) = 0;   // a box with the information icon
  // True with the chosen path; the chooser starts where `path` says.
  virtual bool ChooseFile(const FileChoice& choice, std::string& path) = 0;
  // True with the chosen paths; the chooser starts in `folder`.
  virtual bool ChooseFiles(const FileChoice& choice, const std::string& folder,
                           std::vector<std::string>& paths) = 0;
  // The project dialog in the form's mode (new project or properties).
  virtual bool EditProject(NewProjectForm& form) = 0;
  // The source-file dialog: 1 when OK changed the entry, 0 for OK without a
  // change, 2 for Cancel.
  virtual int EditSource(CSrcInfo& entry) = 0;
  // The include-file dialog: true when OK gave another path.
  virtual bool EditInclude(std::string& path) = 0;
  virtual bool EditEditorSettings(IdeSettings& settings) = 0;
  // The debugger dialog, which reads and writes its keys itself.
  virtual bool EditDebuggerOptions(const std::string& ini_path) = 0;
  // Whether Shift is held (Edit opens the external editor then).
  virtual bool ShiftDown() const = 0;
  virtual void SetStatus(const std::string& text) = 0;
  // Empties the build console's window before a build shows its output.
  virtual void ClearConsoleView() = 0;
  // A project opened or made joins the recent projects.
  virtual void RememberProject(const std::string& path) = 0;
  // Runs `work` once the current event has been handled.
  virtual void Later(std::function<void()> work) = 0;
};

// Makes the project's folder the working folder (paths stay full, so a
// folder that is gone changes nothing).
void EnterProjectFolder(const CIdeDoc& doc);
// The entry of the item `key` and the path of its file (an include's own
// path, the option or character-ROM file); nullptr for items without an
// entry.
CSrcInfo* SelectedEntry(CIdeDoc& doc, uint32_t key, std::string* path = nullptr);

class IdeCommands {
 public:
  struct Parts {
    CIdeDoc& doc;
    IdeSettings& settings;
    const ChipList& chips;
    BuildConsole& console;
    ProgramSteering& steering;
    IdeUi& ui;
    std::string program_path;  // the IDE program's file
  };
  explicit IdeCommands(Parts parts);

  // Whether `id` is one of these commands; the window runs its own (the
  // search, the clipboard, the panes, Exit and the recent projects).
  static bool Handles(int id);
  bool Enabled(int id) const;
  std::optional<bool> Checked(int id) const;
  // Runs one command; false when it is not one of these.
  bool Run(int id);

  // Opens a project file as Open Project does; false with the message.
  bool OpenProjectFile(const std::string& path);
  // The new-project procedure; with `path` (an empty project file that was
  // opened) the dialog starts with its base name and folder.
  void NewProject(const std::string& path = "");
  // The save question before the project is replaced or the IDE ends;
  // false when the user cancelled.
  bool SaveModified();
  // The new-document step's questions: editors closed, then the debugger.
  void CloseEditorsAndOfferStop();
  // The tick's work: failures of the programs started, and the end of the
  // editor that makes a missing option or character-ROM file.
  void Tick();

  // Starts a program that is not tracked. `failure`, when given, is shown
  // should the program end with a failure code (as the desktop's opener does
  // when it has no way to open the thing).
  bool Spawn(const std::vector<std::string>& argv, const std::string& cwd,
             const std::string& failure = {});

 private:
  struct Row;
  static const Row* Find(int id);
  void Hint(uint32_t hint) const;
  uint32_t SelectedKey() const { return ui_.SelectedKey(); }
  std::vector<std::string> ChildEnv() const;
  std::string ProgramFolder() const;

  // The command rows' handlers.
  void NewProjectCommand(int id);
  void OpenProjectCommand(int id);
  void SaveProject(int id);
  void ProjectProperties(int id);
  void AddNewFile(int id);
  void AddExistingFiles(int id);
  void AddNewInclude(int id);
  void RemoveSelected(int id);
  void SearchIncludes(int id);
  void ChangeChipFile(int id);
  void EditSelected(int id);
  void FileProperties(int id);
  void Explorer(int id);
  void BuildType(int id);
  void Build(int id);
  void StopBuild(int id);
  void CompileSelected(int id);
  void ExecuteDebugger(int id);
  void DebugHex(int id);
  void UpToDate(int id);
  void OutOfDate(int id);
  void EditBatch(int id);
  void StartPanel(int id);
  void EditorConfiguration(int id);
  void DebuggerConfiguration(int id);
  void StartTool(int id);
  void Manuals(int id);
  void HelpTopics(int id);
  void MoveLinkOrder(int id);
  void EveryChipBuild(int id);
  void RebuildAndQuit(int id);
  void About(int id);

  bool BuildChecks();
  void SaveEditorsAndProject();
  bool RunMake(const std::string& target, int title, bool quiet, int success, int error);
  void StartLauncherFor(bool hex);
  void OpenFolder(const std::string& folder);
  // Opens a help file of the tool folder with the desktop's viewer.
  void OpenHelpFile(const std::string& file, const std::string& name);
  bool CreateChipFile(int which, const std::string& path);
  // Edit on the option or character-ROM item of a project that has no such
  // file yet: the chip's editor makes it and quits; once it has ended the
  // file joins the project and the editor opens on it.
  void CreateChipFileAndEdit(int which);
  void FinishChipFile();
  void ShowLateFailures();

  CIdeDoc& doc_;
  IdeSettings& settings_;
  const ChipList& chips_;
  BuildConsole& console_;
  ProgramSteering& steering_;
  IdeUi& ui_;
  std::string program_path_;
  int batch_chip_ = -1;
  // Texts of the failures of programs started, from the threads that wait
  // for them; the tick shows them.
  struct LateFailures {
    std::mutex mutex;
    std::vector<std::string> texts;
  };
  std::shared_ptr<LateFailures> late_failures_ = std::make_shared<LateFailures>();
  struct PendingChipFile {
    std::unique_ptr<platform::Process> editor;
    int which = 0;
    std::string path;
  };
  std::optional<PendingChipFile> pending_chip_file_;
};

}  // namespace ide
