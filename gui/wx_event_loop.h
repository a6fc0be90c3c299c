// The platform's event sources (window endpoints and their connections)
// served by the GUI's own main loop: each watched descriptor becomes a GLib
// source of the main context the toolkit runs, so messages from other
// programs are handled between the toolkit's own events, on its thread.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "platform/event_loop.h"

namespace gui {

class WxEventLoop : public platform::EventLoop {
 public:
  WxEventLoop() = default;
  ~WxEventLoop() override;
  WxEventLoop(const WxEventLoop&) = delete;
  WxEventLoop& operator=(const WxEventLoop&) = delete;

  WatchId WatchReadable(int fd, std::function<void()> on_readable) override;
  void Unwatch(WatchId id) override;

  // Called after every callback that ran, so the program can wake its idle
  // work (a command received wants the next idle call).
  void SetAfterCallback(std::function<void()> after) { after_ = std::move(after); }

  struct Watch;

 private:
  static int Dispatch(int fd, unsigned condition, void* data);

  std::map<WatchId, std::shared_ptr<Watch>> watches_;
  WatchId next_id_ = 1;
  std::function<void()> after_;
};

}  // namespace gui
