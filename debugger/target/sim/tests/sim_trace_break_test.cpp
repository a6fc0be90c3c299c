// The trace ring and its count word, the trace words of control transfers,
// the data-break entries and the flash log of ROM writes.
#include <gtest/gtest.h>

#include "debugger/target/sim/tests/sim_test_support.h"

namespace {

class SimTraceTest : public SimCoreTest {
 protected:
  void Record(int n) {
    for (int i = 0; i < n; ++i) s().SimTraceRecord(kTraceDirect, 0x8000 + 2 * i);
  }
};

// Depth 64: slot 63 takes the 64th word and sets bit 14; the 65th goes to
// slot 0; the 128th clears bit 14 and sets bit 15, which then stays.
TEST_F(SimTraceTest, RingWrapsWithTheCountBits) {
  s().m_bTraceEnable = 1;
  Record(63);
  EXPECT_EQ(s().m_wTraceCount, 63);
  Record(1);
  EXPECT_EQ(s().m_wTraceCount, 0x4000);
  EXPECT_EQ(s().m_adwTraceRing[63], (0x8000u + 2 * 0) >> 1);
  s().SimTraceRecord(kTraceIndirect, 0x12344);
  EXPECT_EQ(s().m_adwTraceRing[0], 0x40000000u | (0x12344 >> 1));
  EXPECT_EQ(s().m_wTraceCount, 0x4001);
  Record(63);
  EXPECT_EQ(s().m_wTraceCount, 0x8000);
  Record(64);
  EXPECT_EQ(s().m_wTraceCount, 0xC000);
  Record(64);
  EXPECT_EQ(s().m_wTraceCount, 0x8000);
  EXPECT_EQ(s().m_adwTraceRing[64], 0u) << "nothing beyond the depth";
}

TEST_F(SimTraceTest, NothingIsRecordedWhileTraceIsOff) {
  Record(3);
  EXPECT_EQ(s().m_wTraceCount, 0);
  EXPECT_EQ(s().m_adwTraceRing[0], 0u);
}

// Depths that are not a power of two of 1-128, or none at all, give no ring:
// nothing is recorded and nothing faults.
TEST_F(SimTraceTest, UnusableDepthsRecordNothing) {
  for (uint32_t depth : {0u, 3u, 96u, 129u, 256u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(depth);
    chip_.dwM = depth;
    s().SimReset();
    EXPECT_EQ(s().m_dwTraceDepth, 0u);
    s().m_bTraceEnable = 1;
    Record(200);
    EXPECT_EQ(s().m_wTraceCount, 0);
  }
  for (uint32_t depth : {1u, 2u, 128u}) {
    chip_.dwM = depth;
    s().SimReset();
    s().m_wTraceCount = 0;
    Record(static_cast<int>(depth));
    EXPECT_EQ(s().m_wTraceCount, 0x4000) << depth;
  }
}

// The trace words of a short program: a direct call, a taken branch (the
// branch's own address), a return (the new PC) and an interrupt (the
// interrupted instruction, then the vector).
TEST_F(SimTraceTest, ControlTransfersWriteTheirWords) {
  SimAssemble(s(), 0x9000, {"MOV SP,#100", "CALLF 9100", "BR 9008"});
  SimAssemble(s(), 0x9100, {"MOV R0,#0", "BZ 9106", "NOP", "RET"});
  s().m_dwPC = 0x9000;
  s().m_bTraceEnable = 1;
  for (int i = 0; i < 5; ++i) s().SimStep(false);
  ASSERT_EQ(s().m_dwPC, 0x9008u);
  s().m_abMem[kSfrExcpl] = 0x30;  // out-of-range flag and its enable: non-maskable
  s().SimModelsChanged();
  s().SimStep(false);  // BR 9008 to itself; the models see the request
  s().SimStep(false);  // accepted
  const uint32_t expected[] = {
      (kTraceDirect << 28) | (0x9100 >> 1),       (kTraceBranch << 28) | (0x9102 >> 1),
      (kTraceIndirect << 28) | (0x9008 >> 1),     (kTraceDirect << 28) | (0x9008 >> 1),
      (kTraceInterrupted << 28) | (0x9008 >> 1),  (kTraceVector << 28) | (0x8080 >> 1),
  };
  ASSERT_EQ(s().m_wTraceCount, std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(s().m_adwTraceRing[i], expected[i]) << i;
  }
}

SimTriggerBlock OneEntry(uint16_t kind, uint32_t address, uint16_t data, uint16_t mask) {
  SimTriggerBlock t{};
  t.wEnable = 1;
  t.aEntry[1] = {address, kind, data, mask, 0};
  return t;
}

// Each access against one entry: whether it stops with a hardware break.
struct BreakCase {
  const char* name;
  SimTriggerBlock trigger;
  bool write;
  bool word;
  uint32_t address;
  uint16_t value;
  bool stops;
};

TEST_F(SimCoreTest, DataBreakEntries) {
  const BreakCase cases[] = {
      {"byte store at the address", OneEntry(kAccessWrite, 0x200, 0, 0), true, false, 0x200, 7, true},
      {"read of a write entry", OneEntry(kAccessWrite, 0x200, 0, 0), false, false, 0x200, 0, false},
      {"byte store beside it", OneEntry(kAccessWrite, 0x200, 0, 0), true, false, 0x201, 7, false},
      {"word store over it", OneEntry(kAccessWrite, 0x200, 0, 0), true, true, 0x200, 7, true},
      {"odd byte compared high", OneEntry(kAccessWrite, 0x200, 0x4100, 0xFF00), true, false, 0x201,
       0x41, true},
      {"odd byte, other data", OneEntry(kAccessWrite, 0x200, 0x4100, 0xFF00), true, false, 0x201,
       0x42, false},
      {"masked data differs", OneEntry(kAccessWrite, 0x200, 0x0012, 0x00FF), true, true, 0x200,
       0x0013, false},
      {"read entry, read", OneEntry(kAccessRead, 0x300, 0, 0), false, true, 0x300, 0, true},
      {"DMA read matches a read", OneEntry(kAccessDmaRead, 0x300, 0, 0), false, true, 0x300, 0, true},
      {"DMA write, not a read", OneEntry(kAccessDmaWrite, 0x300, 0, 0), false, true, 0x300, 0, false},
      {"read-write, write", OneEntry(kAccessDmaReadWrite, 0x300, 0, 0), true, true, 0x300, 0, true},
      {"disabled kind", OneEntry(kAccessDisable, 0x300, 0, 0), true, true, 0x300, 0, false},
      {"SFR byte read", OneEntry(kAccessReadWrite, 0x7F10, 0, 0), false, false, 0x7F10, 0, true},
      {"ROM write, not writable", OneEntry(kAccessWrite, 0x9000, 0, 0), true, true, 0x9000, 0, true},
      {"out of range read", OneEntry(kAccessRead, 0x7000, 0xFFFF, 0xFFFF), false, true, 0x7000, 0,
       true},
      {"out of range write", OneEntry(kAccessWrite, 0x7000, 0, 0), true, true, 0x7000, 0, false},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    s().SimSetTrigger(c.trigger);
    s().m_wStopCause = 0;
    if (c.write) {
      s().SimWriteData(c.address, c.value, c.word);
    } else {
      s().SimReadData(c.address, c.word);
    }
    EXPECT_EQ(s().m_wStopCause, c.stops ? kSimStopHardwareBreak : 0);
  }
  // With the trigger disabled nothing matches, and RAM takes the fast path again.
  SimTriggerBlock off = OneEntry(kAccessWrite, 0x200, 0, 0);
  off.wEnable = 0;
  s().SimSetTrigger(off);
  s().m_wStopCause = 0;
  s().SimWriteData(0x200, 1, false);
  EXPECT_EQ(s().m_wStopCause, 0);
  EXPECT_EQ(s().m_abMem[0x200], 1);
}

// A "MOV.B" store stops on entry 0 at the end of the instruction; the byte
// is written all the same.
TEST_F(SimCoreTest, DataBreakStopsAStore) {
  SimTriggerBlock t = OneEntry(kAccessWrite, 0x0200, 0, 0);
  t.aEntry[0] = t.aEntry[1];
  t.aEntry[1] = {};
  s().SimSetTrigger(t);
  SimAssemble(s(), 0x9000, {"MOV R2,#200", "MOV R0,#5A", "MOV.B (R2),R0", "NOP"});
  s().m_dwPC = 0x9000;
  while (s().SimStep(false) && s().m_wStopCause == 0) {}
  EXPECT_EQ(s().m_wStopCause, kSimStopHardwareBreak);
  EXPECT_EQ(s().m_dwPC, 0x9008u);
  EXPECT_EQ(s().m_abMem[0x200], 0x5A);
}

TEST_F(SimCoreTest, RomWritesAndTheFlashLog) {
  // Read-only: the byte stays, the store costs one more cycle, and the data
  // breaks still see it.
  s().SimSetTrigger(OneEntry(kAccessWrite, 0x9400, 0, 0));
  s().m_abMem[0x9400] = 0x11;
  SimAssemble(s(), 0x9000, {"MOV R2,#9400", "MOV.B (R2),R0"});
  s().m_dwPC = 0x9000;
  s().SimExecuteInstruction();
  EXPECT_EQ(s().SimExecuteInstruction(), 3);
  EXPECT_EQ(s().m_abMem[0x9400], 0x11);
  EXPECT_EQ(s().m_wStopCause, kSimStopHardwareBreak);
  EXPECT_EQ(s().m_bFlashWritten, 0u);

  // Writable: a word at 0x8402 is written and marks page 1 of the log.
  s().m_bRomWritable = 1;
  s().SimWriteData(0x8402, 0xBEEF, true);
  EXPECT_EQ(s().m_abMem[0x8402], 0xEF);
  EXPECT_EQ(s().m_abMem[0x8403], 0xBE);
  EXPECT_EQ(s().m_bFlashWritten, 1u);
  EXPECT_EQ(s().m_abFlashLog[0], 0);
  EXPECT_EQ(s().m_abFlashLog[1], 1);
}

// A word read at 0x0101 flags the odd address and reads the word at 0x0100;
// it stops the CPU only when that break is armed.
TEST_F(SimCoreTest, OddWordReadFlagsAndReadsTheEvenWord) {
  for (uint16_t armed : {0, 1}) {
    SCOPED_TRACE(armed);
    s().m_abMem[kSfrExcpl] = 0;
    s().m_wStopCause = 0;
    SimTriggerBlock t{};
    t.wBreakOddAddress = armed;
    s().SimSetTrigger(t);
    s().m_abMem[0x100] = 0x34;
    s().m_abMem[0x101] = 0x12;
    EXPECT_EQ(s().SimReadData(0x101, true), 0x1234);
    EXPECT_EQ(s().m_abMem[kSfrExcpl], kExcplOddAddress);
    EXPECT_EQ(s().m_wStopCause, armed ? kSimStopOddAddress : 0);
  }
}

}  // namespace
