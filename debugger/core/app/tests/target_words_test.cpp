// The target I/O object's own words reach it from the executor: the
// start-up script's "@monitor on" is taken by the simulator, and a batch
// file's PRINTCLOCKS and MONITOR lines are answered by it.
#include <gtest/gtest.h>

#include <regex>

#include "debugger/core/app/cio_target.h"
#include "debugger/core/app/tests/headless_host.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/target/sim/io_y.h"

namespace {

using headless::HeadlessDebugger;

TEST(TargetWords, StartUpMonitorAndBatchWordsReachTheSimulator) {
  HeadlessDebugger d;
  d.host.make_target = [&d](IoHost& host) {
    auto io = std::make_unique<CIoY>();
    io->SetChipTables(&TheChipTables());
    io->SetHost(&host);
    io->SetDefaultProfile(d.app->m_pProfile.get());
    return std::make_unique<CIoTarget>(std::move(io));
  };
  const std::string console = d.Run({}, "PRINTCLOCKS\nMONITOR 299\n");
  // Nothing refused the start-up script's MONITOR ON.
  EXPECT_EQ(console.find("Code:21050"), std::string::npos) << console;
  EXPECT_TRUE(std::regex_search(console, std::regex("\n\\* Emulate [0-9]+ clocks\n"))) << console;
  EXPECT_NE(console.find("Code:21051"), std::string::npos) << console;
  EXPECT_NE(console.find("Paramater : 299"), std::string::npos) << console;
}

}  // namespace
