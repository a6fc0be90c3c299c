/*
 * Checks CDialogCommand::Match, which reads the tokens of a command line by a pattern and stores
 * what its conversions find. A result of 0 is a failure, -1 means the line was used up, and a
 * positive number is the index of the first token left over. A command also keeps the furthest
 * token reached and an error code from one match to the next, and the tests check these along with
 * the outputs. Run state, memory kinds, program and folders come from fakes in the fixture.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "debugger/command/dialog_command.h"
#include "debugger/command/tests/command_fakes.h"
#include "platform/codepage.h"

namespace {

class MatchTest : public CommandTest {};

struct MatchCase {
  const char* line;
  int start;
  const char* pattern;
  int result;
  int furthest;
};

// Capitals in a pattern word must be typed, while the small letters may be cut off at any point
// but not replaced: "windo" fits "WINdow", "WI" and "WINX" do not. When "CODE MIX" meets "CODE MIX
// ON" the furthest token is 2, one past the last, which marks a missing word.
TEST_F(MatchTest, WordsAbbreviationsAndBoundaries) {
  const MatchCase cases[] = {
      {"wInD", 0, "WINdow", -1, 1},
      {"WINDOW", 0, "WINdow", -1, 1},
      {"Win", 0, "WINdow", -1, 1},
      {"windo", 0, "WINdow", -1, 1},
      {"W", 0, "WINdow", 0, 0},
      {"WI", 0, "WINdow", 0, 0},
      {"WINX", 0, "WINdow", 0, 0},
      {"WINDOWS", 0, "WINdow", 0, 0},
      {"CODE MIX ON", 0, "CODE MIX", 2, 2},
      {"CODE MIX ON", 0, "CODE MIX ON", -1, 3},
      {"CODE MIX", 0, "CODE MIX ON", 0, 2},
      {"SHOW ON", 1, "ON", -1, 2},
      {"SHOW ONX", 1, "ON", 0, 1},
      {"X +G", 1, "+G", -1, 2},  // "+" is a plain character after token 0
      {"CODE  mix", 0, "CODE MIX", -1, 2},
  };
  for (const MatchCase& c : cases) {
    // Each case needs a fresh command, since the furthest token would carry over from the case
    // before.
    CDialogCommand command(c.line, 0);
    EXPECT_EQ(command.Match(c.start, c.pattern), c.result) << c.line << " / " << c.pattern;
    EXPECT_EQ(command.m_nFurthestToken, c.furthest) << c.line << " / " << c.pattern;
  }
}

TEST_F(MatchTest, FurthestTokenOnlyGrows) {
  CDialogCommand command("D 8000 zz", 0);
  uint32_t a = 0, b = 0;
  EXPECT_EQ(command.Match(0, "D %H %H", &a, &b), 0);
  EXPECT_EQ(command.m_nFurthestToken, 2);
  EXPECT_EQ(command.Match(0, "X"), 0);
  // "X" fails at token 0 but leaves the 2 in place, so an error report can still point at zz
  // whichever pattern is tried last.
  EXPECT_EQ(command.m_nFurthestToken, 2);
}

// "+" asks for a stopped target with no steps left and records 21055 if it fails; "_" accepts the
// hold states, refuses break and reset, and records 21056.
TEST_F(MatchTest, Guards) {
  struct Case {
    RunStateSnapshot state;
    const char* pattern;
    int result;
    int error;
  };
  const Case cases[] = {
      {{kRunBreak, 0}, "G+", -1, 0},    {{kRunRun, 0}, "G+", 0, 21055},
      {{kRunBreak, 1}, "G+", 0, 21055},  // a step sequence is running
      {{kRunHold, 0}, "G_", -1, 0},     {{kRunHoldX, 0}, "G_", -1, 0},
      {{kRunBreak, 0}, "G_", 0, 21056}, {{kRunReset, 0}, "G_", 0, 21056},
  };
  for (const Case& c : cases) {
    target.state = c.state;
    CDialogCommand command("G", 0);
    EXPECT_EQ(command.Match(0, c.pattern), c.result) << c.pattern << " " << c.state.run_state;
    EXPECT_EQ(command.m_nErrorCode, c.error) << c.pattern << " " << c.state.run_state;
  }
}

TEST_F(MatchTest, GuardSpeaksOnlyWhenNoMatchGotFurther) {
  target.state.run_state = kRunRun;
  CDialogCommand command("G 8000", 0);
  uint32_t v = 0;
  EXPECT_EQ(command.Match(0, "G %H %H", &v, &v), 0);  // reaches token 2
  EXPECT_EQ(command.Match(0, "G+ %H", &v), 0);
  // The first pattern read 8000 and ran out of tokens at 2, so the line's fault is a missing
  // value, and the guard that fails at the first word must not cover that up.
  EXPECT_EQ(command.m_nErrorCode, 0);
}

// Numbers are hexadecimal expressions, so "12+3" gives 15 in hex, but %n reads a signed decimal
// and refuses 12A. %O stops at FFFF and %W at FF. %A wants program memory and %a data memory. For
// %v the pair 8100 and 8101 differs only in the odd address, which is refused.
TEST_F(MatchTest, NumericConversions) {
  struct Case {
    const char* line;
    const char* pattern;
    bool ok;
    uint32_t value;
  };
  const Case cases[] = {
      {"X 12+3", "X %H", true, 0x15},
      {"X 12+3", "X %V", true, 0x15},
      {"X FFFF", "X %O", true, 0xFFFF},
      {"X 10000", "X %O", false, 0},
      {"X FF", "X %W", true, 0xFF},
      {"X 100", "X %W", false, 0},
      {"X -12", "X %n", true, static_cast<uint32_t>(-12)},
      {"X 12A", "X %n", false, 0},
      {"X12A", "X%N", false, 0},  // the rest of the token is left over
      {"X1F", "X%P", true, 0x1F},
      {"X 8100", "X %A", true, 0x8100},
      {"X 100", "X %A", false, 0},
      {"X 100", "X %a", true, 0x100},
      {"X 8100", "X %a", false, 0},
      {"X 20000", "X %a", true, 0x20000},  // kind 6 is data memory
      {"X 18000", "X %a", false, 0},       // kind 5 is not
      {"X 8100", "X %v", true, 0x8100},
      {"X 28000", "X %v", true, 0x28000},
      {"X 8101", "X %v", false, 0},
      {"X 100", "X %v", false, 0},
  };
  for (const Case& c : cases) {
    CDialogCommand command(c.line, 0);
    uint32_t value = 0;
    int r = command.Match(0, c.pattern, &value);
    EXPECT_EQ(r != 0, c.ok) << c.line << " / " << c.pattern;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.line << " / " << c.pattern;
    }
  }
}

TEST_F(MatchTest, AddressesNeedAChipMap) {
  // Without a chip no address has a kind, so %a fails on the same 100 that it accepts in the table
  // above, while %H needs no kind and still works.
  memory_kinds.SetChip(nullptr);
  CDialogCommand command("X 100", 0);
  uint32_t value = 0;
  EXPECT_EQ(command.Match(0, "X %a", &value), 0);
  EXPECT_EQ(command.Match(0, "X %H", &value), -1);
}

TEST_F(MatchTest, InTokenConversionsContinueThePattern) {
  CDialogCommand command("F12 -3x", 0);
  int32_t n = 0;
  uint32_t hex = 0;
  char ch = 0;
  // These conversions stop at the first character they cannot use, and the pattern goes on from
  // there: %P reads 12 after the F, %N reads -3, and %c gets the x.
  EXPECT_EQ(command.Match(0, "F%P %N%c", &hex, &n, &ch), -1);
  EXPECT_EQ(hex, 0x12u);
  EXPECT_EQ(n, -3);
  EXPECT_EQ(ch, 'x');
  CDialogCommand upper("^a RUN", 0);
  std::string text;
  EXPECT_EQ(upper.Match(0, "^%C %s", &ch, &text), -1);
  // %C raises the letter to a capital, whereas %c above kept the x as typed.
  EXPECT_EQ(ch, 'A');
  EXPECT_EQ(text, "RUN");
}

TEST_F(MatchTest, TextConversions) {
  CDialogCommand command("name Mixed Case", 0);
  std::string a, b;
  EXPECT_EQ(command.Match(1, "%S %s", &a, &b), -1);
  EXPECT_EQ(a, "MIXED");
  EXPECT_EQ(b, "Case");
  platform::SetAnsiCodePage(932);  // the trail byte 0x61 is no small letter
  // The literal is split because a hex escape takes in every hex digit after it, and c is one.
  CDialogCommand dbcs(
      "S ab\x83\x61"
      "c",
      0);
  // Raising byte by byte would turn the trail byte 61 into 41 and so change the character; a, b
  // and c around it are still raised.
  EXPECT_EQ(dbcs.Match(0, "S %S", &a), -1);
  EXPECT_EQ(a,
            "AB\x83\x61"
            "C");
  program.symbols["main"] = 0x8000;
  CDialogCommand sym("J main", 0);
  EXPECT_EQ(sym.Match(0, "J %j", &a), -1);
  EXPECT_EQ(a, "main");
  CDialogCommand missing("J other", 0);
  EXPECT_EQ(missing.Match(0, "J %j", &a), 0);
  program.loaded = false;
  // The same command matched above; %j needs a loaded program that knows the name.
  EXPECT_EQ(sym.Match(0, "J %j", &a), 0);
}

// "L10" is a length, so the end is 8000 + 10 - 1 = 800F in hex, and ends given in reverse are
// swapped. A bad or missing end leaves the furthest token at 2. A range in the wrong memory, or
// one with an odd end for %w, leaves it at 1, the start of the range.
TEST_F(MatchTest, Ranges) {
  struct Case {
    const char* line;
    const char* pattern;
    int result;
    AddressRange range;
    int furthest;
  };
  const Case cases[] = {
      {"D 8000 L10", "D %Y", -1, {0x8000, 0x800F}, 3},
      {"D 9000 8000", "D %Y", -1, {0x8000, 0x9000}, 3},
      {"D 8000 l10 X", "D %L", 3, {0x8000, 0x800F}, 3},
      {"D 8000", "D %Y", 0, {}, 2},  // the end is missing
      {"D 8000 zz", "D %Y", 0, {}, 2},
      {"D 7F00 8100", "D %L", 0, {}, 1},  // starts below program memory
      {"D 100 200", "D %l", -1, {0x100, 0x200}, 3},
      {"D 100 8000", "D %l", 0, {}, 1},
      {"D 8000 8010", "D %w", -1, {0x8000, 0x8010}, 3},
      {"D 8000 8011", "D %w", 0, {}, 1},
  };
  for (const Case& c : cases) {
    CDialogCommand command(c.line, 0);
    AddressRange range;
    EXPECT_EQ(command.Match(0, c.pattern, &range), c.result) << c.line << " / " << c.pattern;
    EXPECT_EQ(command.m_nFurthestToken, c.furthest) << c.line << " / " << c.pattern;
    if (c.result != 0) {
      EXPECT_EQ(range.start, c.range.start) << c.line;
      EXPECT_EQ(range.end, c.range.end) << c.line;
    }
  }
}

TEST_F(MatchTest, ArraysTakeEveryRemainingToken) {
  CDialogCommand bytes("E 100 1 2 FF", 0);
  uint32_t address = 0;
  std::vector<uint32_t> values = {99};
  EXPECT_EQ(bytes.Match(0, "E %a %X", &address, &values), -1);
  // The 99 is gone: a match replaces the old content of the vector and does not append to it.
  EXPECT_EQ(values, (std::vector<uint32_t>{1, 2, 0xFF}));

  CDialogCommand too_big("E 100 1 100", 0);
  EXPECT_EQ(too_big.Match(0, "E %a %X", &address, &values), 0);
  // %X takes values up to FF, so 100 fails and the furthest token is its own index, 3.
  EXPECT_EQ(too_big.m_nFurthestToken, 3);

  CDialogCommand words("W 1234 FFFF", 0);
  std::vector<uint16_t> halves;
  EXPECT_EQ(words.Match(0, "W %I", &halves), -1);
  EXPECT_EQ(halves, (std::vector<uint16_t>{0x1234, 0xFFFF}));
  std::vector<uint32_t> any;
  CDialogCommand big("B 12345678 (1", 0);
  EXPECT_EQ(big.Match(0, "B %B", &any), 0);
  // The first value is already stored when the broken "(1" fails the match, so a caller must check
  // the result before using the vector.
  EXPECT_EQ(any, (std::vector<uint32_t>{0x12345678}));
}

TEST_F(MatchTest, BitPatternsAndMasks) {
  CDialogCommand pattern("ADDRESS:10X1 next", 0);
  ValueMask vm;
  EXPECT_EQ(pattern.Match(0, "ADDRESS%k", &vm), 1);
  // An X bit is cleared in both value and mask: 10X1 gives value 1001 and mask 1101. A number
  // after "#" sets all 32 mask bits.
  EXPECT_EQ(vm.value, 0b1001u);
  EXPECT_EQ(vm.mask, 0b1101u);
  CDialogCommand value("address#8000 next", 0);
  EXPECT_EQ(value.Match(0, "ADDRESS%k", &vm), 1);
  EXPECT_EQ(vm.value, 0x8000u);
  EXPECT_EQ(vm.mask, 0xFFFFFFFFu);
  CDialogCommand bad("ADDRESS:102", 0);
  EXPECT_EQ(bad.Match(0, "ADDRESS%k", &vm), 0);
}

// Neither an unknown letter, nor an output of the wrong type, nor a missing output may write
// anywhere; each simply fails the match.
TEST_F(MatchTest, LettersWithoutHandlerAndWrongOutputsFail) {
  CDialogCommand command("X 1", 0);
  uint32_t v = 0;
  std::string s;
  EXPECT_EQ(command.Match(0, "X %D", &v), 0);
  EXPECT_EQ(command.Match(0, "X %z", &v), 0);
  EXPECT_EQ(command.Match(0, "X %H", &s), 0);
  EXPECT_EQ(command.Match(0, "X %H"), 0);
}

TEST_F(MatchTest, FileToReadLookUpOrder) {
  std::string in_settings = settings.Write("boot.cmd", "D\n");
  std::string in_program = program_folder.Write("other.cmd", "D\n");
  // The same name now lies in both folders, so the path found tells which one is searched first.
  program_folder.Write("boot.cmd", "D\n");

  CDialogCommand command("CALL boot", 0);
  command.m_strDefaultExt = "cmd";
  std::string path;
  EXPECT_EQ(command.Match(0, "CALL %f", &path), -1);
  EXPECT_EQ(path, in_settings);  // the settings folder comes before the program's

  CDialogCommand other("CALL other.cmd", 0);
  EXPECT_EQ(other.Match(0, "CALL %f", &path), -1);
  EXPECT_EQ(path, in_program);

  CDialogCommand absolute("CALL " + in_program, 0);
  absolute.m_strDefaultExt = "cmd";
  EXPECT_EQ(absolute.Match(0, "CALL %f", &path), -1);
  EXPECT_EQ(path, in_program);

  CDialogCommand missing("CALL nothing", 0);
  missing.m_strDefaultExt = "cmd";
  EXPECT_EQ(missing.Match(0, "CALL %f", &path), 0);
  // A missing file has its own code, and the name in the report carries the default extension that
  // was added for the search.
  EXPECT_EQ(missing.m_nErrorCode, 21053);
  // The file's name, and the cause on a line of its own.
  EXPECT_EQ(missing.m_strErrorParam, "nothing.cmd\n  Cause : no such file");
}

// Only a dot after the last separator counts as an extension, so "dir.d\log" still gets .txt.
// Backslashes come out as slashes.
TEST_F(MatchTest, FileNamesGetTheDefaultExtension) {
  struct Case {
    const char* token;
    const char* path;
  };
  const Case cases[] = {
      {"log", "log.txt"},
      {"log.old", "log.old"},
      {"dir.d\\log", "dir.d/log.txt"},
      {"dir.d/log", "dir.d/log.txt"},
  };
  for (const Case& c : cases) {
    CDialogCommand command(std::string("LI ") + c.token, 0);
    command.m_strDefaultExt = "txt";
    std::string path;
    EXPECT_EQ(command.Match(0, "LI %G", &path), -1) << c.token;
    EXPECT_EQ(path, c.path) << c.token;
  }
}

TEST_F(MatchTest, FileDialogAtTheEndOfTheLine) {
  CDialogCommand open("LOAD", 0);
  open.m_strDefaultExt = "elf";
  std::string path;
  // One answer is queued and the first dialog uses it up, so the later SAVE dialog counts as
  // cancelled.
  ui.file_answers = {"/tmp/chosen.elf"};
  EXPECT_EQ(open.Match(0, "LOAD %F", &path), -1);
  EXPECT_EQ(path, "/tmp/chosen.elf");
  ASSERT_EQ(ui.file_dialogs.size(), 1u);
  EXPECT_EQ(ui.file_dialogs[0], FileDialogKind::kOpen);
  EXPECT_EQ(ui.last_dialog_ext, "elf");
  EXPECT_EQ(open.m_nFurthestToken, 1);

  CDialogCommand cancelled("SAVE", 0);
  EXPECT_EQ(cancelled.Match(0, "SAVE %G", &path), 0);
  EXPECT_EQ(ui.file_dialogs.back(), FileDialogKind::kSaveAs);
  // Code 1 marks a cancelled dialog, and the executor stays silent on it.
  EXPECT_EQ(cancelled.m_nErrorCode, 1);

  // Only a rest of exactly "%F" or "%G" asks.
  CDialogCommand longer("LOAD", 0);
  uint32_t v = 0;
  EXPECT_EQ(longer.Match(0, "LOAD %F %H", &path, &v), 0);
  // The count is unchanged from before, so the missing name was treated as a plain failure and no
  // dialog was opened.
  EXPECT_EQ(ui.file_dialogs.size(), 2u);
}

}  // namespace
