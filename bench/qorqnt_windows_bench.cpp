// QorQnt's debugger windows as the user has them: the whole windowed
// debugger in this process on a private Xvfb display, on the simulator with
// the sample program, its windows made, refreshed and painted by the
// toolkit as in the program.
//
// - BM_StepAndRefresh: one single step (T) until every window that changed
//   has painted, with CODE, BREAK, REGISTER, STACK and TRACE open; goal
//   under 20 ms. Steps come 40 ms apart, as a held key repeats.
// - BM_MemoryWindowsStep: the same with RAM, WATCH and C-watch open, the
//   C-watch tree with 200 array elements expanded (the sample plus a
//   source of two 100-element arrays); goal under 20 ms.
// - BM_RunRateWithWindows: the simulator running flat out (its clock
//   source stopped, so no pacing) with the five windows open, against its
//   rate with no window open, measured in turns in the same run; goal a
//   ratio of at least 0.9. It runs the sample program on from its first
//   break, trace on, past its end, where it runs away through the whole
//   address space (fetches out of the ROM, undefined words, SFR accesses
//   and the peripheral models they wake): a figure of that path, not of a
//   program's loop.
// - BM_LoopToBreak: a 200 M-instruction loop typed in as a user would, run
//   with G to its break, trace off and on, with no window and with the five
//   windows: the instructions per second the user gets.
//
// Per step: step_ms is the time until the debugger saw the target stopped
// and delivered what the stop posted; the iteration time runs until every
// window that painted from the stop's sighting to 150 ms after the delivery
// had ended its first paint (a window that repaints all the time counts
// once); cpu_ms is the main thread's processor time until then; painted the
// windows (the toolkit's, frames and panels included) that painted.
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/user_loop.h"
#include "debugger/app/qorqnt_host.h"
#include "debugger/app/qorqnt_windows.h"
#include "debugger/session/target_io.h"
#include "debugger/session/zem_app.h"
#include "debugger/command/console.h"
#include "debugger/target/sim/io_y.h"
#include "debugger/windows/code_pane.h"
#include "debugger/windows/cwatch_tree.h"
#include "testing/gui/in_process_toolkit.h"
#include "testing/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The console's text, kept here instead of on standard output (which the
// benchmark's report uses).
class CapturedConsole : public IConsoleTarget {
 public:
  void AppendText(const std::string& text) override {
    m_text += text;
    if (m_text.size() > 1 << 20) m_text.erase(0, m_text.size() - (1 << 19));
  }
  void SetCommandLineText(const std::string&) override {}
  bool Has(const std::string& text) const { return m_text.find(text) != std::string::npos; }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

// Paints seen on the windows of the main frame since the last Mark: the end
// of each turn of the loop in which a window painted (taken after the turn,
// so its drawing is done), with the main thread's processor time then.
struct PaintWatch {
  struct Paint {
    Clock::time_point at;
    double cpu;
  };
  long paints = 0;
  std::set<wxWindow*> pending;  // painted in this turn of the loop
  std::map<wxWindow*, std::vector<Paint>> seen;
  std::set<wxWindow*> bound;
  Clock::time_point lastTurnEnd{};

  void BindAll() {
    bound.clear();
    for (wxWindow* top : wxTopLevelWindows) Bind(top);
  }
  void Bind(wxWindow* window) {
    if (bound.insert(window).second) {
      window->Bind(wxEVT_PAINT, [this, window](wxPaintEvent& event) {
        ++paints;
        pending.insert(window);
        event.Skip();
      });
    }
    for (wxWindow* child : window->GetChildren()) Bind(child);
  }
  void Mark() {
    pending.clear();
    seen.clear();
  }
  void TurnEnded() {
    lastTurnEnd = Clock::now();
    if (pending.empty()) return;
    const double cpu = ThreadCpuMs();
    for (wxWindow* w : pending) seen[w].push_back({lastTurnEnd, cpu});
    pending.clear();
  }
  // Each window's first paint in a turn that ended at `from` or later (a
  // window that repaints all the time counts once).
  std::vector<Paint> FirstPaints(Clock::time_point from) const {
    std::vector<Paint> first;
    for (const auto& [window, paints] : seen) {
      for (const Paint& p : paints) {
        if (p.at >= from) {
          first.push_back(p);
          break;
        }
      }
    }
    return first;
  }
  // The last of those, or `none`.
  Paint LastFirstPaint(Clock::time_point from, Paint none) const {
    for (const Paint& p : FirstPaints(from))
      if (p.at > none.at) none = p;
    return none;
  }
};

class Session {
 public:
  bool Start(std::string& error) {
    m_toolkit = std::make_unique<testing_gui::InProcessToolkit>(m_temp.Path(), "QorQnt");
    if (!m_toolkit->Ok()) return (error = m_toolkit->Error(), false);
    m_loop = std::make_unique<wxGUIEventLoop>();
    m_activator = std::make_unique<wxEventLoopActivator>(m_loop.get());
    std::filesystem::copy_file(QENTRA_SAMPLE_ZLD, m_temp.File("chips.zld"));
    std::filesystem::create_directories(m_temp.File("settings/QorQnt"));
    m_temp.Write("QTMZ71.INI", "[DIVAR_ZEM71]\r\nDRIVER=EMULATION\r\nZLD_FILE=" + m_temp.File("chips.zld") +
                                   "\r\nENV_PATH=" + m_temp.File("settings") + "\r\n");
    setenv("QTMZ71_INI_PATH", m_temp.File("QTMZ71.INI").c_str(), 1);
    m_host = std::make_unique<qorqnt::QorQntHost>(QENTRA_QORQNT_PROGRAM, std::vector<std::string>{});
    if (!m_host->Start()) return (error = "QorQnt did not start", false);
    TheConsole().m_pUserView = &m_console;
    // Commands wait until the start-up is over; the first is sent until it ran.
    Clock::time_point sent{};
    const bool started = PumpUntil(
        [&] {
          if (m_console.Has("(0777)h")) return true;
          if (Clock::now() - sent > std::chrono::milliseconds(300)) {
            App().ExecuteTypedCommand("? 777");
            sent = Clock::now();
          }
          return false;
        },
        std::chrono::seconds(60));
    if (!started) return (error = "the start-up did not end: " + m_console.Text(), false);
    return true;
  }
  ~Session() {
    if (m_host) {
      TheConsole().m_pUserView = nullptr;
      m_host->Debugger().CloseMainFrame(true);
      Pump(std::chrono::milliseconds(200));
      m_host->Shutdown();
      m_host.reset();
    }
    m_activator.reset();
    m_loop.reset();
  }

  // The toolkit's loop as the program runs it, for `time`.
  void Pump(Clock::duration time) { PumpUntil([] { return false; }, time); }
  // Runs the loop until `done` or `limit`; false at the limit.
  bool PumpUntil(const std::function<bool()>& done, Clock::duration limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (!done()) {
      const Clock::time_point now = Clock::now();
      if (now >= end) return false;
      DispatchOnce(std::min<Clock::duration>(end - now, std::chrono::milliseconds(1)));
    }
    return true;
  }
  // One turn of the loop; notes what it painted.
  void DispatchOnce(Clock::duration wait) {
    const long ms = std::max<long>(1, std::chrono::duration_cast<std::chrono::milliseconds>(wait).count());
    // One iteration of the toolkit's main loop, as the program's own loop
    // runs: the idle calls come from the toolkit's idle source, only while
    // they ask for more or after events, never from here.
    m_loop->DispatchTimeout(static_cast<unsigned long>(ms));
    m_paints.TurnEnded();
  }

  // Command lines as a batch file, until its closing marker is on the
  // console.
  bool Run(const std::string& lines) {
    const std::string marker = "(" + std::to_string(1000 + ++m_batches) + ")h";
    const std::string batch = m_temp.Write("b" + std::to_string(m_batches) + ".cmd",
                                           lines + "? " + std::to_string(1000 + m_batches) + "\n");
    App().ExecuteTypedCommand("EX \"" + batch + "\"");
    // The batch's lines run in the idle calls, which a typed line's key
    // events would have asked for.
    wxWakeUpIdle();
    if (PumpUntil([&] { return m_console.Has(marker); }, std::chrono::seconds(60))) return true;
    std::fprintf(stderr, "%s did not end:\n%s\n", lines.c_str(), m_console.Text().c_str());
    return false;
  }
  // Opens `kinds` side by side on a stopped target and lets them settle.
  bool OpenWindows(const std::vector<std::string>& kinds) {
    std::string lines = "WINDOW CLOSE ALL\n";
    for (const std::string& kind : kinds) lines += "WINDOW NEW " + kind + "\n";
    lines += "WINDOW TILE\n";
    if (!Run(lines)) return false;
    Pump(std::chrono::milliseconds(300));
    m_paints.BindAll();
    return true;
  }
  bool Stopped() { return App().m_pIo->ReadRunState().Stopped(); }
  // The simulator's clock cycles so far.
  uint64_t Cycles() {
    auto* sim = dynamic_cast<CIoY*>(App().m_pIo->Io());
    return sim != nullptr ? sim->WithSimLock([](CSimCore& s) { return *s.m_pClockCounter; }) : 0;
  }

  // The view models of the open windows.
  template <class View>
  std::vector<View*> Views() {
    std::vector<View*> views;
    std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
      if (auto* m = dynamic_cast<qorqnt::ModelWindow*>(w))
        if (auto* v = dynamic_cast<View*>(&m->View())) views.push_back(v);
      for (wxWindow* child : w->GetChildren()) walk(child);
    };
    for (wxWindow* top : wxTopLevelWindows) walk(top);
    return views;
  }
  // Gives the pane of the first window showing a `View` the focus.
  template <class View>
  bool FocusPane() {
    std::function<qorqnt::ModelWindow*(wxWindow*)> find = [&](wxWindow* w) -> qorqnt::ModelWindow* {
      if (auto* m = dynamic_cast<qorqnt::ModelWindow*>(w))
        if (dynamic_cast<View*>(&m->View()) != nullptr) return m;
      for (wxWindow* child : w->GetChildren())
        if (qorqnt::ModelWindow* m = find(child)) return m;
      return nullptr;
    };
    for (wxWindow* top : wxTopLevelWindows) {
      if (qorqnt::ModelWindow* m = find(top); m != nullptr && m->Canvas() != nullptr) {
        m->Canvas()->SetFocus();
        Pump(std::chrono::milliseconds(300));
        return true;
      }
    }
    return false;
  }
  void RefreshAll() {
    for (wxWindow* top : wxTopLevelWindows) top->Refresh();
  }

  CZemApp& App() { return *m_host->App(); }
  PaintWatch& Paints() { return m_paints; }
  const testing_support::TempFolder& Temp() const { return m_temp; }
  const CapturedConsole& Console() const { return m_console; }

 private:
  testing_support::TempFolder m_temp;
  std::unique_ptr<testing_gui::InProcessToolkit> m_toolkit;
  std::unique_ptr<wxGUIEventLoop> m_loop;
  std::unique_ptr<wxEventLoopActivator> m_activator;
  std::unique_ptr<qorqnt::QorQntHost> m_host;
  CapturedConsole m_console;
  PaintWatch m_paints;
  int m_batches = 0;
};

Session* g_session = nullptr;

// After the stop, paints are watched for this long; a window that repaints
// all the time counts with its first paint after the stop.
constexpr auto kWatchAfterStop = std::chrono::milliseconds(150);
// Steps come this far apart, about a held key's repeat.
constexpr auto kStepGap = std::chrono::milliseconds(40);

// Single steps with the open windows refreshing after each: the time until
// every window that painted after the stop was seen had painted once. The
// stop counts as seen at the end of the turn of the loop after which the
// target first reads as stopped, so paints made in that same turn count.
void StepAndRefresh(benchmark::State& state, Session& s) {
  double stepMs = 0, cpuMs = 0, worst = 0;
  size_t painted = 0;
  for (auto _ : state) {
    s.Pump(kStepGap);
    PaintWatch& paints = s.Paints();
    paints.Mark();
    const double cpu0 = ThreadCpuMs();
    const Clock::time_point t0 = Clock::now();
    s.App().ExecuteTypedCommand("T");
    Clock::time_point seenAt{}, deliveredAt{};
    double deliveredCpu = cpu0;
    const bool ended = s.PumpUntil(
        [&] {
          if (deliveredAt == Clock::time_point{}) {
            // The stop is seen and what it posted delivered.
            if (!s.Stopped()) return false;
            if (seenAt == Clock::time_point{}) seenAt = std::max(t0, paints.lastTurnEnd);
            if (s.App().PostedEventsPending()) return false;
            deliveredAt = Clock::now();
            deliveredCpu = ThreadCpuMs();
            return false;
          }
          return Clock::now() - deliveredAt >= kWatchAfterStop;
        },
        std::chrono::seconds(10));
    if (!ended) {
      const std::string& text = s.Console().Text();
      std::fprintf(stderr, "stopped %d\n%s\n", s.Stopped() ? 1 : 0,
                   text.substr(text.size() > 2000 ? text.size() - 2000 : 0).c_str());
      return state.SkipWithError("the step did not end");
    }
    const PaintWatch::Paint last = paints.LastFirstPaint(seenAt, {deliveredAt, deliveredCpu});
    const double ms = Ms(last.at - t0);
    state.SetIterationTime(ms / 1e3);
    worst = std::max(worst, ms);
    stepMs += Ms(deliveredAt - t0);
    cpuMs += last.cpu - cpu0;
    painted += paints.FirstPaints(seenAt).size();
  }
  const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.counters["step_ms"] = stepMs / n;
  state.counters["cpu_ms"] = cpuMs / n;
  state.counters["worst_ms"] = worst;
  state.counters["painted"] = static_cast<double>(painted) / n;
}

const std::vector<std::string> kDebugWindows = {"CODE", "BREAK", "REGISTER", "STACK", "TRACE"};

bool LoadSample(Session& s, const std::string& program) {
  return s.Run("WINDOW CLOSE ALL\nLOAD \"" + program + "\"\nSBP 8004\nG\nWAIT\nSBP CLEAR ALL\n");
}

void BM_StepAndRefresh(benchmark::State& state) {
  Session& s = *g_session;
  if (!LoadSample(s, QENTRA_COUNTER_ELF) || !s.Run("SBP 8016\nTRACE START\n") ||
      !s.OpenWindows(kDebugWindows))
    return state.SkipWithError("no session");
  // The user steps in CODE: its pane has the focus.
  if (!s.FocusPane<dbgwin::CViewCod>()) return state.SkipWithError("no CODE window");
  StepAndRefresh(state, s);
}
BENCHMARK(BM_StepAndRefresh)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MemoryWindowsStep(benchmark::State& state) {
  Session& s = *g_session;
  if (!LoadSample(s, QENTRA_TABLES_ELF) ||
      !s.Run("WINDOW CLOSE ALL\nWINDOW NEW WATCH\nWP level\nWP setup\nWP buffer\nWP state\nWP cursor\n") ||
      !s.OpenWindows({"RAM", "WATCH", "CWATCH"}))
    return state.SkipWithError("no session");
  const std::vector<dbgwin::CViewCwh*> cwatch = s.Views<dbgwin::CViewCwh>();
  if (cwatch.size() != 1) return state.SkipWithError("no C-watch window");
  dbgwin::CTreeWch& tree = cwatch[0]->Tree();
  if (tree.m_hStatic < 0) return state.SkipWithError("no static variables in the C-watch tree");
  tree.Expand(tree.m_hStatic, true);
  s.Pump(std::chrono::milliseconds(100));
  for (int unit : tree.Children(tree.m_hStatic)) {
    tree.Expand(unit, true);
    s.Pump(std::chrono::milliseconds(100));
    for (int variable : tree.Children(unit)) tree.Expand(variable, true);
  }
  s.RefreshAll();
  s.Pump(std::chrono::milliseconds(500));
  const size_t rows = tree.VisibleItems().size();
  if (rows < 200) {
    std::fprintf(stderr, "%zu rows in the C-watch tree\n", rows);
    return state.SkipWithError("fewer than 200 rows in the C-watch tree");
  }
  StepAndRefresh(state, s);
  state.counters["tree_rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_MemoryWindowsStep)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// Cycles per second over `wall` while the loop runs as the program's.
double RunRate(Session& s, std::chrono::milliseconds wall) {
  s.App().ExecuteTypedCommand("G");
  s.Pump(std::chrono::milliseconds(200));
  const uint64_t c0 = s.Cycles();
  const Clock::time_point t0 = Clock::now();
  s.Pump(wall);
  const uint64_t c1 = s.Cycles();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  s.App().ExecuteTypedCommand("STOP");
  s.PumpUntil([&] { return s.Stopped(); }, std::chrono::seconds(10));
  return static_cast<double>(c1 - c0) / seconds;
}

// Three turns of `rate`, each with no window open and then with the five
// windows; false when the windows did not open or close.
bool RatesInTurns(Session& s, const std::function<double(Session&)>& rate,
                  std::vector<double>& free, std::vector<double>& with) {
  for (int turn = 0; turn < 3; ++turn) {
    if (!s.Run("WINDOW CLOSE ALL\n")) return false;
    s.Pump(std::chrono::milliseconds(200));
    free.push_back(rate(s));
    if (!s.OpenWindows(kDebugWindows)) return false;
    with.push_back(rate(s));
  }
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_RunRateWithWindows(benchmark::State& state) {
  Session& s = *g_session;
  // The main oscillator chosen but stopped: the core runs unpaced.
  if (!LoadSample(s, QENTRA_COUNTER_ELF) || !s.Run("TRACE START\nE 7F0A 40 00\n"))
    return state.SkipWithError("no session");
  std::vector<double> free, with;
  auto rate = [](Session& s) { return RunRate(s, std::chrono::milliseconds(1500)); };
  for (auto _ : state)
    if (!RatesInTurns(s, rate, free, with)) return state.SkipWithError("no windows");
  state.counters["free_cycles_per_s"] = Median(free);
  state.counters["with_windows_cycles_per_s"] = Median(with);
  state.counters["ratio"] = Median(free) > 0 ? Median(with) / Median(free) : 0;
  double lowest = 1e9;
  for (size_t i = 0; i < free.size() && i < with.size(); ++i) lowest = std::min(lowest, with[i] / free[i]);
  state.counters["lowest_turn_ratio"] = lowest;
}
BENCHMARK(BM_RunRateWithWindows)->Iterations(1)->Unit(benchmark::kMillisecond);

// Instructions per second from G to the break, as a batch file's G and
// WAIT see them; 0 when the loop did not end at its break.
double LoopRate(Session& s) {
  const Clock::time_point t0 = Clock::now();
  if (!s.Run("R PC=8000\nG\nWAIT\n")) return 0;
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  auto* sim = dynamic_cast<CIoY*>(s.App().m_pIo->Io());
  const bool ended = sim != nullptr && sim->WithSimLock([](CSimCore& c) {
    return c.m_dwPC == bench_support::kUserLoopEnd && c.m_wCpuMode == 0;
  });
  return ended ? bench_support::kUserLoopInstructions / seconds : 0;
}

// The user's loop (bench/user_loop.h) run with G to its break: the rate the
// user gets, trace off (argument 0) and on (1), with no window open and with
// the five windows, in turns.
void BM_LoopToBreak(benchmark::State& state) {
  Session& s = *g_session;
  const bool trace = state.range(0) != 0;
  if (!LoadSample(s, QENTRA_COUNTER_ELF) || !s.Run(bench_support::kUserLoopLines) ||
      !s.Run(trace ? "TRACE START\n" : "TRACE STOP\n"))
    return state.SkipWithError("no session");
  std::vector<double> free, with;
  for (auto _ : state)
    if (!RatesInTurns(s, LoopRate, free, with)) return state.SkipWithError("no windows");
  if (std::count(free.begin(), free.end(), 0.0) + std::count(with.begin(), with.end(), 0.0) > 0)
    return state.SkipWithError("the loop did not end at its break");
  state.counters["free_instr_per_s"] = Median(free);
  state.counters["with_windows_instr_per_s"] = Median(with);
}
BENCHMARK(BM_LoopToBreak)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string error;
  {
    Session session;
    if (!session.Start(error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    g_session = &session;
    benchmark::RunSpecifiedBenchmarks();
    g_session = nullptr;
  }
  benchmark::Shutdown();
  return 0;
}
