/*
 * Drives CBatch by hand over a fake host: a test writes small command files to a temporary folder,
 * pushes them as levels and steps through them. Executed lines come back through ExecuteBatchLine,
 * whose hook lets a test push another level or read arguments while a line is still running. Waits
 * look at the host's tick counter and state flags, which the tests change between steps, so no
 * real time has to pass.
 */
#include <gtest/gtest.h>

#include "debugger/session/batch.h"
#include "testing/temp_folder.h"

namespace {

// A batch host whose "execution" records the line and may act on the stack.
struct BatchHostFake : IBatchHost {
  uint32_t BatchTickCount() override { return now; }
  bool BatchFormOpen() override { return form_open; }
  bool KeyWaitFlag() override { return key_wait; }
  void SetKeyWaitFlag(bool on) override { key_wait = on; }
  bool BatchTargetStopped() override { return stopped; }
  bool BatchTraceRunning() override { return tracing; }
  // The line is recorded before the hook runs, so the order in lines stays right even when the
  // hook pushes another level.
  void ExecuteBatchLine(const std::string& line) override {
    lines.push_back(line);
    if (on_line) on_line(line);
  }
  // The start lies 256 ticks below the wrap: advances of 1001 and 3001 pass through zero, to 745
  // and 2745, while those of 200 and 201 stay below it.
  uint32_t now = 0xFFFFFF00;  // waits must survive the counter's wrap
  bool form_open = false, key_wait = false, stopped = true, tracing = false;
  std::vector<std::string> lines;
  std::function<void(const std::string&)> on_line;
};

class BatchTest : public ::testing::Test {
 protected:
  // Returns everything recorded since the host was made, including lines from earlier single
  // steps. The limit turns a batch that never ends into a failed comparison instead of a hang.
  std::vector<std::string> RunAll(int maxSteps = 1000) {
    for (int i = 0; i < maxSteps && batch.Step() != 0; ++i) {
    }
    return host.lines;
  }
  testing_support::TempFolder folder;
  BatchHostFake host;
  // Must stay declared after host: members are built in order, and the batch is constructed from
  // the host.
  CBatch batch{host};
};

TEST_F(BatchTest, ReadsOneLinePerStepWhateverTheLineEnds) {
  std::string file = folder.Write("a.cmd", "one\r\ntwo\n\nlast without end");
  batch.Push(false, file, std::vector<std::string>{"EX", file});
  EXPECT_EQ(batch.Step(), 1);
  EXPECT_EQ(host.lines, std::vector<std::string>{"one"});
  EXPECT_EQ(RunAll(), (std::vector<std::string>{"one", "two", "", "last without end"}));
  EXPECT_FALSE(batch.Running());
  EXPECT_EQ(batch.Step(), 0);
}

TEST_F(BatchTest, EmptyAndMissingFilesEndTheirLevelSilently) {
  batch.Push(false, folder.Write("empty.cmd", ""), std::vector<std::string>{});
  // Ending a level counts as a step, so the result is 1 although no line was executed. The missing
  // file below behaves the same way.
  EXPECT_EQ(batch.Step(), 1);
  EXPECT_FALSE(batch.Running());
  batch.Push(false, folder.File("gone.cmd"), std::vector<std::string>{});
  EXPECT_EQ(batch.Step(), 1);
  EXPECT_FALSE(batch.Running());
  EXPECT_TRUE(host.lines.empty());
}

TEST_F(BatchTest, CallNestsExReplacesAndArgumentsBelongToTheirLevel) {
  std::string inner = folder.Write("inner.cmd", "i1\ni2\n");
  std::string other = folder.Write("other.cmd", "o1\n");
  std::string outer = folder.Write("outer.cmd", "call\nafter call\nex\nnever\n");
  // Push takes effect at once, inside the running line: arguments already belong to the new level.
  // Index 0 is the file, so the command word in front of it is not counted, and an index past the
  // last argument gives an empty string.
  host.on_line = [&](const std::string& line) {
    if (line == "call") {
      batch.Push(true, inner, std::vector<std::string>{"CALL", inner, "x", "y"});
      EXPECT_EQ(batch.GetArgument(0), inner);
      EXPECT_EQ(batch.GetArgument(1), "x");
      EXPECT_EQ(batch.GetArgument(2), "y");
      EXPECT_EQ(batch.GetArgument(3), "");
    }
    if (line == "after call") {
      EXPECT_EQ(batch.GetArgument(1), "a");
    }
    // Without nesting, the new file takes the place of the running one, which is why "never" is
    // not reached.
    if (line == "ex") batch.Push(false, other, std::vector<std::string>{"EX", other});
  };
  batch.Push(false, outer, std::vector<std::string>{"EX", outer, "a"});
  EXPECT_EQ(RunAll(), (std::vector<std::string>{"call", "i1", "i2", "after call", "ex", "o1"}));
  EXPECT_EQ(batch.GetArgument(0), "");
}

TEST_F(BatchTest, TheTwentySecondLevelEndsEveryLevel) {
  std::string self = folder.Write("self.cmd", "again\n");
  int deepest = 0;
  host.on_line = [&](const std::string&) {
    deepest = std::max(deepest, batch.Depth());
    // Each level calls the same file again from its only line, so depth grows by one per line
    // until a push goes beyond kMaxDepth and ends the batch.
    batch.Push(true, self, std::vector<std::string>{"CALL", self});
  };
  batch.Push(false, self, std::vector<std::string>{});
  RunAll();
  EXPECT_EQ(deepest, CBatch::kMaxDepth);
  EXPECT_FALSE(batch.Running());
  EXPECT_EQ(host.lines.size(), size_t{CBatch::kMaxDepth});
}

TEST_F(BatchTest, AnOpenFormPausesTheBatch) {
  batch.Push(false, folder.Write("f.cmd", "a\nb\n"), std::vector<std::string>{});
  host.form_open = true;
  // Here 0 means paused, not finished. RunAll would stop on it too, so the form has to be closed
  // first.
  EXPECT_EQ(batch.Step(), 0);
  EXPECT_TRUE(host.lines.empty());
  host.form_open = false;
  EXPECT_EQ(RunAll(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(BatchTest, WaitsEndAsTheirKindSays) {
  struct Case {
    const char* what;
    int kind;
    uint32_t timeout;
    std::function<void(BatchHostFake&)> before;  // sets the state the wait starts in
    std::function<void(BatchHostFake&)> change;  // what happens meanwhile
    // Only the sign matters: positive takes one step before the change and expects the wait to
    // hold, 0 skips that step, and negative expects the wait to hold even after the change.
    int stepsWaiting;                            // idle steps that only wait
  };
  auto nothing = [](BatchHostFake&) {};
  // Time limits are exclusive: with 200, an elapsed 200 still waits and 201 ends it.
  const Case cases[] = {
      {"delay ends after more than its time", kBatchWaitTime, 200, nothing,
       [](BatchHostFake& h) { h.now += 201; }, 1},
      {"delay not at exactly its time", kBatchWaitTime, 200, nothing,
       [](BatchHostFake& h) { h.now += 200; }, -1},
      {"key wait ends with the key", kBatchWaitKey, 0, [](BatchHostFake& h) { h.key_wait = true; },
       [](BatchHostFake& h) { h.key_wait = false; }, 1},
      {"key or time: time-out clears the key flag", kBatchWaitKeyOrTime, 3000,
       [](BatchHostFake& h) { h.key_wait = true; }, [](BatchHostFake& h) { h.now += 3001; }, 1},
      {"stopped already: ends at the next step", kBatchWaitStopped, 0, nothing, nothing, 0},
      {"until stopped", kBatchWaitStopped, 0, [](BatchHostFake& h) { h.stopped = false; },
       [](BatchHostFake& h) { h.stopped = true; }, 1},
      {"trace end", kBatchWaitTraceEnd, 0, [](BatchHostFake& h) { h.tracing = true; },
       [](BatchHostFake& h) { h.tracing = false; }, 1},
      {"stopped or time: the time", kBatchWaitStoppedOrTime, 1000,
       [](BatchHostFake& h) { h.stopped = false; }, [](BatchHostFake& h) { h.now += 1001; }, 1},
  };
  for (const Case& c : cases) {
    // A fresh host and batch per case keep flags, clock and a wait left pending by the early
    // continue from reaching the next case.
    BatchHostFake h;
    CBatch b(h);
    b.Push(false, folder.Write("w.cmd", "wait\nnext\n"), std::vector<std::string>{});
    c.before(h);
    ASSERT_EQ(b.Step(), 1);
    ASSERT_TRUE(b.StartWait(c.kind, c.timeout)) << c.what;
    if (c.stepsWaiting > 0) {
      EXPECT_EQ(b.Step(), 1);
      EXPECT_TRUE(b.Waiting()) << c.what;
    }
    c.change(h);
    // The step that ends a wait executes nothing; "next" only runs at the step after it.
    EXPECT_EQ(b.Step(), 1);
    if (c.stepsWaiting < 0) {
      EXPECT_TRUE(b.Waiting()) << c.what;
      continue;
    }
    EXPECT_FALSE(b.Waiting()) << c.what;
    if (c.kind == kBatchWaitKeyOrTime) {
      EXPECT_FALSE(h.key_wait) << c.what;
    }
    EXPECT_EQ(h.lines, std::vector<std::string>{"wait"}) << c.what;
    b.Step();
    EXPECT_EQ(h.lines, (std::vector<std::string>{"wait", "next"})) << c.what;
  }
}

TEST_F(BatchTest, WaitsStartOnlyInsideABatchAndTellTheTimeLeft) {
  EXPECT_FALSE(batch.WaitAfterCommand());
  EXPECT_FALSE(batch.WaitForKey());
  EXPECT_FALSE(batch.WaitForKeyOrTime(0));
  // A refused wait must leave the host's key flag alone.
  EXPECT_FALSE(host.key_wait);
  batch.Push(false, folder.Write("t.cmd", "x\n"), std::vector<std::string>{});
  ASSERT_TRUE(batch.WaitAfterCommand());
  // Counts down to the first tick at which the wait can end: 201, then 201 - 150 = 51, then 0.
  EXPECT_EQ(batch.WaitRemainingMs(), 201);
  host.now += 150;
  EXPECT_EQ(batch.WaitRemainingMs(), 51);
  host.now += 51;
  EXPECT_EQ(batch.WaitRemainingMs(), 0);
  // A new wait replaces the pending one without a step in between; -1 stands for a wait with no
  // time limit.
  ASSERT_TRUE(batch.WaitUntilStopped());
  EXPECT_EQ(batch.WaitRemainingMs(), -1);
  ASSERT_TRUE(batch.WaitForKey());
  EXPECT_TRUE(host.key_wait);
  EXPECT_EQ(batch.WaitKind(), kBatchWaitKey);
  ASSERT_TRUE(batch.WaitForKeyOrTime(0));
  EXPECT_EQ(batch.WaitKind(), kBatchWaitKeyOrTime);
  EXPECT_EQ(batch.PopAll(), 1);
  EXPECT_EQ(batch.PopAll(), 0);
}

}  // namespace
