// The sending side: the window endpoints of the user's session as other
// programs see them (one session's endpoints never show in another's).
// A Desktop looks endpoints up by class and title, hands out registered
// message numbers, and posts and sends messages and copy-data records.
//
// A sender keeps one connection per endpoint, so what it posts and sends to
// one window arrives in order. The other side is checked to be this user's
// endpoint before anything is written. A message sent to an endpoint of the
// calling thread runs its handler at once. A thread waiting in SendMessage
// does not serve its endpoints meanwhile, so two programs sending to each
// other at once end by time-out, never hang.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_loop.h"
#include "platform/window_endpoint.h"
#include "platform/window_message.h"

namespace platform {

class Desktop {
 public:
  // `folder` is the session's part of the runtime folder (SessionFolder()
  // for this process's session).
  explicit Desktop(std::string folder);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  const std::string& Folder() const { return folder_; }

  std::unique_ptr<WindowEndpoint> CreateEndpoint(std::string window_class, std::string title,
                                                 EventLoop& loop, MessageHandler handler,
                                                 std::string* error = nullptr);

  // Live endpoints, the newest first (a new window opens on top). Stale
  // ones, whose process has ended, are removed on the way.
  std::vector<WindowInfo> EnumWindows();
  // The first endpoint of the class (and, when given, the title), both
  // compared without regard to ASCII case; an empty class matches any.
  WindowHandle FindWindow(std::string_view window_class,
                          std::optional<std::string_view> title = std::nullopt);
  std::optional<WindowInfo> GetWindowInfo(WindowHandle handle);
  bool IsWindow(WindowHandle handle) { return GetWindowInfo(handle).has_value(); }

  // The same name gives the same number (0xC000-0xFFFF) in every process of
  // the session; 0 with `error` on failure.
  uint32_t RegisterWindowMessage(std::string_view name, std::string* error = nullptr);

  // Queues a message for the window and returns without waiting for it to
  // be handled. False when there is no such window or it cannot be reached.
  bool PostMessage(WindowHandle to, uint32_t message, uint64_t wparam, int64_t lparam,
                   std::string* error = nullptr);
  // Has the window handle the message and returns its result; nullopt when
  // the window is gone or does not answer within `timeout_ms` (-1: waits as
  // long as the window lives).
  std::optional<int64_t> SendMessage(WindowHandle to, uint32_t message, uint64_t wparam,
                                     int64_t lparam, int timeout_ms,
                                     std::string* error = nullptr);
  // WM_COPYDATA: wParam is the sending window, the record is a kind word and
  // at most kMaxCopyDataBytes bytes.
  std::optional<int64_t> SendCopyData(WindowHandle to, WindowHandle from, uint64_t kind,
                                      std::string_view bytes, int timeout_ms,
                                      std::string* error = nullptr);

 private:
  struct Connection;
  std::shared_ptr<Connection> ConnectionTo(WindowHandle to, std::string* error);
  void Forget(WindowHandle to, const std::shared_ptr<Connection>& connection);
  std::optional<int64_t> Deliver(WindowHandle to, WindowMessage message, bool wait,
                                 int timeout_ms, std::string* error);

  std::string folder_;
  std::mutex mutex_;
  std::map<WindowHandle, std::shared_ptr<Connection>> connections_;
  std::atomic<uint32_t> next_seq_{1};
};

}  // namespace platform
