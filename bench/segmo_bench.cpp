// Segmo under Xvfb, linked to a debugger peer that answers every request
// with new display data: the time from the record leaving the debugger to
// the panel showing it on the screen (goal: within one poll period), the
// poll period itself, and Segmo's CPU while it follows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

#include "panel/app/tests/fake_debugger.h"
#include "panel/db/panel_db.h"
#include "panel/doc/panel_doc.h"
#include "platform/file.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  return utime + stime;
}

void BM_PollToPaintAndCpu(benchmark::State& state) {
  const int32_t rate = static_cast<int32_t>(state.range(0));
  testing_support::TempFolder temp;
  testing_gui::XvfbDisplay display(temp.Path());
  if (!display.Ok()) return state.SkipWithError("no display");
  // The sample panel at the rate under test.
  paneldb::CPanelDatabase db;
  paneldb::LoadZqdScript(db, std::string(QENTRA_SUITE_DIR) + "/ZPE_DB/TQ71F000.ZQD", [](const std::string&) {});
  segmo::CSegmoDoc doc(db);
  doc.NewPanelLayout(db.FindChip("TQ71F000"));
  doc.rate = rate;
  const std::string panel = temp.File("bench.zpe");
  platform::AtomicWriteFile(panel, doc.WritePanelFile());

  platform::Process segmo;
  if (!display.Start(segmo, {std::string(QENTRA_SUITE_DIR) + "/Segmo", panel}, temp.Path(), temp.File("segmo.log"))) {
    return state.SkipWithError("Segmo did not start");
  }
  // Element (common 0, segment 0) sits at the panel's cell (1, 1); find it unlit.
  const testing_gui::Rgb unlit{0x40, 0x40, 0x40}, lit{0xFF, 0xFF, 0x80};
  int px = -1, py = -1;
  display.WaitFor([&](const testing_gui::Image& i) {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 200; ++x) {
        if (i.Near(x, y, unlit, 2) && i.Near(x + 7, y + 7, unlit, 2)) {
          px = x + 3;
          py = y + 3;
          return true;
        }
      }
    }
    return false;
  }, 20000);
  if (px < 0) return state.SkipWithError("no panel on the screen");

  // The peer comes once Segmo has made the endpoint folder.
  segmo_test::FakeDebugger debugger(display.EndpointFolder());
  std::atomic<int64_t> last_answer_ns{0}, period_sum_ns{0};
  std::atomic<int> answers{0};
  debugger.on_answer = [&] {
    const int64_t now = Clock::now().time_since_epoch().count();
    const int64_t before = last_answer_ns.exchange(now);
    if (before != 0) period_sum_ns += now - before;
    ++answers;
  };

  bool on = false;
  const long cpuBefore = CpuTicks(segmo.Pid());
  const auto wallBefore = Clock::now();
  for (auto _ : state) {
    on = !on;
    // The next answer carries the change; the clock starts when it goes.
    const int before = answers.load();
    debugger.SetRecord(segmo_test::PanelRecord("TQ71F000", 1, std::string(1, on ? '\x01' : '\0') + std::string(7, '\0')));
    while (answers.load() == before) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const int64_t sent = last_answer_ns.load();
    if (!display.WaitFor([&](const testing_gui::Image& i) { return i.Near(px, py, on ? lit : unlit); }, 10000)) {
      return state.SkipWithError("the panel did not follow");
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now().time_since_epoch() -
                                                         std::chrono::nanoseconds(sent)).count());
  }
  const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
  const long used = CpuTicks(segmo.Pid()) - cpuBefore;
  state.counters["segmo_cpu_percent"] = 100.0 * used / ::sysconf(_SC_CLK_TCK) / wall;
  const int n = answers.load();
  state.counters["poll_period_ms"] = n > 1 ? period_sum_ns.load() / 1e6 / (n - 1) : 0;
  segmo.Terminate(15);
  segmo.Wait(5000);
}
// Rates Hi, Middle and Low.
BENCHMARK(BM_PollToPaintAndCpu)->Arg(0)->Arg(1)->Arg(2)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
