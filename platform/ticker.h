// A periodic ticker, the stand-in for a periodic multimedia timer. Deadlines
// lie on a fixed grid (start + k * period, CLOCK_MONOTONIC), so the rate does
// not drift with wake-up latency. A tick sets an auto-reset event, so at most
// one tick is ever pending; deadlines that passed while the ticker could not
// run are dropped, never caught up in a burst.
//
// Start() runs the ticker on a thread of its own. Tests instead give it a
// ManualTickClock, move the clock and call Service() by hand.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/event.h"

namespace platform {

class TickClock {
 public:
  virtual ~TickClock() = default;
  virtual int64_t NowNs() = 0;
};

// The system's monotonic clock (CLOCK_MONOTONIC, which steady_clock also reads).
TickClock& MonotonicTickClock();

// A clock that moves only when told to.
class ManualTickClock : public TickClock {
 public:
  int64_t NowNs() override { return now_ns_; }
  void Advance(std::chrono::nanoseconds by) { now_ns_ += by.count(); }

 private:
  int64_t now_ns_ = 0;
};

class Ticker {
 public:
  explicit Ticker(std::chrono::nanoseconds period, TickClock& clock = MonotonicTickClock());
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // Runs on the ticking thread after each tick (set before Start()).
  void SetCallback(std::function<void()> on_tick) { on_tick_ = std::move(on_tick); }

  // Starts the grid at now (first tick one period later) and the thread,
  // which sleeps until each absolute deadline. Only with the monotonic
  // clock; false with `error` otherwise or when already running.
  bool Start(std::string* error = nullptr);
  void Stop();
  bool Running() const { return thread_.joinable(); }

  // A paused ticker's thread sleeps without a deadline, so a user that needs
  // ticks only now and then costs nothing in between. Pause() may come before
  // Start(). Resume() starts the grid afresh at now and drops a tick that was
  // still pending, so the first tick after it is one whole period away.
  void Pause();
  void Resume();
  bool Paused() const;

  // Starts the grid at the clock's present time without a thread.
  void Restart();
  // Ticks when the next deadline has passed; returns whether it did.
  bool Service();

  // Consumes the pending tick: waits up to `timeout_ms` (-1: without limit).
  bool WaitTick(int timeout_ms = -1) { return tick_.Wait(timeout_ms); }
  bool TakeTick() { return tick_.Wait(0); }
  // The event a tick sets, for code that waits on it together with others.
  Event& TickEvent() { return tick_; }

  uint64_t Fired() const;    // ticks given
  uint64_t Dropped() const;  // deadlines passed over because the ticker ran late
  int64_t NextDeadlineNs() const;

 private:
  bool ServiceAt(int64_t now_ns);  // with mutex_ held
  void Fire();  // the callback, run without the lock
  void Run();

  const int64_t period_ns_;
  TickClock& clock_;
  std::function<void()> on_tick_;
  Event tick_{EventReset::kAuto};

  mutable std::mutex mutex_;
  std::condition_variable stop_wake_;
  bool stop_ = false;
  bool paused_ = false;
  int64_t next_ns_ = 0;
  uint64_t fired_ = 0;
  uint64_t dropped_ = 0;
  std::thread thread_;
};

}  // namespace platform
