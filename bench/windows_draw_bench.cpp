// The debugger windows drawn: building and drawing a full 160 x 60 text
// pane through its canvas (goal: under 2 ms), and console lines arriving in
// the USER window (goal: linear, the longest append short, the line limit
// holding). Runs on a private Xvfb display of its own.
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "debugger/command/console.h"
#include "debugger/windows/wx/view_windows.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

// Every cell holds a character; colours change every eight cells.
class FullPane : public dbgwin::CWndText {
 public:
  FullPane(dbgwin::IWindowApp& app, int runLength) : CWndText(app), m_nRun(runLength) {
    m_nCols = 160;
    m_nLines = 60;
  }
  void GetLineText(int32_t line, char* text, char* fg, char* bg) override {
    for (int32_t i = 0; i < m_nCols; ++i) {
      text[i] = static_cast<char>('!' + (i + line + (m_bEveryCell ? m_nFrame : 0)) % 90);
      fg[i] = static_cast<char>('A' + (i / m_nRun) % 4);
      bg[i] = (i / m_nRun) % 2 == 0 ? 'P' : 'S';
    }
    // The paint number at the start of every row: a new text each paint.
    char number[16];
    std::snprintf(number, sizeof number, "%06d", m_nFrame % 1000000);
    std::memcpy(text, number, 6);
  }
  int m_nRun;
  int m_nFrame = 0;
  bool m_bEveryCell = false;  // every cell's byte changes between paints
};

struct Quiet : dbgwin_wx::WindowApp {
  void ExecuteCommand(const std::string&) override {}
};

wxFrame* g_frame = nullptr;
Quiet* g_app = nullptr;

// Arguments: the length of the runs of one colour pair in a row; 1 when
// every row changes between paints (a new number at its start), 2 when
// every cell does, 0 when the paint repeats (the refresh of a pane whose
// target did not change).
void BM_DrawFullPane(benchmark::State& state) {
  FullPane pane(*g_app, static_cast<int>(state.range(0)));
  const bool changing = state.range(1) != 0;
  pane.m_bEveryCell = state.range(1) == 2;
  dbgwin::CViewBas view(*g_app);
  auto* window = new dbgwin_wx::PaneView(g_frame, *g_app, view, pane, 2300);
  const dbgwin::FontMetrics& m = g_app->Metrics();
  window->SetSize(160 * m.cellWidth + 2 * m.edgeX + 4, 60 * m.cellHeight + 2 * m.edgeY + 4);
  window->Canvas()->SetSize(window->GetClientSize());
  wxYield();
  const wxSize size = window->Canvas()->GetClientSize();
  wxBitmap bitmap(size);
  for (auto _ : state) {
    pane.m_bLayoutDirty = true;
    if (changing) ++pane.m_nFrame;
    wxMemoryDC dc(bitmap);
    window->Canvas()->Draw(dc);
  }
  state.counters["cells"] = static_cast<double>(pane.m_nVisibleCols * pane.m_nVisibleLines);
  window->Destroy();
  wxYield();
}
BENCHMARK(BM_DrawFullPane)->ArgsProduct({{8, 160}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

void BM_ConsoleLinesIntoUserWindow(benchmark::State& state) {
  const int64_t lines = state.range(0);
  double longest = 0;
  size_t held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* window = new dbgwin_wx::UserWindow(g_frame, *g_app, TheConsole());
    window->SetSize(800, 400);
    wxYield();
    state.ResumeTiming();
    char line[64];
    for (int64_t i = 0; i < lines; ++i) {
      std::snprintf(line, sizeof line, "%06lld PC=8000 A=0000 B=0000 X=0000\n", static_cast<long long>(i));
      const auto t0 = std::chrono::steady_clock::now();
      window->View().AppendText(line);
      // The loop turns now and then, as it does between commands.
      if (i % 1000 == 999) wxYield();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      longest = std::max(longest, ms);
    }
    wxYield();
    state.PauseTiming();
    held = window->View().Output().LineCount();
    window->Destroy();
    wxYield();
    TheConsole().m_strConsole.clear();
    state.ResumeTiming();
  }
  state.counters["lines_held"] = static_cast<double>(held);
  state.counters["longest_ms"] = longest;
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_ConsoleLinesIntoUserWindow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  testing_support::TempFolder temp;
  testing_gui::XvfbDisplay display(temp.Path());
  if (!display.Ok()) {
    std::fprintf(stderr, "no display: %s\n", display.Error().c_str());
    return 1;
  }
  for (const std::string& entry : display.Environment()) {
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
  }
  wxApp::SetInstance(new wxApp);
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit()) return 1;
  g_frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1024, 768));
  g_frame->Show();
  g_app = new Quiet;
  g_app->MeasureOn(g_frame);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete g_app;
  g_frame->Destroy();
  wxEntryCleanup();
  return 0;
}
