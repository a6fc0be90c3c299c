// Starting and steering the suite's programs from the IDE: the editor
// processes it started for files (brought to the front, moved to a line,
// told to save, closed), the external editor, the launcher with the
// debugger's initial batch file, and the debugger it started, found as a
// window whose process's grandparent is the IDE. Every start is an argument
// vector; text that goes to the debugger as a command is quoted by the
// command language's own rule or refused.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ide/core/chip_db.h"
#include "ide/core/ide_resources.h"
#include "ide/core/ide_settings.h"
#include "platform/desktop.h"
#include "platform/process.h"

namespace ide {

inline constexpr const char* kDebuggerWindowClass = "KiwanVavZemDebuggerClass";
// The debugger is sent its Save and its Exit (kCmdAppExit: the same number
// in every program of the suite).
inline constexpr uint32_t kCmdFileSave = 57603;

// The external editor's arguments: with the user's format and a line, %F or
// %f is the full path and '%' before any other character the line; else the
// quoted full path.
std::string ExpandEditorParameter(const IdeSettings& settings, const std::string& full_path,
                                  int line);
// Splits a command text into words: blanks separate, "..." groups (the
// quotes go); nothing else is special, so no shell ever reads it.
std::vector<std::string> SplitCommandWords(const std::string& text);
// The debugger's source-line request ("@SOURCELINE "name.ext" line"), or
// nullopt when the name cannot be carried as one command token.
std::optional<std::string> SourceLineRequest(const std::string& file, int line);

// Answers of a question box.
enum class Answer { kYes, kNo, kCancel };

class ProgramSteering {
 public:
  struct Host {
    MessageSink message;
    // Asks a question; `with_cancel` adds the Cancel button.
    std::function<Answer(const std::string& text, bool with_cancel)> ask;
    std::function<void()> beep;
  };
  // `parent_of` looks up a process's parent (0 when unknown); the default
  // reads the system's process list.
  ProgramSteering(IdeSettings settings, platform::Desktop* desktop, std::vector<std::string> env,
                  Host host, std::function<pid_t(pid_t)> parent_of = nullptr);
  ~ProgramSteering();
  // New editor or debugger settings; the editors started so far stay tracked.
  void SetSettings(IdeSettings settings) { settings_ = std::move(settings); }

  // Opens a file at a line (0: no line, negative: read-only). `to_debugger`
  // is the Ctrl click, `external` the Shift click.
  bool OpenSourceFile(const std::string& file, int line, bool create, bool to_debugger = false,
                      bool external = false);
  bool StartExternalEditor(const std::string& file, int line, bool create);
  // Starts a tracked program for a file.
  bool StartScrivo(const std::string& program, const std::vector<std::string>& options,
                   const std::string& file);
  // The chip's option or character-ROM editor on a project file: the one
  // already open on it, else a new tracked one ("/IDE /TD<chip> file").
  bool OpenWithChipEditor(const std::string& program, const std::string& chip_type,
                          const std::string& file);
  void PruneDeadEditors();
  platform::WindowHandle FindEditorWindow(const std::string& file);
  void SaveAllEditors();
  void CloseAllEditors();
  size_t EditorCount() const { return editors_.size(); }

  // The start-up batch the debugger can run: `batch` as it is named when it
  // exists in `folder` (case ignored, as the names are the database's) and
  // is not one another user may have planted (platform::PlacedByAnotherUser,
  // the rule the debugger applies to the batch files it picks itself), else
  // the project's own batch file when that exists, else "" (none: a batch
  // that is missing would open the debugger with an error box).
  static std::string ExistingBatch(const std::string& batch, const std::string& folder,
                                   const std::string& project_batch);
  // Starts the launcher for a program file; `batch` becomes INITIAL_BATCH.
  bool StartLoader(const std::string& program_file, const std::string& batch,
                   const std::string& project_folder);
  // Mode 1 asks Yes/No, mode 2 Yes/No/Cancel; false when the caller's
  // command is cancelled.
  bool StopOwnDebugger(int mode);
  platform::WindowHandle FindOwnDebuggerWindow();

 private:
  struct Editor {
    std::string file;
    std::unique_ptr<platform::Process> process;
    platform::WindowHandle window = 0;
  };
  bool Start(const std::vector<std::string>& argv, const std::string& cwd,
             std::unique_ptr<platform::Process>* keep, std::string* error);
  platform::WindowHandle WindowOf(Editor& editor);
  bool Confirm(const std::string& full_path, bool create);

  IdeSettings settings_;
  platform::Desktop* desktop_;
  std::vector<std::string> env_;
  Host host_;
  std::function<pid_t(pid_t)> parent_of_;
  std::vector<Editor> editors_;
};

}  // namespace ide
