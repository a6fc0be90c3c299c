// The target I/O object's own words reach it from the executor: the
// start-up script's "@monitor on" is taken by the simulator, and a batch
// file's PRINTCLOCKS and MONITOR lines are answered by it. A broken link
// to the target ends the debugger after one report.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "debugger/session/cio_target.h"
#include "debugger/session/tests/headless_host.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/target/sim/io_y.h"

namespace {

using headless::HeadlessDebugger;

// The simulator, whose link to the debugger can be broken as a cable can.
class BreakableSim : public CIoY {
 public:
  void BreakLink() {
    IoLockGuard guard(Lock);
    m_bCommError = 1;
  }
};

// Starts `d` on the simulator; the back end stays reachable through `sim`.
void UseSimulator(HeadlessDebugger& d, BreakableSim*& sim) {
  d.UseSimulator([&sim] {
    auto io = std::make_unique<BreakableSim>();
    sim = io.get();
    return io;
  });
  d.poll_run_state = false;
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(TargetWords, StartUpMonitorAndBatchWordsReachTheSimulator) {
  HeadlessDebugger d;
  BreakableSim* sim = nullptr;
  UseSimulator(d, sim);
  const std::string console = d.Run({}, "PRINTCLOCKS\nMONITOR 299\n");
  // Nothing refused the start-up script's MONITOR ON.
  EXPECT_EQ(console.find("Code:21050"), std::string::npos) << console;
  EXPECT_TRUE(std::regex_search(console, std::regex("\n\\* Emulate [0-9]+ clocks\n"))) << console;
  EXPECT_NE(console.find("Code:21051"), std::string::npos) << console;
  EXPECT_NE(console.find("Paramater : 299"), std::string::npos) << console;
}

TEST(TargetWords, ABrokenCableIsReportedOnceAndTheDebuggerQuits) {
  HeadlessDebugger d;
  BreakableSim* sim = nullptr;
  UseSimulator(d, sim);
  d.Run({}, "");
  ASSERT_NE(sim, nullptr);
  sim->BreakLink();
  for (int i = 0; i < 5; ++i) d.app->OnIdle(i);
  const std::string console = d.Console();
  EXPECT_EQ(CountOf(console, "Code:21554"), 1u) << console;
  EXPECT_EQ(std::count(d.host.events.begin(), d.host.events.end(), "quiet close"), 1);
}

}  // namespace
