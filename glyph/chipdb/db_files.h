// Where the suite's database scripts live: the search of a database folder
// (sub-folders first, depth first, then the folder's own files) and the
// lookup of the tool folder through REZAVIVE.INI for installations where a
// program's file lies apart from the tool folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace chipdb {

// A file-name pattern with '*' and '?' matched without regard to case, as
// the system's file search does ("*.ZCD" finds "panel.zcd").
bool MatchesPatternNoCase(std::string_view name, std::string_view pattern);

// Appends the full paths of the files under `folder` (with a trailing '/'
// added when missing) whose names match `pattern`: the files of every
// sub-folder, searched the same way, before the folder's own files. Entries
// come in the platform's sorted listing order, so runs are reproducible.
// Linked folders are not followed, so a link cycle cannot recurse for ever.
// Returns the list's new length.
size_t FindDbFiles(const std::string& folder, std::string_view pattern,
                   std::vector<std::string>& list);

// The INI file of the tool-folder lookup: $REZAVIVE_INI_PATH when set, else
// the bare name REZAVIVE.INI in the per-user configuration folder (where
// bare INI names are looked up).
std::string RezaviveIniPath();

// TOOL_PATH of section DIVAR_IDE of that file with a trailing '/' (a
// trailing '\' counts as one), or empty when the key is missing or empty.
std::string ToolFolderFromRezavive();

// `sub_folder` (e.g. "GLF2_DB") below `parent` with a trailing '/'; an
// existing entry of another case is used in its place.
std::string DatabaseFolderIn(const std::string& parent, std::string_view sub_folder);

struct DbLocation {
  bool found = false;
  std::string folder;              // the folder searched last, ending in '/'; empty when none
  std::vector<std::string> files;  // the matching scripts, in search order
};

// The folder `sub_folder` beside the program file is searched for
// `pattern`; when it holds no match, the same folder below the tool folder
// of REZAVIVE.INI. found is false when neither holds one.
DbLocation LocateDbFolder(const std::string& program_folder, std::string_view sub_folder,
                          std::string_view pattern);

}  // namespace chipdb
