// Trace capture on a scripted target and the decoding of trace words into
// the display list.
#include <gtest/gtest.h>

#include "debugger/target/tests/run_fake_io.h"
#include "debugger/target/trace_list.h"

namespace {

// Builds the list entry expected for an instruction that ran, with the address in the low bits and
// the flags above it.
constexpr uint32_t Ran(uint32_t address) { return kTraceEntryExecuted | address; }
constexpr uint32_t RanBranch(uint32_t address) { return Ran(address) | kTraceEntryBranch; }

// Reads the display list through the target's own calls: 0 stores the number of entries, and 1
// takes an index in v[0] and puts that entry in v[1].
std::vector<uint32_t> List(CIo& io) {
  uint32_t count[1] = {};
  io.DtIodTrcInfo(0, count);
  std::vector<uint32_t> entries;
  for (uint32_t i = 0; i < count[0]; ++i) {
    uint32_t v[2] = {i, 0};
    EXPECT_EQ(io.DtIodTrcInfo(1, v), 1);
    entries.push_back(v[1]);
  }
  return entries;
}

// Runs from `pc` and stops at `stop` with the ring the test gives.
void RunAndStop(RunTarget& t, uint32_t pc, uint32_t stop, std::vector<uint32_t> ring,
                uint16_t count) {
  t.io->SetPC(pc);
  ASSERT_EQ(t.io->StartExecution(0, 0, 0, 0, 0), 1);
  // The ring and the stop must be set after the start, because IoGo clears the stop cause. The
  // next UpdateRunState then finds the target stopped at `stop`.
  t.io->traceRing = std::move(ring);
  t.io->traceCount = count;
  t.io->status.dwPC = stop;
  t.io->status.wStopCause = kStopRequest;
  t.io->UpdateRunState();
  ASSERT_EQ(t.io->GetRunState(), CIo::BREAK);
}

class TraceTest : public testing::Test {
 protected:
  void SetUp() override {
    // CALLF takes four bytes, so the code lies at 0x8000 NOP, 0x8002 CALLF, 0x8006 and 0x8008 NOP;
    // the called routine is NOP at 0x9000 and RET at 0x9002.
    t.Assemble(0x8000, {"NOP", "CALLF 9000", "NOP", "NOP"});
    t.Assemble(0x9000, {"NOP", "RET"});
  }
  RunTarget t;
};

TEST_F(TraceTest, ACallAndItsReturnDecodeIntoTheInstructionsThatRan) {
  // The ring holds just the two places where the flow jumped: the call to 0x9000 and the return to
  // 0x8006. The four words are these two between a start and an end word, which carry half the
  // address, so 0x8000 is stored as 0x4000. The decoder fills in the instructions between them and
  // leaves out the one at the stop address, which has not run.
  RunAndStop(t, 0x8000, 0x8008, {TraceWord(0, 0x9000), TraceWord(4, 0x8006)}, 2);
  const ::DtIodTrcInfo trc = t.io->Trace();
  EXPECT_EQ(trc.dwWordCount, 4u);
  EXPECT_EQ(trc.adwWords[0], 0xC0004000u);  // start at 0x8000
  EXPECT_EQ(trc.adwWords[3], 0xE0004004u);  // stopped at 0x8008
  EXPECT_EQ(trc.dwEndPC, 0x8008u);
  EXPECT_EQ(t.io->GetTraceState(), CIo::TRC_WAIT);
  EXPECT_EQ(List(*t.io), (std::vector<uint32_t>{Ran(0x8000), RanBranch(0x8002), Ran(0x9000),
                                                RanBranch(0x9002), Ran(0x8006)}));
  uint32_t beyond[2] = {5, 0};
  EXPECT_EQ(t.io->DtIodTrcInfo(1, beyond), 0);
}

TEST_F(TraceTest, TraceModesAddOrKeepTheRawWords) {
  RunAndStop(t, 0x8000, 0x8008, {TraceWord(0, 0x9000), TraceWord(4, 0x8006)}, 2);
  const ::DtIodTrcInfo trc = t.io->Trace();
  t.io->SetTraceMode(kTraceDecodedRaw);
  // Changing the mode leaves the captured words alone; call 4 builds the list again from them. In
  // the mixed mode each raw word stands before the instructions that follow from it.
  t.io->DtIodTrcInfo(4, nullptr);
  EXPECT_EQ(List(*t.io),
            (std::vector<uint32_t>{trc.adwWords[0], Ran(0x8000), RanBranch(0x8002), trc.adwWords[1],
                                   Ran(0x9000), RanBranch(0x9002), trc.adwWords[2], Ran(0x8006),
                                   trc.adwWords[3]}));
  t.io->SetTraceMode(kTraceRaw);
  t.io->DtIodTrcInfo(4, nullptr);
  EXPECT_EQ(List(*t.io), std::vector<uint32_t>(trc.adwWords, trc.adwWords + 4));
}

TEST_F(TraceTest, GoOnFromTheStopAddressContinuesTheCapture) {
  // Stops at 0x8006 so that the next start has the same address as the stop. That start must
  // resume the capture without clearing it.
  RunAndStop(t, 0x8000, 0x8006, {TraceWord(0, 0x9000), TraceWord(4, 0x8006)}, 2);
  t.io->ClearCalls();
  ASSERT_EQ(t.io->StartExecution(0, 0, 0, 0, 0), 1);
  EXPECT_TRUE(t.io->CallsNamed("IoTraceClear").empty());
  EXPECT_EQ(t.io->CallsNamed("IoTraceStart").size(), 1u);
  // Starts at 9, so a zero afterwards proves that the count was written.
  uint32_t count[1] = {9};
  t.io->DtIodTrcInfo(0, count);
  EXPECT_EQ(count[0], 0u) << "no list while capturing";
  t.io->StopExecution(1);
  t.io->UpdateRunState();
  t.io->SetPC(0x8000);  // elsewhere: a new capture
  t.io->ClearCalls();
  ASSERT_EQ(t.io->StartExecution(0, 0, 0, 0, 0), 1);
  EXPECT_EQ(t.io->CallsNamed("IoTraceClear").size(), 1u);
}

TEST_F(TraceTest, ReadWhileRunningEndsWithTheRunningMarker) {
  t.io->SetPC(0x8000);
  ASSERT_EQ(t.io->StartExecution(0, 0, 0, 0, 0), 1);
  t.io->DtIodTrcInfo(9, nullptr);
  const ::DtIodTrcInfo trc = t.io->Trace();
  // The start word and the running marker are all there is, since the ring is empty. With no stop
  // address yet, the end PC is all ones.
  EXPECT_EQ(trc.dwWordCount, 2u);
  EXPECT_EQ(trc.adwWords[1], 0xF0000000u);
  EXPECT_EQ(trc.dwEndPC, 0xFFFFFFFFu);
}

TEST_F(TraceTest, AWrappedRingStartsAtItsOldestWordAfterALostStart) {
  // The loop at 0x8000 jumps to itself; the ring holds 128 of its jumps and
  // its write index is 300 mod 128 = 44.
  t.Assemble(0xA000, {"NOP", "BR A000"});
  std::vector<uint32_t> ring(128, TraceWord(0, 0xA000));
  ring[44] = TraceWord(0, 0xA000) | 0x1;  // the oldest word (an odd marker to find it)
  RunAndStop(t, 0xA000, 0xA002, ring, 300);
  const ::DtIodTrcInfo trc = t.io->Trace();
  // The word for a lost start takes the place of the start word, because the beginning has been
  // overwritten. With the 128 ring words and the end word that makes 130.
  EXPECT_EQ(trc.adwWords[0], 0xD0000000u);
  EXPECT_EQ(trc.adwWords[1], ring[44]);
  EXPECT_EQ(trc.dwWordCount, 130u);
  // The marker changes the word's target from 0xA000 to 0xA002, so it is taken out before the
  // decoded list is checked.
  ring[44] = TraceWord(0, 0xA000);
  RunAndStop(t, 0xA000, 0xA002, ring, 300);
  const std::vector<uint32_t> list = List(*t.io);
  // The oldest word just tells where the walk begins. Each of the other 127 closes one NOP and BR
  // round, and the walk to the stop at 0xA002 adds a last NOP: 2 * 127 + 1 = 255.
  ASSERT_EQ(list.size(), 255u);  // 127 rounds of two, then the NOP before the stop
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i], i % 2 ? RanBranch(0xA002) : Ran(0xA000)) << i;
  }
}

TEST_F(TraceTest, AFullRingThatDidNotWrapReadsFromItsStart) {
  std::vector<uint32_t> ring(128);
  // Each word holds its own index, so the order shows: ring[0] must come right after the start
  // word and ring[127] at position 128.
  for (uint32_t i = 0; i < 128; ++i) ring[i] = i;
  RunAndStop(t, 0x8000, 0x8008, ring, 0x4000);
  const ::DtIodTrcInfo trc = t.io->Trace();
  EXPECT_EQ(trc.adwWords[0], 0xC0004000u);
  EXPECT_EQ(trc.adwWords[1], 0u);
  EXPECT_EQ(trc.adwWords[128], 127u);
}

TEST_F(TraceTest, ANoTraceChipReadsNoWords) {
  ChipRecord chip = RunTarget::TraceChip();
  chip.dwM = 0;
  RunTarget none(chip);
  // Three words are on offer, but with a depth of 0 none may be fetched; the start and end words
  // are all that is kept.
  RunAndStop(none, 0x8000, 0x8008, {1, 2, 3}, 3);
  EXPECT_EQ(none.io->Trace().dwWordCount, 2u);
  EXPECT_TRUE(none.io->CallsNamed("IoReadTrace").empty());
}

TEST_F(TraceTest, TraceStopKeepsTheCaptureOffAndResetClearsIt) {
  t.io->ArmTrace(0);
  t.io->ClearCalls();
  ASSERT_EQ(t.io->StartExecution(0, 0, 0, 0, 0), 1);
  EXPECT_EQ(t.io->CallsNamed("IoTraceStop").size(), 1u);
  EXPECT_TRUE(t.io->CallsNamed("IoTraceStart").empty());
  EXPECT_EQ(t.io->GetTraceState(), CIo::TRC_STOP);
  // Arming again while the target still runs brings the trace state back to waiting.
  t.io->ArmTrace(1);
  EXPECT_EQ(t.io->GetTraceState(), CIo::TRC_WAIT);
}

// The decoder on its own, over the program image.
class DecodeTest : public TraceTest {
 protected:
  std::vector<uint32_t> Decode(std::vector<uint32_t> words, uint32_t mode = kTraceDecoded) {
    CIoCodeMapForTest code(*t.io);
    auto list = std::make_unique<TraceDisplayList>();
    BuildTraceDisplayList(code, words.data(), static_cast<uint32_t>(words.size()), mode, *list);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < list->dwCount; ++i) {
      // Reads the ring from its oldest entry and wraps with the mask, which needs a power of two:
      // with a start of 2047, entry 1 is in slot 0.
      out.push_back(list->adwRing[(list->dwStart + i) & (kTraceListEntries - 1)]);
    }
    return out;
  }
  // Passes reads and address classes on to the target, but fixes the option position at 0x8000. It
  // keeps a reference, so the target must outlive it.
  struct CIoCodeMapForTest : isa::ITargetMap {
    explicit CIoCodeMapForTest(CIo& io) : io(io) {}
    uint32_t ReadValue(uint32_t a, uint32_t size) override { return io.ReadValue(a, int(size)); }
    uint32_t ClassifyAddressRange(uint32_t l, uint32_t h) override {
      return io.ClassifyAddressRange(l, h);
    }
    uint32_t ReadOptionPos() override { return 0x8000; }
    CIo& io;
  };
};

TEST_F(DecodeTest, AnUnplaceableWordMakesTheAddressUnknownUntilTheNextStart) {
  const std::vector<uint32_t> list = Decode({TraceWord(0xC, 0x8000), TraceWord(8, 0x8000),
                                             TraceWord(0xC, 0x9000), TraceWord(0xE, 0x9002)});
  // Kind 8 in column 3 at 0x8000; then the walk goes on from 0x9000.
  EXPECT_EQ(list, (std::vector<uint32_t>{0xD8304000u, Ran(0x9000)}));
  // A start marker while the address is known does not fit either.
  EXPECT_EQ(Decode({TraceWord(0xC, 0x9000), TraceWord(0xC, 0x9000)}),
            (std::vector<uint32_t>{0xDC304800u}));
}

TEST_F(DecodeTest, AnInterruptMarksTheFirstInstructionOfItsHandler) {
  // Interrupted before 0x8002; the vector is 0x9000.
  const std::vector<uint32_t> list =
      Decode({TraceWord(0xC, 0x8000), TraceWord(7, 0x8002), TraceWord(6, 0x9000),
              TraceWord(0xE, 0x9002)});
  // The instruction at 0x8002 is missing because the interrupt came before it ran. Both flags go
  // on the handler's first instruction, not on the one interrupted.
  EXPECT_EQ(list, (std::vector<uint32_t>{
                      Ran(0x8000), Ran(0x9000) | kTraceEntryBranch | kTraceEntryInterrupt}));
}

TEST_F(DecodeTest, OnlyTheNewest2048EntriesRemain) {
  std::vector<std::string> nops(3000, "NOP");
  t.Assemble(0x10000, nops);
  const std::vector<uint32_t> list =
      Decode({TraceWord(0xC, 0x10000), TraceWord(0xE, 0x10000 + 2 * 3000)});
  ASSERT_EQ(list.size(), 2048u);
  // Of 3000 entries the first 952 are pushed out, so the list begins at 0x10000 + 2 * 952 =
  // 0x10770.
  EXPECT_EQ(list.front(), Ran(0x10000 + 2 * (3000 - 2048)));
  EXPECT_EQ(list.back(), Ran(0x10000 + 2 * 2999));
}

TEST_F(DecodeTest, AWordThatNeverMatchesEndsAtTheEndOfTheCode) {
  // The end lies behind the start: the walk runs to the end of ROM, where
  // the code cannot be decoded any more.
  const std::vector<uint32_t> list = Decode({TraceWord(0xC, 0x7F000), TraceWord(0xE, 0x8000)});
  ASSERT_GT(list.size(), 100u);
  // The top four bits are the kind of entry. D shows that the walk ended with an invalid entry
  // instead of running on without end.
  EXPECT_EQ(list.back() >> 28, 0xDu);
}

}  // namespace
