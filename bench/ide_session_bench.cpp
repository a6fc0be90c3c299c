// The IDE as its user waits for it, the real program on a private Xvfb
// display driven through the test build's probe:
// - a build whose output has 11.8 K, 35 K or 100 K lines (a third of them
//   source positions, a third errors), from the Rebuild command until every
//   such line has its colour in the console window;
// - the search in project files over the 2,000-file tree of bench_ide, from
//   a click on Search until the screen shows its last line: the completion
//   line is in the results window and the screen has stopped changing (the
//   toolkit may still be laying out what it was handed), beside `grep -rn`
//   on the same tree, the two alternating in one run. It also reports the
//   time until the last line was handed to the window (text_ms), the IDE's
//   processor time from the click to the end (cpu_ms) and the machine's
//   load average at the end (load1).
// Both report the longest the window took to answer the probe meanwhile
// (answer_max_ms): what a click waits for while the IDE is busy.
// IDEQNTS_PROBE names another probe build of the IDE, for a comparison.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "ide/app/tests/ide_tool_folder.h"
#include "platform/desktop.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/window_message.h"
#include "search_tree.h"
#include "testing/gui/screen_damage.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTimeoutMs = 60000;
constexpr int kRebuild = 40204;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The processor time a process has used, user and system, in milliseconds.
double CpuMs(pid_t pid) {
  std::istringstream in(Slurp("/proc/" + std::to_string(pid) + "/stat"));
  std::string field;
  // The name (field 2) is in parentheses and may hold blanks.
  std::getline(in, field, ')');
  double ticks = 0;
  for (int i = 3; i <= 15 && in >> field; ++i)
    if (i >= 14) ticks += std::stod(field);
  return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double LoadAverage() {
  std::istringstream in(Slurp("/proc/loadavg"));
  double load = 0;
  in >> load;
  return load;
}

struct IdeSession {
  testing_support::TempFolder temp;
  std::unique_ptr<testing_gui::XvfbDisplay> display;
  std::unique_ptr<platform::Desktop> desktop;
  platform::Process ide;
  platform::WindowHandle probe = 0, window = 0;
  double answer_max_ms = 0;  // the longest probe round trip since the last reset

  // A project "Demo" of the sample chip whose source names `includes`.
  bool Start(const std::string& includes, const std::string& build_step) {
    display = std::make_unique<testing_gui::XvfbDisplay>(temp.Path());
    if (!display->Ok()) return false;
    desktop = std::make_unique<platform::Desktop>(display->EndpointFolder());
    const std::string tool = temp.File("tool");
    const char* probe_build = std::getenv("IDEQNTS_PROBE");
    ide_testing::MakeToolFolder(tool, QENTRA_BUILT_SUITE, probe_build ? probe_build : QENTRA_IDE_PROBE,
                                QENTRA_SCRIVO_PROBE);
    const std::string project = temp.File("projects/Demo");
    temp.Write("tool/IdeQnts.ini", "[DIVAR_IDE]\nPROJECT_DIRECTORY=" + temp.File("projects") + "\n");
    temp.Write("projects/Demo/Demo.zpx",
               "Project_Name \"Demo\"\nDirectory \"" + project + "\"\nCPU_Type TQ71F000\nCustomer_Code 9999\n"
               "Release NO\nBegin_Source\n\tFile_Type .S\n\tSource_File \"" + project + "/Demo.S\"\n"
               "\tUnique_Option NO\n" + includes + "End_Source\n");
    temp.Write("projects/Demo/Demo.S", "        .text\n        .global _start\n_start:\n        jmpf _start\n");
    temp.Write("projects/Demo/After_Debug_Build.sh", build_step);
    if (!display->Start(ide, {tool + "/IdeQnts", project + "/Demo.zpx"}, temp.Path(), temp.File("ide.log")))
      return false;
    if (!testing_gui::WaitUntil([&] { return (probe = desktop->FindWindow("IdeProbeClass")) != 0; }, kTimeoutMs))
      return false;
    window = desktop->FindWindow("KiwanVavZemIdeClassNotParent");
    return window != 0 && testing_gui::WaitUntil([&] { return Query("tree").find("Demo.S") != std::string::npos; },
                                                 kTimeoutMs);
  }
  ~IdeSession() {
    if (ide.Running()) {
      ide.Terminate(SIGTERM);
      ide.Wait(kTimeoutMs);
    }
  }
  int64_t Order(const std::string& text) {
    const Clock::time_point sent = Clock::now();
    const int64_t r = desktop->SendCopyData(probe, 0, 0, text, kTimeoutMs).value_or(-1000);
    answer_max_ms = std::max(answer_max_ms, Ms(Clock::now() - sent));
    return r;
  }
  std::string Query(const std::string& what) {
    const std::string file = temp.File("answer.txt");
    return Order("query " + what + " " + file) == 0 ? Slurp(file) : "(no answer)";
  }
  void Command(int id) { desktop->PostMessage(window, platform::kWmCommand, id, 0); }
  // Asks whether `what` reads `wanted` until it does, after it has read
  // something else (the last run's answer goes when the window is emptied
  // for the next one); the time from `from` until then.
  std::optional<double> Until(Clock::time_point from, const std::string& what, const std::string& wanted) {
    if (std::optional<Clock::time_point> at = UntilAt(what, wanted)) return Ms(*at - from);
    return std::nullopt;
  }
  // The same, the moment it did.
  std::optional<Clock::time_point> UntilAt(const std::string& what, const std::string& wanted) {
    const Clock::time_point from = Clock::now();
    const Clock::time_point limit = from + std::chrono::minutes(30);
    bool changed = false;
    while (Clock::now() < limit) {
      const int64_t answer = Order("ask " + what + " " + wanted);
      changed = changed || answer == 0;
      if (changed && answer == 1) return Clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
  }
};

void BM_BuildOutputColoured(benchmark::State& state) {
  const long triples = state.range(0) / 3;
  IdeSession s;
  if (!s.Start("", "awk 'BEGIN { for (i = 1; i <= " + std::to_string(triples) +
                       "; i++) { print \"Demo.S:\" (i % 3 + 2) \": error: no such instruction\"; "
                       "print \"** ERROR \" i \" in the build step\"; print \"    step \" i } }'\nexit 1\n")) {
    state.SkipWithError("the IDE did not start");
    return;
  }
  // The make program's "*** ... Error 1" line is one more red one.
  const std::string wanted = std::to_string(triples) + " " + std::to_string(triples + 1);
  for (auto _ : state) {
    s.answer_max_ms = 0;
    const Clock::time_point start = Clock::now();
    s.Command(kRebuild);
    const std::optional<double> ms = s.Until(start, "coloured", wanted);
    if (!ms) {
      state.SkipWithError("the colours did not come");
      return;
    }
    state.SetIterationTime(*ms / 1000);
  }
  state.counters["lines"] = static_cast<double>(triples * 3);
  state.counters["answer_max_ms"] = s.answer_max_ms;
}
BENCHMARK(BM_BuildOutputColoured)->Arg(11800)->Arg(35000)->Arg(100000)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SearchOnScreenBesideGrep(benchmark::State& state) {
  bench_support::SearchTree tree;
  std::string includes;
  for (const std::string& f : tree.files) includes += "\tInclude \"" + f + "\"\n";
  IdeSession s;
  if (!s.Start(includes, "exit 0\n") || s.Order("setsearch add_step") != 0) {
    state.SkipWithError("the IDE did not start");
    return;
  }
  // The search starts as the user starts it, with a click on Search.
  std::istringstream button(s.Query("search-button"));
  int x = -1, y = -1;
  button >> x >> y;
  if (x < 0) {
    state.SkipWithError("no Search button");
    return;
  }
  testing_gui::ScreenDamage screen(s.display->Display());
  if (!screen.Ok()) {
    state.SkipWithError(screen.Error().c_str());
    return;
  }
  // The screen is taken as still once nothing has changed on it for this
  // long: the toolkit's layout of a long text goes on in slices, each
  // changing the scroll bars.
  constexpr int kQuietMs = 500;
  double grep_ms = 0, ide_ms = 0, text_ms = 0, cpu_ms = 0, answer_ms = 0;
  int runs = 0;
  for (auto _ : state) {
    platform::ProcessOptions o;
    o.argv = {"grep", "-rn", "-F", "add_step", tree.root};
    o.out = platform::StreamMode::kPipe;
    o.env = std::vector<std::string>{"LC_ALL=C", "PATH=/usr/bin:/bin"};
    std::string out;
    const Clock::time_point grep_start = Clock::now();
    platform::RunAndCapture(o, out);
    grep_ms += Ms(Clock::now() - grep_start);

    screen.CollectUntilQuiet(kQuietMs, 10000);
    s.answer_max_ms = 0;
    const double cpu_before = CpuMs(s.ide.Pid());
    const Clock::time_point start = screen.Click(x, y);
    std::atomic<bool> handed{false};
    std::optional<Clock::time_point> handed_at;
    std::thread poll([&] {
      handed_at = s.UntilAt("results-end", "    ======== Complete ========");
      handed = true;
    });
    // Until the screen has been still for kQuietMs after the last line was
    // handed to the window.
    Clock::time_point last_change = start;
    for (;;) {
      const std::vector<testing_gui::ScreenDamage::Report> reports = screen.CollectUntilQuiet(kQuietMs, 60000);
      if (!reports.empty()) last_change = reports.back().at;
      if (!handed) continue;
      if (!handed_at || Clock::now() - std::max(*handed_at, last_change) >= std::chrono::milliseconds(kQuietMs))
        break;
    }
    poll.join();
    if (!handed_at) {
      state.SkipWithError("the search did not end");
      return;
    }
    const double ms = Ms(std::max(last_change, *handed_at) - start);
    ide_ms += ms;
    text_ms += Ms(*handed_at - start);
    cpu_ms += CpuMs(s.ide.Pid()) - cpu_before;
    answer_ms = std::max(answer_ms, s.answer_max_ms);
    ++runs;
    state.SetIterationTime(ms / 1000);
  }
  state.counters["ide_ms"] = ide_ms / runs;
  state.counters["text_ms"] = text_ms / runs;
  state.counters["grep_ms"] = grep_ms / runs;
  state.counters["ratio"] = ide_ms / grep_ms;
  state.counters["cpu_ms"] = cpu_ms / runs;
  state.counters["answer_max_ms"] = answer_ms;
  state.counters["load1"] = LoadAverage();
}
BENCHMARK(BM_SearchOnScreenBesideGrep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
