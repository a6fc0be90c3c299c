// Event sources: a file descriptor and a callback run when it is readable.
// The window endpoints serve their sockets through this interface, so the
// GUI can hook them into its own event loop and a program without a GUI (or
// a test) uses PollLoop.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

class EventLoop {
 public:
  using WatchId = uint64_t;
  virtual ~EventLoop() = default;
  // `on_readable` runs on the loop's thread while `fd` is readable (or at
  // its end or error), until Unwatch. The callback may unwatch any source,
  // itself included.
  virtual WatchId WatchReadable(int fd, std::function<void()> on_readable) = 0;
  virtual void Unwatch(WatchId id) = 0;
};

// A headless loop on poll(2). Everything but Wake() belongs to the thread
// that runs the loop.
class PollLoop : public EventLoop {
 public:
  PollLoop();
  ~PollLoop() override;
  PollLoop(const PollLoop&) = delete;
  PollLoop& operator=(const PollLoop&) = delete;

  WatchId WatchReadable(int fd, std::function<void()> on_readable) override;
  void Unwatch(WatchId id) override;

  // Waits up to `timeout_ms` (-1: without limit) for a source and runs the
  // callbacks of those ready; returns how many ran.
  int RunOnce(int timeout_ms);
  // Runs until `done` holds or `timeout_ms` passes; returns `done()`.
  // `done` is checked after every wake-up and at least every 50 ms.
  bool RunUntil(const std::function<bool()>& done, int timeout_ms);
  // Wakes a RunOnce that waits; any thread may call it.
  void Wake();

 private:
  struct Watch {
    WatchId id;
    int fd;
    std::function<void()> on_readable;
  };
  std::vector<Watch> watches_;
  WatchId next_id_ = 1;
  int wake_fd_ = -1;
};

}  // namespace platform
