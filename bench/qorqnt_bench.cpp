// The windowed debugger on a private Xvfb display: start-up until the first
// command from another program has run (the start-up script done and the
// idle loop quiet), the latency of a command sent from another process until
// its result is on the console, the CPU an idle QorQnt uses, how soon a
// key press stops a long dump, and the new-watch-point form opened on a
// program of 100,000 data symbols and sending all of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "debugger/session/frame/main_frame.h"
#include "debugger/core/settings/profile.h"
#include "platform/desktop.h"
#if QENTRA_SCREEN_DAMAGE
#include "testing/gui/screen_damage.h"
#endif
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

constexpr int kTimeoutMs = 30000;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// User plus system time of a process, in clock ticks.
long CpuTicks(pid_t pid) {
  std::istringstream stat(Slurp("/proc/" + std::to_string(pid) + "/stat"));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 1; i <= 15 && stat >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

struct Session {
  testing_support::TempFolder temp;
  std::unique_ptr<testing_gui::XvfbDisplay> ownDisplay;
  testing_gui::XvfbDisplay* display = nullptr;
  platform::Process qorqnt;
  std::unique_ptr<platform::Desktop> desktop;
  platform::WindowHandle window = 0;
  std::chrono::steady_clock::time_point windowAt;  // when its window was found

  // On `shared`, a display that served earlier sessions, as a user's has;
  // without it the session starts a display of its own.
  bool Start(testing_gui::XvfbDisplay* shared = nullptr) {
    temp.Write("chips.zld", Slurp(std::string(QENTRA_SAMPLE_ZLD)));
    // The chip's description names its boot program, which CPU loads at
    // start; without it the start shows a read error box instead.
    temp.Write("counter.elf", Slurp(std::string(QENTRA_COUNTER_ELF)));
    temp.Write("QTMZ71.INI", "[DIVAR_ZEM71]\r\nDRIVER=EMULATION\r\nZLD_FILE=" +
                                 temp.File("chips.zld") + "\r\nENV_PATH=" + temp.File("s") + "\r\n");
    if (shared == nullptr) {
      ownDisplay = std::make_unique<testing_gui::XvfbDisplay>(temp.Path());
      shared = ownDisplay.get();
    }
    display = shared;
    if (!display->Ok()) return false;
    desktop = std::make_unique<platform::Desktop>(display->EndpointFolder());
    return display->Start(qorqnt, {QENTRA_QORQNT_PROGRAM}, temp.Path(), temp.File("log"),
                          {"QTMZ71_INI_PATH=" + temp.File("QTMZ71.INI")});
  }
  // Sends `line` until its result shows (a text sent during start-up waits
  // for the idle loop, a newer one replaces it).
  bool RunUntilShown(const std::string& line, const std::string& result) {
    return testing_gui::WaitUntil(
        [&] {
          if (window == 0) {
            window = desktop->FindWindow("KiwanVavZemDebuggerClass");
            windowAt = std::chrono::steady_clock::now();
          }
          if (window == 0) return false;
          if (Slurp(temp.File("log")).find(result) != std::string::npos) return true;
          desktop->SendCopyData(window, 0, 0, line, 1000);
          return false;
        },
        kTimeoutMs);
  }
  ~Session() {
    if (qorqnt.Started()) {
      qorqnt.Terminate(15);
      qorqnt.Wait(5000);
    }
  }
};

// The command runs at the first idle pass after the start-up steps, so this
// is the time to the first quiet idle; window_ms is the part until the
// main frame's window was registered, cpu_ms the processor time QorQnt
// used until then (which a busy machine stretches less than the wall time).
// Each start has fresh settings; the display is one that already served a
// program, as a user's is (a display's first client pays for the server's
// own first work), unless the argument asks for a new display each time.
void BM_StartupToFirstCommand(benchmark::State& state) {
  const bool newDisplayEach = state.range(0) != 0;
  testing_support::TempFolder displayRoot;
  std::unique_ptr<testing_gui::XvfbDisplay> shared;
  if (!newDisplayEach) {
    shared = std::make_unique<testing_gui::XvfbDisplay>(displayRoot.Path());
    Session warmUp;
    if (!warmUp.Start(shared.get()) || !warmUp.RunUntilShown("? 1", "* Result : (0001)h")) {
      return state.SkipWithError("no warm-up start");
    }
  }
  double windowMs = 0;
  double cpuMs = 0;
  int runs = 0;
  for (auto _ : state) {
    Session s;
    if (!s.Start(shared.get())) return state.SkipWithError("no display");
    const auto t0 = std::chrono::steady_clock::now();
    if (!s.RunUntilShown("? 1", "* Result : (0001)h")) return state.SkipWithError("no result");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    windowMs += std::chrono::duration<double, std::milli>(s.windowAt - t0).count();
    cpuMs += 1000.0 * CpuTicks(s.qorqnt.Pid()) / ::sysconf(_SC_CLK_TCK);
    ++runs;
  }
  state.counters["window_ms"] = windowMs / std::max(runs, 1);
  state.counters["cpu_ms"] = cpuMs / std::max(runs, 1);
}
BENCHMARK(BM_StartupToFirstCommand)
    ->ArgName("new_display")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A stored layout of ten windows, one of them stored far larger than any
// screen (100,000 pixels each way), against none; each start on a display
// that already served a program. Goal: within 1.2 times the start without.
void WriteTenWindowLayout(const std::string& path) {
  CProfile profile;
  profile.Open(path, false, true);
  const char* kinds[] = {"TRACE", "CODE", "REGISTER", "RAM", "ROM", "PORT", "STACK", "BREAK", "WATCH", "USER"};
  int32_t count = 0;
  for (const char* kind : kinds) {
    WindowPlacement p;
    p.normal = count == 0 ? FrameRect{0, 0, 100000, 100000} : FrameRect{20 * count, 20 * count, 20 * count + 400, 20 * count + 300};
    const auto bytes = p.Encode();
    const std::string name(kind);
    profile.SetProfile("ChildWindowName" + std::to_string(count), name.c_str(), name.size() + 1);
    profile.SetProfile("ChildWindowPos" + std::to_string(count), bytes.data(), bytes.size());
    ++count;
  }
  profile.SetProfile(kKeyWindowCount, &count, sizeof count);
  profile.Close();
}

void BM_StartupWithALayout(benchmark::State& state) {
  const bool layout = state.range(0) != 0;
  testing_support::TempFolder displayRoot;
  auto shared = std::make_unique<testing_gui::XvfbDisplay>(displayRoot.Path());
  {
    Session warmUp;
    if (!warmUp.Start(shared.get()) || !warmUp.RunUntilShown("? 1", "* Result : (0001)h"))
      return state.SkipWithError("no warm-up start");
  }
  for (auto _ : state) {
    Session s;
    std::filesystem::create_directories(s.temp.File("s/QorQnt"));
    if (layout) WriteTenWindowLayout(s.temp.File("s/QorQnt/QorQnt.ZPF"));
    if (!s.Start(shared.get())) return state.SkipWithError("no display");
    const auto t0 = std::chrono::steady_clock::now();
    // With USER restored the console shows there: the result is waited
    // for in the log file the line opens.
    const std::string line = "LI \"" + s.temp.File("console.log") + "\"";
    if (!testing_gui::WaitUntil(
            [&] {
              if (s.window == 0) s.window = s.desktop->FindWindow("KiwanVavZemDebuggerClass");
              if (s.window == 0) return false;
              if (std::filesystem::exists(s.temp.File("console.log"))) return true;
              s.desktop->SendCopyData(s.window, 0, 0, line, 1000);
              return false;
            },
            kTimeoutMs))
      return state.SkipWithError("no result");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(BM_StartupWithALayout)
    ->ArgName("ten_windows")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_CommandLatency(benchmark::State& state) {
  Session s;
  if (!s.Start() || !s.RunUntilShown("? 1", "(0001)h")) return state.SkipWithError("no start");
  int n = 0x100;
  for (auto _ : state) {
    // Numbers in commands are hexadecimal.
    char line[16], text[16];
    std::snprintf(line, sizeof line, "? %X", ++n);
    std::snprintf(text, sizeof text, "(%04X)h", n);
    const auto t0 = std::chrono::steady_clock::now();
    s.desktop->SendCopyData(s.window, 0, 0, line, kTimeoutMs);
    // Polled finely: the result is written by the next idle pass.
    while (Slurp(s.temp.File("log")).find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(kTimeoutMs)) {
        return state.SkipWithError("no result");
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(BM_CommandLatency)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// Nothing pending, after the start-up has settled: the share of one core
// used, over windows long enough for the clock ticks /proc counts in. With
// the argument 1 a REGISTER window is open and its pane has the focus (a
// focused pane repaints in every idle call).
void BM_IdleCpu(benchmark::State& state) {
  Session s;
  if (!s.Start() || !s.RunUntilShown("? 1", "(0001)h")) return state.SkipWithError("no start");
  if (state.range(0) == 1) {
    // One command at a time: a newer one sent before it ran replaces it.
    s.desktop->SendCopyData(s.window, 0, 0, "WINDOW NEW REGISTER", 1000);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (!s.RunUntilShown("? 2", "(0002)h")) return state.SkipWithError("no REGISTER window");
    // The window opens at the top left of the window area; a click in its
    // pane gives the pane the focus.
    s.display->Click(140, 250);
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  constexpr int kWindowSeconds = 5;
  long used = 0;
  int windows = 0;
  for (auto _ : state) {
    const long before = CpuTicks(s.qorqnt.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(kWindowSeconds));
    used += CpuTicks(s.qorqnt.Pid()) - before;
    ++windows;
  }
  state.counters["idle_cpu_percent"] =
      100.0 * used / ::sysconf(_SC_CLK_TCK) / (kWindowSeconds * std::max(windows, 1));
}
BENCHMARK(BM_IdleCpu)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

// A key pressed during a long dump (D 0 1FFFFF, 131073 lines): the time from
// the press until the dump has stopped and printed its abort notice; the
// counter next_command_ms runs on until a command sent right after the
// press has printed its result, that is until the debugger takes input
// again.
void BM_AbortLatency(benchmark::State& state) {
  Session s;
  if (!s.Start() || !s.RunUntilShown("? 1", "(0001)h")) return state.SkipWithError("no start");
  // Keys go to the frame: without a window manager it takes the focus from us.
  if (!s.display->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger", "windowfocus", "--sync"})) {
    return state.SkipWithError("no focus");
  }
  // The console's text from `offset` on.
  auto since = [&](size_t offset) {
    std::ifstream in(s.temp.File("log"), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  auto waitFor = [&](size_t offset, const std::string& text) {
    const auto t0 = std::chrono::steady_clock::now();
    while (since(offset).find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(kTimeoutMs)) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  };
  double nextMs = 0;
  int runs = 0, n = 0x200;
  for (auto _ : state) {
    const size_t offset = Slurp(s.temp.File("log")).size();
    s.desktop->SendCopyData(s.window, 0, 0, "D 0 1FFFFF", kTimeoutMs);
    if (!waitFor(offset, "* 00000100 ")) return state.SkipWithError("no dump");
    const auto t0 = std::chrono::steady_clock::now();
    s.display->Xdotool({"key", "space"});
    char line[16], result[16];
    std::snprintf(line, sizeof line, "? %X", ++n);
    std::snprintf(result, sizeof result, "(%04X)h", n);
    s.desktop->SendCopyData(s.window, 0, 0, line, kTimeoutMs);
    if (!waitFor(offset, "* Command Aborted")) return state.SkipWithError("not aborted");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (since(offset).find("* 001FFFF0") != std::string::npos) return state.SkipWithError("the dump ran to its end");
    if (!waitFor(offset, result)) return state.SkipWithError("no next command");
    nextMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
  }
  state.counters["next_command_ms"] = nextMs / std::max(runs, 1);
}
BENCHMARK(BM_AbortLatency)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

#if QENTRA_SCREEN_DAMAGE
// The left end of the navy title bar that row `top` crosses in the middle
// column: the form's left edge.
int FormLeft(const testing_gui::Image& i, int top) {
  int left = 500;
  while (left > 0 && i.Near(left - 1, top + 1, testing_gui::Rgb{0, 0, 0x80}, 8)) --left;
  return left;
}

// The new-watch-point form on a program of 100,000 data symbols: from the
// command that opens it until the last paint the X server saw before the
// screen was quiet for 250 ms (the form with its fields and its list's
// first rows, checked on a grab afterwards). The form is closed between
// iterations. With the argument 0 the toolkit's animations are off: with
// them the last paints are the fields' focus transition (200 ms), which
// the form's own work does not change.
void BM_WatchFormOnManySymbols(benchmark::State& state) {
  Session s;
  if (state.range(0) == 0) {
    std::filesystem::create_directories(s.temp.File("config/gtk-3.0"));
    s.temp.Write("config/gtk-3.0/settings.ini", "[Settings]\ngtk-enable-animations=false\n");
  }
  if (!s.Start()) return state.SkipWithError("no display");
  s.temp.Write("symbols.elf", Slurp(std::string(QENTRA_MANY_SYMBOLS_ELF)));
  if (!s.RunUntilShown("? 1", "(0001)h")) return state.SkipWithError("no start");
  // One batch: a line sent while another waits replaces it.
  const std::string batch = s.temp.Write("load.cmd", "LOAD symbols.elf\nWINDOW NEW WATCH\nWINDOW TILE\n? 2\n");
  s.desktop->SendCopyData(s.window, 0, 0, "EX \"" + batch + "\"", kTimeoutMs);
  if (!testing_gui::WaitUntil([&] { return Slurp(s.temp.File("log")).find("(0002)h") != std::string::npos; }, kTimeoutMs))
    return state.SkipWithError("no program");
  testing_gui::ScreenDamage screen(s.display->Display());
  if (!screen.Ok()) return state.SkipWithError(screen.Error().c_str());
  // The form's title bar (navy) in the middle column and a dark pixel of a
  // list row below the field rows, in the form's left half.
  const auto formShown = [](const testing_gui::Image& i) {
    for (int y = 60; y < i.height - 60; ++y) {
      if (!i.Near(500, y, testing_gui::Rgb{0, 0, 0x80}, 8)) continue;
      const int left = FormLeft(i, y);
      for (int ly = y + 190; ly < std::min(y + 300, i.height); ++ly)
        for (int x = left + 5; x < left + 100; ++x)
          if (const testing_gui::Rgb c = i.At(x, ly); c.r < 90 && c.g < 90 && c.b < 90) return true;
      return false;
    }
    return false;
  };
  constexpr int kQuietMs = 250;
  for (auto _ : state) {
    screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
    const auto t0 = std::chrono::steady_clock::now();
    s.desktop->SendCopyData(s.window, 0, 0, "WINDOW NEW _WPS", kTimeoutMs);
    // A form that takes longer than the quiet time to come is waited for.
    std::vector<testing_gui::ScreenDamage::Report> seen;
    for (testing_gui::Image shown; seen.empty() || !(s.display->Grab(shown) && formShown(shown));) {
      if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(kTimeoutMs))
        return state.SkipWithError("no form");
      const auto more = screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
      seen.insert(seen.end(), more.begin(), more.end());
    }
    state.SetIterationTime(std::chrono::duration<double>(seen.back().at - t0).count());
    s.desktop->SendCopyData(s.window, 0, 0, "@CANCEL", kTimeoutMs);
    if (!s.display->WaitFor([&](const testing_gui::Image& i) { return !formShown(i); }, kTimeoutMs))
      return state.SkipWithError("the form stayed");
  }
}
BENCHMARK(BM_WatchFormOnManySymbols)->ArgName("animations")->Arg(0)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The form's OK with every one of the 100,000 symbols selected (the first
// row clicked, Shift+End): from the OK until the last paint the X server
// saw before the screen was quiet for 250 ms (the form gone and WATCH
// showing the 32 entries its table holds). Animations are off; WATCH is
// cleared between iterations. A send that takes more than five minutes is
// reported as an error. cpu_ms is QorQnt's processor time over the same
// span, the quiet time included.
void BM_WatchFormSendOfManySymbols(benchmark::State& state) {
  Session s;
  std::filesystem::create_directories(s.temp.File("config/gtk-3.0"));
  s.temp.Write("config/gtk-3.0/settings.ini", "[Settings]\ngtk-enable-animations=false\n");
  if (!s.Start()) return state.SkipWithError("no display");
  s.temp.Write("symbols.elf", Slurp(std::string(QENTRA_MANY_SYMBOLS_ELF)));
  if (!s.RunUntilShown("? 1", "(0001)h")) return state.SkipWithError("no start");
  const std::string batch = s.temp.Write("load.cmd", "LOAD symbols.elf\nWINDOW NEW WATCH\nWINDOW TILE\n? 2\n");
  s.desktop->SendCopyData(s.window, 0, 0, "EX \"" + batch + "\"", kTimeoutMs);
  if (!testing_gui::WaitUntil([&] { return Slurp(s.temp.File("log")).find("(0002)h") != std::string::npos; }, kTimeoutMs))
    return state.SkipWithError("no program");
  testing_gui::ScreenDamage screen(s.display->Display());
  if (!screen.Ok()) return state.SkipWithError(screen.Error().c_str());
  // The form's title bar (navy) in the middle column below WATCH's title
  // bar (navy again once the form is gone), or -1.
  const auto formTop = [](const testing_gui::Image& i) {
    for (int y = 100; y < i.height - 60; ++y)
      if (i.Near(500, y, testing_gui::Rgb{0, 0, 0x80}, 8) && i.Near(500, y + 5, testing_gui::Rgb{0, 0, 0x80}, 8)) return y;
    return -1;
  };
  // The first list row below the form's field rows: the first dark pixel
  // of its text, or -1.
  const auto firstRow = [](const testing_gui::Image& i, int top) {
    const int left = FormLeft(i, top);
    for (int y = top + 200; y < std::min(top + 320, i.height); ++y)
      for (int x = left + 5; x < left + 100; ++x)
        if (const testing_gui::Rgb c = i.At(x, y); c.r < 90 && c.g < 90 && c.b < 90) return y;
    return -1;
  };
  constexpr int kQuietMs = 250, kLimitMs = 300000;
  double cpuMs = 0;
  int marker = 1000;  // "? 1001" prints "(1001)h"
  for (auto _ : state) {
    s.desktop->SendCopyData(s.window, 0, 0, "WINDOW NEW _WPS", kTimeoutMs);
    int top = -1, row = -1;
    if (!s.display->WaitFor([&](const testing_gui::Image& i) { return (top = formTop(i)) > 0 && (row = firstRow(i, top)) > 0; },
                            kTimeoutMs))
      return state.SkipWithError("no form");
    testing_gui::Image form;
    if (!s.display->Grab(form)) return state.SkipWithError("no grab");
    const std::string x = std::to_string(FormLeft(form, top) + 50);
    if (!s.display->Xdotool({"mousemove", x, std::to_string(row + 4), "click", "1", "sleep", "0.3", "key", "shift+End"}))
      return state.SkipWithError("no xdotool");
    screen.CollectUntilQuiet(kQuietMs, kTimeoutMs);
    const long ticks = CpuTicks(s.qorqnt.Pid());
    const auto t0 = std::chrono::steady_clock::now();
    s.desktop->SendCopyData(s.window, 0, 0, "@OK", kTimeoutMs);
    std::vector<testing_gui::ScreenDamage::Report> seen;
    for (testing_gui::Image shown; seen.empty() || !(s.display->Grab(shown) && formTop(shown) < 0);) {
      if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(kLimitMs))
        return state.SkipWithError("the send took more than five minutes");
      const auto more = screen.CollectUntilQuiet(kQuietMs, kLimitMs);
      seen.insert(seen.end(), more.begin(), more.end());
    }
    state.SetIterationTime(std::chrono::duration<double>(seen.back().at - t0).count());
    cpuMs += 1000.0 * (CpuTicks(s.qorqnt.Pid()) - ticks) / ::sysconf(_SC_CLK_TCK);
    // WATCH emptied for the next send, and the line after it run.
    const std::string text = "(" + std::to_string(++marker) + ")h";
    if (!s.RunUntilShown("WP CLEAR ALL`? " + std::to_string(marker), text)) return state.SkipWithError("no clear");
  }
  // QorQnt's own processor time from the OK to the quiet screen (a busy
  // machine stretches it less than the wall time).
  state.counters["cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WatchFormSendOfManySymbols)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace
