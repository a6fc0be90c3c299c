// The converter as the build runs it, against `objcopy -O ihex` on the same
// program: a 992 KB ROM chip whose program fills the space from 0x8000 to just
// below the megabyte, so both write about 1 MB of data records.
#include <benchmark/benchmark.h>

#include "bench/process_pair.h"
#include "testing/temp_folder.h"
#include "utils/hexora/tests/test_elf.h"

namespace {

void BM_HexoraAgainstObjcopy(benchmark::State& state) {
  testing_support::TempFolder folder;
  hexora_test::TestChip chip;
  chip.rom_bcd = 0x0992;
  const std::string elf = folder.Write(
      "large.elf", hexora_test::MakeProgram(chip, {{0x8000, hexora_test::Pattern(0xF7FF0, 7)}}));
  bench_support::ComparePair(state, {QENTRA_HEXORA_PROGRAM, elf, folder.File("ours.hex")},
                             {"/usr/bin/objcopy", "-O", "ihex", elf, folder.File("peer.hex")},
                             folder.Path());
  state.counters["hex_bytes"] = static_cast<double>(folder.Read("ours.hex").size());
  state.counters["peer_hex_bytes"] = static_cast<double>(folder.Read("peer.hex").size());
}
BENCHMARK(BM_HexoraAgainstObjcopy)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
