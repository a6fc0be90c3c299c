// The console front end as a user runs it: the real program, the sample's
// chip description and the counter program, settings in a folder of the
// test's own, commands from a batch file and from standard input.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "debugger/session/frame/pf_keys.h"
#include "debugger/core/settings/profile.h"
#include "formats/chip_info.h"
#include "formats/elf32_writer.h"
#include "platform/file.h"
#include "platform/process.h"
#include "testing/temp_folder.h"
#include "testing/test_user.h"
#include "debugger/app/tests/console_session.h"

namespace {

using console_session::RunResult;
using console_session::Session;

TEST(Console, RunsTheSampleSessionOnTheSimulator) {
  // The main job's batch file as it is delivered.
  Session session;
  std::string batch;
  ASSERT_TRUE(platform::ReadWholeFile(std::string(QENTRA_SAMPLE_DIR) + "/counter.cmd", batch));
  const RunResult run = session.Run(batch, "");
  EXPECT_EQ(run.exit_code, 0);
  for (const char* line : {
           "* 008004: 0116 0080   CALLF   add_step(0008016h)\n",  // U with symbols
           "* 01: [00800A] Enable \n",                            // SBP LIST
           "* [Break]\n* 00800A: 2200 DFF6   BNZ     R1,#000h,0008004h\n",
           "* [Trace: 0001]\n* 008004: 0116 0080   CALLF   add_step(0008016h)\n",
           "* [Step: 0001]\n* 008008: 3051        DEC     R1,#1h\n",
           "* 00000100 06 00 \n",  // the stored sum
       }) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "in:\n" << run.output;
  }
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  std::string trace;
  ASSERT_TRUE(platform::ReadWholeFile(session.folder.File("counter.trc"), trace));
  EXPECT_EQ(trace.rfind("B PC      Code       OPC    (20 Traces/PC=008016)\r\n", 0), 0u) << trace;
}

// Piped input is a script: the delivered session shows the same results in
// the same order whether its lines come from the batch file or from a pipe
// (its G and WAIT lines hold the next line back in both). When the break
// report comes against the echo of WAIT is the target's timing, so the
// texts are compared by what follows what.
TEST(Console, PipedLinesRunAsTheBatchFileDoes) {
  std::string batch;
  ASSERT_TRUE(platform::ReadWholeFile(std::string(QENTRA_SAMPLE_DIR) + "/counter.cmd", batch));
  const std::vector<std::string> inOrder = {
      "* 008004: 0116 0080   CALLF   add_step(0008016h)\n",
      "* 01: [00800A] Enable \n",
      "G\n",
      "* [Break]\n* 00800A: 2200 DFF6   BNZ     R1,#000h,0008004h\n",
      "R\n* PC=00800A ",  // read once the target has stopped
      "* [Trace: 0001]\n* 008004: 0116 0080   CALLF   add_step(0008016h)\n",
      "* [Step: 0001]\n* 008008: 3051        DEC     R1,#1h\n",
      "TRACE SAVE counter.trc\n",
      "* 00000100 06 00 \n",
  };
  Session fromBatch, fromPipe;
  for (const RunResult& run : {fromBatch.Run(batch, ""), fromPipe.Run("", batch)}) {
    EXPECT_EQ(run.exit_code, 0);
    size_t at = 0;
    for (const std::string& text : inOrder) {
      at = run.output.find(text, at);
      ASSERT_NE(at, std::string::npos) << text << "in:\n" << run.output;
      at += text.size();
    }
  }
}

// The end of input waits for the target: the break of the last G is
// reported before the session ends.
TEST(Console, EndOfInputWaitsForTheTargetToStop) {
  Session session;
  const RunResult run = session.Run("", "LOAD counter.elf\nG\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("* [Break]\n"), std::string::npos) << run.output;
}

// A wait for a key that can no longer come ends with the input, whether the
// PAUSE came through the pipe or from the initial batch file.
TEST(Console, EndOfInputEndsAWaitForAKey) {
  const struct {
    const char* batch;
    const char* input;
  } cases[] = {
      {"", "PAUSE\nR R3=7\nR R3\n"},
      {"PAUSE\nR R3=7\nR R3\n", ""},
  };
  for (const auto& c : cases) {
    Session session;
    const RunResult run = session.Run(c.batch, c.input);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("* R3=0007\n"), std::string::npos) << run.output;
  }
}

// Ctrl+C and a line holding only Esc stop a command that would run for
// hours, and a batch file that runs itself without end; the lines after
// the key still run.
TEST(Console, TheAbortKeyStopsLongCommandsAndEndlessBatchFiles) {
  const struct {
    const char* what;
    const char* line;
    const char* running;  // output that shows the command is under way
    bool saysAborted;
  } commands[] = {
      {"a dump of the whole address space", "D 0 FFFFFFFF\n", "* 00000100 ", true},
      {"a search of the whole address space", "S 0 FFFFFFFF 12 34\n", "S 0 FFFFFFFF 12 34\n", true},
      {"a batch file that runs itself", "EX loop.cmd\n", "EX loop.cmd\nR R4=1\nEX loop.cmd\n",
       false},
  };
  for (const bool interrupt : {false, true}) {
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(c.what) + (interrupt ? ", Ctrl+C" : ", Esc line"));
      Session session;
      session.folder.Write("loop.cmd", "R R4=1\nEX loop.cmd\n");
      ASSERT_TRUE(session.Start(""));
      session.Type(c.line);
      ASSERT_TRUE(session.ReadUntil(c.running));
      if (interrupt) {
        ASSERT_EQ(::kill(session.process.Pid(), SIGINT), 0);
      } else {
        session.Type(" \x1b \n");
      }
      session.Type("R R3=5\nR R3\n");
      const RunResult run = session.Finish();
      const size_t tail = run.output.size() > 2000 ? run.output.size() - 2000 : 0;
      // A command the key stopped did not do its work: the run says so.
      EXPECT_EQ(run.exit_code, c.saysAborted ? 2 : 0) << run.output.substr(tail);
      EXPECT_NE(run.output.find("* R3=0005\n"), std::string::npos);
      if (c.saysAborted) {
        EXPECT_NE(run.output.find("\n\n* Command Aborted\n"), std::string::npos);
      }
    }
  }
}

// Without ENV_PATH the settings go to the user's configuration folder,
// never beside the program.
TEST(Console, WithoutEnvPathTheSettingsGoToTheConfigurationFolder) {
  Session session;
  session.write_env_path = false;
  session.make_settings_folder = false;
  const RunResult run = session.Run("", "LOAD counter.elf\nSBP 800A\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(std::filesystem::is_regular_file(session.config + "/qentra/QorQnt/QorQnt.ZPF"))
      << run.output;
}

TEST(Console, TakesTypedLinesAndEndsWithTheInput) {
  Session session;
  const RunResult run = session.Run("", "LOAD counter.elf\nR R3=1234\nR R3\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("* R3=1234\n"), std::string::npos) << run.output;
}

TEST(Console, AFailingBatchLineIsReportedAndTheRestSkipped) {
  Session session;
  const RunResult run = session.Run("R FOO=1\nR R3=1\n", "");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.output.find("FOO=1"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("R R3=1"), std::string::npos) << run.output;
}

// A script from a pipe ends at its first error as the same lines in a batch
// file do: nothing after it runs, a SAVE at its end among them.
TEST(Console, PipedInputEndsAtTheFirstError) {
  const std::string script = "R R3=7\nR FOO=1\nR R3=1\nSAVE late.zds\n";
  Session fromBatch, fromPipe;
  for (Session* s : {&fromBatch, &fromPipe}) {
    const RunResult run = s == &fromBatch ? s->Run(script, "") : s->Run("", script);
    SCOPED_TRACE(s == &fromBatch ? "batch file" : "pipe");
    EXPECT_EQ(run.exit_code, 2) << run.output;
    EXPECT_NE(run.output.find("FOO=1"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("R R3=1"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(s->folder.File("late.zds")));
  }
}

// An error at start-up, before the first piped line, is the start-up's: it
// is reported and the input still runs, up to its own first error.
TEST(Console, AStartUpErrorDoesNotEndThePipedInput) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string batch;  // the initial batch file's lines, none when empty
    std::string ini;    // further INI lines
    const char* reported;
  } cases[] = {
      {"-B names a missing file", {"-Bnosuch.cmd"}, "", "", "nosuch.cmd\n  Cause : no such file"},
      {"INITIAL_BATCH names a missing file", {}, "", "INITIAL_BATCH=nosuch.cmd\r\n",
       "nosuch.cmd\n  Cause : no such file"},
      {"a line of the initial batch file fails", {}, "R FOO=1\nR R3=2\n", "", "FOO=1"},
      {"the program named is no program", {"notelf.elf"}, "", "", "notelf.elf"},
  };
  const std::string input = "R R3=7\nR R3\nR FOO=5\nR R3=1\nR R3\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session session;
    session.folder.Write("notelf.elf", "not a program\n");
    session.arguments = c.arguments;
    session.ini_extra = c.ini;
    const RunResult run = session.Run(c.batch, input);
    EXPECT_EQ(run.exit_code, 2) << run.output;
    EXPECT_NE(run.output.find(c.reported), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("* R3=0007\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("FOO=5"), std::string::npos) << run.output;
    for (const char* skipped : {"R R3=2", "R R3=1"})
      EXPECT_EQ(run.output.find(skipped), std::string::npos) << skipped << " in:\n" << run.output;
  }
}

TEST(Console, ExitCodeSaysWhetherEverythingWorked) {
  const std::string deep = "? " + std::string(50000, '(') + "1\n";
  const struct {
    const char* what;
    std::string batch;
    std::string input;
    int code;
    const char* shown;  // in the output, when not null
  } cases[] = {
      {"all fine", "", "R R3=1\n", 0, nullptr},
      {"a typed line fails", "", "R FOO=1\nR R3=1\n", 2, "FOO=1"},
      {"deep nesting", "", deep, 2, "Code:21051"},
      {"deep signs", "", "D " + std::string(50000, '-') + "1\n", 2, "Code:21051"},
      {"a batch file that calls itself", "CALL run.cmd\n", "", 0, nullptr},
      {"a missing file", "", "LOAD nosuch.elf\n", 2, "nosuch.elf\n  Cause : no such file"},
      {"DEL in a file name", "", "LOAD count\x7F" "er.elf\n", 2, "Code:21051"},
  };
  for (const auto& c : cases) {
    Session session;
    const RunResult run = session.Run(c.batch, c.input);
    EXPECT_EQ(run.exit_code, c.code) << c.what << ":\n" << run.output.substr(0, 2000);
    if (c.shown != nullptr) {
      EXPECT_NE(run.output.find(c.shown), std::string::npos) << c.what << ":\n" << run.output;
    }
  }
}

// A command line is at most 65535 characters long, from a pipe as from a
// batch file: a longer one is not run, said once with its start, and the
// script ends there as at any line that fails; the line is never echoed or
// held whole. A line of the longest length runs.
TEST(Console, ALineLongerThanACommandLineIsRefusedAndEndsTheScript) {
  const std::string longest = "? 7+7" + std::string(65535 - 5, ' ');
  const std::string too_long = "D " + std::string(100000, '1');
  const std::string said = "Line not run: \"D 11111111111111111111111111111111111111...\" is longer "
                           "than 65535 characters.";
  const struct {
    const char* what;
    std::string batch;
    std::string input;
    int code;
    const char* shown;
  } cases[] = {
      {"the longest line, piped", "", "R R3=1\n" + longest + "\nR R3\n", 0, "(000E)h"},
      {"the longest line in a batch file", "R R3=1\n" + longest + "\r\nR R3\n", "", 0, "(000E)h"},
      {"a longer line, piped", "", "R R3=1\n" + too_long + "\nR R3=2\nR R3\n", 2, said.c_str()},
      {"a longer line in a batch file", "R R3=1\n" + too_long + "\nR R3=2\nR R3\n", "", 2,
       said.c_str()},
      {"a longer last line without its end, piped", "", "R R3=1\n" + too_long, 2, said.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session session;
    const RunResult run = session.Run(c.batch, c.input);
    EXPECT_EQ(run.exit_code, c.code) << run.output.substr(0, 2000);
    EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output.substr(0, 2000);
    if (c.code == 0) {
      EXPECT_NE(run.output.find("* R3=0001"), std::string::npos) << run.output.substr(0, 2000);
      continue;
    }
    EXPECT_EQ(run.output.find("R3=0002"), std::string::npos) << run.output.substr(0, 2000);
    EXPECT_LT(run.output.size(), 20000u) << run.output.substr(0, 2000);
  }
}

// An error report shows at most 4095 characters of the parameter: the
// rest of a long one is cut and marked.
TEST(Console, AnErrorReportShowsTheStartOfALongParameter) {
  Session session;
  const RunResult run = session.Run("", "D " + std::string(60000, '1') + "\n");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.output.find("Code:21051"), std::string::npos) << run.output.substr(0, 2000);
  EXPECT_NE(run.output.find("  Paramater : " + std::string(4095, '1') + "...\n"), std::string::npos)
      << run.output.substr(0, 2000);
  // Only the echo of the line holds the parameter whole.
  const std::string whole(60000, '1');
  EXPECT_NE(run.output.find(whole), std::string::npos);
  EXPECT_EQ(run.output.find(whole), run.output.rfind(whole));
}

// A batch file that calls itself runs as deep as the nesting goes; the CALL
// past the deepest level ends every level, no level goes on after its CALL,
// and nothing is reported: the typed lines run after it.
TEST(Console, NestingPastTheDeepestLevelEndsEveryLevelSilently) {
  Session session;
  const RunResult run = session.Run("CALL run.cmd\nR R4=5\n", "R R3=77\nR R3\nR R4\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("<<"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Code:"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("* R3=0077"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("* R4=0005"), std::string::npos) << run.output;
  size_t calls = 0;
  for (size_t at = run.output.find("CALL run.cmd"); at != std::string::npos;
       at = run.output.find("CALL run.cmd", at + 1))
    ++calls;
  EXPECT_EQ(calls, 21u) << run.output;
}

// CANCELBATCH and CANCEL end the running batch files (a piped line runs as
// one); nothing is reported.
TEST(Console, CancelBatchEndsTheRunningBatchFiles) {
  const struct {
    const char* what;
    const char* batch;
    const char* input;
    int code;
    const char* shown;
    const char* not_shown;
  } cases[] = {
      {"in a batch file", "R R3=5\nCANCELBATCH\nR R3=6\n", "R R3\n", 0, "* R3=0005", "<<"},
      {"CANCEL piped", "", "CANCEL\nR R3=1\nR R3\n", 0, "* R3=0001", "<<"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session session;
    const RunResult run = session.Run(c.batch, c.input);
    EXPECT_EQ(run.exit_code, c.code) << run.output;
    EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(c.not_shown), std::string::npos) << run.output;
  }
}

// A program of one segment of `size` bytes of 0xAB at `address`, with the
// chip block naming the sample's chip.
std::string OneSegmentProgram(uint32_t address, uint32_t size) {
  formats::Elf32Writer w(formats::ET_EXEC);
  formats::ChipInfoBlock block;
  std::copy_n("TQ71F000", 8, block.bytes + formats::kChipName);
  const uint32_t code = w.AddSection(".text", formats::SHT_PROGBITS, formats::SHF_ALLOC, address,
                                     std::string(size, '\xAB'));
  const uint32_t chip = w.AddSection(formats::kChipInfoSection, formats::SHT_PROGBITS,
                                     formats::SHF_ALLOC, formats::kChipInfoAddress,
                                     std::string(block.bytes, block.bytes + sizeof block.bytes));
  formats::Elf32ProgramHeader ph;
  ph.type = formats::PT_LOAD;
  ph.paddr = ph.vaddr = address;
  ph.filesz = ph.memsz = size;
  w.AddSegment(ph, code);
  ph.paddr = ph.vaddr = formats::kChipInfoAddress;
  ph.filesz = ph.memsz = formats::kChipInfoSize;
  w.AddSegment(ph, chip);
  return w.Write();
}

// A program whose segments the chip's memory does not hold is refused before
// anything of it is loaded: the program loaded before stays, with its
// symbols, and the target's memory is as it was. The report names the
// segment.
TEST(Console, AProgramThatDoesNotFitTheChipIsRefused) {
  const struct {
    const char* what;
    uint32_t address, size;
    bool option_o;
    const char* cause;  // null: it loads
    const char* dump;   // a byte of the segment
  } cases[] = {
      {"ROM end", 0xFFF0, 0x10, false, nullptr, "D FFF0 FFF0"},
      {"a byte past the ROM", 0xFFF0, 0x11, false,
       "segment 0FFF0-10000 is outside the memory of chip TQ71F000", "D FFF0 FFF0"},
      {"RAM with -O", 0x700, 0x100, true, nullptr, "D 700 700"},
      {"the gap below the chip block with -O", 0x7F0, 0x20, true,
       "segment 007F0-0080F is outside the memory of chip TQ71F000", "D 7F0 7F0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session session;
    if (c.option_o) session.arguments = {"-O"};
    session.folder.Write("prog.elf", OneSegmentProgram(c.address, c.size));
    const std::string dump = std::string(c.dump) + "\n";
    // A refused load ends the input: what follows it is on the same line.
    const RunResult run =
        session.Run("", "LOAD counter.elf\n" + dump + "LOAD prog.elf" +
                            (c.cause == nullptr ? "\n" + dump : "`? .add_step`" + dump));
    const size_t first = run.output.find(dump);
    const size_t second = run.output.find(dump, first + 1);
    ASSERT_NE(second, std::string::npos) << run.output;
    auto lineAfter = [&](size_t at) {
      const size_t start = at + dump.size();
      return run.output.substr(start, run.output.find('\n', start) - start);
    };
    if (c.cause == nullptr) {
      EXPECT_NE(lineAfter(second).find(" AB "), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find("  Cause : "), std::string::npos) << run.output;
      continue;
    }
    EXPECT_EQ(run.exit_code, 2) << run.output;
    EXPECT_NE(run.output.find(std::string("Code:21053\n\nFile read error.\n\n  Command : LOAD\n") +
                              "  Paramater : prog.elf\n  Cause : " + c.cause + "\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(lineAfter(second), lineAfter(first)) << run.output;
    EXPECT_NE(run.output.find("* Result : (8016)h"), std::string::npos) << run.output;
  }
}

TEST(Console, HelpListsTheExitCodes) {
  Session session;
  session.arguments = {"--help"};
  const RunResult run = session.Run("", "");
  EXPECT_EQ(run.exit_code, 0);
  for (const char* line : {"Exit codes:", "  0  ", "  1  ", "  2  ", "  3  "}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << " in:\n" << run.output;
  }
}

TEST(Console, TakesTheFrameWordsAndClosesAsTheFrameDoes) {
  Session session;
  // Words about windows and bars change nothing here, the others work; Q
  // tells the program data the frame closes, which writes the run's map.
  const RunResult run = session.Run(
      "LOAD counter.elf\nTOOL ON\nSTATUS ONOFF\nWINDOW CASCADE\nWINDOW AUTOPOPUP DISABLE\n"
      "KD F1 GO G\nMENUUI OFF\nERROR USER\nQ\n",
      "", {"DUMPMAP_DIR=" + session.folder.Path(), "DUMPMAP_MODULE=counter.S"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output.find("<< ERROR >>"), std::string::npos) << run.output;
  std::string map;
  ASSERT_TRUE(platform::ReadWholeFile(session.folder.File("counter.S.map"), map)) << run.output;
  EXPECT_NE(map.find("->0<- |"), std::string::npos) << map;
}

// Four sessions on one settings folder, each giving one function key and
// quitting: the settings keep all four keys.
TEST(Console, SessionsOnOneSettingsFolderKeepEachOthersFunctionKeys) {
  testing_support::TempFolder shared;
  Session sessions[4];
  for (Session& s : sessions) {
    s.config = shared.File("config");
    ASSERT_TRUE(s.Start(""));
  }
  // Every one has read the settings before any writes them.
  for (Session& s : sessions) {
    s.Type("? 1\n");
    ASSERT_TRUE(s.ReadUntil("* Result : (0001)h")) << s.result.output;
  }
  for (int n = 1; n <= 4; ++n)
    sessions[n - 1].Type("KD F" + std::to_string(n) + " = \"D 10" + std::to_string(n) + "\"\nQ\n");
  for (Session& s : sessions) {
    const RunResult run = s.Finish();
    EXPECT_EQ(run.exit_code, 0) << run.output;
  }
  // What the next session's keys would be: read from the settings file.
  CProfile profile;
  ASSERT_TRUE(profile.Open(shared.File("config/QorQnt/QorQnt.ZPF"), true, false));
  CPfkGuide keys(nullptr, nullptr);
  keys.Load(profile);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(keys.Table().labels[n - 1], "=") << n;
    EXPECT_EQ(keys.Table().commands[n - 1], "D 10" + std::to_string(n)) << n;
  }
}

TEST(Console, SettingsFolderIsMadeAndAnUnwritableOneIsAnError) {
  {
    // A new user's ENV_PATH: the folder is there, the debugger's own is not.
    Session session;
    session.make_settings_folder = false;
    std::filesystem::create_directories(session.config);
    const RunResult run = session.Run("", "R R3=1\n");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(session.config + "/QorQnt/QorQnt.ZPF"));
  }
  {
    Session session;
    session.make_settings_folder = false;
    session.folder.Write("config", "a file where the folder should be");
    const RunResult run = session.Run("", "R R3=1\n");
    EXPECT_EQ(run.exit_code, 3) << run.output;
    EXPECT_NE(run.output.find("cannot be made"), std::string::npos) << run.output;
  }
}

TEST(Console, UnreadableSettingsFileIsKeptAsABackup) {
  Session session;
  std::filesystem::create_directories(session.config + "/QorQnt");
  const std::string file = session.config + "/QorQnt/QorQnt.ZPF";
  ASSERT_TRUE(platform::AtomicWriteFile(file, "random bytes \x01\x02\x03"));
  const RunResult run = session.Run("", "R R3=1\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::string backup;
  ASSERT_TRUE(platform::ReadWholeFile(file + ".bak", backup));
  EXPECT_EQ(backup, "random bytes \x01\x02\x03");
  // One line says it, with the reason: no trace line beside it.
  const std::string said =
      "Settings file " + file + " could not be read (not a profile file); it was kept as " + file +
      ".bak\n";
  const size_t at = run.output.find(said);
  EXPECT_NE(at, std::string::npos) << run.output;
  size_t named = 0;
  for (size_t i = run.output.find(file); i != std::string::npos; i = run.output.find(file, i + 1))
    ++named;
  EXPECT_EQ(named, 2u) << "said once:\n" << run.output;
}

// A status file its owner made read-only is not replaced: SAVE reports the
// write error, the file keeps its bytes and the run says it failed.
TEST(Console, SaveOverAWriteProtectedStatusFileChangesNothing) {
  testing_support::TestUser user;
  if (!user.Made()) GTEST_SKIP() << user.Why();
  Session session;
  session.user = &user;
  const std::string file = session.folder.Write("st.zds", "kept as it was\n");
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  const RunResult run = session.Run("", "LOAD counter.elf\nSAVE other.zds\nSAVE st.zds\n");
  EXPECT_EQ(run.exit_code, 2) << run.output;
  EXPECT_NE(run.output.find("Code:21054"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("st.zds"), std::string::npos) << run.output;
  EXPECT_EQ(session.folder.Read("st.zds"), "kept as it was\n");
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                std::filesystem::perms::others_read);
  // A file the user may write is saved as before.
  EXPECT_TRUE(std::filesystem::is_regular_file(session.folder.File("other.zds"))) << run.output;
}

// The settings folder is the user's own (0700) and its lock is a file only
// the user may open: another user cannot hold the debugger at its exit.
TEST(Console, AnotherUserCannotHoldTheSettingsAtExit) {
  testing_support::TestUser user;
  if (!user.Made()) GTEST_SKIP() << user.Why();
  Session session;
  session.user = &user;
  session.make_settings_folder = false;
  // Everything up to the settings folder is open to all, as a home folder
  // often is.
  std::filesystem::create_directories(session.config);
  for (const std::string& open : {session.folder.Path(), session.config})
    std::filesystem::permissions(open, std::filesystem::perms::owner_all |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec |
                                           std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
  ASSERT_TRUE(session.Start(""));
  session.Type("R R3=1\nR R3\n");
  ASSERT_TRUE(session.ReadUntil("R3=")) << session.result.output;
  const std::string settings = session.config + "/QorQnt";
  EXPECT_EQ(std::filesystem::status(settings).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // Another user tries to take the lock on the folder and on its lock file
  // and to keep it.
  for (const std::string& target : {settings, settings + "/.lock"}) {
    platform::Process holder;
    platform::ProcessOptions options;
    options.argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
                    "/usr/bin/flock", "-n", target, "-c", "echo held; exec sleep 600"};
    options.out = platform::StreamMode::kPipe;
    ASSERT_TRUE(holder.Start(options));
    std::string said;
    char buffer[64];
    for (ssize_t n; (n = ::read(holder.StdoutFd(), buffer, sizeof buffer)) > 0;) {
      said.append(buffer, static_cast<size_t>(n));
      if (said.find("held") != std::string::npos) break;
    }
    EXPECT_EQ(said, "") << target << " was locked by another user";
    if (holder.Running()) {
      holder.Terminate(9);
    }
    holder.Wait(10000);
  }
  const RunResult run = session.Finish();
  EXPECT_EQ(run.exit_code, 0) << run.output;
}

// A lock the user's own other program keeps is waited for a bounded time:
// the settings are written without it, and the console says so.
TEST(Console, ASettingsLockHeldTooLongIsNotWaitedForEver) {
  Session session;
  ASSERT_TRUE(session.Start(""));
  session.Type("LOAD counter.elf\nSBP 800A\nSBP LIST\n");
  ASSERT_TRUE(session.ReadUntil("[00800A] Enable")) << session.result.output;
  const std::string lock = session.config + "/QorQnt/.lock";
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const RunResult run = session.Finish();
  ::close(fd);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Settings folder " + session.config +
                            "/QorQnt/ stayed locked by another program"),
            std::string::npos)
      << run.output;
  // What the session set was kept all the same.
  Session again;
  again.config = session.config;
  again.make_settings_folder = false;
  const RunResult next = again.Run("", "LOAD " + session.folder.File("counter.elf") + "\nSBP LIST\n");
  EXPECT_NE(next.output.find("[00800A]"), std::string::npos) << next.output;
}

// Two consoles on one settings folder, each with a program of its own, both
// open while the other works: after both have ended, each program's
// breakpoints come back with it.
TEST(Console, TwoConsolesOnOneSettingsFolderLoseNothing) {
  Session first, second;
  second.config = first.config;
  second.make_settings_folder = false;
  ASSERT_TRUE(first.Start(""));
  ASSERT_TRUE(second.Start(""));
  first.Type("LOAD counter.elf\nSBP 800A\nSBP LIST\n");
  second.Type("LOAD counter.elf\nSBP 8008\nSBP LIST\n");
  ASSERT_TRUE(first.ReadUntil("[00800A] Enable"));
  ASSERT_TRUE(second.ReadUntil("[008008] Enable"));
  EXPECT_EQ(first.Finish().exit_code, 0) << first.result.output;
  EXPECT_EQ(second.Finish().exit_code, 0) << second.result.output;

  Session* owners[] = {&first, &second};
  const char* expected[] = {"[00800A]", "[008008]"};
  for (int i = 0; i < 2; ++i) {
    Session& s = *owners[i];
    Session again;
    again.config = first.config;
    again.make_settings_folder = false;
    // The same program from the same folder as before.
    const RunResult run = again.Run("", "LOAD " + s.folder.File("counter.elf") + "\nSBP LIST\n");
    EXPECT_NE(run.output.find(expected[i]), std::string::npos) << run.output;
  }
}

}  // namespace
