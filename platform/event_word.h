// The state word behind our events: 0 clear, 1 signalled, waited on with a
// futex so that the same code serves an event inside one process and one in
// shared memory between processes (the word is all the state there is, so a
// process that dies while waiting or setting leaves nothing locked).
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::event_word {

static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free);

// Signals the word; wakes one waiter (auto-reset) or all (manual reset).
void Set(std::atomic<uint32_t>& word, bool manual_reset);
void Reset(std::atomic<uint32_t>& word);
// Waits up to `timeout_ms` (-1: without limit) for the word to be signalled;
// an auto-reset wait clears it again, so one Set releases one waiter.
bool Wait(std::atomic<uint32_t>& word, bool manual_reset, int timeout_ms);

// The futex primitives under the above, for other word-sized states: sleeps
// while `word` still holds `value` (returns at once otherwise, or spuriously),
// and wakes every sleeper on `word`.
void SleepWhileEquals(std::atomic<uint32_t>& word, uint32_t value);
void WakeAll(std::atomic<uint32_t>& word);

// CLOCK_MONOTONIC in nanoseconds, the clock of every deadline here.
int64_t MonotonicNs();

}  // namespace platform::event_word
