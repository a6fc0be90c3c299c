#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/event_word.h"
#include "platform/reentrant_lock.h"
#include "platform/ticker.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

TEST(ReentrantLock, ReleaseAllAndReacquireAcrossLevels) {
  ReentrantLock lock;
  lock.Lock();
  lock.Lock();
  lock.Lock();
  EXPECT_EQ(lock.LevelsHeld(), 3);

  int levels = lock.ReleaseAll();
  EXPECT_EQ(levels, 3);
  EXPECT_FALSE(lock.HeldByCurrentThread());
  // Another thread gets it while this one has let go of every level.
  std::atomic<bool> other_got_it{false};
  std::thread other([&] {
    std::lock_guard<ReentrantLock> guard(lock);
    other_got_it = true;
  });
  other.join();
  EXPECT_TRUE(other_got_it);

  lock.Reacquire(levels);
  EXPECT_EQ(lock.LevelsHeld(), 3);
  // Held again: another thread now has to wait.
  std::thread blocked([&] { EXPECT_FALSE(lock.TryLock()); });
  blocked.join();
  lock.Unlock();
  lock.Unlock();
  EXPECT_TRUE(lock.HeldByCurrentThread());
  lock.Unlock();
  EXPECT_FALSE(lock.HeldByCurrentThread());
  EXPECT_EQ(lock.ReleaseAll(), 0);  // holding nothing: nothing happens
  lock.Reacquire(0);
  EXPECT_EQ(lock.LevelsHeld(), 0);
}

TEST(ReentrantLock, ScopedReleaseAllLetsAWaiterIn) {
  ReentrantLock lock;
  std::lock_guard<ReentrantLock> outer(lock);
  std::lock_guard<ReentrantLock> inner(lock);
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    lock.Lock();
    done = true;
    lock.Unlock();
  });
  {
    ScopedReleaseAll released(lock);
    waiter.join();
  }
  EXPECT_TRUE(done);
  EXPECT_EQ(lock.LevelsHeld(), 2);
}

// Hand-off is first come, first served: a thread that lets go and at once
// takes the lock again goes behind those already waiting, so a busy thread
// cannot starve another.
TEST(ReentrantLock, WaitersGetTheLockInTheOrderTheyCame) {
  ReentrantLock lock;
  std::mutex order_mutex;
  std::vector<char> order;
  auto note = [&](char who) {
    std::lock_guard<std::mutex> guard(order_mutex);
    order.push_back(who);
  };
  lock.Lock();
  lock.Lock();
  auto waiter = [&](char who) {
    return std::thread([&, who] {
      std::lock_guard<ReentrantLock> guard(lock);
      note(who);
    });
  };
  std::thread first = waiter('A');
  while (lock.Waiting() < 1) std::this_thread::yield();
  std::thread second = waiter('B');
  while (lock.Waiting() < 2) std::this_thread::yield();
  lock.Unlock();
  EXPECT_EQ(lock.Waiting(), 2);  // one level still held
  // Let go of the last level and queue again at once: A and B come first.
  int levels = lock.ReleaseAll();
  lock.Reacquire(levels);
  note('M');
  lock.Unlock();
  first.join();
  second.join();
  EXPECT_EQ(order, (std::vector<char>{'A', 'B', 'M'}));
  EXPECT_EQ(lock.Waiting(), 0);
}

TEST(Event, AutoResetReleasesOneWaiterPerSet) {
  Event event(EventReset::kAuto);
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  event.Set();  // already set: still one pending signal
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));

  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      if (event.Wait(1000)) ++woken;
    });
  }
  std::this_thread::sleep_for(50ms);
  event.Set();
  event.Set();
  for (auto& t : waiters) t.join();
  // Two of three waiters at most: each Set releases one, and a Set landing
  // while the event is still set is absorbed.
  EXPECT_GE(woken.load(), 1);
  EXPECT_LE(woken.load(), 2);
}

TEST(Event, ManualResetStaysSetUntilReset) {
  Event event(EventReset::kManual);
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, TimedWaitEndsAtItsDeadline) {
  Event event;
  int64_t start = event_word::MonotonicNs();
  EXPECT_FALSE(event.Wait(60));
  EXPECT_GE(event_word::MonotonicNs() - start, 60'000'000);
  std::thread setter([&] {
    std::this_thread::sleep_for(20ms);
    event.Set();
  });
  EXPECT_TRUE(event.Wait(10000));
  setter.join();
}

TEST(Ticker, HandDrivenDeadlinesStayOnTheGridAndDropMissedTicks) {
  ManualTickClock clock;
  Ticker ticker(10ms, clock);
  EXPECT_FALSE(ticker.Service());
  clock.Advance(9ms);
  EXPECT_FALSE(ticker.Service());
  clock.Advance(1ms);
  EXPECT_TRUE(ticker.Service());
  EXPECT_EQ(ticker.NextDeadlineNs(), 20'000'000);

  // A busy consumer: 35 ms pass (three deadlines) before anyone looks.
  clock.Advance(35ms);  // now 45 ms
  EXPECT_TRUE(ticker.Service());
  EXPECT_FALSE(ticker.Service());
  EXPECT_EQ(ticker.Dropped(), 2u);
  EXPECT_EQ(ticker.NextDeadlineNs(), 50'000'000);  // the grid, not now + period
  // Two ticks were given and none taken, yet one is pending.
  EXPECT_TRUE(ticker.TakeTick());
  EXPECT_FALSE(ticker.TakeTick());
  EXPECT_EQ(ticker.Fired(), 2u);

  std::string error;
  EXPECT_FALSE(ticker.Start(&error));
}

TEST(Ticker, KeepsItsRateOnTheMonotonicClock) {
  Ticker ticker(10ms);
  std::atomic<uint64_t> callbacks{0};
  ticker.SetCallback([&] { ++callbacks; });
  int64_t start = event_word::MonotonicNs();
  ASSERT_TRUE(ticker.Start());
  // A deadline of the grid; on a loaded machine the thread may already have
  // served some before this look.
  const int64_t first_seen = ticker.NextDeadlineNs();
  uint64_t taken = 0;
  auto running_for = [&] { return event_word::MonotonicNs() - start; };
  while ((running_for() < 2'000'000'000 || ticker.Fired() == 0) && running_for() < 30'000'000'000) {
    if (ticker.WaitTick(100)) ++taken;
  }
  ticker.Stop();
  int64_t elapsed = event_word::MonotonicNs() - start;
  uint64_t grid_points = static_cast<uint64_t>(elapsed / 10'000'000);
  // Never more ticks than the grid holds (no catch-up bursts). How many a
  // loaded machine loses is bench_ticker's figure, not this test's.
  EXPECT_LE(ticker.Fired(), grid_points);
  EXPECT_GT(ticker.Fired(), 0u);
  EXPECT_LE(ticker.Fired() + ticker.Dropped(), grid_points);
  // Deadlines stay on the grid, and every one passed over since the first
  // look was either given or counted as dropped.
  const int64_t last = ticker.NextDeadlineNs();
  ASSERT_GE(last, first_seen);
  EXPECT_EQ((last - first_seen) % 10'000'000, 0);
  EXPECT_GE(ticker.Fired() + ticker.Dropped(), static_cast<uint64_t>((last - first_seen) / 10'000'000));
  EXPECT_EQ(callbacks.load(), ticker.Fired());
  EXPECT_LE(taken, ticker.Fired());
}

TEST(Ticker, PausedTickerGivesNoTicksAndResumesOnAFreshGrid) {
  Ticker ticker(5ms);
  ticker.Pause();  // before Start: the thread starts asleep
  ASSERT_TRUE(ticker.Start());
  EXPECT_TRUE(ticker.Paused());
  std::this_thread::sleep_for(40ms);
  EXPECT_EQ(ticker.Fired(), 0u);
  EXPECT_FALSE(ticker.TakeTick());

  const int64_t before = event_word::MonotonicNs();
  ticker.Resume();
  // Not a deadline left from before the pause: one period after the resume.
  EXPECT_GE(ticker.NextDeadlineNs(), before + 5'000'000);
  EXPECT_TRUE(ticker.WaitTick(10000));

  // Paused while running: a tick that was pending is dropped by Resume.
  ticker.Pause();
  uint64_t fired = ticker.Fired();
  std::this_thread::sleep_for(40ms);
  EXPECT_EQ(ticker.Fired(), fired);
  ticker.Resume();
  EXPECT_FALSE(ticker.Paused());
  ticker.Stop();  // a resumed ticker stops as a running one does
  EXPECT_FALSE(ticker.Running());
}

// A consumer that reads the count and then looks for the tick: a tick
// counted after its previous take is always there to be taken, however the
// servicing thread is scheduled between counting a tick and giving it. The
// servicing thread shares its processor with a busy one, so it is taken off
// it at any point of its work, while the consumer looks on from another.
TEST(Ticker, CountedTickIsAlwaysThereToTake) {
  cpu_set_t allowed;
  ASSERT_EQ(::pthread_getaffinity_np(::pthread_self(), sizeof allowed, &allowed), 0);
  int first = -1, second = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE && second < 0; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    (first < 0 ? first : second) = cpu;
  }
  cpu_set_t shared, own;
  CPU_ZERO(&shared);
  CPU_SET(first, &shared);
  CPU_ZERO(&own);
  CPU_SET(second >= 0 ? second : first, &own);
  ManualTickClock clock;  // moved only by the servicing thread below
  Ticker ticker(1ms, clock);
  std::atomic<bool> done{false};
  std::thread busy([&] {
    ::pthread_setaffinity_np(::pthread_self(), sizeof shared, &shared);
    while (!done) {
    }
  });
  std::thread servicer([&] {
    ::pthread_setaffinity_np(::pthread_self(), sizeof shared, &shared);
    const int64_t limit = event_word::MonotonicNs() + 20'000'000'000;
    for (int i = 0; i < 200000 && !done && event_word::MonotonicNs() < limit; ++i) {
      clock.Advance(1ms);
      ticker.Service();
    }
    done = true;
  });
  std::thread consumer([&] {
    ::pthread_setaffinity_np(::pthread_self(), sizeof own, &own);
    uint64_t after_last_take = 0;  // the count read after the last tick taken
    int missing = 0;
    while (!done && missing == 0) {
      const uint64_t counted = ticker.Fired();
      const bool pending = ticker.TickEvent().IsSet();
      if (counted > after_last_take && !pending) ++missing;
      if (pending && ticker.TakeTick()) after_last_take = ticker.Fired();
    }
    done = true;
    EXPECT_EQ(missing, 0) << "a tick was counted before it could be taken";
  });
  consumer.join();
  servicer.join();
  busy.join();
}

TEST(Ticker, BusyConsumerFindsOnePendingTick) {
  Ticker ticker(5ms);
  ASSERT_TRUE(ticker.Start());
  for (int i = 0; i < 5; ++i) {
    // "Work" until the ticker has fired three times with nobody taking a
    // tick: however long the machine lets that take, one tick is pending.
    const uint64_t before = ticker.Fired();
    const int64_t limit = event_word::MonotonicNs() + 30'000'000'000;
    while (ticker.Fired() < before + 3 && event_word::MonotonicNs() < limit) std::this_thread::sleep_for(1ms);
    ASSERT_GE(ticker.Fired(), before + 3);
    uint64_t fired = ticker.Fired();
    EXPECT_TRUE(ticker.TakeTick());
    // A second tick can only be pending when the ticker fired again in the
    // meantime, never from the backlog of the work above.
    if (ticker.TakeTick()) {
      EXPECT_GT(ticker.Fired(), fired);
    }
  }
  ticker.Stop();
  EXPECT_FALSE(ticker.Running());
}

}  // namespace
