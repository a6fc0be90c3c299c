// The target I/O object's accessors: a cached read, a read that reaches the
// back end, and the same while a back-end thread takes and drops the back
// end's lock in a tight loop (the wait a user-interface accessor sees).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "debugger/target/tests/fake_io.h"

namespace {

// One read that has to reach the back end (the call log is kept short
// outside the timing).
void ReadThroughBackEnd(benchmark::State& state, FakeIo& io) {
  io.InvalidateDataCache();
  benchmark::DoNotOptimize(io.ReadValue(0x100, 2));
  state.PauseTiming();
  io.ClearCalls();
  state.ResumeTiming();
}

void BM_ReadValueCached(benchmark::State& state) {
  FakeTarget t;
  t.io->ReadValue(0x100, 2);
  for (auto _ : state) benchmark::DoNotOptimize(t.io->ReadValue(0x100, 2));
}
BENCHMARK(BM_ReadValueCached);

void BM_ReadValueFromBackEnd(benchmark::State& state) {
  FakeTarget t;
  for (auto _ : state) ReadThroughBackEnd(state, *t.io);
}
BENCHMARK(BM_ReadValueFromBackEnd);

// range(0): how long the back-end thread holds its lock per pass, in µs.
void BM_ReadValueUnderBackEndContention(benchmark::State& state) {
  FakeTarget t;
  const auto hold = std::chrono::microseconds(state.range(0));
  std::atomic<bool> stop{false};
  std::thread backEnd([&] {
    while (!stop) {
      IoLockGuard guard(t.io->backEnd);
      const auto until = std::chrono::steady_clock::now() + hold;
      while (std::chrono::steady_clock::now() < until) {
      }
    }
  });
  for (auto _ : state) ReadThroughBackEnd(state, *t.io);
  stop = true;
  backEnd.join();
}
BENCHMARK(BM_ReadValueUnderBackEndContention)->Arg(1)->Arg(10)->Arg(50)->UseRealTime();

}  // namespace
