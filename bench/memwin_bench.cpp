// The RAM, watch and C-watch windows after a step: the target memory
// changes, the stop reaches the views, and each prepares its repaint (the
// RAM pane's visible rows, a full watch table, and the C-watch tree with 200
// expanded array elements after its fifth idle call, every row's value read). Goal: under 20 ms for
// all three together.
#include <benchmark/benchmark.h>

#include "debugger/command/notify_codes.h"
#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/dwarf_info.h"
#include "debugger/program/dwarf/tests/dwarf_fixtures.h"
#include "debugger/program/dwarf/zem_pd.h"
#include "debugger/target/tests/fake_io.h"
#include "debugger/windows/clipboard.h"
#include "debugger/windows/cwatch_tree.h"
#include "debugger/windows/drop_data.h"
#include "debugger/windows/mem_pane.h"
#include "debugger/windows/program_watch_services.h"
#include "debugger/windows/watch_pane.h"

namespace {

using namespace dbgwin;

struct NullClipboard : ISystemClipboard {
  bool SetText(const std::string&) override { return true; }
  bool GetText(std::string&) override { return false; }
};

// Only the font metrics and the clipboard bridge do anything here. `clipboard` is declared before
// `bridge`, which is built from it.
struct BenchApp : IWindowApp {
  void ExecuteCommand(const std::string&) override {}
  bool StartupBusy() override { return false; }
  const FontMetrics& Metrics() override { return metrics; }
  bool TargetRunning() override { return false; }
  CDropData& ClipboardItem() override { return bridge.Item(); }
  void CopyDropDataToClipboard(const CDropData& item) override { bridge.CopyDropDataToClipboard(item); }
  void BeginDrag(const CDropData&) override {}
  FontMetrics metrics;
  NullClipboard clipboard;
  ClipboardBridge bridge{clipboard};
};

// Gives both panes an outer size of 1044 by 644. The empty callbacks leave invalidation, scroll
// bar and caret work out of the timing.
struct SizedHost : IPaneHost {
  void OuterSize(int32_t& w, int32_t& h) override {
    w = 128 * 8 + 20;
    h = 40 * 16 + 4;
  }
  void Invalidate(bool) override {}
  void SetScrollBar(bool, int32_t, int32_t, int32_t) override {}
  void SetCaret(int32_t, int32_t, int32_t, int32_t) override {}
};

struct NoSymbols : IWatchProgram {
  // The comma expression assigns the id and then returns true.
  bool ProgramId(std::string& id) override { return (id = "bench", true); }
  bool SymbolTableLoaded() override { return false; }
  bool SymbolByIndex(ElfSymbol&) override { return false; }
  bool SymbolByName(ElfSymbol&) override { return false; }
  std::vector<ElfSymbol> DataSymbols() override { return {}; }
  std::vector<std::string> SourceFiles() override { return {}; }
};

// One unit: int low[100] at 0x200 and int high[100] at 0x300 (the program
// library lists at most 100 elements of an array).
std::vector<uint8_t> TableProgram() {
  constexpr uint32_t kRef = DW_FORM_ref4;
  const std::string abbrev = AbbrevTable({
      {1, DW_TAG_compile_unit, true, {{DW_AT_name, DW_FORM_string}}},
      {2, DW_TAG_base_type, false,
       {{DW_AT_name, DW_FORM_string}, {DW_AT_encoding, DW_FORM_data1}, {DW_AT_byte_size, DW_FORM_data1}}},
      {3, DW_TAG_array_type, true, {{DW_AT_type, kRef}}},
      {4, DW_TAG_subrange_type, false, {{DW_AT_upper_bound, DW_FORM_data1}}},
      {5, DW_TAG_variable, false,
       {{DW_AT_name, DW_FORM_string}, {DW_AT_type, kRef}, {DW_AT_external, DW_FORM_flag},
        {DW_AT_location, DW_FORM_block1}}},
  });
  InfoUnit u(0, 2);
  Bytes& b = u.Body();
  b.Uleb(1).Str("table.c");
  // Both type offsets are taken just before the type is written, so the references below land on
  // its first byte.
  const uint32_t intType = u.Here();
  b.Uleb(2).Str("int").U8(DW_ATE_signed).U8(2);
  const uint32_t array = u.Here();
  // An upper bound of 99 means 100 elements. At 2 bytes each, `low` fills 0x200 to 0x2C7 and
  // doesn't reach `high` at 0x300. The closing zero ends the array's children.
  b.Uleb(3).U32(intType).Uleb(4).U8(99).U8(0);
  // Each location block is 5 bytes: the address opcode 0x03 and a 32-bit address.
  b.Uleb(5).Str("low").U32(array).U8(1).U8(5).U8(0x03).U32(0x200);
  b.Uleb(5).Str("high").U32(array).U8(1).U8(5).U8(0x03).U32(0x300);
  b.U8(0);
  return BuildElf({{".debug_info", u.Data()}, {".debug_abbrev", abbrev}});
}

void BM_StepAndRefresh(benchmark::State& state) {
  BenchApp app;
  FakeTarget target;
  FakeIo& io = *target.io;
  SizedHost host;
  CViewRam ram(app, io);
  ram.OnCreate(&host);
  NoSymbols symbols;
  CViewWch watch(app, io, symbols);
  watch.OnCreate(&host);
  for (int i = 0; i < 32; ++i) watch.SetEntry(0, {-1, static_cast<uint32_t>(0x100 + 8 * i), 4, 0, 8, 0});

  const std::vector<uint8_t> image = TableProgram();
  // The binding and the loaded program are held outside this function, while `io` belongs to the
  // local `target`, so both are undone at the end.
  PdBindTarget(&io, nullptr, {});
  std::string error;
  if (!LoadDwarfInfo(image, &error)) state.SkipWithError(error.c_str());
  PdOnNotify(ZN_STOPPED, 0);
  PdCWatchProgram program(&io, {[](std::string& id) { return (id = "bench", true); }, {}}, [] { return -1; });
  CViewCwh cwatch(app, program);
  // The height, 210 * 18 = 3780, allows ten rows more than the 200 elements, which leaves room for
  // their parent rows.
  cwatch.Tree().SetClientSize(600, 210 * 18);  // every row painted
  // The expansions below depend on this notice: at(0) throws if the static node has no child yet.
  cwatch.OnNotify(ZN_PROGRAM_LOADED, 4);
  CTreeWch& tree = cwatch.Tree();
  // Expanded from the top down, once and outside the timed loop; each level's children are looked
  // up after their parent is opened.
  tree.Expand(tree.m_hStatic, true);
  tree.Expand(tree.Children(tree.m_hStatic).at(0), true);  // the unit
  const int unit = tree.Children(tree.m_hStatic).at(0);
  for (int array : tree.Children(unit)) tree.Expand(array, true);  // 200 elements
  size_t rows = 0;
  // Incremented before each write, so consecutive steps always differ: 1, 2, up to 255, then 0.
  uint8_t value = 0;
  for (auto _ : state) {
    // The step: memory changed, the target stopped.
    uint8_t bytes[16];
    std::fill(std::begin(bytes), std::end(bytes), ++value);
    // 16 bytes cover the first eight 2-byte elements of each array, so 16 of the 200 values change
    // per step.
    io.AccessMemory(CIo::kOpSet, bytes, 0x200, 16);
    io.AccessMemory(CIo::kOpSet, bytes, 0x300, 16);
    for (dbgwin::CViewBas* view : {static_cast<dbgwin::CViewBas*>(&ram), static_cast<dbgwin::CViewBas*>(&watch), static_cast<dbgwin::CViewBas*>(&cwatch)})
      view->OnNotify(ZN_STOPPED, 0x8000);
    // The views hear of the stop first, then the program library; the idle calls and paint
    // preparation run after both.
    PdOnNotify(ZN_STOPPED, 0);
    // The refresh.
    for (int count = 0; count <= 5; ++count) cwatch.OnIdle(count);
    benchmark::DoNotOptimize(ram.TextPane().PrepareFullPaint());
    benchmark::DoNotOptimize(watch.TextPane().PrepareFullPaint());
    const TreePaintPlan plan = tree.BuildPaint();
    // The last pass's row count survives the loop and is reported as `tree_rows`, which shows
    // whether the elements were really listed.
    rows = plan.rows.size();
    benchmark::DoNotOptimize(plan);
  }
  state.counters["tree_rows"] = static_cast<double>(rows);
  ClearDwarfInfo();
  PdBindTarget(nullptr, nullptr, {});
}
BENCHMARK(BM_StepAndRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
