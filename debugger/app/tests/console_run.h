// qorqnt-console on the sample chip and the counter program, in a folder of
// the test's own: a script through a pipe, or a user at a terminal (a
// pseudo-terminal the test types into and reads the screen text of).
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "debugger/app/tests/sample_setup.h"
#include "platform/file.h"
#include "platform/process.h"
#include "testing/debugger_setup.h"
#include "testing/temp_folder.h"

namespace console_run {

class ConsoleRun {
 public:
  // The folder holds the program and the settings from the start.
  ConsoleRun() {
    EXPECT_TRUE(platform::ReadWholeFile(QENTRA_SAMPLE_ZLD, zld));
    Setup().Write(folder);
  }
  ~ConsoleRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  // A script through a pipe: the output (standard error merged in) and the
  // exit code.
  std::string Piped(const std::string& script, std::optional<int>* exitCode = nullptr) {
    platform::ProcessOptions options = Options();
    options.in = platform::StreamMode::kPipe;
    options.out = platform::StreamMode::kPipe;
    options.err = platform::StreamMode::kStdout;
    platform::Process process;
    std::string error;
    if (!process.Start(options, &error)) {
      ADD_FAILURE() << error;
      return {};
    }
    for (size_t done = 0; done < script.size();) {
      const ssize_t n = ::write(process.StdinFd(), script.data() + done, script.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    process.CloseStdin();
    std::string output;
    ReadAll(process.StdoutFd(), output, "");
    const std::optional<int> code = process.Wait(60000);
    if (exitCode != nullptr) *exitCode = code;
    return output;
  }

  // A user at a terminal: the console's standard streams are a
  // pseudo-terminal.
  bool StartTerminal() {
    const platform::ProcessOptions options = Options();
    std::vector<char*> argv, envp;
    std::vector<std::string> env = *options.env;
    for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      if (::chdir(folder.Path().c_str()) != 0) ::_exit(127);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    return true;
  }
  void Type(const std::string& text) {
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(master_, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // Reads the terminal until `marker` shows after what the last call found.
  bool ReadUntil(const std::string& marker) {
    if (!ReadAll(master_, screen, marker, seen_)) return false;
    seen_ = screen.find(marker, seen_) + marker.size();
    return true;
  }
  // Ends the session with Q and the end of input; the exit code.
  std::optional<int> FinishTerminal() {
    Type("QQ\n");
    ReadAll(master_, screen, "");
    // A console that does not end within a minute is ended here.
    int status = 0;
    const pid_t pid = std::exchange(pid_, -1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the console did not end; it showed:\n" << screen;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return std::nullopt;
      }
      ::usleep(20000);
    }
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
  }

  testing_support::TempFolder folder;
  std::string zld;     // the chip description, written at the start
  std::string screen;  // what the terminal showed

 private:
  testing_support::DebuggerSetup Setup() const {
    testing_support::DebuggerSetup setup = qorqnt_tests::SampleSetup(folder.File("config"));
    setup.chip_text = zld;
    return setup;
  }
  platform::ProcessOptions Options() {
    Setup().Write(folder);
    return testing_support::DebuggerProcess({QENTRA_CONSOLE_PROGRAM}, folder,
                                            folder.File("config"));
  }
  // Reads until `marker` is in `out` (an empty marker: to the end); a
  // console silent for 60 s fails the test instead of hanging it.
  static bool ReadAll(int fd, std::string& out, const std::string& marker, size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    char buffer[65536];
    while (marker.empty() || out.find(marker, from) == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 60000) <= 0) {
        ADD_FAILURE() << "no \"" << marker << "\" within the time; the console showed:\n" << out;
        return false;
      }
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) return marker.empty();  // a terminal's end reads as an error
      out.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  size_t seen_ = 0;  // the screen text up to the last marker found
  pid_t pid_ = -1;
  int master_ = -1;
};

}  // namespace console_run
