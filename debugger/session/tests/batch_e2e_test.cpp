// End to end on the headless host: an initial batch file with nested batch
// files, arguments, waits and an error that ends every running batch.
#include <gtest/gtest.h>

#include "debugger/session/tests/headless_host.h"

namespace {

using headless::HeadlessDebugger;

// The command results of the console (lines beginning with "* "), without
// the echoed command lines between them.
std::string Results(const std::string& console) {
  // Each kept line gets a newline, even a last one that had none in the console, so expected texts
  // can end every line alike.
  std::string out;
  size_t start = 0;
  while (start < console.size()) {
    size_t end = console.find('\n', start);
    if (end == std::string::npos) end = console.size();
    if (console.compare(start, 2, "* ") == 0) out += console.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return out;
}

class BatchE2eTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE in a helper returns from the helper only. If the start fails, the startup script
  // is skipped but the test body still goes on.
  void StartWith(const std::string& initial) {
    ASSERT_TRUE(d.Start({{"INITIAL_BATCH=" + d.WriteBatch("init.cmd", initial)}, {}}));
    d.RunStartupScript();
  }
  // The fixture is built anew for each test, so console text, clock and batch state do not carry
  // over.
  HeadlessDebugger d;
};

TEST_F(BatchE2eTest, NestedFilesWithArgumentsAndAnErrorThatEndsThemAll) {
  d.WriteBatch("sub.cmd", "ECHO sub $0 args $1 $2 [$3]\r\n");
  // The returned path lets the CALL line below name this file in full and in quotes, while sub is
  // started by its bare name.
  std::string deep = d.WriteBatch("deep.cmd", "ECHO deep $1\nsub inner\nFAIL bad\nECHO deep never\n");
  StartWith("ECHO init start [$1]\nsub one two\nECHO init after sub\nCALL \"" + deep +
            "\" x\nECHO init never\n");
  d.RunUntilIdle();
  const std::string sub = d.folder.File("sub.cmd");
  // $0 expands to the full path of the batch file, and an argument that was not given expands to
  // nothing, hence the empty brackets.
  const std::string want = "* init start []\n"
                           "* sub " + sub + " args one two []\n"
                           "* init after sub\n"
                           "* deep x\n"
                           "* sub " + sub + " args inner []\n";
  const std::string console = d.Console();
  EXPECT_EQ(Results(console), want) << console;
  // Comparing positions shows that the error came after the nested sub call had printed, so the
  // failing line was reached in order.
  EXPECT_GT(console.find("This paramater is invalid."), console.find("* sub " + sub + " args inner"));
  EXPECT_NE(console.find("Paramater : bad"), std::string::npos);
  EXPECT_EQ(console.find("never"), std::string::npos) << console;
  EXPECT_FALSE(d.app->m_pBatch->Running());
  EXPECT_EQ(d.host.ui.beeps, 1);
}

TEST_F(BatchE2eTest, ExReplacesTheRunningFileAndAnUnknownWordIsReported) {
  d.WriteBatch("next.cmd", "ECHO next $1\n");
  StartWith("EX next.cmd 7\nECHO init never\n");
  d.RunUntilIdle();
  EXPECT_NE(d.Console().find("* next 7\n"), std::string::npos) << d.Console();
  EXPECT_EQ(d.Console().find("never"), std::string::npos);
  d.app->ExecuteTypedCommand("Next 8");  // the file is named in lower case
  EXPECT_NE(d.Console().find("This command is invalid."), std::string::npos) << d.Console();
}

TEST_F(BatchE2eTest, DelaysAndCommandWaitsHoldTheNextLineOnTheClock) {
  StartWith("ECHO a\nDELAY 5\nECHO b\nSTOP\nECHO c\n");
  // The clock does not advance in this loop, so however many idle calls are made, DELAY 5 must
  // still hold back the next line.
  for (int i = 0; i < 10; ++i) d.app->OnIdle(20 + i);
  EXPECT_NE(d.Console().find("* a\n"), std::string::npos);
  EXPECT_EQ(d.Console().find("* b\n"), std::string::npos);
  EXPECT_TRUE(d.app->IdleOnlyWaiting());
  EXPECT_EQ(d.app->IdleWaitMs(), CZemApp::kWaitSliceMs);
  d.clock.Advance(450);
  // The wait ends at 501 ms, just past the 500 of DELAY 5: 501 - 450 leaves 51. At exactly 500 the
  // line is still held, and one more millisecond releases it.
  EXPECT_EQ(d.app->IdleWaitMs(), 51);
  d.clock.Advance(50);
  d.app->OnIdle(40);
  EXPECT_EQ(d.Console().find("* b\n"), std::string::npos);
  d.clock.Advance(1);
  d.app->OnIdle(41);
  d.app->OnIdle(42);
  EXPECT_NE(d.Console().find("* b\n"), std::string::npos);
  const uint32_t before = d.clock.Now();
  d.RunUntilIdle();
  EXPECT_NE(d.Console().find("* c\n"), std::string::npos);
  // The same strict comparison makes a 200 ms pause take 201 on the clock.
  EXPECT_EQ(d.clock.Now() - before, 201u);  // STOP's 200 ms pause, slept not spun
}

TEST_F(BatchE2eTest, LoadWaitsForTheStopAndPauseForAKey) {
  StartWith("LOAD x.elf\nECHO loaded\nPAUSE\nECHO key\n");
  d.host.target->state.run_state = kRunRun;
  long calls = d.RunUntilIdle(50);
  // The run uses up its whole limit of 50 calls because a waiting batch keeps asking for idle
  // time.
  EXPECT_EQ(calls, 50);
  EXPECT_EQ(d.Console().find("* loaded"), std::string::npos);
  d.host.target->state.run_state = kRunBreak;
  d.RunUntilIdle(20);
  EXPECT_NE(d.Console().find("* loaded"), std::string::npos);
  EXPECT_TRUE(d.app->m_bKeyWait);
  EXPECT_EQ(d.Console().find("* key"), std::string::npos);
  // Mouse movement does not end the key wait; the key press after it does, and is swallowed.
  EXPECT_FALSE(d.app->PreTranslateInput(InputKind::kMouseMove));
  EXPECT_TRUE(d.app->PreTranslateInput(InputKind::kKeyDown, 'A'));  // consumed
  EXPECT_FALSE(d.app->m_bKeyWait);
  d.RunUntilIdle();
  EXPECT_NE(d.Console().find("* key"), std::string::npos);
  d.app->m_bKeyWait = 1;
  // Escape ends the wait as well, but still reaches its normal handler.
  EXPECT_FALSE(d.app->PreTranslateInput(InputKind::kKeyDown, kKeyEscape));  // passed on
  EXPECT_FALSE(d.app->m_bKeyWait);
}

TEST_F(BatchE2eTest, AnOpenFormPausesTheInitialBatch) {
  StartWith("ECHO one\nECHO two\n");
  int form = 0;
  d.host.windows.frames.push_back({&form, true, nullptr, nullptr});
  // The view list is rebuilt by hand after each change to the frames, so that the application
  // notices the form opening and closing.
  d.app->RebuildViewList();
  // One idle call is made and asks for no more, so an open form leaves the batch at rest rather
  // than polling.
  EXPECT_EQ(d.RunUntilIdle(), 1);
  EXPECT_EQ(d.Console().find("* one"), std::string::npos);
  d.host.windows.frames.clear();
  d.app->RebuildViewList();
  d.RunUntilIdle();
  EXPECT_EQ(Results(d.Console()), "* one\n* two\n");
}

}  // namespace
