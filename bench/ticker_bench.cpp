// The pacing ticker's rate: over two seconds of a 10 ms ticker, the share of
// grid points given as ticks and the share dropped because the taker was
// late. A lightly loaded machine gives nearly every point.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/event_word.h"
#include "platform/ticker.h"

namespace {

using namespace std::chrono_literals;

void BM_TickerRate(benchmark::State& state) {
  for (auto _ : state) {
    platform::Ticker ticker(10ms);
    std::atomic<uint64_t> callbacks{0};
    ticker.SetCallback([&] { ++callbacks; });
    const int64_t start = platform::event_word::MonotonicNs();
    if (!ticker.Start()) {
      state.SkipWithError("the ticker's thread did not start");
      return;
    }
    while (platform::event_word::MonotonicNs() - start < 2'000'000'000) ticker.WaitTick(100);
    ticker.Stop();
    const double grid = static_cast<double>((platform::event_word::MonotonicNs() - start) / 10'000'000);
    state.counters["given_share"] = static_cast<double>(ticker.Fired()) / grid;
    state.counters["dropped_share"] = static_cast<double>(ticker.Dropped()) / grid;
  }
}
BENCHMARK(BM_TickerRate)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
