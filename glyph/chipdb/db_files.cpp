/*
 * Finds script files by walking a folder tree and matching names, first beside the program and
 * then below a tool folder named in an INI file. LocateDbFolder drives the search:
 * DatabaseFolderIn settles the folder's real spelling, and FindDbFiles fills the list. Folder
 * strings go through WithSlash first, because names are appended to them directly. Nothing is
 * cached, so the environment and the INI file are read again at each fallback.
 */
#include "glyph/chipdb/db_files.h"

#include <sys/stat.h>

#include "platform/env.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace chipdb {

namespace {

// An empty folder stays empty, so a missing TOOL_PATH does not turn into "/", the root.
std::string WithSlash(std::string folder) {
  folder = platform::ToSlashes(folder);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

enum class EntryKind { kOther, kFile, kFolder };

EntryKind KindOf(const std::string& path) {
  struct stat st;
  // lstat reports a link as a link; stat here would make a linked folder look like kFolder and be
  // entered.
  if (::lstat(path.c_str(), &st) != 0) return EntryKind::kOther;
  if (S_ISDIR(st.st_mode)) return EntryKind::kFolder;
  // A linked file is read like the file itself; a linked folder is not entered.
  if (S_ISLNK(st.st_mode)) {
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return EntryKind::kFile;
    return EntryKind::kOther;
  }
  return S_ISREG(st.st_mode) ? EntryKind::kFile : EntryKind::kOther;
}

}  // namespace

bool MatchesPatternNoCase(std::string_view name, std::string_view pattern) {
  // Iterative wildcard match with one back-track point for the last '*'.
  size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || platform::AsciiLower(pattern[p]) == platform::AsciiLower(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star matches nothing at first; mark keeps where its text would begin to grow.
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one character more. With "*.ZCD" and "x.a.zcd" it holds
      // "x", fails at 'a' against 'Z', and grows to "x.a".
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

size_t FindDbFiles(const std::string& folder, std::string_view pattern,
                   std::vector<std::string>& list) {
  std::string dir = WithSlash(folder);
  std::vector<std::string> entries = platform::ListFolder(dir.empty() ? "." : dir);
  for (const std::string& name : entries) {
    if (KindOf(dir + name) == EntryKind::kFolder) FindDbFiles(dir + name, pattern, list);
  }
  for (const std::string& name : entries) {
    if (KindOf(dir + name) == EntryKind::kFile && MatchesPatternNoCase(name, pattern)) {
      list.push_back(dir + name);
    }
  }
  return list.size();
}

std::string RezaviveIniPath() {
  if (auto path = platform::GetEnv("REZAVIVE_INI_PATH")) return *path;
  return platform::JoinPath(platform::ConfigFolder(), "REZAVIVE.INI");
}

std::string ToolFolderFromRezavive() {
  return WithSlash(platform::IniGetString(RezaviveIniPath(), "DIVAR_IDE", "TOOL_PATH"));
}

std::string DatabaseFolderIn(const std::string& parent, std::string_view sub_folder) {
  std::string dir = WithSlash(parent);
  if (auto found = platform::FindFileNoCase(dir.empty() ? "." : dir, sub_folder)) {
    if (KindOf(*found) == EntryKind::kFolder) return WithSlash(*found);
  }
  return dir + std::string(sub_folder) + "/";
}

DbLocation LocateDbFolder(const std::string& program_folder, std::string_view sub_folder,
                          std::string_view pattern) {
  DbLocation where;
  where.folder = DatabaseFolderIn(program_folder, sub_folder);
  // The list starts empty, so a count above 0 means a match here.
  if (FindDbFiles(where.folder, pattern, where.files) > 0) {
    where.found = true;
    return where;
  }
  std::string tool = ToolFolderFromRezavive();
  // Without this return an empty tool folder would send the second search to the current
  // directory.
  if (tool.empty()) {
    where.folder.clear();
    return where;
  }
  where.folder = DatabaseFolderIn(tool, sub_folder);
  where.found = FindDbFiles(where.folder, pattern, where.files) > 0;
  return where;
}

}  // namespace chipdb
