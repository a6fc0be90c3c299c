// Loading a large program: 4,000 functions over 448 KB of code with a line
// table of over 1 MB, generated with the ELF writer. Measures the debug
// information (symbols and line table) and the program object's whole ELF
// load without a target.
#include <benchmark/benchmark.h>

#include <fstream>

#include "debugger/core/settings/chip_description.h"
#include "debugger/program/prg_data.h"
#include "debugger/program/program_table.h"
#include "debugger/program/tests/program_fixtures.h"
#include "formats/elf32.h"
#include "formats/leb128.h"
#include "testing/temp_folder.h"

namespace {

constexpr uint32_t kFunctions = 4000;
constexpr uint32_t kCodeSize = 0x70000;

// One unit per 100 functions; per instruction a line step, a column and a row.
std::string LargeLineSection() {
  std::string out;
  const uint32_t per_function = kCodeSize / kFunctions & ~1u;
  for (uint32_t unit = 0; unit < kFunctions / 100; ++unit) {
    LineUnit u;
    u.Dir("src").File("module" + std::to_string(unit) + ".c", 1).File("module.h", 1);
    for (uint32_t f = unit * 100; f < unit * 100 + 100; ++f) {
      u.SetAddress(0x8000 + f * per_function).AdvanceLine(10);
      for (uint32_t i = 0; i < per_function; i += 2) {
        std::string step = "\x03";
        formats::AppendSleb128(step, i % 7 == 6 ? -3 : 1);
        step += "\x05\x04\x01";  // set_column 4, copy
        u.Raw(step).AdvancePc(2);
      }
      u.EndSequence();
    }
    out += u.Bytes(3);
  }
  return out;
}

const std::vector<uint8_t>& LargeProgram() {
  static const std::vector<uint8_t> image = [] {
    SyntheticProgram p;
    p.code_size = kCodeSize;
    const uint32_t per_function = kCodeSize / kFunctions & ~1u;
    for (uint32_t f = 0; f < kFunctions; ++f)
      p.symbols.push_back({"function_" + std::to_string(f), 0x8000 + f * per_function,
                           formats::ElfStInfo(formats::STB_GLOBAL, formats::STT_FUNC)});
    p.debug_line = LargeLineSection();
    return p.Build();
  }();
  return image;
}

void BM_LoadDebugInfo(benchmark::State& state) {
  const std::vector<uint8_t>& image = LargeProgram();
  std::string error;
  for (auto _ : state) {
    if (!LoadDebugInfo(image, &error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(TheProgramTable().GetLine(0x9000));
  }
  state.counters["line_table_bytes"] = static_cast<double>(TheProgramTable().LineSection().size());
  state.counters["image_bytes"] = static_cast<double>(image.size());
}
BENCHMARK(BM_LoadDebugInfo)->Unit(benchmark::kMillisecond);

void BM_LoadElfWithoutTarget(benchmark::State& state) {
  testing_support::TempFolder folder;
  const std::string path = folder.File("large.elf");
  const std::vector<uint8_t>& image = LargeProgram();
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
