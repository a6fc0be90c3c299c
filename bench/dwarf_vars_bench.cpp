// Variables of a large program: the look-ups of a short name and of a full
// name (from the name index, beside the walk over every variable it stands
// for) with the index's cost at load, the list of a unit's globals,
// and reading a structure member's value text. The tree has one unit of
// `count` structure variables, each of a structure of four int members.
#include <benchmark/benchmark.h>

#include "bench/peer_timing.h"

#include "debugger/command/console.h"
#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_var.h"
#include "debugger/program/dwarf/tests/dwarf_fixtures.h"

namespace {

struct VarsTree {
  explicit VarsTree(uint32_t count) {
    TheConsole().SetDebugLevel(4);
    const std::string abbrev = AbbrevTable({
        {1, DW_TAG_compile_unit, true, {{DW_AT_name, DW_FORM_string}, {DW_AT_low_pc, DW_FORM_addr}}},
        {2, DW_TAG_base_type, false,
         {{DW_AT_name, DW_FORM_string}, {DW_AT_encoding, DW_FORM_data1}, {DW_AT_byte_size, DW_FORM_data1}}},
        {3, DW_TAG_structure_type, true, {{DW_AT_byte_size, DW_FORM_data1}}},
        {4, DW_TAG_member, false,
         {{DW_AT_name, DW_FORM_string}, {DW_AT_type, DW_FORM_ref4}, {DW_AT_data_member_location, DW_FORM_data1}}},
        {5, DW_TAG_variable, false,
         {{DW_AT_name, DW_FORM_string}, {DW_AT_type, DW_FORM_ref4}, {DW_AT_location, DW_FORM_block1}}},
    });
    InfoUnit u(0);
    Bytes& b = u.Body();
    b.Uleb(1).Str("large.c").U32(0x8000);
    const uint32_t integer = u.Here();
    b.Uleb(2).Str("int").U8(DW_ATE_signed).U8(2);
    const uint32_t record = u.Here();
    b.Uleb(3).U8(8);
    for (uint32_t m = 0; m < 4; ++m) b.Uleb(4).Str("field" + std::to_string(m)).U32(integer).U8(2 * m);
    b.U8(0);
    for (uint32_t i = 0; i < count; ++i)
      b.Uleb(5).Str("var" + std::to_string(i)).U32(record).U8(5).U8(0x03).U32(0x100 + 8 * (i % 1000));
    b.U8(0);
    std::string error;
    image = BuildElf({{".debug_info", u.Data()}, {".debug_abbrev", abbrev}});
    var.LoadImage(image, &error);
    last = "var" + std::to_string(count - 1);
  }
  FakeTargetVar var;
  std::vector<uint8_t> image;
  std::string last;
};

// Short names: the last variable of the tree, looked up by its own name.
void BM_IdFromVarName(benchmark::State& state) {
  VarsTree t(static_cast<uint32_t>(state.range(0)));
  t.var.BuildNameIndex();
  std::string id;
  for (auto _ : state) benchmark::DoNotOptimize(t.var.GetIdFromVarName(0x8000, t.last, id));
  std::string walked;
  bench_support::CompareWithPeer(
      state, "index", [&] { return t.var.GetIdFromVarName(0x8000, t.last, id); }, "walk",
      [&] { return t.var.GetIdFromVarNameByWalk(0x8000, t.last, walked); });
  if (walked != id) state.SkipWithError("the index and the walk differ");
}
BENCHMARK(BM_IdFromVarName)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_IdFromFullName(benchmark::State& state) {
  VarsTree t(static_cast<uint32_t>(state.range(0)));
  t.var.BuildNameIndex();
  const std::string name = "large.c:" + t.last + ".field3";
  std::string id;
  for (auto _ : state) benchmark::DoNotOptimize(t.var.GetIdFromFullName(name, id));
  std::string walked;
  bench_support::CompareWithPeer(
      state, "index", [&] { return t.var.GetIdFromFullName(name, id); }, "walk",
      [&] { return t.var.GetIdFromFullNameByWalk(name, walked); });
  if (walked != id) state.SkipWithError("the index and the walk differ");
}
BENCHMARK(BM_IdFromFullName)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// What the index costs beside the tree's load: each made on a fresh load.
void BM_LoadTree(benchmark::State& state) {
  VarsTree t(static_cast<uint32_t>(state.range(0)));
  std::string error;
  for (auto _ : state) t.var.LoadImage(t.image, &error);
}
BENCHMARK(BM_LoadTree)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BuildNameIndex(benchmark::State& state) {
  VarsTree t(static_cast<uint32_t>(state.range(0)));
  std::string error;
  for (auto _ : state) {
    state.PauseTiming();
    t.var.LoadImage(t.image, &error);
    state.ResumeTiming();
    t.var.BuildNameIndex();
  }
}
BENCHMARK(BM_BuildNameIndex)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_EnumerateUnitGlobals(benchmark::State& state) {
  VarsTree t(static_cast<uint32_t>(state.range(0)));
  std::string unit;
  t.var.EnumVar("%", [&](const std::string& c) {
    unit = c + "%";
    return 0;
  });
  for (auto _ : state) {
    size_t n = 0;
    t.var.EnumVar(unit, [&](const std::string&) { return static_cast<int>(++n); });
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_EnumerateUnitGlobals)->Arg(1000)->Arg(10000);

void BM_MemberValueText(benchmark::State& state) {
  VarsTree t(10);
  std::string id;
  t.var.GetIdFromFullName("large.c:var9.field2", id);
  for (auto _ : state) {
    std::string text;
    benchmark::DoNotOptimize(t.var.VarValue(id, false, text, 0, nullptr));
  }
}
BENCHMARK(BM_MemberValueText);

}  // namespace
