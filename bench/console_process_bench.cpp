// qorqnt-console as a user starts it, in a settings folder of its own with
// the sample chip description: start-up to the first prompt and straight
// out again (Q), and LOAD of the large program (bench/large_program.h, a row
// per 6 bytes of code) plus Q beside `readelf --debug-dump=info,line` of the
// same file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "bench/large_program.h"
#include "bench/process_pair.h"
#include "testing/temp_folder.h"

namespace {

// The console's folder: QTMZ71.INI naming the chips and the settings
// folder, the chip's companion program it loads at start, the large
// program, and the typed lines.
struct ConsoleFolder {
  testing_support::TempFolder folder;
  std::string program = folder.File("large.elf");

  ConsoleFolder() {
    std::filesystem::create_directories(folder.File("config/QorQnt"));
    folder.Write("QTMZ71.INI", "[DIVAR_ZEM71]\r\nZLD_FILE=" + std::string(QENTRA_SAMPLE_ZLD) +
                                   "\r\nENV_PATH=" + folder.File("config") + "\r\n");
    std::filesystem::copy_file(QENTRA_COUNTER_ELF, folder.File("counter.elf"));
    // A row per 6 bytes of code: a program of about 1.2 MB, whose dump is
    // not all line rows.
    const std::vector<uint8_t> image = bench_support::LargeProgram(true, 6);
    std::ofstream(program, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    folder.Write("quit.txt", "Q\n");
    folder.Write("load.txt", "LOAD large.elf\nQ\n");
    ::setenv("QTMZ71_INI_PATH", folder.File("QTMZ71.INI").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folder.File("config").c_str(), 1);
  }
};

void BM_ConsoleStartUp(benchmark::State& state) {
  ConsoleFolder f;
  bench_support::ComparePair(state, {QENTRA_CONSOLE_PROGRAM}, {}, f.folder.Path(),
                             f.folder.File("quit.txt"));
}
BENCHMARK(BM_ConsoleStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ConsoleLoadAgainstReadelf(benchmark::State& state) {
  ConsoleFolder f;
  bench_support::ComparePair(state, {QENTRA_CONSOLE_PROGRAM},
                             {"/usr/bin/readelf", "--debug-dump=info,line", f.program},
                             f.folder.Path(), f.folder.File("load.txt"));
  state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(f.program)) / 1024;
}
BENCHMARK(BM_ConsoleLoadAgainstReadelf)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
