// Child processes, started from an argument vector (never a shell string),
// with a working folder, an environment, redirected streams and a process
// group of their own. Every child is reaped: by Wait(), or, when the Process
// object goes away first, by a background waiter.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class StreamMode {
  kInherit,  // the parent's stream
  kNull,     // /dev/null
  kPipe,     // a pipe the parent reads or writes
  kStdout,   // stderr only: the same place as stdout
};

struct ProcessOptions {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH when it holds no '/'
  std::string cwd;                // empty: the parent's
  // Full environment block ("NAME=value"); nullopt: the parent's.
  std::optional<std::vector<std::string>> env;
  StreamMode in = StreamMode::kInherit;
  StreamMode out = StreamMode::kInherit;
  StreamMode err = StreamMode::kInherit;
  bool new_process_group = true;
};

class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  ~Process();

  // False with `error` set when the program cannot be found or started; no
  // child is left behind then.
  bool Start(const ProcessOptions& options, std::string* error = nullptr);

  pid_t Pid() const { return pid_; }
  bool Started() const { return pid_ > 0; }
  // Pipe ends (-1 when not piped). The caller may close them early.
  int StdinFd() const { return in_fd_; }
  int StdoutFd() const { return out_fd_; }
  int StderrFd() const { return err_fd_; }
  void CloseStdin();

  // Waits up to `timeout_ms` (-1: forever). The exit code once the child has
  // ended: its status, or 128 + the signal number that ended it.
  std::optional<int> Wait(int timeout_ms = -1);
  bool Running();
  std::optional<int> ExitCode() const { return exit_code_; }
  // Sends `signal` to the child's process group (or the child alone).
  bool Terminate(int signal = 15);

 private:
  void CloseFds();
  void Discard();
  bool Reap(int options);

  pid_t pid_ = -1;
  bool group_ = false;
  bool reaped_ = false;
  std::optional<int> exit_code_;
  int in_fd_ = -1, out_fd_ = -1, err_fd_ = -1;
};

// Runs a program to its end and collects its standard output (stderr as
// `err` says). Returns the exit code, or nullopt when it could not start.
std::optional<int> RunAndCapture(ProcessOptions options, std::string& output,
                                 std::string* error = nullptr);

// Looks `program` up as execvp would on `path` (a PATH value); empty when
// not found. A name with '/' is returned as it stands.
std::string FindProgram(const std::string& program, const std::string& path);

struct ProcessInfo {
  pid_t pid = 0;
  pid_t ppid = 0;
  std::string name;  // the kernel's short command name
  std::string exe;   // full path of the program file, when readable
};
// A snapshot of the user's visible processes from /proc.
std::vector<ProcessInfo> ListProcesses();

}  // namespace platform
