/*
 * Runs BuildConsole on real /bin/sh children in a temporary folder and checks the text shown, the
 * log, the outcome told to the host and the count of the abort atom. The console's callbacks fill
 * lists in the fixture. A test that must act while a child runs first polls the console's text for
 * a word the child prints, then sends keys or presses stop; results and messages are read after
 * WaitIdle has returned.
 */
#include "ide/core/build_console.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/atom_table.h"
#include "platform/env.h"
#include "platform/file.h"
#include "testing/temp_folder.h"

namespace ide {
namespace {

// The upper bound of a wait, not a delay: a wait ends as soon as its condition holds, so only a
// failing test takes this long.
constexpr int kTimeoutMs = 60000;

class BuildConsoleTest : public ::testing::Test {
 protected:
  BuildConsoleTest() {
    platform::MakeDirectories(temp_.File("atoms"));
    BuildConsole::Host host;
    // The callbacks can come from a thread other than the test's, hence the lock. The tests read
    // both lists without it, so they must call WaitIdle first.
    host.on_result = [this](ConsoleOutcome outcome, int command) {
      std::lock_guard<std::mutex> lock(mutex_);
      results_.push_back({outcome, command});
    };
    host.message = [this](const std::string& m) {
      std::lock_guard<std::mutex> lock(mutex_);
      messages_.push_back(m);
    };
    console_ = std::make_unique<BuildConsole>(host, platform::EnvironmentBlock(), temp_.File("atoms"));
  }
  static ConsoleCommand Sh(const std::string& script, const std::string& input = "") {
    return ConsoleCommand{"", {"/bin/sh", "-c", script}, input};
  }
  ConsoleQueue Queue(std::vector<ConsoleCommand> commands, bool quiet = false) {
    ConsoleQueue q;
    q.commands = std::move(commands);
    q.title = "Build";
    q.quiet = quiet;
    // Two different ids, so that a result shows which follow-up was chosen; a killed or aborted
    // queue is expected to give 0 instead.
    q.success_id = 42001;
    q.error_id = 42002;
    q.log_path = temp_.File("Build.log");
    return q;
  }
  // Looks through a table object of its own on the folder the console was given, so the count
  // doesn't depend on what the console says about itself.
  uint32_t AtomCount() const {
    platform::AtomTable atoms(temp_.File("atoms"), "atoms");
    return atoms.Count(atoms.Find(kAbortAtomName));
  }
  template <typename F>
  bool WaitFor(F done) {
    for (int i = 0; i < kTimeoutMs / 10; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  testing_support::TempFolder temp_;
  std::mutex mutex_;
  std::vector<std::pair<ConsoleOutcome, int>> results_;
  std::vector<std::string> messages_;
  // Declared last, so destroyed first: the lists, the mutex and the folder its callbacks and
  // children use are still there while it shuts down.
  std::unique_ptr<BuildConsole> console_;
};

TEST_F(BuildConsoleTest, RunsTheQueueShowsMergedOutputAndWritesTheLog) {
  // The shell's printf turns \b into a backspace, which takes back the c: "abc", backspace, "d"
  // shows as "abd". The second command gets its line from the input given with the command, not
  // from SendInput.
  ASSERT_TRUE(console_->RunCommands(Queue({
      Sh("printf 'abc\\bd\\n'; echo err >&2"),
      Sh("read line; echo \"got $line\"", "typed\n"),
  })));
  EXPECT_FALSE(console_->RunCommands(Queue({Sh("true")})));  // one queue at a time
  ASSERT_TRUE(console_->WaitIdle(kTimeoutMs));
  const std::string text = "abd\nerr\ngot typed\n\n    ===== Build complete without error =====\n";
  EXPECT_EQ(console_->Text(), text);
  // The blank line before the closing message is two bare line feeds in the text but CR LF CR LF
  // in the log, which the search for a bare pair relies on.
  EXPECT_EQ(temp_.Read("Build.log"), BuildConsole::LogText(text));
  EXPECT_EQ(temp_.Read("Build.log").find("\n\n"), std::string::npos);  // CR LF everywhere
  // One result for the whole queue, not one per command, and none for the queue that was refused.
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_[0], std::make_pair(ConsoleOutcome::kSuccess, 42001));
}

// The result is told once the console is idle, so the follow-up command it
// names (a build before the debugger starts, the next chip's build) can start
// its queue at once, whichever thread gets to run first.
TEST_F(BuildConsoleTest, TheResultIsToldOnceTheConsoleIsIdle) {
  // Starts at -1, so a callback that never came fails the test as surely as one that came while
  // the console was running.
  std::atomic<int> running_when_told{-1};
  // The callback needs the console, which is built after it; the pointer must be set before
  // RunCommands, as the callback may run on another thread.
  BuildConsole* told = nullptr;
  BuildConsole::Host host;
  host.on_result = [&](ConsoleOutcome, int) { running_when_told = told->Running() ? 1 : 0; };
  BuildConsole console(host, platform::EnvironmentBlock(), temp_.File("atoms"));
  told = &console;
  ASSERT_TRUE(console.RunCommands(Queue({Sh("true")})));
  ASSERT_TRUE(console.WaitIdle(kTimeoutMs));
  EXPECT_EQ(running_when_told, 0);
}

TEST_F(BuildConsoleTest, TypedKeysReachOnlyTheRunningChild) {
  console_->SendInput("early\n");  // no child: dropped
  ASSERT_TRUE(console_->RunCommands(Queue({
      Sh("echo ready; read a; echo \"got $a\"; read b; echo \"then $b\""),
      Sh("echo next; read c; echo \"third $c\""),
  })));
  // Seeing the child's own output proves that it runs, so the keys that follow can't be dropped
  // like the early ones.
  ASSERT_TRUE(WaitFor([this] { return console_->Text().find("ready\n") != std::string::npos; }));
  // Two pieces without a line end between them must reach the child's read as the one line "one".
  console_->SendInput("o");
  console_->SendInput("ne\n");
  ASSERT_TRUE(WaitFor([this] { return console_->Text().find("got one\n") != std::string::npos; }))
      << console_->Text();
  // The input stays open between keys; the child is still waiting.
  EXPECT_TRUE(console_->Running());
  console_->SendInput("two\n");
  // The second child must be running before its line is sent; sent sooner, "three" would go to the
  // first child or to none.
  ASSERT_TRUE(WaitFor([this] { return console_->Text().find("next\n") != std::string::npos; }))
      << console_->Text();
  console_->SendInput("three\n");
  ASSERT_TRUE(console_->WaitIdle(kTimeoutMs));
  EXPECT_EQ(console_->Text(),
            "ready\ngot one\nthen two\nnext\nthird three\n\n"
            "    ===== Build complete without error =====\n");
}

TEST_F(BuildConsoleTest, TheFirstFailureEndsTheQueue) {
  // The 3 must come through as the exit code, and the missing "two" in the text shows that the
  // second command wasn't run.
  ASSERT_TRUE(console_->RunCommands(Queue({Sh("echo one; exit 3"), Sh("echo two")})));
  ASSERT_TRUE(console_->WaitIdle(kTimeoutMs));
  EXPECT_EQ(console_->Text(), "one\n\n    ===== Build complete with error =====\n");
  EXPECT_EQ(console_->LastExitCode(), 3);
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_[0], std::make_pair(ConsoleOutcome::kError, 42002));
}

TEST_F(BuildConsoleTest, AQuietQueueShowsNothingButStillNamesItsFollowUp) {
  console_->RunCommands(Queue({Sh("echo visible")}));
  ASSERT_TRUE(console_->WaitIdle(kTimeoutMs));
  // The first queue leaves text to compare with. Its log is deleted, so a log found afterwards
  // could only come from the quiet queue.
  const std::string before = console_->Text();
  ::unlink(temp_.File("Build.log").c_str());
  ASSERT_TRUE(console_->RunCommands(Queue({Sh("echo hidden; exit 1")}, true)));
  ASSERT_TRUE(console_->WaitIdle(kTimeoutMs));
  EXPECT_EQ(console_->Text(), before);
  EXPECT_FALSE(platform::FileExists(temp_.File("Build.log")));
  EXPECT_EQ(results_.back(), std::make_pair(ConsoleOutcome::kError, 42002));
}

TEST_F(BuildConsoleTest, StopRaisesTheAbortAtomAndTheTenthPressKillsTheGroup) {
  // The child and a grandchild both wait; the grandchild's pid is printed.
  ASSERT_TRUE(console_->RunCommands(
      Queue({Sh("sleep 300 & echo $!; echo started; wait"), Sh("echo never")})));
  ASSERT_TRUE(WaitFor([this] { return console_->Text().find("started") != std::string::npos; }));
  // The shell prints the pid of its background sleep first, so stoi reads the digits at the start
  // of the text and stops at the line end.
  const pid_t grandchild = std::stoi(console_->Text());
  console_->StopBuild();
  console_->StopBuild();
  // Each press adds one to the atom's count. The shell takes no notice of the atom, so the build
  // goes on.
  EXPECT_EQ(AtomCount(), 2u);
  EXPECT_TRUE(console_->Running());
  // Two presses were made above; these eight bring the count to ten.
  for (int i = 0; i < 8; ++i) console_->StopBuild();
  ASSERT_TRUE(console_->WaitIdle(kTimeoutMs));
  EXPECT_EQ(console_->LastOutcome(), ConsoleOutcome::kKilled);
  EXPECT_NE(console_->Text().find("    ===== Build is aborted =====\n"), std::string::npos) << console_->Text();
  EXPECT_EQ(console_->Text().find("never"), std::string::npos);
  // No follow-up.
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_.back(), std::make_pair(ConsoleOutcome::kKilled, 0));
  // Signal 0 sends nothing and only asks whether the process exists. It is polled because the
  // sleep may vanish a little after the console is idle; killing the shell alone would leave it
  // running.
  EXPECT_TRUE(WaitFor([grandchild] { return ::kill(grandchild, 0) != 0; }));
  EXPECT_EQ(AtomCount(), 0u);
}

TEST_F(BuildConsoleTest, AStoppedQueueEndsAbortedAtTheNextResult) {
  // Leaves a count of 1 behind. Were it not cleared, the single press below would make it 2.
  platform::AtomTable(temp_.File("atoms"), "atoms").Add(kAbortAtomName);  // stale, from before
  // Like a tool that finds the atom when it starts, the child gives up
  // once the test lets it.
  const std::string go = temp_.File("go");
  ASSERT_TRUE(console_->RunCommands(Queue(
      {Sh("echo started; while [ ! -e '" + go + "' ]; do sleep 0.02; done; exit 128"),
       Sh("echo never")})));
  ASSERT_TRUE(WaitFor([this] { return console_->Text().find("started") != std::string::npos; }));
  EXPECT_EQ(AtomCount(), 0u);  // cleared when the child started
  console_->StopBuild();
  // The press comes while the child is held in its loop, since the file it waits for is written
  // only afterwards.
  EXPECT_EQ(AtomCount(), 1u);
  temp_.Write("go", "");
  ASSERT_TRUE(console_->WaitIdle(kTimeoutMs));
  // One press doesn't kill: the child ends by itself with 128, and the queue counts as aborted,
  // not as failed, so no error follow-up is named.
  EXPECT_EQ(console_->LastOutcome(), ConsoleOutcome::kAborted);
  EXPECT_NE(console_->Text().find("    ===== Build is aborted =====\n"), std::string::npos);
  EXPECT_EQ(console_->Text().find("never"), std::string::npos);
  EXPECT_EQ(results_.back(), std::make_pair(ConsoleOutcome::kAborted, 0));
}

TEST_F(BuildConsoleTest, AProgramThatCannotStartIsReportedAndNotASuccess) {
  ASSERT_TRUE(console_->RunCommands(Queue({ConsoleCommand{"", {temp_.File("missing")}, ""}})));
  ASSERT_TRUE(console_->WaitIdle(kTimeoutMs));
  EXPECT_EQ(console_->LastOutcome(), ConsoleOutcome::kStartFailed);
  ASSERT_EQ(messages_.size(), 1u);
  // Compares the beginning only; the message may go on after the program's path.
  EXPECT_EQ(messages_[0].rfind("Create Process Fail\n" + temp_.File("missing"), 0), 0u);
  // A failed start is told as a message alone, without a result, so the host gets no follow-up
  // command.
  EXPECT_TRUE(results_.empty());
}

TEST(BuildConsoleText, BackspacesEditTheShadowText) {
  std::string text;
  // A backspace with nothing before it has no effect. In the next call the one after c removes
  // just that letter, leaving "ab" for the d.
  BuildConsole::AppendTo(text, "\bab");
  BuildConsole::AppendTo(text, "c\bd\r\n");
  EXPECT_EQ(text, "abd\r\n");
  // Only bare line feeds get a CR; the line that already ends in CR LF isn't given a second one.
  EXPECT_EQ(BuildConsole::LogText("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
}

TEST(BuildOutputPatternsTest, ColoursAndPositions) {
  BuildOutputPatterns patterns;
  using C = BuildOutputPatterns::Colour;
  struct Case {
    const char* line;
    C colour;
    const char* file;  // nullptr = no position
    unsigned number;
  };
  // The make line holds a name and a number too, but not at its start, and must give no position;
  // neither must a name with a blank in it.
  const Case cases[] = {
      {"main.c:12: error: x", C::kBlue, "main.c", 12},
      {"MAIN.C:12: warning", C::kBlue, "MAIN.C", 12},
      {"src/sub.S:3: error: unknown", C::kBlue, "src/sub.S", 3},
      {"/cygdrive/c/work/a.c:5: warning: w", C::kBlue, "/cygdrive/c/work/a.c", 5},
      {"make: *** [Sample.mak:30: Debug/x.o] Error 1", C::kRed, nullptr, 0},
      {"** linker ERROR", C::kRed, nullptr, 0},
      {"Warning: something", C::kRed, nullptr, 0},
      {"my file.c:12: error", C::kPlain, nullptr, 0},
      {"all fine", C::kPlain, nullptr, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(patterns.Classify(c.line), c.colour) << c.line;
    auto pos = patterns.FileLine(c.line);
    if (c.file) {
      ASSERT_TRUE(pos) << c.line;
      EXPECT_EQ(pos->file, c.file);
      EXPECT_EQ(pos->line, c.number);
    } else if (pos) {
      ADD_FAILURE() << c.line << " gave " << pos->file;
    }
  }
  // Only the first 1000 characters of a line count.
  EXPECT_EQ(patterns.Classify(std::string(1000, 'x') + " WARNING"), C::kPlain);
}

}  // namespace
}  // namespace ide
