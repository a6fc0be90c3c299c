// The word-space words in batch files the application's batch runner reads
// line by line: waits, a mismatch that waits for a key, a test that ends the
// batch, a last line without its line end, and a file that runs itself.
#include "debugger/app/word_batch_runner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "debugger/command/command_environment.h"
#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/windows/tests/memwin_fakes.h"
#include "testing/temp_folder.h"

namespace {

using dbgwin::CWordBatch;

struct Capture : IConsoleTarget {
  void AppendText(const std::string& text) override { output += text; }
  void SetCommandLineText(const std::string&) override {}
  std::string output;
};

// The application around the batch runner: a tick the test moves and the
// window's words as the only command.
class WordBatchRun : public ::testing::Test, public IBatchHost {
 protected:
  WordBatchRun() {
    CommandEnv() = CommandEnvironment{};
    TheConsole().m_pUserView = &console;
  }
  ~WordBatchRun() override {
    TheConsole().m_pUserView = nullptr;
    CommandEnv() = CommandEnvironment{};
  }

  uint32_t BatchTickCount() override { return tick; }
  bool BatchFormOpen() override { return false; }
  bool KeyWaitFlag() override { return keyWait; }
  void SetKeyWaitFlag(bool on) override { keyWait = on; }
  bool BatchTargetStopped() override { return true; }
  bool BatchTraceRunning() override { return false; }
  void ExecuteBatchLine(const std::string& line) override {
    lines.push_back(line);
    CDialogCommand command(line, 0);
    if (words.OnCommand(command) == 0) refused.push_back(line);
  }

  int Run(const std::string& line) {
    CDialogCommand command(line, 0);
    return words.OnCommand(command);
  }
  // Idle steps of the batch runner: each runs a line, ends a wait or ends
  // a file.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) batch.Step();
  }

  testing_support::TempFolder folder;
  Capture console;
  uint32_t tick = 1000;
  bool keyWait = false;
  std::vector<std::string> lines;
  std::vector<std::string> refused;
  dbgwin::test::RawIo io;
  CBatch batch{*this};
  debugger_front::BatchWordRunner runner{batch};
  CWordBatch words{io, runner};
};

TEST_F(WordBatchRun, WaitsMismatchesAndAnUnterminatedLastLine) {
  const std::string file = folder.Write("zem.cmd", "F 12:0 3 1 2\r\nWAIT 5\nC 12:0 3 9\nD 12:0 1");
  ASSERT_EQ(Run("RUN " + file), 1);
  ASSERT_TRUE(batch.Running());
  Steps(2);  // the fill, then the wait starts
  EXPECT_EQ(io.Word(0x12, 3), 2);
  ASSERT_EQ(lines.size(), 2u);
  tick += 500;
  Steps(3);
  EXPECT_EQ(lines.size(), 2u) << "500 ms are not yet over";
  tick += 1;
  Steps(2);  // the wait ends, the compare runs and waits for a key
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(keyWait);
  EXPECT_NE(console.output.find("* Push any key to continue batch\n"), std::string::npos);
  Steps(3);
  EXPECT_EQ(lines.size(), 3u);
  keyWait = false;  // the key
  Steps(2);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines.back(), "D 12:0 1");
  EXPECT_NE(console.output.find("* 12:0000  0001 0002\n"), std::string::npos) << console.output;
  Steps(1);
  EXPECT_FALSE(batch.Running());
  EXPECT_TRUE(refused.empty());
  EXPECT_TRUE(words.RunFlag());
  words.OnIdle();
  EXPECT_FALSE(words.RunFlag());
}

TEST_F(WordBatchRun, ATestMismatchEndsEveryLevel) {
  const std::string inner = folder.Write("inner.cmd", "T 12:0 0 9\nD 12:0 0\n");
  const std::string outer = folder.Write("outer.cmd", "CALL inner\nD 12:0 0\n");
  ASSERT_TRUE(batch.Push(false, outer, std::vector<std::string>{}));
  ASSERT_TRUE(batch.Push(true, inner, std::vector<std::string>{}));
  ASSERT_EQ(Run("RUN " + inner), 1);  // in place of the inner level
  EXPECT_EQ(batch.Depth(), 2);
  Steps(1);
  EXPECT_FALSE(batch.Running());
  EXPECT_EQ(lines, (std::vector<std::string>{"T 12:0 0 9"}));
}

TEST_F(WordBatchRun, AFileThatRunsItselfStaysOneLevelUntilCancelled) {
  const std::string file = folder.Write("self.cmd", "#E 12:0 1\nRUN self.cmd\n");
  ASSERT_EQ(Run("RUN " + file), 1);
  // The file is found beside the settings when given by name.
  CommandEnv().settings_folder = folder.Path();
  Steps(200);
  EXPECT_EQ(batch.Depth(), 1);
  EXPECT_GT(lines.size(), 100u);
  EXPECT_TRUE(refused.empty()) << refused.front();
  batch.PopAll();  // what CANCEL does
  EXPECT_FALSE(batch.Running());
}

}  // namespace
