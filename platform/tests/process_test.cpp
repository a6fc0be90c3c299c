#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>

#include "platform/env.h"
#include "testing/temp_folder.h"

using namespace platform;

// This program's chdir wraps the kernel's with a lock of its own, as a
// library preloaded into a program may (a device emulator's does).
namespace {
std::mutex g_chdir_lock;
}  // namespace

extern "C" int chdir(const char* path) {
  std::lock_guard lock(g_chdir_lock);
  return static_cast<int>(::syscall(SYS_chdir, path));
}

namespace {

TEST(Process, ArgumentsReachTheChildUnchanged) {
  const std::vector<std::string> args = {"two words", "\"quoted\"", "it's", "$HOME", "`x`", "a\\b", ""};
  ProcessOptions o;
  o.argv = {"/usr/bin/printf", "[%s]\\n"};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  std::string out;
  ASSERT_EQ(RunAndCapture(o, out), 0);
  std::string want;
  for (const auto& a : args) want += "[" + a + "]\n";
  EXPECT_EQ(out, want);
}

TEST(Process, ExitCodesAndSignals) {
  ProcessOptions o;
  o.argv = {"sh", "-c", "exit 3"};
  Process p;
  ASSERT_TRUE(p.Start(o));
  EXPECT_EQ(p.Wait(), 3);
  EXPECT_FALSE(p.Running());

  o.argv = {"sh", "-c", "kill -9 $$"};
  Process q;
  ASSERT_TRUE(q.Start(o));
  EXPECT_EQ(q.Wait(), 128 + 9);
}

TEST(Process, MissingProgramFailsAtStart) {
  ProcessOptions o;
  o.argv = {"qentra-no-such-program"};
  Process p;
  std::string err;
  EXPECT_FALSE(p.Start(o, &err));
  EXPECT_NE(err.find("not found"), std::string::npos);
  testing_support::TempFolder t;
  o.argv = {t.Write("notexec", "#!/bin/sh\n")};  // not executable
  EXPECT_FALSE(p.Start(o, &err));
  EXPECT_FALSE(p.Started());
}

TEST(Process, WorkingFolderEnvironmentAndStderrMerge) {
  testing_support::TempFolder t;
  ProcessOptions o;
  o.argv = {"sh", "-c", "pwd; echo \"$QV\"; echo err >&2"};
  o.cwd = t.Path();
  o.env = std::vector<std::string>{"QV=value", "PATH=/usr/bin:/bin"};
  o.err = StreamMode::kStdout;
  std::string out;
  ASSERT_EQ(RunAndCapture(o, out), 0);
  char real[4096];
  ASSERT_TRUE(realpath(t.Path().c_str(), real));
  EXPECT_EQ(out, std::string(real) + "\nvalue\nerr\n");
  o.cwd = t.Path() + "/missing";
  EXPECT_FALSE(RunAndCapture(o, out));
}

TEST(Process, AChildGivenAFolderStartsWhileAWrappedCallIsLockedAtTheFork) {
  // Another thread may hold such a wrapper's lock at the fork; the child
  // inherits it locked, with nobody to unlock it. Held here across Start,
  // the child must still reach its program.
  testing_support::TempFolder t;
  ProcessOptions o;
  o.argv = {"sh", "-c", "pwd"};
  o.cwd = t.Path();
  // A child that waits for the lock hangs the parent too: the alarm ends
  // this program, and the child keeps none of its output streams open.
  o.err = StreamMode::kNull;
  alarm(30);
  std::string out;
  {
    std::lock_guard held(g_chdir_lock);
    EXPECT_EQ(RunAndCapture(o, out), 0);
  }
  alarm(0);
  char real[4096];
  ASSERT_TRUE(realpath(t.Path().c_str(), real));
  EXPECT_EQ(out, std::string(real) + "\n");
}

TEST(Process, TerminateReachesTheWholeGroupAndTheChildIsReaped) {
  ProcessOptions o;
  o.argv = {"sh", "-c", "sleep 30 & wait"};
  Process p;
  ASSERT_TRUE(p.Start(o));
  pid_t pid = p.Pid();
  EXPECT_EQ(getpgid(pid), pid);
  EXPECT_TRUE(p.Running());
  EXPECT_FALSE(p.Wait(20).has_value());
  ASSERT_TRUE(p.Terminate(SIGTERM));
  EXPECT_EQ(p.Wait(5000), 128 + SIGTERM);
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);  // already reaped: no zombie left
}

TEST(Process, AChildLeftRunningIsReapedLater) {
  pid_t pid;
  {
    ProcessOptions o;
    o.argv = {"sh", "-c", "sleep 0.1"};
    Process p;
    ASSERT_TRUE(p.Start(o));
    pid = p.Pid();
  }
  // However long a loaded machine takes to run and reap it.
  for (int i = 0; i < 3000 && kill(pid, 0) == 0; ++i) usleep(10000);
  EXPECT_NE(kill(pid, 0), 0);  // gone, not a zombie
}

TEST(Process, PipesBothWays) {
  ProcessOptions o;
  o.argv = {"cat"};
  o.in = StreamMode::kPipe;
  o.out = StreamMode::kPipe;
  Process p;
  ASSERT_TRUE(p.Start(o));
  ASSERT_EQ(write(p.StdinFd(), "hello", 5), 5);
  p.CloseStdin();
  char buf[16] = {};
  ASSERT_EQ(read(p.StdoutFd(), buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "hello");
  EXPECT_EQ(p.Wait(), 0);
}

TEST(Process, SnapshotFindsOurselvesAndChildren) {
  ProcessOptions o;
  o.argv = {"sleep", "5"};
  Process p;
  ASSERT_TRUE(p.Start(o));
  bool self = false, child = false;
  for (const ProcessInfo& info : ListProcesses()) {
    self = self || info.pid == getpid();
    if (info.pid == p.Pid()) {
      child = true;
      EXPECT_EQ(info.ppid, getpid());
      EXPECT_EQ(info.name, "sleep");
    }
  }
  EXPECT_TRUE(self);
  EXPECT_TRUE(child);
  p.Terminate();
  p.Wait();
}

TEST(Process, FindProgramSearchesThePath) {
  EXPECT_EQ(FindProgram("sh", "/nonexistent:/bin"), "/bin/sh");
  EXPECT_EQ(FindProgram("sh", "/nonexistent"), "");
  EXPECT_EQ(FindProgram("./x", ""), "./x");
}

}  // namespace
