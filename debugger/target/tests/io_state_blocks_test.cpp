// State blocks of the target I/O object, their operations and their
// profile form; open, close and the idle pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "debugger/target/tests/fake_io.h"

namespace {

template <typename T>
std::vector<uint8_t> BytesOf(const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  // The braces pick the iterator-range constructor, since a pointer cannot become a uint8_t
  // element. The copy holds the raw object bytes, padding included, so comparisons are stricter
  // than field by field.
  return {p, p + sizeof value};
}

// Fills a block with a pattern that differs from its start-up values.
template <typename T>
T Pattern(uint8_t seed) {
  // Left uninitialised on purpose of the loop below, which writes every byte. Seed 3 gives 3, 16,
  // 29 and so on modulo 256; as 13 is odd, no value repeats within 256 bytes, so shifted or
  // swapped fields show up.
  T value;
  auto* p = reinterpret_cast<uint8_t*>(&value);
  for (size_t i = 0; i < sizeof value; ++i) p[i] = static_cast<uint8_t>(seed + i * 13);
  return value;
}

// Sets blocks on one target, saves them, loads them into a second target and compares there.
// Saving the second target again must give the same bytes, which also covers the blocks that are
// not compared one by one.
TEST(IoStateBlocks, ProfileRoundTripIsByteIdentical) {
  FakeTarget from;
  auto reg = Pattern<::DtIodReg>(3);
  ::DtIodBcn bcn{0, 0, 2};
  auto tcn = Pattern<::DtIodTcn>(9);
  auto opt = Pattern<::DtIodOpt>(17);
  ASSERT_EQ(from.io->DtIodReg(&reg, CIo::kOpSet), 1);
  ASSERT_EQ(from.io->DtIodBcn(&bcn, CIo::kOpSet), 1);
  // The trigger record goes to the condition selected at that moment, here 2, so the DtIodBcn set
  // has to come first.
  ASSERT_EQ(from.io->DtIodTcn(&tcn, CIo::kOpSet), 1);
  ASSERT_EQ(from.io->DtIodOpt(CIo::kOpSet, sizeof opt, opt.ab), 1);
  ::DtIodTrcInfo trc{};
  // Set so that the load can show this flag is not carried over; the expected copy further down
  // has it cleared.
  trc.bStarted = 1;
  trc.bValid = 1;
  trc.dwStartPC = 0x8100;
  trc.dwWordCount = kTraceWordsUsed;
  for (int i = 0; i < kTraceWordsUsed; ++i) trc.adwWords[i] = 0x1000 + i;
  from.io->SetTrace(trc);

  ScratchProfile saved;
  // The trace block is saved only on request, hence the option.
  from.io->SaveState({"TRACE"}, &saved.profile);

  // Each key holds the block's bytes, in the size the files carry.
  struct Key {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Key> keys = {
      {"DtIodBcn", BytesOf(bcn)},
      {"DtIodOpt", BytesOf(opt)},
      {"DtIodCpu", BytesOf(int32_t{0})},
  };
  for (const Key& key : keys) EXPECT_EQ(saved.Value(key.name), key.bytes) << key.name;
  // The sizes are part of the file form. A change in a block's layout shows up here before old
  // files stop loading.
  EXPECT_EQ(saved.ValueSize("DtIodReg"), 56);
  EXPECT_EQ(saved.ValueSize("DtIodTcn"), 192);
  EXPECT_EQ(saved.ValueSize("DtIodTrcInfo"), 536);
  EXPECT_EQ(saved.ValueSize("DtIodVar"), 16);
  EXPECT_EQ(saved.ValueSize("DtIodRom"), 1015808);

  FakeTarget to;
  to.io->LoadState(&saved.profile);
  ::DtIodReg gotReg{};
  to.io->DtIodReg(&gotReg, CIo::kOpGet);
  // Only the registers and the PC are compared. A get also fills in the run state and
  // bNotReadable, which describe the moment of reading and not what was stored.
  EXPECT_EQ(std::memcmp(gotReg.awR, reg.awR, sizeof reg.awR), 0);
  EXPECT_EQ(gotReg.dwPC, reg.dwPC);
  ::DtIodBcn gotBcn{};
  to.io->DtIodBcn(&gotBcn, CIo::kOpGet);
  EXPECT_EQ(BytesOf(gotBcn), BytesOf(bcn));
  ::DtIodTcn gotTcn{};
  to.io->DtIodTcn(&gotTcn, CIo::kOpGet);  // condition 2, as loaded
  EXPECT_EQ(BytesOf(gotTcn), BytesOf(tcn));
  ::DtIodOpt gotOpt{};
  // Asks for more than the block holds; the copy ends after 256 bytes, so the destination is not
  // overrun.
  to.io->DtIodOpt(CIo::kOpGet, 1000, gotOpt.ab);
  EXPECT_EQ(BytesOf(gotOpt), BytesOf(opt));
  // The trace comes back from the valid field on; the capture flags do not.
  ::DtIodTrcInfo expect = trc;
  expect.bStarted = 0;
  EXPECT_EQ(BytesOf(to.io->Trace()), BytesOf(expect));

  // Saving the loaded state again gives the same bytes under every key.
  ScratchProfile again;
  to.io->SaveState({"TRACE"}, &again.profile);
  for (const char* key : {"DtIodVar", "DtIodCpu", "DtIodRom", "DtIodOpt", "DtIodBcn", "DtIodBpt",
                          "DtIodTcn", "DtIodTrcInfo", "DtIodReg"}) {
    EXPECT_EQ(again.Value(key), saved.Value(key)) << key;
  }
}

// Every block refuses a set while the target runs and answers 0. Reading stays possible.
TEST(IoStateBlocks, SetsAreRefusedUnlessStopped) {
  FakeTarget t;
  t.io->SetRunState(CIo::RUN);
  ::DtIodReg reg{};
  ::DtIodBcn bcn{};
  ::DtIodTcn tcn{};
  uint8_t opt[4] = {1, 2, 3, 4};
  int32_t cpu = 0;
  DtIodBptEntry entry{0, 0x8000, 0, 0};
  EXPECT_EQ(t.io->DtIodReg(&reg, CIo::kOpSet), 0);
  EXPECT_EQ(t.io->DtIodBcn(&bcn, CIo::kOpSet), 0);
  EXPECT_EQ(t.io->DtIodTcn(&tcn, CIo::kOpSet), 0);
  EXPECT_EQ(t.io->DtIodOpt(CIo::kOpSet, 4, opt), 0);
  EXPECT_EQ(t.io->DtIodCpu(CIo::kOpSet, &cpu, 0), 0);
  EXPECT_EQ(t.io->DtIodBpt(CIo::kBptAdd, &entry), 0);
  t.io->DtIodBcn(&bcn, CIo::kOpGet);
  // These are the start-up values, so the refused set has left the block as it was. The variable
  // held zeros before the get.
  EXPECT_EQ(BytesOf(bcn), BytesOf(::DtIodBcn{1, 1, 0}));
  // Unknown operations are answered with 0.
  EXPECT_EQ(t.io->DtIodReg(&reg, 99), 0);
  EXPECT_EQ(t.io->DtIodOpt(99, 4, opt), 0);
  EXPECT_EQ(t.io->RawAccess(3, nullptr, 0, 0, 0), 0);
}

TEST(IoStateBlocks, ConditionNumberIsClampedToThree) {
  FakeTarget t;
  ::DtIodBcn bcn{1, 1, 7};
  EXPECT_EQ(t.io->DtIodBcn(&bcn, CIo::kOpSet), 1);
  // The clamped number is also written back into the caller's block: 7 comes back as 3.
  EXPECT_EQ(bcn.dwCondition, 3u);
  ::DtIodBcn got{};
  t.io->DtIodBcn(&got, CIo::kOpGet);
  EXPECT_EQ(got.dwCondition, 3u);

  // A damaged file cannot select a record that is not there either.
  ScratchProfile file;
  // As an unsigned number this is far above 3 and is clamped. Treated as signed it would be -1 and
  // pass a check of the upper limit alone.
  const ::DtIodBcn bad{1, 1, 0xFFFFFFFF};
  file.profile.SetProfile("DtIodBcn", &bad, sizeof bad);
  t.io->LoadState(&file.profile);
  t.io->DtIodBcn(&got, CIo::kOpGet);
  EXPECT_EQ(got.dwCondition, 3u);
}

// There are four trigger records, one for each condition number, and DtIodTcn works on the one
// DtIodBcn selects. The loop ends with 3 selected; choosing 1 again must bring back 0x100 + 1 =
// 0x101.
TEST(IoStateBlocks, TriggerRecordsFollowTheConditionNumber) {
  FakeTarget t;
  for (uint32_t c = 0; c < 4; ++c) {
    ::DtIodBcn bcn{1, 1, c};
    t.io->DtIodBcn(&bcn, CIo::kOpSet);
    ::DtIodTcn record{};
    record.group[0].dwAddress = 0x100 + c;
    t.io->DtIodTcn(&record, CIo::kOpSet);
  }
  ::DtIodBcn bcn{1, 1, 1};
  t.io->DtIodBcn(&bcn, CIo::kOpSet);
  ::DtIodTcn got{};
  t.io->DtIodTcn(&got, CIo::kOpGet);
  EXPECT_EQ(got.group[0].dwAddress, 0x101u);
  // Apply takes no block from the caller, because it sends the stored record of the selected
  // condition.
  EXPECT_EQ(t.io->DtIodTcn(nullptr, CIo::kOpApply), 1);
  // Compares the whole call list: setting the records has not touched the back end, only the apply
  // has.
  EXPECT_EQ(t.io->Calls(), (std::vector<IoCall>{{"IoSetTrigger", 1, 0x101}}));
}

TEST(IoStateBlocks, RegistersWhileRunning) {
  FakeTarget t;
  ::DtIodReg reg{};
  reg.awR[3] = 0x3333;
  reg.dwPC = 0x8100;
  // Has to happen before the state changes to RUN, as sets are refused from then on.
  t.io->DtIodReg(&reg, CIo::kOpSet);
  t.io->SetRunState(CIo::RUN);
  // The result is dropped; the call only clears a flag left from earlier, so that the check below
  // sees the one raised by the get.
  t.io->TakeValueNotCurrent();

  // Without live access: the last known values, flagged as not current.
  ::DtIodReg got{};
  EXPECT_EQ(t.io->DtIodReg(&got, CIo::kOpGet), 1);
  EXPECT_EQ(got.awR[3], 0x3333);
  EXPECT_EQ(got.bNotReadable, 1u);
  EXPECT_EQ(got.dwRunState, uint32_t{CIo::RUN});
  EXPECT_EQ(t.io->TakeValueNotCurrent(), 1u);
  // Without live access a running target is not asked at all.
  EXPECT_TRUE(t.io->Calls().empty());

  // With live access the back end answers, and says whether it could.
  ChipRecord live = TestChip();
  // This flag in the chip record is what permits register reads while the target runs.
  live.bFlagR = 1;
  FakeTarget l({live});
  l.io->SetRunState(CIo::RUN);
  l.io->liveRegisters.awR[3] = 0x4444;
  EXPECT_EQ(l.io->DtIodReg(&got, CIo::kOpGet), 1);
  EXPECT_EQ(got.awR[3], 0x4444);
  EXPECT_EQ(got.bNotReadable, 0u);
  EXPECT_EQ(l.io->TakeValueNotCurrent(), 0u);
  EXPECT_EQ(l.io->CallsNamed("IoReadRegisters").size(), 1u);

  // Reset values.
  l.io->SetRunState(CIo::BREAK);
  // Clear needs no block. It zeroes the registers but sets the PC to the program start at 0x8000,
  // which GetPC follows.
  l.io->DtIodReg(nullptr, CIo::kOpClear);
  l.io->DtIodReg(&got, CIo::kOpGet);
  EXPECT_EQ(got.awR[3], 0);
  EXPECT_EQ(got.dwPC, 0x8000u);
  EXPECT_EQ(l.io->GetPC(), 0x8000);
}

// With three chip records the valid indexes are 0 to 2. Selecting one writes its list of initial
// values to the target.
TEST(IoStateBlocks, ChipIndexAndInitialValues) {
  FakeTarget t({TestChip(), TestChip(), TestChip()});
  int32_t index = 2;
  ASSERT_EQ(t.io->DtIodCpu(CIo::kOpSet, &index, 0), 1);
  EXPECT_EQ(t.io->GetCpuIndex(), 2);
  // Each entry: function code in the high half, sub-address in the low half.
  EXPECT_EQ(t.io->Calls(), (std::vector<IoCall>{{"IoWriteRaw", 0, 0x10, 0x1234}, {"IoWriteRaw", 3, 2, 0xBCDE}}));
  // The first index past the end and a negative one are both refused, and the earlier choice of 2
  // stays. A loaded index is handled differently: it falls back to 0.
  index = 3;
  EXPECT_EQ(t.io->DtIodCpu(CIo::kOpSet, &index, 0), 0);
  index = -1;
  EXPECT_EQ(t.io->DtIodCpu(CIo::kOpSet, &index, 0), 0);
  EXPECT_EQ(t.io->GetCpuIndex(), 2);

  // An index beyond the description loads as 0.
  ScratchProfile file;
  const int32_t big = 7;
  file.profile.SetProfile("DtIodCpu", &big, sizeof big);
  t.io->LoadState(&file.profile);
  EXPECT_EQ(t.io->GetCpuIndex(), 0);

  // With option O the flag asks for the last record.
  t.io->OpenZem(0, 1);
  int32_t got = -1;
  // The flag returns the last of the three records, index 2, although index 0 is still the one in
  // use, as the next get shows.
  t.io->DtIodCpu(CIo::kOpGet, &got, 1);
  EXPECT_EQ(got, 2);
  t.io->DtIodCpu(CIo::kOpGet, &got, 0);
  EXPECT_EQ(got, 0);
  // Ends the output-port thread that the open started, before the target object goes away.
  t.io->CloseZem();
}

TEST(IoStateBlocks, OptionBytesCopyAtMost256) {
  FakeTarget t;
  std::vector<uint8_t> in(300, 0x5A);
  EXPECT_EQ(t.io->DtIodOpt(CIo::kOpSet, 300, in.data()), 1);
  std::vector<uint8_t> out(300, 0);
  EXPECT_EQ(t.io->DtIodOpt(CIo::kOpGet, 300, out.data()), 1);
  // Of the 300 bytes asked for, 256 are copied each way, and the last 44 keep their zeros.
  EXPECT_EQ(std::count(out.begin(), out.end(), 0x5A), 256);
  EXPECT_EQ(t.io->DtIodOpt(CIo::kOpGet, -4, out.data()), 1);
}

// The saved form begins with the valid field, so the offsets here count from there. The oversized
// word count is cut to kTraceWordsUsed, because later code uses it to walk the word array.
TEST(IoStateBlocks, TraceBlockLoadKeepsItsWordsInRange) {
  FakeTarget t;
  std::vector<uint8_t> bytes(kTrcInfoSavedBytes, 0);
  bytes[0] = 1;                          // valid
  std::memset(&bytes[12], 0xFF, 4);      // a word count no trace has
  ScratchProfile file;
  file.profile.SetProfile("DtIodTrcInfo", bytes.data(), bytes.size());
  t.io->LoadState(&file.profile);
  EXPECT_EQ(t.io->Trace().dwWordCount, uint32_t(kTraceWordsUsed));
  EXPECT_EQ(t.host.events, (std::vector<NotifyCode>{ZN_TRACE_CHANGED}));

  uint32_t value[2] = {0, 0};
  EXPECT_EQ(t.io->DtIodTrcInfo(1, value), 0);  // no list built yet
  // Operations 15 and 16 take no data and only switch the trace state, to stopped and to waiting.
  EXPECT_EQ(t.io->DtIodTrcInfo(15, nullptr), 1);
  EXPECT_EQ(t.io->GetTraceState(), uint32_t{CIo::TRC_STOP});
  EXPECT_EQ(t.io->DtIodTrcInfo(16, nullptr), 1);
  EXPECT_EQ(t.io->GetTraceState(), uint32_t{CIo::TRC_WAIT});
  t.io->SetRunState(CIo::RUN);
  EXPECT_EQ(t.io->DtIodTrcInfo(CIo::kOpClear, nullptr), 0);
  t.io->SetRunState(CIo::BREAK);
  EXPECT_EQ(t.io->DtIodTrcInfo(CIo::kOpClear, nullptr), 1);
  EXPECT_EQ(t.io->Trace().bValid, 0u);
  // One call for two clears: the one refused while running never reached the back end.
  EXPECT_EQ(t.io->CallsNamed("IoTraceClear").size(), 1u);
}

// Values are placed in the default profile first, so the open has something to read. A breakpoint
// and an armed reset detection are left over from before, to show that the open discards both.
TEST(IoLifecycle, OpenReadsAndCloseWritesTheDefaultProfile) {
  FakeTarget t({TestChip(), TestChip()});
  const uint32_t speed = 75;
  const int32_t cpu = 1;
  t.defaultProfile.profile.SetProfile("EmulationSpeed", &speed, 4);
  t.defaultProfile.profile.SetProfile("DtIodCpu", &cpu, 4);
  DtIodBptEntry entry{0, 0x8100, 0, 0};
  t.io->DtIodBpt(CIo::kBptAdd, &entry);
  t.io->SetResetState(CIo::RESET_ENABLED, 1);
  t.io->ClearCalls();

  ASSERT_EQ(t.io->OpenZem(1, 0), 1);
  EXPECT_EQ(t.io->EmulationSpeed(), 75u);
  EXPECT_EQ(t.io->GetCpuIndex(), 1);
  EXPECT_EQ(t.io->RamRandom(), 1u);
  EXPECT_EQ(t.io->GetRunState(), uint32_t{CIo::BREAK});
  EXPECT_EQ(t.io->GetTraceState(), uint32_t{CIo::TRC_WAIT});
  DtIodBptEntry count{};
  t.io->DtIodBpt(CIo::kBptCount, &count);
  EXPECT_EQ(count.dwNumber, 0u);
  // Order matters in this list: the initial values of chip 1 come first, then reset detection is
  // switched off until the idle pass arms it.
  EXPECT_EQ(t.io->Calls(), (std::vector<IoCall>{{"IoWriteRaw", 0, 0x10, 0x1234},
                                                {"IoWriteRaw", 3, 2, 0xBCDE},
                                                {"IoResetDisable"}}));
  // Without the fingerprint the target's memory is not known yet.
  EXPECT_EQ(t.io->MemoryState(), 0u);

  // The output-port thread writes from open to close.
  for (int i = 0; i < 400 && t.io->portWrites == 0; ++i) {
    // The first write comes from another thread, so the test waits for it, at most 400 times 5 ms,
    // or 2 seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(t.io->portWrites.load(), 0);

  // Reset detection is armed by the idle pass.
  t.io->ClearCalls();
  EXPECT_EQ(t.io->OnIdle(), 0);
  EXPECT_EQ(t.io->Calls(), (std::vector<IoCall>{{"IoResetEnable"}}));
  // A second idle pass finds the detection armed and makes no further call.
  EXPECT_EQ(t.io->OnIdle(), 0);
  EXPECT_EQ(t.io->Calls().size(), 1u);
  t.io->SetStepActive(1);
  // The idle pass returns 1 while a step is active and 0 otherwise.
  EXPECT_EQ(t.io->OnIdle(), 1);

  ScratchProfile fresh;
  // Swaps in an empty profile before closing, so the values found in it can only come from the
  // close.
  t.io->SetDefaultProfile(&fresh.profile);
  t.io->CloseZem();
  // Taken after CloseZem has returned. The count must still be the same 60 ms later, which shows
  // that the thread has ended.
  const int writes = t.io->portWrites;
  EXPECT_EQ(fresh.Value("EmulationSpeed"), BytesOf(uint32_t{75}));
  EXPECT_EQ(fresh.Value("DtIodCpu"), BytesOf(int32_t{1}));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(t.io->portWrites.load(), writes);
}

// The breakpoints are removed only when the target is stopped, flash is in use and a program is
// present. Each of the other rows breaks exactly one of these conditions.
TEST(IoLifecycle, PrepareCloseTakesTheBreakpointsOutOfAFlashProgram) {
  struct Case {
    uint32_t runState, noFlash, programPresent;
    bool cleared;
  };
  const Case cases[] = {
      {CIo::BREAK, 0, 1, true},
      {CIo::RUN, 0, 1, false},
      {CIo::BREAK, 1, 1, false},
      {CIo::BREAK, 0, 0, false},
  };
  for (const Case& c : cases) {
    FakeTarget t;
    DtIodBptEntry entry{0, 0x8100, 0, 0};
    // Comes before SetRunState, since a breakpoint cannot be added while the target runs.
    ASSERT_EQ(t.io->DtIodBpt(CIo::kBptAdd, &entry), 1);
    t.io->SetFlash(c.noFlash, c.programPresent);
    t.io->SetRunState(c.runState);
    t.io->PrepareClose();
    DtIodBptEntry count{};
    t.io->DtIodBpt(CIo::kBptCount, &count);
    EXPECT_EQ(count.dwNumber, c.cleared ? 0u : 1u) << c.runState << c.noFlash << c.programPresent;
  }
}

TEST(IoLifecycle, OpenWithOptionOAndAMatchingFingerprint) {
  FakeTarget t;
  const int32_t cpu = 5;  // more than the description has
  t.defaultProfile.profile.SetProfile("DtIodCpu", &cpu, 4);
  // With these 256 bytes stored under the fingerprint key the open takes the memory as known: the
  // state becomes 2 instead of 0, the host is told, and reads return the target's own bytes.
  const std::vector<uint8_t> fingerprint(256, 0x11);
  t.defaultProfile.profile.SetProfile("DtIodLastOpt=", fingerprint.data(), 256);
  ASSERT_EQ(t.io->OpenZem(1, 1), 1);
  EXPECT_EQ(t.io->GetCpuIndex(), 0);
  EXPECT_EQ(t.io->OptionO(), 1u);
  EXPECT_EQ(t.io->RamRandom(), 0u);  // option O turns RAM-random off
  EXPECT_EQ(t.io->MemoryState(), 2u);
  EXPECT_EQ(t.host.events, (std::vector<NotifyCode>{ZN_MEMORY_CHANGED}));
  EXPECT_EQ(t.io->ReadValue(0x100, 1), t.io->target[0x100]);
  t.io->CloseZem();
}

}  // namespace
