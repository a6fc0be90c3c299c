// Whole-process timing for the benchmarks that compare one of our programs
// with a peer tool on the same input: each run is spawned, reaped with its
// resource use, and the two programs alternate so that a drift in the
// machine's speed touches both alike.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <string>
#include <vector>

#include "platform/file.h"

extern char** environ;

namespace bench_support {

struct ProcessRun {
  bool ok = false;
  double seconds = 0;  // wall time from spawn to reaped
  double cpu_seconds = 0;  // user and system time of the command
  long peak_kb = 0;    // the command's largest resident set, when asked for
};

// Runs `argv` (argv[0] a path) in `cwd` with standard input from `input`
// (or /dev/null), its output thrown away and its errors in `errors` (or
// thrown away too). With `peak`, the command's peak is measured too; its
// times then include the timer program's own start.
inline ProcessRun RunProcess(const std::vector<std::string>& argv, const std::string& cwd = {},
                             const std::string& input = {}, const std::string& errors = {},
                             bool all_output = false, bool peak = false) {
  ProcessRun run;
  // A child spawned from this process carries this process's resident set
  // in its own peak, so the peak comes from a small timer program that
  // starts the command itself.
  const std::string peak_file = (cwd.empty() ? std::string(".") : cwd) + "/bench-peak.txt";
  std::vector<std::string> full;
  if (peak) full = {"/usr/bin/time", "-f", "%M", "-o", peak_file};
  full.insert(full.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (const std::string& a : full) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors.empty() ? "/dev/null" : errors.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (all_output)
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return run;
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  run.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  std::string text;
  if (peak && platform::ReadWholeFile(peak_file, text)) run.peak_kb = std::atol(text.c_str());
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Runs ours and the peer in turn each iteration; the iteration's time is
// ours, and the counters give the peer's mean time, the ratio of the
// totals and both peaks.
inline void ComparePair(benchmark::State& state, const std::vector<std::string>& ours,
                        const std::vector<std::string>& peer, const std::string& cwd = {},
                        const std::string& input = {}) {
  const std::string errors = (cwd.empty() ? std::string(".") : cwd) + "/bench-errors.txt";
  double ours_total = 0, peer_total = 0, ours_cpu = 0, peer_cpu = 0;
  long ours_peak = 0, peer_peak = 0;
  for (auto _ : state) {
    const ProcessRun a = RunProcess(ours, cwd, input, errors);
    const ProcessRun b = peer.empty() ? ProcessRun{true} : RunProcess(peer, cwd, input, errors);
    if (!a.ok || !b.ok) {
      // Once more with everything it prints, to say why.
      RunProcess(!a.ok ? ours : peer, cwd, input, errors, true);
      std::string text;
      platform::ReadWholeFile(errors, text);
      state.SkipWithError(((!a.ok ? ours[0] : peer[0]) + " failed: " + text).c_str());
      return;
    }
    state.SetIterationTime(a.seconds);
    ours_total += a.seconds;
    peer_total += b.seconds;
    ours_cpu += a.cpu_seconds;
    peer_cpu += b.cpu_seconds;
  }
  // The peaks from runs of their own, outside the timed ones.
  for (int i = 0; i < 3; ++i) {
    ours_peak = std::max(ours_peak, RunProcess(ours, cwd, input, errors, false, true).peak_kb);
    if (!peer.empty())
      peer_peak = std::max(peer_peak, RunProcess(peer, cwd, input, errors, false, true).peak_kb);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["peak_kb"] = static_cast<double>(ours_peak);
  state.counters["cpu_ms"] = ours_cpu / n * 1e3;
  if (!peer.empty()) {
    state.counters["peer_ms"] = peer_total / n * 1e3;
    state.counters["peer_peak_kb"] = static_cast<double>(peer_peak);
    state.counters["peer_cpu_ms"] = peer_cpu / n * 1e3;
    state.counters["ratio"] = peer_total > 0 ? ours_total / peer_total : 0;
  }
}

}  // namespace bench_support
