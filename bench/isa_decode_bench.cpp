// Decoding Qentra instruction words: the first-fit scan of the opcode table
// against the precomputed decode index, over a stream that holds every
// instruction form and over uniformly random words.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "debugger/core/isa/decode_index.h"
#include "debugger/core/isa/decoder.h"
#include "debugger/core/isa/opcode_table.h"

namespace {

// Words of every real row with random field bits, shuffled.
std::vector<uint32_t> MixedStream() {
  // The fixed seed gives both mixed benchmarks the same words in the same order.
  std::mt19937 rng(12345);
  std::vector<uint32_t> words;
  for (int round = 0; round < 64; ++round) {
    for (size_t r = 0; r < isa::kUnknownOpcodeRow; ++r) {
      const isa::OpcodeRow& row = isa::OpcodeTable[r];
      // Bits outside the mask may vary, but a row whose length isn't 4 uses only the upper half:
      // mask 0xFF000000 leaves 0x00FF0000, and the low 16 bits get no random value.
      uint32_t free_bits = ~row.mask & (row.length == 4 ? 0xFFFFFFFF : 0xFFFF0000);
      words.push_back(row.match | (rng() & free_bits));
    }
  }
  // Without the shuffle the words would come in table order, and the scan's cost would follow a
  // regular, predictable pattern.
  std::shuffle(words.begin(), words.end(), rng);
  return words;
}

std::vector<uint32_t> RandomStream() {
  std::mt19937 rng(54321);
  std::vector<uint32_t> words(16384);
  for (uint32_t& w : words) w = rng();
  return words;
}

// Callers pass a finished word list, so generating it isn't timed. Summing the rows uses each
// result, which keeps the decodes from being optimised away; the unsigned sum may wrap.
template <typename Decode>
void RunDecodes(benchmark::State& state, const std::vector<uint32_t>& words, Decode decode) {
  for (auto _ : state) {
    uint32_t sum = 0;
    for (uint32_t w : words) sum += decode(w);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
}

void BM_DecodeFirstFitMixed(benchmark::State& state) {
  RunDecodes(state, MixedStream(), [](uint32_t w) { return isa::FindOpcodeRowLinear(w); });
}
void BM_DecodeIndexMixed(benchmark::State& state) {
  // Fetched before the timed loop, so building the shared index isn't counted here.
  const isa::DecodeIndex& index = isa::DecodeIndex::Instance();
  RunDecodes(state, MixedStream(), [&](uint32_t w) { return index.Find(w); });
}
void BM_DecodeFirstFitRandom(benchmark::State& state) {
  RunDecodes(state, RandomStream(), [](uint32_t w) { return isa::FindOpcodeRowLinear(w); });
}
void BM_DecodeIndexRandom(benchmark::State& state) {
  const isa::DecodeIndex& index = isa::DecodeIndex::Instance();
  RunDecodes(state, RandomStream(), [&](uint32_t w) { return index.Find(w); });
}
void BM_BuildDecodeIndex(benchmark::State& state) {
  for (auto _ : state) {
    // A new index each pass rather than the shared instance, so that construction is what gets
    // timed.
    isa::DecodeIndex index;
    benchmark::DoNotOptimize(index.Find(0));
  }
}

}  // namespace

BENCHMARK(BM_DecodeFirstFitMixed);
BENCHMARK(BM_DecodeIndexMixed);
BENCHMARK(BM_DecodeFirstFitRandom);
BENCHMARK(BM_DecodeIndexRandom);
BENCHMARK(BM_BuildDecodeIndex)->Unit(benchmark::kMillisecond);
