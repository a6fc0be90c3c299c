#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"

namespace platform {

namespace {

std::string HomeFolder() {
  if (auto home = GetEnv("HOME"); home && !home->empty()) return *home;
  if (passwd* pw = ::getpwuid(::getuid())) return pw->pw_dir;
  return "/tmp";
}

bool CheckPrivateFolder(const std::string& path, std::string* error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    // Another of the user's programs may make it at the same moment.
    if (errno != ENOENT || (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) ||
        ::lstat(path.c_str(), &st) != 0) {
      if (error) *error = StrPrintf("cannot create %s: %s", path.c_str(), std::strerror(errno));
      return false;
    }
  }
  if (!S_ISDIR(st.st_mode)) {
    if (error) *error = StrPrintf("%s is not a folder", path.c_str());
    return false;
  }
  if (st.st_uid != ::getuid()) {
    if (error) *error = StrPrintf("%s belongs to another user", path.c_str());
    return false;
  }
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
    if (error) *error = StrPrintf("%s is open to other users", path.c_str());
    return false;
  }
  return true;
}

// The reason ForeignFolderReason gives for the entry `path`, or empty.
std::string ForeignEntryReason(const std::string& path, const struct stat& st) {
  if (st.st_uid != ::geteuid() && st.st_uid != 0)
    return StrPrintf("%s belongs to another user", path.c_str());
  if (S_ISDIR(st.st_mode) && (st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))
    return StrPrintf("%s is open to other users", path.c_str());
  return {};
}

// Each folder of the absolute `path` from the top down, as named (links not
// followed): the first reason, or empty. `deepest` gets the last one there.
std::string ForeignOnTheWay(const std::string& path, std::string* deepest) {
  std::string at;
  *deepest = "/";
  for (size_t from = 1; from <= path.size();) {
    size_t slash = path.find('/', from);
    if (slash == std::string::npos) slash = path.size();
    at = path.substr(0, slash);
    from = slash + 1;
    if (at.empty() || at.back() == '/') continue;
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) break;  // not there yet
    if (std::string why = ForeignEntryReason(at, st); !why.empty()) return why;
    *deepest = at;
  }
  struct stat root {};
  if (::lstat("/", &root) == 0) return ForeignEntryReason("/", root);
  return {};
}

}  // namespace

std::string ForeignFolderReason(const std::string& folder) {
  const std::string path = AbsolutePath(ToSlashes(folder));
  std::string deepest;
  if (std::string why = ForeignOnTheWay(path, &deepest); !why.empty()) return why;
  // Where the links on the way lead, judged the same way.
  char* real = ::realpath(deepest.c_str(), nullptr);
  if (real == nullptr) return {};
  const std::string resolved = real;
  std::free(real);
  if (resolved == deepest) return {};
  return ForeignOnTheWay(resolved, &deepest);
}

std::string UserConfigHome() {
  if (auto xdg = GetEnv("XDG_CONFIG_HOME"); xdg && IsAbsolutePath(*xdg)) return *xdg;
  return JoinPath(HomeFolder(), ".config");
}

std::string ConfigFolder() { return JoinPath(UserConfigHome(), "qentra"); }

std::string UserDataFolder() {
  if (auto xdg = GetEnv("XDG_DATA_HOME"); xdg && IsAbsolutePath(*xdg)) return *xdg;
  return JoinPath(HomeFolder(), ".local/share");
}

bool EnsureConfigFolder(std::string* error) {
  std::string folder = ConfigFolder();
  if (MakeDirectories(folder, 0700)) return true;
  if (error) *error = StrPrintf("cannot create %s: %s", folder.c_str(), std::strerror(errno));
  return false;
}

std::string RuntimeFolder(std::string* error) {
  std::string folder;
  if (auto xdg = GetEnv("XDG_RUNTIME_DIR"); xdg && IsAbsolutePath(*xdg) && IsDirectory(*xdg)) {
    folder = JoinPath(*xdg, "qentra");
    if (!CheckPrivateFolder(folder, error)) return {};
    return folder;
  }
  folder = StrPrintf("/tmp/qentra-%u", static_cast<unsigned>(::getuid()));
  if (!CheckPrivateFolder(folder, error)) {
    // Anybody may make that name in /tmp before us: say how to get past it.
    if (error)
      *error += StrPrintf(" (set XDG_RUNTIME_DIR to a folder of your own, or have %s removed)",
                          folder.c_str());
    return {};
  }
  return folder;
}

}  // namespace platform
