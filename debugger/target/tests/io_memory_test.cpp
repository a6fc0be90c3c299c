// Memory routing of the target I/O object against the recording back end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "debugger/target/tests/fake_io.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The buffer starts as 0xAA, so a byte that AccessMemory leaves alone stays recognisable and can
// be told from the 0xFF that a gap delivers. The return code goes out through `result`, because
// the bytes themselves matter even when the access fails.
Bytes Read(CIo& io, uint32_t address, int length, int* result) {
  Bytes bytes(length, 0xAA);
  *result = io.AccessMemory(CIo::kOpGet, bytes.data(), address, length);
  return bytes;
}

// RAM ends at 0x800 here, so the four bytes from 0x7FE are two of RAM and two of the gap. A result
// of 0 does not mean an empty buffer: the RAM bytes are still delivered and the rest is filled
// with 0xFF.
TEST(IoMemory, GapAfterRamReadsFfAndFails) {
  FakeTarget t;
  int result = 1;
  const Bytes got = Read(*t.io, 0x7FE, 4, &result);
  EXPECT_EQ(result, 0);
  // The single fetch starts at 0x7C0 because 0x7FE is rounded down to a multiple of 64.
  EXPECT_EQ(got, (Bytes{t.io->target[0x7FE], t.io->target[0x7FF], 0xFF, 0xFF}));
  // Only RAM's last block was fetched; the gap reaches no primitive.
  EXPECT_EQ(t.io->Calls(), (std::vector<IoCall>{{"IoReadMemory", 0x7C0, 64}}));
}

// Checks both the result and the exact list of primitive calls. A piece served from the program
// image or lying in a gap shows up as a missing call, and one failing piece makes the whole access
// return 0.
TEST(IoMemory, RoutesEachPieceToItsArea) {
  struct Case {
    const char* what;
    uint32_t address;
    int length;
    int result;
    std::vector<IoCall> calls;
  };
  // Expected calls are whole 64-byte blocks. For 0x13C with 8 bytes the range ends at 0x143 and
  // touches the blocks at 0x100 and 0x140. Window addresses reach the primitive as their low
  // sixteen bits, so 0xA8040 becomes 0x8040. In the last case address plus length is exactly 2^32,
  // which wraps to 0 in 32 bits and must still match no area.
  const std::vector<Case> cases = {
      {"RAM inside one block", 0x100, 8, 1, {{"IoReadMemory", 0x100, 64}}},
      {"RAM across two blocks", 0x13C, 8, 1, {{"IoReadMemory", 0x100, 64}, {"IoReadMemory", 0x140, 64}}},
      {"gap only", 0x1000, 16, 0, {}},
      {"SFR up to 0x8000 leaves ROM alone", 0x7FF0, 16, 1, {{"IoReadMemory", 0x7FC0, 64}}},
      {"SFR into ROM is split at 0x8000", 0x7FFE, 4, 1, {{"IoReadMemory", 0x7FC0, 64}}},
      {"ROM only reads the program image", 0x8000, 32, 1, {}},
      {"end of ROM runs into nothing", 0x7FFFE, 4, 0, {}},
      {"window start", 0xA0000, 4, 1, {{"IoReadXMemory", 0x0000, 64}}},
      {"window RAM part", 0xA8040, 2, 1, {{"IoReadXMemory", 0x8040, 64}}},
      {"gap before the window", 0x9FFFE, 4, 0, {{"IoReadXMemory", 0x0000, 64}}},
      {"past the window end", 0xAFFFE, 4, 0, {{"IoReadXMemory", 0xFFC0, 64}}},
      {"top of the address space", 0xFFFFFFF0, 16, 0, {}},
  };
  for (const Case& c : cases) {
    // A fresh target for each case, since a block cached by an earlier case would hide an expected
    // call.
    FakeTarget t({TestChipWithWindow()});
    // -1 is neither of the two expected results, so it cannot pass for one.
    int result = -1;
    Read(*t.io, c.address, c.length, &result);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(t.io->Calls(), c.calls) << c.what;
  }
}

// The first two bytes come from the register area and the last two from the program image, which
// must have been filled through kOpSet beforehand. The cast is needed because AccessMemory takes
// one non-const buffer for both directions.
TEST(IoMemory, CrossingIntoRomJoinsSfrAndProgramImage) {
  FakeTarget t;
  const uint8_t rom[2] = {0x12, 0x34};
  ASSERT_EQ(t.io->AccessMemory(CIo::kOpSet, const_cast<uint8_t*>(rom), 0x8000, 2), 1);
  int result = 0;
  const Bytes got = Read(*t.io, 0x7FFE, 4, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(got, (Bytes{t.io->target[0x7FFE], t.io->target[0x7FFF], 0x12, 0x34}));
}

TEST(IoMemory, BlocksAreFetchedOnceUntilInvalidated) {
  FakeTarget t;
  int result = 0;
  // This read and the next, 0x200-0x203 and 0x210-0x21F, both lie in the block 0x200-0x23F, so one
  // fetch serves them.
  Read(*t.io, 0x200, 4, &result);
  Read(*t.io, 0x210, 16, &result);
  EXPECT_EQ(t.io->CallsNamed("IoReadMemory").size(), 1u);

  // A write goes straight through and makes the next read fetch again.
  EXPECT_EQ(t.io->WriteValue(0x204, 0xBEEF, 2), 1);
  EXPECT_EQ(t.io->CallsNamed("IoWriteMemory"), (std::vector<IoCall>{{"IoWriteMemory", 0x204, 2}}));
  // The value has to come from a second fetch, which shows both that the write reached the target
  // and that the stale block was dropped.
  EXPECT_EQ(t.io->ReadValue(0x204, 2), 0xBEEFu);
  EXPECT_EQ(t.io->CallsNamed("IoReadMemory").size(), 2u);

  // The refetched block is valid again, so the count stays at 2 until the explicit invalidation
  // below.
  Read(*t.io, 0x200, 4, &result);
  EXPECT_EQ(t.io->CallsNamed("IoReadMemory").size(), 2u);
  t.io->InvalidateDataCache();
  Read(*t.io, 0x200, 4, &result);
  EXPECT_EQ(t.io->CallsNamed("IoReadMemory").size(), 3u);
}

// With memory state 0 an access is refused before any routing: the buffer keeps its 0xAA filler,
// unlike a gap, which would overwrite it with 0xFF.
TEST(IoMemory, UnknownMemoryStateDoesNothing) {
  FakeTarget t;
  t.io->SetMemoryState(0);
  int result = 1;
  const Bytes got = Read(*t.io, 0x100, 4, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(got, Bytes(4, 0xAA));
  EXPECT_EQ(t.io->WriteValue(0x100, 1, 1), 0);
  EXPECT_TRUE(t.io->Calls().empty());
  uint8_t attr[2];
  t.io->GetMemoryAttributes(attr, 0x100, 2);
  EXPECT_EQ(attr[0], CIo::kAttrNotCurrent);
}

TEST(IoMemory, WritesWhileRunningAreRefused) {
  FakeTarget t;
  t.io->SetRunState(CIo::RUN);
  EXPECT_EQ(t.io->WriteValue(0x8000, 0x55, 1), 0);
  // Reading 0xFF rather than 0x55 also shows that the refused write left no trace in the program
  // image.
  EXPECT_EQ(t.io->ReadValue(0x8000, 1), 0xFFu);  // ROM still reads while running
  EXPECT_EQ(t.io->WriteValue(0x100, 0x55, 1), 0);
  EXPECT_TRUE(t.io->CallsNamed("IoWriteMemory").empty());
}

// While running, bytes covered by a watch are taken from its value, low byte first, and the others
// are left untouched in the buffer and reported as not current.
TEST(IoMemory, RunningReadWithoutLiveAccessUsesWatchValues) {
  FakeTarget t;
  ::DtIodTcn record{};
  // The address is rounded down to a multiple of four, so 0x102 selects the word at 0x100.
  record.group[0].dwAddress = 0x102;  // watches the word 0x100-0x103
  record.group[1].dwAddress = 0x7F0;
  ASSERT_EQ(t.io->DtIodTcn(&record, CIo::kOpSet), 1);
  t.io->SetWatch(0, 0x44332211);
  t.io->SetWatch(1, 0x88776655);
  t.io->SetRunState(CIo::RUN);

  uint8_t bytes[8];
  std::memset(bytes, 0xAA, sizeof bytes);
  t.io->AccessMemory(CIo::kOpGet, bytes, 0x100, 8);
  EXPECT_EQ(Bytes(bytes, bytes + 8), (Bytes{0x11, 0x22, 0x33, 0x44, 0xAA, 0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(t.io->TakeValueNotCurrent(), 1u);
  // The second watch holds 55 66 77 88 from 0x7F0 on, so the two bytes at 0x7F1 are 66 77, read as
  // 0x7766. Both are covered, and the mark from the earlier read must not linger.
  EXPECT_EQ(t.io->ReadValue(0x7F1, 2), 0x7766u);
  EXPECT_EQ(t.io->TakeValueNotCurrent(), 0u);
  EXPECT_TRUE(t.io->CallsNamed("IoReadMemory").empty());

  uint8_t attr[8];
  t.io->GetMemoryAttributes(attr, 0x100, 8);
  // 0x40 marks the four bytes that no watch covers.
  EXPECT_EQ(Bytes(attr, attr + 8), (Bytes{0, 0, 0, 0, 0x40, 0x40, 0x40, 0x40}));
}

// The two flags differ only in the case of their last letter: bFlagr switches the watch lookup
// off, bFlagR allows live reads.
TEST(IoMemory, WatchLookupOffAndLiveAccessComeFromTheFirstChip) {
  ChipRecord first = TestChip();
  first.bFlagr = 1;
  FakeTarget t({first, TestChip()});
  // Selects the second record, whose flag is clear. If the selected chip decided, the watch on
  // 0x100 would supply the value and the read would count as current.
  int32_t second = 1;
  ASSERT_EQ(t.io->DtIodCpu(CIo::kOpSet, &second, 0), 1);
  ::DtIodTcn record{};
  record.group[0].dwAddress = 0x100;
  t.io->DtIodTcn(&record, CIo::kOpSet);
  t.io->SetRunState(CIo::RUN);
  t.io->ReadValue(0x100, 1);
  EXPECT_EQ(t.io->TakeValueNotCurrent(), 1u);

  ChipRecord live = TestChip();
  live.bFlagR = 1;
  FakeTarget l({live});
  // Only the second byte is marked, so the one-byte read at 0x300 is current while the two-byte
  // read, which takes in 0x301, is not.
  l.io->targetAttr[0x301] = 0x40;
  l.io->SetRunState(CIo::RUN);
  EXPECT_EQ(l.io->ReadValue(0x300, 1), l.io->target[0x300]);
  EXPECT_EQ(l.io->TakeValueNotCurrent(), 0u);
  l.io->ReadValue(0x300, 2);
  EXPECT_EQ(l.io->TakeValueNotCurrent(), 1u);
  // Live reads go to the target every time, not through the cache.
  EXPECT_EQ(l.io->CallsNamed("IoReadMemory").size(), 2u);
}

TEST(IoMemory, AttributesMarkMissingRegisters) {
  FakeTarget t;
  uint8_t attr[4];
  // The fixed range defines the even addresses; elsewhere the name bank.
  t.io->GetMemoryAttributes(attr, 0x7F80, 4);
  // 0x80 marks an address without a register.
  EXPECT_EQ(Bytes(attr, attr + 4), (Bytes{0, 0x80, 0, 0x80}));
  t.io->GetMemoryAttributes(attr, 0x7F05, 4);  // IL2H, none, none, EXCPL
  EXPECT_EQ(Bytes(attr, attr + 4), (Bytes{0, 0x80, 0x80, 0}));
  // Gap and ROM bytes carry no attribute; the gap still fails the range.
  EXPECT_EQ(t.io->GetMemoryAttributes(attr, 0x7FE, 4), 0);
  EXPECT_EQ(Bytes(attr, attr + 4), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(t.io->GetMemoryAttributes(attr, 0x8000, 4), 1);

  t.io->OpenZem(0, 1);  // option O: every address is a register
  t.io->SetMemoryState(2);
  t.io->GetMemoryAttributes(attr, 0x7F80, 2);
  EXPECT_EQ(Bytes(attr, attr + 2), (Bytes{0, 0}));
  t.io->CloseZem();
}

// The result is a mask with one bit per kind of address, collected over the whole range rather
// than its two ends. The order of the ends does not matter: 0x100 to 0x8100 gives the same 0x1F
// either way round.
TEST(IoMemory, ClassifyAddressRangeSetsEveryKindBetween) {
  FakeTarget t({TestChipWithWindow()});
  EXPECT_EQ(t.io->ClassifyAddressRange(0x8002, 0x8002), 0x10u);
  EXPECT_EQ(t.io->ClassifyAddressRange(0x100, 0x8100), 0x1Fu);
  EXPECT_EQ(t.io->ClassifyAddressRange(0x8100, 0x100), 0x1Fu);
  EXPECT_EQ(t.io->ClassifyAddressRange(0xA8000, 0xA8000), 0x80u);
  EXPECT_EQ(t.io->ClassifyAddressRange(0xAC000, 0xB0000), 0xFF00u);
}

TEST(IoMemory, GetPcOnlyWhileStopped) {
  FakeTarget t;
  EXPECT_EQ(t.io->GetPC(), 0x8000);
  t.io->SetRunState(CIo::RUN);
  EXPECT_EQ(t.io->GetPC(), -1);
}

// A length of 0 stands for the whole area in these clear and randomize calls, and no buffer is
// needed.
TEST(IoMemory, ClearAndRandomize) {
  FakeTarget t({TestChipWithWindow()});
  t.io->WriteValue(0x9000, 0x1234, 2);
  EXPECT_EQ(t.io->ReadValue(0x9000, 2), 0x1234u);
  // A clear of no bytes at the start of ROM empties the whole image.
  EXPECT_EQ(t.io->AccessMemory(CIo::kOpClear, nullptr, 0x8000, 0), 1);
  // 0x9000 lies 0x1000 bytes past the address given to the clear, so 0xFFFF here proves that more
  // than the start was emptied.
  EXPECT_EQ(t.io->ReadValue(0x9000, 2), 0xFFFFu);

  t.io->ClearCalls();
  EXPECT_EQ(t.io->DtIodRam(CIo::kOpRandomize, nullptr, 0, 0), 1);
  EXPECT_EQ(t.io->DtIodXRam(CIo::kOpRandomize, nullptr, 0, 0), 1);
  EXPECT_EQ(t.io->Calls(), (std::vector<IoCall>{{"IoWriteMemory", 0, 0x800}, {"IoWriteXMemory", 0x8000, 0x4000}}));
  // The local image must hold the same random bytes that were sent, or the host's copy and the
  // target would disagree from then on.
  EXPECT_EQ(std::memcmp(t.io->DataImage(), t.io->target, 0x800), 0);
}

// The window 0xAFFF0-0xB000F is 32 bytes long, but its low sixteen bits run from 0xFFF0 to 0xFFFF
// and then from 0 to 0xF. An access across that point must be split in two, or it would run off
// the end of the 64 KB image.
TEST(IoMemory, ExternalWindowCachesByTheLowSixteenBits) {
  ChipRecord chip = TestChip();
  chip.dwXStart = 0xAFFF0;  // a window that wraps the 64 KB image
  chip.dwXEnd = 0xB000F;
  chip.dwXSubStart = 0xAFFF0;
  chip.dwXSubEnd = 0xB000F;
  FakeTarget t({chip});
  uint8_t bytes[32];
  for (int i = 0; i < 32; ++i) bytes[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(t.io->AccessMemory(CIo::kOpSet, bytes, 0xAFFF0, 32), 1);
  EXPECT_EQ(t.io->Calls(), (std::vector<IoCall>{{"IoWriteXMemory", 0xFFF0, 16}, {"IoWriteXMemory", 0, 16}}));
  t.io->ClearCalls();
  uint8_t back[32] = {};
  EXPECT_EQ(t.io->AccessMemory(CIo::kOpGet, back, 0xAFFF0, 32), 1);
  EXPECT_EQ(std::memcmp(back, bytes, 32), 0);
  EXPECT_EQ(t.io->Calls(), (std::vector<IoCall>{{"IoReadXMemory", 0xFFC0, 64}, {"IoReadXMemory", 0, 64}}));

  // While running the image is read without the target, writes are refused.
  t.io->SetRunState(CIo::RUN);
  // Even with the cache invalidated, the read below succeeds from the image without a call. The
  // attribute checked at the end is what tells the caller that the bytes may be out of date.
  t.io->InvalidateXCache();
  t.io->ClearCalls();
  EXPECT_EQ(t.io->AccessMemory(CIo::kOpGet, back, 0xAFFF0, 4), 1);
  EXPECT_EQ(t.io->AccessMemory(CIo::kOpSet, bytes, 0xAFFF0, 4), 0);
  EXPECT_TRUE(t.io->Calls().empty());
  uint8_t attr[1];
  t.io->GetMemoryAttributes(attr, 0xAFFF0, 1);
  EXPECT_EQ(attr[0], CIo::kAttrNotCurrent);
}

// Areas that touch exactly must join without a hole. RAM's end is exclusive, so the read from
// 0x7EFE crosses into the registers at 0x7F00 and succeeds, and ROM from 0x8000 with size 0xF8000
// ends just below 0x100000.
TEST(IoMemory, ChipRecordsAtTheirLimits) {
  ChipRecord full = TestChip();
  full.dwRamEnd = 0x7F00;   // RAM right up to the registers: no gap
  full.dwRomSize = 0xF8000;  // ROM up to 0xFFFFF
  FakeTarget t({full});
  int result = 0;
  Read(*t.io, 0x7EFE, 4, &result);
  EXPECT_EQ(result, 1);
  const uint8_t top[2] = {0xAB, 0xCD};
  EXPECT_EQ(t.io->AccessMemory(CIo::kOpSet, const_cast<uint8_t*>(top), 0xFFFFE, 2), 1);
  EXPECT_EQ(t.io->ReadValue(0xFFFFE, 2), 0xCDABu);
  EXPECT_EQ(t.io->ReadValue(0x100000, 1), 0xFFu);
  Read(*t.io, 0xFFFFE, 4, &result);
  EXPECT_EQ(result, 0);
  // Every kind between the two ends, met or not.
  EXPECT_EQ(t.io->ClassifyAddressRange(0x7EFF, 0x7F00), 0x7u);
  ScratchProfile status;
  t.io->SaveState({"RAM", "PORT"}, &status.profile);
  EXPECT_EQ(status.ValueSize("DtIodRam"), 0x7F00);
  EXPECT_EQ(status.ValueSize("DtIodSfr"), 0x100);
}

// The sizes are chosen so that start plus size overflows 32 bits: 0xFFFFFFF0 + 0xFFFFFFFF wraps to
// 0xFFFFFFEF. The areas have to be limited to the images before such sums are used as bounds.
TEST(IoMemory, ChipRecordsBeyondTheirLimitsStayInsideTheImages) {
  ChipRecord wide{};
  wide.dwRamEnd = 0xFFFFFFFF;
  wide.dwSfrStart = 0xFFFFFFF0;
  wide.dwSfrSize = 0xFFFFFFFF;
  wide.dwRomSize = 0xFFFFFFFF;
  wide.dwXStart = 0x100000;
  wide.dwXEnd = 0xFFFFFFFF;
  wide.dwXSubStart = 0x100000;
  wide.dwXSubEnd = 0xFFFFFFFF;
  wide.nFlashType = 1;
  wide.dwN = 0xFFFFFFFF;
  FakeTarget t({wide});
  // RAM ends at 0x8000 and ROM at 0x100000, whatever the record says.
  std::vector<uint8_t> all(0x120000);
  EXPECT_EQ(t.io->AccessMemory(CIo::kOpGet, all.data(), 0, static_cast<int>(all.size())), 1);
  EXPECT_EQ(t.io->AccessMemory(CIo::kOpSet, all.data(), 0, static_cast<int>(all.size())), 1);
  EXPECT_EQ(t.io->ClassifyAddressRange(0, 0xFFFFFFFF), 0x7u);  // the record's own kinds
  std::vector<uint8_t> attr(0x120000);
  EXPECT_EQ(t.io->GetMemoryAttributes(attr.data(), 0, static_cast<int>(attr.size())), 1);

  // Saving the areas of such a chip stays within the images too.
  ScratchProfile status;
  EXPECT_EQ(t.io->SaveState({"ALL"}, &status.profile), 1);
  EXPECT_EQ(status.ValueSize("DtIodRam"), 0x8000);
  EXPECT_EQ(status.ValueSize("DtIodXRam"), 0x10000);

  ChipRecord empty{};
  FakeTarget e({empty});
  int result = 0;
  // No RAM and a register area from 0: everything below 0x8000 is registers.
  EXPECT_EQ(Read(*e.io, 0, 2, &result), (Bytes{e.io->target[0], e.io->target[1]}));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(e.io->ReadValue(0x8000, 1), 0xFFu);                  // no ROM
}

TEST(IoMemory, OddSizesAndNegativeLengths) {
  FakeTarget t;
  // A negative length counts as nothing to do and succeeds, so the null buffer is never touched.
  EXPECT_EQ(t.io->AccessMemory(CIo::kOpGet, nullptr, 0x100, -5), 1);
  // AccessMemory does not carry out kOpSave and answers 0.
  EXPECT_EQ(t.io->AccessMemory(CIo::kOpSave, nullptr, 0x100, 4), 0);
  EXPECT_EQ(t.io->ReadValue(0x101, 0), 0u);
  EXPECT_EQ(t.io->WriteValue(0x101, 0x11223344, 8), 1);  // at most four bytes
  EXPECT_EQ(t.io->ReadValue(0x101, 4), 0x11223344u);
  EXPECT_EQ(t.io->ReadValue(0x105, 1), t.io->target[0x105]);
  // Direct area calls are clipped to their area.
  uint8_t bytes[8];
  // RAM ends at 0x800, so 0x7FC plus 8 bytes overruns it by four; the next call starts outside RAM
  // altogether. The ROM calls do the same, one past its end at 0x80000 and one below its start.
  // Each returns 0.
  EXPECT_EQ(t.io->DtIodRam(CIo::kOpGet, bytes, 0x7FC, 8), 0);
  EXPECT_EQ(t.io->DtIodRam(CIo::kOpGet, bytes, 0x900, 8), 0);
  EXPECT_EQ(t.io->DtIodRom(CIo::kOpGet, bytes, 0x7FFFC, 8), 0);
  EXPECT_EQ(t.io->DtIodRom(CIo::kOpGet, bytes, 0x100, 8), 0);
}

}  // namespace
