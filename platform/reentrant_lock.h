// A re-entrant lock in the manner of a Win32 critical section, with two
// differences the target I/O layer needs:
// - ReleaseAll() gives up every level the calling thread holds and
//   Reacquire() takes the same number back, so a thread can leave the lock
//   completely around a modal wait.
// - Hand-off is first come, first served (a ticket lock), so a thread that
//   releases and re-takes the lock in a tight loop goes behind a thread that
//   is already waiting and cannot starve it.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace platform {

class ReentrantLock {
 public:
  ReentrantLock() = default;
  ReentrantLock(const ReentrantLock&) = delete;
  ReentrantLock& operator=(const ReentrantLock&) = delete;

  void Lock();
  // Takes the lock only when that needs no wait (held by this thread, or
  // free with nobody queued).
  bool TryLock();
  void Unlock();

  // Releases every level held by the calling thread and returns how many
  // there were (0 when it holds none; nothing happens then).
  int ReleaseAll();
  // Takes the lock back with `levels` levels (nothing for 0).
  void Reacquire(int levels);

  bool HeldByCurrentThread() const { return LevelsHeld() > 0; }
  int LevelsHeld() const;  // by the calling thread
  // Threads queued for the lock (a snapshot, for diagnostics and tests).
  int Waiting() const;

  // std::lock_guard / std::unique_lock compatibility.
  void lock() { Lock(); }
  bool try_lock() { return TryLock(); }
  void unlock() { Unlock(); }

 private:
  void LockLevels(int levels);
  void HandOn();

  // Taking a ticket is one atomic step, so no inner lock can favour the
  // thread that just let go.
  std::atomic<uint32_t> next_ticket_{0};
  std::atomic<uint32_t> serving_{0};
  std::atomic<std::thread::id> owner_{};
  int levels_ = 0;  // written only by the owner
};

// Gives up every level for the scope and takes them back at its end.
class ScopedReleaseAll {
 public:
  explicit ScopedReleaseAll(ReentrantLock& lock) : lock_(lock), levels_(lock.ReleaseAll()) {}
  ~ScopedReleaseAll() { lock_.Reacquire(levels_); }
  ScopedReleaseAll(const ScopedReleaseAll&) = delete;
  ScopedReleaseAll& operator=(const ScopedReleaseAll&) = delete;

 private:
  ReentrantLock& lock_;
  int levels_;
};

}  // namespace platform
