#include "platform/ticker.h"

#include "platform/event_word.h"

namespace platform {

namespace {

class SteadyTickClock : public TickClock {
 public:
  int64_t NowNs() override { return event_word::MonotonicNs(); }
};

}  // namespace

TickClock& MonotonicTickClock() {
  static SteadyTickClock clock;
  return clock;
}

Ticker::Ticker(std::chrono::nanoseconds period, TickClock& clock)
    : period_ns_(period.count() > 0 ? period.count() : 1), clock_(clock) {
  Restart();
}

Ticker::~Ticker() { Stop(); }

void Ticker::Restart() {
  std::lock_guard<std::mutex> guard(mutex_);
  next_ns_ = clock_.NowNs() + period_ns_;
}

bool Ticker::ServiceAt(int64_t now_ns) {
  if (now_ns < next_ns_) return false;
  // The next deadline is the first grid point after now; the ones between
  // are dropped so that a late ticker gives one tick, not a burst.
  int64_t missed = (now_ns - next_ns_) / period_ns_;
  dropped_ += static_cast<uint64_t>(missed);
  next_ns_ += (missed + 1) * period_ns_;
  // The tick is given together with its count: whoever reads the count
  // finds the tick it counts already there to take.
  ++fired_;
  tick_.Set();
  return true;
}

void Ticker::Fire() {
  if (on_tick_) on_tick_();
}

bool Ticker::Service() {
  bool fired;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    fired = ServiceAt(clock_.NowNs());
  }
  if (fired) Fire();
  return fired;
}

bool Ticker::Start(std::string* error) {
  if (&clock_ != &MonotonicTickClock()) {
    if (error) *error = "a ticker on a hand-driven clock has no thread";
    return false;
  }
  if (thread_.joinable()) {
    if (error) *error = "the ticker is already running";
    return false;
  }
  Restart();
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stop_ = false;
  }
  thread_ = std::thread([this] { Run(); });
  return true;
}

void Ticker::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stop_ = true;
  }
  stop_wake_.notify_all();
  thread_.join();
}

void Ticker::Pause() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    paused_ = true;
  }
  stop_wake_.notify_all();
}

void Ticker::Resume() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!paused_) return;
    paused_ = false;
    next_ns_ = clock_.NowNs() + period_ns_;
    tick_.Wait(0);
  }
  stop_wake_.notify_all();
}

bool Ticker::Paused() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return paused_;
}

void Ticker::Run() {
  std::unique_lock<std::mutex> guard(mutex_);
  while (!stop_) {
    if (paused_) {
      stop_wake_.wait(guard, [this] { return stop_ || !paused_; });
      continue;
    }
    // steady_clock is CLOCK_MONOTONIC, so this is a wait for an absolute
    // monotonic deadline.
    std::chrono::steady_clock::time_point deadline{std::chrono::nanoseconds(next_ns_)};
    if (stop_wake_.wait_until(guard, deadline, [this] { return stop_ || paused_; })) {
      if (stop_) break;
      continue;
    }
    if (!ServiceAt(clock_.NowNs())) continue;
    guard.unlock();
    Fire();
    guard.lock();
  }
}

uint64_t Ticker::Fired() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return fired_;
}

uint64_t Ticker::Dropped() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return dropped_;
}

int64_t Ticker::NextDeadlineNs() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return next_ns_;
}

}  // namespace platform
