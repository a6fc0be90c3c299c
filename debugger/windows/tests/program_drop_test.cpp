// The drag item's services over a real target I/O object: a RAM range copied
// from a memory window carries the bytes the target holds at that moment.
#include <gtest/gtest.h>

#include <memory>

#include "debugger/command/chip_memory_kinds.h"
#include "debugger/command/command_environment.h"
#include "debugger/target/tests/fake_io.h"
#include "debugger/windows/program_drop_services.h"

namespace dbgwin::test {
namespace {

TEST(ProgramDropServicesTest, ARamRangeCarriesTheTargetBytesAndItsText) {
  ChipTables chips;
  chips.InstallBuiltIn();
  chips.count = 1;
  chips.records[0] = TestChip();
  RecordingHost host;
  ScratchProfile profile;
  auto io = std::make_unique<FakeIo>();
  io->SetChipTables(&chips);
  io->SetHost(&host);
  io->SetDefaultProfile(&profile.profile);
  io->SetMemoryState(2);
  uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
  io->AccessMemory(CIo::kOpSet, bytes, 0x100, 4);

  ChipMemoryKinds kinds(&chips.records[0]);
  CommandEnvironment saved = CommandEnv();
  CommandEnv().memory_kinds = &kinds;
  ProgramDropServices services(*io, [] { return -1; });
  SetDropServices(&services);

  CDropData item;
  item.m_ramStart = 0x100;
  item.m_ramEnd = 0x103;
  item.m_present = DDF_RAM_RANGE;
  item.m_wanted = DDF_RAM_DATALIST;  // read at the moment of the copy
  item.DeriveFormats();
  item.m_wanted = DDF_DEFAULT_WANTED;
  item.DeriveFormats();
  EXPECT_EQ(item.m_ramList, (std::vector<uint32_t>{0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(item.m_text, " 12 34 56 78");  // the byte list comes first among the text forms
  EXPECT_EQ(item.m_ramData, 0x12u);
  EXPECT_FALSE(item.Has(DDF_SYMBOL));  // no program loaded

  SetDropServices(nullptr);
  CommandEnv() = saved;
}

}  // namespace
}  // namespace dbgwin::test
