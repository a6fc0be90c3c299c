// The RAM and ROM windows: range tables, the line map, the rows with their
// colours, typing, cut and paste, the window words and the stored state.
#include <gtest/gtest.h>

#include <random>

#include "debugger/command/notify_codes.h"
#include "debugger/windows/drop_data.h"
#include "debugger/windows/mem_pane.h"
#include "debugger/windows/tests/memwin_fakes.h"

namespace dbgwin::test {
namespace {

// Checks the range tables behind the memory windows, then the RAM and ROM windows built on them.
// Window words and setters change a table, the line map keeps the lines that still have a byte to
// show, and the pane finds rows, cells and addresses through that map. Typing, cutting and pasting
// come out as command lines that the fake application records. The helper here holds the rules of
// a sound table: its runs cover the bounds without gap or overlap, neighbours differ in value, and
// there are at most 256.
void ExpectSound(const RangeTable& t) {
  const std::vector<RangeEntry> runs = t.Runs();
  ASSERT_FALSE(runs.empty());
  EXPECT_LE(runs.size(), 256u);
  EXPECT_EQ(runs.front().start, t.Lower());
  EXPECT_EQ(runs.back().end, t.Upper());
  for (size_t i = 0; i + 1 < runs.size(); ++i) {
    EXPECT_EQ(runs[i].end + 1, runs[i + 1].start);
    EXPECT_NE(runs[i].value, runs[i + 1].value);
  }
}

TEST(RangeTable, RandomChangesMatchAPerAddressModel) {
  // The fixed seed gives the same sequence on each run, so a failing step can be repeated.
  std::mt19937 random(27);
  RangeTable table(0, 0xFFFFFF, 1);
  std::vector<uint32_t> model(0x400, 1);
  for (int step = 0; step < 400; ++step) {
    uint32_t lo = random() % 0x400, hi = random() % 0x400;
    const uint32_t value = random() % 2;
    table.Set(lo, hi, value);
    // The table has already been given the reversed range while the model stays as it was, so Set
    // must ignore such a range; the next ordered step would show a difference.
    if (lo > hi) continue;
    for (uint32_t a = lo; a <= hi; ++a) model[a] = value;
    ExpectSound(table);
    for (uint32_t a = 0; a < 0x400; a += 7) ASSERT_EQ(table.ValueAt(a), model[a]) << a;
    // The first address beyond the random ranges must keep its value 1, which catches a change
    // that runs one too far when hi is 0x3FF.
    ASSERT_EQ(table.ValueAt(0x400), 1u);
  }
}

TEST(RangeTable, EndsBeyondTheBoundsAreClampedInsteadOfWrapping) {
  RangeTable table(0, 0xFFFFFF, 1);
  table.Set(0x800, 0xFFFFFFFF, 0);  // a second area at 0: "start - 1" is all ones
  ExpectSound(table);
  // An unclamped end of 0xFFFFFFFF would wrap to 0 when 1 is added; clamped, the runs are 0-0x7FF
  // and 0x800-0xFFFFFF.
  EXPECT_EQ(table.Runs().size(), 2u);
  EXPECT_EQ(table.ValueAt(0x7FF), 1u);
  EXPECT_EQ(table.ValueAt(0xFFFFFF), 0u);
}

TEST(RangeTable, MarkingTwiceMergesAgainAndRunsPastTheLimitAreDropped) {
  RangeTable table(0, 0xFFFFFF, 0);
  table.Set(0x100, 0x10F, 1);
  table.Set(0x100, 0x10F, 0);
  EXPECT_EQ(table.Runs().size(), 1u);
  // Each mark makes one run for itself and one for the gap after it, so 129 marks ask for 258
  // runs, two more than the table holds.
  for (uint32_t i = 0; i < 129; ++i) table.Set(i * 4, i * 4, 1);  // 258 runs
  table.Set(0x10000, 0x10000, 1);
  const std::vector<RangeEntry> runs = table.Runs();
  EXPECT_LE(runs.size(), 256u);
  // Even with marks dropped, the last run must reach the upper bound, or addresses at the end
  // would belong to no run.
  EXPECT_EQ(runs.back().end, 0xFFFFFFu);
}

TEST(RangeTable, StoredTablesAreTakenOnlyWhenSound) {
  RangeTable table(0, 0xFFFFFF, 1);
  table.Set(0x100, 0x1FF, 0);
  auto bytes = table.Bytes();
  RangeTable copy(0, 0xFFFFFF, 1);
  ASSERT_TRUE(copy.FromBytes(bytes.data(), bytes.size(), false));
  EXPECT_EQ(copy.ValueAt(0x150), 0u);
  EXPECT_EQ(copy.Runs().size(), 3u);
  auto broken = bytes;
  // Byte 12 is the low byte of the second run's start and turns 0x100 into 0x150, while the first
  // run still ends at 0xFF.
  broken[12] = 0x50;  // the second run no longer follows the first
  RangeTable other(0, 0xFFFFFF, 1);
  EXPECT_FALSE(other.FromBytes(broken.data(), broken.size(), false));
  // A refused load leaves the table as it was, here with its single initial run.
  EXPECT_EQ(other.Runs().size(), 1u);
  EXPECT_FALSE(other.FromBytes(bytes.data(), 100, false));
  // A ROM table saved with a larger ROM is cut at this ROM's end.
  RangeTable big(0x8000, 0x1FFFF, 1), small(0x8000, 0xFFFF, 1);
  big.Set(0x9000, 0x9FFF, 0);
  auto rom = big.Bytes();
  EXPECT_FALSE(small.FromBytes(rom.data(), rom.size(), false));
  // The same bytes were refused one step earlier; only the last argument allows runs beyond the
  // upper bound to be cut.
  ASSERT_TRUE(small.FromBytes(rom.data(), rom.size(), true));
  EXPECT_EQ(small.Runs().back().end, 0xFFFFu);
  EXPECT_EQ(small.ValueAt(0x9800), 0u);
}

class RamTest : public WindowTest {
 protected:
  // The base fixture is built first, so the application, the target and both hosts exist before
  // the window uses them.
  RamTest() : ram(app, Io()) { ram.SetHost(&viewHost); EXPECT_TRUE(ram.OnCreate(&paneHost)); }
  CTextMem& Pane() { return ram.TextPane(); }
  CViewRam ram;
};

TEST_F(RamTest, ANewWindowShowsExactlyTheChipsDataMemory) {
  // RAM 0-0x7FF and the registers 0x7F00-0x7FFF.
  EXPECT_EQ(ram.LineCount(), 0x80 + 0x10);
  EXPECT_EQ(Pane().m_nLines, ram.LineCount());
  EXPECT_EQ(ram.LineToAddress(0), 0);
  EXPECT_EQ(ram.LineToAddress(0x7F), 0x7F0);
  EXPECT_EQ(ram.LineToAddress(0x80), 0x7F00);
  EXPECT_EQ(ram.LineToAddress(0x90), -1);
  ram.SetMode(2);  // lines from the highest address down
  EXPECT_EQ(ram.LineToAddress(0), 0x7FF0);
}

TEST_F(RamTest, WindowWordsHideMarkAndReset) {
  CDialogCommand* cmd = nullptr;
  EXPECT_EQ(Offer(ram, "RAM DISABLE 100 10F"), 1);
  EXPECT_EQ(ram.LineCount(), 0x8F);
  EXPECT_EQ(Offer(ram, "RAM disable 204 207"), 1);  // inside one line: the line stays
  EXPECT_EQ(ram.LineCount(), 0x8F);
  EXPECT_EQ(Offer(ram, "RAM EN 1000"), 1);  // in the gap the chip map hides again
  EXPECT_EQ(ram.LineCount(), 0x8F);
  EXPECT_EQ(Offer(ram, "RAM ENABLE 8000"), 0);  // program memory is no data address
  EXPECT_EQ(Offer(ram, "RAM MARK 300 L4"), 1);
  EXPECT_EQ(ram.MarkTable().ValueAt(0x303), 1u);
  // A refused mode returns 0, just like a word meant for another window; only the error code left
  // in the command tells the two apart.
  EXPECT_EQ(Offer(ram, "RAM MODE4", &cmd), 0);
  EXPECT_EQ(cmd->m_nErrorCode, 21051);
  EXPECT_EQ(Offer(ram, "RAM MODE3"), 1);
  EXPECT_EQ(ram.Mode(), 3);
  EXPECT_EQ(ram.ModeSelector().m_items[static_cast<size_t>(ram.ModeSelector().m_nSelection)], "MODE3");
  EXPECT_EQ(Offer(ram, "RAM ALL"), 1);
  EXPECT_EQ(ram.LineCount(), 0x90);
  EXPECT_EQ(ram.MarkTable().ValueAt(0x303), 0u);
  EXPECT_EQ(Offer(ram, "ROM ALL"), 0);
  // With every byte hidden the map is empty, and a lookup must answer -1 instead of reading a
  // first line.
  ram.SetEnableRange(0, 0xFFFFFF, 0);
  EXPECT_EQ(ram.LineCount(), 0);
  EXPECT_EQ(ram.LineToAddress(0), -1);
}

TEST_F(RamTest, RowsShowMarkedUnreadableAndMissingBytes) {
  Io().target[0x12] = 'Q';
  // The byte was changed behind the window's back, so the cache has to be dropped before the row
  // can show it.
  Io().InvalidateDataCache();
  ram.SetMarkRange(0x14, 0x14, 1);
  ram.SetEnableRange(0x15, 0x15, 0);
  const Line l = ReadLine(Pane(), 1);  // 0x10-0x1F
  // A byte takes three cells, two digits and a gap, so offset 2 starts at column 6; the characters
  // begin at column 48 with one cell each.
  EXPECT_EQ(l.text.substr(6, 2), "51");
  EXPECT_EQ(l.text.substr(15, 2), "  ");
  EXPECT_EQ(l.text.substr(48 + 2, 4), "Q.. ");
  EXPECT_EQ(l.fg.substr(12, 3), "NNA");
  EXPECT_EQ(l.fg[48 + 4], 'N');
  EXPECT_EQ(l.bg.find('R'), std::string::npos);  // no access-flag mode is set
  // While the target runs the values it cannot deliver show as asterisks.
  Io().SetRunState(CIo::RUN);
  const Line running = ReadLine(Pane(), 1);
  // Five readable bytes turn into asterisks, but the hidden byte 0x15 stays blank, so hiding goes
  // before the running state.
  EXPECT_EQ(running.text.substr(0, 18), "** ** ** ** **    ");
  EXPECT_EQ(running.text.substr(48, 6), "***** ");
  Io().SetRunState(CIo::BREAK);
  // Registers the chip does not define stay blank.
  uint8_t attr[256];
  Io().GetMemoryAttributes(attr, 0x7F00, 256);
  const auto* missing = std::find_if(attr, attr + 256, [](uint8_t a) { return (a & CIo::kAttrNoRegister) != 0; });
  ASSERT_NE(missing, attr + 256);
  const uint32_t address = 0x7F00 + static_cast<uint32_t>(missing - attr);
  // The line has to come from the map, since address / 16 is wrong for registers behind the gap.
  const Line r = ReadLine(Pane(), ram.AddressToLine(address));
  EXPECT_EQ(r.text.substr(3 * (address % 16), 2), "  ");
}

TEST_F(RamTest, MirroredModePutsTheLowestByteAtTheRight) {
  ram.SetMode(1);
  // The lowest byte sits in the last place, at column 3 * 15 = 45 among the digits and 48 + 15 =
  // 63 among the characters.
  EXPECT_EQ(Pane().CellAddress(45, 0), 0);
  EXPECT_EQ(Pane().CellAddress(63, 0), 0);
  EXPECT_EQ(Pane().CellAddress(0, 0), 15);
  ram.SetMode(0);
  EXPECT_EQ(Pane().CellAddress(5, 0), 1);  // the gap resolves to the byte on its left
  EXPECT_EQ(Pane().CellAddress(64, 0), -1);
}

TEST_F(RamTest, TypingHexAndCharactersRunsEnterCommands) {
  Io().target[0x20] = 0x5A;
  Io().InvalidateDataCache();
  Pane().SetCursorCell(false, 0, 2);
  EXPECT_TRUE(Pane().OnChar('3'));
  EXPECT_EQ(Pane().m_ptCursor, (Cell{1, 2}));
  EXPECT_TRUE(Pane().OnChar('c'));
  EXPECT_EQ(Pane().m_ptCursor, (Cell{3, 2}));
  EXPECT_FALSE(Pane().OnChar('g'));
  Pane().SetCursorCell(false, 63, 2);
  EXPECT_TRUE(Pane().OnChar('g'));
  EXPECT_EQ(Pane().m_ptCursor, (Cell{48, 3}));  // wraps to the next line's characters
  EXPECT_EQ(app.commands, (std::vector<std::string>{"+e 20 3a", "+e 20 5c", "+e 2f 67"}));
}

TEST_F(RamTest, CutCopiesTheRangeThenFillsItAndPastesSplitLongLists) {
  Pane().SetCursorCell(false, 0, 0x10);
  Pane().SetCursorCell(true, 45, 0x10);
  ASSERT_TRUE(Pane().m_bSelection);
  EXPECT_EQ(Pane().CanCutAt({}), DDF_RAM_RANGE);
  CDropData item;
  Pane().CutAt({}, item);
  EXPECT_EQ(item.m_ramStart, 0x100u);
  EXPECT_EQ(item.m_ramEnd, 0x10Fu);
  EXPECT_EQ(item.m_wanted, DDF_DEFAULT_WANTED);
  EXPECT_EQ(app.commands, (std::vector<std::string>{"+F 100 10F 0"}));
  app.commands.clear();

  CDropData range;
  range.m_present = DDF_RAM_RANGE;
  range.m_ramStart = 0x100;
  range.m_ramEnd = 0x107;
  Pane().PasteAt({0, 0x20}, range);
  EXPECT_EQ(app.commands.back(), "+M 100 107 200");

  CDropData list;
  list.m_present = DDF_RAM_DATALIST;
  list.m_ramList.assign(600, 0xAB);
  app.commands.clear();
  Pane().PasteAt({0, 0x20}, list);
  ASSERT_EQ(app.commands.size(), 3u);
  size_t bytes = 0;
  for (const std::string& line : app.commands) {
    EXPECT_LT(line.size(), 4096u);
    // One blank stands before the address and one before each byte, so the blanks less one give
    // the bytes of the line.
    bytes += static_cast<size_t>(std::count(line.begin(), line.end(), ' ')) - 1;
  }
  EXPECT_EQ(bytes, 600u);
  // The second line starts at 0x300, so the first carried 256 bytes from 0x200 on; the other 344
  // are spread over the remaining two.
  EXPECT_EQ(app.commands[1].substr(0, 8), "+E 300 A");
}

TEST_F(RamTest, QueriesAnswerTheSelectionAndTheClickedByte) {
  Pane().SetCursorCell(false, 3, 1);
  std::string answer;
  EXPECT_TRUE(ram.AnswerQuery(ZN_QUERY_PARAMETER1, answer));
  EXPECT_EQ(answer, "11");
  EXPECT_EQ(Pane().GetContextMenuId(8 * 6, 16 * 2), 2430);
  answer.clear();
  EXPECT_TRUE(ram.AnswerQuery(ZN_QUERY_PARAMETER3, answer));
  EXPECT_EQ(answer, "22");
}

TEST_F(RamTest, StateRoundTripsAndDamagedTablesAreIgnored) {
  Offer(ram, "RAM DISABLE 100 1FF");
  Offer(ram, "RAM MODE1");
  ram.SaveState("RAM:1", Profile());
  CViewRam other(app, Io());
  ASSERT_TRUE(other.OnCreate(&paneHost));
  other.LoadState("RAM:1", Profile());
  EXPECT_EQ(other.LineCount(), 0x80);
  EXPECT_EQ(other.Mode(), 1);
  auto damaged = ram.EnableTable().Bytes();
  // Byte 5 belongs to the end of the first run and turns 0xFF into 0x7FFF, beyond the second run's
  // start at 0x100.
  damaged[5] = 0x7F;  // the first run now overlaps the second
  Profile().SetProfile("RAM:2/Enable", damaged.data(), damaged.size());
  other.LoadState("RAM:2", Profile());
  // The load before had left 0x80 lines, so 0x90 shows that a damaged table gives the full map and
  // not the previous one.
  EXPECT_EQ(other.LineCount(), 0x90);
}

TEST_F(RamTest, HeaderFollowsTheModeAndTheVisibleLines) {
  Pane().PrepareFullPaint();
  const std::vector<HeaderText> h = ram.BuildHeader();
  ASSERT_GE(h.size(), 4u);
  EXPECT_EQ(h[2].text.substr(0, 6), "+0 +1 ");
  // Entry 2 labels the byte columns and entry 3 gives the address of the first visible line.
  EXPECT_EQ(h[3].text, " 000000 ");
  ram.SetMode(1);
  EXPECT_EQ(ram.BuildHeader()[2].text.substr(0, 6), "+F +E ");
}

class RomTest : public WindowTest {
 protected:
  RomTest() : rom(app, Io()) { EXPECT_TRUE(rom.OnCreate(&paneHost)); }
  CViewRom rom;
};

TEST_F(RomTest, ShowsTheWholeRomAndRefusesDataAddresses) {
  const uint32_t end = 0x8000 + Io().CurrentChip().dwRomSize - 1;
  EXPECT_EQ(rom.EnableTable().Upper(), end);
  EXPECT_EQ(rom.LineCount(), static_cast<int32_t>((end + 1 - 0x8000) / 16));
  EXPECT_EQ(Offer(rom, "ROM DISABLE 8000 800F"), 1);
  EXPECT_EQ(rom.LineToAddress(0), 0x8010);
  EXPECT_EQ(Offer(rom, "ROM ENABLE 7000"), 0);
  rom.SetMode(2);
  EXPECT_EQ(rom.LineToAddress(0), int64_t(end - 15));
  rom.OnNotify(ZN_PROGRAM_LOADED, 4);
  EXPECT_EQ(rom.LineToAddress(0), int64_t(end - 15));
  rom.SetMode(0);
  EXPECT_EQ(rom.LineToAddress(0), 0x8000);
  const Line l = ReadLine(rom.TextPane(), 0);
  EXPECT_EQ(l.bg.find('R'), std::string::npos);
  // Starts filled, so the empty result shows that the query clears the answer when no byte was
  // clicked.
  std::string answer = "x";
  rom.AnswerQuery(ZN_QUERY_PARAMETER3, answer);
  EXPECT_EQ(answer, "");
}

}  // namespace
}  // namespace dbgwin::test
