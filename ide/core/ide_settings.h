// The IDE's start-up settings without windows: the INI file it shares with
// the launcher and the debugger, the tool, database and debugger folders,
// the environment every child inherits, the editor keys, the hex-text
// window state, and the command line's batch modes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ide/core/ide_resources.h"

namespace ide {

inline constexpr const char* kIdeSection = "DIVAR_IDE";
inline constexpr const char* kDebuggerSection = "DIVAR_ZEM71";
inline constexpr const char* kToolChainBin = "H-x86_64-pc-linux-gnu/bin";
// Keys that more than one part of the IDE reads or writes: of kIdeSection,
// the debugger on the simulator and the folder of new projects; of
// kDebuggerSection, the answer "never ask again" to the debugger question.
inline constexpr const char* kUseEmulationKey = "USE_EMULATION";
inline constexpr const char* kProjectDirectoryKey = "PROJECT_DIRECTORY";
inline constexpr const char* kNoDebuggerCheckKey = "NOT_CHKDEB";
// The variable that names the shared INI file to the programs the IDE
// starts (the debugger reads it under the same name).
inline constexpr const char* kIniPathVariable = "QTMZ71_INI_PATH";

// "<folder>/<base>.ini" beside the program when that folder is writable;
// else the same name in the user's configuration folder, seeded from a copy
// beside the program when there is one.
std::string ChooseIniPath(const std::string& program_path, const std::string& config_folder);

struct IdeSettings {
  std::string ini_path;
  std::string tool_folder;      // TOOL_PATH, normalised
  std::string db_folder;        // the tool folder's IDE_DB
  std::string debugger_folder;  // DEBUGGER_PATH, normalised
  std::string include_path;     // INCLUDE_PATH as read
  std::string editor_name = "xdg-open";
  bool editor_user_define = false;
  std::string editor_parameter = "\"%F+%L\"";
  bool editor_default = false;
  bool use_emulation = false;
};

// The launcher's program name, and the folder DEBUGGER_PATH names when the
// INI file has no value: the IDE's own folder, or the folder DEBUGGER beside
// it, whichever holds the launcher (the IDE's own folder when neither does).
inline constexpr const char* kLauncherName = "Zem71";
std::string DefaultDebuggerFolder(const std::string& program_folder);

// Reads the settings from the INI file; the program's folder gives the
// defaults of TOOL_PATH and DEBUGGER_PATH.
IdeSettings ReadIdeSettings(const std::string& ini_path, const std::string& program_folder);
bool WriteEditorSettings(const IdeSettings& settings);

// PATH for the children: the tool folder, its tool chain, then the old value
// (no empty element, which would put the current folder into the search).
std::string ChildPath(const std::string& tool_folder, const std::string& old_path);
// The environment every program the IDE starts inherits.
std::vector<std::string> ChildEnvironment(std::vector<std::string> block,
                                          const IdeSettings& settings);

// Window state as hex text: pairs of digits; an odd last digit is a byte.
std::vector<unsigned char> ReadProfileHex(const std::string& ini_path, const std::string& key,
                                          size_t size);
bool WriteProfileHex(const std::string& ini_path, const std::string& key,
                     const std::vector<unsigned char>& bytes);

// The search view's settings: SEARCH_STRING1..10 from top to bottom (empty
// ones included) and SEARCH_NOCASE.
std::vector<std::string> ReadSearchHistory(const std::string& ini_path, bool* ignore_case);
bool WriteSearchHistory(const std::string& ini_path, const std::vector<std::string>& history,
                        bool ignore_case);

// The command line: the batch flags (any case, '/' or '-') and the rest.
struct IdeCommandLine {
  bool rebuild_and_quit = false;
  bool release_and_quit = false;
  std::vector<std::string> rest;  // a plain argument names a project file
};
IdeCommandLine ParseIdeCommandLine(const std::vector<std::string>& args);

// The idle step of the batch modes: the command to post at the 100th idle
// call of an idle period, once; only the first of both modes runs.
class BatchIdle {
 public:
  explicit BatchIdle(const IdeCommandLine& line)
      : rebuild_(line.rebuild_and_quit), release_(line.release_and_quit) {}
  // nullopt while more idle time is wanted or nothing is due.
  std::optional<int> OnIdle(int count);
  bool Pending() const { return rebuild_ || release_; }

 private:
  bool rebuild_;
  bool release_;
};

}  // namespace ide
