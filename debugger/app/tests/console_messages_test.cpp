// What the console tells its user, run as a user runs it: a clean start,
// the errors a wrong parameter gets, notices that are no errors, and the
// checks and exceptions whose outcome a script's exit code carries.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "debugger/app/tests/console_session.h"
#include "formats/elf32_reader.h"
#include "platform/file.h"

namespace {

using console_session::RunResult;
using console_session::Session;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A piped script, what its output must and must not hold, and its exit code.
struct ScriptCase {
  std::string name;
  std::string input;
  std::vector<std::string> shown;
  std::vector<std::string> not_shown;
  int exit_code;
};

void RunCases(const std::vector<ScriptCase>& cases) {
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    const RunResult run = session.Run("", c.input);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
    for (const std::string& text : c.shown) {
      EXPECT_NE(run.output.find(text), std::string::npos) << text << " in:\n" << run.output;
    }
    for (const std::string& text : c.not_shown) {
      EXPECT_EQ(run.output.find(text), std::string::npos) << text << " in:\n" << run.output;
    }
  }
}

// A parameter that was given and is wrong is reported as that parameter,
// not as one that is missing; the line after it is not run.
TEST(ConsoleMessages, AWrongParameterIsNamed) {
  const std::string invalid = "This paramater is invalid.";
  const std::string missing = "Required parameter has not been specified.";
  std::vector<ScriptCase> cases;
  for (const auto& [line, token] : std::vector<std::pair<std::string, std::string>>{
           {"U 0", "0"},
           {"U FFFF0", "FFFF0"},
           {"WINDOW CLOSE NOSUCH", "NOSUCH"},
           {"WINDOW NEW NOSUCH", "NOSUCH"},
           {"KD F11 X Y", "F11"},
           {"KD F0 X Y", "F0"},
       }) {
    ScriptCase c{line, "LOAD counter.elf\n" + line + "\nR R3=77\nR R3\n", {invalid}, {missing, "R3=0077"}, 2};
    if (!token.empty()) c.shown.push_back(token);
    cases.push_back(c);
  }
  RunCases(cases);
}

// Numbers wider than 32 bits are refused, not cut.
TEST(ConsoleMessages, NumbersWiderThan32BitsAreRefused) {
  RunCases({
      {"value", "? 123456789ABCDEF0123\n", {"This paramater is invalid."}, {"(CDEF0123)h"}, 2},
      // Cut, this range would be 0 to 10h.
      {"dump range", "D 100000000 100000010\n", {"This paramater is invalid."}, {"* 00000000 "}, 2},
      {"decimal", "? 4294967296T\n", {"This paramater is invalid."}, {"* Result"}, 2},
      {"widest number", "? FFFFFFFF\n", {"* Result : (FFFFFFFF)h"}, {"ERROR"}, 0},
  });
}

// A failed COMPARE is a failed run; with its stop switch set it ends the
// script as it ends batch files.
TEST(ConsoleMessages, AFailedCompareFailsTheRun) {
  const std::string differs = "* === Different 0001 <> 0002\n";
  RunCases({
      {"stop", "COMPARE 1 2\nR R3=77\nR R3\n", {differs}, {"* R3=0077"}, 2},
      {"no stop", "COMPARE NOSTOP\nCOMPARE 1 2\nR R3=77\nR R3\n", {differs, "* R3=0077"}, {}, 2},
      {"equal", "COMPARE 2 2\nR R3=77\nR R3\n", {"* R3=0077"}, {"Different"}, 0},
  });
}

// The commands whose answer was missing or wrong: VARVAL of an enumeration
// value no enumerator names, HELP ABOUT, a SAVEROM after an edit of the
// ROM's last bytes, and the window words of a batch file written for QorQnt.
TEST(ConsoleMessages, CommandsAnswerWhatTheyDid) {
  RunCases({
      {"varval", "LOAD counter.elf\nE .state FF FF\nVARVAL state\n", {"state = unknown(-1)\n"}, {}, 0},
      {"about", "HELP ABOUT\n", {"HELP ABOUT\n  QorQnt  Debugger for the Qentra core (TQ71 series)\n  Version 2.02\n"}, {}, 0},
      {"windows",
       "LOAD counter.elf\nWINDOW NEW CODE\nWINDOW NEW RAM\nWINDOW REGISTER\nWINDOW CLOSE CODE:1\n"
       "WINDOW CLOSE\nR R3=77\nR R3\n",
       {"* R3=0077"}, {"ERROR", "no windows"}, 0},
      {"window kind", "WINDOW NOSUCH\nR R3=77\n", {"This paramater is invalid.", "NOSUCH"}, {"R R3=77"}, 2},
  });
}

TEST(ConsoleMessages, SaveRomTakesTheEditedRom) {
  Session session;
  const RunResult run = session.Run("", "LOAD counter.elf\nE FF10 12 34\nSAVEROM rom.hex\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::string hex;
  ASSERT_TRUE(platform::ReadWholeFile(session.folder.File("rom.hex"), hex)) << run.output;
  EXPECT_NE(hex.find(":10FF10001234"), std::string::npos) << "rom.hex holds:\n" << hex.substr(0, 400);
}

// A start without a chip description uses the built-in chip and reports no
// error of its own making; the script's first line runs.
TEST(ConsoleMessages, AStartWithoutAChipDescriptionIsClean) {
  Session session;
  session.write_zld = false;
  const RunResult run = session.Run("", "CPU\nR R3=77\nR R3\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("* Current CPU is TQ710000\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("* R3=0077"), std::string::npos) << run.output;
}

// Option O's notice that the program's chip is not listed is an information
// box with its two lines, no error: the script goes on and succeeds.
TEST(ConsoleMessages, AnInformationBoxIsNoError) {
  Session session;
  ASSERT_TRUE(platform::ReadWholeFile(QENTRA_SAMPLE_ZLD, session.zld_text));
  const size_t list = session.zld_text.find("C:TQ71F000/TQ71F001/");
  ASSERT_NE(list, std::string::npos);
  session.zld_text.replace(list, 20, "C:TQ71F001/");
  session.arguments = {"-O"};
  const RunResult run = session.Run("", "LOAD counter.elf\nR R3=77\nR R3\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Option not found.\nUse current CPU-type.\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("* R3=0077"), std::string::npos) << run.output;
}

// Exception stops name what happened; with THROUGHIOERROR a piped script
// goes on after them, as a batch file does.
TEST(ConsoleMessages, ExceptionStopsAreNamedAndThroughIoErrorGoesOn) {
  // Two word reads through R1 = 0101h.
  const std::string run = "LOAD counter.elf\nE 8000 10 71 10 71\nR R1=101\nR PC=8000\n";
  const std::string odd = "Code:21552\n\nThe program stopped: it accessed a word at an odd address.\n";
  RunCases({
      {"through", run + "THROUGHIOERROR\nHBP ODDADDRESS BREAK\nG 8000 8004\nWAIT\nR R3=77\nR R3\n",
       {odd, "* R3=0077"}, {}, 2},
      {"ends", run + "HBP ODDADDRESS BREAK\nG 8000 8004\nWAIT\nR R3=77\nR R3\n", {odd}, {"* R3=0077"}, 2},
  });
}

// A DRIVER value that names no device is said to select the simulator.
TEST(ConsoleMessages, ADriverWithoutADeviceIsSaid) {
  Session session;
  session.ini_extra = "DRIVER=/opt/none/QntIfUS2.so\r\n";
  const RunResult run = session.Run("", "R R3=77\nR R3\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("DRIVER=/opt/none/QntIfUS2.so names no adapter"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("the simulator is used\n"), std::string::npos) << run.output;
}

// Debug information that is there but cannot be read is said in one line;
// the program loads without it.
TEST(ConsoleMessages, DamagedDebugInformationIsSaid) {
  Session session;
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(QENTRA_COUNTER_ELF, bytes));
  std::vector<uint8_t> image(bytes.begin(), bytes.end());
  formats::Elf32Reader elf;
  ASSERT_TRUE(elf.Parse(image));
  const formats::Elf32Section* info = elf.FindSection(".debug_info");
  ASSERT_NE(info, nullptr);
  std::fill_n(bytes.begin() + info->header.offset, info->header.size, '\xFF');
  session.folder.Write("damaged.elf", bytes);
  const RunResult run = session.Run("", "LOAD damaged.elf\nLOAD counter.elf\nR R3=77\nR R3\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(Count(run.output, "debug information is damaged"), 1u) << run.output;
  EXPECT_NE(run.output.find("* R3=0077"), std::string::npos) << run.output;
}

// On the simulator a mask-ROM chip is one made with the program loaded into
// it: no difference is reported (at start-up or at a load), the program is
// in its ROM and runs from there. A real chip's ROM is only compared (the
// target's own tests hold that, and that a difference is said once).
TEST(ConsoleMessages, TheSimulatorsMaskRomHoldsTheLoadedProgram) {
  std::string zld;
  ASSERT_TRUE(platform::ReadWholeFile(QENTRA_SAMPLE_ZLD, zld));
  const size_t flash = zld.find("\nJ:1");
  ASSERT_NE(flash, std::string::npos);
  zld[flash + 3] = '0';
  struct Chip {
    std::string name;
    bool own_description;
  };
  for (const Chip& chip : {Chip{"chip record without flash", true}, Chip{"built-in chip, -O", false}}) {
    SCOPED_TRACE(chip.name);
    Session session;
    if (chip.own_description) {
      session.zld_text = zld;
    } else {
      session.write_zld = false;
      session.arguments = {"-O"};
    }
    const RunResult run = session.Run(
        "", "LOAD counter.elf\nD 8000 8003\nR R1=77\nR PC=8000\nT 2\nR R1\n");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find("Code:21555"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("* 00008000 00 27 06 23"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("* R1=0006"), std::string::npos) << run.output;
  }
}

// The console on a terminal of its own: what it printed once `marker`
// showed (or 60 s passed) after the lines were typed one by one, each once
// the text before it had shown.
struct TerminalLine {
  std::string typed;
  std::string then_shown;
};

std::string RunOnTerminal(Session& session, const std::vector<TerminalLine>& lines,
                          const std::vector<std::string>& extraEnv) {
  const platform::ProcessOptions options = session.Prepare("", extraEnv);
  std::vector<std::string> env = *options.env;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {};
  }
  if (pid == 0) {
    if (::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv, envp;
    for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  std::string output;
  auto readUntil = [&](const std::string& marker) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (output.find(marker) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd fd{master, POLLIN, 0};
      if (::poll(&fd, 1, 1000) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) return false;
      output.append(buffer, static_cast<size_t>(n));
    }
    return output.find(marker) != std::string::npos;
  };
  bool ok = readUntil("Version");
  for (const TerminalLine& line : lines) {
    if (!ok) break;
    const std::string text = line.typed + "\n";
    if (::write(master, text.data(), text.size()) != static_cast<ssize_t>(text.size())) break;
    ok = readUntil(line.then_shown);
  }
  if (!ok) ADD_FAILURE() << "the terminal did not show what was waited for:\n" << output;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(master);
  return output;
}

// Typed at a terminal no batch file runs: nothing takes CANCELBATCH, and the
// executor reports it as it does every line it matched whole but nobody
// took; CANCEL is the target's and says nothing.
TEST(ConsoleMessages, CancelBatchTypedWithNoBatchFileIsNotTaken) {
  Session session;
  const std::string output = RunOnTerminal(session, {{"CANCELBATCH", "  Command : CANCELBATCH"},
                                                     {"CANCEL", ""},
                                                     {"R R3=77", ""},
                                                     {"R R3", "* R3=0077"}},
                                           {});
  EXPECT_NE(output.find("Code:21052"), std::string::npos) << output;
  EXPECT_NE(output.find("Required parameter has not been specified."), std::string::npos) << output;
  EXPECT_EQ(output.find("<< ERROR >>"), output.rfind("<< ERROR >>")) << output;
}

// On a terminal, "!" alone runs the command shell there until it ends; the
// console reads its next line only then. CANCEL with no batch file running
// is nothing wrong.
TEST(ConsoleMessages, TheShellHasTheTerminalUntilItEnds) {
  Session session;
  const std::string output = RunOnTerminal(
      session,
      {{"!", "shell-ready> "},
       {"echo SHELL$((40+2))", "SHELL42"},
       {"exit", ""},
       {"CANCEL", ""},
       {"R R3=77", ""},
       {"R R3", "* R3=0077"}},
      {"SHELL=/bin/sh", "PS1=shell-ready> "});
  EXPECT_NE(output.find("SHELL42"), std::string::npos) << output;
  EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
  EXPECT_EQ(output.find("<<"), std::string::npos) << output;
}

}  // namespace
