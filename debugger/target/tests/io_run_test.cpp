// The run machine on a scripted target: starting, stepping, stopping and
// resetting, the stop reports and the events and AFTER commands they cause.
#include <gtest/gtest.h>

#include "debugger/target/tests/run_fake_io.h"

namespace {

// The ASSERT in this helper returns only from the helper: a refused add marks the test as failed,
// but the calling test still runs on.
void AddBreak(RunTarget& t, uint32_t address) {
  DtIodBptEntry e{};
  e.dwAddress = address;
  ASSERT_EQ(t.io->DtIodBpt(CIo::kBptAdd, &e), 1);
}

// Makes the scripted target stop at `pc` with `cause`.
void StopAt(RunTarget& t, uint32_t pc, uint16_t cause) {
  // Changes only the scripted status block. The run machine learns of the stop at the next poll,
  // so each caller follows this with UpdateRunState or PollUntilStopped.
  t.io->status.dwPC = pc;
  t.io->status.wStopCause = cause;
}

// A go from an address that has a breakpoint would hit it at once. The machine therefore feeds the
// CPU the real instruction word through the fetch override, steps it once, switches the override
// off and then goes. The host sees a single change of target state for all of this.
TEST(RunMachine, GoFromABreakpointRunsItsInstructionOnceThenGoes) {
  RunTarget t;
  t.Assemble(0x8000, {"NOP", "NOP"});
  AddBreak(t, 0x8000);
  // Forgets the back-end calls made while assembling and adding the breakpoint, so the counts
  // below belong to StartExecution alone.
  t.io->ClearCalls();
  ASSERT_EQ(t.io->StartExecution(0, 0, 0, 0, CIo::kReportBreak), 1);
  const std::vector<IoCall> overrides = t.io->CallsNamed("IoSetFetchOverride");
  ASSERT_EQ(overrides.size(), 2u);
  EXPECT_EQ(overrides[0], (IoCall{"IoSetFetchOverride", 1, 0x0000, 0x8000}));
  EXPECT_EQ(overrides[1], (IoCall{"IoSetFetchOverride", 0, 0, 0}));
  EXPECT_EQ(t.io->CallsNamed("IoStep").size(), 1u);
  EXPECT_EQ(t.io->CallsNamed("IoGo").size(), 1u);
  EXPECT_EQ(t.io->GetRunState(), CIo::RUN);
  EXPECT_EQ(t.host.Count(ZN_TARGET_STATE), 1);
  EXPECT_EQ(t.io->StartExecution(0, 0, 0, 0, 0), 0);  // refused while running

  // The breakpoint stays: the target breaks there again.
  StopAt(t, 0x8002, kStopSoftwareBreak);
  // The CPU stops behind the two-byte break word, at 0x8002. Because a breakpoint stands at
  // 0x8000, the poll moves the PC back by 2 and reports 0x8000.
  t.io->UpdateRunState();
  EXPECT_EQ(t.io->GetRunState(), CIo::BREAK);
  EXPECT_EQ(t.io->GetPC(), 0x8000);
  EXPECT_EQ(t.host.afters, std::vector<int>{kAfterSoftwareBreak});
  EXPECT_EQ(t.host.console, "* [Break]\n");
  EXPECT_EQ(t.host.commands, (std::vector<std::string>{"@r", "@u . ."}));
}

// The PC is moved back by 2 only if a breakpoint stands there: 0x8012 becomes 0x8010 with one, and
// stays 0x8012 without.
TEST(RunMachine, SoftwareBreakShowsTheBreakAddressOnlyWhereABreakpointIs) {
  struct Case {
    uint32_t stopPc;
    bool breakpoint;
    int32_t shown;
  } cases[] = {{0x8012, true, 0x8010}, {0x8012, false, 0x8012}};
  for (const Case& c : cases) {
    RunTarget t;
    t.Assemble(0x8000, {"NOP"});
    if (c.breakpoint) AddBreak(t, 0x8010);
    ASSERT_EQ(t.io->StartExecution(0, 0, 0, 0, 0), 1);
    StopAt(t, c.stopPc, kStopSoftwareBreak);
    t.io->UpdateRunState();
    EXPECT_EQ(t.io->GetPC(), c.shown);
    // The corrected PC must also reach the status block, not just GetPC, so that both agree on
    // where the target stands.
    EXPECT_EQ(t.io->status.dwPC, static_cast<uint32_t>(c.shown)) << "written back";
  }
}

// Each NOP takes 2 bytes, so five steps lead from 0x8000 to 0x800A. The sixth NOP keeps an
// instruction under the final PC.
TEST(RunMachine, FiveNumberedStepsEachStopBroadcast) {
  RunTarget t;
  t.Assemble(0x8000, {"NOP", "NOP", "NOP", "NOP", "NOP", "NOP"});
  ASSERT_EQ(t.io->StartExecution(CIo::kExecSteps, 0, 0, 5, CIo::kReportStep), 1);
  // The sequence is already 1 before the first poll: StartExecution begins the first step itself,
  // and polling carries out the rest.
  EXPECT_EQ(t.io->ReadRunStateSnapshot().step_sequence, 1);
  t.PollUntilStopped();
  EXPECT_EQ(t.host.console,
            "* [Step: 0001]\n* [Step: 0002]\n* [Step: 0003]\n* [Step: 0004]\n* [Step: 0005]\n");
  // Every numbered step counts as a run and a stop of its own for the host, hence five events of
  // each kind.
  EXPECT_EQ(t.host.Count(ZN_STOPPED), 5);
  EXPECT_EQ(t.host.Count(ZN_RUNNING), 5);
  EXPECT_EQ(t.io->GetPC(), 0x800A);
  EXPECT_TRUE(t.host.afters.empty());  // steps queue no AFTER command
  EXPECT_EQ(t.io->StepState().bActive, 0u);
}

// CALLF takes 4 bytes, so the instruction behind it is at 0x8004. The call is not stepped: the
// fetch override supplies the break word 0x0007 at 0x8004 and the target goes until it gets there.
TEST(RunMachine, StepOverACallRunsToTheInstructionBehindIt) {
  RunTarget t;
  t.Assemble(0x8000, {"CALLF 9000", "NOP"});
  t.io->ClearCalls();
  ASSERT_EQ(t.io->StartExecution(CIo::kExecSteps | CIo::kExecOverCalls, 0, 0, 1, 0), 1);
  EXPECT_TRUE(t.io->CallsNamed("IoStep").empty());
  EXPECT_EQ(t.io->CallsNamed("IoSetFetchOverride").back(),
            (IoCall{"IoSetFetchOverride", 1, 0x0007, 0x8004}));
  EXPECT_EQ(t.io->CallsNamed("IoGo").size(), 1u);
  StopAt(t, 0x8006, kStopSoftwareBreak);  // the break word at 0x8004 ran
  t.PollUntilStopped();
  // The stop at 0x8006 is moved back over the break word to 0x8004, although the user has set no
  // breakpoint there. The temporary one counts as well, and is gone after the stop.
  EXPECT_EQ(t.io->GetPC(), 0x8004);
  EXPECT_EQ(t.io->Breakpoints().bTemporary, 0u);
}

TEST(RunMachine, StepIntoACallStepsOneInstruction) {
  RunTarget t;
  t.Assemble(0x8000, {"CALLF 9000"});
  // Plays the CPU taking the call: the single step ends at the call's destination instead of at
  // the next address.
  t.io->onStep = [](IoStatusBlock& s) {
    s.dwPC = 0x9000;
    s.wStopCause = kStopRequest;
  };
  ASSERT_EQ(t.io->StartExecution(CIo::kExecSteps, 0, 0, 1, 0), 1);
  t.PollUntilStopped();
  EXPECT_EQ(t.io->GetPC(), 0x9000);
}

// The statement covers 0x8000 to 0x8008 and source exists only up to 0x8100, so the callee at
// 0x9000 has none. The line step therefore does not follow the call but runs to its return at
// 0x8002 + 4 = 0x8006.
TEST(RunMachine, LineStepOverACallWithoutSourceRunsToItsReturn) {
  RunTarget t;
  t.Assemble(0x8000, {"NOP", "CALLF 9000", "NOP"});
  // The end address is exclusive: at 0x8006 the step goes on, at 0x8008 it is finished.
  t.host.statements = {{0x8000, 0x8008}};
  t.host.sourceLow = 0x8000;
  t.host.sourceHigh = 0x8100;
  ASSERT_EQ(t.io->StartExecution(CIo::kExecSteps | CIo::kExecLineSteps, 0, 0, 1, 0), 1);
  // The NOP was stepped inside the statement; the call runs to 0x8006.
  EXPECT_EQ(t.host.traces, std::vector<std::string>{"2 Call libgcc 008002/009000\n"});
  EXPECT_EQ(t.io->CallsNamed("IoSetFetchOverride").back(),
            (IoCall{"IoSetFetchOverride", 1, 0x0007, 0x8006}));
  StopAt(t, 0x8008, kStopSoftwareBreak);
  t.PollUntilStopped();
  // Back at 0x8006, still inside the statement: one more step leaves it.
  EXPECT_EQ(t.io->GetPC(), 0x8008);
  // The two steps are the NOPs at 0x8000 and 0x8006; the call between them was run with a go. The
  // host hears of one stop, since the stops in between stay internal.
  EXPECT_EQ(t.io->CallsNamed("IoStep").size(), 2u);
  EXPECT_EQ(t.host.Count(ZN_STOPPED), 1);
}

// A stop asked for through StopExecution queues no AFTER command, with or without its message.
TEST(RunMachine, StopReportsAndAfterCommands) {
  struct Case {
    const char* what;
    int noMessage;
    std::string console;
  } cases[] = {{"STOP", 0, "* [Stop]\n"}, {"STOP NOMSG", 1, ""}};
  for (const Case& c : cases) {
    RunTarget t;
    ASSERT_EQ(t.io->StartExecution(0, 0, 0, 0, CIo::kReportBreak), 1);
    t.io->UpdateRunState();  // still running
    EXPECT_EQ(t.io->GetRunState(), CIo::RUN);
    EXPECT_EQ(t.io->StopExecution(c.noMessage), 1);
    // Polls more often than needed, to show that a stop already reported is not reported again.
    for (int i = 0; i < 3; ++i) t.io->UpdateRunState();
    EXPECT_EQ(t.io->GetRunState(), CIo::BREAK) << c.what;
    EXPECT_EQ(t.host.console, c.console) << c.what;
    EXPECT_TRUE(t.host.afters.empty()) << c.what;
    EXPECT_EQ(t.host.Count(ZN_STOPPED), 1) << c.what << ": reported once";
  }
}

// The cause is a set of bits, and more than one may be set. Out of range wins over a software
// break (21550), and an odd address wins over an undefined instruction (21552). The causes with an
// error number all share the exception slot.
TEST(RunMachine, StopCausesChooseTheReportAndTheAfterSlot) {
  struct Case {
    uint16_t cause;
    std::vector<int> errors;
    int after;
  } cases[] = {
      {kStopRequest, {}, kAfterStop},
      {kStopHardwareBreak, {}, kAfterHardwareBreak},
      {kStopOutOfRange | kStopSoftwareBreak, {21550}, kAfterException},
      {kStopUndefined, {21551}, kAfterException},
      {kStopOddAddress | kStopUndefined, {21552}, kAfterException},
      {kStopWait, {21553}, kAfterException},
  };
  for (const Case& c : cases) {
    RunTarget t;
    t.io->SetThroughIoError(1);
    ASSERT_EQ(t.io->StartExecution(0, 0, 0, 0, CIo::kReportBreak), 1);
    StopAt(t, 0x8100, c.cause);
    t.io->UpdateRunState();
    EXPECT_EQ(t.io->GetRunState(), CIo::BREAK);
    EXPECT_EQ(t.host.errors, c.errors) << c.cause;
    EXPECT_EQ(t.host.afters, std::vector<int>{c.after}) << c.cause;
    if (!c.errors.empty()) {
      EXPECT_EQ(t.host.lastError, c.errors[0]);
      EXPECT_EQ(t.host.keptBatches, std::vector<bool>{true});
      EXPECT_EQ(t.host.console, "") << "the report clears the step state and its report";
    }
  }
}

// The CPU mode in the status refines the running state: 1 shows HALT, 3 shows HOLDX and 0 shows
// RUN. Repeated polls with an unchanged mode must not fall back to RUN.
TEST(RunMachine, HaltShowsUntilTheCpuLeavesIt) {
  RunTarget t;
  ASSERT_EQ(t.io->StartExecution(0, 0, 0, 0, 0), 1);
  t.io->status.wCpuMode = 1;
  for (int i = 0; i < 3; ++i) {
    t.io->UpdateRunState();
    EXPECT_EQ(t.io->GetRunState(), CIo::HALT);
  }
  EXPECT_EQ(t.io->GetLiveRunState(), CIo::HALT);
  t.io->status.wCpuMode = 3;
  t.io->UpdateRunState();
  EXPECT_EQ(t.io->GetRunState(), CIo::HOLDX);
  t.io->status.wCpuMode = 0;
  t.io->UpdateRunState();
  EXPECT_EQ(t.io->GetRunState(), CIo::RUN);
}

// A reset takes two polls. The first only shows RESET or RESTART; the second either settles in
// BREAK with the stop events and the AFTER command, or goes again without a visible stop.
TEST(RunMachine, ResetWhileRunning) {
  struct Case {
    int modeOperation;
    bool restarts;
  } cases[] = {{CIo::kResetEnable, false}, {CIo::kResetRestartMode, true}};
  for (const Case& c : cases) {
    RunTarget t;
    ASSERT_EQ(t.io->ResetControl(c.modeOperation), 1);
    ASSERT_EQ(t.io->StartExecution(0, 0, 0, 0, 0), 1);
    t.io->status.wInReset = 1;  // the target was reset
    t.io->UpdateRunState();
    EXPECT_EQ(t.io->GetRunState(), c.restarts ? CIo::RESTART : CIo::RESET);
    // Drops the first go, so that the one IoGo counted below can only be the restart.
    t.io->ClearCalls();
    t.io->UpdateRunState();
    if (c.restarts) {
      EXPECT_EQ(t.io->GetRunState(), CIo::RUN);
      EXPECT_EQ(t.host.Count(ZN_STOPPED), 0) << "never shows BREAK";
      EXPECT_EQ(t.io->CallsNamed("IoGo").size(), 1u);
      EXPECT_TRUE(t.host.afters.empty());
    } else {
      EXPECT_EQ(t.io->GetRunState(), CIo::BREAK);
      EXPECT_EQ(t.host.Count(ZN_RESET), 1);
      EXPECT_EQ(t.host.Count(ZN_STOPPED), 1);
      EXPECT_EQ(t.host.afters, std::vector<int>{kAfterReset});
      EXPECT_EQ(t.io->GetPC(), 0x8000);
      EXPECT_EQ(t.io->GetTraceState(), CIo::TRC_WAIT);
    }
  }
}

TEST(RunMachine, ResetCommandRunsTheBootCodeAndQueuesNoAfter) {
  RunTarget t;
  t.io->SetProgramPresent();
  const uint32_t boot = RunTarget::TraceChip().dwRomSize + 0x7F00;
  int steps = 0;
  // Steps 1 and 2 each advance the PC by 2 and step 3 lands on 0x8000. The machine must stop
  // stepping there, which leaves the count at 3.
  t.io->onStep = [&](IoStatusBlock& s) {
    // Three boot instructions, then a jump into the program.
    s.dwPC = ++steps < 3 ? s.dwPC + 2 : 0x8000;
  };
  ASSERT_EQ(t.io->ResetControl(CIo::kResetNow), 1);
  EXPECT_EQ(t.io->GetRunState(), CIo::RESET);
  t.io->UpdateRunState();
  EXPECT_EQ(t.io->GetRunState(), CIo::BREAK);
  EXPECT_EQ(steps, 3);
  // The first register write puts the PC at the boot address, because stepping has to begin there
  // and not at the program.
  EXPECT_EQ(t.io->CallsNamed("IoWriteRegisters").front().a, boot);
  EXPECT_EQ(t.io->GetPC(), 0x8000);
  EXPECT_TRUE(t.host.afters.empty());
  EXPECT_EQ(t.io->ResetControl(99), 0);
}

TEST(RunMachine, ResetModeDisableDisarmsAndIdleArmsOtherwise) {
  RunTarget t;
  ASSERT_EQ(t.io->ResetControl(CIo::kResetDisable), 1);
  ASSERT_EQ(t.io->ResetControl(CIo::kResetEnable), 1);
  t.io->OnIdle();
  EXPECT_EQ(t.io->CallsNamed("IoResetEnable").size(), 1u);
  t.io->ClearCalls();
  // Disabling reaches the back end once, and the idle pass that follows must not arm the detection
  // again.
  ASSERT_EQ(t.io->ResetControl(CIo::kResetDisable), 1);
  t.io->OnIdle();
  EXPECT_EQ(t.io->CallsNamed("IoResetDisable").size(), 1u);
  EXPECT_TRUE(t.io->CallsNamed("IoResetEnable").empty());
  EXPECT_EQ(t.io->GetResetMode(), CIo::RESET_DISABLED);
}

// The live state is worked out from the status at the moment of the call. A reset outranks the CPU
// mode, which is still 2 when RESET appears, and the restart mode turns RESET into RESTART.
TEST(RunMachine, LiveRunStateFromAFreshStatus) {
  RunTarget t;
  EXPECT_EQ(t.io->GetLiveRunState(), CIo::BREAK);
  ASSERT_EQ(t.io->StartExecution(0, 0, 0, 0, 0), 1);
  EXPECT_EQ(t.io->GetLiveRunState(), CIo::RUN);
  t.io->status.wCpuMode = 2;
  EXPECT_EQ(t.io->GetLiveRunState(), CIo::HOLD);
  t.io->status.wInReset = 1;
  EXPECT_EQ(t.io->GetLiveRunState(), CIo::RESET);
  t.io->ResetControl(CIo::kResetRestartMode);
  EXPECT_EQ(t.io->GetLiveRunState(), CIo::RESTART);
  EXPECT_EQ(t.io->GetRunState(), CIo::RUN) << "the stored state is not changed";
}

// The first address becomes the PC through a register write; the second gets a break by fetch
// override. The stop at 0x8202 is shown as 0x8200 and uses the same AFTER slot as an ordinary
// breakpoint.
TEST(RunMachine, GoToAnEndAddressBreaksThereByFetch) {
  RunTarget t;
  ASSERT_EQ(t.io->StartExecution(CIo::kExecSetPC | CIo::kExecEndBreak, 0x8100, 0x8200, 0, 0), 1);
  EXPECT_EQ(t.io->CallsNamed("IoWriteRegisters").back().a, 0x8100u);
  EXPECT_EQ(t.io->CallsNamed("IoSetFetchOverride").back(),
            (IoCall{"IoSetFetchOverride", 1, 0x0007, 0x8200}));
  StopAt(t, 0x8202, kStopSoftwareBreak);
  t.io->UpdateRunState();
  EXPECT_EQ(t.io->GetPC(), 0x8200);
  EXPECT_EQ(t.host.afters, std::vector<int>{kAfterSoftwareBreak});
}

// In window RAM the break word 0x0007 replaces the instruction in memory. The bytes 0x34, 0x12
// form the word 0x1234, and the override must supply this saved word: a fetch from memory would
// return the break word.
TEST(RunMachine, GoFromABreakPlantedInWindowRamRunsTheSavedInstruction) {
  ChipRecord chip = TestChipWithWindow();
  RunTarget t(chip);
  const uint8_t word[] = {0x34, 0x12};
  ASSERT_EQ(t.io->AccessMemory(CIo::kOpSet, const_cast<uint8_t*>(word), 0xA8000, 2), 1);
  AddBreak(t, 0xA8000);
  t.io->SetPC(0xA8000);
  t.io->ClearCalls();
  ASSERT_EQ(t.io->StartExecution(0, 0, 0, 0, 0), 1);
  EXPECT_EQ(t.io->ReadValue(0xA8000, 2), 0x0007u) << "planted";
  EXPECT_EQ(t.io->CallsNamed("IoSetFetchOverride").front(),
            (IoCall{"IoSetFetchOverride", 1, 0x1234, 0xA8000}));
}

}  // namespace
