// The software breakpoints kept per program by source position (their save
// lines, SBP REStore and the restore after a load), SBP LIST with symbol
// names, and CPU switching chips by loading a companion program.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "debugger/command/dialog_command.h"
#include "debugger/families/tests/family_fixture.h"
#include "debugger/core/settings/profile.h"

namespace {

using Lines = std::vector<std::string>;

// A program of a few source lines: each row is one line of one file, from
// its first address up to (not including) `end`.
class FakeProgramLines : public IProgramLines {
 public:
  struct Row {
    int file;
    uint32_t line;
    uint32_t first;
    uint32_t end;
  };
  std::vector<std::string> files;
  std::vector<Row> rows;
  std::map<uint32_t, std::string> symbols;  // code symbols by value

  bool CodeSymbolAt(uint32_t address, std::string& name) override {
    auto it = symbols.find(address);
    if (it == symbols.end()) return false;
    name = it->second;
    return true;
  }
  bool SourceLineOf(uint32_t address, int& file, uint32_t& line) override {
    for (const Row& r : rows) {
      if (address < r.first || address >= r.end) continue;
      file = r.file;
      line = r.line;
      return true;
    }
    return false;
  }
  bool LineFirstAddress(int file, uint32_t line, uint32_t& address) override {
    for (const Row& r : rows) {
      if (r.file != file || r.line != line) continue;
      address = r.first;
      return true;
    }
    return false;
  }
  std::string SourceFileName(int file) override {
    return file >= 0 && static_cast<size_t>(file) < files.size() ? files[static_cast<size_t>(file)]
                                                                 : "";
  }
  int FindSourceFile(const std::string& name) override {
    for (size_t i = 0; i < files.size(); ++i) {
      if (strcasecmp(files[i].c_str(), name.c_str()) == 0) return static_cast<int>(i);
    }
    return -1;
  }
  bool FindCodeSymbolInFile(const std::string& name, int file, uint32_t& address) override {
    for (const auto& [value, symbol] : symbols) {
      int at = -1;
      uint32_t line = 0;
      if (symbol != name || !SourceLineOf(value, at, line) || at != file) continue;
      address = value;
      return true;
    }
    return false;
  }
  // Moves every line of a file from `line` on by `lines` and `bytes`, as a
  // rebuild that added code there would.
  void Shift(int file, uint32_t line, uint32_t lines, uint32_t bytes) {
    std::map<uint32_t, std::string> moved;
    for (auto& [value, name] : symbols) {
      int at = -1;
      uint32_t l = 0;
      const bool shifts = SourceLineOf(value, at, l) && at == file && l >= line;
      moved[shifts ? value + bytes : value] = name;
    }
    symbols = moved;
    for (Row& r : rows) {
      if (r.file != file || r.line < line) continue;
      r.line += lines;
      r.first += bytes;
      r.end += bytes;
    }
  }
};

class SbpSetTest : public FamilyTest {
 protected:
  SbpSetTest() {
    program.files = {"MAIN.S", "UTIL.S", "MY FILE.S", "NOSYM.S"};
    program.rows = {
        {0, 3, 0x8000, 0x8002}, {0, 4, 0x8002, 0x8006},  {0, 5, 0x8006, 0x800A},
        {0, 7, 0x800A, 0x800C}, {1, 10, 0x8100, 0x8102}, {1, 11, 0x8102, 0x8104},
        {2, 0, 0x8200, 0x8202}, {2, 1, 0x8202, 0x8204},  {3, 0, 0x8300, 0x8302},
    };
    program.symbols = {{0x8000, "_start"}, {0x8100, "helper"}, {0x8200, "odd$name"}};
    context.program = &program;
  }
  Lines Saved() {
    Lines lines;
    profile.profile.GetApProfileStringArray(CDebug2Command::kPreviousSbpsKey, lines);
    return lines;
  }
  std::string List() { return Run("SBP LIST"); }

  FakeProgramLines program;
};

TEST_F(SbpSetTest, SavedLinesNameTheNearestFunctionAboveAndTheLineDistance) {
  Run("SBP 8002");
  Run("SBP 8006");
  Run("SBP DIS 8006");
  Run("SBP 8008");  // inside line 5: not saved
  Run("SBP 8102");
  Run("SBP 8202");  // a file name with a blank, a symbol with a dollar sign
  Run("SBP 8300");  // no function at or above it: not saved
  Run("SBP 8400");  // no source line at all: not saved
  EXPECT_EQ(Saved(), (Lines{
                         "@sbp restore enable MAIN.S _start 1",
                         "@sbp restore disable MAIN.S _start 2",
                         "@sbp restore enable UTIL.S helper 1",
                         "@sbp restore enable \"MY FILE.S\" \"odd$$name\" 1",
                     }));
  Run("SBP CLEAR ALL");
  EXPECT_EQ(Saved(), Lines{});
}

TEST_F(SbpSetTest, ListShowsTheCodeSymbolAtEachAddress) {
  Run("SBP 8000");
  Run("SBP 8002");
  Run("SBP DIS 8100");
  Run("SBP 8100");
  Run("SBP DIS 8100");
  EXPECT_EQ(List(),
            "* Software Break  : Enable\n"
            "* 01: [008000] Enable  _start\n"
            "* 02: [008002] Enable \n"
            "* 03: [008100] Disable helper\n");
}

TEST_F(SbpSetTest, RebuiltProgramGetsItsBreakpointsBackWhereTheLinesMoved) {
  Run("SBP 8006");
  Run("SBP DIS 8006");
  Run("SBP 8102");
  Run("SBP 8202");
  const Lines saved = Saved();
  ASSERT_EQ(saved.size(), 3u);

  // The load empties the table; the rebuilt program has two more lines and
  // four more bytes before the routine.
  io->DtIodBpt(CIo::kBptClear, nullptr);
  program.Shift(1, 10, 2, 4);
  host.events.clear();
  debug2->RestoreSbpSet(3);
  EXPECT_EQ(List(),
            "* Software Break  : Enable\n"
            "* 01: [008006] Disable\n"
            "* 02: [008106] Enable \n"
            "* 03: [008202] Enable \n");
  EXPECT_EQ(host.events, (std::vector<NotifyCode>(3, ZN_SBP_CHANGED)));

  // The unchanged program (4) too; a line that no longer fits is skipped
  // and nothing is saved over the set.
  io->DtIodBpt(CIo::kBptClear, nullptr);
  program.symbols.erase(0x8104);
  debug2->RestoreSbpSet(4);
  EXPECT_EQ(List(),
            "* Software Break  : Enable\n"
            "* 01: [008006] Disable\n"
            "* 02: [008202] Enable \n");
  EXPECT_EQ(Saved(), saved);
  EXPECT_EQ(TheConsole().m_strConsole.find("Code:"), std::string::npos);
}

TEST_F(SbpSetTest, ComparisonCodesDecideWhatTheLoadRestores) {
  Run("SBP 8002");
  io->DtIodBpt(CIo::kBptClear, nullptr);
  debug2->RestoreSbpSet(0);  // LOAD NOMSG: nothing
  EXPECT_EQ(Saved().size(), 1u);
  EXPECT_TRUE(List().ends_with("* No software break is set.\n"));
  for (int other : {1, 2}) {
    Run("SBP 8002");
    io->DtIodBpt(CIo::kBptClear, nullptr);
    debug2->RestoreSbpSet(other);
    EXPECT_EQ(Saved(), Lines{}) << other;
    debug2->RestoreSbpSet(3);
    EXPECT_TRUE(List().ends_with("* No software break is set.\n")) << other;
  }
}

TEST_F(SbpSetTest, OnlyRestoreLinesRunFromTheProfile) {
  Run("SBP 8100");
  profile.profile.SetApProfileStringArray(
      CDebug2Command::kPreviousSbpsKey,
      {"@sbp 8000", "sbp clear all", "@echo x", "sbp restore enable MAIN.S _start 1", "", "@"});
  debug2->RestoreSbpSet(3);
  EXPECT_EQ(List(),
            "* Software Break  : Enable\n"
            "* 01: [008100] Enable  helper\n"
            "* 02: [008002] Enable \n");
}

TEST_F(SbpSetTest, RestoreFormAddsByFunctionAndRefusesEachMissingPiece) {
  host.events.clear();
  EXPECT_EQ(Run("SBP RES DISABLE main.s _start 1"), "");
  EXPECT_EQ(Run("SBP RESTORE ENABLE MAIN.S _start 4"), "");
  EXPECT_EQ(List(),
            "* Software Break  : Enable\n"
            "* 01: [008002] Disable\n"
            "* 02: [00800A] Enable \n");
  EXPECT_EQ(host.events, (std::vector<NotifyCode>(2, ZN_SBP_CHANGED)));
  EXPECT_EQ(Saved(), Lines{});  // the restore form does not save

  struct Case {
    const char* line;
    int code;
    const char* token;
  };
  const Case refused[] = {
      {"SBP RES", 21052, "<EOL>"},
      {"SBP RES MAYBE MAIN.S _start 1", 21051, "MAYBE"},
      {"SBP RES ENABLE", 21052, "<EOL>"},
      {"SBP RES ENABLE NONE.S _start 1", 21051, "NONE.S"},
      {"SBP RES ENABLE MAIN.S", 21052, "<EOL>"},
      {"SBP RES ENABLE MAIN.S helper 1", 21051, "helper"},  // in another file
      {"SBP RES ENABLE MAIN.S _START 1", 21051, "_START"},  // names match exactly
      {"SBP RES ENABLE MAIN.S _start", 21052, "<EOL>"},
      {"SBP RES ENABLE MAIN.S _start x", 21051, "x"},
      {"SBP RES ENABLE MAIN.S _start 3", 21051, "3"},    // line 6 has no address
      {"SBP RES ENABLE MAIN.S _start -1", 21051, "-1"},  // line 2 neither
      {"SBP RES ENABLE MAIN.S _start 1 more", 21051, "more"},
  };
  for (const Case& c : refused) {
    const std::string text = Run(c.line);
    EXPECT_EQ(LastErrorCode(text), c.code) << c.line << "\n" << text;
    EXPECT_NE(text.find(std::string("Paramater : ") + c.token), std::string::npos) << c.line << "\n"
                                                                                   << text;
  }
}

// Two chips besides the current one: TQ71F100 with its companion program,
// TQ71F200 without one.
std::vector<ChipRecord> CpuChips() {
  ChipRecord current = TestChip();
  std::strcpy(current.szSubName, "odd \"name\" $1.elf");
  ChipRecord second = TestChip();
  std::strcpy(second.szName, "TQ71F100");
  std::strcpy(second.szSubName, "second.elf");
  std::strcpy(second.szChipList, "TQ71F100/TQ71F101/");
  ChipRecord bare = TestChip();
  std::strcpy(bare.szName, "TQ71F200");
  bare.szSubName[0] = '\0';
  std::strcpy(bare.szChipList, "TQ71F200/");
  return {current, second, bare};
}

// The program family's place in the executor, recording the LOAD lines.
struct LoadRecorder : ICommandFamily {
  int OnCommand(CDialogCommand& command) override {
    if (command.Match(0, "LOAD") == 0) return 0;
    lines.push_back(command.m_astrTokens);
    return 1;
  }
  std::vector<std::vector<std::string>> lines;
};

class CpuTest : public FamilyTest {
 protected:
  CpuTest() : FamilyTest(CpuChips()) { CommandEnv().families[kFamilyProgramData] = &loads; }
  LoadRecorder loads;
};

TEST_F(CpuTest, SwitchingLoadsTheChipsCompanionProgramAsOneToken) {
  EXPECT_EQ(Run("CPU *"), "");
  EXPECT_EQ(Run("CPU TQ71F101"), "");
  using Tokens = std::vector<std::string>;
  ASSERT_EQ(loads.lines.size(), 2u);
  EXPECT_EQ(loads.lines[0], (Tokens{"LOAD", "odd \"name\" $1.elf", "NOMSG"}));
  EXPECT_EQ(loads.lines[1], (Tokens{"LOAD", "second.elf", "NOMSG"}));
  EXPECT_EQ(batch_control.log, (Lines{"wait 3 0", "wait 3 0"}));

  struct Case {
    const char* line;
    const char* token;
  };
  for (const Case& c :
       {Case{"CPU TQ9", "TQ9"}, Case{"CPU TQ71F10", "TQ71F10"}, Case{"CPU TQ71F200", "TQ71F200"}}) {
    const std::string text = Run(c.line);
    EXPECT_EQ(LastErrorCode(text), 21051) << c.line << "\n" << text;
    EXPECT_NE(text.find(std::string("Paramater : ") + c.token), std::string::npos) << text;
  }
  EXPECT_EQ(loads.lines.size(), 2u);
  EXPECT_EQ(batch_control.log.size(), 2u);
}

TEST_F(CpuTest, TheCurrentChipWithoutACompanionIsKeptQuietly) {
  // Start-up's "+CPU *" on such a chip is no error: it is already selected.
  chips.records[0].szSubName[0] = '\0';
  EXPECT_EQ(Run("CPU *"), "");
  EXPECT_TRUE(loads.lines.empty());
}

}  // namespace
