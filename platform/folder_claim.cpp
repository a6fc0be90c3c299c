/*
 * Takes an advisory flock on a lock file in the folder and keeps the descriptor open: that
 * descriptor is the claim, given up when the destructor closes it or the process ends.
 */
#include "platform/folder_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/path.h"

namespace platform {

int OpenOwnLockFile(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging when the path is a FIFO, which the fstat below then
  // refuses.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

FolderClaim::FolderClaim(const std::string& folder, const char* name) {
  const int fd = OpenOwnLockFile(JoinPath(folder, name));
  if (fd < 0) return;
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // errno is read before close, which may change it.
    by_another_ = errno == EWOULDBLOCK;
    ::close(fd);
    return;
  }
  fd_ = fd;
}

FolderClaim::~FolderClaim() {
  if (fd_ >= 0) ::close(fd_);  // closing gives the claim up
}

}  // namespace platform
