#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/tick.h"
#include "platform/user_folders.h"

namespace platform {

namespace {

constexpr int kLockWaitMs = 2000;

// A shared lock on `fd`, polled so that a holder that never lets go costs a
// bounded wait; false when it could not be had.
bool LockShared(int fd) {
  const uint64_t deadline = GetTickCount64() + kLockWaitMs;
  while (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || GetTickCount64() >= deadline) return false;
    ::usleep(5000);
  }
  return true;
}

}  // namespace

SharedMemory::SharedMemory(SharedMemory&& other) noexcept { *this = std::move(other); }

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
  if (this != &other) {
    Close();
    kind_ = other.kind_;
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    created_ = std::exchange(other.created_, false);
  }
  return *this;
}

std::string SharedMemory::FilePath(std::string_view name, std::string* error) {
  if (name.empty() || name.size() > 200 || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos || name == "." || name == "..") {
    if (error) *error = StrPrintf("%.*s: not a plain name", static_cast<int>(name.size()), name.data());
    return {};
  }
  std::string session = SessionFolder(error);
  if (session.empty()) return {};
  const std::string objects = OwnSubfolder(session, "objects", error);
  if (objects.empty()) return {};
  return JoinPath(objects, std::string(name));
}

bool SharedMemory::Create(std::string_view name, size_t size, std::string* error) {
  return Map(name, size, true, error);
}

bool SharedMemory::Open(std::string_view name, size_t size, std::string* error) {
  return Map(name, size, false, error);
}

bool SharedMemory::Map(std::string_view name, size_t size, bool create, std::string* error) {
  Close();
  std::string where;
  std::string path = FilePath(name, &where);
  auto fail = [&](std::string why) {
    if (error) *error = StrPrintf("%s %s: %s", kind_, path.c_str(), why.c_str());
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return false;
  };
  if (path.empty()) {
    if (error) *error = StrPrintf("%s %s", kind_, where.c_str());
    return false;
  }
  if (size == 0) return fail("no size");
  // Never through a link, and never waiting on a FIFO put in the name's place.
  constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  for (int attempt = 0; attempt < 8; ++attempt) {
    created_ = false;
    fd_ = create ? ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600) : -1;
    if (fd_ >= 0) {
      created_ = true;
    } else if (!create || errno == EEXIST) {
      fd_ = ::open(path.c_str(), kFlags);
      if (fd_ < 0 && errno == ENOENT && create) continue;  // removed meanwhile
    }
    if (fd_ < 0) return fail(std::strerror(errno));
    // Whose it is, before anything waits on it: an object another user
    // made under our name is refused at once, whatever lock it holds.
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid()) return fail("belongs to another user");
    if ((st.st_mode & 077) != 0) return fail("is open to other users");
    // The shared lock marks us as a user; the last closer takes it
    // exclusively, for as long as it takes to remove the name. One held
    // longer is not ours to wait for.
    if (!LockShared(fd_)) return fail("is held locked by another process");
    // A lock won on an object whose name was removed meanwhile is
    // worthless: start again.
    if (::fstat(fd_, &st) != 0) return fail(std::strerror(errno));
    if (st.st_nlink == 0) {
      ::close(fd_);
      fd_ = -1;
      continue;
    }
    // An opener may come between the creator's open and its ftruncate; both
    // grow the object to the same size, which is harmless.
    if (static_cast<uint64_t>(st.st_size) < size && ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      return fail(std::strerror(errno));
    }
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (data == MAP_FAILED) return fail(std::strerror(errno));
    data_ = data;
    size_ = size;
    path_ = std::move(path);
    return true;
  }
  return fail("keeps being removed while it is opened");
}

void SharedMemory::Close() {
  if (data_) ::munmap(data_, size_);
  if (fd_ >= 0) {
    struct stat st {};
    // Converting the shared lock to an exclusive one succeeds only when no
    // other process of ours holds the object.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd_, &st) == 0 && st.st_nlink > 0) {
      ::unlink(path_.c_str());
    }
    ::close(fd_);
  }
  fd_ = -1;
  data_ = nullptr;
  size_ = 0;
  created_ = false;
  path_.clear();
}

}  // namespace platform
