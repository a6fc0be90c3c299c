// The ZDAI service of the second external-program interface: a client
// locks the target, reads and writes the word space through the back end's
// raw primitives and unlocks it, while the user-interface thread waits at
// its next target access. The back end is the simulator with its raw
// primitives recorded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "debugger/session/ext_if.h"
#include "debugger/session/tests/ext_if_client.h"
#include "debugger/session/tests/headless_host.h"
#include "debugger/target/sim/io_y.h"
#include "platform/debug_out.h"

namespace {

using ext_if_testing::kNoAnswer;
using ext_if_testing::ZpiClient;
using headless::HeadlessDebugger;
using Clock = std::chrono::steady_clock;

constexpr const char* kChipDescription =
    "A:TQ71F000\nC:TQ71F000/TQ71F001/\nD:400\nF:8000\nG:FFFF\nH:FFFFF\nJ:1\nM:40\nZ:\n";
constexpr uint8_t kFunction = 0x70;
constexpr uint16_t kUntouched = 0x5A5A;

struct Transfer {
  bool write;
  int function;
  int subAddress;
  int words;
  bool operator==(const Transfer&) const = default;
};

// The simulator with its raw word-space primitives recorded: a read gives
// 0xA000 + the word's index, a write keeps its words.
class RecordingSim : public CIoY {
 public:
  void IoReadRaw(uint16_t* buffer, int function, int subAddress, int words) override {
    Record({false, function, subAddress, words});
    for (int i = 0; i < words; ++i) buffer[i] = static_cast<uint16_t>(0xA000 + i);
  }
  void IoWriteRaw(const uint16_t* buffer, int function, int subAddress, int words) override {
    Record({true, function, subAddress, words});
    std::lock_guard<std::mutex> guard(mutex_);
    written_.assign(buffer, buffer + words);
  }
  uint16_t IoReadPort() override { return port.load(); }
  void SetCommError(bool on) {
    IoLockGuard guard(Lock);
    m_bCommError = on ? 1 : 0;
  }
  std::vector<Transfer> Transfers() {
    std::lock_guard<std::mutex> guard(mutex_);
    return transfers_;
  }
  std::vector<uint16_t> Written() {
    std::lock_guard<std::mutex> guard(mutex_);
    return written_;
  }
  void Forget() {
    std::lock_guard<std::mutex> guard(mutex_);
    transfers_.clear();
  }
  std::atomic<uint16_t> port{0};

 private:
  void Record(const Transfer& t) {
    std::lock_guard<std::mutex> guard(mutex_);
    transfers_.push_back(t);
  }
  std::mutex mutex_;
  std::vector<Transfer> transfers_;
  std::vector<uint16_t> written_;
};

class ZdaiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service thread traces too: collect under a lock of our own.
    platform::SetDebugOutputSink([this](const std::string& line) {
      std::lock_guard<std::mutex> guard(traceMutex_);
      traces_.push_back(line);
    });
    HeadlessDebugger::Options options;
    options.zld = kChipDescription;
    d.UseSimulator([] { return std::make_unique<RecordingSim>(); }, &made_);
    ASSERT_TRUE(d.Start(options));
    sim = static_cast<RecordingSim*>(made_);
    d.app->m_pExtIf = CreateExtIf(kZpiVersion2, *d.app);
    client = std::make_unique<ZpiClient>(static_cast<uint32_t>(::getpid()));
    ASSERT_TRUE(client->Ok());
  }
  void TearDown() override {
    client.reset();
    d.app.reset();
  }
  CExtIf2& Ext() { return static_cast<CExtIf2&>(*d.app->m_pExtIf); }
  bool Traced(const std::string& line) {
    std::lock_guard<std::mutex> guard(traceMutex_);
    return std::find(traces_.begin(), traces_.end(), line) != traces_.end();
  }
  // A target access of the user-interface thread, made on a thread of its
  // own so the test can watch it wait.
  std::future<void> UiAccess() {
    return std::async(std::launch::async, [this] { sim->GetRunState(); });
  }
  static bool Waits(std::future<void>& access, int ms) {
    return access.wait_for(std::chrono::milliseconds(ms)) == std::future_status::timeout;
  }
  static bool Ends(std::future<void>& access) {
    return access.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  }

  HeadlessDebugger d;
  RecordingSim* sim = nullptr;
  std::unique_ptr<ZpiClient> client;

 private:
  CIoY* made_ = nullptr;
  std::mutex traceMutex_;
  std::vector<std::string> traces_;
};

TEST_F(ZdaiTest, RequestsBeforeOpenAndAfterCloseAreNotServed) {
  EXPECT_EQ(client->Lock(5000), kZdaiNotOpen);
  EXPECT_EQ(client->Zdai(kZdaiGetState), kZdaiNotOpen);
  EXPECT_TRUE(Traced("ZDAI is requested, but not opened."));
  d.RunStartupScript();
  EXPECT_EQ(client->Zdai(kZdaiGetState), kZdaiOk);

  d.app->m_pExtIf->Close();
  // Close wakes a client that waits for an answer, with 0x201.
  EXPECT_TRUE(client->ZdaiDone(0));
  EXPECT_EQ(client->Block().zdai.dwResult, kZdaiNotOpen);
  EXPECT_EQ(client->Lock(5000), kZdaiNotOpen);
  // Nothing took the target's lock.
  EXPECT_TRUE(sim->Lock.TryLock());
  sim->Lock.Unlock();
}

TEST_F(ZdaiTest, RefusesWhatItCannotServe) {
  d.RunStartupScript();
  sim->Forget();
  EXPECT_EQ(client->Transfer(kZdaiRead, kFunction, 0, 4, false), kZdaiNotLocked);
  EXPECT_EQ(client->Transfer(kZdaiWrite, kFunction, 0, 4, false), kZdaiNotLocked);
  EXPECT_TRUE(sim->Transfers().empty());
  EXPECT_TRUE(Traced("ZDAI read, but not locked."));
  EXPECT_TRUE(Traced("ZDAI write, but not locked."));
  for (uint32_t code : {0x00u, 0x12u, 0x21u, 0x32u}) {
    EXPECT_EQ(client->Zdai(code), kZdaiInvalidRequest) << code;
  }
  EXPECT_TRUE(Traced("ZDAI Invalid request code(0x12)."));
}

TEST_F(ZdaiTest, GetStateReadsTheLiveRunState) {
  d.RunStartupScript();
  client->Block().zdai.nRunState = 99;
  EXPECT_EQ(client->Zdai(kZdaiGetState), kZdaiOk);
  EXPECT_EQ(client->Block().zdai.nRunState, static_cast<int32_t>(sim->GetRunState()));
}

TEST_F(ZdaiTest, ReadAndWriteStayInsideTheWordSpace) {
  d.RunStartupScript();
  ASSERT_EQ(client->Lock(30000), kZdaiOk);
  sim->Forget();
  uint16_t* words = client->Block().zdai.awData;
  std::fill(words, words + kZdaiWords, kUntouched);

  // 0x100 words from 0xFFF0 move only the 0x10 below 0x10000.
  ASSERT_EQ(client->Transfer(kZdaiRead, kFunction, 0xFFF0, 0x100, false), kZdaiOk);
  EXPECT_EQ(words[0], 0xA000);
  EXPECT_EQ(words[0xF], 0xA00F);
  EXPECT_EQ(words[0x10], kUntouched);
  // A count beyond the block's words is cut to them too.
  words[0] = 0x1234;
  words[1] = 0x5678;
  ASSERT_EQ(client->Transfer(kZdaiWrite, kFunction, 0, 0xFFFFFFFF, false), kZdaiOk);
  ASSERT_EQ(client->Transfer(kZdaiWrite, kFunction, 0x8000, 2, false), kZdaiOk);
  EXPECT_EQ(sim->Written(), (std::vector<uint16_t>{0x1234, 0x5678}));
  EXPECT_EQ(sim->Transfers(), (std::vector<Transfer>{{false, kFunction, 0xFFF0, 0x10},
                                                     {true, kFunction, 0, 0x10000},
                                                     {true, kFunction, 0x8000, 2}}));

  // The access-failure bit counts only when the client asks for the check;
  // a broken link wins over it.
  sim->port = 0x0002;
  EXPECT_EQ(client->Transfer(kZdaiRead, kFunction, 0, 1, false), kZdaiOk);
  EXPECT_EQ(client->Transfer(kZdaiRead, kFunction, 0, 1, true), kZdaiAccessFailed);
  EXPECT_EQ(client->Transfer(kZdaiWrite, kFunction, 0, 1, true), kZdaiAccessFailed);
  sim->port = 0x0001;
  EXPECT_EQ(client->Transfer(kZdaiRead, kFunction, 0, 1, true), kZdaiOk);
  EXPECT_EQ(client->Zdai(kZdaiUnLock), kZdaiOk);

  sim->SetCommError(true);
  ASSERT_EQ(client->Lock(30000), kZdaiOk);
  EXPECT_EQ(client->Transfer(kZdaiRead, kFunction, 0, 1, true), kZdaiCommError);
  EXPECT_EQ(client->Transfer(kZdaiWrite, kFunction, 0, 1, false), kZdaiCommError);
  EXPECT_EQ(client->Zdai(kZdaiUnLock), kZdaiOk);
  sim->SetCommError(false);
}

TEST_F(ZdaiTest, LockTimeoutsAreHeldToOneToThirtySeconds) {
  d.RunStartupScript();
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 1000},          {10, 1000},     {1000, 1000},
                                                 {5000, 5000},       {30000, 30000}, {60000, 30000},
                                                 {0xFFFFFFFF, 30000}};
  for (const auto& [asked, held] : cases) {
    ASSERT_EQ(client->Lock(asked), kZdaiOk);
    EXPECT_EQ(Ext().LockTimeoutMs(), held) << asked;
    ASSERT_EQ(client->Zdai(kZdaiUnLock), kZdaiOk);
  }
}

TEST_F(ZdaiTest, TheUserInterfaceWaitsWhileAClientHoldsTheLock) {
  d.RunStartupScript();
  // Freed by UnLock.
  ASSERT_EQ(client->Lock(30000), kZdaiOk);
  std::future<void> access = UiAccess();
  EXPECT_TRUE(Waits(access, 200));
  // A second Lock keeps the lock; other requests are served meanwhile.
  ASSERT_EQ(client->Lock(30000), kZdaiOk);
  EXPECT_EQ(client->Transfer(kZdaiRead, kFunction, 0, 1, false), kZdaiOk);
  EXPECT_TRUE(Waits(access, 50));
  ASSERT_EQ(client->Zdai(kZdaiUnLock), kZdaiOk);
  EXPECT_TRUE(Ends(access));

  // Freed by the timeout of a client that went quiet: 10 ms counts as one
  // second.
  ASSERT_EQ(client->Lock(10), kZdaiOk);
  const Clock::time_point locked = Clock::now();
  access = UiAccess();
  ASSERT_TRUE(Ends(access));
  EXPECT_GE(Clock::now() - locked, std::chrono::milliseconds(800));
  // A timeout answers nothing; the next Read finds the lock gone.
  EXPECT_FALSE(client->ZdaiDone(0));
  EXPECT_EQ(client->Transfer(kZdaiRead, kFunction, 0, 1, false), kZdaiNotLocked);
  EXPECT_TRUE(Traced("ZDAI Lock Timeout."));
}

TEST_F(ZdaiTest, ExitEndsTheServiceWhileAClientHoldsTheLock) {
  d.RunStartupScript();
  ASSERT_EQ(client->Lock(30000), kZdaiOk);
  const Clock::time_point start = Clock::now();
  d.app->ExitInstance();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(dynamic_cast<CExtIf2*>(d.app->m_pExtIf.get()), nullptr);
  EXPECT_EQ(client->Block().bActive, 0u);
}

}  // namespace
