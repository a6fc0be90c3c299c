// The target I/O object's lock: re-entry, leaving it completely, and an
// accessor of the user-interface thread under contention from a back-end
// thread that takes and drops the back end's lock in a loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "debugger/target/tests/fake_io.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(IoLock, AccessorsReenterAndReleaseAllLetsAnotherThreadIn) {
  FakeTarget t;
  t.io->Lock.Lock();
  t.io->Lock.Lock();
  EXPECT_EQ(t.io->GetRunState(), uint32_t{CIo::BREAK});  // a third level, taken and dropped
  EXPECT_EQ(t.io->Lock.LevelsHeld(), 2);

  std::atomic<bool> done{false};
  std::thread other([&] {
    t.io->SetRunState(CIo::RUN);  // takes the lock
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(done);  // held by this thread meanwhile
  const int levels = t.io->Lock.ReleaseAll();
  EXPECT_EQ(levels, 2);
  other.join();
  EXPECT_TRUE(done);
  t.io->Lock.Reacquire(levels);
  EXPECT_EQ(t.io->Lock.LevelsHeld(), 2);
  EXPECT_EQ(t.io->GetRunState(), uint32_t{CIo::RUN});
  t.io->Lock.Unlock();
  t.io->Lock.Unlock();
  EXPECT_EQ(t.io->Lock.LevelsHeld(), 0);
}

TEST(IoLock, AccessorGetsThroughWhileABackEndThreadLoopsOnItsLock) {
  FakeTarget t;
  std::atomic<bool> stop{false};
  std::atomic<long> rounds{0};
  // Like a run thread: holds the back end's lock for a short pass, drops
  // it and takes it again at once.
  std::thread backEnd([&] {
    while (!stop) {
      IoLockGuard guard(t.io->backEnd);
      const auto until = Clock::now() + std::chrono::microseconds(50);
      while (Clock::now() < until) {
      }
      ++rounds;
    }
  });
  while (rounds < 10) std::this_thread::yield();

  std::vector<double> waits;
  for (int i = 0; i < 200; ++i) {
    t.io->InvalidateDataCache();  // every read reaches the back end
    const auto start = Clock::now();
    const uint32_t value = t.io->ReadValue(0x100, 2);
    waits.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    ASSERT_EQ(value, t.io->target[0x100] | uint32_t{t.io->target[0x101]} << 8);
  }
  stop = true;
  backEnd.join();

  std::sort(waits.begin(), waits.end());
  const double median = waits[waits.size() / 2];
  const double worst = waits.back();
  std::printf("accessor under back-end contention: median %.0f us, worst %.0f us\n", median, worst);
  RecordProperty("median_us", static_cast<int>(median));
  RecordProperty("worst_us", static_cast<int>(worst));
  // A generous bound: a starved accessor would wait for ever.
  EXPECT_LT(worst, 2e6);
}

}  // namespace
