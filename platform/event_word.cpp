/*
 * Builds events from a 32-bit word and the futex call. Set stores 1 and wakes sleepers only if the
 * word was 0. Wait first tries to take the signal and sleeps only while the word is still 0, so a
 * Set between the two steps is not missed.
 */
#include "platform/event_word.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace platform::event_word {

namespace {

// Shared (not private) futex operations, so a word in a shared mapping is
// woken across processes.
long Futex(std::atomic<uint32_t>& word, int op, uint32_t value, const timespec* deadline) {
  // The bitset wait needs a non-zero mask and takes an absolute deadline; a plain wake ignores
  // both arguments.
  return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), op, value, deadline, nullptr,
                   FUTEX_BITSET_MATCH_ANY);
}

bool TryTake(std::atomic<uint32_t>& word, bool manual_reset) {
  if (manual_reset) return word.load(std::memory_order_acquire) == 1;
  uint32_t expected = 1;
  // Of several waiters seeing 1, only one can swap it to 0; the others go back to waiting.
  return word.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
}

}  // namespace

int64_t MonotonicNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Set(std::atomic<uint32_t>& word, bool manual_reset) {
  if (word.exchange(1, std::memory_order_acq_rel) == 0) {
    Futex(word, FUTEX_WAKE, manual_reset ? INT_MAX : 1, nullptr);
  }
}

void SleepWhileEquals(std::atomic<uint32_t>& word, uint32_t value) {
  Futex(word, FUTEX_WAIT_BITSET, value, nullptr);
}

void WakeAll(std::atomic<uint32_t>& word) { Futex(word, FUTEX_WAKE, INT_MAX, nullptr); }

void Reset(std::atomic<uint32_t>& word) { word.store(0, std::memory_order_release); }

bool Wait(std::atomic<uint32_t>& word, bool manual_reset, int timeout_ms) {
  timespec deadline{};
  if (timeout_ms >= 0) {
    int64_t at = MonotonicNs() + static_cast<int64_t>(timeout_ms) * 1000000;
    // The kernel wants tv_nsec below one second: 4200000000 ns becomes 4 s and 200000000 ns.
    deadline.tv_sec = at / 1000000000;
    deadline.tv_nsec = at % 1000000000;
  }
  for (;;) {
    if (TryTake(word, manual_reset)) return true;
    // An absolute CLOCK_MONOTONIC deadline, so retries after a spurious
    // wake-up never stretch the time-out.
    long r = Futex(word, FUTEX_WAIT_BITSET, 0, timeout_ms >= 0 ? &deadline : nullptr);
    // One last try, since a Set may arrive just as the time runs out.
    if (r != 0 && errno == ETIMEDOUT) return TryTake(word, manual_reset);
  }
}

}  // namespace platform::event_word
