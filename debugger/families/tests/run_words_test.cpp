// RESET, G, STOP, T, P and C: the modes handed to the target I/O object and
// the batch waits they leave.
#include <string>
#include <vector>

#include "debugger/families/tests/family_fixture.h"
#include "platform/strformat.h"

namespace {

using Log = std::vector<std::string>;

class RunWordsTest : public FamilyTest {};

TEST_F(RunWordsTest, GoForms) {
  // A single address is where to stop; with two, as further down, the first is where to start.
  Run("G 8100");
  EXPECT_EQ(io->GetRunState(), CIo::RUN);
  EXPECT_EQ(io->TemporaryBreak(), 0x8100u);
  EXPECT_EQ(io->StepState().dwReportKind, CIo::kReportBreak);
  EXPECT_EQ(LastErrorCode(Run("G")), 21055);  // already running
  // Put back to a stopped state by hand, since G is refused while the target runs.
  io->SetRunStateTo(CIo::BREAK);
  Run("G NOMSG 8000 8100");
  EXPECT_EQ(io->Pc(), 0x8000u);
  EXPECT_EQ(io->TemporaryBreak(), 0x8100u);
  EXPECT_EQ(io->StepState().dwReportKind, CIo::kReportSilent);
  io->SetRunStateTo(CIo::BREAK);
  EXPECT_EQ(LastErrorCode(Run("G 8101")), 21051);  // no instruction address
  // Unlike a single step, G leaves the batch no wait, whichever form is used.
  EXPECT_TRUE(batch_control.log.empty());
}

TEST_F(RunWordsTest, StepFormsAndWaits) {
  struct Case {
    const char* line;
    uint32_t wanted;
    uint32_t overCalls;
    uint32_t lineStep;
    uint32_t report;
    Log log;
  };
  // P sets the flag for stepping over calls, and a C after the letter the one for line steps. Only
  // the forms without a count leave a wait for the batch: T does, T 5 does not.
  const Case cases[] = {
      {"T", 1, 0, 0, CIo::kReportTrace, {"wait 0 200"}},
      {"T NOMSG", 1, 0, 0, CIo::kReportSilent, {"wait 0 200"}},
      {"T 5", 5, 0, 0, CIo::kReportTrace, {}},
      {"TC", 1, 0, 1, CIo::kReportTrace, {"wait 0 200"}},
      {"P", 1, 1, 0, CIo::kReportStep, {"wait 0 200"}},
      {"PC 3", 3, 1, 1, CIo::kReportStep, {}},
  };
  for (const Case& c : cases) {
    // The step of the case before is still active, so the target has to be stopped again first.
    io->SetRunStateTo(CIo::BREAK);
    batch_control.log.clear();
    Run(c.line);
    const IoStepState step = io->StepState();
    EXPECT_EQ(step.bActive, 1u) << c.line;
    EXPECT_EQ(step.dwWanted, c.wanted) << c.line;
    EXPECT_EQ(step.bOverCalls, c.overCalls) << c.line;
    EXPECT_EQ(step.bLineStep, c.lineStep) << c.line;
    EXPECT_EQ(step.dwReportKind, c.report) << c.line;
    EXPECT_EQ(batch_control.log, c.log) << c.line;
  }
  io->SetRunStateTo(CIo::BREAK);
  // With two numbers the first is the start address and the second the count. A single number, as
  // in T 5, is the count.
  Run("T 8200 2");
  EXPECT_EQ(io->writtenPc, 0x8200u);
  EXPECT_EQ(io->StepState().dwWanted, 2u);
}

TEST_F(RunWordsTest, StopAndReset) {
  EXPECT_EQ(LastErrorCode(Run("STOP")), 21056);  // stopped already
  io->SetRunStateTo(CIo::RUN);
  batch_control.log.clear();
  Run("STOP NOMSG");
  // NOMSG changes nothing about the wait: the batch still waits after a silent stop.
  EXPECT_EQ(batch_control.log, (Log{"wait 0 200"}));
  EXPECT_EQ(LastErrorCode(Run("STOP NOW")), 21051);

  batch_control.log.clear();
  Run("RESET DIS");
  EXPECT_EQ(io->GetResetMode(), CIo::RESET_DISABLED);
  Run("RESET RESTART");
  EXPECT_EQ(io->GetResetMode(), CIo::RESET_RESTART);
  Run("RESET EN");
  EXPECT_EQ(io->GetResetMode(), CIo::RESET_ENABLED);
  // The three mode words only change a setting. Plain RESET acts on the target and is the one that
  // leaves a wait.
  EXPECT_TRUE(batch_control.log.empty());
  Run("RESET");
  EXPECT_EQ(batch_control.log, (Log{"wait 3 0"}));
  EXPECT_EQ(LastErrorCode(Run("RESET SOON")), 21051);
}

TEST_F(RunWordsTest, CpuAndMenuStates) {
  EXPECT_EQ(Run("CPU"), std::string("* Current CPU is ") + io->CurrentChip().szName + "\n");
  Run("RESET DIS");
  Run("HBP CONDITION:3");
  Run("SBP DISABLE");
  Run("TRACE STOP");
  // The four lines above set up these states. The second list matters as much as the first: it
  // shows that choices not made stay unmarked.
  for (int on : {1, 3, 50, 55, 58}) EXPECT_TRUE(debug2->MenuState(on)) << on;
  for (int off : {0, 2, 4, 52, 53, 57, 99}) EXPECT_FALSE(debug2->MenuState(off)) << off;
}

TEST_F(RunWordsTest, CompareListsDifferingBytes) {
  for (uint32_t i = 0; i < 16; ++i) {
    io->WriteValue(0x100 + i, i, 1);
    io->WriteValue(0x200 + i, i, 1);
  }
  EXPECT_EQ(Run("C 100 10F 200"), "");
  io->WriteValue(0x205, 0xEE, 1);
  // The line gives the first range's address and byte, then the second range's byte and address.
  // Offset 5 differs, so 105 is paired with 205.
  EXPECT_EQ(Run("C 100 10F 200"), "* [00000105] 05 - EE [00000205]\n");
  // The value kept is the address in the first range, not the second.
  EXPECT_EQ(CommandEnv().last_value, 0x105u);
}

}  // namespace

namespace {

class SbpWordsTest : public FamilyTest {};

// Toggling goes round in three steps: no breakpoint, enabled, disabled, then none again.
TEST_F(SbpWordsTest, ToggleAddsDisablesAndDeletes) {
  host.events.clear();
  Run("SBP TOG 8100");
  // "Enable " carries a blank to match the width of "Disable", so the columns after it line up.
  EXPECT_EQ(Run("SBP LIST"), "* Software Break  : Enable\n* 01: [008100] Enable \n");
  Run("SBP TOGGLE 8100");
  EXPECT_EQ(Run("SBP LIST"), "* Software Break  : Enable\n* 01: [008100] Disable\n");
  Run("SBP TOG 8100");
  EXPECT_EQ(Run("SBP LIST"), "* Software Break  : Enable\n* No software break is set.\n");
  // One notice for each toggle; the LIST lines in between send none.
  EXPECT_EQ(host.events,
            (std::vector<NotifyCode>{ZN_SBP_CHANGED, ZN_SBP_CHANGED, ZN_SBP_CHANGED}));
}

TEST_F(SbpWordsTest, FormsAndFailures) {
  Run("SBP 8100");
  Run("SBP 8200");
  Run("SBP DIS 8200");
  EXPECT_EQ(Run("SBP LIST"),
            "* Software Break  : Enable\n* 01: [008100] Enable \n* 02: [008200] Disable\n");
  Run("SBP CL 8100");
  Run("SBP EN 8300");
  // EN adds a breakpoint where there was none. 8300 takes the place that 8100 left free, so the
  // list follows the table's order and not the addresses.
  EXPECT_EQ(Run("SBP LIST"),
            "* Software Break  : Enable\n* 01: [008300] Enable \n* 02: [008200] Disable\n");
  host.events.clear();
  Run("SBP DISABLE");
  EXPECT_TRUE(Run("SBP LIST").starts_with("* Software Break  : Disable\n"));
  // The switch for all breakpoints sends a different notice from a change to a single one.
  EXPECT_EQ(host.events, (std::vector<NotifyCode>{ZN_HBP_WINDOW}));
  Run("SBP CLEAR ALL");
  EXPECT_TRUE(Run("SBP LIST").ends_with("* No software break is set.\n"));

  struct Case {
    const char* line;
    const char* token;
  };
  const Case refused[] = {
      {"SBP CL 8100", "8100"},   // not set
      {"SBP 8101", "8101"},      // not an instruction address
      {"SBP DIS 8400", "8400"},  // not set
  };
  for (const Case& c : refused) {
    const std::string text = Run(c.line);
    EXPECT_EQ(LastErrorCode(text), 21051) << c.line << "\n" << text;
    EXPECT_NE(text.find(std::string("Paramater : ") + c.token), std::string::npos) << text;
  }
  // Twenty different even addresses, 9000 to 9026, fill the table that CLEAR ALL emptied. The
  // refused lines above added nothing to it.
  for (int i = 0; i < 20; ++i) Run(platform::StrPrintf("SBP %X", 0x9000 + 2 * i));
  EXPECT_EQ(LastErrorCode(Run("SBP A000")), 21051);  // the table is full
}

}  // namespace
