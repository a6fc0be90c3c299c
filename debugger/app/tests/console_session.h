// A session of the console program as a user runs it: the sample's chip
// description and the counter program in a folder of the test's own,
// settings there, commands from a batch file and from standard input.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testing/debugger_setup.h"
#include "testing/temp_folder.h"
#include "testing/test_user.h"

namespace console_session {

// What one run of the console printed (standard error merged in) and how it
// ended.
struct RunResult {
  std::string output;
  std::optional<int> exit_code;
};

struct Session {
  testing_support::TempFolder folder;
  platform::Process process;
  RunResult result;
  // Settings: the folder named by ENV_PATH (its QorQnt/ subfolder made
  // unless told not to).
  std::string config = folder.File("config");
  bool make_settings_folder = true;
  // ENV_PATH in the INI; without it the settings go to XDG_CONFIG_HOME.
  bool write_env_path = true;
  std::vector<std::string> arguments;
  // ZLD_FILE names the sample's chip description unless cleared, or this
  // text in its place when set.
  bool write_zld = true;
  std::string zld_text;
  // Further INI lines of the debugger's section ("KEY=value\r\n" each).
  std::string ini_extra;
  // Runs the console as this user (the test's folder given to it) when set.
  const testing_support::TestUser* user = nullptr;
  // Words that run the program inside another (a shell that prepares its
  // surroundings and runs "$@", say): put before it.
  std::vector<std::string> wrapper;

  // Starts the console with `batch` as the initial batch file (none when
  // empty); standard input stays open. `extraEnv` adds NAME=value lines.
  bool Start(const std::string& batch, const std::vector<std::string>& extraEnv = {}) {
    platform::ProcessOptions options = Prepare(batch, extraEnv);
    options.in = platform::StreamMode::kPipe;
    options.out = platform::StreamMode::kPipe;
    options.err = platform::StreamMode::kStdout;
    std::string error;
    if (!process.Start(options, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return true;
  }

  // Writes the session's files and gives the console's command line,
  // folder and environment.
  platform::ProcessOptions Prepare(const std::string& batch,
                                   const std::vector<std::string>& extraEnv = {}) {
    const testing_support::DebuggerSetup setup{.program = QENTRA_COUNTER_ELF,
                                               .chip_file = QENTRA_SAMPLE_ZLD,
                                               .chip_text = zld_text,
                                               .write_chip_key = write_zld,
                                               .settings = config,
                                               .write_settings_key = write_env_path,
                                               .make_settings_folder = make_settings_folder,
                                               .lines = ini_extra,
                                               .batch = batch,
                                               .batch_name = "run.cmd"};
    setup.Write(folder);

    std::vector<std::string> argv;
    if (user != nullptr) {
      if (!user->Own(folder.Path())) ADD_FAILURE() << "cannot give the folder to " << user->Name();
      argv = user->RunAs();
    }
    argv.insert(argv.end(), wrapper.begin(), wrapper.end());
    argv.push_back(QENTRA_CONSOLE_PROGRAM);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testing_support::DebuggerProcess(argv, folder, config, extraEnv);
  }

  void Type(const std::string& input) {
    for (size_t done = 0; done < input.size();) {
      const ssize_t n = ::write(process.StdinFd(), input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }

  // Reads output until `marker` appears (true) or the output ends; a
  // console that stays silent for 60 s, or still writes after 300 s, fails
  // the test instead of hanging it.
  bool ReadUntil(const std::string& marker) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    char buffer[65536];
    // Only the text that came since the last look is searched: a dump
    // writes megabytes.
    size_t from = 0;
    while (marker.empty() || result.output.find(marker, from) == std::string::npos) {
      from = result.output.size() > marker.size() ? result.output.size() - marker.size() : 0;
      pollfd fd{process.StdoutFd(), POLLIN, 0};
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "still writing after 300 s";
        process.Terminate(9);
        return false;
      }
      if (::poll(&fd, 1, 60000) <= 0) {
        ADD_FAILURE() << "no output for 60 s:\n" << result.output.substr(0, 4000);
        process.Terminate(9);
        return false;
      }
      const ssize_t n = ::read(process.StdoutFd(), buffer, sizeof buffer);
      if (n <= 0) return false;
      result.output.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  // Ends the input, reads the rest of the output and waits for the exit.
  RunResult Finish() {
    process.CloseStdin();
    ReadUntil("");
    result.exit_code = process.Wait(60000);
    return result;
  }

  RunResult Run(const std::string& batch, const std::string& input,
                const std::vector<std::string>& extraEnv = {}) {
    if (!Start(batch, extraEnv)) return result;
    Type(input);
    return Finish();
  }
};

}  // namespace console_session
