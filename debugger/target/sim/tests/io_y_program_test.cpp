// Programs from the line assembler that use the simulated chip through the
// back end's run thread: a timer interrupt, text through the console port,
// a data break, system calls and a sleep until an interrupt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/target/sim/tests/io_y_fixture.h"
#include "platform/strformat.h"
#include "testing/temp_folder.h"

namespace {

constexpr uint8_t kTrapWord[2] = {0x01, 0x00};  // the system-call trap

uint16_t Word(CIoY& io, uint32_t address) {
  uint8_t b[2] = {};
  io.IoReadMemory(b, nullptr, address, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// Timer 0 at 100 cycles of 1,000 ns, started by the instruction that ends at
// cycle 9: its flag is up at cycle 107, the interrupt taken right after.
TEST_F(IoYTest, TimerInterruptAtTheExpectedCycle) {
  Open();
  Assemble(0x8008, {"JMPF 8200"});  // timer 0's vector
  Assemble(0x8100, {
                       "MOV SP,#100",
                       "MOV.B 7F10,#63",  // T0LR = 99
                       "MOV.B 7F13,#20",  // mode 1, prescaler 1
                       "MOV.B 7F02,#10",  // timer 0 at level 1
                       "SET1 PSW,#7",     // IE
                       "MOV.B 7F12,#05",  // timer 0 runs, interrupt enabled
                       "BR 8116",         // wait here
                   });
  Assemble(0x8200, {"BRK"});
  SetPC(0x8100);
  io_->IoGo();
  IoStatusBlock status{};
  ASSERT_TRUE(WaitForStop(status));
  EXPECT_EQ(status.wStopCause, kSimStopSoftwareBreak);
  EXPECT_EQ(status.dwPC, 0x8202u);
  EXPECT_EQ(Word(*io_, 0x100), 0x8116) << "interrupted in the loop";
  EXPECT_EQ(Word(*io_, 0x104) & (kPswIE | kPswIL), kPswIE) << "the PSW before: IE at IL 0";
  // MOV SP (2), three MOV.B (2 each), SET1 (1), MOV.B (2): 11 cycles to the
  // loop, whose 2-cycle steps meet the flag at 2,000 + 100,000 ns after the
  // timer started; then JMPF (3) and BRK (1).
  const uint64_t before_loop = 2 + 3 * 2 + 1 + 2;
  const uint64_t loop_cycles = (100'000 / 1000) - 2;  // counted from the start of the MOV.B
  EXPECT_EQ(Clock(), before_loop + loop_cycles + 3 + 1);
  EXPECT_EQ(Registers().awR[kRegPsw] & kPswIL, 0x0100);
}

TEST_F(IoYTest, ConsolePortTextReachesTheConsole) {
  Open();
  std::vector<std::string> printed;
  io_->SetConsolePrinter([&](const std::string& t) { printed.push_back(t); });
  io_->IoMonitor(115200);
  Assemble(0x8000, {
                       "MOV.B 7F38,#80",    // 8000 console port on
                       "MOV R2,#8100",      // 8004 the text
                       "MOV.B R0,(R2++)",   // 8008
                       "BZ.B 8014",         // 800A a zero ends it
                       "BN 7F38,#3,800C",   // 800C wait for the transmitter
                       "MOV.B 7F3C,R0",     // 8010
                       "BR 8008",           // 8012
                       "BRK",               // 8014
                   });
  const char text[] = "Hi there\n";
  io_->IoWriteMemory(reinterpret_cast<const uint8_t*>(text), 0x8100, sizeof text);
  SetPC(0x8000);
  io_->IoGo();
  IoStatusBlock status{};
  ASSERT_TRUE(WaitForStop(status));
  EXPECT_EQ(status.dwPC, 0x8016u);
  io_->IoReadStatus(&status);
  std::string all;
  for (const std::string& t : printed) all += t;
  EXPECT_EQ(all, "Hi there\n");
}

// A "WRITE" break on 0x0200 lets a read of it and a byte store beside it
// pass and stops the store to it, with the hardware-break cause.
TEST_F(IoYTest, DataBreakStopsWithItsCause) {
  Open();
  ::DtIodBcn bcn{1, 1, 0};
  ::DtIodTcn records[kTriggerConditions]{};
  records[0].group[0] = {kAccessWrite, 0x200, 0, 0};
  io_->IoSetTrigger(&bcn, records);
  const uint32_t store = Assemble(0x8000, {"MOV R2,#200", "MOV R3,#201", "MOV R0,#5A",
                                           "MOV.B R1,(R2)", "MOV.B (R3),R0"});
  Assemble(store, {"MOV.B (R2),R0", "NOP", "BRK"});
  SetPC(0x8000);
  io_->IoGo();
  IoStatusBlock status{};
  ASSERT_TRUE(WaitForStop(status));
  EXPECT_EQ(status.wStopCause, kSimStopHardwareBreak);
  EXPECT_EQ(status.dwPC, store + 2);
  EXPECT_EQ(Word(*io_, 0x200), 0x5A5A);
}

// The program asks for console input with the read call and waits on the
// trap until the debugger sends a host file's text (as "<" does); the text
// then lands in target memory.
TEST_F(IoYTest, SystemCallReadsAHostFileIntoMemory) {
  Open(CIoY::Pacing::kTicker, 1);
  testing_support::TempFolder folder;
  const std::string text = "line one\nline two\n";
  const std::string path = folder.Write("input.txt", text);
  uint32_t trap = Assemble(0x8000, {"MOV R1,#4", "MOV R3,#300", "MOV R4,#0", "MOV R5,#40"});
  io_->IoWriteMemory(kTrapWord, trap, 2);
  Assemble(trap + 2, {"BRK"});
  SetPC(0x8000);
  io_->IoGo();
  ASSERT_TRUE(WaitForClock(200));  // waiting on the trap
  IoStatusBlock status{};
  io_->IoReadStatus(&status);
  EXPECT_EQ(status.wStopCause, 0);
  EXPECT_EQ(status.dwPC, trap);
  io_->IoSendConsoleText(folder.Read("input.txt").c_str());
  ASSERT_TRUE(WaitForStop(status));
  EXPECT_EQ(status.wStopCause, kSimStopSoftwareBreak);
  const ::DtIodReg reg = Registers();
  EXPECT_EQ(reg.awR[1], 0);
  EXPECT_EQ(reg.awR[2], text.size());
  std::string read(text.size(), '\0');
  io_->IoReadMemory(reinterpret_cast<uint8_t*>(read.data()), nullptr, 0x300,
                    static_cast<int>(read.size()));
  EXPECT_EQ(read, text);
}

// A read call whose buffer leaves the 2 MB image is refused like an
// undefined instruction and copies nothing; the open call names a host file
// but opens nothing and answers with its error number.
TEST_F(IoYTest, SystemCallsRefusedAndFilesNotOpened) {
  Open(CIoY::Pacing::kTicker, 1);
  ::DtIodBcn bcn{1, 0, 0};
  ::DtIodTcn records[kTriggerConditions]{};
  records[0].bBreakUndefined = 1;
  io_->IoSetTrigger(&bcn, records);
  io_->IoSendConsoleText("abc");
  uint32_t trap = Assemble(0x8000, {"MOV R1,#4", "MOV R3,#FFF0", "MOV R4,#1F", "MOV R5,#20"});
  io_->IoWriteMemory(kTrapWord, trap, 2);
  SetPC(0x8000);
  io_->IoGo();
  IoStatusBlock status{};
  ASSERT_TRUE(WaitForStop(status));
  EXPECT_EQ(status.wStopCause, kSimStopUndefined);
  EXPECT_EQ(status.dwPC, trap + 2);
  EXPECT_EQ(Registers().awR[1], 4);
  uint8_t excpl = 0;
  io_->IoReadMemory(&excpl, nullptr, kSfrExcpl, 1);
  EXPECT_EQ(excpl, kExcplUndefined);
  io_->WithSimLock([](CSimCore& s) { EXPECT_EQ(s.m_strConsoleInput, "abc"); });

  testing_support::TempFolder folder;
  const std::string path = folder.Write("secret.txt", "not for the target");
  io_->IoWriteMemory(reinterpret_cast<const uint8_t*>(path.c_str()), 0x400,
                     static_cast<int>(path.size() + 1));
  trap = Assemble(0x8100, {"MOV R1,#2", "MOV R3,#400", "MOV R4,#0"});
  io_->IoWriteMemory(kTrapWord, trap, 2);
  Assemble(trap + 2, {"BRK"});
  SetPC(0x8100);
  io_->IoGo();
  ASSERT_TRUE(WaitForStop(status));
  EXPECT_EQ(status.wStopCause, kSimStopSoftwareBreak);
  const ::DtIodReg reg = Registers();
  EXPECT_EQ(reg.awR[0], 5);
  EXPECT_EQ(reg.awR[1], 5);
  EXPECT_EQ(reg.awR[2], 0xFFFF);
}

// Asleep in HALT, the base timer's 1 ms interval wakes the program.
TEST_F(IoYTest, HaltUntilAnInterruptWakes) {
  Open();
  Assemble(0x8004, {"JMPF 8200"});  // base timer's vector
  const uint32_t after_halt = Assemble(0x8100, {
                                                   "MOV SP,#100",
                                                   "MOV.B 7F0A,#01",  // sub clock runs
                                                   "MOV.B 7F02,#04",  // base timer at level 1
                                                   "MOV.B 7F0E,#44",  // runs; interval 2 enabled
                                                   "SET1 PSW,#7",
                                                   "HALT",
                                               });
  Assemble(after_halt, {platform::StrPrintf("BR %X", after_halt)});
  Assemble(0x8200, {"BRK"});
  SetPC(0x8100);
  io_->IoGo();
  IoStatusBlock status{};
  ASSERT_TRUE(WaitForStop(status));
  EXPECT_EQ(status.wStopCause, kSimStopSoftwareBreak);
  EXPECT_EQ(status.wCpuMode, kModeRun);
  EXPECT_EQ(status.dwPC, 0x8202u);
  EXPECT_EQ(Word(*io_, 0x100), after_halt);
  io_->WithSimLock([](CSimCore& s) { EXPECT_GE(s.m_qwSimTime, 1'000'000u); });
}

TEST_F(IoYTest, ChipWithoutTraceDepthIsNoted) {
  Open();
  std::vector<std::string> lines;
  io_->SetTraceLog([&](int, const std::string& line) { lines.push_back(line); });
  io_->IoAssertReset();
  io_->IoAssertReset();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("no trace recorded"), std::string::npos);
}

}  // namespace
