// The PORT window's register lines and bit typing; the word-space window
// over the target's raw access.
#include <gtest/gtest.h>

#include <cstring>

#include "debugger/command/notify_codes.h"
#include "debugger/windows/drop_data.h"
#include "debugger/windows/port_pane.h"
#include "debugger/windows/tests/memwin_fakes.h"
#include "debugger/windows/word_pane.h"

namespace dbgwin::test {
namespace {

// Checks two editing windows against fake targets: one shows chip registers bit by bit, the other
// shows 16-bit words of a raw address space. The fixture fills the register table before it
// creates the pane over it, and the tests then read rendered lines and type into cells. Typing a
// bit only hands a command line to the fake app, so the target byte stays as it was, whereas
// typing into the word window changes the target's word at once.
class PortTest : public WindowTest {
 protected:
  PortTest() {
    tables.sfrNames.assign(kSfrRows, SfrNameRow{});
    const size_t bank = static_cast<size_t>(Io().CurrentChip().nSfrBank) * kSfrRowsPerBank;
    Row(bank, "P0", 0x7F10, 0xFF);
    Row(bank + 1, "TIMERCTRL123", 0x7F11, 0x0F);
    Row(bank + 2, "BAD`NAME", 0x7F12, 0xFF);
    // Matches the length of TIMERCTRL123 and fixes the layout: 4 address digits, a colon, 12 name
    // cells and a blank put the bits at column 18, 26 columns in all.
    tables.longestSfrName = 12;
    port = std::make_unique<CViewPot>(app, Io(), &tables);
    EXPECT_TRUE(port->OnCreate(&paneHost));
  }
  void Row(size_t at, const char* name, uint32_t address, uint32_t mask) {
    std::strcpy(tables.sfrNames[at].name, name);
    tables.sfrNames[at].address = address;
    tables.sfrNames[at].mask = mask;
  }
  // A bit outside the mask becomes a dot whatever its value: 0xA5 with mask 0x0F gives "....0101".
  std::string Bits(uint8_t value, uint8_t mask) {
    std::string out;
    for (int bit = 7; bit >= 0; --bit) out += (mask >> bit & 1) == 0 ? '.' : (value >> bit & 1 ? '1' : '0');
    return out;
  }
  ChipTables tables;
  std::unique_ptr<CViewPot> port;
};

TEST_F(PortTest, LinesListTheChipsRegistersWithTheirBits) {
  CTextPot& pane = port->TextPane();
  EXPECT_EQ(pane.m_nLines, 3);
  EXPECT_EQ(pane.m_nCols, 26);
  const Line l0 = ReadLine(pane, 0), l1 = ReadLine(pane, 1);
  EXPECT_EQ(l0.text.substr(0, 7), "7F10:P0");
  EXPECT_EQ(l0.text.substr(18, 8), Bits(Io().target[0x7F10], 0xFF));
  EXPECT_EQ(l1.text.substr(18, 8), Bits(Io().target[0x7F11], 0x0F));
  EXPECT_EQ(l1.text.substr(18, 4), "....");
  EXPECT_EQ(l0.bg, std::string(18, 'S') + std::string(8, 'P'));
  EXPECT_EQ(port->BuildHeader()[1].text.substr(18), "76543210 ");
  EXPECT_EQ(pane.GetCellType(18, 0, 1), 1);
  EXPECT_EQ(pane.GetCellType(19, 0, 1), 0);
  EXPECT_EQ(pane.GetCellType(17, 0, 0), 0);
  Io().SetRunState(CIo::RUN);
  EXPECT_EQ(ReadLine(pane, 0).text.substr(18, 8), "********");
}

TEST_F(PortTest, TypingABitRunsAPortCommandWithTheOtherBitsKept) {
  CTextPot& pane = port->TextPane();
  const uint8_t value = Io().target[0x7F11];
  pane.SetCursorCell(false, 18, 1);  // bit 7, which the register lacks
  EXPECT_TRUE(pane.OnChar('1'));
  EXPECT_EQ(pane.m_ptCursor, (Cell{19, 1}));
  EXPECT_FALSE(pane.OnChar('x'));
  pane.SetCursorCell(false, 25, 1);
  EXPECT_TRUE(pane.OnChar('0'));
  // Bit 0 is the last cell, so the cursor wraps to the row named BAD`NAME, where the next accepted
  // key lands.
  EXPECT_EQ(pane.m_ptCursor, (Cell{18, 2}));
  ASSERT_EQ(app.commands.size(), 2u);
  char expected[64];
  std::snprintf(expected, sizeof expected, "+PORT TIMERCTRL123=%02X", value | 0x80);
  EXPECT_EQ(app.commands[0], expected);
  // The first command was only recorded, so this one starts from the unchanged target byte and
  // does not carry the bit 7 typed before.
  std::snprintf(expected, sizeof expected, "+PORT TIMERCTRL123=%02X", value & 0xFE);
  EXPECT_EQ(app.commands[1], expected);
  // A name that is not a plain word never reaches the command line.
  EXPECT_TRUE(pane.OnChar('1'));
  EXPECT_EQ(app.commands.size(), 2u);
  CDropData value5;
  value5.m_present = DDF_DATA;
  value5.m_data = 5;
  EXPECT_EQ(pane.CanPasteAt({20, 0}), DDF_DATA);
  EXPECT_EQ(pane.CanPasteAt({3, 0}), 0u);
  pane.PasteAt({20, 0}, value5);
  // A paste replaces the whole register value, whichever bit cell it lands on.
  EXPECT_EQ(app.commands.back(), "+PORT P0=5");
  EXPECT_EQ(Offer(*port, "PORT P0=1"), 0);
}

TEST(WordSpace, LinesAndTypingGoThroughTheRawAccessOfTheBank) {
  FakeApp app;
  RawIo io;
  FakePaneHost host;
  host.width = 1200, host.height = 400;
  CViewZem zem(app, io);
  ASSERT_TRUE(zem.OnCreate(&host));
  zem.ShowBank(0x12);
  io.space[0x120010] = 0x4142;
  const Line l = ReadLine(zem.TextPane(), 1);
  EXPECT_EQ(l.text.substr(0, 9), "4142 1211");
  EXPECT_EQ(l.text.substr(81, 2), "AB");
  EXPECT_EQ(l.text.substr(84, 2), "..");
  CTextZem& pane = zem.TextPane();
  pane.SetCursorCell(false, 5, 1);  // word 1, first nibble
  EXPECT_TRUE(pane.OnChar('f'));
  EXPECT_EQ(io.Word(0x12, 0x11), 0xF211);
  EXPECT_EQ(pane.m_ptCursor, (Cell{6, 1}));
  pane.SetCursorCell(false, 8, 1);  // lowest nibble: on to the next word
  EXPECT_TRUE(pane.OnChar('0'));
  EXPECT_EQ(io.Word(0x12, 0x11), 0xF210);
  EXPECT_EQ(pane.m_ptCursor, (Cell{10, 1}));
  // Sixteen words of five cells fill columns 0 to 79, so the character pairs start at 81.
  pane.SetCursorCell(false, 82, 1);  // low byte of word 0
  EXPECT_TRUE(pane.OnChar('z'));
  EXPECT_EQ(io.Word(0x12, 0x10), 0x417A);
  EXPECT_EQ(pane.m_ptCursor, (Cell{84, 1}));
  io.ClearCalls();
  pane.m_ptCursor = {83, 1};  // the gap between two pairs
  pane.OnChar('q');
  EXPECT_TRUE(io.CallsNamed("IoWriteRaw").empty());
  ScratchProfile profile;
  zem.SaveState("ZEM:1", profile.profile);
  EXPECT_EQ(profile.ValueSize("ZEM:1/BankNumber"), 2);
  zem.LoadState("ZEM:1", profile.profile);
  // Bank 0x12 was showing when the state was saved, but loading limits it to 0x0F; masking would
  // have given 2.
  EXPECT_EQ(pane.m_nBank, 0x0F);
  EXPECT_EQ(zem.BankSelector().m_strText, "F");
}

}  // namespace
}  // namespace dbgwin::test
