/*
 * Keeps one 32-bit word per device key in a small file, and offers a longer lock for sequences of
 * transfers. Each access opens the file, takes its lock, does its work and closes the descriptor,
 * which releases the lock. Nothing is cached, so other stores on the same folder see a write at
 * their next read.
 */
#include "firmware/channel/status_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"
#include "platform/user_folders.h"

namespace fwusb {

namespace {

// Keys come from sysfs names; anything that could leave the folder is refused.
bool PlainKey(const std::string& key) {
  // A null byte is refused because the path is passed on as a C string and would end there.
  return !key.empty() && key != "." && key != ".." && key.find('/') == std::string::npos &&
         key.find('\0') == std::string::npos;
}

}  // namespace

std::string DefaultStatusFolder() {
  const std::string runtime = platform::RuntimeFolder();
  return runtime.empty() ? std::string() : runtime + "/flashor";
}

int StatusStore::OpenLocked(const std::string& key, bool exclusive) const {
  if (!PlainKey(key) || folder_.empty()) return -1;
  if (!platform::IsDirectory(folder_) && !platform::MakeDirectories(folder_, 0700)) return -1;
  const std::string path = folder_ + "/" + key + ".status";
  // Reading also creates the file, so an unknown device is an empty file and not an error.
  // Close-on-exec keeps a child process from inheriting the descriptor and holding the lock.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool StatusStore::Read(const std::string& key, uint32_t* word) const {
  const int fd = OpenLocked(key, false);
  if (fd < 0) return false;
  uint8_t b[4] = {};
  const ssize_t n = pread(fd, b, sizeof b, 0);
  close(fd);
  if (n < 0) return false;
  *word = n == 4 ? (b[0] | b[1] << 8 | b[2] << 16 | uint32_t{b[3]} << 24) : 0;
  return true;
}

bool StatusStore::Write(const std::string& key, uint32_t word) const {
  const int fd = OpenLocked(key, true);
  if (fd < 0) return false;
  const uint8_t b[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                        static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
  const bool ok = pwrite(fd, b, sizeof b, 0) == 4;
  close(fd);
  return ok;
}

// Locks a file of its own, "1-2.lock.status" for key "1-2", so status reads and writes of
// "1-2.status" do not wait while transfers run.
StatusStore::Hold::Hold(const StatusStore& store, const std::string& key)
    : fd_(store.OpenLocked(key + ".lock", true)) {}

StatusStore::Hold::~Hold() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace fwusb
