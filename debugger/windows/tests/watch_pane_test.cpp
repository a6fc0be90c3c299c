// The WATCH window: the line of every kind, mode and display, the WP words,
// the table's limits, cut and paste, and the stored and per-program table.
#include <gtest/gtest.h>

#include "debugger/command/notify_codes.h"
#include "debugger/windows/drop_data.h"
#include "debugger/windows/tests/memwin_fakes.h"
#include "debugger/windows/watch_pane.h"

namespace dbgwin::test {
namespace {

// Exercises the watch window through the text of its WP command and reads the result back from its
// table or its painted lines. The fixture connects the window to a fake program, which supplies
// symbols and an identity, and to a fake target whose memory holds known bytes. A definition
// offered as text becomes a table entry, and reading a line of the pane fetches the target's bytes
// and formats them. Symbols, program id and run state can be changed in mid-test to see what the
// table keeps.
struct FakeWatchProgram : IWatchProgram {
  bool ProgramId(std::string& out) override {
    out = id;
    // An empty id stands for no program; out is written in both cases.
    return !id.empty();
  }
  bool SymbolTableLoaded() override { return !symbols.empty(); }
  bool SymbolByIndex(ElfSymbol& s) override {
    for (const ElfSymbol& e : symbols)
      if (e.index == s.index) return (s = e, true);
    return false;
  }
  bool SymbolByName(ElfSymbol& s) override {
    for (const ElfSymbol& e : symbols)
      if (e.name == s.name) return (s = e, true);
    return false;
  }
  std::vector<ElfSymbol> DataSymbols() override { return symbols; }
  std::vector<std::string> SourceFiles() override { return files; }
  std::string id = "prog 1";
  std::vector<ElfSymbol> symbols = {{1, "counter", kSymData, 2, 0x100},
                                    {2, "a_very_long_symbol_name", kSymData, 4, 0x200},
                                    {3, "MAIN.C'local", kSymData, 1, 0x300}};
  std::vector<std::string> files = {"/src/main.c"};
};

class WatchTest : public WindowTest {
 protected:
  WatchTest() : watch(app, Io(), program) {
    CViewWch::ResetTableSkip();
    watch.SetHost(&viewHost);
    EXPECT_TRUE(watch.OnCreate(&paneHost));
    // The bytes from 0x100 on are 0x81, 0x82 and so forth. Their top bit is set, so signed and
    // unsigned types show different numbers: 0x81 is -127 as CHAR and 129 as BYTE.
    for (uint32_t i = 0; i < 16; ++i) Io().target[0x100 + i] = static_cast<uint8_t>(0x81 + i);
    Io().target[0x40] = 0x08;  // a byte pointer to 0x08 (and 0x7F08)
    Io().target[0x41] = 0x01;  // with 0x40 a word pointer to 0x108
    // The bytes were written straight into the fake target, so cached data must be dropped before
    // the window reads.
    Io().InvalidateDataCache();
  }
  std::string Text(int line) {
    std::string t = ReadLine(watch.TextPane(), line).text;
    // On a blank line the search finds nothing and returns npos; adding 1 wraps to 0, which gives
    // an empty string.
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  FakeWatchProgram program;
  CViewWch watch;
};

TEST_F(WatchTest, LinesOfEveryKindModeAndDisplay) {
  struct Case {
    const char* line;
    const char* head;  // columns 0-38
    std::string values;  // from column 39
  };
  // Words are low byte first: INT at 0x102 reads 83 84, which is 0x8483 or -31613. WORD% follows
  // the word at 0x40 to 0x108 and shows 0x8A89 in binary. BYTE* adds the byte 08 and the offset 1
  // to 7F00, giving 7F09. LEN counts bytes, and three bytes of WORD show as two whole words.
  const Case cases[] = {
      {"WP counter", "01) B  counter Hex-L2", "[0100]=81 82"},
      {"WP TYPE:CHAR DISPLAY:DEC LEN:3 counter", "02) C  counter Dec-L3", "[0100]=-127 -126 -125"},
      {"WP TYPE:WORD LEN:3 counter", "03) W  counter Hex-L3", "[0100]=8281 8483"},
      {"WP TYPE:INT DISPLAY:DEC LEN:2 OFFSET:2 counter", "04) I  counter+2 Dec-L2", "[0102]=-31613"},
      {"WP TYPE:BYTE# LEN:1 40", "05) B# 40 Hex-L1", "[[0040]]=[0008]=39"},
      {"WP TYPE:WORD% DISPLAY:BIN LEN:2 40", "06) W% 40 Bin-L2", "[[0040]]=[0108]=1000101010001001"},
      {"WP TYPE:BYTE DISPLAY:OCT LEN:2 counter", "07) B  counter Oct-L2", "[0100]=201 202"},
      {"WP DISPLAY:ASCII LEN:2 a_very_long_symbol_name", "08) B  a_very_long_ Asc-L2", "[0200]=.."},
      {"WP TYPE:BYTE* LEN:1 OFFSET:1 40", "09) B* 40+1 Hex-L1", "[7F00+[0040]+1]=[7F09]="},
  };
  int line = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(Offer(watch, c.line), 1) << c.line;
    const std::string text = ReadLine(watch.TextPane(), line++).text;
    std::string head = text.substr(0, 39);
    head.erase(head.find_last_not_of(' ') + 1);
    EXPECT_EQ(head, c.head) << c.line;
    // Only the expected start is compared, because the last case reads an address whose content
    // the test does not set.
    EXPECT_EQ(text.substr(39, c.values.size()), c.values) << c.line;
  }
  EXPECT_EQ(watch.TextPane().m_nLines, 9);
}

TEST_F(WatchTest, ALongLineStopsAtTheGridsEdge) {
  ASSERT_EQ(Offer(watch, "WP DISPLAY:BIN LEN:40 counter"), 1);
  const std::string text = ReadLine(watch.TextPane(), 0).text;
  // 40 bytes need 320 binary digits, more than the 128 columns. A last column that is not blank
  // shows the text is cut there, not earlier.
  EXPECT_EQ(text.size(), 128u);
  EXPECT_NE(text.back(), ' ');
}

TEST_F(WatchTest, ValuesTheTargetCannotDeliverShowAsAsterisks) {
  ASSERT_EQ(Offer(watch, "WP LEN:3 DISPLAY:DEC counter"), 1);
  ASSERT_EQ(Offer(watch, "WP TYPE:BYTE# 40"), 1);
  EXPECT_EQ(Text(0).substr(39), "[0100]=129 130 131");
  // While the target runs, the pointer cell cannot be read either, so the second line loses its
  // address as well as its value.
  Io().SetRunState(CIo::RUN);
  EXPECT_EQ(Text(0).substr(39), "[0100]=***");
  EXPECT_EQ(Text(1).substr(39), "[[0040]]=[????]=**");
}

TEST_F(WatchTest, BadDefinitionsNameTheirToken) {
  struct Case {
    const char* line;
    const char* param;
  };
  // Options must come before the target, so in the second case the target itself is named as
  // wrong. CLEAR 1 fails because the table is empty, and the error names the word, not the number.
  const Case cases[] = {
      {"WP TYPE:LONG counter", "TYPE:LONG"},
      {"WP counter DISPLAY:HEX", "counter"},
      {"WP MODULE:OTHER.C counter", "MODULE:OTHER.C"},
      {"WP nosuchname+", "nosuchname+"},
      {"WP 8000", "8000"},  // program memory is no data address
      {"WP CLEAR 1", "CLEAR"},
      {"WP MODIFY x", "MODIFY"},
  };
  for (const Case& c : cases) {
    CDialogCommand* cmd = nullptr;
    EXPECT_EQ(Offer(watch, c.line, &cmd), 0) << c.line;
    EXPECT_EQ(cmd->m_nErrorCode, 21051) << c.line;
    EXPECT_EQ(cmd->m_strErrorParam, c.param) << c.line;
  }
  EXPECT_EQ(watch.Table().count, 0);
}

TEST_F(WatchTest, DefinitionsByAddressModuleAndReplace) {
  ASSERT_EQ(Offer(watch, "WP LEN:4 TYPE:word DISPLAY:dec 7F0"), 1);
  WatchPointEntry e = watch.Table().entries[0];
  // The fields are symbol index (-1 for a plain address), address, type, display, length and
  // offset.
  EXPECT_EQ(e, (WatchPointEntry{-1, 0x7F0, 4, 3, 4, 0}));
  ASSERT_EQ(Offer(watch, "WP MODULE:MAIN.C local"), 1);
  EXPECT_EQ(watch.Table().entries[1].symbol, 3);
  ASSERT_EQ(Offer(watch, "WP REPLACE:3 counter"), 1);  // only two entries: appended
  ASSERT_EQ(Offer(watch, "WP REPLACE:1 counter"), 1);
  EXPECT_EQ(watch.Table().count, 3);
  EXPECT_EQ(watch.Table().entries[0].symbol, 1);
  EXPECT_EQ(watch.Table().entries[0].length, 2);
  app.commands.clear();
  ASSERT_EQ(Offer(watch, "WP MODIFY 2"), 1);
  EXPECT_EQ(app.commands, (std::vector<std::string>{"@window _wps", "@wpmod 2 \"MAIN.C'local\" BYTE HEX 1 0"}));
  // Entry numbers count from 1 here as in the WP words, while the entries array counts from 0. The
  // offset 0x10 goes out as 10, in hexadecimal.
  watch.SetEntry(1, {-1, 0x1234, 3, 0, 2, 0x10});
  app.commands.clear();
  Offer(watch, "WP MODIFY 1");
  EXPECT_EQ(app.commands.back(), "@wpmod 1 \"01234\" BYTE HEX 2 10");
  EXPECT_EQ(Offer(watch, "WP CLEAR 2 extra"), 1);
  EXPECT_EQ(watch.Table().count, 2);
  EXPECT_EQ(Offer(watch, "wp clear all"), 1);
  EXPECT_EQ(watch.Table().count, 0);
  app.commands.clear();
  EXPECT_EQ(Offer(watch, "WP"), 1);
  EXPECT_EQ(app.commands, (std::vector<std::string>{"@window _wps"}));
}

TEST_F(WatchTest, TheTableHoldsThirtyTwoEntries) {
  // The 33rd definition is also answered with 1, yet the table stays at 32: a full table drops a
  // valid entry without an error.
  for (int i = 0; i < 33; ++i) EXPECT_EQ(Offer(watch, "WP counter"), 1);
  EXPECT_EQ(watch.Table().count, 32);
  CDialogCommand* cmd = nullptr;
  EXPECT_EQ(Offer(watch, "WP CLEAR 33", &cmd), 0);
  // A full table still names a target that is neither symbol nor address.
  EXPECT_EQ(Offer(watch, "WP nosuchname+", &cmd), 0);
  EXPECT_EQ(cmd->m_nErrorCode, 21051);
  EXPECT_EQ(cmd->m_strErrorParam, "nosuchname+");
  EXPECT_EQ(watch.Table().count, 32);
  CDropData item;
  item.m_present = DDF_WATCHPOINT;
  watch.TextPane().PasteAt({}, item);
  EXPECT_EQ(watch.Table().count, 32);
}

TEST_F(WatchTest, CutPasteDeleteAndThePanesCommands) {
  Offer(watch, "WP counter");
  Offer(watch, "WP TYPE:WORD 40");
  CTextWch& pane = watch.TextPane();
  pane.SetCursorCell(false, 0, 1);
  EXPECT_EQ(pane.CanCutAt({}), DDF_WATCHPOINT);
  CDropData item;
  pane.CutAt({}, item);
  EXPECT_EQ(watch.Table().count, 1);
  EXPECT_EQ(item.m_watchPoint[1], 0x40u);
  pane.PasteAt({}, item);
  EXPECT_EQ(watch.Table().count, 2);
  EXPECT_EQ(watch.Table().entries[1].address, 0x40u);
  pane.OnCellAction(3, 1);
  EXPECT_EQ(app.commands.back(), "@wp modify 2");
  EXPECT_EQ(pane.GetContextMenuId(0, pane.m_nLineHeight * 1 + 1), 3030);
  std::string answer;
  watch.AnswerQuery(ZN_QUERY_PARAMETER1, answer);
  EXPECT_EQ(answer, "2");
  EXPECT_EQ(pane.GetContextMenuId(0, pane.m_nLineHeight * 5), 0);
  pane.SetCursorCell(false, 0, 0);
  EXPECT_TRUE(pane.OnDeleteKey());
  EXPECT_EQ(watch.Table().count, 1);
}

TEST_F(WatchTest, TheTableComesBackForTheSameProgramBoundByName) {
  Offer(watch, "WP counter");
  Offer(watch, "WP 7F0");
  Offer(watch, "WP TYPE:INT a_very_long_symbol_name");
  // The same program again, its symbols moved; one vanished.
  program.symbols = {{7, "counter", kSymData, 2, 0x180}};
  watch.OnNotify(ZN_PROGRAM_LOADED, 4);
  // The counter is found again by name and takes its new index 7 and address 0x180. The plain
  // address stays, and the entry whose symbol vanished is dropped.
  ASSERT_EQ(watch.Table().count, 2);
  EXPECT_EQ(watch.Table().entries[0], (WatchPointEntry{7, 0x180, 3, 0, 2, 0}));
  EXPECT_EQ(watch.Table().entries[1].address, 0x7F0u);
  // Another program forgets it.
  watch.OnNotify(ZN_PROGRAM_LOADED, 1);
  EXPECT_EQ(watch.Table().count, 0);
  // The first notice with 1 also discarded the kept table, so a later 4 has nothing to restore.
  watch.OnNotify(ZN_PROGRAM_LOADED, 4);
  EXPECT_EQ(watch.Table().count, 0);
}

TEST_F(WatchTest, WindowStateIsSkippedOnceThenTakenForTheSameProgram) {
  Offer(watch, "WP counter");
  watch.SaveState("WATCH:1", Profile());
  CViewWch other(app, Io(), program);
  other.LoadState("WATCH:1", Profile());
  EXPECT_EQ(other.Table().count, 0);  // the first of the process
  other.LoadState("WATCH:1", Profile());
  EXPECT_EQ(other.Table().count, 1);
  CViewWch third(app, Io(), program);
  program.id = "another";
  // The skip was used up by the earlier load, so this empty table is due to the different program
  // id.
  third.LoadState("WATCH:1", Profile());
  EXPECT_EQ(third.Table().count, 0);
}

}  // namespace
}  // namespace dbgwin::test
