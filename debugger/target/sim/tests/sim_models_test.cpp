// The peripheral models: clock selection, the base timer, timer 0, port 0,
// the interrupt port and the console port.
#include <gtest/gtest.h>

#include "debugger/target/sim/tests/sim_test_support.h"

namespace {

TEST_F(SimModelsTest, ClockSelectionAndDivider) {
  const struct {
    uint8_t ocr0, ocr1;
    uint32_t cycle;
  } cases[] = {
      {0x00, 0x00, 1000},        // RC after reset
      {0x42, 0x01, 250},         // main, halved
      {0x42, 0x00, 125},
      {0x40, 0x00, 0},           // main selected, not running
      {0x10, 0x00, 0},           // RC stopped
      {0x61, 0x07, 31250 << 7},  // sub, divided by 128
      {0x60, 0x00, 0},           // sub selected, not running
      {0x02, 0x03, 8000},        // main runs, RC selected
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.ocr0} << " " << int{c.ocr1});
    SetSfr(kSfrOcr0, c.ocr0);
    SetSfr(kSfrOcr1, c.ocr1);
    const uint64_t before = s().m_qwSimTime;
    s().SimStep(false);
    EXPECT_EQ(s().m_dwCyclePeriod, c.cycle);
    EXPECT_EQ(s().m_qwSimTime - before, 2ull * c.cycle);
  }
}

// A program that switches the clock pays for that instruction at the old
// clock and for the next at the new one.
TEST_F(SimModelsTest, ClockSwitchMidRun) {
  SimAssemble(s(), 0x9100, {"MOV.B 7F0A,#42", "NOP", "MOV.B 7F0B,#2", "NOP", "MOV.B 7F0A,#40", "NOP"});
  s().m_dwPC = 0x9100;
  const uint64_t expected[] = {2000, 2125, 2375, 2875, 3875, 3875};
  for (uint64_t t : expected) {
    s().SimStep(false);
    EXPECT_EQ(s().m_qwSimTime, t);
  }
}

// Sub clock, interval select 0: flag 2 every 32 periods (1 ms), flag 1
// every 16,384 (0.512 s), then source 1 requests at the level of IL1L.
TEST_F(SimModelsTest, BaseTimerOnTheSubClock) {
  SetSfr(kSfrOcr0, 0x01);
  SetSfr(kSfrIl1l, 0x08);  // level 2
  SetSfr(kSfrBtcr, 0x41);  // runs; interval-1 interrupt enabled
  EXPECT_EQ(TimeWhenSet(kSfrBtcr, kBtcrFlag2), 1'000'000u);
  EXPECT_EQ(s().m_wIntRequest, 0) << "flag 2 is not enabled";
  EXPECT_EQ(TimeWhenSet(kSfrBtcr, kBtcrFlag1), 512'000'000u);
  EXPECT_EQ(s().m_wIntRequest, 1u << 1);
  EXPECT_EQ(s().m_wPendingLevel, 2);
  EXPECT_EQ(s().m_wPendingIndex, 1);
  // The mark moved to the time of the flag: the next comes one interval on.
  SetSfr(kSfrBtcr, 0x41);
  EXPECT_EQ(s().m_wIntRequest, 1u << 1) << "collected at the next step";
  EXPECT_EQ(TimeWhenSet(kSfrBtcr, kBtcrFlag1), 1'024'000'000u);
}

// Every interval pair, on the source clock times 32 (OCR1 bit 7).
TEST_F(SimModelsTest, BaseTimerIntervalTable) {
  const struct {
    uint8_t select;
    uint64_t interval1, interval2;
  } rows[] = {
      {0x00, 16384, 32}, {0x10, 16384, 128}, {0x20, 16384, 512}, {0x30, 16384, 2048},
      {0x80, 64, 32},    {0x90, 64, 128},    {0xA0, 65536, 512}, {0xB0, 65536, 2048},
  };
  constexpr uint64_t kInput = 32 * 1000;
  for (const auto& r : rows) {
    SCOPED_TRACE(int{r.select});
    s().SimReset();
    s().m_bInReset = 0;
    s().m_wStopCause = 0;
    s().m_dwPC = 0x9000;
    SetSfr(kSfrOcr1, 0x80);
    SetSfr(kSfrBtcr, static_cast<uint8_t>(kBtcrRun | r.select));
    EXPECT_EQ(TimeWhenSet(kSfrBtcr, kBtcrFlag2), r.interval2 * kInput);
    s().SimReset();
    s().m_bInReset = 0;
    s().m_dwPC = 0x9000;
    SetSfr(kSfrOcr1, 0x80);
    SetSfr(kSfrBtcr, static_cast<uint8_t>(kBtcrRun | r.select));
    EXPECT_EQ(TimeWhenSet(kSfrBtcr, kBtcrFlag1), r.interval1 * kInput);
  }
}

// A stopped timer's marks follow the time: started later, it counts from
// the step that started it.
TEST_F(SimModelsTest, TimersCountFromTheirStart) {
  SetSfr(kSfrOcr0, 0x01);
  Steps(1000);  // 2 ms with both timers stopped
  SetSfr(kSfrBtcr, kBtcrRun);
  SetSfr(kSfrT0Prescaler, 0x20);
  SetSfr(kSfrT0lr, 9);
  SetSfr(kSfrT0cnt, kT0cntRun);
  EXPECT_EQ(TimeWhenSet(kSfrT0cnt, kT0cntFlag), 2'010'000u);
  EXPECT_EQ(TimeWhenSet(kSfrBtcr, kBtcrFlag2), 3'000'000u);
}

// T0CNT = 0x05, mode 1 with prescaler 1, T0LR = 99 at 1,000 ns a cycle:
// the flag every 100,000 ns. A new reload value counts from the last flag.
TEST_F(SimModelsTest, Timer0FlagAndReload) {
  SetSfr(kSfrIl1l, 0x10);  // level 1
  SetSfr(kSfrT0Prescaler, 0x20);
  SetSfr(kSfrT0lr, 99);
  SetSfr(kSfrT0cnt, 0x05);
  EXPECT_EQ(TimeWhenSet(kSfrT0cnt, kT0cntFlag), 100'000u);
  EXPECT_EQ(s().m_wIntRequest, 1u << 2);
  SetSfr(kSfrT0cnt, 0x05);  // the program clears the flag
  Steps(10);                // to 120,000 ns
  SetSfr(kSfrT0lr, 49);
  EXPECT_EQ(TimeWhenSet(kSfrT0cnt, kT0cntFlag), 150'000u);
  SetSfr(kSfrT0cnt, 0x05);
  EXPECT_EQ(TimeWhenSet(kSfrT0cnt, kT0cntFlag), 200'000u);
}

TEST_F(SimModelsTest, Timer0ModesAndClocks) {
  const struct {
    const char* name;
    uint8_t ocr0, t0cnt, prescaler;
    uint64_t period;  // 0: never
  } cases[] = {
      {"mode 0: both reload bytes", 0x00, 0x04, 0x00, 260 * 1000},
      {"mode 1: low byte", 0x00, 0x04, 0x20, 4 * 1000},
      {"mode 2: 256", 0x00, 0x04, 0x40, 256 * 1000},
      {"mode 6: 256", 0x00, 0x04, 0xC0, 256 * 1000},
      {"mode 7: low byte", 0x00, 0x04, 0xE0, 4 * 1000},
      {"prescaler 4", 0x00, 0x04, 0x23, 4 * 4 * 1000},
      {"RC clock", 0x02, 0x0C, 0x20, 4 * 1000},
      {"sub clock", 0x01, 0x14, 0x20, 4 * 31250},
      {"main clock", 0x02, 0x1C, 0x3F, 32 * 4 * 125},
      {"main clock stopped", 0x00, 0x1C, 0x20, 0},
      {"timer stopped", 0x00, 0x00, 0x20, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s().SimReset();
    s().m_bInReset = 0;
    s().m_dwPC = 0x9000;
    SetSfr(kSfrOcr0, c.ocr0);
    SetSfr(kSfrT0hr, 1);
    SetSfr(kSfrT0lr, 3);
    SetSfr(kSfrT0Prescaler, c.prescaler);
    SetSfr(kSfrT0cnt, c.t0cnt);
    // Seen at the end of the first 2,000 ns step at or after the period.
    EXPECT_EQ(TimeWhenSet(kSfrT0cnt, kT0cntFlag, 200'000), (c.period + 1999) / 2000 * 2000);
  }
  // Bit 7 mirrors the second flag-and-enable pair.
  SetSfr(kSfrT0cnt, 0x60);
  Steps(1);
  EXPECT_EQ(Sfr(kSfrT0cnt), 0xE0);
  SetSfr(kSfrT0cnt, 0xC0);
  Steps(1);
  EXPECT_EQ(Sfr(kSfrT0cnt), 0x40);
}

TEST_F(SimModelsTest, Port0PinsAndFlags) {
  SetSfr(kSfrIl2h, 0x40);  // level 1
  // Outputs read their latch, inputs keep their level.
  SetSfr(kSfrP0ddr, 0x0F);
  SetSfr(kSfrP0lat, 0xFF);
  SetSfr(kSfrP0in, 0xA0);
  SetSfr(kSfrP0fnc, 0x90);  // pin 4 active high, pin 5 active high
  Steps(1);
  EXPECT_EQ(Sfr(kSfrP0in), 0xAF);
  EXPECT_EQ(Sfr(kSfrP0fnc), 0x90 | 0x40) << "pin 5 high: flag; pins 0-3 high, pin 4 low: none";
  EXPECT_EQ(s().m_wIntRequest, 0) << "no enable";
  SetSfr(kSfrP0lat, 0xFE);  // pin 0 low
  SetSfr(kSfrP0fnc, 0x91);  // and its enable
  Steps(1);
  EXPECT_EQ(Sfr(kSfrP0fnc), 0x91 | 0x02 | 0x40);
  EXPECT_EQ(s().m_wIntRequest, 1u << 15);
  EXPECT_EQ(s().m_wPendingLevel, 1);
  SetSfr(kSfrP0in, 0x10);
  SetSfr(kSfrP0fnc, 0x04);  // pin 4 active low, enabled; flags cleared
  Steps(1);
  EXPECT_EQ(Sfr(kSfrP0fnc) & 0x08, 0) << "pin 4 is high";
  SetSfr(kSfrP0in, 0x00);
  Steps(1);
  EXPECT_EQ(Sfr(kSfrP0fnc) & 0x0C, 0x0C);
}

// Rising edges count on pins whose direction bit is set, falling edges on
// pins whose latch bit is set; only enabled pins raise their flags.
TEST_F(SimModelsTest, InterruptPortEdges) {
  SetSfr(kSfrIl2h, 0x80);  // level 2
  SetSfr(kSfrIntPortEnable, 0x07);
  SetSfr(kSfrIntPortDirection, 0x01);  // pin 0 an output
  SetSfr(kSfrIntPortLatch, 0x01);      // drives it high: a rising edge
  Steps(1);
  EXPECT_EQ(Sfr(kSfrIntPortPins), 0x01);
  EXPECT_EQ(Sfr(kSfrIntPortFlags), 0x01);
  EXPECT_EQ(s().m_wIntRequest, 1u << 15);
  EXPECT_EQ(s().m_wPendingLevel, 2);
  SetSfr(kSfrIntPortFlags, 0);
  SetSfr(kSfrIntPortLatch, 0x00);  // falls, but its latch bit no longer selects falling
  Steps(1);
  EXPECT_EQ(Sfr(kSfrIntPortFlags), 0);
  EXPECT_EQ(s().m_wIntRequest, 0);
  // Pin 1 an input selected for falling edges by its latch bit.
  SetSfr(kSfrIntPortLatch, 0x02);
  SetSfr(kSfrIntPortPins, 0x02);
  Steps(1);
  EXPECT_EQ(Sfr(kSfrIntPortFlags), 0) << "a rise on an input pin";
  SetSfr(kSfrIntPortPins, 0x00);
  Steps(1);
  EXPECT_EQ(Sfr(kSfrIntPortFlags), 0x02);
  // A pin without its enable leaves no flag.
  SetSfr(kSfrIntPortFlags, 0);
  SetSfr(kSfrIntPortDirection, 0x08);
  SetSfr(kSfrIntPortLatch, 0x08);
  Steps(1);
  EXPECT_EQ(Sfr(kSfrIntPortPins), 0x08);
  EXPECT_EQ(Sfr(kSfrIntPortFlags), 0);
}

TEST_F(SimModelsTest, ConsolePortTransmitsOnlyWhileEnabled) {
  EXPECT_EQ(Sfr(kSfrConsoleControl), kConsoleControlAfterReset);
  s().SimWriteData(kSfrConsoleTransmit, 'A', false);
  Steps(3);
  EXPECT_TRUE(s().m_strConsoleOutput.empty());
  EXPECT_EQ(Sfr(kSfrConsoleControl) & kConsoleTransmitEmpty, 0) << "still pending";
  s().SimWriteData(kSfrConsoleControl, kConsoleEnabled, false);
  Steps(1);
  EXPECT_EQ(s().m_strConsoleOutput, "A");
  EXPECT_EQ(Sfr(kSfrConsoleControl), kConsoleEnabled | kConsoleTransmitEmpty);
  s().SimWriteData(kSfrConsoleTransmit, 0, false);  // a zero is sent as nothing
  Steps(1);
  EXPECT_EQ(s().m_strConsoleOutput, "A");
}

// One character at a time: the next arrives after the program read the
// receive register.
TEST_F(SimModelsTest, ConsolePortReceives) {
  s().m_strConsoleInput = "ok";
  s().SimModelsChanged();
  Steps(2);
  EXPECT_EQ(Sfr(kSfrConsoleControl) & kConsoleReceiveReady, 0) << "port disabled";
  s().SimWriteData(kSfrConsoleControl, kConsoleEnabled, false);
  Steps(3);
  EXPECT_EQ(Sfr(kSfrConsoleControl) & kConsoleReceiveReady, kConsoleReceiveReady);
  EXPECT_EQ(Sfr(kSfrConsoleStatus), kConsoleStatusReceived);
  EXPECT_EQ(s().m_strConsoleInput, "k");
  EXPECT_EQ(s().SimReadData(kSfrConsoleReceive, false), 'o');
  Steps(1);
  EXPECT_EQ(Sfr(kSfrConsoleReceive), 'k');
  EXPECT_EQ(s().SimReadData(kSfrConsoleReceive, false), 'k');
  Steps(1);
  EXPECT_EQ(Sfr(kSfrConsoleControl) & kConsoleReceiveReady, 0);
  EXPECT_TRUE(s().m_strConsoleInput.empty());
}

}  // namespace
