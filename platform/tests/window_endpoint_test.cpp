#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "platform/file.h"
#include "platform/peer_credentials.h"
#include "platform/strformat.h"
#include "platform/window_wire.h"
#include "platform/tests/child_process.h"
#include "testing/temp_folder.h"
#include "testing/test_user.h"

using namespace platform;
using platform_testing::Child;
using namespace std::chrono_literals;

namespace {

constexpr const char* kDebuggerClass = "KiwanVavZemDebuggerClass";

TEST(WindowEndpoint, PostedMessagesAndCopyDataArriveInOrderWithTheirBytes) {
  testing_support::TempFolder folder;
  Desktop desktop(folder.Path());
  PollLoop loop;
  std::vector<WindowMessage> got;
  auto endpoint = desktop.CreateEndpoint(kDebuggerClass, "ZEM Debugger", loop,
                                         [&](const WindowMessage& m) {
                                           got.push_back(m);
                                           return m.has_copy_data ? 1 : 0;
                                         });
  ASSERT_TRUE(endpoint);
  uint32_t cursor_line = desktop.RegisterWindowMessage("ScrivoCursorLine");
  ASSERT_GE(cursor_line, 0xC000u);

  const std::string command("@SOURCELINE \"main.c\" 12\0", 25);  // NUL counted in
  std::string big(1 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 256);

  Child sender([&](int) {
    Desktop other(folder.Path());
    WindowHandle to = other.FindWindow("kiwanvavzemdebuggerclass");
    if (to == 0) return 1;
    if (other.RegisterWindowMessage("SCRIVOCURSORLINE") != cursor_line) return 2;
    if (!other.PostMessage(to, cursor_line, 42, -7)) return 3;
    if (other.SendCopyData(to, 0x1234, 0, command, 10000) != 1) return 4;
    if (!other.PostMessage(to, kWmUser + 1, 1, 2)) return 5;
    if (other.SendCopyData(to, 0x1234, 2, big, 10000) != 1) return 6;
    if (!other.PostMessage(to, kWmClose, 0, 0)) return 7;
    return 0;
  });
  EXPECT_TRUE(loop.RunUntil([&] { return got.size() == 5; }, 20000));
  EXPECT_EQ(sender.Wait(), 0);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].message, cursor_line);
  EXPECT_EQ(got[0].wparam, 42u);
  EXPECT_EQ(got[0].lparam, -7);
  EXPECT_FALSE(got[0].sent);
  EXPECT_EQ(got[0].sender_pid, sender.Pid());
  EXPECT_EQ(got[1].message, kWmCopyData);
  EXPECT_TRUE(got[1].sent);
  EXPECT_EQ(got[1].wparam, 0x1234u);
  EXPECT_EQ(got[1].copy_kind, 0u);
  EXPECT_EQ(got[1].copy_data, command);
  EXPECT_EQ(got[2].message, kWmUser + 1);
  EXPECT_EQ(got[3].copy_kind, 2u);
  EXPECT_TRUE(got[3].copy_data == big);
  EXPECT_EQ(got[4].message, kWmClose);
}

TEST(WindowEndpoint, SendMessageReturnsTheReplyAndTimesOutOnASilentPeer) {
  testing_support::TempFolder folder;
  Child answering([&](int ready) {
    Desktop desktop(folder.Path());
    PollLoop loop;
    bool quit = false;
    auto endpoint = desktop.CreateEndpoint("Answering", "", loop, [&](const WindowMessage& m) {
      if (m.message == kWmClose) quit = true;
      return static_cast<int64_t>(m.wparam) * 2 + m.lparam;
    });
    if (!endpoint) return 1;
    Child::SignalReady(ready);
    return loop.RunUntil([&] { return quit; }, 20000) ? 0 : 2;
  });
  Child silent([&](int ready) {
    Desktop desktop(folder.Path());
    PollLoop loop;  // never run
    auto endpoint = desktop.CreateEndpoint("Silent", "", loop, [](const WindowMessage&) { return 5; });
    Child::SignalReady(ready);
    ::pause();
    return 0;
  });
  ASSERT_TRUE(answering.WaitReady());
  ASSERT_TRUE(silent.WaitReady());

  Desktop desktop(folder.Path());
  WindowHandle to = desktop.FindWindow("Answering");
  ASSERT_NE(to, 0u);
  EXPECT_EQ(desktop.SendMessage(to, kWmCommand, 21, 1, 5000), 43);
  EXPECT_EQ(desktop.SendMessage(to, kWmCommand, 1000, -3, 5000), 1997);

  std::string error;
  WindowHandle mute = desktop.FindWindow("Silent");
  ASSERT_NE(mute, 0u);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(desktop.SendMessage(mute, kWmCommand, 57603, 0, 200, &error), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_NE(error.find("did not answer"), std::string::npos) << error;
  // A window that answers is not held up by the one that did not.
  EXPECT_TRUE(desktop.PostMessage(to, kWmClose, 0, 0));
  EXPECT_EQ(answering.Wait(), 0);
  // Gone now: sending fails at once.
  EXPECT_EQ(desktop.SendMessage(to, kWmCommand, 1, 0, 5000, &error), std::nullopt);
}

TEST(WindowEndpoint, SendingToOwnWindowRunsTheHandlerAtOnce) {
  testing_support::TempFolder folder;
  Desktop desktop(folder.Path());
  PollLoop loop;  // not running: the send must not need it
  auto endpoint = desktop.CreateEndpoint("Own", "", loop, [](const WindowMessage& m) {
    return m.sent && m.sender_pid == ::getpid() ? static_cast<int64_t>(m.wparam) + 1 : -1;
  });
  ASSERT_TRUE(endpoint);
  EXPECT_EQ(desktop.SendMessage(endpoint->Handle(), kWmCommand, 41, 0, 1000), 42);
  // From another thread it goes through the socket and waits for the loop.
  std::optional<int64_t> from_thread;
  std::thread sender([&] {
    from_thread = desktop.SendMessage(endpoint->Handle(), kWmCommand, 9, 0, 10000);
  });
  EXPECT_TRUE(loop.RunUntil([&] { return from_thread.has_value(); }, 10000));
  sender.join();
  EXPECT_EQ(from_thread, 10);
}

TEST(WindowEndpoint, AnEndpointMayCloseItselfInItsHandler) {
  testing_support::TempFolder folder;
  Desktop desktop(folder.Path());
  PollLoop loop;
  std::unique_ptr<WindowEndpoint> endpoint;
  int handled = 0;
  endpoint = desktop.CreateEndpoint("Closing", "", loop, [&](const WindowMessage& m) {
    ++handled;
    if (m.message == kWmClose) endpoint.reset();
    return 0;
  });
  ASSERT_TRUE(endpoint);
  WindowHandle handle = endpoint->Handle();
  // Whether or not both records come in one read, the second is not handled.
  // The second post may itself fail when the window is already gone.
  Child sender([&](int) {
    Desktop other(folder.Path());
    if (!other.PostMessage(handle, kWmClose, 0, 0)) return 1;
    other.PostMessage(handle, kWmUser, 0, 0);
    return 0;
  });
  EXPECT_TRUE(loop.RunUntil([&] { return !endpoint; }, 10000));
  EXPECT_EQ(sender.Wait(), 0);
  loop.RunOnce(50);
  EXPECT_EQ(handled, 1);
  EXPECT_FALSE(desktop.IsWindow(handle));
}

TEST(WindowEndpoint, APeerThatDiesWhileHandlingASendEndsTheWaitAtOnce) {
  testing_support::TempFolder folder;
  Child crashing([&](int ready) -> int {
    Desktop desktop(folder.Path());
    PollLoop loop;
    auto endpoint = desktop.CreateEndpoint("Crashing", "", loop, [](const WindowMessage&) -> int64_t {
      ::_exit(3);
    });
    Child::SignalReady(ready);
    for (;;) loop.RunOnce(-1);
  });
  ASSERT_TRUE(crashing.WaitReady());
  Desktop desktop(folder.Path());
  std::string error;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(desktop.SendMessage(desktop.FindWindow("Crashing"), kWmCommand, 0, 0, 60000, &error),
            std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_NE(error.find("closed before it answered"), std::string::npos) << error;
  EXPECT_EQ(crashing.Wait(), 3);
}

TEST(WindowEndpoint, AKilledPeersEndpointIsGoneForFindWindow) {
  testing_support::TempFolder folder;
  Desktop desktop(folder.Path());
  PollLoop loop;
  std::vector<WindowMessage> got;
  auto endpoint = desktop.CreateEndpoint("Receiver", "", loop, [&](const WindowMessage& m) {
    got.push_back(m);
    return 0;
  });
  ASSERT_TRUE(endpoint);
  WindowHandle receiver = endpoint->Handle();

  Child editor([&](int ready) {
    Desktop other(folder.Path());
    PollLoop child_loop;
    auto own = other.CreateEndpoint("Scrivo", "main.c - Scrivo", child_loop,
                                    [](const WindowMessage&) { return 0; });
    // Leaves a connection open at the receiver, then waits to be killed.
    if (!own || !other.PostMessage(receiver, kWmUser, 1, 0)) return 1;
    Child::SignalReady(ready);
    ::pause();
    return 0;
  });
  ASSERT_TRUE(editor.WaitReady());
  ASSERT_TRUE(loop.RunUntil([&] { return got.size() == 1; }, 10000));
  EXPECT_EQ(endpoint->ConnectionCount(), 1u);
  WindowHandle scrivo = desktop.FindWindow("Scrivo", "MAIN.C - SCRIVO");
  ASSERT_NE(scrivo, 0u);
  EXPECT_EQ(desktop.GetWindowInfo(scrivo)->pid, editor.Pid());

  ::kill(editor.Pid(), SIGKILL);
  // Dead but not yet reaped (a zombie) already counts as gone.
  while (wire::ProcessStartTime(editor.Pid())) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(desktop.FindWindow("Scrivo"), 0u);
  EXPECT_FALSE(desktop.IsWindow(scrivo));
  EXPECT_FALSE(FileExists(wire::InfoPath(folder.Path(), scrivo)));
  EXPECT_FALSE(FileExists(wire::SocketPath(folder.Path(), scrivo)));
  EXPECT_EQ(editor.Wait(), 128 + SIGKILL);
  // The receiver drops the dead sender's connection.
  EXPECT_TRUE(loop.RunUntil([&] { return endpoint->ConnectionCount() == 0; }, 10000));
  std::string error;
  EXPECT_FALSE(desktop.PostMessage(scrivo, kWmClose, 0, 0, &error));
  EXPECT_NE(error.find("no window"), std::string::npos) << error;
}

TEST(WindowEndpoint, TitlesEnumerationAndHandlesInTheEnvironment) {
  testing_support::TempFolder folder;
  Desktop desktop(folder.Path());
  PollLoop loop;
  auto noop = [](const WindowMessage&) { return int64_t{0}; };
  auto ide = desktop.CreateEndpoint("KiwanVavZemIdeClass", "Ide", loop, noop);
  auto first = desktop.CreateEndpoint("Scrivo", "a.c - Scrivo", loop, noop);
  auto second = desktop.CreateEndpoint("Scrivo", "b.c - Scrivo", loop, noop);
  ASSERT_TRUE(ide && first && second);

  std::vector<WindowInfo> windows = desktop.EnumWindows();
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0].handle, second->Handle());  // newest first
  EXPECT_EQ(windows[2].handle, ide->Handle());
  EXPECT_EQ(windows[1].pid, ::getpid());
  EXPECT_EQ(desktop.FindWindow("scrivo"), second->Handle());
  EXPECT_EQ(desktop.FindWindow("Scrivo", "a.c - scrivo"), first->Handle());
  EXPECT_EQ(desktop.FindWindow("", "Ide"), ide->Handle());
  EXPECT_EQ(desktop.FindWindow("Scrivo", "c.c - Scrivo"), 0u);

  const std::string odd_title = "c.c\n100% - Scrivo\r";
  ASSERT_TRUE(first->SetTitle(odd_title));
  EXPECT_EQ(desktop.GetWindowInfo(first->Handle())->title, odd_title);
  EXPECT_EQ(desktop.FindWindow("Scrivo", "a.c - Scrivo"), 0u);

  // The IDE writes its handle into the environment; a child reads it back.
  std::string text = FormatWindowHandle(ide->Handle());
  EXPECT_EQ(text.size(), 8u);
  auto parsed = ParseWindowHandle(text);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(desktop.IsWindow(*parsed));

  WindowHandle closed = first->Handle();
  first.reset();
  EXPECT_FALSE(desktop.IsWindow(closed));
  EXPECT_FALSE(FileExists(wire::SocketPath(folder.Path(), closed)));
  EXPECT_EQ(desktop.EnumWindows().size(), 2u);
  std::string error;
  EXPECT_FALSE(desktop.CreateEndpoint("", "x", loop, noop, &error));
  EXPECT_FALSE(desktop.CreateEndpoint("X", std::string(5000, 't'), loop, noop, &error));
}

TEST(WindowHandle, ParsesOnlyNonZeroHexadecimal32BitValues) {
  struct Case {
    const char* text;
    std::optional<WindowHandle> want;
  } cases[] = {
      {"0012ABCD", 0x0012ABCD}, {"12abcd", 0x12ABCD},  {"0x1F", 0x1F},     {" FFFFFFFF ", 0xFFFFFFFF},
      {"", std::nullopt},       {"0", std::nullopt},   {"00000000", std::nullopt},
      {"1G", std::nullopt},     {"100000000", std::nullopt}, {"-1", std::nullopt}, {"0x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseWindowHandle(c.text), c.want) << c.text;
  EXPECT_EQ(FormatWindowHandle(0xAB), "000000AB");
}

TEST(PeerCredentials, ARefusedCredentialIsReported) {
  PeerCredential same{1234, ::getuid(), ::getgid()};
  EXPECT_TRUE(AcceptPeer(same, ::getuid()));
  PeerCredential other{1234, ::getuid() + 1, ::getgid()};
  std::string error;
  EXPECT_FALSE(AcceptPeer(other, ::getuid(), &error));
  EXPECT_NE(error.find("another user"), std::string::npos);

  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  PeerCredential peer;
  EXPECT_TRUE(PeerIsSameUser(pair[0], &peer));
  EXPECT_EQ(peer.pid, ::getpid());
  ::close(pair[0]);
  ::close(pair[1]);
}

// Connects to an endpoint's socket directly and writes `bytes`; returns what
// the endpoint did: 0 for closing the connection, 1 for a reply.
int RawExchange(const std::string& socket_path, const std::string& bytes) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 10;
  if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
    ::close(fd);
    return 0;  // refused while writing
  }
  char c;
  ssize_t n = ::recv(fd, &c, 1, 0);
  ::close(fd);
  return n > 0 ? 1 : 0;
}

WindowMessage SentCommand() {
  WindowMessage m;
  m.message = kWmCommand;
  return m;
}

// An endpoint that counts what it handles, for tests that talk to its
// socket directly.
struct CountingTarget {
  testing_support::TempFolder folder;
  Desktop desktop{folder.Path()};
  PollLoop loop;
  int handled = 0;
  std::unique_ptr<WindowEndpoint> endpoint = desktop.CreateEndpoint(
      "Target", "", loop, [this](const WindowMessage&) { return ++handled; });
  std::string SocketPath() const { return wire::SocketPath(folder.Path(), endpoint->Handle()); }
};

TEST(WindowEndpoint, RefusesAConnectionOfAnotherUser) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  CountingTarget target;
  testing_support::TempFolder& folder = target.folder;
  PollLoop& loop = target.loop;
  int& handled = target.handled;
  std::unique_ptr<WindowEndpoint>& endpoint = target.endpoint;
  ASSERT_TRUE(endpoint);
  std::string socket_path = target.SocketPath();
  // Open the way on purpose so that only the credential check stands.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(socket_path.c_str(), 0666), 0);
  std::string send = wire::EncodeMessage(wire::RecordType::kSend, 1, SentCommand());

  Child stranger([&](int) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 20;
    return RawExchange(socket_path, send);
  });
  EXPECT_TRUE(loop.RunUntil([&] { return stranger.Exited(); }, 10000));
  EXPECT_EQ(stranger.Wait(), 0);
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(endpoint->ConnectionCount(), 0u);

  // The same bytes from this user are served.
  Child friendly([&](int) { return RawExchange(socket_path, send); });
  EXPECT_TRUE(loop.RunUntil([&] { return friendly.Exited(); }, 10000));
  EXPECT_EQ(friendly.Wait(), 1);
  EXPECT_EQ(handled, 1);
}

TEST(WindowEndpoint, ABadRecordDropsOnlyItsSender) {
  CountingTarget target;
  testing_support::TempFolder& folder = target.folder;
  PollLoop& loop = target.loop;
  int& handled = target.handled;
  std::unique_ptr<WindowEndpoint>& endpoint = target.endpoint;
  ASSERT_TRUE(endpoint);
  std::string socket_path = target.SocketPath();
  std::string huge = wire::EncodeMessage(wire::RecordType::kPost, 1, SentCommand());
  uint32_t too_long = wire::kMaxBodyBytes + 1;
  std::memcpy(huge.data() + 8, &too_long, 4);
  Child bad([&](int) { return RawExchange(socket_path, huge); });
  EXPECT_TRUE(loop.RunUntil([&] { return bad.Exited(); }, 10000));
  EXPECT_EQ(bad.Wait(), 0);
  EXPECT_EQ(handled, 0);

  Child good([&](int) {
    Desktop other(folder.Path());
    return other.PostMessage(endpoint->Handle(), kWmUser, 0, 0) ? 0 : 1;
  });
  EXPECT_TRUE(loop.RunUntil([&] { return handled == 1; }, 10000));
  EXPECT_EQ(good.Wait(), 0);
}

// After senders that misbehaved: another program's message is handled.
void ExpectAnotherSenderServed(CountingTarget& target) {
  Child good([&](int) {
    Desktop other(target.folder.Path());
    return other.PostMessage(target.endpoint->Handle(), kWmUser, 0, 0) ? 0 : 1;
  });
  EXPECT_TRUE(target.loop.RunUntil([&] { return target.handled == 1; }, 30000));
  EXPECT_EQ(good.Wait(), 0);
}

// A raw connection to the endpoint's socket; -1 when it cannot be made.
constexpr int64_t kAnHourMs = 3600000;

int ConnectTo(const std::string& socket_path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  ::close(fd);
  return -1;
}

// Senders that connect and stay silent: no more than the bound are served;
// each one beyond it takes the place of the connection idle longest, so
// here the first ones are closed, in the order they came. Connections that
// all hold a part of a record are not idle: one beyond them is closed at
// once. Once they have gone the endpoint serves again.
TEST(WindowEndpoint, ConnectionsBeyondTheBoundTakeThePlaceOfTheOldestIdleOnes) {
  constexpr size_t kBound = WindowEndpoint::kMaxConnections, kMore = 16;
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "every connection holds a part of a record" : "idle connections");
    CountingTarget target;
    ASSERT_TRUE(target.endpoint);
    // However slowly the senders come, their records never count as stalled.
    target.endpoint->SetStalledRecordAge(kAnHourMs);
    const std::string socket_path = target.SocketPath();
    const std::string part = wire::EncodeMessage(wire::RecordType::kPost, 1, SentCommand()).substr(0, 4);
    Child senders([&](int) {
      std::vector<int> fds;
      for (size_t i = 0; i < kBound + kMore; ++i) {
        const int fd = ConnectTo(socket_path);
        if (fd < 0) return 1;
        if (busy && i < kBound && ::send(fd, part.data(), part.size(), MSG_NOSIGNAL) != 4) return 4;
        fds.push_back(fd);
      }
      // Closed by the endpoint: the first ones when they were idle, the
      // ones beyond the bound when every other was busy.
      const size_t closed_from = busy ? kBound : 0;
      const timeval limit{60, 0};
      for (size_t i = closed_from; i < closed_from + kMore; ++i) {
        ::setsockopt(fds[i], SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char c;
        if (::recv(fds[i], &c, 1, 0) != 0) return 2;
      }
      for (size_t i = 0; i < fds.size(); ++i) {
        if (i >= closed_from && i < closed_from + kMore) continue;
        char c;
        if (::recv(fds[i], &c, 1, MSG_DONTWAIT) != -1 || errno != EAGAIN) return 3;
      }
      return 0;
    });
    size_t most = 0;
    EXPECT_TRUE(target.loop.RunUntil(
        [&] {
          most = std::max(most, target.endpoint->ConnectionCount());
          return senders.Exited();
        },
        120000));
    EXPECT_EQ(senders.Wait(), 0);
    EXPECT_EQ(most, kBound);
    ExpectAnotherSenderServed(target);
  }
}

// A program's sender keeps its connection and may stay silent for long:
// when other programs fill the endpoint, its idle connection makes room,
// and its next messages connect again and arrive. Eight programs of eight
// connections each stay within the bound each peer has.
TEST(WindowEndpoint, ASenderWhoseIdleConnectionWasTakenConnectsAgain) {
  CountingTarget target;
  ASSERT_TRUE(target.endpoint);
  const std::string socket_path = target.SocketPath();
  const WindowHandle handle = target.endpoint->Handle();
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  Child sender([&](int ready) {
    ::close(go[1]);
    Desktop desktop(target.folder.Path());
    if (!desktop.PostMessage(handle, kWmUser, 0, 0)) return 1;
    Child::SignalReady(ready);
    char c;
    if (::read(go[0], &c, 1) != 1) return 2;
    std::string error;
    if (!desktop.PostMessage(handle, kWmUser, 0, 0, &error)) return 3;
    const auto answer = desktop.SendMessage(handle, kWmUser, 0, 0, 30000, &error);
    return answer == 67 ? 0 : 4;
  });
  ::close(go[0]);
  ASSERT_TRUE(target.loop.RunUntil([&] { return target.handled == 1; }, 30000));
  constexpr int kPrograms = 8, kEach = 8;
  static_assert(kPrograms * kEach == WindowEndpoint::kMaxConnections);
  const std::string post = wire::EncodeMessage(wire::RecordType::kPost, 1, SentCommand());
  std::vector<std::unique_ptr<Child>> programs;
  for (int p = 0; p < kPrograms; ++p) {
    programs.push_back(std::make_unique<Child>([&](int) {
      // A forked copy of the endpoint's side of the sender's connection
      // would keep that connection open when the endpoint closes it.
      for (int fd = 3; fd < 1024; ++fd) ::close(fd);
      std::vector<int> fds;
      for (int i = 0; i < kEach; ++i) {
        const int fd = ConnectTo(socket_path);
        if (fd >= 0) (void)!::send(fd, post.data(), post.size(), MSG_NOSIGNAL);
        fds.push_back(fd);
      }
      ::pause();  // held until the test ends
      return 0;
    }));
  }
  // Every one of them was taken and served, the sender's connection made
  // room for the last.
  EXPECT_TRUE(target.loop.RunUntil([&] { return target.handled == 1 + kPrograms * kEach; }, 60000))
      << target.handled;
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  ::close(go[1]);
  EXPECT_TRUE(target.loop.RunUntil([&] { return sender.Exited(); }, 60000));
  EXPECT_EQ(sender.Wait(), 0);
  EXPECT_EQ(target.handled, 3 + kPrograms * kEach);
}

// A pipe to a child and one back, for steps the test and the child take in
// turn while the endpoint's loop runs.
struct Turns {
  int to_child[2] = {-1, -1};
  int to_test[2] = {-1, -1};
  Turns() {
    if (::pipe(to_child) != 0 || ::pipe(to_test) != 0) ADD_FAILURE() << "pipe";
  }
  ~Turns() {
    for (int fd : {to_child[0], to_child[1], to_test[0], to_test[1]})
      if (fd >= 0) ::close(fd);
  }
  void Go() { (void)!::write(to_child[1], "g", 1); }
  bool ChildWaits() {  // in the child: false when the test went away
    char c;
    return ::read(to_child[0], &c, 1) == 1;
  }
  void Done() { (void)!::write(to_test[1], "d", 1); }
  bool ChildDone() {  // in the test, without waiting
    pollfd p{to_test[0], POLLIN, 0};
    char c;
    return ::poll(&p, 1, 0) == 1 && ::read(to_test[0], &c, 1) == 1;
  }
};

// Whether the endpoint closed `fd`, waiting up to a minute for it.
bool ClosedByEndpoint(int fd) {
  const timeval limit{60, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char c;
  return ::recv(fd, &c, 1, 0) == 0;
}

bool StillOpen(int fd) {
  char c;
  return ::recv(fd, &c, 1, MSG_DONTWAIT) == -1 && errno == EAGAIN;
}

// Senders of one user that each began a record and stopped fill the
// endpoint. While their records are young a newcomer is closed at once;
// once they count as stalled, a newcomer takes the place of one of them,
// of the peer over its bound (not of the peer within it, though its records
// are older), and is served.
TEST(WindowEndpoint, StalledRecordsMakeRoomAtTheLimitFromThePeerOverItsBound) {
  constexpr size_t kWithin = 8, kOver = WindowEndpoint::kMaxConnections - kWithin;
  CountingTarget target;
  ASSERT_TRUE(target.endpoint);
  target.endpoint->SetStalledRecordAge(kAnHourMs);
  const std::string socket_path = target.SocketPath();
  const std::string post = wire::EncodeMessage(wire::RecordType::kPost, 1, SentCommand());
  const std::string part = post.substr(0, 1);
  auto connect_parts = [&](size_t n, std::vector<int>& fds) {
    for (size_t i = 0; i < n; ++i) {
      const int fd = ConnectTo(socket_path);
      if (fd < 0 || ::send(fd, part.data(), 1, MSG_NOSIGNAL) != 1) return false;
      fds.push_back(fd);
    }
    return true;
  };
  // Both are started before any connection is taken, so that neither holds
  // a copy of the endpoint's side of the other's.
  Turns within_turns, over_turns;
  Child within([&](int) {
    std::vector<int> fds;
    if (!within_turns.ChildWaits() || !connect_parts(kWithin, fds)) return 1;
    within_turns.Done();
    if (!within_turns.ChildWaits()) return 2;
    for (int fd : fds)
      if (!StillOpen(fd)) return 3;
    return 0;
  });
  Child over([&](int) {
    std::vector<int> fds;
    if (!over_turns.ChildWaits() || !connect_parts(kOver, fds)) return 1;
    over_turns.Done();
    // Young records: the newcomer is closed as it comes.
    if (!over_turns.ChildWaits()) return 2;
    const int refused = ConnectTo(socket_path);
    if (refused < 0 || !ClosedByEndpoint(refused)) return 3;
    over_turns.Done();
    // Stalled ones: the newcomer is taken and served, one of ours went.
    if (!over_turns.ChildWaits()) return 4;
    const int taken = ConnectTo(socket_path);
    if (taken < 0) return 5;
    std::vector<pollfd> polls;
    for (int fd : fds) polls.push_back({fd, POLLIN, 0});
    if (::poll(polls.data(), polls.size(), 60000) <= 0) return 6;
    size_t closed = 0;
    for (int fd : fds) closed += StillOpen(fd) ? 0 : 1;
    if (closed != 1) return 7;
    if (::send(taken, post.data(), post.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(post.size())) return 8;
    over_turns.Done();
    return over_turns.ChildWaits() ? 0 : 9;
  });
  within_turns.Go();
  ASSERT_TRUE(target.loop.RunUntil(
      [&] { return within_turns.ChildDone() || within.Exited(); }, 60000));
  over_turns.Go();
  ASSERT_TRUE(target.loop.RunUntil([&] { return over_turns.ChildDone() || over.Exited(); }, 60000));
  EXPECT_TRUE(target.loop.RunUntil(
      [&] { return target.endpoint->ConnectionCount() == WindowEndpoint::kMaxConnections; }, 60000));
  over_turns.Go();
  ASSERT_TRUE(target.loop.RunUntil([&] { return over_turns.ChildDone() || over.Exited(); }, 120000));
  target.endpoint->SetStalledRecordAge(0);
  over_turns.Go();
  EXPECT_TRUE(target.loop.RunUntil([&] { return target.handled == 1 || over.Exited(); }, 120000));
  EXPECT_TRUE(target.loop.RunUntil([&] { return over_turns.ChildDone() || over.Exited(); }, 60000));
  EXPECT_EQ(target.handled, 1);
  EXPECT_EQ(target.endpoint->ConnectionCount(), WindowEndpoint::kMaxConnections);
  within_turns.Go();
  over_turns.Go();
  EXPECT_TRUE(target.loop.RunUntil([&] { return within.Exited() && over.Exited(); }, 60000));
  EXPECT_EQ(within.Wait(), 0);
  EXPECT_EQ(over.Wait(), 0);
}

// Senders that each leave the largest record one byte short: what they hold
// together is bounded, the oldest unfinished one dropped first, and the
// endpoint keeps serving.
TEST(WindowEndpoint, UnfinishedRecordsAreBoundedOldestDroppedFirst) {
  CountingTarget target;
  ASSERT_TRUE(target.endpoint);
  const std::string socket_path = target.SocketPath();
  constexpr int kSenders = 8, kKept = 4;
  std::string record = wire::EncodeMessage(wire::RecordType::kPost, 1, SentCommand());
  const uint32_t longest = wire::kMaxBodyBytes;
  std::memcpy(record.data() + 8, &longest, 4);
  record.resize(wire::kHeaderBytes + longest - 1, 'x');
  Child senders([&](int) {
    int fds[kSenders];
    for (int i = 0; i < kSenders; ++i) {
      fds[i] = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
      if (::connect(fds[i], reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 1;
      if (::send(fds[i], record.data(), record.size(), MSG_NOSIGNAL) !=
          static_cast<ssize_t>(record.size()))
        return 2;
    }
    // The first ones are closed by the endpoint, in the order they began.
    const timeval limit{60, 0};
    for (int i = 0; i < kSenders - kKept; ++i) {
      ::setsockopt(fds[i], SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      char c;
      if (::recv(fds[i], &c, 1, 0) != 0) return 10 + i;
    }
    for (int i = kSenders - kKept; i < kSenders; ++i) {
      char c;
      if (::recv(fds[i], &c, 1, MSG_DONTWAIT) != -1 || errno != EAGAIN) return 20 + i;
    }
    return 0;
  });
  EXPECT_TRUE(target.loop.RunUntil([&] { return senders.Exited(); }, 180000));
  EXPECT_EQ(senders.Wait(), 0) << "step " << senders.Wait() << " failed";
  ExpectAnotherSenderServed(target);
}

TEST(WindowWire, RecordsAreCutByTheirLengthsAndBounded) {
  WindowMessage m;
  m.message = kWmCopyData;
  m.wparam = 0xFFFFFFFFFFFFull;
  m.lparam = -1;
  m.has_copy_data = true;
  m.copy_kind = 1;
  m.copy_data = std::string("\0\1record", 8);
  std::string bytes = wire::EncodeMessage(wire::RecordType::kSend, 9, m) + wire::EncodeReply(10, -5);
  wire::RecordReader reader;
  wire::Record record;
  std::vector<wire::Record> records;
  for (char c : bytes) {  // a byte at a time, as a slow stream delivers it
    reader.Append(&c, 1);
    while (reader.Next(record, nullptr) == wire::RecordReader::Status::kRecord) records.push_back(record);
  }
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].seq, 9u);
  EXPECT_TRUE(records[0].message.sent);
  EXPECT_EQ(records[0].message.copy_data, m.copy_data);
  EXPECT_EQ(records[0].message.wparam, m.wparam);
  EXPECT_EQ(records[1].type, wire::RecordType::kReply);
  EXPECT_EQ(records[1].result, -5);

  auto header = [](uint32_t type, uint32_t length) {
    std::string h(12, '\0');
    std::memcpy(h.data(), &type, 4);
    std::memcpy(h.data() + 8, &length, 4);
    return h;
  };
  const std::string bad[] = {header(0, 32), header(4, 32), header(1, 31),
                             header(1, wire::kMaxBodyBytes + 1), header(3, 9)};
  for (const std::string& b : bad) {
    wire::RecordReader r;
    r.Append(b.data(), b.size());
    std::string error;
    EXPECT_EQ(r.Next(record, &error), wire::RecordReader::Status::kBad);
    EXPECT_FALSE(error.empty());
  }
}

// A program killed without closing its window leaves its entries; the next
// endpoint made in the folder removes them, with a lone socket nobody
// serves and a description's temporary file of a writer that has ended.
// A live endpoint's entries stay, and so do another user's, dead or not.
TEST(WindowEndpoint, ANewEndpointRemovesTheEntriesOfProgramsThatHaveGone) {
  testing_support::TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  testing_support::TempFolder folder;
  Desktop desktop(folder.Path());
  PollLoop loop;
  auto live = desktop.CreateEndpoint("Live", "", loop, nullptr);
  ASSERT_TRUE(live);
  Child killed([&](int ready) {
    PollLoop own;
    auto endpoint = Desktop(folder.Path()).CreateEndpoint("Killed", "", own, nullptr);
    if (!endpoint) return 1;
    Child::SignalReady(ready);
    ::pause();
    return 0;
  });
  ASSERT_TRUE(killed.WaitReady());
  ::kill(killed.Pid(), SIGKILL);
  killed.Wait();
  std::vector<std::string> dead;
  for (const auto& e : std::filesystem::directory_iterator(folder.Path())) {
    const std::string name = e.path().filename();
    if (name.starts_with("wnd-") && name.find(StrPrintf("%08X", live->Handle())) == std::string::npos)
      dead.push_back(e.path());
  }
  ASSERT_EQ(dead.size(), 2u) << "the killed program's description and socket";
  // A socket that lost its description, made long enough ago, that nobody
  // serves; a temporary file of a writer that has ended.
  const std::string lone = folder.File("wnd-0000ABCD.sock");
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, lone.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    const timespec long_ago[2] = {{1, 0}, {1, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lone.c_str(), long_ago, AT_SYMLINK_NOFOLLOW), 0);
  }
  dead.push_back(lone);
  dead.push_back(folder.Write(StrPrintf("wnd-0000ABCE.tmp-%d-0", static_cast<int>(killed.Pid())), "x"));
  // Another user's description of the same dead program, and its socket.
  wire::EndpointInfo info;
  info.window = {0, "Theirs", "", killed.Pid(), 1};
  const std::string theirs = folder.Write("wnd-0000ABCF", wire::EncodeInfo(info));
  const std::string their_socket = folder.Write("wnd-0000ABCF.sock", "");
  for (const std::string& path : {theirs, their_socket})
    ASSERT_EQ(::chown(path.c_str(), other.Uid(), other.Gid()), 0);

  auto next = desktop.CreateEndpoint("Next", "", loop, nullptr);
  ASSERT_TRUE(next);
  for (const std::string& path : dead) EXPECT_FALSE(FileExists(path)) << path;
  for (const std::string& path : {theirs, their_socket}) EXPECT_TRUE(FileExists(path)) << path;
  for (WindowHandle h : {live->Handle(), next->Handle()}) {
    EXPECT_TRUE(FileExists(wire::InfoPath(folder.Path(), h)));
    EXPECT_TRUE(FileExists(wire::SocketPath(folder.Path(), h)));
  }
  EXPECT_EQ(desktop.FindWindow("Live"), live->Handle());
}

TEST(WindowWire, DescriptionsOfDeadOrReusedProcessesAreStale) {
  testing_support::TempFolder folder;
  Desktop desktop(folder.Path());
  wire::EndpointInfo info;
  info.window = {0, "Old", "t", ::getpid(), 1};
  info.start_time = *wire::ProcessStartTime(::getpid()) + 1;  // the pid's earlier owner
  folder.Write("wnd-0000ABCD", wire::EncodeInfo(info));
  folder.Write("wnd-0000ABCD.sock", "");
  info.start_time -= 1;
  folder.Write("wnd-0000ABCE", wire::EncodeInfo(info).substr(0, 20));  // cut short
  folder.Write("wnd-0000abcf", wire::EncodeInfo(info));                // not one of ours
  EXPECT_EQ(desktop.FindWindow("Old"), 0u);
  EXPECT_FALSE(FileExists(folder.File("wnd-0000ABCD")));
  EXPECT_FALSE(FileExists(folder.File("wnd-0000ABCD.sock")));
  EXPECT_TRUE(FileExists(folder.File("wnd-0000ABCE")));  // unreadable, left alone

  auto parsed = wire::ParseInfo(wire::EncodeInfo(info));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->window.window_class, "Old");
  EXPECT_EQ(parsed->start_time, info.start_time);
  EXPECT_FALSE(wire::ParseInfo("pid 1\nstart 2\ncreated 3\nclass %4\ntitle x\n"));
  EXPECT_FALSE(wire::ParseInfo(wire::EncodeInfo(info) + "title again\n"));  // a field twice
  EXPECT_FALSE(wire::ParseInfo("title x\nclass y\n"));                     // fields missing
  EXPECT_TRUE(wire::ParseInfo(wire::EncodeInfo(info) + "later field\n"));
}

}  // namespace
