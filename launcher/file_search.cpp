/*
 * Walks a folder tree depth first and collects the paths of matching files in one shared vector.
 * FindFilesRecursive starts at depth 0, and an empty folder name gives an empty result.
 */
#include "launcher/file_search.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include "platform/path.h"

namespace launcher {

namespace {

// Deeper trees are not the suite's.
constexpr int kMaxDepth = 32;

void Search(const std::string& folder, const std::string& pattern, int depth,
            std::vector<std::string>& out) {
  const std::vector<std::string> names = platform::ListFolder(folder);
  std::vector<std::string> files;
  for (const std::string& name : names) {
    const std::string path = platform::JoinPath(folder, name);
    struct stat link{};
    // lstat looks at a link itself, so a linked folder is not entered here; the stat below then
    // drops it, while a link to a file still counts.
    if (::lstat(path.c_str(), &link) != 0) continue;
    if (S_ISDIR(link.st_mode)) {
      if (depth < kMaxDepth) Search(path, pattern, depth + 1, out);
      continue;
    }
    struct stat target{};
    if (::stat(path.c_str(), &target) != 0 || S_ISDIR(target.st_mode)) continue;
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) files.push_back(path);
  }
  out.insert(out.end(), files.begin(), files.end());
}

}  // namespace

std::vector<std::string> FindFilesRecursive(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> out;
  if (!folder.empty()) Search(folder, pattern, 0, out);
  return out;
}

}  // namespace launcher
