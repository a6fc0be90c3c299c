#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/folder_claim.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/tick.h"

namespace platform {

namespace {

void SetError(std::string* error, const char* what, const std::string& path, int err) {
  if (error) *error = StrPrintf("%s %s: %s", what, path.c_str(), std::strerror(err));
}

bool WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Temporary files are named ".<name>.<pid>.XXXXXX" beside the file they
// replace. One whose writer is gone (killed before it could rename or remove
// it) is removed when the same file is next written; a process that still
// lives under that id keeps its file.
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const pid_t self = ::getpid();
  const uid_t uid = ::getuid();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = name.substr(prefix.size());
    const size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string_view::npos || rest.size() - dot - 1 != 6) continue;
    long pid = 0;
    bool digits = dot <= 9;
    for (size_t i = 0; digits && i < dot; ++i) {
      if (rest[i] < '0' || rest[i] > '9') digits = false;
      pid = pid * 10 + (rest[i] - '0');
    }
    if (!digits || pid <= 0 || pid == self) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string path = JoinPath(folder, std::string(name));
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != uid) continue;
    ::unlink(path.c_str());
  }
  ::closedir(dir);
}

// The file a save of `path` writes: `path` itself, or the end of its chain
// of symbolic links, so that a link is written through and kept. A link in
// a sticky folder open to everyone (/tmp) that belongs neither to us nor to
// the folder's owner is not followed: another user could have planted it
// there to make us write somewhere else. ELOOP for a chain that never ends.
int ResolveSaveTarget(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    if (hops == 40) return ELOOP;
    const size_t end = target.rfind('/');
    const std::string folder = end == std::string::npos ? "." : target.substr(0, end + 1);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) return errno;
    if ((dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH) && st.st_uid != ::geteuid() &&
        st.st_uid != dir.st_uid)
      return EACCES;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= link.size()) return ENAMETOOLONG;  // changed under us
    link.resize(static_cast<size_t>(n));
    // Joined by hand: a link's text is a system path, taken as it is.
    const size_t slash = target.rfind('/');
    target = link[0] == '/' || slash == std::string::npos ? link
                                                           : target.substr(0, slash + 1) + link;
  }
}

// The permission bits a new file of `st` keeps: those of a regular file of
// our own, never set-user-id, set-group-id or sticky; else the umask's.
mode_t ModeFor(const struct stat* st) {
  if (st && S_ISREG(st->st_mode) && st->st_uid == ::geteuid()) return st->st_mode & 0777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// EACCES or EROFS when `path` exists and this process may not write to it;
// 0 when it may, or when there is no such file yet.
int WriteProtection(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return 0;
  if (errno == EACCES || errno == EROFS || errno == EPERM) return errno;
  return 0;  // a dangling link: the rename makes the file
}

}  // namespace

int OpenRegularFile(const std::string& path, std::string* error) {
  // Opened without waiting, so that a FIFO is refused below instead of
  // blocking until somebody writes to it; a regular file then reads as usual.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    SetError(error, "cannot open", path, errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    SetError(error, "cannot read", path, err);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode))
      SetError(error, "cannot read", path, EISDIR);
    else if (error)
      *error = StrPrintf("cannot read %s: not a regular file", path.c_str());
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

namespace {

// The whole read for either kind of byte container.
template <typename Bytes>
bool ReadWhole(const std::string& path, Bytes& out, std::string* error, uint64_t max_size) {
  out.clear();
  const int fd = OpenRegularFile(path, error);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    SetError(error, "cannot read", path, err);
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > max_size) {
    ::close(fd);
    if (error) *error = StrPrintf("%s is larger than %llu bytes", path.c_str(),
                                  static_cast<unsigned long long>(max_size));
    return false;
  }
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      SetError(error, "cannot read", path, err);
      out.clear();
      return false;
    }
    if (n == 0) break;
    if (out.size() + static_cast<size_t>(n) > max_size) {
      ::close(fd);
      if (error) *error = StrPrintf("%s grew past its size limit", path.c_str());
      out.clear();
      return false;
    }
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& out, std::string* error,
                   uint64_t max_size) {
  return ReadWhole(path, out, error, max_size);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string* error,
                   uint64_t max_size) {
  return ReadWhole(path, out, error, max_size);
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  if (!in_place_) ::unlink(temp_.c_str());
  fd_ = -1;
}

bool AtomicFileWriter::Open(std::string* error) {
  Discard();
  error_ = 0;
  in_place_ = false;
  if (const int err = ResolveSaveTarget(path_, target_)) {
    if (err == EACCES && error)
      *error = StrPrintf("cannot write %s: it is a link another user placed in a shared folder",
                         path_.c_str());
    else
      SetError(error, "cannot write", path_, err);
    error_ = err;
    return false;
  }
  struct stat st {};
  const bool exists = ::lstat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return OpenInPlace(st, error);
  // The rename would replace a file its owner has made read-only (the
  // folder's permission is all it asks for): such a file is refused, as
  // writing to it in place would be.
  if (const int err = WriteProtection(target_)) {
    SetError(error, "cannot write", path_, err);
    error_ = err;
    return false;
  }
  PathParts parts = SplitPath(target_);
  folder_ = parts.folder.empty() ? "." : parts.folder;
  const std::string prefix = "." + parts.name + parts.ext + ".";
  RemoveStaleTemporaries(folder_, prefix);
  temp_ = JoinPath(folder_, prefix + std::to_string(::getpid()) + ".XXXXXX");
  fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    SetError(error, "cannot create a file in", folder_, errno);
    return false;
  }
  if (::fchmod(fd_, ModeFor(exists ? &st : nullptr)) != 0) error_ = errno;
  return true;
}

// A device or FIFO cannot be replaced by a file without losing what it is:
// it is written as it stands. A FIFO nobody reads would hold the save for
// ever, and a folder or socket cannot take data: those are refused.
bool AtomicFileWriter::OpenInPlace(const struct stat& st, std::string* error) {
  if (S_ISDIR(st.st_mode)) {
    SetError(error, "cannot write", path_, EISDIR);
    error_ = EISDIR;
    return false;
  }
  if (!S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    if (error) *error = StrPrintf("cannot write %s: not a regular file", path_.c_str());
    error_ = EINVAL;
    return false;
  }
  fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0) {
    error_ = errno;
    if (error_ == ENXIO && S_ISFIFO(st.st_mode) && error)
      *error = StrPrintf("cannot write %s: no program reads from this FIFO", path_.c_str());
    else
      SetError(error, "cannot write", path_, error_);
    return false;
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  in_place_ = true;
  return true;
}

bool AtomicFileWriter::Append(std::string_view data) {
  if (fd_ < 0 && error_ == 0) error_ = EBADF;
  if (error_ == 0 && !WriteAll(fd_, data)) error_ = errno;
  return error_ == 0;
}

bool AtomicFileWriter::Commit(std::string* error) {
  if (fd_ < 0) {
    SetError(error, "cannot write", path_, error_ ? error_ : EBADF);
    return false;
  }
  int err = error_;
  if (in_place_) {
    if (::close(fd_) != 0 && err == 0) err = errno;
    fd_ = -1;
    if (err != 0) SetError(error, "cannot write", path_, err);
    return err == 0;
  }
  if (err == 0 && sync_ == WriteSync::kDurable && ::fsync(fd_) != 0) err = errno;
  if (::close(fd_) != 0 && err == 0) err = errno;
  fd_ = -1;
  if (err == 0) err = WriteProtection(target_);
  if (err == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp_.c_str());
    SetError(error, "cannot write", path_, err);
    return false;
  }
  if (sync_ != WriteSync::kDurable) return true;
  // Make the rename itself durable.
  int dfd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool AtomicWriteFile(const std::string& path, std::string_view data, std::string* error,
                     WriteSync sync) {
  AtomicFileWriter file(path, sync);
  if (!file.Open(error)) return false;
  file.Append(data);
  return file.Commit(error);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectories(const std::string& folder, unsigned mode) {
  // "a/b/" names the folder b: its parent is a.
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  std::string parent = SplitPath(path).folder;
  if (!parent.empty() && parent != path && parent != "/") {
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    if (!MakeDirectories(parent, mode)) return false;
  }
  if (::mkdir(path.c_str(), mode) == 0) return true;
  return errno == EEXIST && IsDirectory(path);
}

FolderLock::FolderLock(const std::string& folder, int wait_ms) {
  const int fd = OpenOwnLockFile(JoinPath(folder, ".lock"));
  if (fd < 0) return;
  // Polled, so that a holder that never lets go costs a bounded wait.
  const uint64_t deadline = GetTickCount64() + static_cast<uint64_t>(wait_ms > 0 ? wait_ms : 0);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || GetTickCount64() >= deadline) {
      timed_out_ = errno == EWOULDBLOCK;
      ::close(fd);
      return;
    }
    ::usleep(20000);
  }
  fd_ = fd;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace platform
