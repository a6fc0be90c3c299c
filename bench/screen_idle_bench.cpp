// The idle programs on a private Xvfb display without a window manager:
// the share of a core QorQnt takes with the target stopped (six windows
// open and tiled, or none), and Scrivo with a small source open, over 30 s
// of wall time after they settled, from the process's CPU time in /proc;
// and what they drew meanwhile (the X server's damage reports). Goal under
// 0.2% of a core, nothing drawn.
//
// cpu_pct is the share of one core; reports the damage reports in the span,
// damaged_px the area of their union; wakeups_per_s the context switches of
// all the program's threads a second (what the load does not change: a
// thread that sleeps until there is work has none). Scrivo is measured with
// the desktop's caret blink on and off (gtk-cursor-blink).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/process_use.h"
#include "bench/qorqnt_screen_session.h"
#include "platform/desktop.h"
#include "testing/gui/screen_damage.h"

namespace {

constexpr int kSpanMs = 30000;
constexpr int kSettleMs = 2000;

// Context switches, voluntary and not, of every thread of `pid` so far.
double ContextSwitches(pid_t pid) {
  double total = 0;
  std::error_code error;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        total += std::stod(line.substr(line.find(':') + 1));
      }
    }
  }
  return total;
}

// Settles, then measures `pid` and the screen over the span.
void MeasureIdle(benchmark::State& state, testing_gui::ScreenDamage& screen, pid_t pid) {
  screen.CollectUntilQuiet(kSettleMs, screen_bench::kTimeoutMs);
  double before = 0, after = 0, peak = 0;
  for (auto _ : state) {
    testing_support::ProcessUse(pid, before, peak);
    const double switchesBefore = ContextSwitches(pid);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<testing_gui::ScreenDamage::Report> seen = screen.CollectUntilQuiet(kSpanMs, kSpanMs);
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    testing_support::ProcessUse(pid, after, peak);
    const double switches = ContextSwitches(pid) - switchesBefore;
    state.SetIterationTime(wall / 1000);
    std::vector<testing_gui::ScreenDamage::Rect> rects;
    for (const auto& r : seen) rects.push_back(r.rect);
    state.counters["cpu_pct"] = 100.0 * (after - before) / wall;
    state.counters["wakeups_per_s"] = 1000.0 * switches / wall;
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
  // The toolkit reads the desktop's settings from the display's own home.
  std::filesystem::create_directories(temp.Path() + "/config/gtk-3.0");
  std::ofstream(temp.Path() + "/config/gtk-3.0/settings.ini")
      << "[Settings]\ngtk-cursor-blink=" << (state.range(0) != 0 ? "true" : "false") << "\n";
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
BENCHMARK(BM_ScrivoIdle)->ArgName("blink")->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
