// The memory words against the recording target: dump layout and its
// continuation, entry and its prompt line, fill, move, search, the output
// port, raw emulator writes and the errors of rejected lines.
#include <algorithm>
#include <string>
#include <vector>

#include "debugger/command/console.h"
#include "debugger/families/tests/family_fixture.h"
#include "platform/strformat.h"

namespace {

// The helpers reach the target I/O object directly, so a test can set up and check memory without
// relying on the command words it is testing.
class MemoryWordsTest : public FamilyTest {
 protected:
  // Writes one byte at a time, in ascending order from the address, so the byte order of wider
  // units is left for the dump words to show.
  void Poke(uint32_t address, std::vector<uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) io->WriteValue(address + uint32_t(i), bytes[i], 1);
  }
  std::vector<uint8_t> Peek(uint32_t address, size_t length) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < length; ++i) out.push_back(uint8_t(io->ReadValue(address + uint32_t(i), 1)));
    return out;
  }
  // Takes the place of the user's view on the console. Each new command line replaces the last
  // one, while appended text adds up.
  struct PromptLine : IConsoleTarget {
    void AppendText(const std::string& text) override { output += text; }
    void SetCommandLineText(const std::string& text) override { line = text; }
    std::string output;
    std::string line;
  };
};

TEST_F(MemoryWordsTest, DumpFormatsAndLines) {
  // One set of bytes serves all four formats. 01 and 7F are unprintable and show as dots; 34 12 78
  // 56 is little-endian, giving the words 1234 5678 and the double word 56781234.
  Poke(0x100, {'H', 'i', 0x01, 0x7F, 0x34, 0x12, 0x78, 0x56});
  EXPECT_EQ(Run("DA 100 L4"), "* 00000100 Hi..\n");
  EXPECT_EQ(Run("DB 100 L4"), "* 00000100 48 69 01 7F \n");
  // The L length counts bytes, not units: L4 gives two words here and one double word below.
  EXPECT_EQ(Run("DW 104 L4"), "* 00000104 1234 5678 \n");
  EXPECT_EQ(Run("DD 104 L4"), "* 00000104 56781234 \n");
  EXPECT_EQ(CommandEnv().last_value, 0x56781234u);
  // A range of whole lines ends with one line end.
  std::string two = Run("DB 100 11F");
  // 100 to 11F is 32 bytes, two lines of sixteen. A third line end would mean an empty line after
  // a range that stops exactly on a line border.
  EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 2) << two;
  EXPECT_TRUE(two.starts_with("* 00000100 48 69")) << two;
  EXPECT_NE(two.find("\n* 00000110 "), std::string::npos) << two;
}

TEST_F(MemoryWordsTest, WordDumpOfOddRangeShowsLastWordPastTheEnd) {
  Poke(0x200, {1, 2, 3, 4, 5, 6});
  // The end address is included, so the range is five bytes. The third word starts at 204 and
  // takes the byte at 205 with it, hence 0605.
  EXPECT_EQ(Run("DW 200 204"), "* 00000200 0201 0403 0605 \n");
}

TEST_F(MemoryWordsTest, DumpWithoutArgumentContinuesInTheLastFormat) {
  std::string first = Run("DW 300");
  // Without an end address the dump covers four lines of sixteen bytes, 300 to 33F. That is why
  // the last line starts at 330 and the next D at 340.
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 4) << first;
  EXPECT_NE(first.find("* 00000330 "), std::string::npos);
  std::string next = Run("D");
  EXPECT_TRUE(next.starts_with("* 00000340 ")) << next;
  // Still words: eight units of four digits on a line.
  EXPECT_EQ(next.substr(11, 5).find(' '), 4u) << next;
}

TEST_F(MemoryWordsTest, DumpStopsOnTheAbortKey) {
  ui.keys_pending = 1;
  std::string text = Run("DB 0 FFF");
  // This must be fatal: the subtraction below would wrap around if the text were shorter than the
  // message.
  ASSERT_TRUE(text.ends_with(CDebug2Command::kAbortText)) << text;
  // Only whole lines stand before the message.
  const std::string before = text.substr(0, text.size() - std::string(CDebug2Command::kAbortText).size());
  EXPECT_TRUE(before.empty() || before.ends_with("\n")) << text;
  // A full byte line takes 60 characters, so fewer than four fit here, while the whole range would
  // need 256 lines.
  EXPECT_LT(text.size(), 200u);
}

TEST_F(MemoryWordsTest, AttributeDumpShowsFlags) {
  // SFR bytes outside the defined registers carry the no-register flag.
  uint8_t flags[2] = {};
  // The expected flags are read from the target, so the test pins the layout of the line and not
  // particular flag values.
  io->GetMemoryAttributes(flags, 0x7F00, 2);
  EXPECT_EQ(Run("DF 7F00 L2"), platform::StrPrintf("* 00007F00 %02X %02X \n", flags[0], flags[1]));
  EXPECT_EQ(CommandEnv().last_value, flags[1]);
}

TEST_F(MemoryWordsTest, EntryWritesAndPrompts) {
  PromptLine prompt;
  // The console keeps a pointer to a local object, so it has to be reset before the test returns.
  // Use only EXPECT in between: a failing ASSERT would leave early and skip the reset.
  TheConsole().m_pUserView = &prompt;
  Run("E 500 11 22 33");
  EXPECT_EQ(Peek(0x500, 3), (std::vector<uint8_t>{0x11, 0x22, 0x33}));
  EXPECT_EQ(host.events, (std::vector<NotifyCode>{ZN_MEMORY_CHANGED}));
  EXPECT_EQ(prompt.line, "");
  Run("E");
  // A bare E goes on after the last byte entered: three bytes from 500 lead to 503. The prompt
  // shows the byte now stored there.
  EXPECT_EQ(prompt.line, "[00000503]-" + platform::StrPrintf("%02X ", Peek(0x503, 1)[0]));
  Run("E 500");
  EXPECT_EQ(prompt.line, "[00000500]-11 ");

  // The prompt line comes back as a command.
  Run("[00000500]-11 AA BB");
  // The address in brackets and the old value after the dash are not taken as data. Only AA and BB
  // are written, and the next prompt shows the 33 still at 502.
  EXPECT_EQ(Peek(0x500, 2), (std::vector<uint8_t>{0xAA, 0xBB}));
  EXPECT_EQ(prompt.line, "[00000502]-33 ");
  Run("[00000502]-33 .");
  EXPECT_TRUE(prompt.line.starts_with("[00000503]-")) << prompt.line;
  Run("[00000503]-00 -");
  // The dash goes back one address. Finding 33 again also shows that the dot stepped past 502
  // without changing it.
  EXPECT_EQ(prompt.line, "[00000502]-33 ");
  prompt.line = "unchanged";
  // With a single blank after the old value the line is the prompt sent back unedited, which ends
  // the entry. A second blank, as below, steps on to the next address.
  Run("[00000502]-33 ");
  EXPECT_EQ(prompt.line, "unchanged");
  Run("[00000502]-33  ");
  EXPECT_TRUE(prompt.line.starts_with("[00000503]-")) << prompt.line;
  TheConsole().m_pUserView = nullptr;
}

TEST_F(MemoryWordsTest, FillRepeatsTheList) {
  Run("F 600 60F 1 2 3");
  // 600 to 60F is sixteen bytes: five full copies of the list and then its first value again.
  EXPECT_EQ(Peek(0x600, 17), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1,
                                                   Peek(0x610, 1)[0]}));
  // One notice covers the whole fill, not one for each byte.
  EXPECT_EQ(host.events, (std::vector<NotifyCode>{ZN_MEMORY_CHANGED}));
}

TEST_F(MemoryWordsTest, FillWritesWhatItCanAndReportsTheGap) {
  // RAM ends at 0x800: the gap after it takes nothing, and says so.
  const std::string text = Run("F 7FE 801 9");
  // A fill is not all or nothing: the two bytes below the gap stay written although the line ends
  // in an error, and the error names the first address that failed.
  EXPECT_EQ(Peek(0x7FE, 2), (std::vector<uint8_t>{9, 9}));
  EXPECT_EQ(LastErrorCode(text), 21051) << text;
  EXPECT_NE(text.find("Paramater : 800"), std::string::npos) << text;
}

TEST_F(MemoryWordsTest, MoveKeepsOverlappingSource) {
  Poke(0x700, {1, 2, 3, 4, 5, 6, 7, 8});
  // A plain upward copy would store 1 at 703 before reading the 4 there, and so repeat 1 2 3
  // through the destination.
  Run("M 700 707 703");  // destination inside the source, above its start
  EXPECT_EQ(Peek(0x703, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  Poke(0x700, {1, 2, 3, 4, 5, 6, 7, 8});
  // The opposite case: a copy from the top down would overwrite 705 with 8 before it was read. The
  // source is written anew first because the first move changed it.
  Run("M 703 707 701");  // downwards over itself
  EXPECT_EQ(Peek(0x701, 5), (std::vector<uint8_t>{4, 5, 6, 7, 8}));
}

TEST_F(MemoryWordsTest, SearchFindsMatchesRunningPastTheEnd) {
  Poke(0x100, {0xDE, 0xAD, 0x00, 0xDE, 0xAD});
  // The end address limits where a match may start. The one at 103 counts although its second byte
  // lies at 104.
  EXPECT_EQ(Run("S 100 103 DE AD"), "* Address [00000100]\n* Address [00000103]\n");
  EXPECT_EQ(CommandEnv().last_value, 0x103u);
  // Starting at 104 cuts off the DE at 103, and a search without a match prints nothing.
  EXPECT_EQ(Run("S 104 110 DE AD"), "");
}

TEST_F(MemoryWordsTest, OutputSetsThePortAndWaits) {
  std::vector<std::pair<int, int>> port;
  context.set_output_port = [&](uint8_t value, uint8_t step) { port.push_back({value, step}); };
  Run("OUTPUT 1A5");
  Run("OUTPUT 3 CYCLE");
  // 1A5 is cut to its low byte A5. The second number is the step flag, set only by CYCLE.
  EXPECT_EQ(port, (std::vector<std::pair<int, int>>{{0xA5, 0}, {3, 1}}));
  EXPECT_EQ(batch_control.log, (std::vector<std::string>{"wait 0 200", "wait 0 200"}));
}

TEST_F(MemoryWordsTest, EmulatorWordsOnlyWhileRunningAndBelowData) {
  EXPECT_EQ(LastErrorCode(Run("ER 10 1 2")), 21056);
  io->SetRunStateTo(CIo::RUN);
  // Drops the calls recorded so far, so that the list below holds only the raw writes of the next
  // line.
  io->ClearCalls();
  Run("ER 10 1 2");
  EXPECT_EQ(io->CallsNamed("IoWriteRaw"),
            (std::vector<IoCall>{{"IoWriteRaw", 10, 0x10, 1}, {"IoWriteRaw", 10, 0x11, 2}}));
  // Two bytes from 7FFF would reach 8000. The line is refused and the report shows 7FFF.
  std::string text = Run("ER 7FFF 1 2");
  EXPECT_EQ(LastErrorCode(text), 21051);
  EXPECT_NE(text.find("7FFF"), std::string::npos) << text;
}

TEST_F(MemoryWordsTest, MemoryWordsWantAStoppedTarget) {
  io->SetRunStateTo(CIo::RUN);
  for (const char* line : {"DB 0", "D", "E 100 1", "F 0 1 2", "M 0 1 10", "S 0 1 2", "SAVEROM x.hex"}) {
    EXPECT_EQ(LastErrorCode(Run(line)), 21055) << line;
  }
  std::vector<std::pair<int, int>> port;
  context.set_output_port = [&](uint8_t value, uint8_t step) { port.push_back({value, step}); };
  Run("OUTPUT 1");  // the port is written whatever the target does
  EXPECT_EQ(port.size(), 1u);
}

TEST_F(MemoryWordsTest, VariableQueryResetsTheStatusBar) {
  Run("VARVAL count");
  EXPECT_EQ(status, (std::vector<std::string>{"For Help, press F1"}));
  // The value tells which kind of query was made: 1 for a plain name, 2 for a scoped one. The
  // result says whether the name is known.
  context.variable_value = [](const std::string& name, bool scoped, uint32_t, std::string& value) {
    value = scoped ? "2" : "1";
    return name == "count";
  };
  status.clear();
  EXPECT_EQ(Run("VARVAL count"), "");
  EXPECT_EQ(status, (std::vector<std::string>{"For Help, press F1", "count = 1"}));
}

TEST_F(MemoryWordsTest, RejectedLinesNameTheToken) {
  struct Case {
    const char* line;
    int code;
    const char* token;
  };
  // An empty token skips the check of the named parameter; it stands with 21052, the code for
  // lines that end too early. The 100 in the fill list is refused because it does not fit in a
  // byte.
  const Case cases[] = {
      {"F 600", 21052, ""},
      {"F 600 610 100", 21051, "100"},
      {"M 600", 21052, ""},
      {"S 600 610 XYZ", 21051, "XYZ"},
      {"DB 1 2 3", 21051, "3"},
  };
  for (const Case& c : cases) {
    std::string text = Run(c.line);
    EXPECT_EQ(LastErrorCode(text), c.code) << c.line << "\n" << text;
    if (*c.token != 0) {
      EXPECT_NE(text.find(std::string("Paramater : ") + c.token), std::string::npos) << text;
    }
    EXPECT_GT(batch.end_all, 0) << c.line;
  }
}

}  // namespace
