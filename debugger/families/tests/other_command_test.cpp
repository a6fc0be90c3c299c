// The debugger's own words: programs, value and help, batch control and
// checks, the log file, exit and status files.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "debugger/families/tests/family_fixture.h"
#include "platform/env.h"

namespace {

using Log = std::vector<std::string>;

// Puts recorders in place of the hooks that start programs, post menu commands and close the main
// window, so the tests can check the requests without any of it happening.
class OtherCommandTest : public FamilyTest {
 protected:
  OtherCommandTest() {
    context.start_program = [this](const std::vector<std::string>& argv) {
      started.push_back(argv);
      // Reports every start as successful, so the shell words take their normal path.
      return true;
    };
    context.post_frame_command = [this](int id) { posted.push_back(id); };
    context.close_main_window = [this](bool quiet) { closed.push_back(quiet); };
  }
  std::vector<std::vector<std::string>> started;
  std::vector<int> posted;
  std::vector<bool> closed;
};

TEST_F(OtherCommandTest, ShellStartsAnArgumentVector) {
  platform::SetEnv("Z4D_SHELL", "/bin/dash");
  Run("!");
  Run("! notepad a.txt");
  // A bare ! starts the program named by Z4D_SHELL. With arguments, the first word is itself the
  // program and each further word stays a separate element.
  EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"/bin/dash"}, {"notepad", "a.txt"}}));
}

TEST_F(OtherCommandTest, ValueAndHelp) {
  // Numbers are read as hexadecimal unless they end in T: 10 is sixteen, 10T is ten and prints as
  // 000A.
  EXPECT_EQ(Run("? 10"), "* Result : (0010)h    16\n");
  EXPECT_EQ(CommandEnv().last_value, 0x10u);
  EXPECT_EQ(Run("? 10T"), "* Result : (000A)h    10\n");
  Run("?");
  Run("HELP");
  Run("HELP ABOUT");
  Run("HELP USING");
  // The ids stand in the order of the four lines above: ?, HELP, HELP ABOUT, HELP USING.
  EXPECT_EQ(posted, (std::vector<int>{57666, 57670, 57664, 57668}));
  EXPECT_EQ(LastErrorCode(Run("HELP ME")), 21051);
  EXPECT_EQ(LastErrorCode(Run("? 1 2")), 21051);
}

TEST_F(OtherCommandTest, BatchWaits) {
  struct Case {
    const char* line;
    Log log;
    std::string printed;
  };
  // DELAY counts in steps of 100, so 5 becomes 500, and has a default of 1000. PAUSE and WAIT
  // count in steps of 1000. PAUSE 0 passes on a time of zero, which differs from PAUSE with no
  // time at all. A first word that is no number begins the message, as in PAUSE now.
  const Case cases[] = {
      {"DELAY", {"wait 0 1000"}, ""},
      {"DELAY 5", {"wait 0 500"}, ""},
      {"PAUSE", {"key"}, ""},
      {"PAUSE 0", {"key 0"}, ""},
      {"PAUSE 3 press any key", {"key 3000"}, "press any key \n"},
      {"PAUSE now", {"key"}, "now \n"},
      {"WAIT", {"wait 3 0"}, ""},
      {"WAIT TRACE", {"wait 4 0"}, ""},
      {"WAIT 2", {"wait 5 2000"}, ""},
  };
  for (const Case& c : cases) {
    // The whole log is compared, so entries from the case before must go first.
    batch_control.log.clear();
    EXPECT_EQ(Run(c.line), c.printed) << c.line;
    EXPECT_EQ(batch_control.log, c.log) << c.line;
  }
}

TEST_F(OtherCommandTest, RejectedForms) {
  struct Case {
    const char* line;
    int code;
    const char* token;
  };
  const Case cases[] = {
      {"DELAY 5 6", 21051, "6"}, {"WAIT X", 21051, "X"},    {"Q X", 21051, "X"},
      {"QQ 1", 21051, "1"},      {"LO X", 21051, "X"},      {"COMPARE 1", 21052, ""},
      {"LEAVEIF 1 2 3", 21051, "3"},
  };
  for (const Case& c : cases) {
    std::string text = Run(c.line);
    EXPECT_EQ(LastErrorCode(text), c.code) << c.line << "\n" << text;
    if (*c.token != 0) {
      EXPECT_NE(text.find(std::string("Paramater : ") + c.token), std::string::npos) << text;
    }
  }
  // Q and QQ with a stray parameter are among the cases, and neither may close the window before
  // the line is refused.
  EXPECT_TRUE(closed.empty());
}

TEST_F(OtherCommandTest, ExitWords) {
  Run("Q");
  Run("QQ");
  // The flag is the quiet argument of the close hook: false for Q, true for QQ.
  EXPECT_EQ(closed, (std::vector<bool>{false, true}));
}

TEST_F(OtherCommandTest, CompareAndLeaveIf) {
  EXPECT_EQ(Run("COMPARE 1 1"), "");
  EXPECT_TRUE(batch_control.log.empty());
  EXPECT_EQ(Run("COMPARE 1 2"), "* === Different 0001 <> 0002\n");
  // A difference does more than print: by default it ends every level of nested batch files.
  EXPECT_EQ(batch_control.log, (Log{"popall"}));
  // NOSTOP takes away only the effect on the batch. The setting lasts until COMPARE STOP, so it
  // holds for later lines too.
  Run("COMPARE NOSTOP");
  batch_control.log.clear();
  Run("COMPARE 1 2");
  EXPECT_TRUE(batch_control.log.empty());
  Run("COMPARE STOP");
  EXPECT_EQ(other->m_bCompareStop, 1);
  Run("LEAVEIF 5 6");
  Run("LEAVEIF 5 5");
  // Only the equal pair leaves, and it leaves one level, where a failed COMPARE ends them all.
  EXPECT_EQ(batch_control.log, (Log{"pop"}));
}

TEST_F(OtherCommandTest, CancelOnlyInsideBatchFiles) {
  Run("CANCEL");
  EXPECT_EQ(batch_control.log, (Log{"popall"}));
  batch_control.running = false;
  // Not taken, and the executor's own CANCEL keeps it from being an error.
  EXPECT_EQ(LastErrorCode(Run("CANCEL")), 0);
}

TEST_F(OtherCommandTest, CallAndEx) {
  const std::string file = temp.Write("steps.cmd", "DB 0\n");
  // Cuts off the four characters of ".cmd". The log below shows the full name again, so CALL adds
  // the extension itself.
  const std::string stem = file.substr(0, file.size() - 4);
  Run("CALL " + stem + " a b");
  // EX without a name asks the user for a file; this queues the answer.
  ui.file_answers.push_back(file);
  Run("EX");
  Run("EX " + file + " c");
  // CALL pushes with 1 and EX with 0. Arguments are passed on after the file name.
  EXPECT_EQ(batch_control.log,
            (Log{"push 1 " + file + " a b", "push 0 " + file, "push 0 " + file + " c"}));
}

// The batch stack ends every level of a nesting too deep; the CALL itself
// was well formed and is taken without a word.
TEST_F(OtherCommandTest, ACallPastTheDeepestNestingSaysNothing) {
  const std::string file = temp.Write("self.cmd", "CALL self\n");
  // Makes the recorder behave as a stack that is already full. The push is still logged, which
  // shows that CALL did try it.
  batch_control.full = true;
  const std::string out = Run("CALL " + file);
  EXPECT_EQ(LastErrorCode(out), 0) << out;
  EXPECT_EQ(batch_control.log, Log{"push 1 " + file});
}

TEST_F(OtherCommandTest, LogFileStartsEmptyUnlessAppended) {
  const std::string log = temp.Write("run.log", "old\n");
  Run("LI " + log);
  EXPECT_EQ(TheConsole().m_strLogFile, log);
  // The old text goes as soon as the log is opened, before any command has printed to it.
  EXPECT_EQ(temp.Read("run.log"), "");
  Run("LO");
  EXPECT_EQ(TheConsole().m_strLogFile, "");
  temp.Write("run.log", "old\n");
  Run("LI " + log + " APPEND");
  EXPECT_EQ(TheConsole().m_strLogFile, log);
  // Only the start is compared, since appending may put more text after it.
  EXPECT_EQ(temp.Read("run.log").substr(0, 4), "old\n");
  // Ends logging on the console, so that output after this test does not go to its file.
  TheConsole().m_strLogFile.clear();
}

TEST_F(OtherCommandTest, ALogThatCannotBeWrittenIsReported) {
  // A folder that is not there: refused at once, no log is kept.
  const std::string missing = temp.File("none/x.log");
  std::string out = Run("LI " + missing);
  EXPECT_EQ(LastErrorCode(out), 21054);
  EXPECT_NE(out.find(missing), std::string::npos) << out;
  EXPECT_EQ(TheConsole().m_strLogFile, "");

  // A full disk: the first text that does not fit stops the log with a report.
  const std::string full = temp.File("full.log");
  // On Linux /dev/full can be opened, but every write to it fails for lack of space. So LI
  // succeeds and the error comes with the first output, here from the ? line.
  ASSERT_EQ(::symlink("/dev/full", full.c_str()), 0);
  EXPECT_EQ(LastErrorCode(Run("LI " + full)), 0);
  out = Run("? 10");
  EXPECT_EQ(LastErrorCode(out), 21054);
  EXPECT_NE(out.find(full), std::string::npos) << out;
  EXPECT_EQ(TheConsole().m_strLogFile, "");
}

// A control byte separates tokens: a file name with one in it is two words,
// which the words that take one file name as the last token refuse.
TEST_F(OtherCommandTest, FileNamesWithAControlByteAreRefused) {
  temp.Write("keep.zds", "");
  temp.Write("keep.cmd", "");
  // A hex escape runs on for as long as hex digits follow. The m after each one ends it; a name
  // starting with a to f would be swallowed into the byte.
  for (const char* line : {"RELOAD %s\x01me.zds", "LI %s\x01me.log", "LI %s\x1Bme"}) {
    char text[512];
    std::snprintf(text, sizeof text, line, temp.File("keep").c_str());
    const std::string out = Run(text);
    EXPECT_EQ(LastErrorCode(out), 21051) << line << ": " << out;
    EXPECT_EQ(TheConsole().m_strLogFile, "") << line;
  }
  EXPECT_EQ(temp.Read("keep.zds"), "");  // not written over with a shorter name
  // The second word is not taken as a file name either.
  EXPECT_FALSE(std::ifstream(temp.File("me.zds")).good());
  EXPECT_TRUE(batch_control.log.empty());
}

TEST_F(OtherCommandTest, SaveAndReloadTheStatus) {
  Log order;
  context.save_views = [&](CProfile& p) {
    order.push_back("views");
    p.SetProfileString("ViewState", "code");
  };
  context.save_layout = [&](CProfile&) { order.push_back("layout"); };
  context.save_program_data = [&](CProfile&) { order.push_back("program"); };
  context.close_all_windows = [&] { order.push_back("close"); };
  context.load_program_data = [&](CProfile&) { order.push_back("load program"); };
  // Reads back what save_views stored. "restore code" in the log therefore shows that the value
  // went through the file and reached the layout hook.
  context.restore_layout = [&](CProfile& p) {
    std::string view;
    p.GetProfileString("ViewState", view);
    order.push_back("restore " + view);
  };
  ::DtIodReg reg{};
  reg.dwPC = 0x8222;
  reg.awR[3] = 0x3333;
  io->DtIodReg(&reg, CIo::kOpSet);
  const std::string path = temp.File("state.zds");
  EXPECT_EQ(Run("SAVE " + path), "");

  // Different values go in before the reload, so a reload that left the registers alone would fail
  // the checks below.
  reg.dwPC = 0x9000;
  reg.awR[3] = 0;
  io->DtIodReg(&reg, CIo::kOpSet);
  EXPECT_EQ(Run("RELOAD " + path), "");
  ::DtIodReg back{};
  io->DtIodReg(&back, CIo::kOpGet);
  EXPECT_EQ(back.dwPC, 0x8222u);
  EXPECT_EQ(back.awR[3], 0x3333);
  // The order matters: windows are closed before the program data is loaded, and the layout is
  // restored last, when the program is there.
  EXPECT_EQ(order, (Log{"views", "layout", "program", "close", "load program", "restore code"}));
}

TEST_F(OtherCommandTest, StatusFileErrorsNameTheFile) {
  context.save_views = [](CProfile& p) { p.SetProfileString("Kept", "yes"); };
  const std::string good = temp.File("good.zds");
  Run("SAVE " + good);
  // Makes the good file the current profile. The bad file after it must be refused without
  // disturbing what was loaded, which the Kept entry proves.
  Run("RELOAD " + good);
  const std::string bad = temp.Write("bad.zds", "this is not a status file");
  std::string text = Run("RELOAD " + bad);
  EXPECT_EQ(LastErrorCode(text), 21053) << text;
  EXPECT_NE(text.find(bad), std::string::npos);
  std::string kept;
  EXPECT_GE(profile.profile.GetProfileString("Kept", kept), 0);
  EXPECT_EQ(kept, "yes");

  const std::string nowhere = temp.File("no/such/state.zds");
  text = Run("SAVE " + nowhere);
  // A file that cannot be written gives 21054, one that cannot be read as a status file 21053.
  EXPECT_EQ(LastErrorCode(text), 21054) << text;
  EXPECT_NE(text.find(nowhere), std::string::npos);
}

}  // namespace
