/*
 * A thread that does not own the lock draws a number from next_ticket_ and gets in when serving_
 * reaches it; the owner only raises levels_. Unlock at its last level and ReleaseAll both end in
 * HandOn, which moves serving_ to the next number. Reacquire draws a new number, so it queues
 * behind threads already waiting.
 */
#include "platform/reentrant_lock.h"

#include <cstdlib>

#include "platform/debug_out.h"
#include "platform/event_word.h"

namespace platform {

void ReentrantLock::LockLevels(int levels) {
  std::thread::id me = std::this_thread::get_id();
  // Relaxed is enough: only this thread stores its own id here, so a stale value cannot match by
  // mistake.
  if (owner_.load(std::memory_order_relaxed) == me) {
    levels_ += levels;
    return;
  }
  uint32_t ticket = next_ticket_.fetch_add(1, std::memory_order_relaxed);
  // A short spin covers hand-offs between busy threads; then sleep.
  for (int spin = 0; spin < 200; ++spin) {
    if (serving_.load(std::memory_order_acquire) == ticket) goto owned;
  }
  for (;;) {
    uint32_t serving = serving_.load(std::memory_order_acquire);
    if (serving == ticket) break;
    event_word::SleepWhileEquals(serving_, serving);
  }
owned:
  owner_.store(me, std::memory_order_relaxed);
  levels_ = levels;
}

void ReentrantLock::Lock() { LockLevels(1); }

bool ReentrantLock::TryLock() {
  std::thread::id me = std::this_thread::get_id();
  if (owner_.load(std::memory_order_relaxed) == me) {
    ++levels_;
    return true;
  }
  uint32_t serving = serving_.load(std::memory_order_acquire);
  uint32_t free_ticket = serving;
  // Succeeds only when nobody holds or waits: with both counters at 5 it takes ticket 5 and leaves
  // next_ticket_ at 6, while a held lock already shows 6 against 5.
  if (!next_ticket_.compare_exchange_strong(free_ticket, serving + 1, std::memory_order_acquire)) {
    return false;
  }
  owner_.store(me, std::memory_order_relaxed);
  levels_ = 1;
  return true;
}

void ReentrantLock::HandOn() {
  // Both fields are cleared before serving_ moves, since from then on the next owner may write
  // them.
  levels_ = 0;
  owner_.store(std::thread::id(), std::memory_order_relaxed);
  uint32_t serving = serving_.fetch_add(1, std::memory_order_release) + 1;
  if (next_ticket_.load(std::memory_order_relaxed) != serving) event_word::WakeAll(serving_);
}

void ReentrantLock::Unlock() {
  if (LevelsHeld() == 0) {
    // Unlocking a lock the thread does not hold corrupts whatever it guards.
    OutputDebugLine("ReentrantLock: unlock by a thread that does not hold it");
    std::abort();
  }
  if (--levels_ == 0) HandOn();
}

int ReentrantLock::ReleaseAll() {
  int levels = LevelsHeld();
  if (levels > 0) HandOn();
  return levels;
}

void ReentrantLock::Reacquire(int levels) {
  if (levels > 0) LockLevels(levels);
}

int ReentrantLock::Waiting() const {
  uint32_t queued = next_ticket_.load() - serving_.load();
  bool held = owner_.load() != std::thread::id();
  // With next_ticket_ at 8, serving_ at 5 and an owner set, 3 tickets are out and 2 threads wait.
  return static_cast<int>(queued) - (held && queued > 0 ? 1 : 0);
}

int ReentrantLock::LevelsHeld() const {
  return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id() ? levels_ : 0;
}

}  // namespace platform
