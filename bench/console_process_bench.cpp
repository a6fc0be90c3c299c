// qorqnt-console as a user starts it, in a settings folder of its own with
// the sample chip description: start-up to the first prompt and straight
// out again (Q), with the chip's 32 KB of ROM and with 960 KB, and LOAD of
// the large program (bench/large_program.h) plus Q beside `readelf
// --debug-dump=info,line` of the same file: 4,000 functions with a row per
// 6 bytes of code (1.7 MB) and 41,000 functions with a row per 2 bytes
// (9.0 MB), and each again with a few look-ups after the LOAD (a symbol
// list, a disassembly, a global's value, which makes the name index); and
// the simulator's rate on a 200 M-instruction loop typed in and run to its
// break.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/large_program.h"
#include "bench/process_pair.h"
#include "bench/user_loop.h"
#include "testing/temp_folder.h"

namespace {

// The console's folder: QTMZ71.INI naming the chips and the settings
// folder, the chip's companion program it loads at start, the large
// program, and the typed lines.
struct ConsoleFolder {
  testing_support::TempFolder folder;
  std::string program = folder.File("large.elf");

  // `romSize` 0 keeps the sample chip's ROM size; else the chip description
  // is a copy with that size (its F line).
  explicit ConsoleFolder(uint32_t romSize = 0,
                         uint32_t functions = bench_support::kLargeFunctions) {
    std::filesystem::create_directories(folder.File("config/QorQnt"));
    std::string zld = QENTRA_SAMPLE_ZLD;
    if (romSize != 0) {
      std::ifstream in(QENTRA_SAMPLE_ZLD, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      char line[32];
      std::snprintf(line, sizeof line, "\nF:%X\n", romSize);
      const size_t at = text.find("\nF:");
      if (at != std::string::npos) text.replace(at, text.find('\n', at + 1) - at + 1, line);
      zld = folder.File("chip.zld");
      folder.Write("chip.zld", text);
    }
    folder.Write("QTMZ71.INI", "[DIVAR_ZEM71]\r\nZLD_FILE=" + zld +
                                   "\r\nENV_PATH=" + folder.File("config") + "\r\n");
    std::filesystem::copy_file(QENTRA_COUNTER_ELF, folder.File("counter.elf"));
    // 4,000 functions with a row per 6 bytes of code: a program of about
    // 1.7 MB, whose dump is not all line rows; more functions get a row per
    // instruction.
    const std::vector<uint8_t> image = bench_support::LargeProgram(
        true, functions == bench_support::kLargeFunctions ? 6 : 2, functions);
    std::ofstream(program, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    folder.Write("quit.txt", "Q\n");
    folder.Write("loop_typed.txt", std::string(bench_support::kUserLoopLines) + "Q\n");
    folder.Write("loop_run.txt", std::string(bench_support::kUserLoopLines) + "G\nWAIT\nQ\n");
    folder.Write("load.txt", "LOAD large.elf\nQ\n");
    folder.Write("queries.txt",
                 "LOAD large.elf\nSYMBOL C function_300?\nU 8072\nVARVAL global_150\nQ\n");
    ::setenv("QTMZ71_INI_PATH", folder.File("QTMZ71.INI").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folder.File("config").c_str(), 1);
  }
};

void BM_ConsoleStartUp(benchmark::State& state) {
  ConsoleFolder f(static_cast<uint32_t>(state.range(0)));
  bench_support::ComparePair(state, {QENTRA_CONSOLE_PROGRAM}, {}, f.folder.Path(),
                             f.folder.File("quit.txt"));
}
// 0: the sample chip's 32 KB of ROM; 0xF0000: 960 KB; 0xF8000: 992 KB, the
// largest (the ROM then ends at 0x100000). peak_kb is the start's resident
// peak.
BENCHMARK(BM_ConsoleStartUp)
    ->Arg(0)
    ->Arg(0xF0000)
    ->Arg(0xF8000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// The user's loop (bench/user_loop.h) typed in and run with G to its break:
// the instructions per second the user gets, from the console's time with
// the run less its time with the same lines but the G.
void BM_ConsoleLoopToBreak(benchmark::State& state) {
  ConsoleFolder f;
  double run_total = 0, typed_total = 0;
  for (auto _ : state) {
    const bench_support::ProcessRun typed = bench_support::RunProcess(
        {QENTRA_CONSOLE_PROGRAM}, f.folder.Path(), f.folder.File("loop_typed.txt"));
    const bench_support::ProcessRun run = bench_support::RunProcess(
        {QENTRA_CONSOLE_PROGRAM}, f.folder.Path(), f.folder.File("loop_run.txt"));
    if (!typed.ok || !run.ok) return state.SkipWithError("the console failed");
    state.SetIterationTime(run.seconds - typed.seconds);
    run_total += run.seconds;
    typed_total += typed.seconds;
  }
  const double loop_seconds = (run_total - typed_total) / static_cast<double>(state.iterations());
  state.counters["instr_per_s"] = bench_support::kUserLoopInstructions / loop_seconds;
}
BENCHMARK(BM_ConsoleLoopToBreak)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// LOAD of the large program (about 1.7 MB) plus Q on a chip of 512 KB, 960 KB
// and 992 KB of ROM: the peak of the LOAD whole (peak_kb, the process's peak
// resident set by /usr/bin/time), per byte of the file, and above the same
// chip's start and Q alone (start_peak_kb); budget_kb is three times the
// file plus 6 MB.
void BM_ConsoleLoadPeakByRomSize(benchmark::State& state) {
  ConsoleFolder f(static_cast<uint32_t>(state.range(0)));
  bench_support::ComparePair(state, {QENTRA_CONSOLE_PROGRAM}, {}, f.folder.Path(),
                             f.folder.File("load.txt"));
  const double file_kb = static_cast<double>(std::filesystem::file_size(f.program)) / 1024;
  long start_kb = 0;
  for (int i = 0; i < 3; ++i) {
    start_kb = std::max(start_kb, bench_support::RunProcess({QENTRA_CONSOLE_PROGRAM}, f.folder.Path(),
                                                            f.folder.File("quit.txt"), {}, false, true)
                                      .peak_kb);
  }
  state.counters["file_kb"] = file_kb;
  state.counters["start_peak_kb"] = static_cast<double>(start_kb);
  state.counters["peak_per_file_byte"] = state.counters["peak_kb"] / file_kb;
  state.counters["load_per_file_byte"] = (state.counters["peak_kb"] - static_cast<double>(start_kb)) / file_kb;
  state.counters["budget_kb"] = 3 * file_kb + 6 * 1024;
}
BENCHMARK(BM_ConsoleLoadPeakByRomSize)
    ->ArgName("rom_size")
    ->Arg(0x80000)
    ->Arg(0xF0000)
    ->Arg(0xF8000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Arguments: the program's functions, and 1 for the look-ups after the LOAD.
void BM_ConsoleLoadAgainstReadelf(benchmark::State& state) {
  ConsoleFolder f(0, static_cast<uint32_t>(state.range(0)));
  bench_support::ComparePair(
      state, {QENTRA_CONSOLE_PROGRAM}, {"/usr/bin/readelf", "--debug-dump=info,line", f.program},
      f.folder.Path(), f.folder.File(state.range(1) ? "queries.txt" : "load.txt"));
  const double file_kb = static_cast<double>(std::filesystem::file_size(f.program)) / 1024;
  state.counters["file_kb"] = file_kb;
  // The peak per byte of the file, whole and above the start-up's own.
  const bench_support::ProcessRun start = bench_support::RunProcess(
      {QENTRA_CONSOLE_PROGRAM}, f.folder.Path(), f.folder.File("quit.txt"), {}, false, true);
  state.counters["peak_per_file_byte"] = state.counters["peak_kb"] / file_kb;
  state.counters["load_per_file_byte"] =
      (state.counters["peak_kb"] - static_cast<double>(start.peak_kb)) / file_kb;
}
BENCHMARK(BM_ConsoleLoadAgainstReadelf)
    ->ArgsProduct({{bench_support::kLargeFunctions, 41000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace
