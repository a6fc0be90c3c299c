/*
 * Sends whole command lines through ExecuteCommand and checks who is offered each line, in what
 * order, and what is reported when nobody takes it. The fixture fills the environment with fake
 * views and command families that write their names into one shared recorder, so its log gives the
 * order of the offer. One family slot holds a closure that runs real Match patterns, and the
 * furthest token and error code left by its failed matches decide the report. Results are then
 * read from the fake dialogs, the console text and the traces.
 */
#include "debugger/command/executor.h"

#include <gtest/gtest.h>

#include <functional>

#include "debugger/command/tests/command_fakes.h"

namespace {

using Log = std::vector<std::string>;

// A family whose behaviour is a function of the command.
struct FunctionFamily : ICommandFamily {
  explicit FunctionFamily(std::function<int(CDialogCommand&)> f) : fn(std::move(f)) {}
  int OnCommand(CDialogCommand& command) override { return fn(command); }
  std::function<int(CDialogCommand&)> fn;
};

class ExecutorTest : public CommandTest {
 protected:
  ExecutorTest() {
    // The names stand in slot order, because one index picks the name, the owned fake and the
    // place in the environment's table. A new family slot needs a name here, or the loop reads
    // past the array.
    const char* names[] = {"other", "debug1", "debug2", "program", "assembler", "target", "after"};
    for (int slot = 0; slot < kFamilyCount; ++slot) {
      families.push_back(std::make_unique<FakeFamily>(names[slot], recorder));
      // The table holds a plain pointer; the families vector keeps ownership, so it must live as
      // long as commands are run.
      CommandEnv().families[static_cast<size_t>(slot)] = families.back().get();
    }
    views.views = {&top, &bottom};
    // The debug commands know D with a range and G only while stopped.
    CommandEnv().families[kFamilyDebug2] = &dump;
  }

  FakeFamily& Family(int slot) { return *families[static_cast<size_t>(slot)]; }
  const Log& Offered() const { return recorder.log; }
  std::string LastReport() const { return ui.dialogs.empty() ? "" : ui.dialogs.back().text; }

  std::vector<std::unique_ptr<FakeFamily>> families;
  FakeView top{"top", recorder};
  FakeView bottom{"bottom", recorder};
  std::vector<AddressRange> dumps;
  // Logs the same name as the fake it replaces, so expected logs read alike for all slots. It
  // returns 1 to take the line and 0 to decline it; a declined line still keeps the furthest token
  // and error code that the matches recorded.
  FunctionFamily dump{[this](CDialogCommand& c) {
    recorder.log.push_back("family debug2");
    AddressRange range;
    uint32_t address = 0;
    // A result of -1 means the whole line was used. A line with a spare token gives a positive
    // result instead and is declined.
    if (c.Match(0, "D %Y", &range) == -1) {
      dumps.push_back(range);
      return 1;
    }
    if (c.Match(0, "G+ %H", &address) == -1) return 1;
    if (c.Match(0, "STOP_") == -1) return 1;
    return 0;
  }};
};

// The after family is left out, since it is asked for AFTER lines and not for these.
const Log kEveryone = {"view top",      "view bottom",    "family other",     "family debug1",
                       "family debug2", "family program", "family assembler", "family target"};

TEST_F(ExecutorTest, UnknownWordIsOfferedToEveryoneInOrderThenReported) {
  ExecuteCommand("xyz 1");
  EXPECT_EQ(Offered(), kEveryone);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  // No pattern got past the first word, so the furthest token stayed 0 and the code is the one for
  // an unknown command, not for a bad parameter.
  EXPECT_EQ(ui.dialogs[0].code, 21050);
  EXPECT_FALSE(ui.dialogs[0].modal);
  EXPECT_EQ(LastReport(), "Code:21050\n\nThis command is invalid.\n\n  Command : XYZ\n\n");
  // A failed line ends the batch side exactly once, and the wait depth is back at 0 although the
  // command failed.
  EXPECT_EQ(batch.end_all, 1);
  EXPECT_EQ(ui.wait_depth, 0);
}

TEST_F(ExecutorTest, TheFirstTakerEndsTheOffer) {
  bottom.words = {"CODE"};
  ExecuteCommand("code mix on");
  // The log includes the taker itself and nothing behind it: bottom took the line, so no family
  // was asked.
  EXPECT_EQ(Offered(), (Log{"view top", "view bottom"}));

  recorder.log.clear();
  Family(kFamilyDebug1).patterns = {"HBP"};
  ExecuteCommand("HBP");
  EXPECT_EQ(Offered(), (Log{"view top", "view bottom", "family other", "family debug1"}));
  EXPECT_TRUE(ui.dialogs.empty());
}

// A window whose hook closes the window below it and declines the line.
struct ClosingView : FakeView {
  using FakeView::FakeView;
  int OnCommand(CDialogCommand& command) override {
    // This shrinks the very list the executor is going through, so the last view is gone before
    // its turn. The list pointer starts out null and must be set before the first line is offered.
    list->views.pop_back();
    return FakeView::OnCommand(command);
  }
  FakeViewList* list = nullptr;
};

TEST_F(ExecutorTest, WindowsClosedDuringTheOfferAreSkipped) {
  ClosingView closer("closer", recorder);
  closer.list = &views;
  views.views = {&closer, &top, &bottom};
  ExecuteCommand("xyz");
  // Guards the three index reads below. With closer, top and bottom open, closer removes bottom,
  // so the third entry must already be a family.
  ASSERT_GE(Offered().size(), 3u);
  EXPECT_EQ(Offered()[0], "view closer");
  EXPECT_EQ(Offered()[1], "view top");
  EXPECT_EQ(Offered()[2], "family other");
}

TEST_F(ExecutorTest, AfterIsAskedOnlyForAfterLines) {
  Family(kFamilyAfter).patterns = {"AFTER STOP %s"};  // no output: never takes
  ExecuteCommand("AFTER STOP X");
  Log expected = kEveryone;
  expected.push_back("family after");
  // The after family comes last, behind the eight usual entries.
  EXPECT_EQ(Offered(), expected);
  // The AFTER word matched, so the report names the failing token.
  EXPECT_EQ(ui.dialogs.back().code, 21051);
}

// The furthest token chooses the code. "D 8000" stops at token 2, the end of the line, which gives
// 21052 for a missing parameter; "d 8000 zz" stops at the existing token 2, which gives 21051 and
// names zz. The reports print the command word in capitals but keep the parameter as typed.
TEST_F(ExecutorTest, ErrorChoice) {
  struct Case {
    const char* line;
    int code;
    const char* report;
  };
  // The break state makes the guard in "STOP_" fail, which gives 21056 in the last case; D has no
  // guard and is not affected.
  target.state.run_state = kRunBreak;
  const Case cases[] = {
      {"D 8000", 21052,
       "Code:21052\n\nRequired parameter has not been specified.\n\n  Command : D\n\n"},
      {"d 8000 zz", 21051,
       "Code:21051\n\nThis paramater is invalid.\n\n  Command : D\n  Paramater : zz\n"},
      {"SHOW", 21052, nullptr},
      {"SHOW maybe", 21051,
       "Code:21051\n\nThis paramater is invalid.\n\n  Command : SHOW\n"
       "  Paramater : maybe\n"},
      {"STOP", 21056,
       "Code:21056\n\nThis command is invalid during a break period.\n\n  Command : STOP\n\n"},
  };
  for (const Case& c : cases) {
    ui.dialogs.clear();
    ExecuteCommand(c.line);
    ASSERT_EQ(ui.dialogs.size(), 1u) << c.line;
    EXPECT_EQ(ui.dialogs[0].code, c.code) << c.line;
    // A null report means that only the code is checked for this line.
    if (c.report != nullptr) {
      EXPECT_EQ(ui.dialogs[0].text, c.report) << c.line;
    }
  }
  // With the target running, the guard in "G+ %H" fails in turn and its own code, 21055, is
  // reported.
  target.state.run_state = kRunRun;
  ui.dialogs.clear();
  ExecuteCommand("G 8000");
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].code, 21055);
}

TEST_F(ExecutorTest, TakenCommandsAreNeverReported) {
  // The family records an error but took the line: it reports on its own.
  CommandEnv().families[kFamilyOther] = new FunctionFamily([](CDialogCommand& c) {
    // The error code is set although the line is taken, which shows that the return value decides
    // whether a report is made.
    c.m_nErrorCode = 21053;
    return 1;
  });
  ExecuteCommand("LOAD x");
  EXPECT_TRUE(ui.dialogs.empty());
  delete CommandEnv().families[kFamilyOther];
  // The slot stays null for the next command, so the executor has to step over an empty slot to
  // reach debug1.
  CommandEnv().families[kFamilyOther] = nullptr;

  // A cancelled file dialog leaves code 1: nothing is reported.
  CommandEnv().families[kFamilyDebug1] = new FunctionFamily([](CDialogCommand& c) {
    std::string path;
    c.Match(0, "EX %F", &path);
    // Declining leaves the choice to the error code. The check on file_dialogs also shows that the
    // user was asked just once.
    return 0;
  });
  ExecuteCommand("EX");
  EXPECT_EQ(ui.file_dialogs.size(), 1u);
  EXPECT_TRUE(ui.dialogs.empty());
  delete CommandEnv().families[kFamilyDebug1];
  CommandEnv().families[kFamilyDebug1] = nullptr;
}

TEST_F(ExecutorTest, ShowAndCancel) {
  ExecuteCommand("sHoW oN extra");
  EXPECT_EQ(g_bShowEcho, 1);
  ExecuteCommand("@D 8000 L2");
  // The "@" is removed before the echo, and the line is echoed because SHOW ON came first.
  EXPECT_NE(TheConsole().m_strConsole.find("D 8000 L2\n"), std::string::npos);
  ExecuteCommand("SHOW OFF");
  EXPECT_EQ(g_bShowEcho, 0);
  // Drops the earlier echo, so that text found below can come only from the next line.
  TheConsole().m_strConsole.clear();
  ExecuteCommand("@D 9000 L2");
  EXPECT_EQ(TheConsole().m_strConsole, "");
  ExecuteCommand("CANCEL");
  ExecuteCommand("CANCEL everything");
  EXPECT_TRUE(ui.dialogs.empty());
  // Both "@D" lines ran; SHOW changes what is echoed, not what is executed.
  EXPECT_EQ(dumps.size(), 2u);
}

TEST_F(ExecutorTest, EmptyLinesAndCommentsEchoAndStop) {
  ExecuteCommand("");
  ExecuteCommand("   ");
  ExecuteCommand("*D 8000");
  EXPECT_TRUE(Offered().empty());
  // The raw text is echoed, so the three blanks and the "*" are still there, and each line gets
  // its newline.
  EXPECT_EQ(TheConsole().m_strConsole, "\n   \n*D 8000\n");
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(ExecutorTest, RunStatePrefixesDropLinesSilently) {
  // Level 0 turns the command traces on and SHOW turns the echo on, so their absence below proves
  // that the lines were dropped and not just kept quiet.
  TheConsole().SetDebugLevel(0);
  g_bShowEcho = 1;
  target.state.run_state = kRunRun;
  ExecuteCommand("+G 8000");
  target.state = {kRunBreak, 2};  // stepping is not stopped
  ExecuteCommand("+G 8000");
  target.state = {kRunBreak, 0};
  ExecuteCommand("_STOP");
  EXPECT_TRUE(Offered().empty());
  EXPECT_TRUE(traces.empty());
  EXPECT_EQ(TheConsole().m_strConsole, "");
  EXPECT_TRUE(ui.dialogs.empty());

  ExecuteCommand("+D 1 2");
  // "_" wants a running target and kRunHold counts as one, whereas "+D 1 2" above ran because the
  // target was stopped with no steps left.
  target.state.run_state = kRunHold;
  ExecuteCommand("_D 3 4");
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(TheConsole().m_strConsole, "D 1 2\nD 3 4\n");
}

TEST_F(ExecutorTest, BackquotesSplitEvenInsideQuotes) {
  ExecuteCommand("D 1 2`D 3 4`+D 5 6");
  // Quotes give no protection: this is "D 7 \"8" and then "D 9 A\"".
  ExecuteCommand("D 7 \"8`D 9 A\"");
  ASSERT_EQ(dumps.size(), 5u);
  // The starts are 1, 3, 5, 7 and 9, which also shows that the pieces ran from left to right. The
  // third piece has its own "+", so a prefix is looked at after the split.
  for (size_t i = 0; i < dumps.size(); ++i) EXPECT_EQ(dumps[i].start, 1 + 2 * i);
  // In the last piece the quote after A opens a quoted part that runs to the end of the line and
  // adds nothing, so the token is A.
  EXPECT_EQ(dumps[4].end, 0xAu);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(ExecutorTest, CommandsTraceTheirRoadAtLevelZero) {
  TheConsole().SetDebugLevel(0);
  // Here %X and %s format the line as printf does, giving "D 10 L4"; in a Match pattern the same
  // letters read values from a line.
  ExecuteCommandF("D %X %s", 0x10u, "L4");
  EXPECT_EQ(traces, (Log{"COMMAND : D 10 L4", "COMPLETE : D 10 L4"}));
  traces.clear();
  TheConsole().SetDebugLevel(1);
  ExecuteCommand("D 10 L4");
  EXPECT_TRUE(traces.empty());
}

TEST_F(ExecutorTest, UnknownWordRunsABatchFileOfThatName) {
  FakeFamily& other = Family(kFamilyOther);
  other.patterns = {"CALL"};
  std::string path = settings.Write("W.cmd", "D 1 2\n");
  // No pattern knows W, so W.cmd is looked up and the line is run again as CALL with the full
  // path, followed by the remaining arguments.
  ExecuteCommand("W one two");
  ASSERT_EQ(other.taken.size(), 1u);
  EXPECT_EQ(other.taken[0], (Log{"CALL", path, "one", "two"}));
  EXPECT_TRUE(ui.dialogs.empty());

  // The look-up is byte-exact, and a missing file is an unknown command.
  ExecuteCommand("w one");
  ASSERT_EQ(ui.dialogs.size(), 1u);
  // The report shows W because it prints the word in capitals; the look-up used the small w as
  // typed.
  EXPECT_EQ(ui.dialogs[0].text, "Code:21050\n\nThis command is invalid.\n\n  Command : W\n\n");
  EXPECT_EQ(other.taken.size(), 1u);
}

TEST_F(ExecutorTest, NoBatchFallbackOnceAPatternGotFurther) {
  Family(kFamilyOther).patterns = {"CALL"};
  settings.Write("D.cmd", "X\n");
  // The D pattern matched the first word and failed at zz, so the line is a known command with a
  // bad parameter and D.cmd is left alone.
  ExecuteCommand("D zz");
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].code, 21051);
  EXPECT_TRUE(Family(kFamilyOther).taken.empty());
}

TEST_F(ExecutorTest, CaptureModeCollectsTheReport) {
  TheConsole().m_bCapture = true;
  ExecuteCommand("@xyz");
  // In capture mode the report goes to the capture text and its code to m_nCaptureError, in place
  // of a dialog.
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(TheConsole().m_nCaptureError, 21050);
  // The prefix stays part of the word in capture mode.
  EXPECT_EQ(TheConsole().m_strCapture,
            "<< ERROR >> Code:21050\n\nThis command is invalid.\n\n  Command : @XYZ\n\n");
}

}  // namespace
