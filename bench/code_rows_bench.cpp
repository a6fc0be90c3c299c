// The code window's address list over the largest program range (program
// end 0x100000, 1 MB of addresses read from the simulator target), built in
// idle slices as the debugger does; and the mixed rows of a source file
// whose lines cover 448 KB of code.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <fstream>

#include "bench/peer_timing.h"
#include "debugger/command/notify_codes.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/program/prg_data.h"
#include "debugger/program/tests/program_fixtures.h"
#include "debugger/target/sim/io_y.h"
#include "formats/leb128.h"
#include "testing/temp_folder.h"

namespace {

constexpr uint32_t kCodeSize = 0x70000;

// One file whose lines advance every four bytes over the whole code.
std::string OneFileLineSection() {
  LineUnit u;
  u.Dir("src").File("large.c", 1).SetAddress(0x8000).Copy();
  for (uint32_t a = 4; a < kCodeSize; a += 4) u.Special(1, 4);
  u.AdvancePc(4).EndSequence();
  return u.Bytes(3);
}

struct LargeSession {
  LargeSession() : io(CIoY::Pacing::kManual) {
    chips = TestChipTables();
    chips.records[1].dwRomSize = 0xF8000;
    io.SetChipTables(&chips);
    io.OpenZem(0, 0);
    SyntheticProgram p;
    p.code_size = kCodeSize;
    p.debug_line = OneFileLineSection();
    const std::vector<uint8_t> image = p.Build();
    path = folder.File("large.elf");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    prg = std::make_unique<CPrgData>(&io, &chips, nullptr, &host, ProgramSettings{});
    loaded = prg->LoadElf(path);
  }
  ~LargeSession() {
    prg.reset();
    io.CloseZem();
  }
  testing_support::TempFolder folder;
  ChipTables chips;
  CIoY io;
  RecordingProgramHost host;
  std::string path;
  std::unique_ptr<CPrgData> prg;
  bool loaded = false;
};

void BM_CodeRowBuildOver1MB(benchmark::State& state) {
  LargeSession s;
  if (!s.loaded) state.SkipWithError("load failed");
  int calls = 0;
  for (auto _ : state) {
    s.prg->OnNotify(ZN_MEMORY_RELOADED, 0);
    calls = 1;
    while (s.prg->OnIdle()) ++calls;
  }
  state.counters["idle_calls"] = calls;
  state.counters["rows"] = s.prg->RowCount();
}
BENCHMARK(BM_CodeRowBuildOver1MB)->Unit(benchmark::kMillisecond);

void BM_OneCodeRowSlice(benchmark::State& state) {
  LargeSession s;
  if (!s.loaded) state.SkipWithError("load failed");
  for (auto _ : state) {
    state.PauseTiming();
    s.prg->OnNotify(ZN_MEMORY_RELOADED, 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.prg->OnIdle());
  }
}
BENCHMARK(BM_OneCodeRowSlice)->Unit(benchmark::kMicrosecond);

void BM_MixedRowsOfALargeFile(benchmark::State& state) {
  LargeSession s;
  if (!s.loaded) state.SkipWithError("load failed");
  int32_t rows = 0;
  for (auto _ : state) {
    s.prg->OnNotify(ZN_MEMORY_RELOADED, 0);  // marks the mixed rows unbuilt
    rows = s.prg->GetSourceFile(0, true)->mixed_row_count;
  }
  state.counters["mixed_rows"] = rows;
}
BENCHMARK(BM_MixedRowsOfALargeFile)->Unit(benchmark::kMillisecond);

// The code row of the last address by halving, beside a scan of the rows.
void BM_FindLineOfAddressAtTheEnd(benchmark::State& state) {
  LargeSession s;
  if (!s.loaded) state.SkipWithError("load failed");
  while (s.prg->OnIdle()) {
  }
  constexpr uint32_t kLast = 0xFFFFE;
  auto indexed = [&] {
    int file = -1;
    int32_t row = 0;
    return s.prg->FindLineOfAddress(kLast, file, row, false) ? row : -1;
  };
  auto scan = [&] {
    for (int32_t r = 0; r < s.prg->RowCount(); ++r) {
      if (s.prg->CodeRow(r) == kLast) return r;
    }
    return -1;
  };
  for (auto _ : state) benchmark::DoNotOptimize(indexed());
  if (indexed() != scan()) state.SkipWithError("the halving and the scan differ");
  bench_support::CompareWithPeer(state, "index", indexed, "scan", scan);
  state.counters["rows"] = s.prg->RowCount();
}
BENCHMARK(BM_FindLineOfAddressAtTheEnd)->Unit(benchmark::kMicrosecond);

// The mixed row of the file's last instruction from the file's address
// index, beside a scan of its mixed rows.
void BM_FindMixedRowOfAddressAtTheEnd(benchmark::State& state) {
  LargeSession s;
  if (!s.loaded) state.SkipWithError("load failed");
  const PrgSourceFile* source = s.prg->GetSourceFile(0, true);
  const uint32_t last = source->last_address & ~1u;
  auto indexed = [&] {
    int file = 0;
    int32_t row = 0;
    return s.prg->FindLineOfAddress(last, file, row, true) ? row : -1;
  };
  auto scan = [&] {
    const auto it = std::find(source->mixed_rows.begin(), source->mixed_rows.end(), last);
    return it == source->mixed_rows.end() ? -1
                                          : static_cast<int32_t>(it - source->mixed_rows.begin());
  };
  for (auto _ : state) benchmark::DoNotOptimize(indexed());
  if (indexed() != scan()) state.SkipWithError("the index and the scan differ");
  bench_support::CompareWithPeer(state, "index", indexed, "scan", scan);
  state.counters["mixed_rows"] = source->mixed_row_count;
}
BENCHMARK(BM_FindMixedRowOfAddressAtTheEnd)->Unit(benchmark::kMicrosecond);

}  // namespace
