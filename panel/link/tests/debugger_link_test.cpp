// The link to the debugger over the window endpoints: against the debugger's
// own main frame on the headless debugger, against a small peer that answers
// as the main frame does (to script records and timing), against a window of
// another user, and against a debugger process that ends mid-link.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

#include "debugger/session/frame/tests/frame_fixture.h"
#include "panel/link/debugger_link.h"
#include "panel/link/tests/panel_record.h"
#include "platform/event_loop.h"
#include "testing/temp_folder.h"

namespace {

using segmo::CDebuggerLink;

paneldb::CPanelDatabase SampleDatabase() {
  paneldb::CPanelDatabase db;
  paneldb::LoadZqdText(db,
                       "BEGIN_CHIP\nLCD_PANEL\nCHIP_LIST TQ71F001\nDIGIT 0 1 2 3\n"
                       "SEGMENT 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\nXRAM 0/1/8 4\n"
                       "DECLARE TQ71F000\nEND\n",
                       "TQ71F000.ZQD", [](const std::string&) {});
  return db;
}

std::string Record(const std::string& chip, int32_t state, const std::string& data) {
  return segmo_test::PanelRecord(chip, state, data);
}

// The emulator's side: its window on a loop of this thread and the link.
struct Emulator {
  explicit Emulator(const std::string& folder) : desktop(folder), link(desktop, db) {
    endpoint = desktop.CreateEndpoint(segmo::kSegmoWindowClass, "ZEM Panel Emulator", loop,
                                      [this](const platform::WindowMessage& m) { return link.OnWindowMessage(m); });
    if (endpoint) link.SetOwnWindow(endpoint->Handle());
  }
  // Ticks the 100 ms timer `ticks` times with an idle pass after each.
  void Tick(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) {
      link.OnTimer();
      link.OnIdle();
    }
  }
  paneldb::CPanelDatabase db = SampleDatabase();
  platform::Desktop desktop;
  platform::PollLoop loop;
  CDebuggerLink link;
  std::unique_ptr<platform::WindowEndpoint> endpoint;
};

// --- against the debugger's own main frame ---

TEST(DebuggerLink, TheDebuggersMainFrameAnswersWithTheDisplayMemory) {
  testing_support::TempFolder runtime;
  platform::Desktop desktop(runtime.Path());
  platform::PollLoop loop;
  frame_test::FrameRig rig;
  rig.desktop = &desktop;
  rig.d.UseSimulator();
  headless::HeadlessDebugger::Options options;
  std::ifstream zld(std::string(QENTRA_SAMPLE_ZLD));
  options.zld.assign(std::istreambuf_iterator<char>(zld), {});
  options.profile_file = rig.d.WriteEarlierSessionProfile();
  ASSERT_TRUE(rig.Start(options));
  rig.Idle();
  std::string error;
  ASSERT_TRUE(rig.frame->CreateEndpoint(desktop, loop, &error)) << error;

  Emulator e(runtime.Path());
  ASSERT_TRUE(e.endpoint);
  // Both windows are served by this thread: what each sends the other runs
  // at once, as between two programs' handlers.
  e.Tick();
  EXPECT_FALSE(e.link.Active());  // the answer comes from the debugger's idle pass
  rig.d.app->OnIdle(0);
  ASSERT_TRUE(e.link.Active());
  EXPECT_EQ(e.link.ReportedChipName(), "TQ71F000");
  EXPECT_EQ(e.link.ReportedChip(), e.db.FindChip("TQ71F000"));
  EXPECT_EQ(e.link.LinkPaneText(), "TQ71F000/BREAK");
  EXPECT_EQ(e.link.TakeNotice(), "Linked to the debugger.");

  // A byte of display memory written in the debugger comes with the next record.
  rig.Run("E 701 5A");
  e.Tick(5);  // Middle: four ticks after a record
  rig.d.app->OnIdle(0);
  EXPECT_EQ(e.link.Display().data[1], 0x5A);
  EXPECT_EQ(e.link.Display().data[8], 0x00);  // 700-707: eight bytes only
  EXPECT_TRUE(e.link.TakeRedraw());

  // The Debugger menu's commands reach the command line.
  EXPECT_TRUE(e.link.SendCommand("E 702 A5"));
  rig.Idle();
  e.Tick(5);
  rig.d.app->OnIdle(0);
  EXPECT_EQ(e.link.Display().data[2], 0xA5);

  // The frame closes its window: the next request finds no debugger.
  rig.frame->CloseEndpoint();
  e.Tick(5);
  EXPECT_FALSE(e.link.Active());
  EXPECT_EQ(e.link.LinkPaneText(), "Inactive");
  EXPECT_EQ(e.link.Display().data[1], 0);
  EXPECT_FALSE(e.link.SendCommand("+G NOMSG"));
}

// --- against a scripted peer ---

// Answers as the main frame does: a subscription with a 4-byte handle is
// taken, and the next Serve() sends the scripted record to the requester.
struct FakeDebugger {
  FakeDebugger(const std::string& folder, platform::EventLoop& loop) : desktop(folder) {
    endpoint = desktop.CreateEndpoint(segmo::kDebuggerWindowClass, "ZEM Debugger", loop,
                                      [this](const platform::WindowMessage& m) -> int64_t {
                                        if (!m.has_copy_data) return 0;
                                        if (m.copy_kind == 0) {
                                          commands.push_back(m.copy_data);
                                          return 1;
                                        }
                                        if (m.copy_data.size() != 4) return 0;
                                        kinds.push_back(m.copy_kind);
                                        if (m.copy_kind == 1) std::memcpy(&requester, m.copy_data.data(), 4);
                                        return 1;
                                      });
  }
  // The idle pass: answers a pending request 1.
  bool Serve() {
    if (requester == 0) return false;
    const platform::WindowHandle to = requester;
    requester = 0;
    return desktop.SendCopyData(to, endpoint->Handle(), 1, record, 5000).has_value();
  }
  platform::Desktop desktop;
  std::unique_ptr<platform::WindowEndpoint> endpoint;
  std::vector<uint64_t> kinds;
  std::vector<std::string> commands;
  platform::WindowHandle requester = 0;
  std::string record = Record("TQ71F000", 4, std::string(8, '\x11'));
};

class LinkPeer : public ::testing::Test {
 protected:
  testing_support::TempFolder runtime;
  Emulator e{runtime.Path()};
  FakeDebugger peer{runtime.Path(), e.loop};
};

// The idle pass relights the document from a changed record in emulation
// mode only, and a record that changes nothing refreshes nothing.
TEST_F(LinkPeer, TheIdlePassRelightsTheDocumentOnlyForAChange) {
  ASSERT_TRUE(peer.endpoint && e.endpoint);
  segmo::CSegmoDoc doc(e.db);
  ASSERT_TRUE(doc.NewPanelLayout(e.db.FindChip("TQ71F000")));
  // The hints of the refreshes that come from records.
  std::vector<int> refreshed;
  doc.on_refresh = [&](int hint) { refreshed.push_back(hint); };
  const auto pass = [&] {
    e.link.OnTimer();
    const bool relit = segmo::FollowDebugger(e.link, doc);
    EXPECT_TRUE(peer.Serve());
    return relit || segmo::FollowDebugger(e.link, doc);
  };
  // Bit 0 of byte 0: common 0, segment 0 of the sample chip, in RUN.
  peer.record = Record("TQ71F000", 1, std::string(1, '\x01') + std::string(7, '\0'));
  EXPECT_TRUE(pass());
  EXPECT_EQ(doc.lit[0][0], 1);
  EXPECT_EQ(refreshed, std::vector<int>{1});
  for (int i = 0; i < 5; ++i) e.link.OnTimer();
  EXPECT_FALSE(pass());
  EXPECT_EQ(refreshed, std::vector<int>{1});
  doc.SetMode(segmo::kPanelDefinition);
  refreshed.clear();
  peer.record = Record("TQ71F000", 1, std::string(8, '\0'));
  for (int i = 0; i < 5; ++i) e.link.OnTimer();
  EXPECT_FALSE(pass());
  EXPECT_TRUE(refreshed.empty());
  EXPECT_EQ(doc.lit[0][0], 1) << "not relit outside emulation";
}

TEST_F(LinkPeer, SubscribesWithRequestTwoThenOneAndTakesTheRecord) {
  ASSERT_TRUE(peer.endpoint && e.endpoint);
  e.Tick();
  EXPECT_EQ(peer.kinds, (std::vector<uint64_t>{2, 1}));
  ASSERT_TRUE(peer.Serve());
  EXPECT_EQ(e.link.LinkPaneText(), "TQ71F000/RESET");
  EXPECT_TRUE(e.link.DataValid());
  EXPECT_TRUE(e.link.TakeRedraw());
  // The same record again changes nothing to redraw.
  e.Tick(5);
  ASSERT_TRUE(peer.Serve());
  EXPECT_FALSE(e.link.TakeRedraw());
  // Another chip name only by case is the same chip.
  peer.record = Record("tq71f000", 4, std::string(8, '\x11'));
  e.Tick(5);
  ASSERT_TRUE(peer.Serve());
  EXPECT_FALSE(e.link.TakeRedraw());
  EXPECT_EQ(e.link.ReportedChipName(), "TQ71F000");
  // A chip of the chip list finds its entry; an unknown one none.
  peer.record = Record("TQ71F001", 1, "");
  e.Tick(5);
  ASSERT_TRUE(peer.Serve());
  EXPECT_EQ(e.link.ReportedChip(), e.db.FindChip("TQ71F000"));
  EXPECT_EQ(e.link.LinkPaneText(), "TQ71F001/RUN");
  peer.record = Record("TQ99", 9, "");
  e.Tick(5);
  ASSERT_TRUE(peer.Serve());
  EXPECT_EQ(e.link.ReportedChip(), nullptr);
  EXPECT_EQ(e.link.LinkPaneText(), "TQ99/");
}

TEST_F(LinkPeer, TheNextRequestFollowsTheUpdateRate) {
  struct Rate {
    int32_t rate;
    int ticks;  // ticks after a record until the next request
  } rates[] = {{segmo::kRateHi, 1}, {segmo::kRateMiddle, 5}, {segmo::kRateLow, 11}};
  for (const Rate& r : rates) {
    e.link.SetUpdateRate(r.rate);
    e.Tick(60);  // whatever was pending
    peer.Serve();
    peer.kinds.clear();
    int ticks = 0;
    while (peer.kinds.empty() && ticks < 100) {
      e.Tick();
      ++ticks;
    }
    EXPECT_EQ(ticks, r.ticks) << r.rate;
  }
  // Without an answer the request is repeated after 5 s.
  peer.kinds.clear();
  int ticks = 0;
  while (peer.kinds.empty() && ticks < 100) {
    e.Tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 51);
}

TEST_F(LinkPeer, RecordsThatAreNotTheSubscribedDebuggersAreRefused) {
  e.Tick();
  ASSERT_TRUE(peer.Serve());
  const long taken = e.link.RecordsTaken();
  auto send = [&](platform::Desktop& from, platform::WindowHandle claimed, uint64_t kind, const std::string& bytes) {
    return from.SendCopyData(e.endpoint->Handle(), claimed, kind, bytes, 5000);
  };
  const std::string lit = Record("TQ71F000", 1, std::string(8, '\xFF'));
  platform::Desktop stranger(runtime.Path());
  auto other = stranger.CreateEndpoint("Other", "", e.loop, [](const platform::WindowMessage&) { return 0; });
  EXPECT_TRUE(send(stranger, other->Handle(), 1, lit));       // another window
  EXPECT_TRUE(send(stranger, 0, 1, lit));                      // no window at all
  EXPECT_TRUE(send(peer.desktop, peer.endpoint->Handle(), 1, lit.substr(0, 27)));  // shorter than its header
  EXPECT_TRUE(send(peer.desktop, peer.endpoint->Handle(), 3, lit));               // another kind
  EXPECT_EQ(e.link.RecordsTaken(), taken);
  EXPECT_EQ(e.link.RecordsRefused(), 4);
  EXPECT_EQ(e.link.Display().data[0], 0x11);
  // A record longer than the data area is cut.
  EXPECT_TRUE(send(peer.desktop, peer.endpoint->Handle(), 1,
                   Record("TQ71F000", 1, std::string(segmo::kDisplayDataBytes + 100, '\x22'))));
  EXPECT_EQ(e.link.Display().data.size(), segmo::kDisplayDataBytes);
  EXPECT_EQ(e.link.Display().data.back(), 0x22);
}

TEST_F(LinkPeer, CommandsGoAsTextWithItsNul) {
  EXPECT_TRUE(e.link.SendCommand("+G NOMSG"));
  EXPECT_TRUE(e.link.SendCommand("@RESET"));
  EXPECT_EQ(peer.commands, (std::vector<std::string>{std::string("+G NOMSG\0", 9), std::string("@RESET\0", 7)}));
}

// --- other users and other processes ---

// A child process that serves a fake debugger until it is killed; it
// answers every request 1 with a record whose data count up.
pid_t StartDebuggerProcess(const std::string& folder, uid_t uid) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid != 0) {
    ::close(ready[1]);
    char c = 0;
    const bool ok = ::read(ready[0], &c, 1) == 1 && c == 'y';
    ::close(ready[0]);
    if (!ok && pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return -1;
    }
    return pid;
  }
  ::close(ready[0]);
  if (uid != ::getuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(2);
  platform::PollLoop loop;
  FakeDebugger peer(folder, loop);
  const char c = peer.endpoint ? 'y' : 'n';
  if (::write(ready[1], &c, 1) != 1) ::_exit(3);
  for (uint8_t n = 0;; ++n) {
    loop.RunOnce(50);
    peer.record = Record("TQ71F000", 1, std::string(8, static_cast<char>(n)));
    peer.Serve();
  }
}

TEST(DebuggerLinkProcess, ADebuggerThatEndsMidLinkIsNoticedWithoutAHang) {
  testing_support::TempFolder runtime;
  Emulator e(runtime.Path());
  const pid_t debugger = StartDebuggerProcess(runtime.Path(), ::getuid());
  ASSERT_GT(debugger, 0);
  // Requests go out from the idle pass; the records come to the loop.
  auto until = [&](const std::function<bool()>& done) {
    return e.loop.RunUntil([&] {
      e.Tick();
      return done();
    }, 20000);
  };
  ASSERT_TRUE(until([&] { return e.link.Active(); }));
  EXPECT_EQ(e.link.TakeNotice(), "Linked to the debugger.");
  ASSERT_EQ(::kill(debugger, SIGKILL), 0);
  ASSERT_EQ(::waitpid(debugger, nullptr, 0), debugger);
  // Its window is left behind as stale files; the next look-up drops it.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(until([&] { return !e.link.Active(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(e.link.TakeNotice(), "The debugger has ended; the panel is dark.");
  EXPECT_EQ(e.link.LinkPaneText(), "Inactive");
  EXPECT_FALSE(e.link.DataValid());
  EXPECT_FALSE(e.link.SendCommand("+G NOMSG"));
}

TEST(DebuggerLinkProcess, AnotherUsersDebuggerWindowIsNeitherFoundNorHeard) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  testing_support::TempFolder runtime;
  // Open the folder on purpose, so that only the checks of the link and the
  // endpoints stand between the two users.
  ASSERT_EQ(::chmod(runtime.Path().c_str(), 0777), 0);
  Emulator e(runtime.Path());
  ASSERT_TRUE(e.endpoint);
  const pid_t stranger = StartDebuggerProcess(runtime.Path(), 65534);
  ASSERT_GT(stranger, 0);
  // Its window is there, but not this user's: no subscription goes to it.
  EXPECT_FALSE(e.link.DebuggerPresent());
  e.loop.RunUntil([&] {
    e.Tick();
    return false;
  }, 1500);
  EXPECT_FALSE(e.link.Active());
  EXPECT_EQ(e.link.LinkPaneText(), "Inactive");
  // A record it sends straight to the emulator's window is refused by the endpoint.
  const pid_t sender = ::fork();
  if (sender == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    platform::Desktop d(runtime.Path());
    const auto r = d.SendCopyData(e.endpoint->Handle(), 0, 1, Record("TQ71F000", 1, "\xFF"), 2000);
    ::_exit(r ? 1 : 0);
  }
  e.loop.RunUntil([&] { return ::waitpid(sender, nullptr, WNOHANG) == sender; }, 10000);
  EXPECT_EQ(e.link.RecordsTaken() + e.link.RecordsRefused(), 0);
  ::kill(stranger, SIGKILL);
  ::waitpid(stranger, nullptr, 0);
}

}  // namespace
