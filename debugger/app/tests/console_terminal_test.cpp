// qorqnt-console as a user at a terminal has it: the prompts of line
// assembly and memory entry, and the waits of a batch file that a key ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "debugger/app/tests/console_run.h"

namespace {

using console_run::ConsoleRun;

// The terminal shows the prompt the windowed program puts in its command
// line, and the line typed behind it completes it.
TEST(ConsoleTerminal, AssemblyAndEntryShowTheirPrompts) {
  ConsoleRun run;
  ASSERT_TRUE(run.StartTerminal());
  run.Type("LOAD counter.elf\nA 8000\n");
  ASSERT_TRUE(run.ReadUntil("008000: "));
  run.Type("NOP\n");
  ASSERT_TRUE(run.ReadUntil("008002: "));
  // A line no instruction fits is reported, and the same prompt comes back
  // under the report.
  run.Type("MOV.B R1,#5\n");
  ASSERT_TRUE(run.ReadUntil("  Paramater : #5"));
  ASSERT_TRUE(run.ReadUntil("008002: "));
  // Enter on the bare prompt ends the assembly.
  run.Type("\nU 8000 8000\n");
  ASSERT_TRUE(run.ReadUntil("* 008000: 0000        NOP"));
  run.Type("E 100\n");
  ASSERT_TRUE(run.ReadUntil("[00000100]-"));
  run.Type("5A\n");
  ASSERT_TRUE(run.ReadUntil("[00000101]-"));
  run.Type("\nD 100 100\n");
  ASSERT_TRUE(run.ReadUntil("* 00000100 5A "));
  // The reported line is the only error.
  EXPECT_EQ(run.FinishTerminal(), 2) << run.screen;
  const size_t error = run.screen.find("<< ERROR >>");
  EXPECT_NE(error, std::string::npos) << run.screen;
  EXPECT_EQ(run.screen.find("<< ERROR >>", error + 1), std::string::npos) << run.screen;
}

// A key ends a batch file's wait for it, and PAUSE 0 waits for nothing. Any
// typed line is the key, consumed as the windowed program consumes it, and
// the batch file goes on; Esc also cancels the batch files.
TEST(ConsoleTerminal, KeysEndTheWaitsOfBatchFiles) {
  const struct {
    const char* what;
    const char* batch;
    const char* waiting;  // shown once the batch file waits
    const char* key;      // typed then, if any
    bool goesOn;          // the batch file's line after the wait runs
  } cases[] = {
      {"PAUSE 0", "PAUSE 0\nR R5=7\nR R5\n? 77\n", "R R5", "", true},
      {"PAUSE, Enter", "PAUSE\n? 77\n", "PAUSE", "\n", true},
      {"PAUSE n, a typed line", "PAUSE 100\n? 77\n", "PAUSE 100", "x\n", true},
      {"PAUSE, Esc", "PAUSE\n? 77\n", "PAUSE", "\x1b\n", false},
      {"WAIT, Esc", "E 8014 0 0\nG\nWAIT\n? 77\n", "WAIT", "\x1b\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleRun run;
    run.folder.Write("wait.cmd", c.batch);
    ASSERT_TRUE(run.StartTerminal());
    run.Type("LOAD counter.elf\nCALL wait\n");
    ASSERT_TRUE(run.ReadUntil(c.waiting));
    run.Type(c.key);
    // The wait has ended: a typed line runs.
    run.Type("? 55\n");
    ASSERT_TRUE(run.ReadUntil("* Result : (0055)h"));
    EXPECT_EQ(run.screen.find("* Result : (0077)h") != std::string::npos, c.goesOn) << run.screen;
    run.FinishTerminal();
  }
}

// The terminal hands over at most 4095 bytes of a line and loses the rest:
// a line that long is refused with a notice, never run cut, and the session
// goes on. A shorter line runs whole. Each case is followed by a line whose
// result shows it has been dealt with.
TEST(ConsoleTerminal, ALineTheTerminalMayHaveCutIsRefused) {
  // "D 8000", blanks, " 800F": `size` bytes in all.
  const auto dump = [](size_t size) { return "D 8000" + std::string(size - 11, ' ') + " 800F"; };
  std::string sum = "? 1";
  for (int i = 0; i < 3000; ++i) sum += "+1";
  const struct {
    const char* what;
    std::string line;
    const char* result;  // shown when the line runs whole; none when it is refused
  } cases[] = {
      {"a dump range of 4094 bytes", dump(4094), "* 00008000 "},
      {"a dump range of 4095 bytes", dump(4095), nullptr},
      {"a dump range of 5011 bytes", dump(5011), nullptr},
      {"a sum of 6003 bytes", sum, nullptr},
      {"an Esc line of 5000 bytes", std::string(4999, ' ') + "\x1b", nullptr},
      {"a line of control bytes", std::string(30, ' ') + "\x1b[2J" + std::string(4970, 'x'),
       nullptr},
  };
  const std::string refused = "qorqnt-console: the line \"";
  ConsoleRun run;
  ASSERT_TRUE(run.StartTerminal());
  run.Type("LOAD counter.elf\n? 100\n");
  ASSERT_TRUE(run.ReadUntil("* Result : (0100)h"));
  int marker = 0x101;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t from = run.screen.size();
    run.Type(c.line + "\n");
    char next[32];
    std::snprintf(next, sizeof next, "? %X\n", marker);
    run.Type(next);
    std::snprintf(next, sizeof next, "* Result : (%04X)h", marker++);
    ASSERT_TRUE(run.ReadUntil(next));
    const std::string shown = run.screen.substr(from);
    if (c.result != nullptr) {
      EXPECT_NE(shown.find(c.result), std::string::npos) << shown;
      EXPECT_EQ(shown.find(refused), std::string::npos) << shown;
      // The whole range: one row of 16 bytes.
      EXPECT_EQ(shown.find("* 00008010 "), std::string::npos) << shown;
    } else {
      // Its start as the terminal echoes it: Esc as "^[".
      std::string start = c.line.substr(0, 40);
      if (const size_t esc = start.find('\x1b'); esc != std::string::npos)
        start.replace(esc, 1, "^[");
      EXPECT_NE(shown.find(refused + start + "...\" was not run: the terminal passes at most "
                                             "4094 bytes"),
                std::string::npos)
          << shown.substr(shown.size() > 600 ? shown.size() - 600 : 0);
      for (const char* ran : {"* 00008000 ", "* Result : (07FF)h", "* Command Aborted"})
        EXPECT_EQ(shown.find(ran), std::string::npos) << ran;
    }
  }
  // A refused line counts as a failed one.
  EXPECT_EQ(run.FinishTerminal(), 2);
}

}  // namespace
