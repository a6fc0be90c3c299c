// The debugger windows' models: preparing the paint of a full 160 x 60 text
// pane (goal: well under 2 ms, leaving the rest for the drawing), and
// appending console lines to the USER window's output (linear, the line
// limit holding).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "debugger/windows/clipboard.h"
#include "debugger/windows/drop_data.h"
#include "debugger/windows/user_window.h"
#include "debugger/windows/wnd_text.h"

namespace {

using namespace dbgwin;

struct NullClipboard : ISystemClipboard {
  bool SetText(const std::string&) override { return true; }
  bool GetText(std::string&) override { return false; }
};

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

struct SizedHost : IPaneHost {
  void OuterSize(int32_t& w, int32_t& h) override {
    w = 160 * 8 + 16 + 4;  // the text and the vertical bar
    h = 60 * 16 + 4;
  }
  void Invalidate(bool) override {}
  void SetScrollBar(bool, int32_t, int32_t, int32_t) override {}
  void SetCaret(int32_t, int32_t, int32_t, int32_t) override {}
};

// A memory-window-like pane: hex bytes and characters, marked bytes in
// another colour, so rows break into several runs.
class HexPane : public dbgwin::CWndText {
 public:
  explicit HexPane(IWindowApp& app) : dbgwin::CWndText(app) {}
  void GetLineText(int32_t line, char* text, char* fg, char* bg) override {
    for (int i = 0; i < 16 && 3 * i + 2 < m_nCols; ++i) {
      const unsigned v = static_cast<unsigned>(line * 16 + i) & 0xFF;
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", v);
      std::memcpy(text + 3 * i, hex, 2);
      if (v % 5 == 0) fg[3 * i] = fg[3 * i + 1] = 'N';
      if (48 + i < m_nCols) text[48 + i] = v >= 0x20 && v < 0x7F ? static_cast<char>(v) : '.';
    }
    for (int i = 64; i < m_nCols; ++i) bg[i] = 'S';
  }
};

void BM_FullPane160x60(benchmark::State& state) {
  BenchApp app;
  SizedHost host;
  for (auto _ : state) {
    HexPane pane(app);
    pane.Create(&host);
    pane.SetTextSize(160, 4096);
    pane.m_bHasFocus = true;
    PaintPlan plan = pane.PrepareFullPaint();
    benchmark::DoNotOptimize(plan);
    if (plan.rows.size() != 60) state.SkipWithError("not 60 rows");
  }
}
BENCHMARK(BM_FullPane160x60)->Unit(benchmark::kMicrosecond);

void BM_ConsoleAppend(benchmark::State& state) {
  BenchApp app;
  const int64_t lines = state.range(0);
  for (auto _ : state) {
    CRichUsr out(app);
    out.m_nVisibleLines = 30;
    for (int64_t i = 0; i < lines; ++i) out.AppendText("* 008100  12 34  MOV R0,#12\n");
    if (out.LineCount() > CRichUsr::kMaxLines + 1) state.SkipWithError("line limit broken");
    benchmark::DoNotOptimize(out);
  }
  state.SetComplexityN(lines);
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_ConsoleAppend)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
