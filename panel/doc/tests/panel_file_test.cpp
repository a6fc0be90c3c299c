// The .zpe panel file: the round trip, the byte layout, and files that are
// not ours, cut short or hold values with no place in the document.
#include <gtest/gtest.h>

#include <cstring>

#include "panel/doc/panel_doc.h"
#include "panel/doc/tests/doc_fixture.h"

namespace {

using segmo::CSegmoDoc;
using ReadResult = CSegmoDoc::ReadResult;

class PanelFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc.NewPanelLayout(db.FindChip("VFD4X7")));
    ASSERT_TRUE(doc.ApplyDefinitionPicture(segmo_test::PictureOf({"r.g.", "r...", "..b."})));
    doc.UnassignAll();
    ASSERT_TRUE(doc.AssignElement(3, 16, 0, 1));
    ASSERT_TRUE(doc.AssignElement(1, 12, 2, 2));
    doc.SetShort(true, 3, 1, true);   // digit pins 1 and 3: stored (1, 3)
    doc.SetShort(false, 4, 2, true);  // segment pins 12 and 14: stored (14, 12)
    doc.zoom = 1;
    doc.rate = segmo::kRateLow;
    doc.mode = segmo::kShortDefinition;
    bytes = doc.WritePanelFile();
  }
  static int32_t I32(const std::string& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  }
  paneldb::CPanelDatabase db = segmo_test::TestDatabase();
  CSegmoDoc doc{db};
  std::string bytes;
};

TEST_F(PanelFile, TheLayoutOfTheBytes) {
  const int n = doc.element_count;
  ASSERT_EQ(n, 3);
  ASSERT_EQ(bytes.size(), 256u + 6 * 3 + 2 * 3 + 8 * 12);
  EXPECT_EQ(std::string(bytes.data(), 16), std::string("ZPE_MAGIC_100\0\0\0", 16));
  EXPECT_EQ(std::string(bytes.data() + 16, 16), std::string("VFD4X7\0\0\0\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(I32(bytes, 32), 4);
  EXPECT_EQ(I32(bytes, 36), 3);
  EXPECT_EQ(I32(bytes, 40), 3);
  EXPECT_EQ(I32(bytes, 44), 1);
  EXPECT_EQ(I32(bytes, 48), 2);
  EXPECT_EQ(bytes.substr(52, 204), std::string(204, '\0'));
  // Element 0 (the red bar) at (0, 1): digit 3, segment 16.
  EXPECT_EQ(bytes.substr(256, 6), std::string("\x03\x10\x00\x00\x01\x00", 6));
  // Element 1 was never connected: no pair and no position.
  EXPECT_EQ(bytes.substr(256 + 6, 6), std::string("\xFF\xFF\xFF\xFF\xFF\xFF", 6));
  // Digit shorts first, then segment shorts, then the end mark.
  EXPECT_EQ(bytes.substr(256 + 18, 6), std::string("\x01\x03\x0E\x0C\xFF\xFF", 6));
  // The first cell: element 0, red in both picture colours but white (the key) to show.
  EXPECT_EQ(bytes.substr(256 + 24, 8), std::string("\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 8));
  EXPECT_EQ(bytes.substr(256 + 24 + 8, 8), std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));
}

TEST_F(PanelFile, AReadGivesBackTheDocumentInEmulationAtItsZoom) {
  CSegmoDoc back(db);
  ASSERT_EQ(back.ReadPanelFile(bytes), ReadResult::kPanel);
  EXPECT_TRUE(back.valid);
  EXPECT_EQ(back.chip, db.FindChip("VFD4X7"));
  EXPECT_EQ(back.mode, segmo::kEmulation);  // the mode is not stored
  EXPECT_EQ(back.zoom, 1);
  EXPECT_EQ(back.rate, segmo::kRateLow);
  EXPECT_EQ(back.element_count, 3);
  EXPECT_EQ(back.ElementAt(2, 2), 2);
  EXPECT_EQ(back.elements[0].digit, 3);
  EXPECT_TRUE(back.IsShorted(true, 1, 3));
  EXPECT_TRUE(back.IsShorted(false, 2, 4));
  EXPECT_EQ(back.WritePanelFile(), bytes);
  // A document that is not valid writes nothing.
  CSegmoDoc empty(db);
  EXPECT_EQ(empty.WritePanelFile(), "");
}

TEST_F(PanelFile, FilesThatAreNotPanelsGiveANewLayout) {
  CSegmoDoc back(db);
  EXPECT_EQ(back.ReadPanelFile(""), ReadResult::kNoPanel);
  std::string other = bytes;
  other[3] = 'X';
  EXPECT_EQ(back.ReadPanelFile(other), ReadResult::kNoPanel);
  other = bytes;
  std::memcpy(other.data() + 16, "NOSUCH", 6);
  EXPECT_EQ(back.ReadPanelFile(other), ReadResult::kNoPanel);
  // A name of 16 characters without its NUL is no entry's name either.
  other = bytes;
  std::memset(other.data() + 16, 'A', 16);
  EXPECT_EQ(back.ReadPanelFile(other), ReadResult::kNoPanel);
  EXPECT_FALSE(back.valid);
}

TEST_F(PanelFile, AFileCutAtAnyOffsetIsRefusedAndTheDocumentStaysEmpty) {
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    CSegmoDoc back(db);
    std::string error;
    const ReadResult r = back.ReadPanelFile(std::string_view(bytes).substr(0, cut), &error);
    EXPECT_NE(r, ReadResult::kPanel) << cut;
    EXPECT_EQ(r, cut < 256 ? ReadResult::kNoPanel : ReadResult::kDamaged) << cut;
    if (r == ReadResult::kDamaged) {
      EXPECT_NE(error.find("the file ends"), std::string::npos) << error;
    }
    EXPECT_FALSE(back.valid) << cut;
    EXPECT_EQ(back.WritePanelFile(), "");
  }
}

TEST_F(PanelFile, ValuesWithNoPlaceAreRefusedOrCleared) {
  auto with = [&](size_t at, const std::string& patch) {
    std::string b = bytes;
    b.replace(at, patch.size(), patch);
    return b;
  };
  auto i32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  struct Bad {
    const char* what;
    std::string file;
  } bad[] = {
      {"width 0", with(32, i32(0))},
      {"negative height", with(36, i32(-3))},
      {"a side past the limit", with(32, i32(segmo::kMaxPanelSide + 1))},
      {"huge cells", with(32, i32(16384)) },
      {"negative element count", with(40, i32(-1))},
      {"more elements than the table", with(40, i32(segmo::kMaxElements + 1))},
      {"a short pair past pin 99", with(256 + 18, "\x01\x64")},
  };
  for (const Bad& b : bad) {
    CSegmoDoc back(db);
    std::string error;
    EXPECT_EQ(back.ReadPanelFile(b.file, &error), ReadResult::kDamaged) << b.what;
    EXPECT_FALSE(error.empty()) << b.what;
    EXPECT_FALSE(back.valid);
  }
  // Pins and element numbers out of range are cleared; zoom and rate get
  // their defaults.
  std::string b = with(256, "\x64\x10");  // element 0: digit pin 100
  b = with(44, i32(7));
  b.replace(48, 4, i32(-5));
  b.replace(256, 2, "\x64\x10");
  b.replace(256 + 24, 2, std::string("\x03\x00", 2));  // cell 0: element 3 of 3
  b.replace(256 + 24 + 8, 2, "\xF0\xFF");  // cell 1: element -16
  CSegmoDoc back(db);
  ASSERT_EQ(back.ReadPanelFile(b), ReadResult::kPanel);
  EXPECT_FALSE(back.elements[0].Connected());
  EXPECT_EQ(back.ElementAt(0, 0), segmo::kBackground);
  EXPECT_EQ(back.ElementAt(1, 0), segmo::kBackground);
  EXPECT_EQ(back.zoom, 0);
  EXPECT_EQ(back.rate, segmo::kRateMiddle);
  back.RefreshPanel();  // lights and renders without reaching past its tables
}

}  // namespace
