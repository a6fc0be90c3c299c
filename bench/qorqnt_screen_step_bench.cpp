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
// min_ms and max_ms the spread; cpu_ms QorQnt's processor time a step
// (with the quiet time after it: its idle ticks are in it).
// damaged_px is the area of the union of the damaged rectangles of a step
// (the server reports a box around each paint, however little of it was
// drawn), painted_px the area the toolkit asked the widgets to paint
// (logged inside the program), unchanged_px the part of it in rectangles
// where no pixel changed (drawn again as it was: the goal is none; a tool
// bar button's press, drawn and taken back, counts here), reports the
// damage reports per step, unpainted the steps that changed nothing on
// the screen (time 0), screen_px the display's area for scale.
// QENTRA_BENCH_SHOW_PAINTS=1 lists the painted rectangles of one step.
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
#include "testing/process_use.h"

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

// True when some pixel inside `r` differs between the two screens.
bool AnyPixelDiffers(const testing_gui::Image& a, const testing_gui::Image& b,
                     const testing_gui::ScreenDamage::Rect& r) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.width, a.width), y1 = std::min(r.y + r.height, a.height);
  for (int y = y0; y < y1; ++y) {
    const size_t from = (static_cast<size_t>(y) * a.width + x0) * 3;
    const size_t n = static_cast<size_t>(std::max(x1 - x0, 0)) * 3;
    if (a.rgb.compare(from, n, b.rgb, from, n) != 0) return true;
  }
  return false;
}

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
  s.TakePainted();
  // The screen before each step, to tell the painted rectangles that show
  // a change from those drawn again as they were.
  testing_gui::Image before, after;
  const bool grabbed = s.display->Grab(before);
  double damaged = 0, painted = 0, unchanged = 0, reports = 0, unpainted = 0;
  double cpuBefore = 0, cpuAfter = 0, peakMb = 0;
  const bool cpuKnown = testing_support::ProcessUse(s.qorqnt.Pid(), cpuBefore, peakMb);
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
    std::vector<testing_gui::ScreenDamage::Rect> asked, same;
    const bool compared = grabbed && s.display->Grab(after);
    const bool show = std::getenv("QENTRA_BENCH_SHOW_PAINTS") != nullptr && steps == 5;
    for (const auto& r : s.TakePainted()) {
      asked.push_back({r.x, r.y, r.width, r.height});
      const bool changed = !compared || AnyPixelDiffers(before, after, asked.back());
      if (!changed) same.push_back(asked.back());
      if (show) {
        const double ms = std::chrono::duration<double, std::milli>(
            std::chrono::nanoseconds(r.ns) - pressed.time_since_epoch()).count();
        std::fprintf(stderr, "painted %.1f ms: %d %d %d %d%s\n", ms, r.x, r.y, r.width, r.height,
                     changed ? "" : " (no pixel changed)");
      }
    }
    painted += static_cast<double>(testing_gui::ScreenDamage::UnionArea(asked));
    unchanged += static_cast<double>(testing_gui::ScreenDamage::UnionArea(same));
    if (compared) std::swap(before, after);
    reports += static_cast<double>(seen.size());
    ++steps;
  }
  if (cpuKnown && testing_support::ProcessUse(s.qorqnt.Pid(), cpuAfter, peakMb)) {
    state.counters["cpu_ms"] = (cpuAfter - cpuBefore) / std::max(steps, 1);
  }
  state.counters["damaged_px"] = damaged / std::max(steps, 1);
  state.counters["painted_px"] = painted / std::max(steps, 1);
  state.counters["unchanged_px"] = unchanged / std::max(steps, 1);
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
