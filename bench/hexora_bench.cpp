// The HEX converter on the largest image it writes: the 1 MB image every run
// starts from, and the 1 MB HEX text (65,536 data records).
#include <benchmark/benchmark.h>

#include "utils/hexora/elf_image.h"
#include "utils/hexora/hex_file.h"

namespace {

void BM_BuildHexText1Mb(benchmark::State& state) {
  hexora::RomImage image = hexora::NewRomImage(0xFF);
  for (size_t i = 0x8000; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 31);
  const hexora::HexHeader header{"prog.elf", "Jan- 2-2017 09-05-30", "TQ710000"};
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = hexora::BuildHexText(image, hexora::kImageSize, &header);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * hexora::kImageSize);
  state.counters["hex_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildHexText1Mb)->Unit(benchmark::kMillisecond);

void BM_NewRomImage(benchmark::State& state) {
  for (auto _ : state) {
    hexora::RomImage image = hexora::NewRomImage(0xFF);
    benchmark::DoNotOptimize(image.data());
  }
}
BENCHMARK(BM_NewRomImage)->Unit(benchmark::kMicrosecond);

}  // namespace
