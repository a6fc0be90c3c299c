// An operation timed beside the plainer one it replaces, in the same run:
// both means and their ratio go to the benchmark's counters.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench_support {

// Mean microseconds per call of `call`, over about 200 ms.
template <typename Call>
double MeanMicroseconds(Call call) {
  const auto start = std::chrono::steady_clock::now();
  int runs = 0;
  do {
    benchmark::DoNotOptimize(call());
    ++runs;
  } while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200));
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
             .count() /
         runs;
}

// Counters "<ours>_us", "<peer>_us" and "ratio" (ours / peer).
template <typename Ours, typename Peer>
void CompareWithPeer(benchmark::State& state, const char* ours_name, Ours ours,
                     const char* peer_name, Peer peer) {
  const double ours_us = MeanMicroseconds(ours);
  const double peer_us = MeanMicroseconds(peer);
  state.counters[std::string(ours_name) + "_us"] = ours_us;
  state.counters[std::string(peer_name) + "_us"] = peer_us;
  state.counters["ratio"] = ours_us / peer_us;
}

}  // namespace bench_support
