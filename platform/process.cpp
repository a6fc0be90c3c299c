/*
 * Runs child processes, one per Process object. Start resolves the program, makes the pipes,
 * forks, and waits on a report pipe until the child has either reached the new program or sent
 * back its error number. From there pid_, reaped_ and exit_code_ carry the state: Wait, Running
 * and Discard collect the child through Reap, which records the exit code once. RunAndCapture puts
 * these steps together, while ListProcesses reads /proc on its own.
 */
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/text.h"

extern char** environ;

namespace platform {

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A child that exits with 3 gives 3; one killed by signal 9 gives 128 + 9 = 137.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A child with an environment of its own has its program looked up on that PATH, not the parent's;
// the first PATH= entry counts.
std::string PathOfBlock(const std::optional<std::vector<std::string>>& env) {
  if (!env) return GetEnvOr("PATH", "/usr/local/bin:/usr/bin:/bin");
  for (const std::string& e : *env) {
    if (e.compare(0, 5, "PATH=") == 0) return e.substr(5);
  }
  return "/usr/local/bin:/usr/bin:/bin";
}

// The child's error number, for the parent, and its change of folder.
// Between fork and exec the child calls the kernel directly where a
// library preloaded into the program may wrap the call: such a wrapper can
// take a lock of its own that another thread held at the fork (a device
// emulator's does), and the child would wait for it forever.
void ChildReport(int fd, int err) {
  long r = ::syscall(SYS_write, fd, &err, sizeof err);
  (void)r;
}

int ChildChdir(const char* path) { return static_cast<int>(::syscall(SYS_chdir, path)); }

}  // namespace

std::string FindProgram(const std::string& program, const std::string& path) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return program;
  for (const std::string& dir : SplitString(path, ':')) {
    std::string candidate = JoinPath(dir.empty() ? "." : dir, program);
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}

Process::Process(Process&& o) noexcept { *this = std::move(o); }

Process& Process::operator=(Process&& o) noexcept {
  if (this != &o) {
    Discard();
    pid_ = o.pid_;
    group_ = o.group_;
    reaped_ = o.reaped_;
    exit_code_ = o.exit_code_;
    in_fd_ = o.in_fd_;
    out_fd_ = o.out_fd_;
    err_fd_ = o.err_fd_;
    // The source must forget the child and the pipe ends, or its destructor would close and wait
    // for what this object now owns.
    o.pid_ = -1;
    o.reaped_ = false;
    o.in_fd_ = o.out_fd_ = o.err_fd_ = -1;
  }
  return *this;
}

Process::~Process() { Discard(); }

// Lets go of the child without sending it a signal. One that is still running gets a detached
// thread that waits for it, so no zombie stays; the thread holds a copy of the pid because the
// object may be gone by then.
void Process::Discard() {
  CloseFds();
  if (pid_ > 0 && !reaped_ && !Reap(WNOHANG)) {
    pid_t pid = pid_;
    std::thread([pid] {
      int status;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  pid_ = -1;
}

void Process::CloseFds() {
  CloseFd(in_fd_);
  CloseFd(out_fd_);
  CloseFd(err_fd_);
}

void Process::CloseStdin() { CloseFd(in_fd_); }

bool Process::Start(const ProcessOptions& o, std::string* error) {
  // pid_ stays set after the child has ended, so an object that has started one refuses a second;
  // after a failed Start it can be tried again.
  if (pid_ > 0) {
    if (error) *error = "process already started";
    return false;
  }
  if (o.argv.empty() || o.argv[0].empty()) {
    if (error) *error = "no program to run";
    return false;
  }
  std::string program = FindProgram(o.argv[0], PathOfBlock(o.env));
  if (program.empty()) {
    if (error) *error = StrPrintf("cannot run %s: program not found", o.argv[0].c_str());
    return false;
  }
  if (!o.cwd.empty() && !IsDirectory(o.cwd)) {
    if (error) *error = StrPrintf("cannot run %s: no folder %s", o.argv[0].c_str(), o.cwd.c_str());
    return false;
  }

  // Everything the child needs is built before fork: after it only
  // async-signal-safe calls are made.
  std::vector<char*> argv;
  for (const std::string& a : o.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  char** env = environ;
  if (o.env) {
    for (const std::string& e : *o.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    env = envp.data();
  }

  // report carries the child's errno back. Its write end closes on exec, so the parent reads 0
  // bytes when the program started and a whole int when a step before that failed.
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1}, report[2] = {-1, -1};
  auto close_all = [&] {
    for (int* p : {in_pipe, out_pipe, err_pipe, report}) {
      CloseFd(p[0]);
      CloseFd(p[1]);
    }
  };
  if ((o.in == StreamMode::kPipe && ::pipe2(in_pipe, O_CLOEXEC) != 0) ||
      (o.out == StreamMode::kPipe && ::pipe2(out_pipe, O_CLOEXEC) != 0) ||
      (o.err == StreamMode::kPipe && ::pipe2(err_pipe, O_CLOEXEC) != 0) ||
      ::pipe2(report, O_CLOEXEC) != 0) {
    // The message is built before close_all, whose close calls may change errno.
    if (error) *error = StrPrintf("cannot make pipes: %s", std::strerror(errno));
    close_all();
    return false;
  }
  int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);

  pid_t pid = ::fork();
  if (pid < 0) {
    if (error) *error = StrPrintf("cannot start %s: %s", o.argv[0].c_str(), std::strerror(errno));
    close_all();
    CloseFd(null_fd);
    return false;
  }
  if (pid == 0) {
    // The parent's own setpgid fails once the child has passed exec, so the child cannot leave it
    // to that call.
    if (o.new_process_group) ::setpgid(0, 0);
    // A signal mask and an ignored SIGPIPE pass through exec; without the reset the new program
    // would start with the parent's.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    auto place = [&](StreamMode m, int pipe_end, int target) {
      // Stays -1 for kInherit, which leaves the target as it is. A copy made by dup2 loses the
      // close-on-exec flag and so survives execve.
      int src = -1;
      if (m == StreamMode::kNull) src = null_fd;
      if (m == StreamMode::kPipe) src = pipe_end;
      if (m == StreamMode::kStdout) src = STDOUT_FILENO;
      if (src >= 0 && ::dup2(src, target) < 0) {
        ChildReport(report[1], errno);
        ::_exit(127);
      }
    };
    place(o.in, in_pipe[0], STDIN_FILENO);
    place(o.out, out_pipe[1], STDOUT_FILENO);
    // Comes after stdout, because kStdout copies whatever descriptor 1 is by now.
    place(o.err, err_pipe[1], STDERR_FILENO);
    if (!o.cwd.empty() && ChildChdir(o.cwd.c_str()) != 0) {
      ChildReport(report[1], errno);
      ::_exit(127);
    }
    ::execve(program.c_str(), argv.data(), env);
    ChildReport(report[1], errno);
    ::_exit(127);
  }

  // Set the group from this side too, so a signal sent right after Start
  // already reaches it.
  if (o.new_process_group) ::setpgid(pid, pid);
  CloseFd(null_fd);
  // If the parent kept this write end, the read below would never see the end of the pipe. The
  // same goes for out_pipe[1] and a later reader of the output.
  CloseFd(report[1]);
  CloseFd(in_pipe[0]);
  CloseFd(out_pipe[1]);
  CloseFd(err_pipe[1]);
  int child_errno = 0;
  ssize_t n;
  while ((n = ::read(report[0], &child_errno, sizeof child_errno)) < 0 && errno == EINTR) {
  }
  CloseFd(report[0]);
  pid_ = pid;
  group_ = o.new_process_group;
  reaped_ = false;
  exit_code_.reset();
  if (n == static_cast<ssize_t>(sizeof child_errno)) {
    Reap(0);
    pid_ = -1;
    close_all();
    if (error) *error = StrPrintf("cannot run %s: %s", o.argv[0].c_str(), std::strerror(child_errno));
    return false;
  }
  in_fd_ = in_pipe[1];
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  return true;
}

bool Process::Reap(int options) {
  // Once the child is reaped its number may pass to another process, so waitpid is not called
  // again.
  if (pid_ <= 0 || reaped_) return reaped_;
  int status = 0;
  pid_t r;
  while ((r = ::waitpid(pid_, &status, options)) < 0 && errno == EINTR) {
  }
  if (r == pid_) {
    reaped_ = true;
    exit_code_ = ExitCodeOf(status);
    return true;
  }
  if (r < 0 && errno == ECHILD) {
    // Somebody else reaped it; its code is lost.
    reaped_ = true;
    exit_code_ = 255;
    return true;
  }
  return false;
}

std::optional<int> Process::Wait(int timeout_ms) {
  if (pid_ <= 0) return exit_code_;
  if (reaped_) return exit_code_;
  if (timeout_ms < 0) {
    Reap(0);
    return exit_code_;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The pause doubles from 0.2 ms up to 12.8 ms, the first value not below 10, so a wait can run
  // over its limit by about that much. A timeout of 0 checks once without sleeping.
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (Reap(WNOHANG)) return exit_code_;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(10)) pause *= 2;
  }
}

// Also collects a child that has ended, so ExitCode() has its value once this turns false for a
// started process.
bool Process::Running() { return pid_ > 0 && !Reap(WNOHANG); }

bool Process::Terminate(int signal) {
  if (pid_ <= 0 || reaped_) return false;
  // A negative pid reaches the whole group; if that fails, the child alone is tried.
  if (group_ && ::kill(-pid_, signal) == 0) return true;
  return ::kill(pid_, signal) == 0;
}

std::optional<int> RunAndCapture(ProcessOptions options, std::string& output, std::string* error) {
  output.clear();
  options.out = StreamMode::kPipe;
  if (options.in == StreamMode::kInherit) options.in = StreamMode::kNull;
  Process p;
  if (!p.Start(options, error)) return std::nullopt;
  char buf[8192];
  // Reads to the end before waiting: a child that has filled the pipe blocks until it is emptied,
  // so calling Wait first could hang.
  for (;;) {
    ssize_t n = ::read(p.StdoutFd(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buf, static_cast<size_t>(n));
  }
  return p.Wait();
}

std::vector<ProcessInfo> ListProcesses() {
  std::vector<ProcessInfo> list;
  DIR* d = ::opendir("/proc");
  if (!d) return list;
  while (dirent* e = ::readdir(d)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    std::string dir = StrPrintf("/proc/%ld", pid);
    std::string stat;
    if (!ReadWholeFile(dir + "/stat", stat, nullptr, 1 << 16)) continue;
    // "pid (comm) state ppid ...": comm may hold blanks and ')'.
    size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    ProcessInfo info;
    info.pid = static_cast<pid_t>(pid);
    // For "12 (a) b) S 1" the name is "a) b", and rest starts with "S" and "1", the parent's pid.
    info.name = stat.substr(open + 1, close - open - 1);
    std::vector<std::string> rest = SplitString(TrimSpaces(std::string_view(stat).substr(close + 1)), ' ');
    if (rest.size() >= 2) info.ppid = static_cast<pid_t>(std::strtol(rest[1].c_str(), nullptr, 10));
    char buf[4096];
    ssize_t n = ::readlink((dir + "/exe").c_str(), buf, sizeof buf - 1);
    if (n > 0) info.exe.assign(buf, static_cast<size_t>(n));
    list.push_back(std::move(info));
  }
  ::closedir(d);
  return list;
}

}  // namespace platform
