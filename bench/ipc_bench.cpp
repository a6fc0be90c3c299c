// Latency of messages between two processes of the user: a posted message
// (measured as a post answered by a posted reply, so one way is about half)
// and a sent message with its reply.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/desktop.h"
#include "testing/temp_folder.h"

namespace {

using namespace platform;

constexpr uint32_t kEchoPost = kWmUser + 1;
constexpr uint32_t kEchoReply = kWmUser + 2;

// A peer process whose endpoint answers posts with posts and sends with
// their lParam + 1.
struct EchoPeer {
  // Declaration order matters: `desktop` is built from the folder's path, and `own` comes after
  // the desktop and loop it is created with, so it is destroyed before them.
  testing_support::TempFolder folder;
  Desktop desktop{folder.Path()};
  PollLoop loop;
  std::unique_ptr<WindowEndpoint> own;
  uint64_t replies = 0;
  WindowHandle echo = 0;
  pid_t pid = -1;

  EchoPeer() {
    int ready[2];
    if (::pipe(ready) != 0) std::abort();
    // The fork comes before the parent makes its own endpoint, so the child starts without one and
    // opens a second Desktop on the same folder.
    pid = ::fork();
    if (pid == 0) {
      Desktop peer_desktop(folder.Path());
      PollLoop peer_loop;
      auto endpoint = peer_desktop.CreateEndpoint(
          "BenchEcho", "", peer_loop, [&](const WindowMessage& m) -> int64_t {
            if (m.message == kEchoPost) peer_desktop.PostMessage(m.wparam, kEchoReply, 0, 0);
            return m.lparam + 1;
          });
      (void)!::write(ready[1], endpoint ? "y" : "n", 1);
      // The child never leaves the constructor; it serves messages until the destructor kills it.
      for (;;) peer_loop.RunOnce(-1);
    }
    char c = 0;
    // Blocks until the child reports that its endpoint exists, so the FindWindow below cannot run
    // too early.
    if (::read(ready[0], &c, 1) != 1 || c != 'y') std::abort();
    ::close(ready[0]);
    ::close(ready[1]);
    own = desktop.CreateEndpoint("BenchSender", "", loop, [this](const WindowMessage& m) {
      if (m.message == kEchoReply) ++replies;
      return int64_t{0};
    });
    echo = desktop.FindWindow("BenchEcho");
    if (!own || echo == 0) std::abort();
  }
  ~EchoPeer() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

// One child serves all three benchmarks: it is forked on the first call and killed when statics
// are destroyed at exit.
EchoPeer& Peer() {
  static EchoPeer peer;
  return peer;
}

void BM_PostedMessageRoundTrip(benchmark::State& state) {
  EchoPeer& peer = Peer();
  for (auto _ : state) {
    // One message is in flight at a time, so the count must rise by exactly one: from 41 replies,
    // wait for 42.
    uint64_t want = peer.replies + 1;
    peer.desktop.PostMessage(peer.echo, kEchoPost, peer.own->Handle(), 0);
    if (!peer.loop.RunUntil([&] { return peer.replies == want; }, 5000)) {
      state.SkipWithError("no reply");
      break;
    }
  }
}
BENCHMARK(BM_PostedMessageRoundTrip);

void BM_SendMessageRoundTrip(benchmark::State& state) {
  EchoPeer& peer = Peer();
  int64_t value = 0;
  for (auto _ : state) {
    // The value changes each pass, so a repeated old answer would show: 0 must give 1, then 1 must
    // give 2.
    auto result = peer.desktop.SendMessage(peer.echo, kWmCommand, 0, value, 5000);
    if (result != value + 1) {
      state.SkipWithError("bad reply");
      break;
    }
    ++value;
  }
}
BENCHMARK(BM_SendMessageRoundTrip);

void BM_SendCopyData(benchmark::State& state) {
  EchoPeer& peer = Peer();
  std::string bytes(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    benchmark::DoNotOptimize(peer.desktop.SendCopyData(peer.echo, peer.own->Handle(), 1, bytes, 5000));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SendCopyData)->Arg(64)->Arg(64 << 10);

}  // namespace
