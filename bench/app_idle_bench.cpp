// CPU time the debugger's idle loop takes over one second of wall time while
// the only pending work is a batch file's DELAY: with the idle driver's
// sleep the loop should stay near zero; the spinning loop is shown beside it
// for comparison.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "debugger/session/tests/headless_host.h"
#include "platform/tick.h"

namespace {

double ProcessCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void IdleDuringDelay(benchmark::State& state, bool sleep) {
  for (auto _ : state) {
    headless::HeadlessDebugger d;
    if (!d.Start({{"INITIAL_BATCH=" + d.WriteBatch("wait.cmd", "DELAY 50\nECHO done\n")}, {}})) {
      state.SkipWithError("start-up failed");
      return;
    }
    d.app->SetTickSource([] { return platform::GetTickCount(); });
    d.RunStartupScript();
    IdleDriverHooks hooks;
    if (sleep) hooks.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    hooks.stop = [end] { return std::chrono::steady_clock::now() >= end; };
    const double cpu0 = ProcessCpuMs();
    const long calls = RunIdle(*d.app, hooks);
    const double cpu = ProcessCpuMs() - cpu0;
    state.counters["cpu_ms_per_s"] = cpu;
    state.counters["idle_calls"] = static_cast<double>(calls);
  }
}

void BM_IdleWhileBatchDelays(benchmark::State& state) { IdleDuringDelay(state, true); }
void BM_IdleWhileBatchDelaysSpinning(benchmark::State& state) { IdleDuringDelay(state, false); }

}  // namespace

BENCHMARK(BM_IdleWhileBatchDelays)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleWhileBatchDelaysSpinning)->Iterations(1)->Unit(benchmark::kMillisecond);
