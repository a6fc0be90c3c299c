// The tool chain stand-in's link step on a large program: parse, layout
// passes until sizes settle, and the executable with its line table; and on
// programs of 10 K, 20 K and 100 K labels.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/strformat.h"
#include "toolchain/link_inputs.h"
#include "toolchain/linker.h"

namespace {

// `count` blocks of a loop with a call, a far jump and data, plus a branch
// chain whose forms depend on the distances.
std::string LargeSource(int count) {
  std::string s = "  .text\n  .global _start\n_start:\n";
  for (int i = 0; i < count; ++i) {
    platform::StrAppendf(s,
                         "f%d: mov r1, #%d\n1: dec r1, #1\n  bnz r1, #0, 1b\n"
                         "  mov r2, #(f%d - _start) & 0xFFFF\n  callf f%d\n  ret\n",
                         i, i % 300, i, (i + 1) % count);
  }
  s += "  .data\ntable:\n";
  for (int i = 0; i < count; ++i) platform::StrAppendf(s, "  .2byte f%d & 0xFFFF\n", i);
  return s;
}

const char kScript[] =
    "MEMORY { RAM : ORIGIN = 0x100, LENGTH = 0x7E00\n ROM : ORIGIN = 0x8000, LENGTH = 0xF8000 }\n"
    "SECTIONS { .text : { *(.text) } > ROM\n .data : { *(.data) } > RAM AT> ROM\n }\n";

void Link(benchmark::State& state, const std::string& source) {
  for (auto _ : state) {
    toolchain::Diagnostics diags;
    toolchain::LinkRequest request;
    toolchain::ParseLinkerScript(kScript, "bench.ld", request.script, diags);
    toolchain::LinkUnit u;
    u.unit = std::make_unique<toolchain::AssemblyUnit>();
    u.source_name = "big.S";
    toolchain::ParseStandinUnit(source, "big.S", "big.o", *u.unit, diags);
    request.units.push_back(std::move(u));
    toolchain::Linker linker(request);
    if (!linker.Run(diags)) {
      state.SkipWithError(diags.Messages().empty() ? "link failed" : diags.Messages()[0].c_str());
      return;
    }
    std::string image = linker.WriteExecutable(diags);
    benchmark::DoNotOptimize(image);
    state.counters["passes"] = linker.Passes();
  }
}

void BM_LinkLargeProgram(benchmark::State& state) {
  Link(state, LargeSource(static_cast<int>(state.range(0))));
  state.counters["lines"] = static_cast<double>(state.range(0) * 6);
}
BENCHMARK(BM_LinkLargeProgram)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// A program of `count` labels, each before a load and a far jump to the
// next: every label becomes a symbol of the executable.
void BM_LinkLabels(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::string s = "  .text\n  .global _start\n_start:\n";
  for (int i = 0; i < count; ++i) platform::StrAppendf(s, "l%d: mov r1, #%d\n  jmpf l%d\n", i, i % 300, (i + 1) % count);
  Link(state, s);
  state.counters["labels"] = count;
}
BENCHMARK(BM_LinkLabels)->Arg(10000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
