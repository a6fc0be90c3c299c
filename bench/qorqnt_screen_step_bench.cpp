// A single step of QorQnt as the screen shows it: QorQnt on a private Xvfb
// display without a window manager, on the simulator with the sample
// program stopped in its counting loop, a step asked for through XTEST (a
// click on the tool bar's Step button, or F2, given the step with KD), and
// the time from the input event to the last damage the X server reports on
// the screen (none for 300 ms after it). Against bench_qorqnt_windows, which times the paints
// inside the process, this counts everything up to the server: the event's
// way in, the idle passes, the paints and the drawing requests.
//
// - windows:0: no debugger window open (a click still repaints the button);
// - windows:1: CODE, REGISTER, RAM, TRACE, WATCH and USER open and tiled;
//   goal at most 16 ms at the median, 25 ms at the 90th percentile;
// - click:1 the Step button, click:0 the key.
//
// The time shown is the mean; median_ms, p90_ms (the 90th percentile),
// min_ms and max_ms the spread.
// damaged_px is the area of the union of the damaged rectangles of a step
// (what was repainted), reports the damage reports per step, unpainted the
// steps that changed nothing on the screen (time 0), screen_px the
// display's area for scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/qorqnt_screen_session.h"
#include "testing/gui/screen_damage.h"

namespace {

using Clock = std::chrono::steady_clock;
using screen_bench::kTimeoutMs;
using screen_bench::Session;
constexpr int kQuietMs = 300;
// The toolkit blinks a text field's caret (USER's command line has the
// keyboard) until some seconds after the field last had the focus or a key;
// a blink that came within a step's quiet time was taken for its last paint.
// The steps are measured once no blink came for longer than its period.
constexpr int kCaretQuietMs = 1500;

// The Step button of the Debug tool bar, the frame at the screen's top left
// (no window manager) with the suite's pinned theme and fonts.
constexpr int kStepButtonX = 377;
constexpr int kStepButtonY = 36;

void BM_ScreenStep(benchmark::State& state) {
  const bool windows = state.range(0) != 0;
  const bool click = state.range(1) != 0;
  Session s;
  if (!s.Start()) {
    const std::string log = "QorQnt did not start: " + s.Log();
    return state.SkipWithError(log.substr(0, 2000).c_str());
  }
  if (windows && !screen_bench::OpenSixWindows(s)) {
    return state.SkipWithError("the windows did not open");
  }
  testing_gui::ScreenDamage screen(s.display->Display());
  if (!screen.Ok()) return state.SkipWithError(screen.Error().c_str());
  // The frame takes the keys once it has the focus; the first steps also
  // settle what a first paint leaves (fonts, caches).
  s.display->Click(s.display->Width() / 2, 12);
  for (int i = 0; i < 3; ++i) {
    screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
    if (click) {
      screen.Click(kStepButtonX, kStepButtonY);
    } else {
      screen.PressKey("F2");
    }
  }
  screen.CollectUntilQuiet(kCaretQuietMs, kTimeoutMs);
  double damaged = 0, reports = 0, unpainted = 0;
  std::vector<double> times;
  int steps = 0;
  for (auto _ : state) {
    screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
    const Clock::time_point pressed =
        click ? screen.Click(kStepButtonX, kStepButtonY) : screen.PressKey("F2");
    if (pressed == Clock::time_point{}) return state.SkipWithError("no key F2");
    const std::vector<testing_gui::ScreenDamage::Report> seen =
        screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
    // A step that changes nothing on the screen paints nothing: time 0.
    const double seconds =
        seen.empty() ? 0.0 : std::chrono::duration<double>(seen.back().at - pressed).count();
    state.SetIterationTime(seconds);
    times.push_back(seconds * 1000);
    unpainted += seen.empty() ? 1 : 0;
    std::vector<testing_gui::ScreenDamage::Rect> rects;
    for (const auto& r : seen) rects.push_back(r.rect);
    damaged += static_cast<double>(testing_gui::ScreenDamage::UnionArea(rects));
    reports += static_cast<double>(seen.size());
    ++steps;
  }
  state.counters["damaged_px"] = damaged / std::max(steps, 1);
  state.counters["reports"] = reports / std::max(steps, 1);
  state.counters["unpainted"] = unpainted;
  if (!times.empty()) {
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p90_ms"] = times[(times.size() * 9) / 10];
    state.counters["min_ms"] = times.front();
    state.counters["max_ms"] = times.back();
  }
  state.counters["screen_px"] = static_cast<double>(s.display->Width()) * s.display->Height();
}
BENCHMARK(BM_ScreenStep)
    ->ArgNames({"windows", "click"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Iterations(25)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
