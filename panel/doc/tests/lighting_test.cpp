// Segment lighting as tables: chip entries written as .ZQD text, display
// bytes in, lit (digit pin, segment pin) pairs out, for every kind of drive
// term the database takes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "panel/db/panel_db.h"
#include "panel/doc/lighting.h"

namespace {

using segmo::DisplayBytes;
using segmo::PinMatrix;
using Pairs = std::set<std::pair<int, int>>;

struct Chip {
  paneldb::CPanelDatabase db;
  explicit Chip(const std::string& keys) {
    std::vector<std::string> messages;
    paneldb::LoadZqdText(db, "BEGIN_CHIP\n" + keys + "\nDECLARE TESTCHIP\nEND\n", "test.ZQD",
                         [&](const std::string& m) { messages.push_back(m); });
    EXPECT_TRUE(messages.empty()) << messages[0];
    EXPECT_EQ(db.chips.size(), 1u);
  }
  const paneldb::CChipDB& Entry() const { return *db.chips.at(0); }
};

Pairs LitPairs(const PinMatrix& lit) {
  Pairs out;
  for (int d = 0; d < segmo::kMaxPins; ++d) {
    for (int s = 0; s < segmo::kMaxPins; ++s) {
      if (lit[d][s]) out.insert({d, s});
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::string keys;  // the chip block's key lines
  std::map<int, uint8_t> bytes;
  Pairs lit;
  std::vector<std::pair<int, int>> shorts = {};  // set in the matrix as given
};

Pairs Light(const Case& c) {
  Chip chip(c.keys);
  std::vector<uint8_t> data(0x400, 0);
  for (auto [address, value] : c.bytes) data.at(address) = value;
  PinMatrix shorts{}, lit{};
  for (auto [a, b] : c.shorts) shorts[a][b] = 1;
  segmo::ComputeLitMatrix(chip.Entry(), &chip.Entry(), 1 /* RUN */, shorts, DisplayBytes(data), lit);
  return LitPairs(lit);
}

// A VFD of four grids (digit pins 0-3) and eight segments (pins 8-15): the
// grid byte goes to group 0, the segment byte to group 1.
constexpr const char* kVfd =
    "VFD_PANEL\nDIGIT 0 1 2 3\nSEGMENT 8 9 10 11 12 13 14 15\n";

TEST(Lighting, VfdSlotsLayoutsConditionsAndDriverOff) {
  const std::string vfd = kVfd;
  const std::string one = vfd + "DGRD 10&FF=0 1\nXRAM 100/1/2 0 1\n";
  const Case cases[] = {
      {"one slot: grid 0 and segments 8, 10", one, {{0x100, 0x01}, {0x101, 0x05}},
       {{0, 8}, {0, 10}}},
      {"no byte set: dark", one, {}, {}},
      // A condition on another byte: "=" fails, the DGRD line is passed over.
      {"condition fails: no slot", one, {{0x10, 0x01}, {0x100, 0x01}, {0x101, 0x01}}, {}},
      {"differs holds", (vfd + "DGRD 10&0F#0 1\nXRAM 100/1/2 0 1\n"),
       {{0x10, 0x02}, {0x100, 0x02}, {0x101, 0x80}}, {{1, 15}}},
      {"differs fails", (vfd + "DGRD 10&0F#2 1\nXRAM 100/1/2 0 1\n"),
       {{0x10, 0x02}, {0x100, 0x02}, {0x101, 0x80}}, {}},
      // Slot k reads from 100 + k x count x step: two slots, two grids.
      {"two slots", (vfd + "DGRD 2\nXRAM 100/1/2 0 1\n"),
       {{0x100, 0x01}, {0x101, 0x01}, {0x102, 0x02}, {0x103, 0x02}}, {{0, 8}, {1, 9}}},
      // A negative group skips its byte.
      {"group -1 skipped", (vfd + "DGRD 1\nXRAM 100/1/3 0 FF 1\n"),
       {{0x100, 0x01}, {0x101, 0xFF}, {0x102, 0x01}}, {{0, 8}}},
      // The first XRAM line whose condition holds gives the layout.
      {"second layout", (vfd + "DGRD 1\nXRAM 20&1=1 100/1/2 0 1\nXRAM 200/1/2 0 1\n"),
       {{0x200, 0x08}, {0x201, 0x01}, {0x100, 0x01}, {0x101, 0x02}}, {{3, 8}}},
      {"driver off D0-1 and S8", (vfd + "DGRD 1\nXRAM 100/1/2 0 1\nDRIVER_OFF D0-1 S8\n"),
       {{0x100, 0x07}, {0x101, 0x03}}, {{2, 9}}},
      {"driver off whose condition fails",
       (vfd + "DGRD 1\nXRAM 100/1/2 0 1\nDRIVER_OFF 30&1=1 D0-3\n"), {{0x100, 0x01}, {0x101, 0x01}},
       {{0, 8}}},
      {"driver off with a reversed range keeps everything",
       (vfd + "DGRD 1\nXRAM 100/1/2 0 1\nDRIVER_OFF D3-0\n"), {{0x100, 0x01}, {0x101, 0x01}},
       {{0, 8}}},
      // A DGRD line without an action term gives no slot.
      {"DGRD of conditions only", (vfd + "DGRD 10&0=0\nXRAM 100/1/2 0 1\n"),
       {{0x100, 0x01}, {0x101, 0x01}}, {}},
      // Group 13 and up name pins past 99: nothing, and nothing out of range.
      {"pins past 99", (vfd + "DGRD 1\nXRAM 100/1/2 0 D\n"), {{0x100, 0x01}, {0x101, 0xFF}}, {}},
      // A layout whose bytes lie outside the data reads zeroes.
      {"outside the data", (vfd + "DGRD 1\nXRAM 7FFF0/1/2 0 1\n"), {}, {}},
      {"negative step", (vfd + "DGRD 2\nXRAM 103/-1/2 0 1\n"),
       {{0x103, 0x01}, {0x102, 0x01}, {0x101, 0x04}, {0x100, 0x04}}, {{0, 8}, {2, 10}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Light(c), c.lit) << c.name;
}

TEST(Lighting, VfdTwelveSlotsReadTheLayoutInOrder) {
  // 8 + 4 slots; layout 200/2/3 reads 200, 202, 204 for slot 0, 206, 208, 20A for slot 1.
  Chip chip(std::string(kVfd) + "DGRD 8\nDGRD 4\nXRAM 200/2/3 0 1 FF\n");
  int index = 0;
  EXPECT_EQ(segmo::NextDriveLine(chip.Entry(), index, paneldb::kLineDgrd, DisplayBytes{}), 0);
  std::vector<uint8_t> data(0x400, 0);
  // Slot 11 is the last: bytes 200 + 11 x 3 x 2 = 0x242 and 0x244.
  data[0x242] = 0x08;
  data[0x244] = 0x80;
  data[0x246] = 0x01;  // would be slot 12, which does not exist
  data[0x248] = 0x01;
  PinMatrix shorts{}, lit{};
  segmo::LightVfdPanel(chip.Entry(), shorts, DisplayBytes(data), lit);
  EXPECT_EQ(LitPairs(lit), (Pairs{{3, 15}}));
  data[0x206] = 0x02;
  data[0x208] = 0x02;
  segmo::LightVfdPanel(chip.Entry(), shorts, DisplayBytes(data), lit);
  EXPECT_EQ(LitPairs(lit), (Pairs{{3, 15}, {1, 9}}));
}

TEST(Lighting, VfdShortsSpreadAcrossDigitAndSegmentPins) {
  const std::string keys = "VFD_PANEL\nDIGIT 0 5 7\nSEGMENT 8 9 12\nDGRD 1\nXRAM 100/1/2 0 1\n";
  const Case cases[] = {
      // Digit shorts above the diagonal: pin 5 driven lights pin 0's pairs too.
      {"digit 0-5", keys, {{0x100, 0x20}, {0x101, 0x01}}, {{0, 8}, {5, 8}}, {{0, 5}}},
      {"digit 0-5 from the other side", keys, {{0x100, 0x01}, {0x101, 0x01}}, {{0, 8}, {5, 8}},
       {{0, 5}}},
      // A chain 0-5, 5-7 closes over both.
      {"digit chain", keys, {{0x100, 0x80}, {0x101, 0x01}}, {{0, 8}, {5, 8}, {7, 8}},
       {{0, 5}, {5, 7}}},
      // Segment shorts below the diagonal: [12][8] joins segments 8 and 12.
      {"segment 8-12", keys, {{0x100, 0x01}, {0x101, 0x10}}, {{0, 8}, {0, 12}}, {{12, 8}}},
      // The same entry above the diagonal is a digit short, not a segment one.
      {"segment short read from its own triangle", keys, {{0x100, 0x01}, {0x101, 0x10}},
       {{0, 12}}, {{8, 12}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Light(c), c.lit) << c.name;
}

TEST(Lighting, LcdMapsBitsToCommonsAndSegments) {
  const std::string lcd = "LCD_PANEL\nDIGIT 0 1 2 3\nSEGMENT 0 1 2 3 4 5 6 7\n";
  const std::string m4 = lcd + "XRAM 100/1/4 4\n";
  const Case cases[] = {
      // p = 8 x 1 + 5 = 13: common 13 mod 4 = 1, segment 13 div 4 = 3.
      {"bit 5 of the second byte", m4, {{0x101, 0x20}}, {{1, 3}}},
      {"first byte", m4, {{0x100, 0x81}}, {{0, 0}, {3, 1}}},
      // Past the last segment pin in the table: nothing.
      {"segment not in the table", (lcd + "XRAM 100/1/5 4\n"), {{0x104, 0x01}}, {}},
      {"step 2", (lcd + "XRAM 100/2/2 4\n"), {{0x101, 0x01}, {0x102, 0x01}}, {{0, 2}}},
      // Two RAM swap entries: bytes 0 and 1 from 300 and 301, byte 2 from 100 + 2.
      {"ram swap", (lcd + "RAMSWAP 300 301\nXRAM 100/1/3 4\n"),
       {{0x100, 0x01}, {0x101, 0x01}, {0x300, 0x02}, {0x301, 0x04}, {0x102, 0x01}}, {{1, 0}, {2, 2}, {0, 4}}},
      {"condition on the layout", (lcd + "XRAM 10&80=80 100/1/4 4\n"), {{0x100, 0x01}}, {}},
      {"driver off on an lcd", (lcd + "XRAM 100/1/4 4\nDRIVER_OFF D1 S1\n"),
       {{0x100, 0xFF}}, {{0, 0}, {2, 0}, {3, 0}}},
      // No number of commons: nothing lit, no division by zero.
      {"no commons", (lcd + "XRAM 100/1/4\n"), {{0x100, 0xFF}}, {}},
      {"zero commons", (lcd + "XRAM 100/1/4 0\n"), {{0x100, 0xFF}}, {}},
      // A count far past any pin stops where the pins end.
      {"huge count", (lcd + "XRAM 100/1/2000000000 4\n"), {{0x100, 0x01}}, {{0, 0}}},
      // Commons past 99 have no place in the matrix.
      {"many commons", "LCD_PANEL\nDIGIT 0\nSEGMENT 0\nXRAM 100/1/40 C8\n", {{0x100, 0x01}, {0x10D, 0x01}}, {{0, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Light(c), c.lit) << c.name;
}

TEST(Lighting, OnlyTheReportedChipInALitRunStateLights) {
  Chip chip("LCD_PANEL\nDIGIT 0 1 2 3\nSEGMENT 0 1 2 3\nXRAM 0/1/2 4\n");
  Chip other("LCD_PANEL\nDIGIT 0\nSEGMENT 0\n");
  std::vector<uint8_t> data = {0xFF, 0xFF};
  PinMatrix shorts{}, lit{};
  struct Run {
    const paneldb::CChipDB* reported;
    int32_t state;
    bool lit;
  } runs[] = {
      {&chip.Entry(), 0, true},   {&chip.Entry(), 1, true},  {&chip.Entry(), 3, true},
      {&chip.Entry(), 4, false},  // RESET is not in the default mask
      {&chip.Entry(), 33, true},  // modulo 32: RUN
      {&chip.Entry(), -1, false}, {&other.Entry(), 1, false}, {nullptr, 1, false},
  };
  for (const Run& r : runs) {
    lit[5][5] = 1;  // cleared every time
    segmo::ComputeLitMatrix(chip.Entry(), r.reported, r.state, shorts, DisplayBytes(data), lit);
    EXPECT_EQ(LitPairs(lit).size(), r.lit ? 16u : 0u) << r.state;
  }
}

}  // namespace
