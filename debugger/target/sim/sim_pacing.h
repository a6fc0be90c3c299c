// Pacing of the simulator's run thread: an auto-reset event and a periodic
// ticker on absolute deadlines. A tick that comes while the last one is still
// pending is lost, so at most one tick waits; missed deadlines are skipped,
// never caught up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class SimEvent {
 public:
  void Set();
  // Waits until the event is set or `timeout` passes; true when it was set.
  // Either way the event is clear afterwards.
  bool Wait(std::chrono::milliseconds timeout);

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_bSet = false;
};

class SimTicker {
 public:
  SimTicker() = default;
  SimTicker(const SimTicker&) = delete;
  SimTicker& operator=(const SimTicker&) = delete;
  ~SimTicker() { Stop(); }

  // Calls `onTick` on a thread of its own every `period`; false when that
  // thread cannot be started.
  bool Start(std::chrono::nanoseconds period, std::function<void()> onTick);
  void Stop();
  bool Running() const { return m_thread.joinable(); }

 private:
  void Run(std::chrono::nanoseconds period);

  std::function<void()> m_onTick;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_bStop = false;
  std::thread m_thread;
};
