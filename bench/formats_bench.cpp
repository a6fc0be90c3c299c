// Readers of outside bytes sit on hot paths (DWARF, HEX, USB frames).
#include <benchmark/benchmark.h>

#include <string>

#include "formats/cursor.h"
#include "formats/leb128.h"
#include "platform/ini.h"

// Times two readers of outside data on input built once before the timed loop: a run of LEB128
// numbers decoded to its end, and an INI text parsed and then searched for one key.
static void BM_Uleb128Decode(benchmark::State& state) {
  std::string buf;
  // The values run from 0 to 4095 * 977 = 4,000,815, so the encodings take one to four bytes.
  for (uint64_t i = 0; i < 4096; ++i) formats::AppendUleb128(buf, i * 977);
  for (auto _ : state) {
    formats::ByteCursor c(buf.data(), buf.size());
    uint64_t sum = 0;
    while (!c.AtEnd()) sum += formats::ReadUleb128(c);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buf.size()));
}
BENCHMARK(BM_Uleb128Decode);

static void BM_IniParseAndFind(benchmark::State& state) {
  std::string ini = "[DIVAR_IDE]\n";
  for (int i = 0; i < 200; ++i) ini += "KEY" + std::to_string(i) + " = value " + std::to_string(i) + "\n";
  ini += "[DIVAR_ZEM71]\nDRIVER=EMULATION\n";
  for (auto _ : state) {
    // Parsed anew each time round, so the figure covers the parse as well as the look-up.
    platform::IniDocument doc(ini);
    benchmark::DoNotOptimize(doc.Find("divar_zem71", "driver"));
  }
}
BENCHMARK(BM_IniParseAndFind);
