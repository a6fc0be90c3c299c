// A claim on a folder for as long as a process uses it: a lock on a file of
// the folder that the first claimant holds until it ends (or its claim goes),
// so that a later one learns that the folder is in use and is not kept
// waiting.
#pragma once

#include <string>

namespace platform {

// Opens the lock file `path` (made 0600 when missing) when it is a regular
// file of this user, never through a link: the descriptor, or -1.
int OpenOwnLockFile(const std::string& path);

class FolderClaim {
 public:
  // Claims `folder` through its lock file `name` (OpenOwnLockFile), so no
  // other user can take the claim.
  FolderClaim(const std::string& folder, const char* name);
  ~FolderClaim();
  FolderClaim(const FolderClaim&) = delete;
  FolderClaim& operator=(const FolderClaim&) = delete;
  bool Held() const { return fd_ >= 0; }
  // Another claim holds the folder. Neither Held nor this: the file could
  // not be had (a folder that is missing or read-only to us).
  bool HeldByAnother() const { return by_another_; }

 private:
  int fd_ = -1;
  bool by_another_ = false;
};

}  // namespace platform
