// Arbolin's report on the two maps that blow an unfolded tree up: ten
// members that all refer to each other, and a chain of 1,000 members, each
// pulled in by the one before it; and the map reader on one long line. The pruned report is the whole program's
// work (map reading included); /FULL streams the unfolding, whose size is
// exponential in the ten-member map, into a counting sink. Counters give the
// report's bytes and the process's peak resident size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "utils/arbolin/arbolin.h"
#include "utils/arbolin/dependency_tree.h"
#include "utils/arbolin/link_graph.h"

namespace {

const char kHeading[] = "Cross Reference Table\n\nSymbol                  File\n";

std::string Member(int i) { return "lib/libm.a(m" + std::to_string(i) + ".o)"; }

// Member i defines f<i>, which main.o and every other member refer to.
std::string MutualMap(int members) {
  std::string map = kHeading;
  for (int i = 0; i < members; ++i) {
    map += "f" + std::to_string(i) + "                      " + Member(i) + "\n";
    map += "                        obj/main.o\n";
    for (int j = 0; j < members; ++j)
      if (j != i) map += "                        " + Member(j) + "\n";
  }
  return map;
}

// Member i defines c<i>, which member i - 1 refers to; main.o refers to c0.
std::string ChainMap(int members) {
  std::string map = kHeading;
  for (int i = 0; i < members; ++i) {
    map += "c" + std::to_string(i) + "                      " + Member(i) + "\n";
    map += i == 0 ? std::string("                        obj/main.o\n")
                  : "                        " + Member(i - 1) + "\n";
  }
  return map;
}

double PeakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Pruned(benchmark::State& state, const std::string& map) {
  uint64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    arbolin::ArbolinReport(map, false, "/w", [&](std::string_view piece) { bytes += piece.size(); });
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["report_bytes"] = static_cast<double>(bytes);
  state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}

void Full(benchmark::State& state, const std::string& map) {
  arbolin::LinkGraph graph;
  arbolin::ReadCrossReferenceTable(map, graph, "/w");
  uint64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    arbolin::WriteDependencyTree(graph, true, nullptr,
                                 [&](std::string_view piece) { bytes += piece.size(); });
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["report_bytes"] = static_cast<double>(bytes);
  state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}

void BM_PrunedTenMutualMembers(benchmark::State& state) { Pruned(state, MutualMap(10)); }
void BM_PrunedChainOf1000(benchmark::State& state) { Pruned(state, ChainMap(1000)); }
void BM_FullTenMutualMembers(benchmark::State& state) { Full(state, MutualMap(10)); }
void BM_FullChainOf1000(benchmark::State& state) { Full(state, ChainMap(1000)); }

// A table with one long line of `length` characters after a definition: a
// path without a file name (no pattern matches it, so it ends the table),
// or a long path segment before a plain object's name (a reference).
std::string LongLineMap(size_t length, bool reference) {
  std::string map = kHeading;
  map += "f0                      " + Member(0) + "\n";
  std::string line = "                        ";
  if (reference) {
    line += std::string(length - line.size() - 7, 'p') + "/main.o";
  } else {
    line.assign("sym ");
    line += std::string(length - line.size(), 'p');
  }
  return map + line + "\n";
}

void BM_ReadLongLine(benchmark::State& state) {
  const std::string map = LongLineMap(static_cast<size_t>(state.range(0)), state.range(1) != 0);
  size_t members = 0;
  for (auto _ : state) {
    arbolin::LinkGraph graph;
    arbolin::ReadCrossReferenceTable(map, graph, "/w");
    members = graph.Root().children.size();
    benchmark::DoNotOptimize(members);
  }
  state.counters["members"] = static_cast<double>(members);
}

BENCHMARK(BM_PrunedTenMutualMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrunedChainOf1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FullTenMutualMembers)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FullChainOf1000)->Unit(benchmark::kMillisecond)->Iterations(1);
// Arguments: the line's length, and 1 for a reference line that matches.
BENCHMARK(BM_ReadLongLine)
    ->Unit(benchmark::kMillisecond)
    ->ArgsProduct({{1000, 4000, 8191}, {0, 1}});

}  // namespace
