// The execution counters: one per byte address below 0x200000, shared by the
// process. The simulator counts every instruction fetch at its address and
// clears them all at reset; the map dump reads them (CIo::ReadExecCounter)
// while the simulator may still run, so every counter is a relaxed atomic
// (no torn or racy reads).
#pragma once

#include <atomic>
#include <cstdint>

inline constexpr uint32_t kSimExecCounterCount = 0x200000;
inline constexpr uint32_t kSimExecCounterLimit = 999999;

// A counter counts every fetch and is read as its limit when above it: the
// fetch then adds one without a test, and 64 bits never wrap.
extern std::atomic<uint64_t> g_adwSimExecCounters[kSimExecCounterCount];

// Counts one fetch at `address`. Only the simulator (under its lock) writes,
// so a load and a store suffice.
inline void SimCountFetchInRange(uint32_t address) {  // address < kSimExecCounterCount
  std::atomic<uint64_t>& counter = g_adwSimExecCounters[address];
  counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
inline void SimCountFetch(uint32_t address) {
  if (address < kSimExecCounterCount) SimCountFetchInRange(address);
}

// The count of one address, at most the limit; 0 above the counted range.
uint32_t SimReadExecCounter(uint32_t address);
void SimClearExecCounters();
