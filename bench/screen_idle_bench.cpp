// The idle programs on a private Xvfb display without a window manager:
// the share of a core QorQnt takes with the target stopped (six windows
// open and tiled, or none), and Scrivo with a small source open, over 20 s
// of wall time after they settled, from the process's CPU time in /proc;
// and what they drew meanwhile (the X server's damage reports). Goal under
// 0.5% of a core, nothing drawn.
//
// cpu_pct is the share of one core; reports the damage reports in the span,
// damaged_px the area of their union.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/process_use.h"
#include "bench/qorqnt_screen_session.h"
#include "platform/desktop.h"
#include "testing/gui/screen_damage.h"

namespace {

constexpr int kSpanMs = 20000;
constexpr int kSettleMs = 2000;

// Settles, then measures `pid` and the screen over the span.
void MeasureIdle(benchmark::State& state, testing_gui::ScreenDamage& screen, pid_t pid) {
  screen.CollectUntilQuiet(kSettleMs, screen_bench::kTimeoutMs);
  double before = 0, after = 0, peak = 0;
  for (auto _ : state) {
    testing_support::ProcessUse(pid, before, peak);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<testing_gui::ScreenDamage::Report> seen = screen.CollectUntilQuiet(kSpanMs, kSpanMs);
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    testing_support::ProcessUse(pid, after, peak);
    state.SetIterationTime(wall / 1000);
    std::vector<testing_gui::ScreenDamage::Rect> rects;
    for (const auto& r : seen) rects.push_back(r.rect);
    state.counters["cpu_pct"] = 100.0 * (after - before) / wall;
    state.counters["reports"] = static_cast<double>(seen.size());
    state.counters["damaged_px"] = static_cast<double>(testing_gui::ScreenDamage::UnionArea(rects));
  }
}

void BM_QorQntIdle(benchmark::State& state) {
  screen_bench::Session s;
  if (!s.Start()) return state.SkipWithError("QorQnt did not start");
  if (state.range(0) != 0 && !screen_bench::OpenSixWindows(s)) return state.SkipWithError("the windows did not open");
  testing_gui::ScreenDamage screen(s.display->Display());
  if (!screen.Ok()) return state.SkipWithError(screen.Error().c_str());
  MeasureIdle(state, screen, s.qorqnt.Pid());
}
BENCHMARK(BM_QorQntIdle)->ArgName("windows")->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ScrivoIdle(benchmark::State& state) {
  testing_support::TempFolder temp;
  testing_gui::XvfbDisplay display(temp.Path());
  if (!display.Ok()) return state.SkipWithError(display.Error().c_str());
  const std::string source = temp.Write("count.s", "        mov     r3, #0x1234\r\n        dec     r1\r\n");
  platform::Process editor;
  // Another build of the program may be named for a comparison.
  const char* program = std::getenv("SCRIVO_PROGRAM");
  if (!display.Start(editor, {program != nullptr ? program : QENTRA_SCRIVO_PROGRAM, source}, temp.Path(),
                     temp.File("editor.log"))) {
    return state.SkipWithError("Scrivo did not start");
  }
  platform::Desktop desktop(display.EndpointFolder());
  testing_gui::ScreenDamage screen(display.Display());
  if (!screen.Ok()) return state.SkipWithError(screen.Error().c_str());
  // Shown once it drew something and then went quiet.
  if (screen.CollectUntilQuiet(kSettleMs, screen_bench::kTimeoutMs).empty()) {
    editor.Terminate(15);
    return state.SkipWithError("Scrivo showed nothing");
  }
  MeasureIdle(state, screen, editor.Pid());
  editor.Terminate(15);
  editor.Wait(5000);
}
BENCHMARK(BM_ScrivoIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
