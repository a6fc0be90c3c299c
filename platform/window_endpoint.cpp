#include "platform/window_endpoint.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/debug_out.h"
#include "platform/event_word.h"
#include "platform/peer_credentials.h"
#include "platform/strformat.h"
#include "platform/window_wire.h"

namespace platform {

namespace {

struct Connection {
  int fd = -1;
  EventLoop::WatchId watch = 0;
  PeerCredential peer;
  wire::RecordReader reader;
  uint64_t unfinished_since = 0;  // when it began to hold a part of a record; 0: none
  int64_t unfinished_at_ns = 0;   // the same on the monotonic clock
  uint64_t last_active = 0;       // when it last came or brought bytes (a serial)
};

// At the limit, a peer process holding more connections than this gives up
// its own oldest idle one first, so that one process cannot push every other
// program's connections out.
constexpr size_t kConnectionsPerPeer = 8;

// What all connections of an endpoint may hold of unfinished records: four
// of the largest. Beyond that the connection whose record has waited
// longest is dropped, so that senders that never finish cannot make the
// program grow without end.
constexpr size_t kMaxHeldBytes = 4 * (wire::kHeaderBytes + wire::kMaxBodyBytes);

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    // A reply that does not fit the socket means the sender stopped reading;
    // it has given up waiting, so the connection is dropped.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes a description under a temporary name and moves it into place:
// link() for a new endpoint (fails when the name is taken), rename() to
// replace it. Readers never see a partly written file.
bool PublishInfo(const std::string& path, const std::string& text, bool replace,
                 std::string* error) {
  static std::atomic<unsigned> serial{0};
  std::string temp = StrPrintf("%s.tmp-%d-%u", path.c_str(), static_cast<int>(::getpid()),
                               serial.fetch_add(1));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  if (ok) ok = replace ? ::rename(temp.c_str(), path.c_str()) == 0
                       : ::link(temp.c_str(), path.c_str()) == 0;
  int saved = errno;
  ::unlink(temp.c_str());
  if (!ok && error) *error = StrPrintf("cannot write %s: %s", path.c_str(), std::strerror(saved));
  return ok;
}

}  // namespace

namespace {

// This process's endpoints, for sends from their own thread.
struct LocalEndpoint {
  std::weak_ptr<WindowEndpoint::State> state;
  std::thread::id thread;
  pid_t pid;  // a forked child inherits the table, not the endpoints
};
std::mutex local_mutex;
std::map<std::pair<std::string, WindowHandle>, LocalEndpoint>& LocalEndpoints() {
  static auto* endpoints = new std::map<std::pair<std::string, WindowHandle>, LocalEndpoint>;
  return *endpoints;
}

}  // namespace

struct WindowEndpoint::State : std::enable_shared_from_this<WindowEndpoint::State> {
  std::string folder;
  wire::EndpointInfo info;
  EventLoop* loop = nullptr;
  MessageHandler handler;
  int listen_fd = -1;
  EventLoop::WatchId listen_watch = 0;
  std::map<int, std::shared_ptr<Connection>> connections;
  uint64_t unfinished_serial = 0;
  uint64_t activity_serial = 0;
  int64_t stalled_after_ns = WindowEndpoint::kStalledRecordAgeMs * int64_t{1000000};
  int spare_fd = -1;  // given up to take a connection when descriptors run out
  bool refused_since_served = false;
  bool closed = false;

  void Accept();
  bool Reclaim(pid_t newcomer);
  void Serve(const std::shared_ptr<Connection>& connection);
  void Drop(int fd);
  void BoundHeldBytes();
  void Close();
};

void WindowEndpoint::State::Accept() {
  for (;;) {
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      // Out of descriptors: the waiting connection is taken with the spare
      // one and closed, or the listening socket would stay readable and
      // the loop would come back here at once, for as long as it waits.
      if ((errno == EMFILE || errno == ENFILE) && spare_fd >= 0) {
        ::close(spare_fd);
        fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) ::close(fd);
        spare_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) continue;
      }
      return;  // EAGAIN: nothing more waiting
    }
    auto connection = std::make_shared<Connection>();
    std::string error;
    if (!PeerIsSameUser(fd, &connection->peer, &error)) {
      OutputDebugLine(StrPrintf("window %08X: %s", info.window.handle, error.c_str()));
      ::close(fd);
      continue;
    }
    if (connections.size() >= kMaxConnections && !Reclaim(connection->peer.pid)) {
      if (!refused_since_served)
        OutputDebugLine(StrPrintf("window %08X: refused connections beyond %zu",
                                  info.window.handle, kMaxConnections));
      refused_since_served = true;
      ::close(fd);
      continue;
    }
    refused_since_served = false;
    connection->fd = fd;
    connection->last_active = ++activity_serial;
    std::weak_ptr<Connection> weak = connection;
    connection->watch = loop->WatchReadable(fd, [this, weak] {
      if (auto c = weak.lock()) Serve(c);
    });
    connections[fd] = std::move(connection);
  }
}

// Makes room for a newcomer at the limit: closes the connection that has
// been idle longest (nothing of a record held, nothing unread), taken first
// from a peer over its bound (the newcomer's peer counts its newcomer).
// When none is idle, the connection whose part of a record has waited
// longest, and longer than a sender ever takes to finish one, goes in the
// same way: senders that began a record and stopped would otherwise keep
// every other program out. False when every connection is busy. A sender
// finds its connection closed at its next message and connects again.
bool WindowEndpoint::State::Reclaim(pid_t newcomer) {
  std::map<pid_t, size_t> per_peer;
  for (const auto& [fd, c] : connections) ++per_peer[c->peer.pid];
  ++per_peer[newcomer];
  const int64_t now = event_word::MonotonicNs();
  // Idle ones before stalled ones, a peer's over its bound first, then the
  // oldest.
  std::shared_ptr<Connection> reclaimed;
  std::tuple<bool, bool, uint64_t> best;
  for (const auto& [fd, c] : connections) {
    int unread = 0;
    if (::ioctl(fd, FIONREAD, &unread) != 0 || unread != 0) continue;
    const bool held = c->reader.Held() != 0;
    if (held && (c->unfinished_since == 0 || now - c->unfinished_at_ns < stalled_after_ns)) continue;
    const std::tuple<bool, bool, uint64_t> rank{
        held, per_peer[c->peer.pid] <= kConnectionsPerPeer, held ? c->unfinished_since : c->last_active};
    if (!reclaimed || rank < best) {
      reclaimed = c;
      best = rank;
    }
  }
  if (reclaimed && std::get<0>(best))
    OutputDebugLine(StrPrintf("window %08X: dropped a sender whose record stayed unfinished",
                              info.window.handle));
  if (!reclaimed) return false;
  Drop(reclaimed->fd);
  return true;
}

void WindowEndpoint::State::Drop(int fd) {
  auto it = connections.find(fd);
  if (it == connections.end()) return;
  loop->Unwatch(it->second->watch);
  ::close(fd);
  it->second->fd = -1;
  connections.erase(it);
}

void WindowEndpoint::State::Serve(const std::shared_ptr<Connection>& connection) {
  std::shared_ptr<State> keep = shared_from_this();
  char buffer[65536];
  ssize_t n = ::recv(connection->fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) {  // the sender closed its end or died
    Drop(connection->fd);
    return;
  }
  connection->reader.Append(buffer, static_cast<size_t>(n));
  connection->last_active = ++activity_serial;
  wire::Record record;
  std::string error;
  for (;;) {
    auto status = connection->reader.Next(record, &error);
    if (status == wire::RecordReader::Status::kNeedMore) {
      if (connection->reader.Held() == 0) {
        connection->unfinished_since = 0;
      } else if (connection->unfinished_since == 0) {
        connection->unfinished_since = ++unfinished_serial;
        connection->unfinished_at_ns = event_word::MonotonicNs();
      }
      BoundHeldBytes();
      return;
    }
    if (status == wire::RecordReader::Status::kBad || record.type == wire::RecordType::kReply) {
      OutputDebugLine(StrPrintf("window %08X: dropped a sender: %s", info.window.handle,
                                error.empty() ? "unexpected reply" : error.c_str()));
      Drop(connection->fd);
      return;
    }
    connection->unfinished_since = 0;  // what it holds now is a new record
    record.message.sender_pid = connection->peer.pid;
    // The handler may run a nested loop that serves this connection again,
    // or destroy the endpoint: the record has already left the reader, and
    // `connection` and the state stay alive until this call ends.
    int64_t result = handler ? handler(record.message) : 0;
    if (closed || connection->fd < 0) return;
    if (record.type == wire::RecordType::kSend &&
        !WriteAll(connection->fd, wire::EncodeReply(record.seq, result))) {
      Drop(connection->fd);
      return;
    }
  }
}

void WindowEndpoint::State::BoundHeldBytes() {
  for (;;) {
    size_t held = 0;
    std::shared_ptr<Connection> oldest;
    for (const auto& [fd, c] : connections) {
      held += c->reader.Held();
      if (c->unfinished_since != 0 && (!oldest || c->unfinished_since < oldest->unfinished_since))
        oldest = c;
    }
    if (held <= kMaxHeldBytes || !oldest) return;
    OutputDebugLine(StrPrintf("window %08X: dropped a sender whose record stayed unfinished",
                              info.window.handle));
    Drop(oldest->fd);
  }
}

void WindowEndpoint::State::Close() {
  if (closed) return;
  closed = true;
  {
    std::lock_guard<std::mutex> guard(local_mutex);
    LocalEndpoints().erase({folder, info.window.handle});
  }
  while (!connections.empty()) Drop(connections.begin()->first);
  if (listen_fd >= 0) {
    loop->Unwatch(listen_watch);
    ::close(listen_fd);
    listen_fd = -1;
  }
  if (spare_fd >= 0) ::close(spare_fd);
  spare_fd = -1;
  // The description goes first: a name without it is never looked up.
  ::unlink(wire::InfoPath(folder, info.window.handle).c_str());
  ::unlink(wire::SocketPath(folder, info.window.handle).c_str());
}

std::unique_ptr<WindowEndpoint> WindowEndpoint::Create(const std::string& folder,
                                                       std::string window_class, std::string title,
                                                       EventLoop& loop, MessageHandler handler,
                                                       std::string* error) {
  if (window_class.empty() || window_class.size() > wire::kMaxClassBytes ||
      title.size() > wire::kMaxTitleBytes) {
    if (error) *error = "a window class has 1 to 255 bytes and a title at most 4096";
    return nullptr;
  }
  // What endpoints of processes that have gone left behind goes first, so
  // that such entries do not pile up where nobody enumerates the windows.
  wire::RemoveDeadEndpoints(folder);
  auto state = std::make_shared<State>();
  state->folder = folder;
  state->loop = &loop;
  state->handler = std::move(handler);
  WindowInfo& w = state->info.window;
  w.window_class = std::move(window_class);
  w.title = std::move(title);
  w.pid = ::getpid();
  w.created_ns = event_word::MonotonicNs();
  state->info.start_time = wire::ProcessStartTime(w.pid).value_or(0);

  for (int attempt = 0; attempt < 16 && w.handle == 0; ++attempt) {
    WindowHandle handle = 0;
    if (::getrandom(&handle, sizeof handle, 0) != sizeof handle || handle == 0) continue;
    std::string socket_path = wire::SocketPath(folder, handle);
    sockaddr_un addr;
    if (!wire::SocketAddress(folder, handle, addr, error)) return nullptr;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) break;
    // bind() creates the socket file and fails when the name exists, which
    // makes it the allocation of the handle.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      int saved = errno;
      ::close(fd);
      if (saved == EADDRINUSE) continue;
      if (error) *error = StrPrintf("cannot bind %s: %s", socket_path.c_str(), std::strerror(saved));
      return nullptr;
    }
    w.handle = handle;
    state->listen_fd = fd;
    if (::chmod(socket_path.c_str(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        !PublishInfo(wire::InfoPath(folder, handle), wire::EncodeInfo(state->info), false, error)) {
      state->listen_fd = -1;
      ::close(fd);
      ::unlink(socket_path.c_str());
      if (error && error->empty()) *error = StrPrintf("cannot serve %s", socket_path.c_str());
      return nullptr;
    }
  }
  if (w.handle == 0) {
    if (error) *error = "cannot register a window endpoint";
    return nullptr;
  }
  state->spare_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  State* raw = state.get();
  state->listen_watch = loop.WatchReadable(state->listen_fd, [raw] { raw->Accept(); });
  {
    std::lock_guard<std::mutex> guard(local_mutex);
    LocalEndpoints()[{folder, w.handle}] = {state, std::this_thread::get_id(), w.pid};
  }
  return std::unique_ptr<WindowEndpoint>(new WindowEndpoint(std::move(state)));
}

WindowEndpoint::~WindowEndpoint() { state_->Close(); }

WindowHandle WindowEndpoint::Handle() const { return state_->info.window.handle; }
const std::string& WindowEndpoint::WindowClass() const { return state_->info.window.window_class; }
const std::string& WindowEndpoint::Title() const { return state_->info.window.title; }
size_t WindowEndpoint::ConnectionCount() const { return state_->connections.size(); }

void WindowEndpoint::SetStalledRecordAge(int64_t ms) {
  state_->stalled_after_ns = ms * int64_t{1000000};
}

std::optional<int64_t> WindowEndpoint::SendToOwnThread(const std::string& folder,
                                                       WindowHandle handle, WindowMessage message) {
  std::shared_ptr<State> state;
  {
    std::lock_guard<std::mutex> guard(local_mutex);
    auto it = LocalEndpoints().find({folder, handle});
    if (it == LocalEndpoints().end() || it->second.thread != std::this_thread::get_id() ||
        it->second.pid != ::getpid()) {
      return std::nullopt;
    }
    state = it->second.state.lock();
  }
  if (!state || state->closed) return std::nullopt;
  message.sent = true;
  message.sender_pid = ::getpid();
  return state->handler ? state->handler(message) : 0;
}

bool WindowEndpoint::SetTitle(std::string title, std::string* error) {
  if (title.size() > wire::kMaxTitleBytes) {
    if (error) *error = "a window title has at most 4096 bytes";
    return false;
  }
  wire::EndpointInfo info = state_->info;
  info.window.title = std::move(title);
  if (!PublishInfo(wire::InfoPath(state_->folder, Handle()), wire::EncodeInfo(info), true, error)) {
    return false;
  }
  state_->info = std::move(info);
  return true;
}

}  // namespace platform
