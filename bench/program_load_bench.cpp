// Loading a large program (bench/large_program.h), generated with the ELF
// writer. Measures the debug information (entry tree, frames, symbols and
// line table) and the program object's whole ELF load without a target.
#include <benchmark/benchmark.h>

#include <fstream>

#include "bench/large_program.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/program/dwarf/pd_var.h"
#include "debugger/program/prg_data.h"
#include "debugger/program/program_table.h"
#include "debugger/program/tests/program_fixtures.h"
#include "testing/temp_folder.h"

namespace {

using bench_support::LargeProgram;

// Argument 1: with an FDE per function; 0: without ".debug_frame", which
// is only traced.
void BM_LoadDebugInfo(benchmark::State& state) {
  const std::vector<uint8_t> image = LargeProgram(state.range(0) != 0);
  std::string error;
  for (auto _ : state) {
    if (!LoadDebugInfo(image, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(TheProgramTable().GetLine(0x9000));
  }
  state.counters["line_table_bytes"] = static_cast<double>(TheProgramTable().LineSection().size());
  state.counters["entries"] = static_cast<double>(ThePdVar().TagCount());
  state.counters["image_bytes"] = static_cast<double>(image.size());
}
BENCHMARK(BM_LoadDebugInfo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadElfWithoutTarget(benchmark::State& state) {
  testing_support::TempFolder folder;
  const std::string path = folder.File("large.elf");
  const std::vector<uint8_t> image = LargeProgram(true);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  ChipTables chips = TestChipTables();
  chips.records[1].dwRomSize = 0x78000;
  CPrgData prg(nullptr, &chips, nullptr, nullptr, ProgramSettings{});
  for (auto _ : state) {
    if (!prg.LoadElf(path)) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_LoadElfWithoutTarget)->Unit(benchmark::kMillisecond);

}  // namespace
