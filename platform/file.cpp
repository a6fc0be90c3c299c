#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/append_file.h"
#include "platform/folder_claim.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/tick.h"

namespace platform {

namespace {

// What WriteAll gives when the reader of a FIFO (or a device that takes
// data at its own pace) took nothing for kStallMs.
constexpr int kReaderStalled = -2;
constexpr int kStallMs = 30000;

void SetError(std::string* error, const char* what, const std::string& path, int err) {
  if (!error) return;
  if (err == kReaderStalled)
    *error = StrPrintf("%s %s: the program reading it took nothing for %d seconds", what, path.c_str(),
                       kStallMs / 1000);
  else
    *error = StrPrintf("%s %s: %s", what, path.c_str(), std::strerror(err));
}

// SIGPIPE held back while a write goes to a FIFO whose reader may go: its
// going is then an error of that write (EPIPE), not the end of the program.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    held_ = ::pthread_sigmask(SIG_BLOCK, &pipe, &old_) == 0;
  }
  ~PipeSignalHeld() {
    if (!held_) return;
    // A signal this write raised is taken here; one pending before it stays.
    sigset_t pending;
    sigpending(&pending);
    if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      const timespec none{};
      while (::sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t old_{};
  bool held_ = false;
  bool was_pending_ = false;
};

// Writes all of `data`: 0, an errno, or kReaderStalled. A descriptor that
// takes data at its reader's pace (a FIFO, opened non-blocking) is waited
// for as long as the reader goes on taking some; one that takes nothing
// for kStallMs fails the write instead of holding the program for ever.
int WriteAll(int fd, std::string_view data) {
  const int saved = errno;
  PipeSignalHeld pipe_signal;
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
      pollfd ready{fd, POLLOUT, 0};
      const int r = ::poll(&ready, 1, kStallMs);
      if (r == 0) return kReaderStalled;
      if (r < 0 && errno != EINTR) return errno;
      continue;  // writable, or the reader gone: the write says which
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  errno = saved;
  return 0;
}

// Temporary files are named ".<key>.<pid>.XXXXXX" beside the file they
// replace, <key> sixteen hex digits made from the file's name, so that a
// name as long as the system allows still has one; writers before them
// used ".<name>.<pid>.XXXXXX". One whose writer is gone (killed before it
// could rename or remove it) is removed when the same file is next written;
// a process that still lives under that id keeps its file.
std::string TemporaryPrefix(std::string_view name) {
  uint64_t key = 14695981039346656037ull;  // FNV-1a
  for (const char c : name) key = (key ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return StrPrintf(".%016llx.", static_cast<unsigned long long>(key));
}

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

// Whether the link (or file) `st` in `folder` may be followed or written:
// not one in a folder open to everyone that belongs neither to us nor, in
// a sticky folder (/tmp), to the folder's owner, which another user could
// have planted there to make us write somewhere else. Where the folder is
// not sticky anyone may have put anything there under any name, so only
// our own is taken. The system's own rules (protected_symlinks,
// protected_regular) are applied here too, for systems where they are off.
int CheckLink(const std::string& folder, const struct stat& st) {
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0) return errno;
  if (!(dir.st_mode & S_IWOTH) || st.st_uid == ::geteuid()) return 0;
  if ((dir.st_mode & S_ISVTX) && st.st_uid == dir.st_uid) return 0;
  return EACCES;
}

// Pushes the names of `text` onto `names`, the first on top.
void PushNames(std::vector<std::string>& names, const std::string& text) {
  std::vector<std::string> in_order;
  for (size_t at = 0; at < text.size();) {
    size_t slash = text.find('/', at);
    if (slash == std::string::npos) slash = text.size();
    if (slash > at) in_order.push_back(text.substr(at, slash - at));
    at = slash + 1;
  }
  names.insert(names.end(), in_order.rbegin(), in_order.rend());
}

// What ResolveSaveTarget gives for a link CheckLink refuses.
constexpr int kPlantedLink = -1;

// The file a save of `path` writes: `path` with every symbolic link on the
// way resolved, folders and the file itself alike, so that a link is
// written through and kept. A link that CheckLink refuses, anywhere on the
// way, gives kPlantedLink; else an errno, ELOOP for links that never end.
// A last link that names no path but opens a device, FIFO or socket
// (/dev/stdout through /proc/self/fd) is the target itself: `through_link`
// is then set.
int ResolveSaveTarget(const std::string& path, std::string& target, bool* through_link) {
  *through_link = false;
  std::vector<std::string> names;
  PushNames(names, path);
  // What is resolved so far: no link in it. Empty: the working folder.
  std::string done = !path.empty() && path[0] == '/' ? "/" : "";
  auto join = [&done](const std::string& name) {
    return done.empty() ? name : done == "/" ? "/" + name : done + "/" + name;
  };
  for (int links = 0; !names.empty();) {
    const std::string name = std::move(names.back());
    names.pop_back();
    if (name == "." || (name == ".." && done == "/")) continue;
    const size_t slash = done.rfind('/');
    const bool up = name == ".." && !done.empty() && done != "/" &&
                    done.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos,
                                 "..") != 0;
    if (up) {  // `done` holds no link, so ".." is its folder
      done = slash == std::string::npos ? "" : slash == 0 ? "/" : done.substr(0, slash);
      continue;
    }
    const std::string next = join(name);
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      // Not there yet: the save makes it (or finds its folder missing).
      done = next;
      for (; !names.empty(); names.pop_back()) done = join(names.back());
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      done = next;
      continue;
    }
    if (++links > 40) return ELOOP;
    if (const int err = CheckLink(done.empty() ? "." : done, st))
      return err == EACCES ? kPlantedLink : err;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(next.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= link.size()) return ENAMETOOLONG;  // changed under us
    link.resize(static_cast<size_t>(n));
    if (names.empty() && link[0] != '/') {
      // A link of the system's own kind ("pipe:[N]") names nothing, yet
      // opens: written as it stands.
      struct stat through {};
      struct stat named {};
      if (::stat(next.c_str(), &through) == 0 && !S_ISREG(through.st_mode) &&
          !S_ISDIR(through.st_mode) && ::lstat(join(link).c_str(), &named) != 0) {
        target = next;
        *through_link = true;
        return 0;
      }
    }
    if (link[0] == '/') done = "/";
    PushNames(names, link);
  }
  target = done.empty() ? "." : done;
  return 0;
}

// The permission bits a new file of `st` keeps: those of a regular file
// that stays its owner's (ours, or another user's whose owner the writer
// could keep), never set-user-id, set-group-id or sticky; a new file, or
// any other, gets the umask's, and never more than another user's file had.
mode_t ModeFor(const struct stat* st, bool owner_kept) {
  if (st && S_ISREG(st->st_mode) && (owner_kept || st->st_uid == ::geteuid()))
    return st->st_mode & 0777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const mode_t mode = 0666 & ~mask;
  return st && S_ISREG(st->st_mode) ? mode & st->st_mode : mode;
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

// The error of a write of `path` whose target could not be resolved.
void SetTargetError(std::string* error, const std::string& path, int err) {
  if (err != kPlantedLink)
    SetError(error, "cannot write", path, err);
  else if (error)
    *error = StrPrintf("cannot write %s: it is a link another user placed in a shared folder",
                       path.c_str());
}

// Opens `target` (resolved from `path`) to be written as it stands, with
// `flags` added: a device or FIFO, or with `regular_too` a regular file
// too. A FIFO is opened without waiting for its reader (one nobody reads
// is refused: it would hold the write for ever); a folder or socket cannot
// take data. The descriptor, non-blocking (for WriteAll); or -1 with
// `error` and `*err` set.
int OpenAsItStands(const std::string& path, const std::string& target, bool through_link,
                   int flags, bool regular_too, std::string* error, int* err) {
  const int fd = ::open(target.c_str(),
                        O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC |
                            (through_link ? 0 : O_NOFOLLOW) | flags,
                        0666);
  struct stat st {};
  if (fd < 0) {
    *err = errno;
    const bool known = ::stat(target.c_str(), &st) == 0;
    if (*err == ENXIO && known && S_ISFIFO(st.st_mode) && error)
      *error = StrPrintf("cannot write %s: no program reads from this FIFO", path.c_str());
    else if (*err == ENXIO && known && S_ISSOCK(st.st_mode) && error)
      *error = StrPrintf("cannot write %s: not a regular file", path.c_str());
    else
      SetError(error, "cannot write", path, *err);
    return -1;
  }
  // What was opened is what was looked at: not a file put in its place.
  if (::fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ||
                                 S_ISFIFO(st.st_mode) || (regular_too && S_ISREG(st.st_mode)))) {
    ::close(fd);
    *err = EINVAL;
    if (error) *error = StrPrintf("cannot write %s: it changed while it was opened", path.c_str());
    return -1;
  }
  // A FIFO or file another user made in a shared folder (/tmp) is theirs
  // to read: refused as a link planted there is, before anything is
  // written or emptied (the system's protected_fifos and protected_regular
  // do the same for opens that may create the file, where they are on).
  if ((S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode)) && !through_link) {
    std::string folder = FolderOf(target);
    if (folder.empty()) folder = !target.empty() && target[0] == '/' ? "/" : ".";
    if (CheckLink(folder, st) == EACCES) {
      ::close(fd);
      *err = EACCES;
      if (error)
        *error = StrPrintf("cannot write %s: it is a %s another user placed in a shared folder",
                           path.c_str(), S_ISFIFO(st.st_mode) ? "FIFO" : "file");
      return -1;
    }
  }
  // Left non-blocking: WriteAll waits for a slow reader, not for one that
  // stopped reading.
  return fd;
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
  rewrite_ = false;
  pending_.clear();
  notice_.clear();
  bool through_link = false;
  if (const int err = ResolveSaveTarget(path_, target_, &through_link)) {
    SetTargetError(error, path_, err);
    error_ = err == kPlantedLink ? EACCES : err;
    return false;
  }
  struct stat st {};
  const bool exists = ::lstat(target_.c_str(), &st) == 0;
  if (through_link || (exists && !S_ISREG(st.st_mode))) return OpenInPlace(through_link, error);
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
  const std::string prefix = TemporaryPrefix(parts.name + parts.ext);
  RemoveStaleTemporaries(folder_, prefix);
  RemoveStaleTemporaries(folder_, "." + parts.name + parts.ext + ".");
  temp_ = JoinPath(folder_, prefix + std::to_string(::getpid()) + ".XXXXXX");
  fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int err = errno;
    // A folder that takes no new file may still hold a file we may write
    // (one shared by its group, say): that file is written over at Commit.
    if ((err == EACCES || err == EPERM) && exists) {
      rewrite_ = true;
      return true;
    }
    SetError(error, "cannot create a file in", folder_, err);
    return false;
  }
  // The file stays its owner's and its group's where this writer may give
  // it to them (root saving a user's file, a member of the file's group);
  // not a file another user may have planted in a shared folder (/tmp), to
  // be handed what this writer saves.
  bool owner_kept = false;
  if (exists && CheckLink(folder_, st) == 0) {
    owner_kept = ::fchown(fd_, st.st_uid, st.st_gid) == 0;
    if (!owner_kept) (void)::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
  }
  if (::fchmod(fd_, ModeFor(exists ? &st : nullptr, owner_kept)) != 0) error_ = errno;
  // The rename gives the new contents to this name only.
  if (exists && st.st_nlink > 1)
    notice_ = StrPrintf("%s has %llu names (hard links): only this one gets what was saved, the "
                        "others keep the old contents",
                        path_.c_str(), static_cast<unsigned long long>(st.st_nlink));
  return true;
}

// A device or FIFO cannot be replaced by a file without losing what it is:
// it is written as it stands.
bool AtomicFileWriter::OpenInPlace(bool through_link, std::string* error) {
  fd_ = OpenAsItStands(path_, target_, through_link, 0, false, error, &error_);
  in_place_ = fd_ >= 0;
  return in_place_;
}

bool AtomicFileWriter::Append(std::string_view data) {
  if (rewrite_) {
    pending_.append(data);
    return error_ == 0;
  }
  if (fd_ < 0 && error_ == 0) error_ = EBADF;
  if (error_ == 0) error_ = WriteAll(fd_, data);
  return error_ == 0;
}

// Writes `bytes` over the file itself, for a file that cannot be replaced
// (its folder takes no new file, or it is mounted on its own): room is
// taken first, so that a full disk fails before the old text is touched.
int AtomicFileWriter::Rewrite(std::string_view bytes) {
  const int fd =
      ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (!S_ISREG(st.st_mode))
    err = EINVAL;  // changed since it was looked at
  if (err == 0 && bytes.size() > static_cast<uint64_t>(st.st_size) &&
      ::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size())) != 0 && errno != EOPNOTSUPP)
    err = errno;
  if (err == 0) err = WriteAll(fd, bytes);
  if (err == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) err = errno;
  if (err == 0 && sync_ == WriteSync::kDurable && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

bool AtomicFileWriter::Commit(std::string* error) {
  if (rewrite_) {
    rewrite_ = false;
    int err = error_;
    if (err == 0) err = Rewrite(pending_);
    pending_.clear();
    if (err != 0) SetError(error, "cannot write", path_, err);
    return err == 0;
  }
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
  if (err == EBUSY) {
    // A file mounted on its own place cannot be renamed over: what the
    // temporary file holds is written over it instead.
    std::string bytes;
    err = ReadWholeFile(temp_, bytes, nullptr, uint64_t{1} << 40) ? Rewrite(bytes) : EBUSY;
    ::unlink(temp_.c_str());
    if (err != 0) SetError(error, "cannot write", path_, err);
    return err == 0;
  }
  if (err != 0) {
    ::unlink(temp_.c_str());
    // A sticky folder keeps another user's file from being replaced: say
    // that this is why, rather than only that it is not permitted.
    struct stat st {};
    if (err == EPERM && error && ::lstat(target_.c_str(), &st) == 0 &&
        CheckLink(folder_, st) == EACCES)
      *error = StrPrintf("cannot write %s: it is a file another user placed in a shared folder",
                         path_.c_str());
    else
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

bool PlacedByAnotherUser(const std::string& path) {
  std::string target;
  bool through_link = false;
  const int err = ResolveSaveTarget(path, target, &through_link);
  if (err == kPlantedLink) return true;
  struct stat st {};
  if (err != 0 || ::lstat(target.c_str(), &st) != 0) return false;
  std::string folder = FolderOf(target);
  if (folder.empty()) folder = target[0] == '/' ? "/" : ".";
  return CheckLink(folder, st) == EACCES;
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

bool MayWriteIn(const std::string& path) {
  return IsDirectory(path) && ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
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

int OpenForAppend(const std::string& path, bool empty, std::string* error) {
  std::string target;
  bool through_link = false;
  if (const int err = ResolveSaveTarget(path, target, &through_link)) {
    SetTargetError(error, path, err);
    return -1;
  }
  int err = 0;
  const int fd = OpenAsItStands(path, target, through_link, O_APPEND | O_CREAT, true, error, &err);
  struct stat st {};
  if (fd >= 0 && empty && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
    SetError(error, "cannot write", path, errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WriteWhole(int fd, std::string_view data) {
  const int err = WriteAll(fd, data);
  if (err == kReaderStalled) errno = ETIMEDOUT;
  else if (err != 0) errno = err;
  return err == 0;
}

bool AppendToFile(const std::string& path, std::string_view data, std::string* error) {
  const int fd = OpenForAppend(path, false, error);
  if (fd < 0) return false;
  int err = WriteAll(fd, data);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) SetError(error, "cannot write", path, err);
  return err == 0;
}

}  // namespace platform
