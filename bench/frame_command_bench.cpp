// Latency of a command line another program sends the debugger's main frame
// until it has run: found by window class, sent as a copy-data record over
// the user's desktop, taken by the frame and run by the next idle pass.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "debugger/session/frame/tests/frame_fixture.h"
#include "platform/desktop.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_CommandFromAnotherProgram(benchmark::State& state) {
  testing_support::TempFolder runtime;
  platform::Desktop desktop(runtime.Path());
  platform::PollLoop loop;
  frame_test::FrameRig rig;
  rig.desktop = &desktop;
  if (!rig.Start() || !rig.frame->CreateEndpoint(desktop, loop)) {
    state.SkipWithError("start-up failed");
    return;
  }
  rig.Idle();

  std::atomic<int> asked{0};
  std::atomic<bool> quit{false};
  std::atomic<int64_t> sentAt{0};
  std::thread peer([&] {
    platform::Desktop other(runtime.Path());
    const platform::WindowHandle frame = other.FindWindow(kDebuggerWindowClass);
    int done = 0;
    while (!quit) {
      if (asked.load() == done) {
        std::this_thread::yield();
        continue;
      }
      ++done;
      sentAt = Clock::now().time_since_epoch().count();
      other.SendCopyData(frame, 0, kCopyDataCommand, "WINDOW AUTOPOPUP TOGGLE", 5000);
    }
  });

  for (auto _ : state) {
    const int before = rig.d.app->m_bAutoPopup;
    ++asked;
    while (rig.d.app->m_bAutoPopup == before) {
      loop.RunOnce(1);
      rig.d.app->OnIdle(0);
    }
    const auto ran = Clock::now().time_since_epoch().count();
    state.SetIterationTime(
        std::chrono::duration<double>(Clock::duration(ran - sentAt.load())).count());
  }
  quit = true;
  peer.join();
}

}  // namespace

BENCHMARK(BM_CommandFromAnotherProgram)->UseManualTime()->Unit(benchmark::kMicrosecond);
