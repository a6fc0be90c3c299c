// The lock of the target I/O object: the platform's re-entrant lock, handed
// on first come first served, which can be left completely around a modal
// wait (ReleaseAll) and taken back with as many levels (Reacquire).
#pragma once

#include "platform/reentrant_lock.h"

using IoLock = platform::ReentrantLock;

// Holds the lock for one scope.
class IoLockGuard {
 public:
  explicit IoLockGuard(IoLock& lock) : lock_(lock) { lock_.Lock(); }
  ~IoLockGuard() { lock_.Unlock(); }
  IoLockGuard(const IoLockGuard&) = delete;
  IoLockGuard& operator=(const IoLockGuard&) = delete;

 private:
  IoLock& lock_;
};
