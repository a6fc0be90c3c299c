// The launcher's file search under a folder tree: the interface libraries
// under its own folder and the ZLD files under the search root.
#pragma once

#include <string>
#include <vector>

namespace launcher {

// Full paths of the files (not folders) whose names match `pattern` ('*' and
// '?', case ignored) in `folder` and below. The files of every sub-folder
// come before a folder's own, and each folder is taken in case-insensitive
// name order, so runs are reproducible. Links to folders are not followed,
// so a loop of links cannot make the search endless.
std::vector<std::string> FindFilesRecursive(const std::string& folder, const std::string& pattern);

}  // namespace launcher
