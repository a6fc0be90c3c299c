// The debugging information of a large program, generated with the test
// writers: loading an entry tree of tens of thousands of entries (structures
// with members, arrays, pointers and variables), looking entries up by
// position, and unwinding through the last of thousands of FDEs.
#include <benchmark/benchmark.h>

#include "bench/peer_timing.h"

#include <cstring>

#include "debugger/command/console.h"
#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_frm.h"
#include "debugger/program/dwarf/pd_var.h"
#include "debugger/program/dwarf/tests/dwarf_fixtures.h"

namespace {

// Per structure: the structure, 4 members, an array type with its
// subrange, a pointer type and 2 variables (10 entries).
std::vector<uint8_t> LargeTree(uint32_t structures) {
  // Each row gives a code, a tag, whether the entry has children, and its attributes in order. The
  // writes below must follow the same codes, attribute order and forms, since the entry data
  // carries no types of its own. Codes 1, 3 and 5 have children, so each such entry needs a
  // closing zero byte.
  const std::string abbrev = AbbrevTable({
      {1, DW_TAG_compile_unit, true, {{DW_AT_name, DW_FORM_string}, {DW_AT_low_pc, DW_FORM_addr}}},
      {2,
       DW_TAG_base_type,
       false,
       {{DW_AT_byte_size, DW_FORM_data1}, {DW_AT_name, DW_FORM_string}}},
      {3,
       DW_TAG_structure_type,
       true,
       {{DW_AT_name, DW_FORM_string}, {DW_AT_byte_size, DW_FORM_data1}}},
      {4,
       DW_TAG_member,
       false,
       {{DW_AT_name, DW_FORM_string},
        {DW_AT_type, DW_FORM_ref4},
        {DW_AT_data_member_location, DW_FORM_data1}}},
      {5, DW_TAG_array_type, true, {{DW_AT_type, DW_FORM_ref4}}},
      {6, DW_TAG_subrange_type, false, {{DW_AT_upper_bound, DW_FORM_data1}}},
      {7,
       DW_TAG_pointer_type,
       false,
       {{DW_AT_byte_size, DW_FORM_data1}, {DW_AT_type, DW_FORM_ref4}}},
      {8,
       DW_TAG_variable,
       false,
       {{DW_AT_name, DW_FORM_string},
        {DW_AT_type, DW_FORM_ref4},
        {DW_AT_location, DW_FORM_block1}}},
  });
  InfoUnit u(0);
  Bytes& b = u.Body();
  b.Uleb(1).Str("large.c").U32(0x8000);
  // Taken before the entry is written, so it is the position that the members' DW_FORM_ref4
  // references name.
  const uint32_t integer = u.Here();
  b.Uleb(2).U8(2).Str("int");
  for (uint32_t i = 0; i < structures; ++i) {
    const uint32_t s = u.Here();
    b.Uleb(3).Str("record" + std::to_string(i)).U8(8);
    // Four two-byte members at offsets 0, 2, 4 and 6 fill the structure's size of 8.
    for (uint32_t m = 0; m < 4; ++m)
      b.Uleb(4).Str("field" + std::to_string(m)).U32(integer).U8(2 * m);
    // Ends the member list; without it the array type would be read as a child of the structure.
    b.U8(0);
    const uint32_t array = u.Here();
    // The array refers back to the structure at s. Its one subrange child has upper bound 9, and
    // the last zero ends the array's children.
    b.Uleb(5).U32(s).Uleb(6).U8(9).U8(0);
    const uint32_t pointer = u.Here();
    b.Uleb(7).U8(2).U32(s);
    // The location block's length of 3 counts the operation byte 0x03 and its two-byte operand.
    b.Uleb(8).Str("table" + std::to_string(i)).U32(array).U8(3).U8(0x03).U16(0x100);
    b.Uleb(8).Str("link" + std::to_string(i)).U32(pointer).U8(3).U8(0x03).U16(0x200);
  }
  // Closes the compile unit's children, opened by code 1.
  b.U8(0);
  return BuildElf({{".debug_info", u.Data()}, {".debug_abbrev", abbrev}});
}

void BM_LoadTree(benchmark::State& state) {
  TheConsole().SetDebugLevel(4);
  const std::vector<uint8_t> image = LargeTree(static_cast<uint32_t>(state.range(0)));
  CPdVar var;
  std::string error;
  for (auto _ : state) {
    if (!var.Load(image.data(), static_cast<uint32_t>(image.size()), &error))
      state.SkipWithError(error.c_str());
  }
  state.counters["entries"] = static_cast<double>(var.TagCount());
  state.counters["info_bytes"] =
      static_cast<double>(var.Section(kSecInfo).end - var.Section(kSecInfo).start);
  // Items are entries, not loads, so the reported rate is comparable between the two tree sizes.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(var.TagCount()));
}
BENCHMARK(BM_LoadTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_GetTag(benchmark::State& state) {
  TheConsole().SetDebugLevel(4);
  const std::vector<uint8_t> image = LargeTree(10000);
  CPdVar var;
  var.Load(image.data(), static_cast<uint32_t>(image.size()), nullptr);
  const PdSection info = var.Section(kSecInfo);
  uint32_t d = info.start;
  size_t found = 0;
  for (auto _ : state) {
    // Multiplying with 32-bit wrap-around scatters the positions, and the remainder keeps them in
    // [start, end). A position need not be the start of an entry, so a null result is no error and
    // just adds 0 to found.
    d = info.start + (d * 2654435761u) % (info.end - info.start);
    found += var.GetTag(d) != nullptr;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_GetTag);

// Answers reads of target memory with zeros, so unwinding needs no simulator or target behind it.
class ZeroFrm : public CPdFrm {
  int ReadMemory(void* destination, uint32_t, uint32_t length) override {
    std::memset(destination, 0, length);
    return 1;
  }
};

// A section of `fdes` functions of 0x20 bytes each, from 0x8000 on.
std::vector<uint8_t> ManyFdes(uint32_t fdes) {
  return BuildElf({{".debug_frame", UniformFrames(fdes, 0x8000, 0x20)}});
}

void BM_UnwindLastOfManyFdes(benchmark::State& state) {
  TheConsole().SetDebugLevel(4);
  const uint32_t fdes = static_cast<uint32_t>(state.range(0));
  const std::vector<uint8_t> image = ManyFdes(fdes);
  ZeroFrm frm;
  frm.Load(image.data(), static_cast<uint32_t>(image.size()));
  for (auto _ : state) {
    // Set up afresh in each iteration, so every unwind starts from the same PC whatever the call
    // before left in the registers.
    PdFrmRegisters regs;
    // The middle of the last function: with 100 FDEs, 0x8000 + 0x20 * 99 + 0x10 = 0x8C70.
    regs.dwPc = 0x8000 + 0x20 * (fdes - 1) + 0x10;
    regs.adwReg[15] = 0x400;
    if (!frm.Unwind(regs)) state.SkipWithError("no unwind");
  }
}
BENCHMARK(BM_UnwindLastOfManyFdes)->Arg(100)->Arg(4000);

// The FDE of a PC from the address index, beside a scan of the FDEs in
// section order, at the last of `fdes` functions.
class FdeFinder : public ZeroFrm {
 public:
  using CPdFrm::FindFde;
};

void BM_FindFdeAgainstScan(benchmark::State& state) {
  TheConsole().SetDebugLevel(4);
  const uint32_t fdes = static_cast<uint32_t>(state.range(0));
  const std::vector<uint8_t> image = ManyFdes(fdes);
  FdeFinder frm;
  frm.Load(image.data(), static_cast<uint32_t>(image.size()));
  struct Range {
    uint32_t location, range;
  };
  std::vector<Range> ranges;
  // Repeats the layout ManyFdes generates (start 0x8000, 0x20 bytes each); change both together,
  // or the scan and the index search different functions.
  for (uint32_t i = 0; i < fdes; ++i) ranges.push_back({0x8000 + 0x20 * i, 0x20});
  const uint32_t pc = 0x8000 + 0x20 * (fdes - 1) + 0x10;
  auto indexed = [&] {
    PdFrmContext context;
    context.dwPc = pc;
    size_t fde = 0;
    return frm.FindFde(context, fde) ? fde : 0;
  };
  auto scan = [&] {
    for (size_t i = 0; i < ranges.size(); ++i) {
      // The end is exclusive. With 100 FDEs, pc 0x8C70 passes 99 ranges and stops at the one from
      // 0x8C60, as 0x10 < 0x20, giving 99.
      if (pc >= ranges[i].location && pc - ranges[i].location < ranges[i].range) return i;
    }
    // Typed as size_t because both returns of the lambda must deduce the same type.
    return size_t{0};
  };
  for (auto _ : state) benchmark::DoNotOptimize(indexed());
  bench_support::CompareWithPeer(state, "index", indexed, "scan", scan);
}
BENCHMARK(BM_FindFdeAgainstScan)->Arg(100)->Arg(4000);

// Loading the section, with the address index built from its FDEs.
void BM_LoadManyFdes(benchmark::State& state) {
  TheConsole().SetDebugLevel(4);
  const std::vector<uint8_t> image = ManyFdes(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    // A new object per iteration, so each load starts from nothing; its construction and
    // destruction are timed too.
    ZeroFrm frm;
    if (!frm.Load(image.data(), static_cast<uint32_t>(image.size()))) state.SkipWithError("load");
  }
}
BENCHMARK(BM_LoadManyFdes)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
