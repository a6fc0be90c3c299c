#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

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

// `found` is set when something is there by that name: the error is then
// about it, and moving it aside mends it.
bool CheckPrivateFolder(const std::string& path, std::string* error, bool* found = nullptr) {
  struct stat st {};
  if (found) *found = false;
  if (::lstat(path.c_str(), &st) != 0) {
    // Another of the user's programs may make it at the same moment.
    if (errno != ENOENT || (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) ||
        ::lstat(path.c_str(), &st) != 0) {
      if (error) *error = StrPrintf("cannot create %s: %s", path.c_str(), std::strerror(errno));
      return false;
    }
  }
  if (found) *found = true;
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

// An XDG_RUNTIME_DIR is taken only when it is a folder of this user: one of
// another user (root's programs started with a user's environment have the
// user's) would leave folders there that its owner cannot remove.
bool OwnFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// A private folder made or checked, with what to do about an entry in its
// place that cannot be used.
bool CheckWithRemedy(const std::string& folder, std::string* error) {
  bool found = false;
  if (CheckPrivateFolder(folder, error, &found)) return true;
  if (found && error) *error += StrPrintf(" (move %s aside or have it removed)", folder.c_str());
  return false;
}

bool PlainSessionId(const std::string& id) {
  if (id.empty() || id.size() > 32) return false;
  for (char c : id) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The login session's id, or empty: XDG_SESSION_ID, else the kernel's
// session id of the process (the same number where the login manager
// takes that one, as it does when the kernel keeps them).
std::string LoginSessionId() {
  if (auto id = GetEnv("XDG_SESSION_ID"); id && PlainSessionId(*id)) return *id;
  std::string text;
  if (!ReadWholeFile("/proc/self/sessionid", text, nullptr, 64)) return {};
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.empty() || text == "4294967295" || !PlainSessionId(text)) return {};  // none
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return {};
  }
  return text;
}

bool AllDigits(std::string_view text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// `text` with every character but letters, digits, '.' and '-' as "%XX".
std::string FolderNameChars(std::string_view text) {
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '.' || c == '-') {
      out += c;
    } else {
      StrAppendf(out, "%%%02X", u);
    }
  }
  return out;
}

constexpr size_t kMaxSessionKey = 40;

}  // namespace

std::string DisplaySessionKey(const std::string& display) {
  std::string key;
  const size_t colon = display.rfind(':');
  std::string_view number;
  if (colon != std::string::npos) {
    number = std::string_view(display).substr(colon + 1);
    number = number.substr(0, number.find('.'));
  }
  if (!AllDigits(number)) {
    key = "x-=" + FolderNameChars(display);  // not host:number; kept whole
  } else {
    std::string host = display.substr(0, colon);
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    key = "x-";
    if (!host.empty() && host != "unix") key += FolderNameChars(host) + "-";
    key += std::to_string(std::stoul(std::string(number)));
  }
  if (key.size() <= kMaxSessionKey) return key;
  uint64_t hash = 14695981039346656037ull;  // FNV-1a of the whole spelling
  for (char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return StrPrintf("x-#%016llx", static_cast<unsigned long long>(hash));
}

std::string SessionKey() {
  if (auto display = GetEnv("DISPLAY"); display && !display->empty())
    return DisplaySessionKey(*display);
  if (std::string id = LoginSessionId(); !id.empty()) return "login-" + id;
  return "no-session";
}

std::string OwnSubfolder(const std::string& folder, const std::string& name, std::string* error) {
  const std::string path = JoinPath(folder, name);
  if (!CheckWithRemedy(path, error)) return {};
  return path;
}

std::string SessionFolderIn(const std::string& runtime, std::string* error) {
  return OwnSubfolder(runtime, SessionKey(), error);
}

std::string SessionFolder(std::string* error) {
  const std::string runtime = RuntimeFolder(error);
  return runtime.empty() ? std::string() : SessionFolderIn(runtime, error);
}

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

std::string ForeignFolderItselfReason(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return {};
  if (std::string why = ForeignEntryReason(folder, st); !why.empty() || !S_ISLNK(st.st_mode))
    return why;
  if (::stat(folder.c_str(), &st) != 0) return {};
  return ForeignEntryReason(folder, st);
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
  if (auto xdg = GetEnv("XDG_RUNTIME_DIR"); xdg && IsAbsolutePath(*xdg) && OwnFolder(*xdg)) {
    folder = JoinPath(*xdg, "qentra");
    if (!CheckWithRemedy(folder, error)) return {};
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
