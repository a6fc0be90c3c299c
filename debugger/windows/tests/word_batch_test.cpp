// The word-space window's command words over a target whose word space
// answers function * 0x100 + sub-address: operand forms, listings, writes,
// fills, compares and what they do to a running batch file.
#include "debugger/windows/word_batch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "debugger/command/console.h"
#include "debugger/command/string_table.h"
#include "debugger/command/ui_services.h"
#include "debugger/windows/tests/memwin_fakes.h"
#include "debugger/windows/word_pane.h"
#include "testing/temp_folder.h"

namespace dbgwin::test {
namespace {

struct FakeRunner : IWordBatchRunner {
  bool BatchRunning() override { return running; }
  bool StartBatch(const std::string& file, const std::vector<std::string>& tokens) override {
    started.push_back(file);
    startTokens = tokens;
    if (!startSucceeds) return false;
    running = true;
    return true;
  }
  void EndAllBatches() override {
    ++endAll;
    running = false;
  }
  void WaitTimed(uint32_t ms) override { waits.push_back(ms); }
  void WaitForKey() override { ++keyWaits; }

  bool running = false;
  bool startSucceeds = true;
  std::vector<std::string> started;
  std::vector<std::string> startTokens;
  int endAll = 0;
  std::vector<uint32_t> waits;
  int keyWaits = 0;
};

struct KeyUi : IUiServices {
  bool ShowFileDialog(FileDialogKind, const std::string&, const std::string&,
                      std::string&) override {
    ++dialogs;
    return false;
  }
  void ShowErrorDialog(int, const std::string&, bool) override {}
  bool ShowConfirmation(int, const std::string&) override { return false; }
  void Beep() override {}
  bool PollKeyDown() override { return keyDown; }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  bool keyDown = false;
  int dialogs = 0;
};

struct Capture : IConsoleTarget {
  void AppendText(const std::string& text) override { output += text; }
  void SetCommandLineText(const std::string&) override {}
  std::string output;
};

class WordBatchTest : public ::testing::Test {
 protected:
  WordBatchTest() {
    CommandEnv() = CommandEnvironment{};
    CommandEnv().ui = &ui;
    TheConsole().m_pUserView = &console;
  }
  ~WordBatchTest() override {
    TheConsole().m_pUserView = nullptr;
    CommandEnv() = CommandEnvironment{};
  }
  // Offers a line as the executor does; the command stays for a look.
  int Run(const std::string& line) {
    commands.push_back(std::make_unique<CDialogCommand>(line, 0));
    return words.OnCommand(*commands.back());
  }
  CDialogCommand& Last() { return *commands.back(); }
  std::string TakeOutput() { return std::exchange(console.output, {}); }

  KeyUi ui;
  Capture console;
  RawIo io;
  FakeRunner runner;
  CWordBatch words{io, runner};
  std::vector<std::unique_ptr<CDialogCommand>> commands;
};

TEST_F(WordBatchTest, OperandFormsGiveTheBankAndRangeOfOneBank) {
  const struct {
    const char* operands;  // after "#D", with last bank 3 and next address 0140
    int form;
    uint16_t bank, start, end;
  } cases[] = {
      {"", 0, 3, 0x140, 0x17F},
      {" 5:10", 1, 5, 0x10, 0x4F},
      {" 2:FFF0 L40", 2, 2, 0xFFF0, 0xFFFF},  // the end is capped at the bank's end
      {" 2:FFF0", 1, 2, 0xFFF0, 0xFFFF},
      {" 2:10 L1", 2, 2, 0x10, 0x10},
      {" 2:10 5", 2, 2, 0x10, 0x10},  // an end below the start is raised to it
      {" 2:10 LOOP", -1, 0, 0, 0},    // neither a length nor an address
      {" 100", 1, 3, 0x100, 0x13F},   // a plain address stays in the last bank
      {" 0:100", 1, 0, 0x100, 0x13F},
      {" FFFFFFFF", 1, 0xFF, 0xFFFF, 0xFFFF},
      {" 2:10 L0", -1, 0, 0, 0},  // no words is no range
      {" 2:10 L10000", -1, 0, 0, 0},
      {" 2:10 10000", -1, 0, 0, 0},
      {" 2:10 20 30", 2, 2, 0x10, 0x20},  // later tokens belong to the operation
      {" nosuch", -1, 0, 0, 0},
      {" nosuch 10", -1, 0, 0, 0},
      {" 1:((((", -1, 0, 0, 0},
  };
  ASSERT_EQ(Run("#D 3:100"), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operands);
    CDialogCommand command(std::string("#D") + c.operands, 0);
    WordRange range;
    ASSERT_EQ(words.ParseWordRange(command, range), c.form);
    if (c.form < 0) continue;
    EXPECT_EQ(range.bank, c.bank);
    EXPECT_EQ(range.start, c.start);
    EXPECT_EQ(range.end, c.end);
  }
}

TEST_F(WordBatchTest, ListingsReadLowBanksFromTheirReadFunctionAndContinue) {
  ASSERT_EQ(Run("#READ 12:0 L9"), 1);
  EXPECT_EQ(TakeOutput(), "* 12:0000  1200 1201 1202 1203 1204 1205 1206 1207\n* 12:0008  1208\n");
  ASSERT_EQ(Run("#D 3:0 1"), 1);
  EXPECT_EQ(TakeOutput(), "* 3:0000  6300 6301\n");  // bank 3 is function 0x63
  ASSERT_EQ(Run("#d 1:100"), 1);
  TakeOutput();
  ASSERT_EQ(Run("#D"), 1);
  const std::string next = TakeOutput();
  EXPECT_EQ(next.rfind("* 1:0140  6240 ", 0), 0u) << next;
  EXPECT_NE(next.find("\n* 1:0178 "), std::string::npos) << next;
  EXPECT_EQ(next.find("1:0180"), std::string::npos) << next;
  // After the bank's last word the next listing starts again at 0000.
  ASSERT_EQ(Run("#D 1:FFC0"), 1);
  TakeOutput();
  ASSERT_EQ(Run("#D"), 1);
  EXPECT_EQ(TakeOutput().rfind("* 1:0000  6100 ", 0), 0u);
  EXPECT_EQ(words.LastBank(), 1);
  // More operands than the forms know, or an unknown symbol: not taken,
  // and nothing read.
  io.ClearCalls();
  for (const char* line : {"#D 1:0 2 3", "#D nosuch", "#D nosuch 10", "#READX 1:0"}) {
    EXPECT_EQ(Run(line), 0) << line;
  }
  EXPECT_TRUE(TakeOutput().empty());
}

TEST_F(WordBatchTest, TheAbortKeyEndsAWholeBankListing) {
  ui.keyDown = true;
  ASSERT_EQ(Run("#D 20:0 FFFF"), 1);
  const std::string out = TakeOutput();
  EXPECT_LT(out.size(), 400u) << out;
  EXPECT_EQ(out.substr(out.size() - 21), "\n\n* Command Aborted\n\n");
  // The words stay read.
  EXPECT_EQ(words.WordSpaceBuffer()[0xFFFF], 0x1FFF);
}

TEST_F(WordBatchTest, WritesAndFillsGoToTheBankItselfAndCompareReadsItsReadFunction) {
  ASSERT_EQ(Run("#FILL 12:0 0F 1 2 3"), 1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(io.Word(0x12, i), (i % 3) + 1) << i;
  EXPECT_EQ(io.Word(0x12, 0x10), 0x1210);  // nothing past the range
  ASSERT_EQ(Run("#COMPARE 12:0 0F 1 2 3"), 1);
  EXPECT_EQ(TakeOutput(), "");
  // Bank 2 is written at function 2 but compared at function 0x62.
  ASSERT_EQ(Run("#F 2:0 0F 1 2 3"), 1);
  EXPECT_EQ(io.Word(2, 0), 1);
  ASSERT_EQ(Run("#C 2:0 0F 1 2 3"), 1);
  EXPECT_EQ(TakeOutput(), "* Data unmatched 2:0000=6200 != 0001\n* ERROR : 16 Data unmatched\n");
  // A pattern longer than the range is cut; a whole bank is one transfer.
  ASSERT_EQ(Run("#F 30:FFFE FFFF 7 8 9"), 1);
  EXPECT_EQ(io.Word(0x30, 0xFFFF), 8);
  ASSERT_EQ(Run("#F 31:0 FFFF ABCD"), 1);
  EXPECT_EQ(io.Word(0x31, 0xFFFF), 0xABCD);

  ASSERT_EQ(Run("#WRITE 1:10 5 6"), 1);
  EXPECT_EQ(io.Word(1, 0x10), 5);
  EXPECT_EQ(io.Word(1, 0x11), 6);
  EXPECT_EQ(words.NextAddress(), 0x10);
  const struct {
    const char* line;
    int errorToken;  // 0: no parameter error
  } refused[] = {
      {"#E 1:10", 0},          // no data
      {"#E", 0},               // no address
      {"#E 1:10 10000", 0},    // not a word
      {"#E 1:FFFE 1 2 3", 4},  // the third word would be in the next bank
      {"#F 1:0 1:F 5", 0},     // the end is not a 16-bit address
      {"#F 1:0 F", 0},         // no pattern
      {"#F 1:0 5", 0},         // a start and a pattern, no end
      {"#C 1:0 F", 0},
      {"#T 1:0", 0},
  };
  io.ClearCalls();
  for (const auto& c : refused) {
    EXPECT_EQ(Run(c.line), 0) << c.line;
    if (c.errorToken != 0) {
      EXPECT_EQ(Last().m_nErrorCode, kStrInvalidParameter) << c.line;
      EXPECT_EQ(Last().m_strErrorParam, Last().m_astrTokens[c.errorToken]) << c.line;
    }
  }
  EXPECT_TRUE(io.CallsNamed("IoWriteRaw").empty());
}

TEST_F(WordBatchTest, MismatchesPauseOrEndTheRunningBatch) {
  // Outside a batch file: the two lines, and no batch state changes.
  ASSERT_EQ(Run("#C 40:0 1 0"), 1);
  ASSERT_EQ(Run("#T 40:0 1 0"), 1);
  EXPECT_EQ(runner.keyWaits, 0);
  EXPECT_EQ(runner.endAll, 0);
  TakeOutput();
  runner.running = true;
  ASSERT_EQ(Run("#C 40:0 1 0"), 1);
  EXPECT_EQ(TakeOutput(),
            "* Data unmatched 40:0000=4000 != 0000\n* ERROR : 2 Data unmatched\n"
            "* Push any key to continue batch\n");
  EXPECT_EQ(runner.keyWaits, 1);
  EXPECT_TRUE(runner.running);
  ASSERT_EQ(Run("#T 40:0 1 0"), 1);
  EXPECT_EQ(runner.endAll, 1);
  EXPECT_EQ(runner.keyWaits, 1);
}

TEST_F(WordBatchTest, WaitCountsTenthsInsideABatchOnly) {
  ASSERT_EQ(Run("#WAIT 5"), 1);
  EXPECT_TRUE(runner.waits.empty());
  runner.running = true;
  ASSERT_EQ(Run("#WAIT"), 1);
  ASSERT_EQ(Run("#WAIT 5"), 1);
  ASSERT_EQ(Run("#WAIT 42949672"), 1);
  EXPECT_EQ(runner.waits, (std::vector<uint32_t>{100, 500, 4294967200u}));
  // Counts that would wrap, signs, other text and extra operands.
  for (const char* line :
       {"#WAIT 42949673", "#WAIT 99999999999", "#WAIT -1", "#WAIT 5 6", "#WAIT x", "#WAIT 0x5"}) {
    EXPECT_EQ(Run(line), 0) << line;
  }
  EXPECT_EQ(runner.waits.size(), 3u);
}

TEST_F(WordBatchTest, ShortWordsBelongToTheWindowOnlyWhileItsBatchRuns) {
  testing_support::TempFolder folder;
  const std::string file = folder.Write("zem.cmd", "D 100\n");
  // D is the debugger's own dump while no RUN batch runs.
  EXPECT_EQ(Run("D 100"), 0);
  EXPECT_EQ(Last().m_astrTokens[0], "D");
  ASSERT_EQ(Run("RUN " + file + " one two"), 1);
  EXPECT_EQ(runner.started, (std::vector<std::string>{file}));
  EXPECT_EQ(runner.startTokens.size(), 4u);
  EXPECT_TRUE(words.RunFlag());
  ASSERT_EQ(Run("#D 3:0"), 1);
  TakeOutput();
  ASSERT_EQ(Run("D 100"), 1);
  EXPECT_EQ(TakeOutput().rfind("* 3:0100 ", 0), 0u);
  // A refused short word keeps its '#' form, so no other command runs it.
  EXPECT_EQ(Run("d nosuch"), 0);
  EXPECT_EQ(Last().m_astrTokens[0], "#d");
  // A batch that runs itself again only starts over.
  ASSERT_EQ(Run("RUN " + file), 1);
  EXPECT_EQ(runner.started.size(), 2u);
  words.OnIdle();
  EXPECT_TRUE(words.RunFlag());
  runner.running = false;
  words.OnIdle();
  EXPECT_FALSE(words.RunFlag());
  EXPECT_EQ(Run("D 100"), 0);

  // A missing file, no file and no dialog answer, and a start the batch
  // runner refuses: not taken, and the short words stay the debugger's.
  EXPECT_EQ(Run("RUN " + folder.File("gone.cmd")), 0);
  EXPECT_EQ(Last().m_nErrorCode, kStrFileReadError);
  EXPECT_EQ(Run("RUN"), 0);
  EXPECT_EQ(ui.dialogs, 1);
  runner.startSucceeds = false;
  EXPECT_EQ(Run("RUN " + file), 0);
  EXPECT_EQ(Last().m_nErrorCode, kStrInvalidParameter);
  EXPECT_FALSE(words.RunFlag());
}

TEST(WordSpaceWindow, AOneOperandListingMovesTheWindowToTheWord) {
  FakeApp app;
  RawIo io;
  FakeRunner runner;
  FakePaneHost host;
  host.width = 1200, host.height = 400;
  CViewZem zem(app, io);
  ASSERT_TRUE(zem.OnCreate(&host));
  CWordBatch words(io, runner, &zem);
  CDialogCommand unattached("#D 5:13", 0);
  EXPECT_EQ(zem.OnCommand(unattached), 0);
  zem.AttachWordBatch(&words);
  CDialogCommand one("#D 5:13", 0);
  ASSERT_EQ(zem.OnCommand(one), 1);
  EXPECT_EQ(zem.TextPane().m_nBank, 5);
  EXPECT_EQ(zem.BankSelector().m_strText, "5");
  EXPECT_EQ(zem.TextPane().m_ptCursor, (Cell{15, 1}));
  CDialogCommand ranged("#D 7:10 1F", 0);
  ASSERT_EQ(zem.OnCommand(ranged), 1);
  EXPECT_EQ(zem.TextPane().m_nBank, 5);
}

}  // namespace
}  // namespace dbgwin::test
