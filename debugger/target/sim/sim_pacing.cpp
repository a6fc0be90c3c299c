/*
 * Event waiters and the ticker thread both sleep on a condition variable with a mutex-guarded
 * flag, so a set or stop made before the wait still counts.
 */
#include "debugger/target/sim/sim_pacing.h"

#include <system_error>

void SimEvent::Set() {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_bSet = true;
  }
  m_cv.notify_one();
}

bool SimEvent::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const bool set = m_cv.wait_for(lock, timeout, [this] { return m_bSet; });
  m_bSet = false;
  return set;
}

bool SimTicker::Start(std::chrono::nanoseconds period, std::function<void()> onTick) {
  // Joining an earlier thread first lets the callback and stop flag be written without the lock.
  Stop();
  m_onTick = std::move(onTick);
  m_bStop = false;
  try {
    m_thread = std::thread([this, period] { Run(period); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void SimTicker::Stop() {
  if (!m_thread.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_bStop = true;
  }
  m_cv.notify_all();
  m_thread.join();
}

void SimTicker::Run(std::chrono::nanoseconds period) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() + period;
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    if (m_cv.wait_until(lock, deadline, [this] { return m_bStop; })) return;
    // Runs with m_mutex held, so Stop waits for it to return and the callback must not call Stop.
    m_onTick();
    deadline += period;
    const Clock::time_point now = Clock::now();
    // Stays on the period grid: period 10, deadline 20 and now 47 add (2 + 1) * 10, giving 50.
    if (deadline <= now) deadline += ((now - deadline) / period + 1) * period;
  }
}
