/*
 * Finds the session's windows through description files in one folder and exchanges messages with
 * them over Unix stream sockets. Lookups go through ReadLive, which reads the file afresh each
 * time. The post and send methods fill a WindowMessage for Deliver, which gets the window's shared
 * connection from ConnectionTo, writes one record under that connection's mutex and, for a send,
 * reads until the reply with its sequence number arrives. A failed exchange ends in Forget, so a
 * later message opens a new socket. The Desktop's own mutex guards just the connection map and is
 * not held while connecting or writing.
 */
#include "platform/desktop.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/atom_table.h"
#include "platform/event_word.h"
#include "platform/file.h"
#include "platform/peer_credentials.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "platform/window_wire.h"

namespace platform {

namespace {

constexpr int kPostTimeoutMs = 2000;     // a window whose queue stays full
constexpr int kConnectTimeoutMs = 1000;  // a window that accepts nobody

// Milliseconds left until `deadline_ns` for poll(): -1 for no deadline.
int LeftMs(int64_t deadline_ns) {
  if (deadline_ns < 0) return -1;
  int64_t left = deadline_ns - event_word::MonotonicNs();
  // Rounded up, so 1,500,000 ns give 2 ms; rounding down would turn the last part of a millisecond
  // into 0 and end the wait early.
  return left <= 0 ? 0 : static_cast<int>((left + 999999) / 1000000);
}

int64_t DeadlineAfter(int timeout_ms) {
  // The widening comes before the multiplication, which would overflow a 32-bit int from 2148 ms
  // on.
  return timeout_ms < 0 ? -1 : event_word::MonotonicNs() + int64_t{timeout_ms} * 1000000;
}

// The deadline is a fixed point in time, so signals that interrupt poll do not lengthen the wait.
// True can also mean a hang-up or error, which the caller's next send or recv then reports.
bool WaitFor(int fd, short events, int64_t deadline_ns) {
  pollfd p{fd, events, 0};
  for (;;) {
    int r = ::poll(&p, 1, LeftMs(deadline_ns));
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

void RemoveStale(const std::string& folder, WindowHandle handle) {
  ::unlink(wire::InfoPath(folder, handle).c_str());
  ::unlink(wire::SocketPath(folder, handle).c_str());
}

// The description of a live endpoint; a stale one is removed.
std::optional<wire::EndpointInfo> ReadLive(const std::string& folder, WindowHandle handle) {
  std::string path = wire::InfoPath(folder, handle);
  struct stat st {};
  // lstat looks at a link itself, so a link fails the regular-file test instead of being followed.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
    return std::nullopt;
  }
  std::string text;
  if (!ReadWholeFile(path, text, nullptr, wire::kMaxInfoBytes)) return std::nullopt;
  auto info = wire::ParseInfo(text);
  if (!info) return std::nullopt;
  info->window.handle = handle;
  if (wire::OwnerGone(*info)) {
    RemoveStale(folder, handle);  // the owner died without closing it
    return std::nullopt;
  }
  return info;
}

// Whether the window closed its end of `fd`: it serves only so many
// connections at once and closes the one idle longest to take a new one.
bool ClosedByWindow(int fd) {
  pollfd state{fd, POLLIN | POLLRDHUP, 0};
  // The zero timeout makes this a look, not a wait. Unread data alone (POLLIN) does not count as
  // closed.
  return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

}  // namespace

// Held by shared_ptr because a thread may still be waiting for the mutex when another forgets the
// connection; it then finds `fd` at -1. The reader stays with the stream, since bytes of a reply
// may be left over between reads.
struct Desktop::Connection {
  std::mutex mutex;  // one record (and its reply) at a time
  int fd = -1;
  wire::RecordReader reader;
};

Desktop::Desktop(std::string folder) : folder_(std::move(folder)) {}

Desktop::~Desktop() {
  for (auto& [handle, connection] : connections_) {
    if (connection->fd >= 0) ::close(connection->fd);
  }
}

std::unique_ptr<WindowEndpoint> Desktop::CreateEndpoint(std::string window_class, std::string title,
                                                        EventLoop& loop, MessageHandler handler,
                                                        std::string* error) {
  return WindowEndpoint::Create(folder_, std::move(window_class), std::move(title), loop,
                                std::move(handler), error);
}

std::vector<WindowInfo> Desktop::EnumWindows() {
  std::vector<WindowInfo> windows;
  DIR* dir = ::opendir(folder_.c_str());
  if (!dir) return windows;
  while (dirent* entry = ::readdir(dir)) {
    WindowHandle handle = wire::HandleFromInfoName(entry->d_name);
    if (handle == 0) continue;
    if (auto info = ReadLive(folder_, handle)) windows.push_back(std::move(info->window));
  }
  ::closedir(dir);
  std::sort(windows.begin(), windows.end(), [](const WindowInfo& a, const WindowInfo& b) {
    // Equal times are ordered by the higher handle, so the order does not depend on how the folder
    // is read.
    return a.created_ns != b.created_ns ? a.created_ns > b.created_ns : a.handle > b.handle;
  });
  return windows;
}

WindowHandle Desktop::FindWindow(std::string_view window_class,
                                 std::optional<std::string_view> title) {
  for (const WindowInfo& w : EnumWindows()) {
    if (!window_class.empty() && !EqualsNoCase(w.window_class, window_class)) continue;
    // An absent title matches any window, but an empty one matches only a window whose title is
    // empty.
    if (title && !EqualsNoCase(w.title, *title)) continue;
    return w.handle;
  }
  return 0;
}

std::optional<WindowInfo> Desktop::GetWindowInfo(WindowHandle handle) {
  if (handle == 0) return std::nullopt;
  auto info = ReadLive(folder_, handle);
  if (!info) return std::nullopt;
  return std::move(info->window);
}

uint32_t Desktop::RegisterWindowMessage(std::string_view name, std::string* error) {
  // Register returns the number of a name already there without rewriting the table.
  return AtomTable(folder_, "messages").Register(name, error);
}

// The map's lock is released while connecting, so a slow window does not hold up messages to
// others. A connection found in the map is returned untested; Deliver checks it.
std::shared_ptr<Desktop::Connection> Desktop::ConnectionTo(WindowHandle to, std::string* error) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (auto it = connections_.find(to); it != connections_.end()) return it->second;
  }
  auto info = GetWindowInfo(to);
  if (!info) {
    if (error) *error = StrPrintf("no window %08X", to);
    return nullptr;
  }
  sockaddr_un addr;
  if (!wire::SocketAddress(folder_, to, addr, error)) return nullptr;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int64_t deadline = DeadlineAfter(kConnectTimeoutMs);
  int rc = -1;
  // A full accept queue answers EAGAIN at once; try again until the deadline.
  while (fd >= 0 && (rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr)) != 0 &&
         (errno == EAGAIN || errno == EINTR) && LeftMs(deadline) > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  PeerCredential peer;
  std::string why;
  if (rc != 0) {
    why = std::strerror(errno);
  } else if (!PeerIsSameUser(fd, &peer, &why)) {
  } else if (peer.pid != info->pid) {
    // Being the same user is not enough: the process that answers must also be the one the
    // description file names.
    why = StrPrintf("served by process %d, not by its owner %d", static_cast<int>(peer.pid),
                    static_cast<int>(info->pid));
  }
  if (!why.empty()) {
    if (fd >= 0) ::close(fd);
    if (error) *error = StrPrintf("cannot reach window %08X: %s", to, why.c_str());
    return nullptr;
  }
  auto connection = std::make_shared<Connection>();
  connection->fd = fd;
  std::lock_guard<std::mutex> guard(mutex_);
  // If two threads connected at once, the first entry stays and both use it, which keeps one
  // ordered stream per window.
  auto [it, added] = connections_.emplace(to, connection);
  if (!added) ::close(fd);  // another thread connected meanwhile
  return it->second;
}

void Desktop::Forget(WindowHandle to, const std::shared_ptr<Connection>& connection) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = connections_.find(to);
    // Another thread may already have put a newer connection in the map, and that one must stay.
    if (it != connections_.end() && it->second == connection) connections_.erase(it);
  }
  if (connection->fd >= 0) ::close(connection->fd);
  connection->fd = -1;
}

std::optional<int64_t> Desktop::Deliver(WindowHandle to, WindowMessage message, bool wait,
                                        int timeout_ms, std::string* error) {
  if (wait) {
    // The calling thread cannot serve its own window while it waits here, so a send to one runs
    // directly. A post skips this and goes through the socket.
    if (auto result = WindowEndpoint::SendToOwnThread(folder_, to, message)) return result;
  }
  auto connection = ConnectionTo(to, error);
  if (!connection) return std::nullopt;
  std::unique_lock<std::mutex> guard(connection->mutex);
  if (connection->fd >= 0 && ClosedByWindow(connection->fd)) {
    // Taken back by the window while it sat idle: connect again.
    guard.unlock();
    Forget(to, connection);
    // Replacing the pointer may free the old connection with its mutex, which is why the guard was
    // unlocked first.
    connection = ConnectionTo(to, error);
    if (!connection) return std::nullopt;
    guard = std::unique_lock<std::mutex>(connection->mutex);
  }
  auto fail = [&](const char* why) -> std::optional<int64_t> {
    if (error) *error = StrPrintf("window %08X: %s", to, why);
    // After a time-out or a broken stream the connection cannot be trusted
    // to line up replies with requests; the next message connects afresh.
    Forget(to, connection);
    return std::nullopt;
  };
  // Another thread's failure may have closed the connection while this one waited for the mutex.
  if (connection->fd < 0) return fail("the connection was closed");
  uint32_t seq = next_seq_.fetch_add(1);
  std::string record =
      wire::EncodeMessage(wait ? wire::RecordType::kSend : wire::RecordType::kPost, seq, message);
  // One deadline covers both writing the record and waiting for its reply; a post ignores
  // `timeout_ms`.
  int64_t deadline = DeadlineAfter(wait ? timeout_ms : kPostTimeoutMs);
  for (size_t done = 0; done < record.size();) {
    // A send may take only part: if 600 of 1000 bytes went, the next starts at offset 600.
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
    ssize_t n = ::send(connection->fd, record.data() + done, record.size() - done,
                       MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // Giving up may leave half a record in the stream, so `fail` closes it and the next record
      // cannot start in the middle of this one.
      if (!WaitFor(connection->fd, POLLOUT, deadline)) return fail("does not take messages");
    } else {
      return fail("the window has closed");
    }
  }
  // For a post, this means the whole record was handed to the socket, not that the window has
  // handled it.
  if (!wait) return 0;
  for (;;) {
    wire::Record reply;
    std::string why;
    // Buffered bytes are tried before the socket, since one recv can bring more than one record.
    auto status = connection->reader.Next(reply, &why);
    if (status == wire::RecordReader::Status::kBad || (status == wire::RecordReader::Status::kRecord &&
                                                        reply.type != wire::RecordType::kReply)) {
      return fail("sent a bad reply");
    }
    if (status == wire::RecordReader::Status::kRecord) {
      if (reply.seq == seq) return reply.result;
      continue;  // not ours
    }
    if (!WaitFor(connection->fd, POLLIN, deadline)) return fail("did not answer in time");
    char buffer[4096];
    ssize_t n = ::recv(connection->fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return fail("the window closed before it answered");
    connection->reader.Append(buffer, static_cast<size_t>(n));
  }
}

bool Desktop::PostMessage(WindowHandle to, uint32_t message, uint64_t wparam, int64_t lparam,
                          std::string* error) {
  WindowMessage m;
  m.message = message;
  m.wparam = wparam;
  m.lparam = lparam;
  // A successful post yields 0, so success is whether a value exists, not what it is.
  return Deliver(to, std::move(m), false, 0, error).has_value();
}

std::optional<int64_t> Desktop::SendMessage(WindowHandle to, uint32_t message, uint64_t wparam,
                                            int64_t lparam, int timeout_ms, std::string* error) {
  WindowMessage m;
  m.message = message;
  m.wparam = wparam;
  m.lparam = lparam;
  return Deliver(to, std::move(m), true, timeout_ms, error);
}

std::optional<int64_t> Desktop::SendCopyData(WindowHandle to, WindowHandle from, uint64_t kind,
                                             std::string_view bytes, int timeout_ms,
                                             std::string* error) {
  if (bytes.size() > kMaxCopyDataBytes) {
    if (error) *error = StrPrintf("a copy-data record has at most %zu bytes", kMaxCopyDataBytes);
    return std::nullopt;
  }
  WindowMessage m;
  m.message = kWmCopyData;
  m.wparam = from;
  m.has_copy_data = true;
  m.copy_kind = kind;
  m.copy_data = std::string(bytes);
  return Deliver(to, std::move(m), true, timeout_ms, error);
}

}  // namespace platform
