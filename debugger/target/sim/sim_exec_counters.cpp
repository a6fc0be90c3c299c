#include "debugger/target/sim/sim_exec_counters.h"

std::atomic<uint32_t> g_adwSimExecCounters[kSimExecCounterCount];

uint32_t SimReadExecCounter(uint32_t address) {
  if (address >= kSimExecCounterCount) return 0;
  return g_adwSimExecCounters[address].load(std::memory_order_relaxed);
}

void SimClearExecCounters() {
  for (auto& counter : g_adwSimExecCounters) counter.store(0, std::memory_order_relaxed);
}
