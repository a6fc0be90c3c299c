// qorqnt-console as a user at a terminal has it: the prompts of line
// assembly and memory entry, and the waits of a batch file that a key ends.
#include <gtest/gtest.h>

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

}  // namespace
