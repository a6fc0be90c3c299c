// The external-program interface end to end on the headless host: the
// first kind's shared block and its polled commands, the second kind's
// block, events and commands, as outside programs see them through the
// named objects.
#include "debugger/session/ext_if.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "debugger/session/tests/ext_if_client.h"
#include "debugger/session/tests/headless_host.h"
#include "debugger/command/notify_codes.h"
#include "platform/shared_memory.h"
#include "platform/strformat.h"
#include "platform/tests/child_process.h"

namespace {

using ext_if_testing::ZpiClient;
using headless::HeadlessDebugger;

// The chip of the stand-in programs' chip block (as the simulator
// transcript uses it).
constexpr const char* kChipDescription =
    "A:TQ71F000\nC:TQ71F000/TQ71F001/\nD:400\nF:8000\nG:FFFF\nH:FFFFF\nJ:1\nM:40\nZ:\n";

std::string Field(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}
template <size_t N>
std::string Field(const char (&field)[N]) {
  return Field(field, N);
}

// A first-kind block name of this test alone: the real one is shared by
// every debugger of the user.
std::string TestBlockName() {
  return platform::StrPrintf("ExtIfTest%d-%s", static_cast<int>(::getpid()),
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// An outside program's view of a first-kind block.
struct StateBlockClient {
  explicit StateBlockClient(const std::string& name) {
    ok = memory.Open(name, sizeof(ExtIfStateBlock));
  }
  ExtIfStateBlock& Block() { return *static_cast<ExtIfStateBlock*>(memory.Data()); }
  platform::SharedMemory memory;
  bool ok = false;
};

class ExtIfTest : public ::testing::Test {
 protected:
  // Starts the debugger on the fake target; its interface is made as
  // start-up makes it, before the start-up script.
  void StartWith(int version) {
    ASSERT_TRUE(d.Start({}));
    InstallInterface(version);
  }
  void InstallInterface(int version) {
    d.app->m_pExtIf = CreateExtIf(version, *d.app);
    ASSERT_NE(d.app->m_pExtIf, nullptr);
  }
  CExtIf2& Ext2() { return static_cast<CExtIf2&>(*d.app->m_pExtIf); }
  // Idle passes until `done` or a generous limit.
  template <typename Done>
  bool IdleUntil(Done done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      d.app->OnIdle(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  HeadlessDebugger d;
};

TEST_F(ExtIfTest, OnlyTheTwoVersionsMakeAnInterface) {
  ASSERT_TRUE(d.Start({}));
  const std::string ownBlock =
      platform::StrPrintf(kZpiBlockNameFormat, static_cast<unsigned>(::getpid()));
  for (int version : {0, 0x101, 0x1FF, 0x300}) {
    EXPECT_EQ(CreateExtIf(version, *d.app), nullptr) << version;
    platform::SharedMemory probe;
    EXPECT_FALSE(probe.Open(ownBlock, sizeof(ZpiBlock))) << version;
  }
  std::unique_ptr<CExtIf> second = CreateExtIf(kZpiVersion2, *d.app);
  ASSERT_NE(dynamic_cast<CExtIf2*>(second.get()), nullptr);
  EXPECT_TRUE(static_cast<CExtIf2&>(*second).Created());
  {
    ZpiClient client(static_cast<uint32_t>(::getpid()));
    ASSERT_TRUE(client.Ok());
    EXPECT_EQ(client.Block().dwVersion, 0x200u);
    EXPECT_EQ(client.Block().bActive, 0u);
  }
  // Its objects go with it.
  second.reset();
  platform::SharedMemory probe;
  EXPECT_FALSE(probe.Open(ownBlock, sizeof(ZpiBlock)));
}

// An object of the user's that is open to others, in the way of an
// interface: the platform refuses to use it.
class ForeignObject {
 public:
  explicit ForeignObject(const std::string& name)
      : name_(platform::SharedMemory::FilePath(name)) {
    const int fd = ::open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    made_ = fd >= 0 && ::fchmod(fd, 0644) == 0 && ::ftruncate(fd, 4096) == 0;
    if (fd >= 0) ::close(fd);
  }
  ~ForeignObject() { ::unlink(name_.c_str()); }
  bool Made() const { return made_; }

 private:
  std::string name_;
  bool made_ = false;
};

TEST_F(ExtIfTest, AnInterfaceWhoseObjectsCannotBeMadeDoesNothing) {
  ASSERT_TRUE(d.Start({}));
  const uint32_t pid = static_cast<uint32_t>(::getpid());
  {
    ForeignObject taken(TestBlockName());
    ASSERT_TRUE(taken.Made());
    CExtIf1 first(*d.app, TestBlockName());
    EXPECT_FALSE(first.Created());
    EXPECT_EQ(first.Open(), 0);
    first.OnNotify(ZN_PROGRAM_LOADED);
    first.Poll();
  }
  // The last of the four events: everything made before it is let go again.
  ForeignObject taken(platform::StrPrintf(kZpiZdaiDoneFormat, pid));
  ASSERT_TRUE(taken.Made());
  d.app->m_pExtIf = CreateExtIf(kZpiVersion2, *d.app);
  EXPECT_FALSE(Ext2().Created());
  platform::SharedMemory probe;
  EXPECT_FALSE(probe.Open(platform::StrPrintf(kZpiBlockNameFormat, pid), sizeof(ZpiBlock)));
  d.RunStartupScript();
  EXPECT_FALSE(Ext2().Active());
  d.app->OnIdle(0);
  d.app->Notify(ZN_PROGRAM_LOADED, 0, true);
}

// ---- First kind

TEST_F(ExtIfTest, FirstKindWritesStatesOnEventsAndIsSharedByTwoDebuggers) {
  ASSERT_TRUE(d.Start({}));
  const std::string name = TestBlockName();
  d.app->m_pExtIf = std::make_unique<CExtIf1>(*d.app, name);
  CExtIf1& first = static_cast<CExtIf1&>(*d.app->m_pExtIf);
  ASSERT_TRUE(first.Created());
  StateBlockClient client(name);
  ASSERT_TRUE(client.ok);
  ExtIfStateBlock& block = client.Block();
  EXPECT_EQ(Field(block.szRunState), "INITIALIZING");

  struct Case {
    int runState;
    uint32_t traceState;
    int event;
    const char* runText;
    const char* traceText;
  };
  const Case cases[] = {
      {kRunBreak, 0, ZN_PROGRAM_LOADED, "BREAK", "TRC_STOP"},
      {kRunRun, 0, ZN_RUNNING, "RUN", "TRC_STOP"},
      {kRunHalt, 0, ZN_TARGET_STATE, "HALT", "TRC_STOP"},
      {kRunReset, 0, ZN_RESET, "RESET", "TRC_STOP"},
      {kRunHoldX, 0, ZN_STOPPED, "HOLDX", "TRC_STOP"},
      {9, 0, ZN_STOPPED, "????", "TRC_STOP"},
      {9, 1, ZN_TRACE_CHANGED, "????", "TRC_WAIT"},
      {9, 2, ZN_TRACE_STARTED, "????", "TRC_RUN"},
      {9, 3, ZN_TRACE_STARTED, "????", "????"},
      // An event that is not the interface's changes nothing.
      {kRunBreak, 0, ZN_MEMORY_CHANGED, "????", "????"},
  };
  for (const Case& c : cases) {
    d.host.target->state.run_state = c.runState;
    d.host.target->trace_state = c.traceState;
    d.app->Notify(c.event, 0, true);
    EXPECT_EQ(Field(block.szRunState), c.runText) << std::hex << c.event;
    EXPECT_EQ(Field(block.szTraceState), c.traceText) << std::hex << c.event;
  }

  // A second debugger opens the same block and starts it afresh.
  std::strcpy(block.szChip, "stale");
  CExtIf1 second(*d.app, name);
  ASSERT_TRUE(second.Created());
  EXPECT_EQ(Field(block.szRunState), "INITIALIZING");
  EXPECT_EQ(Field(block.szChip), "");
  d.host.target->state.run_state = kRunRun;
  first.OnNotify(ZN_RUNNING);
  EXPECT_EQ(Field(block.szRunState), "RUN");
  d.host.target->state.run_state = kRunBreak;
  second.OnNotify(ZN_STOPPED);
  EXPECT_EQ(Field(block.szRunState), "BREAK");
}

TEST_F(ExtIfTest, FirstKindRunsAPolledCommandAndClearsTheFlag) {
  ASSERT_TRUE(d.Start({}));
  const std::string name = TestBlockName();
  d.app->m_pExtIf = std::make_unique<CExtIf1>(*d.app, name);
  d.RunStartupScript();
  EXPECT_TRUE(static_cast<CExtIf1&>(*d.app->m_pExtIf).Active());
  StateBlockClient client(name);
  ASSERT_TRUE(client.ok);
  ExtIfStateBlock& block = client.Block();

  d.app->OnIdle(0);  // nothing asked: the area stays as it is
  EXPECT_EQ(Field(block.szCommand), "");

  std::strcpy(block.szCommand, "? 10");
  block.dwRequest = 1;
  d.app->OnIdle(0);
  EXPECT_EQ(block.dwRequest, 0u);
  EXPECT_EQ(Field(block.szCommand), "* Result : (0010)h    16\n");
  // Captured: nothing of it reached the console.
  EXPECT_EQ(d.Console().find("Result"), std::string::npos);
  EXPECT_EQ(CommandEnv().last_value, 0x10u);
}

TEST_F(ExtIfTest, FirstKindWritesTheProgramAndChipOfALoad) {
  HeadlessDebugger::Options options;
  options.zld = kChipDescription;
  d.UseSimulator();
  ASSERT_TRUE(d.Start(options));
  const std::string name = TestBlockName();
  d.app->m_pExtIf = std::make_unique<CExtIf1>(*d.app, name);
  d.RunStartupScript();
  StateBlockClient client(name);
  ASSERT_TRUE(client.ok);
  ExtIfStateBlock& block = client.Block();
  std::strcpy(block.szCommand, "LOAD \"" QENTRA_COUNTER_ELF "\"");
  block.dwRequest = 1;
  ASSERT_TRUE(IdleUntil([&] { return block.dwRequest == 0; }));
  std::string program = QENTRA_COUNTER_ELF;
  program.resize(program.size() - 4);  // without ".elf"
  EXPECT_EQ(Field(block.szProgram), program);
  EXPECT_EQ(Field(block.szChip), "TQ71F000");
  EXPECT_EQ(Field(block.szTraceState), "TRC_WAIT");
}

// ---- Second kind: commands

TEST_F(ExtIfTest, SecondKindRunsACommandAndReturnsOutputStatusAndValue) {
  StartWith(kZpiVersion2);
  d.RunStartupScript();
  ZpiClient client(static_cast<uint32_t>(::getpid()));
  ASSERT_TRUE(client.Ok());
  EXPECT_EQ(client.Block().bActive, 1u);

  struct Case {
    const char* line;
    std::string output;
    uint32_t status;
    uint32_t lastValue;
  };
  const Case cases[] = {
      {"? 10", "* Result : (0010)h    16\n", 0, 0x10},
      {"ECHO one`ECHO two", "* one\n* two\n", 0, 0x10},
      // The last value stays what it was; the status is the error's number.
      {"FAIL now", "<<", 21051, 0x10},
  };
  for (const Case& c : cases) {
    client.SendCommand(c.line);
    EXPECT_FALSE(client.WaitCommandDone(0));  // it runs in the idle pass
    d.app->OnIdle(0);
    ASSERT_TRUE(client.WaitCommandDone(0)) << c.line;
    if (c.status == 0) {
      EXPECT_EQ(client.Output(), c.output) << c.line;
    } else {
      EXPECT_EQ(client.Output().rfind(c.output, 0), 0u) << client.Output();
    }
    EXPECT_EQ(client.Block().dwStatus, c.status) << c.line;
    EXPECT_EQ(client.Block().dwLastValue, c.lastValue) << c.line;
  }
  EXPECT_EQ(d.Console().find("Result"), std::string::npos);
}

TEST_F(ExtIfTest, SecondKindKeepsCommandAndOutputInsideTheArea) {
  StartWith(kZpiVersion2);
  d.RunStartupScript();
  ZpiClient client(static_cast<uint32_t>(::getpid()));
  ASSERT_TRUE(client.Ok());
  char* area = client.Block().szCommand;

  // Output longer than the area is cut to 65,535 characters and terminated.
  std::string line = "? 1";
  for (int i = 0; i < 3000; ++i) line += "`? 1";
  client.SendCommand(line);
  d.app->OnIdle(0);
  ASSERT_TRUE(client.WaitCommandDone(0));
  EXPECT_EQ(client.Output().size(), kExtIfMaxOutput);
  EXPECT_EQ(area[kExtIfMaxOutput], '\0');
  EXPECT_EQ(client.Output().rfind("* Result : (0001)h     1\n* Result", 0), 0u);

  // A command line without its terminator is read up to the area's last
  // character, never past it.
  std::memset(area, 'E', kExtIfCommandArea);
  client.SignalCommand();
  d.app->OnIdle(0);
  ASSERT_TRUE(client.WaitCommandDone(0));
  EXPECT_LT(client.Output().size(), kExtIfCommandArea);
}

TEST_F(ExtIfTest, SecondKindAnswersACommandBeforeOpenWithTheNotActiveMessage) {
  const std::string message = "* ERROR : External Program Interface is not active.\n";
  StartWith(kZpiVersion2);
  ZpiClient client(static_cast<uint32_t>(::getpid()));
  ASSERT_TRUE(client.Ok());
  EXPECT_FALSE(Ext2().Active());

  // Polled before the start-up script opened it.
  client.SendCommand("? 10");
  d.app->m_pExtIf->Poll();
  ASSERT_TRUE(client.WaitCommandDone(0));
  EXPECT_EQ(client.Output(), message);
  EXPECT_NE(CommandEnv().last_value, 0x10u);

  // Sent while the script is busy: answered when the script opens the
  // interface, instead of being lost.
  client.SendCommand("? 20");
  d.RunStartupScript();
  ASSERT_TRUE(client.WaitCommandDone(0));
  EXPECT_EQ(client.Output(), message);
  EXPECT_TRUE(Ext2().Active());

  // Closed: every command gets the message again.
  d.app->m_pExtIf->Close();
  EXPECT_EQ(client.Block().bActive, 0u);
  EXPECT_TRUE(client.WaitCommandDone(0));  // Close wakes a waiting client
  client.SendCommand("? 30");
  d.app->OnIdle(0);
  ASSERT_TRUE(client.WaitCommandDone(0));
  EXPECT_EQ(client.Output(), message);
}

TEST_F(ExtIfTest, SecondKindServesAClientInAnotherProcess) {
  StartWith(kZpiVersion2);
  d.RunStartupScript();
  const uint32_t pid = static_cast<uint32_t>(::getpid());
  platform_testing::Child child([pid](int) {
    ZpiClient client(pid);
    if (!client.Ok()) return 2;
    client.SendCommand("? 20");
    if (!client.WaitCommandDone()) return 3;
    if (client.Output() != "* Result : (0020)h    32\n") return 4;
    return client.Block().dwLastValue == 0x20 && client.Block().dwStatus == 0 ? 0 : 5;
  });
  ASSERT_TRUE(IdleUntil([&] { return child.Exited(); }));
  EXPECT_EQ(child.Wait(), 0);
}

TEST_F(ExtIfTest, SecondKindWritesTheLoadedProgramAndTheStateCodes) {
  HeadlessDebugger::Options options;
  options.zld = kChipDescription;
  d.UseSimulator();
  ASSERT_TRUE(d.Start(options));
  InstallInterface(kZpiVersion2);
  d.RunStartupScript();
  ZpiClient client(static_cast<uint32_t>(::getpid()));
  ASSERT_TRUE(client.Ok());
  client.SendCommand("LOAD \"" QENTRA_COUNTER_ELF "\"");
  ASSERT_TRUE(IdleUntil([&] { return client.WaitCommandDone(0); }));
  EXPECT_EQ(client.Block().dwStatus, 0u) << client.Output();
  EXPECT_EQ(Field(client.Block().szChip), "TQ71F000");
  EXPECT_EQ(Field(client.Block().szProgram), "app_counter_elf");
  EXPECT_EQ(client.Block().nTraceState, 1);

  // Each idle pass keeps the run-state code current: the load's reset ends
  // at a run-state poll, and a Go runs.
  ASSERT_TRUE(IdleUntil([&] {
    d.app->m_pIo->UpdateRunState();
    return client.Block().nRunState == kRunBreak;
  }));
  client.SendCommand("G");
  ASSERT_TRUE(IdleUntil([&] { return client.WaitCommandDone(0); }));
  EXPECT_EQ(client.Block().dwStatus, 0u) << client.Output();
  d.app->OnIdle(0);
  EXPECT_EQ(client.Block().nRunState, kRunRun);
}

}  // namespace
