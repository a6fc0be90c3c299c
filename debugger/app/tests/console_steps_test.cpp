// Stepping the counter program through qorqnt-console in the delivered tool
// folder (the chip's companion program loaded by start-up): a step count
// runs every one of its steps, over the calls, the branches, a breakpoint and
// the end-address break of a step over a call, and the registers after it
// are the instructions' results.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "debugger/app/tests/console_run.h"

namespace {

using console_run::ConsoleRun;

// How many times `piece` occurs in `text`.
size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The program from 8000: MOV R3,#0; MOV R1,#6; 1: CALLF add_step (8016:
// ADD R3,#2; RET); DEC R1,#1 (R1 - 2); BNZ R1,#0,1b; ... BRK. WAIT holds the
// register reads back until the whole count has run.
TEST(ConsoleSteps, AStepCountRunsEveryStep) {
  const struct {
    const char* what;
    const char* steps;   // the lines after the load and R PC=8000
    size_t reports;      // step reports printed
    const char* report;  // the last of them
    const char* r1;      // what R R1, R R3 and R PC show after
    const char* r3;
    const char* pc;
  } cases[] = {
      {"two steps", "T 2\n", 2, "* [Trace: 0002]", "* R1=0006", "* R3=0000", "* PC=008004"},
      {"into the call", "T 3\n", 3, "* [Trace: 0003]", "* R1=0006", "* R3=0000", "* PC=008016"},
      {"through the call and back", "T 5\n", 5, "* [Trace: 0005]", "* R1=0006", "* R3=0002",
       "* PC=008008"},
      {"round the loop", "T 7\n", 7, "* [Trace: 0007]", "* R1=0004", "* R3=0002", "* PC=008004"},
      {"twice round", "T 0C\n", 12, "* [Trace: 0012]", "* R1=0002", "* R3=0004", "* PC=008004"},
      {"over the calls", "P 5\n", 5, "* [Step: 0005]", "* R1=0004", "* R3=0002", "* PC=008004"},
      // Stopped at a breakpoint, the count goes on from the instruction
      // under it.
      {"from a breakpoint", "SBP 8008\nG\nWAIT\nT 3\n", 3, "* [Trace: 0003]", "* R1=0004",
       "* R3=0002", "* PC=008016"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleRun run;
    std::optional<int> code;
    const std::string output = run.Piped(
        std::string("LOAD counter.elf\nR PC=8000\n") + c.steps + "WAIT\nR R1\nR R3\nR PC\n", &code);
    EXPECT_EQ(code, 0) << output;
    const std::string kind = std::string(c.report).substr(0, 8);  // "* [Trace" or "* [Step:"
    EXPECT_EQ(Count(output, kind), c.reports) << output;
    EXPECT_NE(output.find(c.report), std::string::npos) << output;
    const std::string registers =
        std::string("R R1\n") + c.r1 + "\nR R3\n" + c.r3 + "\nR PC\n" + c.pc + "\n";
    EXPECT_NE(output.find(registers), std::string::npos) << output;
    EXPECT_EQ(output.find("<< ERROR >>"), std::string::npos) << output;
  }
}

// Without a WAIT, the piped line after a step count still reads the
// registers once the count has run: it is not run between two of its steps
// (where R R1 found the target in a step sequence and refused the register).
TEST(ConsoleSteps, APipedLineFollowsTheWholeStepCount) {
  const struct {
    const char* steps;
    const char* r1;
    const char* r3;
  } cases[] = {
      {"T 2\n", "* R1=0006", "* R3=0000"},
      {"T 5\n", "* R1=0006", "* R3=0002"},
      {"T 0C\n", "* R1=0002", "* R3=0004"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    ConsoleRun run;
    std::optional<int> code;
    const std::string output = run.Piped(
        std::string("LOAD counter.elf\nR R1=77\nR PC=8000\n") + c.steps + "R R1\nR R3\n", &code);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find(std::string("R R1\n") + c.r1 + "\nR R3\n" + c.r3 + "\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("<< ERROR >>"), std::string::npos) << output;
  }
}

}  // namespace
