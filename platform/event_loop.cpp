/*
 * Serves readable descriptors through poll. RunOnce polls a snapshot of the watches plus the
 * eventfd that Wake writes to, then finds each ready watch again by id, so callbacks may change
 * the list meanwhile. RunUntil repeats this in short slices until its condition holds.
 */
#include "platform/event_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/event_word.h"

namespace platform {

namespace {
constexpr int64_t kConditionSliceMs = 50;
}  // namespace

PollLoop::PollLoop() { wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

PollLoop::~PollLoop() {
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

EventLoop::WatchId PollLoop::WatchReadable(int fd, std::function<void()> on_readable) {
  WatchId id = next_id_++;
  watches_.push_back({id, fd, std::move(on_readable)});
  return id;
}

void PollLoop::Unwatch(WatchId id) {
  std::erase_if(watches_, [id](const Watch& w) { return w.id == id; });
}

void PollLoop::Wake() {
  uint64_t one = 1;
  // The eventfd keeps a count, so a wake sent before poll starts is not lost, and several merge
  // into one.
  if (wake_fd_ >= 0) (void)!::write(wake_fd_, &one, sizeof one);
}

int PollLoop::RunOnce(int timeout_ms) {
  std::vector<pollfd> fds;
  std::vector<WatchId> ids;
  for (const Watch& w : watches_) {
    fds.push_back({w.fd, POLLIN, 0});
    ids.push_back(w.id);
  }
  fds.push_back({wake_fd_, POLLIN, 0});
  int ready = ::poll(fds.data(), fds.size(), timeout_ms);
  // A time-out and a failed poll, EINTR included, both count as no callback run.
  if (ready <= 0) return 0;
  // Reading sets the count back to zero; left unread, it would make every later poll return at
  // once.
  if (fds.back().revents != 0) {
    uint64_t count;
    (void)!::read(wake_fd_, &count, sizeof count);
  }
  int ran = 0;
  // Stops short of the last entry, which is the wake descriptor.
  for (size_t i = 0; i + 1 < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    // Look the source up again: an earlier callback may have removed it.
    auto it = std::find_if(watches_.begin(), watches_.end(),
                           [&](const Watch& w) { return w.id == ids[i]; });
    if (it == watches_.end()) continue;
    std::function<void()> callback = it->on_readable;  // survives its own Unwatch
    callback();
    ++ran;
  }
  return ran;
}

bool PollLoop::RunUntil(const std::function<bool()>& done, int timeout_ms) {
  // With a time-out of 0 or less the deadline has already passed, so done is tested without
  // serving any source.
  int64_t deadline = event_word::MonotonicNs() + static_cast<int64_t>(timeout_ms) * 1000000;
  while (!done()) {
    int64_t left_ms = (deadline - event_word::MonotonicNs()) / 1000000;
    if (left_ms <= 0) return done();
    // A slice, so that a condition that no source signals is still seen.
    RunOnce(static_cast<int>(std::min<int64_t>(left_ms, kConditionSliceMs)));
  }
  return true;
}

}  // namespace platform
