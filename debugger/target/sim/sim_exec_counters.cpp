#include "debugger/target/sim/sim_exec_counters.h"

#include <sys/mman.h>

#include <algorithm>

// Page-aligned and a whole number of pages, so that a clear can hand the
// pages back to the system.
alignas(4096) std::atomic<uint64_t> g_adwSimExecCounters[kSimExecCounterCount];
static_assert(sizeof(g_adwSimExecCounters) % 4096 == 0);

uint32_t SimReadExecCounter(uint32_t address) {
  if (address >= kSimExecCounterCount) return 0;
  const uint64_t count = g_adwSimExecCounters[address].load(std::memory_order_relaxed);
  return static_cast<uint32_t>(std::min<uint64_t>(count, kSimExecCounterLimit));
}

void SimClearExecCounters() {
  // Dropped pages read as zero when next touched: a clear costs nothing for
  // counters never counted, and leaves no 16 MB resident at every reset. A
  // reader meanwhile sees each counter either as it was or as zero.
  // Where the system's pages are larger than the alignment, madvise
  // refuses and the counters are cleared one by one.
  if (::madvise(static_cast<void*>(g_adwSimExecCounters), sizeof(g_adwSimExecCounters),
                MADV_DONTNEED) == 0)
    return;
  for (auto& counter : g_adwSimExecCounters) counter.store(0, std::memory_order_relaxed);
}
