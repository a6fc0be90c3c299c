#include "ide/core/ide_settings.h"

#include <unistd.h>

#include <cstdio>

#include "ide/core/ide_paths.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace ide {

std::string ChooseIniPath(const std::string& program_path, const std::string& config_folder) {
  const platform::PathParts parts = platform::SplitPath(program_path);
  const std::string name = parts.name + ".ini";
  const std::string beside = platform::JoinPath(parts.folder, name);
  // The settings are the user's own, wherever the program is installed: a
  // file beside it only seeds them (an installation's defaults), and is
  // never written, so one user's choices never reach another's.
  const std::string own = platform::JoinPath(config_folder, name);
  // The folder is made now, so that the first setting written (the project
  // folder of a new user's first project, say) is kept like the others.
  const bool folder = platform::MakeDirectories(config_folder, 0700);
  if (folder && !platform::FileExists(own) && platform::IsRegularFile(beside)) {
    std::string seed;
    if (platform::ReadWholeFile(beside, seed)) platform::AtomicWriteFile(own, seed);
  }
  return own;
}

std::string DefaultDebuggerFolder(const std::string& program_folder) {
  // The tool folder keeps the launcher at its top, beside the IDE; a folder
  // DEBUGGER beside the IDE's folder is where older installations had it.
  const std::string own = NormalisePath(program_folder);
  const std::string beside = NormalisePath(program_folder + "/../DEBUGGER");
  for (const std::string& folder : {own, beside}) {
    if (platform::IsRegularFile(platform::JoinPath(folder, kLauncherName))) return folder;
  }
  return own;
}

IdeSettings ReadIdeSettings(const std::string& ini_path, const std::string& program_folder) {
  IdeSettings s;
  s.ini_path = ini_path;
  auto get = [&ini_path](const char* key, const std::string& def) {
    return platform::IniGetString(ini_path, kIdeSection, key, def);
  };
  s.tool_folder = NormalisePath(get("TOOL_PATH", program_folder));
  s.db_folder = platform::JoinPath(s.tool_folder, "IDE_DB");
  s.debugger_folder = NormalisePath(get("DEBUGGER_PATH", DefaultDebuggerFolder(program_folder)));
  s.include_path = get("INCLUDE_PATH", "");
  s.editor_name = get("EDITOR_NAME", s.editor_name);
  s.editor_user_define = get("EDITOR_PRM_TYPE", "FILEONLY") == "USERDEFINE";
  s.editor_parameter = get("EDITOR_PARAMATER", s.editor_parameter);
  s.editor_default = get("EDITOR_DEFAULT_EXT", "NO") == "YES";
  s.use_emulation = get(kUseEmulationKey, "NO") == "YES";
  return s;
}

bool WriteEditorSettings(const IdeSettings& s) {
  // The reader strips one pair of enclosing quotes: the single quotes keep
  // the parameter's own double quotes.
  return platform::IniWriteString(s.ini_path, kIdeSection, "EDITOR_NAME", s.editor_name) &&
         platform::IniWriteString(s.ini_path, kIdeSection, "EDITOR_PRM_TYPE",
                                  s.editor_user_define ? "USERDEFINE" : "FILEONLY") &&
         platform::IniWriteString(s.ini_path, kIdeSection, "EDITOR_PARAMATER",
                                  "'" + s.editor_parameter + "'") &&
         platform::IniWriteString(s.ini_path, kIdeSection, "EDITOR_DEFAULT_EXT",
                                  s.editor_default ? "YES" : "NO");
}

std::string ChildPath(const std::string& tool_folder, const std::string& old_path) {
  std::string path = tool_folder + ":" + platform::JoinPath(tool_folder, kToolChainBin);
  if (!old_path.empty()) path += ":" + old_path;
  return path;
}

std::vector<std::string> ChildEnvironment(std::vector<std::string> block,
                                          const IdeSettings& settings) {
  std::string old_path;
  for (const std::string& e : block) {
    if (e.rfind("PATH=", 0) == 0) old_path = e.substr(5);
  }
  platform::SetInBlock(block, kIniPathVariable, settings.ini_path);
  platform::SetInBlock(block, "PATH", ChildPath(settings.tool_folder, old_path));
  // Left from other tool chains, or from a make the IDE itself runs under.
  for (const char* name : {"GCC_EXEC_PREFIX", "GDBTK_LIBRARY", "TCL_LIBRARY", "MAKEFLAGS", "MFLAGS",
                           "MAKELEVEL"})
    platform::RemoveFromBlock(block, name);
  return block;
}

std::vector<unsigned char> ReadProfileHex(const std::string& ini_path, const std::string& key,
                                          size_t size) {
  const std::string text = platform::IniGetString(ini_path, kIdeSection, key, "");
  std::vector<unsigned char> out;
  for (size_t i = 0; i < text.size() && out.size() < size; i += 2) {
    unsigned value = 0;
    const std::string pair = text.substr(i, 2);
    if (std::sscanf(pair.c_str(), "%2x", &value) != 1) break;
    out.push_back(static_cast<unsigned char>(value));
  }
  return out;
}

bool WriteProfileHex(const std::string& ini_path, const std::string& key,
                     const std::vector<unsigned char>& bytes) {
  std::string text;
  for (unsigned char b : bytes) platform::StrAppendf(text, "%02X", b);
  return platform::IniWriteString(ini_path, kIdeSection, key, text);
}

std::vector<std::string> ReadSearchHistory(const std::string& ini_path, bool* ignore_case) {
  std::vector<std::string> history;
  for (int i = 1; i <= 10; ++i) {
    history.push_back(
        platform::IniGetString(ini_path, kIdeSection, platform::StrPrintf("SEARCH_STRING%d", i), ""));
  }
  if (ignore_case) *ignore_case = platform::IniGetString(ini_path, kIdeSection, "SEARCH_NOCASE", "NO") == "YES";
  return history;
}

bool WriteSearchHistory(const std::string& ini_path, const std::vector<std::string>& history,
                        bool ignore_case) {
  bool ok = platform::IniWriteString(ini_path, kIdeSection, "SEARCH_NOCASE", ignore_case ? "YES" : "NO");
  for (size_t i = 0; i < 10; ++i) {
    // A text the file cannot hold as it is (a line break) is not kept.
    const std::string text = i < history.size() ? history[i] : std::string();
    const bool storable = text.find_first_of("\r\n") == std::string::npos;
    ok = platform::IniWriteString(ini_path, kIdeSection, platform::StrPrintf("SEARCH_STRING%zu", i + 1),
                                  storable ? text : std::string()) && ok;
  }
  return ok;
}

IdeCommandLine ParseIdeCommandLine(const std::vector<std::string>& args) {
  IdeCommandLine line;
  for (const std::string& a : args) {
    if (platform::IsOptionArgument(a)) {
      const std::string flag = platform::ToUpperAscii(a.substr(1));
      if (flag == "REBUILD_AND_QUIT") {
        line.rebuild_and_quit = true;
        continue;
      }
      if (flag == "RELEASE_AND_QUIT") {
        line.release_and_quit = true;
        continue;
      }
    }
    line.rest.push_back(a);
  }
  return line;
}

std::optional<int> BatchIdle::OnIdle(int count) {
  if (!rebuild_ && !release_) return std::nullopt;
  if (count < 100) return std::nullopt;
  const int command = rebuild_ ? kCmdRebuildAllAndQuit : kCmdRebuildReleaseAndQuit;
  rebuild_ = release_ = false;
  return command;
}

}  // namespace ide
