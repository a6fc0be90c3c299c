// The program object's rows in the running application: a load is followed
// by the code-row build in the idle loop and one code-list-changed event to
// the views, statement ranges come in the target's form, and the
// frame-closing event reaches the map dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "debugger/session/program_data_adapter.h"
#include "debugger/session/tests/headless_host.h"
#include "debugger/command/executor.h"
#include "debugger/command/notify_codes.h"
#include "platform/env.h"

namespace {

using headless::EventRecord;
using headless::FakeView;
using headless::HeadlessDebugger;

constexpr const char* kChipDescription =
    "A:TQ71F000\nC:TQ71F000/TQ71F001/\nD:400\nF:8000\nG:FFFF\nJ:1\nZ:\n";

TEST(ProgramRowsInTheApplication, LoadBuildsTheRowsInIdleCallsAndClosingDumpsTheMap) {
  HeadlessDebugger d;
  d.UseSimulator();
  HeadlessDebugger::Options options;
  options.zld = kChipDescription;
  options.profile_file = d.WriteEarlierSessionProfile();
  ASSERT_TRUE(d.Start(options));
  d.RunStartupScript();
  std::vector<EventRecord> log;
  FakeView view{"code", log};
  d.host.windows.frames.push_back({&view, false, &view, &view});
  d.app->RebuildViewList();

  const std::string path = d.folder.File("counter.elf");
  std::filesystem::copy_file(QENTRA_COUNTER_ELF, path);
  ExecuteCommand("LOAD \"" + path + "\"");
  d.RunUntilIdle();
  auto* adapter = dynamic_cast<CPrgDataAdapter*>(d.app->m_pPrgData.get());
  ASSERT_NE(adapter, nullptr);
  CPrgData& program = adapter->Program();
  EXPECT_EQ(program.BuildCursor(), -1);
  EXPECT_EQ(program.CodeRow(0), 0x80008000u);        // the label row of _start
  EXPECT_FALSE(program.IsInstructionStart(0x8006));  // inside the first call
  // The statement of the four-byte call, as the run machine's line steps
  // take it: the addresses from its start up to the next statement.
  uint32_t low = 0, high = 0;
  ASSERT_TRUE(adapter->GetStatementRange(0x8006, low, high));
  EXPECT_EQ(low, 0x8004u);
  EXPECT_EQ(high, 0x8008u);
  EXPECT_TRUE(adapter->IsInSourceFile(0x8004));
  EXPECT_FALSE(adapter->IsInSourceFile(0xF000));
  int changed = 0;
  for (const EventRecord& r : log) changed += r.code == ZN_CODE_LIST_CHANGED;
  EXPECT_EQ(changed, 1);

  const std::optional<std::string> oldDir = platform::GetEnv("DUMPMAP_DIR");
  const std::optional<std::string> oldModule = platform::GetEnv("DUMPMAP_MODULE");
  platform::SetEnv("DUMPMAP_DIR", d.folder.Path());
  platform::SetEnv("DUMPMAP_MODULE", "COUNTER.S");
  d.app->Notify(ZN_FRAME_CLOSING, 0, true, nullptr);
  oldDir ? platform::SetEnv("DUMPMAP_DIR", *oldDir) : platform::UnsetEnv("DUMPMAP_DIR");
  oldModule ? platform::SetEnv("DUMPMAP_MODULE", *oldModule) : platform::UnsetEnv("DUMPMAP_MODULE");
  const std::string map = d.folder.Read("COUNTER.S.map");
  EXPECT_NE(map.find("| 1:      callf   add_step\r\n"), std::string::npos) << map;
}

}  // namespace
