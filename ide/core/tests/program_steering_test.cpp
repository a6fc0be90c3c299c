/*
 * Exercises the code that steers the other programs: it builds editor command lines and debugger
 * requests, picks a start-up batch file, and starts, finds and stops the debugger, its launcher
 * and editors. The text and batch tests call functions directly on tables of cases. The others
 * share a fixture that keeps settings in a temporary folder and records what the steering asks and
 * reports, while a preset answer stands in for the user. Real child processes and a window on a
 * second thread take part, so these tests poll with a time limit.
 */
#include "ide/core/program_steering.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/env.h"
#include "platform/event_loop.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "testing/temp_folder.h"
#include "testing/test_user.h"

namespace ide {
namespace {

TEST(ProgramSteeringText, EditorParametersAsOneTable) {
  IdeSettings s;
  struct Case {
    bool user;
    std::string format;
    int line;
    std::string expected;
  };
  const Case cases[] = {
      {true, "-n%L %F", 12, "-n12 /p/a b.c"},
      {true, "-n%L %F", 0, "\"/p/a b.c\""},
      {true, "+%% %f", 3, "+3 /p/a b.c"},
      {false, "-n%L %F", 12, "\"/p/a b.c\""},
  };
  for (const Case& c : cases) {
    s.editor_user_define = c.user;
    s.editor_parameter = c.format;
    EXPECT_EQ(ExpandEditorParameter(s, "/p/a b.c", c.line), c.expected) << c.format;
  }
  // Quotes hold a word with a space together and are removed; the two blanks before x yield no
  // empty word.
  EXPECT_EQ(SplitCommandWords("-n12 \"/p/a b.c\"  x"),
            (std::vector<std::string>{"-n12", "/p/a b.c", "x"}));
}

// The start-up batch for Tool > Debugger: an AutoExec.cmd another user may
// have planted in a folder open to everyone (which the debugger would refuse
// to run) gives way to the project's own batch file; the user's own, or one
// in a folder only its owner may change, is taken.
TEST(ProgramSteeringBatch, APlantedAutoExecGivesWayToTheProjectsOwnBatch) {
  testing_support::TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  struct Case {
    mode_t folder_mode;
    bool others;  // AutoExec.cmd belongs to the other user
    bool taken;   // AutoExec.cmd is the batch, else the project's own
  } const cases[] = {
      {01777, true, false}, {0777, true, false}, {01777, false, true},
      {0777, false, true},  {0755, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.folder_mode << (c.others ? " other's" : " own"));
    testing_support::TempFolder temp;
    const std::string folder = temp.File("project");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string own = temp.Write("project/Demo.cmd", "R R3=1\n");
    const std::string planted = temp.Write("project/AutoExec.cmd", "! touch pwned\n");
    if (c.others) {
      ASSERT_EQ(::chown(planted.c_str(), other.Uid(), other.Gid()), 0);
    }
    // The mode passed to mkdir is cut by the umask, so the exact bits, the sticky one included,
    // are set here.
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
    // Both spellings must find the one file, and the result carries its name as stored on disk.
    // The fallback comes back as the full path that was passed in.
    for (const char* name : {"AutoExec.cmd", "AUTOEXEC.CMD"}) {
      EXPECT_EQ(ProgramSteering::ExistingBatch(name, folder, own), c.taken ? "AutoExec.cmd" : own)
          << name;
    }
  }
}

TEST(ProgramSteeringText, SourceLineRequestsCarryOneTokenOrNone) {
  const std::optional<std::string> plain = SourceLineRequest("/p/src/main.S", 12);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, "@SOURCELINE \"main.S\" 12");
  // A backquote would start a second command; it goes in escaped or not at all.
  const std::optional<std::string> odd = SourceLineRequest("/p/a`Q`.S", 1);
  // Both outcomes pass: no request at all, or one in which the pair of backquotes no longer stands
  // as it was.
  if (odd) {
    EXPECT_EQ(odd->find("`Q`"), std::string::npos) << *odd;
  }
  EXPECT_FALSE(SourceLineRequest("/p/a\nQ.S", 1));
}

class SteeringTest : public ::testing::Test {
 protected:
  SteeringTest() : desktop_(temp_.File("runtime")) {
    ::mkdir(temp_.File("runtime").c_str(), 0700);
    settings_.ini_path = temp_.File("Ide.ini");
    settings_.tool_folder = temp_.File("tool");
    settings_.debugger_folder = temp_.File("DEBUGGER");
    // The answer is read when the question comes, so a test can change answer_ between calls on
    // one steering object.
    host_.ask = [this](const std::string& text, bool) {
      questions_.push_back(text);
      return answer_;
    };
    host_.message = [this](const std::string& m) { messages_.push_back(m); };
  }
  std::unique_ptr<ProgramSteering> Make(std::function<pid_t(pid_t)> parent_of = nullptr) {
    return std::make_unique<ProgramSteering>(settings_, &desktop_, platform::EnvironmentBlock(),
                                             host_, std::move(parent_of));
  }

  // Must stay ahead of desktop_: members are initialized in declaration order, and desktop_ is
  // built from a path in this folder.
  testing_support::TempFolder temp_;
  platform::Desktop desktop_;
  IdeSettings settings_;
  ProgramSteering::Host host_;
  Answer answer_ = Answer::kYes;
  std::vector<std::string> questions_, messages_;
};

TEST_F(SteeringTest, TheOwnDebuggerIsTheGrandchildsWindowAndIsAskedBeforeItStops) {
  // The debugger's window, served on a thread of its own.
  std::atomic<int> exits{0};
  std::atomic<bool> stop{false};
  std::atomic<platform::WindowHandle> handle{0};
  platform::PollLoop loop;  // used by the thread only, but for Wake()
  std::thread serve([&] {
    platform::Desktop own(temp_.File("runtime"));
    auto endpoint = own.CreateEndpoint(kDebuggerWindowClass, "QorQnt", loop,
                                       [&exits](const platform::WindowMessage& m) -> int64_t {
                                         if (m.message == platform::kWmCommand && m.wparam == kCmdAppExit)
                                           ++exits;
                                         return 0;
                                       });
    // 0 means the thread is not ready yet, so a failed endpoint reports 1. That ends the wait
    // below at once and fails the assertion after it.
    handle = endpoint ? endpoint->Handle() : 1;
    loop.RunUntil([&stop] { return stop.load(); }, 120000);
  });
  for (int i = 0; i < 6000 && handle == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GT(handle.load(), 1u);
  const pid_t self = ::getpid();

  // Started by hand: its process's grandparent is not this IDE.
  EXPECT_EQ(Make()->FindOwnDebuggerWindow(), 0u);
  // With no debugger of its own to stop, the call succeeds without a question.
  EXPECT_TRUE(Make()->StopOwnDebugger(2));
  EXPECT_TRUE(questions_.empty());

  // Through the launcher: debugger (this pid) -> launcher 4242 -> the IDE.
  auto steering = Make([self](pid_t pid) { return pid == self ? pid_t{4242} : pid == 4242 ? self : 0; });
  // The lookup leads from this pid to 4242 and back to this pid. The window's grandparent is thus
  // the process running the steering, which makes the debugger its own.
  EXPECT_EQ(steering->FindOwnDebuggerWindow(), handle.load());
  struct Case {
    int mode;
    Answer answer;
    bool result;
    int exits;
  };
  // The exit counts add up over the rows, so their order matters. In mode 2 Cancel fails, No
  // succeeds and leaves the debugger running, and Yes closes it. In mode 1 No fails. Mode 3 closes
  // it even with No, raising the count from 1 to 2.
  const Case cases[] = {
      {2, Answer::kCancel, false, 0}, {2, Answer::kNo, true, 0}, {1, Answer::kNo, false, 0},
      {2, Answer::kYes, true, 1},     {3, Answer::kNo, true, 2},
  };
  for (const Case& c : cases) {
    answer_ = c.answer;
    EXPECT_EQ(steering->StopOwnDebugger(c.mode), c.result) << c.mode;
    // Read straight after the call, so the window must have handled the exit command by the time
    // StopOwnDebugger returns.
    EXPECT_EQ(exits.load(), c.exits) << c.mode;
  }
  // Written after the steering object was made, so the setting has to take effect without making a
  // new one.
  platform::IniWriteString(settings_.ini_path, kDebuggerSection, "NOT_CHKDEB", "YES");
  questions_.clear();
  EXPECT_TRUE(steering->StopOwnDebugger(2));
  EXPECT_TRUE(questions_.empty());
  // Set before the wake-up, so the loop finds its condition true when it looks again. The join
  // must come before exits, stop and loop go out of scope, because the thread refers to them.
  stop = true;
  loop.Wake();
  serve.join();
}

TEST_F(SteeringTest, TheLauncherGetsItsBatchFileAndAnArgumentVector) {
  platform::MakeDirectories(settings_.debugger_folder);
  const std::string log = temp_.File("launcher.log");
  const std::string launcher = settings_.debugger_folder + "/Zem71";
  // The script logs each argument in brackets on its own line, so a path split at the blank in "my
  // proj" would show up as two entries.
  platform::AtomicWriteFile(launcher, "#!/bin/sh\nfor a; do echo \"[$a]\"; done >'" + log + "'\n");
  ::chmod(launcher.c_str(), 0755);
  settings_.use_emulation = true;
  auto steering = Make();
  platform::MakeDirectories(temp_.File("my proj"));
  ASSERT_TRUE(steering->StartLoader(temp_.File("my proj/Debug/S.elf"), temp_.File("my proj/S.cmd"),
                                    temp_.File("my proj")));
  EXPECT_EQ(platform::IniGetString(settings_.ini_path, kDebuggerSection, "INITIAL_BATCH"),
            temp_.File("my proj/S.cmd"));
  std::string text;
  // The shell creates the log before it writes to it, so an existing file is not enough; the wait
  // goes on until the last argument appears.
  for (int i = 0; i < 6000 && !(platform::ReadWholeFile(log, text) && text.find("S.elf") != std::string::npos); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(text, "[/T]\n[" + temp_.File("my proj/Debug/S.elf") + "]\n");
  // A batch path that would add a line to the shared settings is refused.
  EXPECT_FALSE(steering->StartLoader("x.elf", temp_.File("a\nDRIVER=evil.cmd"), temp_.Path()));
  EXPECT_EQ(platform::IniGetString(settings_.ini_path, kDebuggerSection, "DRIVER"), "");
  EXPECT_FALSE(messages_.empty());
}

TEST_F(SteeringTest, ADeadEditorIsPrunedAndAFailedStartIsReported) {
  auto steering = Make();
  // An editor that stays a while; the file name comes last, as its argument.
  ASSERT_TRUE(steering->StartScrivo("/bin/sh", {"-c", "exec sleep 20", "sh"}, temp_.File("a/../x.S")));
  ASSERT_TRUE(steering->StartScrivo("/bin/true", {}, temp_.File("y.S")));
  // /bin/true ends by itself, but its entry counts until a prune notices, hence the repeated
  // calls. The sleeping editor must survive them.
  for (int i = 0; i < 6000 && steering->EditorCount() > 1; ++i) {
    steering->PruneDeadEditors();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(steering->EditorCount(), 1u);
  EXPECT_FALSE(steering->StartScrivo(temp_.File("no-such-editor"), {}, "z.S"));
  EXPECT_EQ(messages_.back(), "CreateProcess Fail\n" + temp_.File("no-such-editor"));
  // The sleeping editor may still have most of its 20 seconds left, yet the count must be 0 as
  // soon as this returns.
  steering->CloseAllEditors();
  EXPECT_EQ(steering->EditorCount(), 0u);
}

}  // namespace
}  // namespace ide
