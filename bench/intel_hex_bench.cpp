// The Intel HEX reader and writer on a configuration-sized image (512 KB).
#include <benchmark/benchmark.h>

#include <vector>

#include "formats/intel_hex.h"

namespace {

std::string ImageText() {
  // Since 7 is odd, each run of 256 bytes holds all 256 values: byte 36 is 252, byte 37 wraps to
  // 3.
  std::vector<uint8_t> image(0x80000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
  formats::HexWriter w;
  w.Data(0, image, 32);
  w.End();
  return w.Text();
}

void BM_HexRead512K(benchmark::State& state) {
  const std::string text = ImageText();
  // As large as the written image, because the callback copies to `address` with no bounds check
  // of its own.
  std::vector<uint8_t> image(0x80000, 0xFF);
  for (auto _ : state) {
    auto result = formats::ReadHexText(
        text, formats::HexReadPolicy{}, [&](uint32_t address, std::span<const uint8_t> bytes) {
          std::copy(bytes.begin(), bytes.end(), image.begin() + address);
        });
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HexRead512K)->Unit(benchmark::kMillisecond);

void BM_HexWrite512K(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ImageText());
  // Counts image bytes, where the read benchmark counts characters of text; the time includes
  // refilling the image.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 0x80000));
}
BENCHMARK(BM_HexWrite512K)->Unit(benchmark::kMillisecond);

}  // namespace
