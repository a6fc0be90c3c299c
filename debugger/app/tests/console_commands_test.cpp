// Command lines through qorqnt-console as a script gives them: what the
// target's memory holds afterwards and what the console says.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "debugger/app/tests/console_run.h"

namespace {

using console_run::ConsoleRun;

// The text of the line that follows `marker` (the echo of a command).
std::string LineAfter(const std::string& output, const std::string& marker) {
  const size_t at = output.find(marker);
  if (at == std::string::npos) return {};
  const size_t start = at + marker.size();
  return output.substr(start, output.find('\n', start) - start);
}

// UPLOAD takes the program from the target's flash, which holds it: the
// program stays whether the flash was written in this session or before.
TEST(ConsoleCommands, UploadKeepsTheProgramTheFlashHolds) {
  const std::string dump = "D 8000 8003\n";
  ConsoleRun loaded;
  const std::string expected = LineAfter(loaded.Piped("LOAD counter.elf\n" + dump), dump);
  ASSERT_EQ(expected.rfind("* 00008000 ", 0), 0u) << expected;
  ASSERT_NE(expected, "* 00008000 FF FF FF FF ");
  for (const char* script : {"LOAD counter.elf\nT\nUPLOAD counter.elf\nDELAY 3\n",
                             "UPLOAD counter.elf\nDELAY 3\n"}) {
    SCOPED_TRACE(script);
    ConsoleRun run;
    std::optional<int> code;
    const std::string output = run.Piped(std::string(script) + dump, &code);
    EXPECT_EQ(LineAfter(output, dump), expected) << output;
    EXPECT_EQ(code, 0) << output;
  }
}

// A write goes into every byte that has memory; a byte that reaches none
// is reported with its address, which ends the script.
TEST(ConsoleCommands, WritesIntoGapsWriteWhatTheyCanAndSaySo) {
  const struct {
    const char* write;
    const char* dump;   // of the bytes that have memory, on the same line
    const char* shown;  // the dump's line
    const char* gap;    // the address reported
  } cases[] = {
      {"E 7EFF 33 45", "D 7F00 7F00", "* 00007F00 45 ", "7EFF"},
      {"E 7FF 11 22", "D 7FF 7FF", "* 000007FF 11 ", "800"},
      {"F 7FE 801 9", "D 7FE 7FF", "* 000007FE 09 09 ", "800"},
      {"F 7EFE 7F01 5A", "D 7F00 7F01", "* 00007F00 5A 5A ", "7EFE"},
      {"M 100 101 7FF", "D 7FF 7FF", "* 000007FF 12 ", "800"},
      {"E 10000000 1", "D 10000000 10000000", "* 10000000 FF ", "10000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.write);
    ConsoleRun run;
    std::optional<int> code;
    // The dump is the same line's second command: the error ends the input.
    const std::string output = run.Piped(std::string("LOAD counter.elf\nE 100 12\n") + c.write + "`" +
                                             c.dump + "\nR R3=1\n",
                                         &code);
    EXPECT_EQ(code, 2) << output;
    EXPECT_NE(output.find(std::string("Paramater : ") + c.gap + "\n"), std::string::npos) << output;
    EXPECT_EQ(LineAfter(output, std::string(c.dump) + "\n"), c.shown) << output;
    EXPECT_EQ(output.find("R R3=1"), std::string::npos) << output;
  }
}

// A length of no bytes, or one that runs past the last address, is a wrong
// length: the L token is reported and memory is as it was.
TEST(ConsoleCommands, RangeLengthsThatHoldNoBytesOrWrapAreRefused) {
  const struct {
    const char* line;
    const char* length;  // the token reported
  } cases[] = {
      {"D 100 L0", "L0"},
      {"D FFFFFFFF L2", "L2"},
      {"F 100 L0 AA", "L0"},
      {"F FFFFFFF0 L20 AA", "L20"},
      {"M 100 L0 200", "L0"},
      {"M FFFFFFFF L2 100", "L2"},
      {"S 100 L0 12", "L0"},
      {"S FFFFFFF0 L20 12", "L20"},
      {"C 100 L0 200", "L0"},
      {"C FFFFFFFF L102 200", "L102"},
      {"U 8000 L0", "L0"},
      {"U FFFFFFFE L4", "L4"},
      {"RESTOREROM 8000 L0 .", "L0"},
      {"RESTOREROM FFFFFFFE L4 .", "L4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ConsoleRun run;
    std::optional<int> code;
    // The dumps are the same line's further commands: the error ends the input.
    const std::string output = run.Piped(std::string("LOAD counter.elf\nE 0 5A\nE 100 12\nE 8000 77\n") +
                                             c.line + "`D 0 0`D 100 100`D 8000 8000\n",
                                         &code);
    EXPECT_EQ(code, 2) << output;
    EXPECT_NE(output.find(std::string("  Paramater : ") + c.length + "\n"), std::string::npos)
        << output;
    EXPECT_EQ(LineAfter(output, "D 0 0\n"), "* 00000000 5A ") << output;
    EXPECT_EQ(LineAfter(output, "D 100 100\n"), "* 00000100 12 ") << output;
    EXPECT_EQ(LineAfter(output, "D 8000 8000\n"), "* 00008000 77 ") << output;
  }
}

// What a script line gives on the console, each through a session of its own.
TEST(ConsoleCommands, LinesGiveWhatTheySay) {
  const struct {
    const char* what;
    const char* script;
    const char* shown;
    int code;
  } cases[] = {
      // Stopped in the routine the loop calls: $E is where it returns to.
      {"$E", "LOAD counter.elf\nT 3\nWAIT\n? $E\n", "* Result : (8008)h 32776\n", 0},
      // Every control byte separates tokens, as a blank does.
      {"control bytes", "PAUSE 0 a\x01" "b\x08" "c\n", "a b c \n", 0},
      // A line at its address is the A command's: the report says so.
      {"assembler report", "LOAD counter.elf\n008002: MOV.B R1,#5\n",
       "  Command : A\n  Paramater : #5\n", 2},
      // A step that ends at an odd PC shows the registers and nothing fails.
      {"odd PC", "LOAD counter.elf\n009000: JMP R8,R3\nR PC=9000 R3=9001 R8=0\nT\nR R4=5\nR R4\n",
       "* [Trace: 0001]\nR R4=5\nR R4\n* R4=0005\n", 0},
      // An error ends the script while the program runs on (its BRK is
      // gone): the STOP after it is not run, and the console does not wait
      // for a stop that would never come.
      // SOURCELINE has no code window to show the line in: it is taken,
      // and the line it would have shown is not an error of its own.
      {"SOURCELINE", "LOAD counter.elf\nSOURCELINE counter.S 13\n? 13\n", "* Result : (0013)h", 0},
      // SETTAB without a width names the missing parameter.
      {"SETTAB alone", "SETTAB\n", "  Command : SETTAB\n  Paramater : <EOL>\n", 2},
      {"error while running", "LOAD counter.elf\nE 8014 0 0\nG\nER 7FFF 1 2\nSTOP\n",
       "  Command : ER\n  Paramater : 7FFF\n", 2},
      // The chip's two trigger groups are listed, the one a break was set on
      // with its address and data.
      {"trigger groups", "HBP TG0 WRITE ADDRESS:100\nHBP LIST\n",
       "* TG0 : Write:000101=XXXX-XXXX/000100=XXXX-XXXX\n* TG1 : Disable\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleRun run;
    std::optional<int> code;
    const std::string output = run.Piped(c.script, &code);
    EXPECT_NE(output.find(c.shown), std::string::npos) << output;
    EXPECT_EQ(code, c.code) << output;
    if (c.code == 0) {
      EXPECT_EQ(output.find("<< ERROR >>"), std::string::npos) << output;
    }
  }
}

// A chip whose name or companion program is longer than 31 characters is
// used all the same, without a word: start-up loads the companion by its
// whole path, and CPU names the chip by as much of its name as is kept.
TEST(ConsoleCommands, LongChipNamesAndCompanionPathsAreUsed) {
  ConsoleRun run;
  const std::string name(40, 'Q');
  const std::string companion = run.folder.File("a folder deep enough/for a long path/counter.elf");
  ASSERT_GT(companion.size(), 31u);
  std::filesystem::create_directories(std::filesystem::path(companion).parent_path());
  std::filesystem::copy_file(run.folder.File("counter.elf"), companion);
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"\nA:", name},
                                   {"\nB:", companion}}) {
    const size_t at = run.zld.find(key);
    ASSERT_NE(at, std::string::npos);
    run.zld.replace(at + key.size(), run.zld.find('\n', at + 1) - at - key.size(), value);
  }
  std::optional<int> code;
  const std::string output = run.Piped("CPU\n? .add_step\n", &code);
  EXPECT_EQ(code, 0) << output;
  EXPECT_NE(output.find("* Current CPU is " + name.substr(0, 31) + "\n"), std::string::npos) << output;
  EXPECT_NE(output.find("* Result : (8016)h"), std::string::npos) << output;
  EXPECT_EQ(output.find("not used"), std::string::npos) << output;
}

}  // namespace
