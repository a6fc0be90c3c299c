// The receiving side of a top-level window: an endpoint registered under a
// window class, a title and this process's id in the runtime folder, served
// by a Unix socket through an event loop. Every connection is checked to
// come from this user; records are cut by their length and bounded.
// Messages from one sender arrive in the order they were sent, posted and
// sent ones alike, since a sender keeps one connection per endpoint.
//
// An endpoint belongs to the thread of its event loop, and the loop must
// outlive it. Destroying the endpoint (also from inside its own handler)
// removes its files; an endpoint whose process died without doing so is
// found stale (by the owner's pid and start time) and removed by the next
// enumeration, or when the next endpoint is made in the folder.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/event_loop.h"
#include "platform/window_message.h"

namespace platform {

class WindowEndpoint {
 public:
  // Registers a new endpoint in `folder` (the session's part of the runtime
  // folder, SessionFolder()). Null with
  // `error` set when its socket or description cannot be made.
  static std::unique_ptr<WindowEndpoint> Create(const std::string& folder,
                                                std::string window_class, std::string title,
                                                EventLoop& loop, MessageHandler handler,
                                                std::string* error = nullptr);
  ~WindowEndpoint();
  WindowEndpoint(const WindowEndpoint&) = delete;
  WindowEndpoint& operator=(const WindowEndpoint&) = delete;

  WindowHandle Handle() const;
  const std::string& WindowClass() const;
  const std::string& Title() const;
  // Other processes see the new title at their next look-up.
  bool SetTitle(std::string title, std::string* error = nullptr);
  // Connections being served (for tests: a peer that crashed is dropped).
  size_t ConnectionCount() const;
  // Connections served at once, so that senders that connect and never
  // close cannot use up the program's descriptors. One more takes the place
  // of the connection idle longest (a peer process holding many gives up
  // its own first); when none is idle, of the one whose unfinished record
  // has waited longest, once that is kStalledRecordAgeMs or more; else it
  // is closed as soon as it comes.
  static constexpr size_t kMaxConnections = 64;
  // A sender writes a record whole, at once: a part of one that has waited
  // this long belongs to a sender that stopped.
  static constexpr int64_t kStalledRecordAgeMs = 5000;
  // For tests: the age from which an unfinished record counts as stalled.
  void SetStalledRecordAge(int64_t ms);

  // A message sent to an endpoint of this process from the thread that
  // created it (and so serves it) runs the handler at once, as Win32 does:
  // through the socket it would wait for itself. Nullopt when the endpoint
  // is not the calling thread's.
  static std::optional<int64_t> SendToOwnThread(const std::string& folder, WindowHandle handle,
                                                WindowMessage message);

  struct State;

 private:
  explicit WindowEndpoint(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace platform
