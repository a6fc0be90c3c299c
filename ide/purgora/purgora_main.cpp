// Purgora: deletes the regular files of one folder whose names match a
// pattern ("Debug/*"), as the makefile's clean targets ask. It never
// recurses, ignores files it cannot delete and always succeeds, so a clean
// never stops a rebuild.
//
// It deletes only inside the folder it runs in (the project's): a folder
// named by the pattern that lies elsewhere, or is reached through a link
// (a Debug folder that is a link to another one), is left alone with a
// note on standard error.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/path.h"

namespace {

// The folder's real path when it lies in (or is) `project` and no part of
// its name as written is a link; empty otherwise.
std::string FolderInside(const std::string& folder, const std::string& project) {
  char real[PATH_MAX];
  if (::realpath(folder.c_str(), real) == nullptr) return {};
  const std::string path = real;
  if (path != project && path.rfind(project == "/" ? project : project + "/", 0) != 0) return {};
  // The name as written must not pass through a link either: "Debug" a
  // link to a folder inside the project is refused as well.
  std::string named;
  for (size_t at = 0; at <= folder.size();) {
    const size_t next = folder.find('/', at);
    named += folder.substr(at, next == std::string::npos ? std::string::npos : next - at);
    struct stat st {};
    if (!named.empty() && ::lstat(named.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return {};
    if (next == std::string::npos) break;
    named += '/';
    at = next + 1;
  }
  return path;
}

void Purge(const std::string& pattern, const std::string& project) {
  const size_t slash = pattern.rfind('/');
  // A pattern right under the root ("/x*") names the root folder.
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : pattern.substr(0, slash);
  const std::string name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  const std::string real = FolderInside(folder, project);
  if (real.empty()) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0)
      std::fprintf(stderr, "Purgora: %s is not a folder of %s: nothing deleted there\n",
                   folder.c_str(), project.c_str());
    return;
  }
  // Entries are deleted relative to the folder opened here, so a folder
  // swapped for a link after the check is never followed.
  const int dir_fd = ::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) return;
  DIR* dir = ::fdopendir(dir_fd);
  if (dir == nullptr) {
    ::close(dir_fd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string entry_name = entry->d_name;
    if (::fnmatch(name.c_str(), entry_name.c_str(), 0) != 0) continue;
    // A link to a file is removed as a link; its target is never touched.
    struct stat st {};
    if (::fstatat(dir_fd, entry_name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    ::unlinkat(dir_fd, entry_name.c_str(), 0);
  }
  ::closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) == nullptr) return 0;
  char project[PATH_MAX];
  if (::realpath(here, project) == nullptr) return 0;
  for (int i = 1; i < argc; ++i) Purge(platform::ToSlashes(argv[i]), project);
  return 0;
}
