// The README's first hour, step by step, as its user waits for it: the
// first-hour test on the delivered programs (first_hour_tests, openbox on a
// private 1280 x 1024 Xvfb display, every step a key or a click through
// XTest) run several times, each step timed from its key or click until the
// screen settled (two grabs in a row alike, a caret's blink aside; for the
// running panel, until its first change); the median, the least and the
// most of each step over the runs, and the load average before and after.
//
//   build/bench/bench_first_hour [runs]      (3 runs when none is given)
//
// A run whose test fails is reported and left out of the figures.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::printf("load average before: %s\n", LoadAverage().c_str());
  const std::string times = "/tmp/bench_first_hour." + std::to_string(::getpid()) + ".times";
  std::vector<std::string> order;
  std::map<std::string, std::vector<double>> steps;
  int passed = 0;
  for (int run = 0; run < runs; ++run) {
    std::remove(times.c_str());
    const std::string command = "QENTRA_FIRST_HOUR_TIMES='" + times + "' '" QENTRA_FIRST_HOUR_TEST
                                "' --gtest_brief=1 > '" + times + ".log' 2>&1";
    const int status = std::system(command.c_str());
    if (status != 0) {
      std::printf("run %d: the test failed (log: %s.log)\n", run + 1, times.c_str());
      continue;
    }
    ++passed;
    std::ifstream in(times);
    for (std::string line; std::getline(in, line);) {
      const size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const std::string name = line.substr(0, tab);
      if (steps.find(name) == steps.end()) order.push_back(name);
      steps[name].push_back(std::atof(line.c_str() + tab + 1));
    }
    std::printf("run %d: load average %s\n", run + 1, LoadAverage().c_str());
  }
  std::remove(times.c_str());
  std::printf("%d of %d runs passed\n%-24s %10s %10s %10s %5s\n", passed, runs, "step", "median_ms", "min_ms",
              "max_ms", "runs");
  for (const std::string& name : order) {
    std::vector<double> v = steps[name];
    std::sort(v.begin(), v.end());
    const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    std::printf("%-24s %10.0f %10.0f %10.0f %5zu\n", name.c_str(), median, v.front(), v.back(), v.size());
  }
  std::printf("load average after: %s\n", LoadAverage().c_str());
  return passed == runs ? 0 : 1;
}
