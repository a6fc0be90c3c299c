// Status files: SaveState into a profile file, LoadState from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "debugger/target/tests/fake_io.h"
#include "testing/temp_folder.h"

namespace {

// Saves the target's state into a status file and opens that file again
// for reading, as the SAVE and RELOAD commands do.
void SaveToFile(CIo& io, const std::vector<std::string>& options, const std::string& path) {
  CProfile out;
  ASSERT_TRUE(out.Open(path, false, true));
  ASSERT_EQ(io.SaveState(options, &out), 1);
  // The file is complete only after the close. The tests then open it themselves for reading.
  ASSERT_TRUE(out.Close());
}

// Gives every block of the target a state of its own.
void FillState(FakeTarget& t) {
  // Needs a stopped target, since the sets below are refused otherwise. The memory values depend
  // on the address, so a block loaded at a shifted address would not compare equal.
  for (uint32_t a = 0; a < 0x800; ++a) t.io->WriteValue(a, a * 5 + 3, 1);
  for (uint32_t a = 0x7F00; a < 0x8000; ++a) t.io->WriteValue(a, a ^ 0x5A, 1);
  // A stride of 0x101 writes 256 bytes across the 64 KB window, the last at 0xA0000 + 255 * 0x101
  // = 0xAFFFF, so both ends are covered.
  for (uint32_t a = 0xA0000; a <= 0xAFFFF; a += 0x101) t.io->WriteValue(a, a >> 4, 1);
  for (uint32_t a = 0x8000; a < 0x8400; ++a) t.io->WriteValue(a, a * 3, 1);
  ::DtIodReg reg{};
  // The largest value is 0x1111 * 15 = 0xFFFF, which still fits in 16 bits.
  for (int i = 0; i < 16; ++i) reg.awR[i] = static_cast<uint16_t>(0x1111 * i);
  reg.dwPC = 0x8222;
  t.io->DtIodReg(&reg, CIo::kOpSet);
  ::DtIodBcn bcn{1, 0, 1};
  // Selects condition 1 before the trigger record is set, because the record is stored under the
  // selected number.
  t.io->DtIodBcn(&bcn, CIo::kOpSet);
  ::DtIodTcn tcn{};
  tcn.group[1] = {3, 0x104, 0x12, 0xFF};
  tcn.bBreakWait = 1;
  t.io->DtIodTcn(&tcn, CIo::kOpSet);
  uint8_t opt[256];
  for (int i = 0; i < 256; ++i) opt[i] = static_cast<uint8_t>(255 - i);
  t.io->DtIodOpt(CIo::kOpSet, 256, opt);
  DtIodBptEntry entry{0, 0x8040, 0, 0};
  t.io->DtIodBpt(CIo::kBptAdd, &entry);
  ::DtIodTrcInfo trc{};
  trc.bValid = 1;
  trc.dwStartPC = 0x8040;
  trc.dwEndPC = 0x8080;
  trc.dwWordCount = 4;
  trc.adwWords[1] = 0x12345;
  t.io->SetTrace(trc);
}

// Every block as a profile would hold it.
void Snapshot(CIo& io, ScratchProfile& snap) { io.SaveState({"ALL"}, &snap.profile); }

// The keys written with the ALL option on a chip with window RAM. On a chip without it DtIodXRam
// is missing, which is why the tests using this list take TestChipWithWindow.
const char* const kAllKeys[] = {"DtIodVar", "DtIodCpu", "DtIodRom", "DtIodOpt", "DtIodRam",
                                "DtIodXRam", "DtIodSfr", "DtIodBcn", "DtIodBpt", "DtIodTcn",
                                "DtIodTrcInfo", "DtIodReg"};

TEST(IoStatusFile, EveryBlockRoundTripsThroughAFile) {
  testing_support::TempFolder folder;
  FakeTarget from({TestChipWithWindow()});
  FillState(from);
  const std::string path = folder.File("state.zds");
  // The option is in lower case here and in capitals in Snapshot; both must select every block.
  SaveToFile(*from.io, {"all"}, path);

  FakeTarget to({TestChipWithWindow()});
  CProfile in;
  ASSERT_TRUE(in.Open(path, true, false));
  EXPECT_EQ(to.io->LoadState(&in), 1);

  // Loaded memory reaches the target.
  EXPECT_EQ(std::memcmp(to.io->target, from.io->target, 0x800), 0);
  EXPECT_EQ(std::memcmp(to.io->target + 0x7F00, from.io->target + 0x7F00, 0x100), 0);
  EXPECT_EQ(std::memcmp(to.io->xTarget, from.io->xTarget, sizeof to.io->xTarget), 0);
  EXPECT_NE(std::find(to.host.events.begin(), to.host.events.end(), ZN_MEMORY_CHANGED),
            to.host.events.end());

  ScratchProfile a, b;
  Snapshot(*from.io, a);
  Snapshot(*to.io, b);
  for (const char* key : kAllKeys) {
    // A missing key would be missing on both sides and compare equal, so its presence is checked
    // first.
    ASSERT_GT(a.ValueSize(key), 0) << key;
    EXPECT_EQ(a.Value(key), b.Value(key)) << key;
  }
}

// The register, variable and program blocks are saved without any option; RAM, ports and trace
// each need their own. An unknown option is ignored and does not disturb the one beside it.
TEST(IoStatusFile, OptionsDecideWhichMemoryIsSaved) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {{}, {"DtIodVar", "DtIodRom", "DtIodReg"}, {"DtIodRam", "DtIodXRam", "DtIodSfr", "DtIodTrcInfo"}},
      {{"RAM"}, {"DtIodRam", "DtIodXRam"}, {"DtIodSfr", "DtIodTrcInfo"}},
      {{"PORT", "NOSUCH"}, {"DtIodSfr"}, {"DtIodRam", "DtIodTrcInfo"}},
      {{"Trace"}, {"DtIodTrcInfo"}, {"DtIodRam", "DtIodSfr"}},
  };
  for (const Case& c : cases) {
    FakeTarget t({TestChipWithWindow()});
    ScratchProfile file;
    t.io->SaveState(c.options, &file.profile);
    for (const std::string& key : c.present) EXPECT_GT(file.ValueSize(key), 0) << key;
    // A size of -1 means that the key is not in the profile.
    for (const std::string& key : c.absent) EXPECT_EQ(file.ValueSize(key), -1) << key;
  }
  // Without a RAM part the window is not saved.
  FakeTarget plain;
  ScratchProfile file;
  plain.io->SaveState({"RAM"}, &file.profile);
  EXPECT_EQ(file.ValueSize("DtIodXRam"), -1);
}

TEST(IoStatusFile, MissingBlocksLeaveTheirStateUntouched) {
  testing_support::TempFolder folder;
  FakeTarget from({TestChipWithWindow()});
  FillState(from);
  const std::string path = folder.File("plain.zds");
  SaveToFile(*from.io, {}, path);

  FakeTarget to({TestChipWithWindow()});
  ::DtIodTrcInfo trc{};
  trc.bValid = 1;
  trc.dwWordCount = 2;
  trc.adwWords[0] = 0xC0004000;
  // The target gets a trace of its own. The file was saved without the trace option, so this one
  // has to survive the load.
  to.io->SetTrace(trc);
  // Copies of RAM and of the port area at 0x7F00, taken before the load to compare with
  // afterwards.
  std::vector<uint8_t> ram(0x800), sfr(0x100);
  std::memcpy(ram.data(), to.io->target, 0x800);
  std::memcpy(sfr.data(), to.io->target + 0x7F00, 0x100);
  to.io->ClearCalls();

  CProfile in;
  ASSERT_TRUE(in.Open(path, true, false));
  to.io->LoadState(&in);
  // No RAM, register or window keys: nothing written to the target.
  EXPECT_TRUE(to.io->CallsNamed("IoWriteMemory").empty());
  EXPECT_TRUE(to.io->CallsNamed("IoWriteXMemory").empty());
  EXPECT_EQ(std::memcmp(ram.data(), to.io->target, 0x800), 0);
  EXPECT_EQ(std::memcmp(sfr.data(), to.io->target + 0x7F00, 0x100), 0);
  EXPECT_EQ(to.io->Trace().adwWords[0], 0xC0004000u);
  // With no memory or trace block in the file there is nothing to tell the host about.
  EXPECT_TRUE(to.host.events.empty());
  // The blocks that were saved did come back.
  EXPECT_EQ(to.io->GetPC(), 0x8222);

  // A file with no blocks at all changes nothing.
  CProfile empty;
  // Creates the file on disk with nothing in it, so that the load works on an existing file and
  // not on a failed open.
  ASSERT_TRUE(empty.Open(folder.File("empty.zds"), false, true));
  ASSERT_TRUE(empty.Close());
  CProfile none;
  ASSERT_TRUE(none.Open(folder.File("empty.zds"), true, false));
  ScratchProfile before, after;
  Snapshot(*to.io, before);
  to.io->LoadState(&none);
  Snapshot(*to.io, after);
  for (const char* key : kAllKeys) EXPECT_EQ(before.Value(key), after.Value(key)) << key;
}

// The saved image has the size of the first chip's RAM, while the second chip's RAM ends at
// 0x1000. An image that does not fit is skipped whole, and no part of it is written.
TEST(IoStatusFile, ARamImageOfAnotherSizeIsNotLoaded) {
  FakeTarget from;
  ScratchProfile file;
  from.io->SaveState({"RAM"}, &file.profile);
  ChipRecord bigger = TestChip();
  bigger.dwRamEnd = 0x1000;
  FakeTarget to({bigger});
  to.io->ClearCalls();
  to.io->LoadState(&file.profile);
  EXPECT_TRUE(to.io->CallsNamed("IoWriteMemory").empty());
}

TEST(IoStatusFile, TheDefaultProfileIsInUseAgainAfterwards) {
  FakeTarget t;
  {
    // The inner block ends this profile's life before the register block is saved again. Save and
    // load may use the given profile only while they run; keeping it would leave a pointer to a
    // destroyed object.
    ScratchProfile status;
    t.io->SaveState({}, &status.profile);
    t.io->LoadState(&status.profile);
  }
  // The status profile is gone; the blocks save into the default one.
  t.io->DtIodReg(nullptr, CIo::kOpSave);
  EXPECT_EQ(t.defaultProfile.ValueSize("DtIodReg"), 56);
  // Without a profile both calls do nothing but answer 0.
  EXPECT_EQ(t.io->SaveState({}, nullptr), 0);
  EXPECT_EQ(t.io->LoadState(nullptr), 0);
}

}  // namespace
