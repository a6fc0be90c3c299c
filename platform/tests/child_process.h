// Forked child processes for tests that need a second process of the user.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace platform_testing {

inline int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A forked process running `body` (its result is the exit code); the body
// may report readiness through the descriptor it is given. A child still
// running when the object goes is killed.
class Child {
 public:
  explicit Child(const std::function<int(int ready_fd)>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      ::_exit(body(fds[1]));
    }
    ::close(fds[1]);
    ready_fd_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (ready_fd_ >= 0) ::close(ready_fd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  static void SignalReady(int fd) { (void)!::write(fd, "r", 1); }
  bool WaitReady() {
    char c;
    return ::read(ready_fd_, &c, 1) == 1;
  }
  pid_t Pid() const { return pid_; }
  bool Exited() {
    int status = 0;
    if (!reaped_ && ::waitpid(pid_, &status, WNOHANG) == pid_) Record(status);
    return reaped_;
  }
  int Wait() {
    int status = 0;
    if (!reaped_ && ::waitpid(pid_, &status, 0) == pid_) Record(status);
    return code_;
  }

 private:
  void Record(int status) {
    reaped_ = true;
    code_ = ExitCodeOf(status);
  }
  pid_t pid_ = -1;
  int ready_fd_ = -1;
  bool reaped_ = false;
  int code_ = -1;
};

// Runs `body` in a child process to its end and returns its exit code.
inline int InChild(const std::function<int()>& body) {
  Child child([&](int) { return body(); });
  return child.Wait();
}

}  // namespace platform_testing
