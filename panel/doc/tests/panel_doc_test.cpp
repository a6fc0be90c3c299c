// The panel document: the default layout, cutting a picture into elements,
// connections and selection, shorts, CSV lists and the rendered image.
#include <gtest/gtest.h>

#include "panel/doc/panel_doc.h"
#include "panel/doc/tests/doc_fixture.h"

namespace {

using segmo::CSegmoDoc;
using segmo_test::PictureOf;

class PanelDoc : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.on_refresh = [this](int) { ++refreshes; };
    ASSERT_TRUE(doc.NewPanelLayout(db.FindChip("VFD4X7")));
  }
  paneldb::CPanelDatabase db = segmo_test::TestDatabase();
  CSegmoDoc doc{db};
  int refreshes = 0;
};

TEST_F(PanelDoc, ANewLayoutConnectsEveryPairToItsOwnSquare) {
  EXPECT_TRUE(doc.valid);
  EXPECT_EQ(doc.width, 40);
  EXPECT_EQ(doc.height, 70);
  EXPECT_EQ(doc.element_count, 28);
  // Element of digit position 2, segment position 3 covers x 21-28, y 31-38.
  EXPECT_EQ(doc.ElementAt(21, 31), 2 * 7 + 3);
  EXPECT_EQ(doc.ElementAt(28, 38), 2 * 7 + 3);
  EXPECT_EQ(doc.ElementAt(20, 31), segmo::kBackground);
  EXPECT_EQ(doc.ElementAt(29, 31), segmo::kBackground);
  const segmo::PanelElement& e = doc.elements[2 * 7 + 3];
  EXPECT_EQ(e.digit, 2);
  EXPECT_EQ(e.segment, 13);
  EXPECT_EQ(doc.cells[31 * 40 + 21].definition, (segmo::Bgr{0x80, 0xFF, 0xFF}));
  EXPECT_EQ(doc.cells[31 * 40 + 21].display, (segmo::Bgr{0x40, 0x40, 0x40}));
  EXPECT_FALSE(doc.NewPanelLayout(nullptr));  // the chip dialog was cancelled
  EXPECT_FALSE(doc.valid);
}

TEST_F(PanelDoc, APictureIsCutIntoFourConnectedBlobs) {
  // Top-right pixel white: every white pixel is background, also inside.
  ASSERT_TRUE(doc.ApplyDefinitionPicture(PictureOf({
      "rr..b.",
      "rr..b.",
      "......",
      ".gr.r.",
      ".r..r.",
  })));
  EXPECT_EQ(doc.mode, segmo::kPanelDefinition);
  EXPECT_TRUE(doc.modified);
  EXPECT_EQ(doc.width, 6);
  EXPECT_EQ(doc.height, 5);
  // Column by column: the red square 0, the green/red blob 1 (touching
  // blobs of two colours are one element), the blue bar 2, the lower bar 3.
  EXPECT_EQ(doc.element_count, 4);
  EXPECT_EQ(doc.ElementAt(0, 0), 0);
  EXPECT_EQ(doc.ElementAt(1, 1), 0);
  EXPECT_EQ(doc.ElementAt(1, 3), 1);
  EXPECT_EQ(doc.ElementAt(2, 3), 1);
  EXPECT_EQ(doc.ElementAt(1, 4), 1);
  EXPECT_EQ(doc.ElementAt(4, 0), 2);
  EXPECT_EQ(doc.ElementAt(4, 4), 3);
  EXPECT_EQ(doc.ElementAt(2, 0), segmo::kBackground);
  EXPECT_EQ(doc.cells[3 * 6 + 1].definition, (segmo::Bgr{0, 255, 0}));
  EXPECT_EQ(doc.cells[3 * 6 + 1].display, (segmo::Bgr{255, 255, 255}));  // the key colour
}

TEST_F(PanelDoc, ABigRegionAndTooManyElementsAreHandled) {
  // One region of 200 x 200 cells, far more seeds than a fixed ring holds.
  std::vector<std::string> rows(200, std::string(200, 'r'));
  rows[0][199] = '.';
  ASSERT_TRUE(doc.ApplyDefinitionPicture(PictureOf(rows)));
  EXPECT_EQ(doc.element_count, 1);
  EXPECT_EQ(doc.ElementAt(198, 0), 0);
  EXPECT_EQ(doc.ElementAt(0, 199), 0);
  // A checkerboard of 20000 single-pixel elements: the first 10000 are kept.
  std::vector<std::string> board(200, std::string(201, '.'));
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) board[y][x] = (x + y) % 2 ? 'r' : '.';
  }
  std::string message;
  ASSERT_TRUE(doc.ApplyDefinitionPicture(PictureOf(board), &message));
  EXPECT_EQ(doc.element_count, segmo::kMaxElements);
  EXPECT_NE(message.find("10000"), std::string::npos);
  // Picture too large for a panel.
  segmo::Picture huge;
  huge.width = segmo::kMaxPanelSide + 1;
  huge.height = 1;
  EXPECT_FALSE(doc.ApplyDefinitionPicture(huge, &message));
}

TEST_F(PanelDoc, ConnectionsFollowTheirPositionsIntoANewPicture) {
  const auto first = PictureOf({"r.r.", "r.r.", "...."});
  ASSERT_TRUE(doc.ApplyDefinitionPicture(first));
  ASSERT_EQ(doc.element_count, 2);
  doc.UnassignAll();
  ASSERT_TRUE(doc.AssignElement(1, 11, 0, 1));
  ASSERT_TRUE(doc.AssignElement(2, 12, 2, 0));
  // Now the left bar is gone: its connection goes, the right one stays.
  ASSERT_TRUE(doc.ApplyDefinitionPicture(PictureOf({"..r.", "..r.", "...."})));
  ASSERT_EQ(doc.element_count, 1);
  EXPECT_EQ(doc.elements[0].digit, 2);
  EXPECT_EQ(doc.elements[0].segment, 12);
  bool connected, selected;
  doc.QueryPair(1, 11, connected, selected);
  EXPECT_FALSE(connected);
}

TEST_F(PanelDoc, AssigningChecksPinsAndPlacesAndHonoursMultipleConnection) {
  ASSERT_TRUE(doc.ApplyDefinitionPicture(PictureOf({"r.r.", "r.r.", "...."})));
  doc.UnassignAll();
  struct Refused {
    int d, s, x, y;
  } refused[] = {{4, 10, 0, 0},  {0, 9, 0, 0},  {0, 10, 1, 0},  {0, 10, -1, 0},
                 {0, 10, 4, 0},  {0, 10, 0, 3}, {100, 10, 0, 0}, {0, 255, 0, 0}, {-1, 10, 0, 0}};
  for (const Refused& r : refused) EXPECT_FALSE(doc.AssignElement(r.d, r.s, r.x, r.y)) << r.d << r.s << r.x << r.y;
  // Off: a second element takes the pair from the first.
  ASSERT_TRUE(doc.AssignElement(0, 10, 0, 0));
  ASSERT_TRUE(doc.AssignElement(0, 10, 2, 1));
  EXPECT_FALSE(doc.elements[0].Connected());
  EXPECT_TRUE(doc.elements[1].Connected());
  EXPECT_EQ(doc.elements[1].x, 2);
  EXPECT_EQ(doc.elements[1].y, 1);
  // On: both keep it.
  doc.ToggleMultiple();
  ASSERT_TRUE(doc.multiple);
  ASSERT_TRUE(doc.AssignElement(0, 10, 0, 0));
  EXPECT_TRUE(doc.elements[0].Connected());
  EXPECT_TRUE(doc.elements[1].Connected());
  doc.UnassignPair(0, 10);
  EXPECT_FALSE(doc.elements[0].Connected() || doc.elements[1].Connected());
  EXPECT_TRUE(doc.IsFreeElementAt(0, 0));
  EXPECT_FALSE(doc.IsFreeElementAt(1, 0));
  // The LCD entry disables multiple connection.
  ASSERT_TRUE(doc.NewPanelLayout(db.FindChip("LCDONE")));
  doc.ToggleMultiple();
  EXPECT_FALSE(doc.multiple);
}

TEST_F(PanelDoc, SelectionStepsThroughThePairsAndWraps) {
  // Without a selection every step selects the first pair.
  doc.StepSelection(CSegmoDoc::Step::kLeft);
  EXPECT_EQ(doc.selected_digit, 0);
  EXPECT_EQ(doc.selected_segment, 10);
  struct Move {
    CSegmoDoc::Step step;
    int digit, segment;
  } moves[] = {
      {CSegmoDoc::Step::kLeft, 3, 16},   // wraps to the last digit and the previous segment
      {CSegmoDoc::Step::kRight, 0, 10},  // and back
      {CSegmoDoc::Step::kUp, 3, 16},     // the last segment of the previous digit
      {CSegmoDoc::Step::kDown, 0, 10},
      {CSegmoDoc::Step::kDown, 0, 11},
      {CSegmoDoc::Step::kRight, 1, 11},
  };
  for (const Move& m : moves) {
    doc.StepSelection(m.step);
    EXPECT_EQ(doc.selected_digit, m.digit);
    EXPECT_EQ(doc.selected_segment, m.segment);
  }
  // Clicking an element selects it and its pair.
  doc.SelectElementAt(11, 1);
  EXPECT_EQ(doc.selected_element, 7);
  EXPECT_EQ(doc.selected_digit, 1);
  EXPECT_EQ(doc.selected_segment, 10);
  EXPECT_FALSE(doc.SelectPair(9, 10));
}

TEST_F(PanelDoc, RenderedImagesShowLitAndDefinitionColours) {
  doc.ApplyDefinitionPicture(PictureOf({"r.b.", "....", "g..."}));
  ASSERT_EQ(doc.element_count, 3);
  doc.UnassignAll();
  ASSERT_TRUE(doc.AssignElement(0, 10, 0, 0));
  ASSERT_TRUE(doc.AssignElement(1, 10, 2, 0));
  // Definition: connected blue, free grey, selected pair light red, background white.
  doc.SelectPair(1, 10);
  doc.SetMode(segmo::kPanelDefinition);
  EXPECT_EQ(doc.image.At(0, 0), (segmo::Bgr{255, 0, 0}));
  EXPECT_EQ(doc.image.At(2, 0), (segmo::Bgr{128, 128, 255}));
  EXPECT_EQ(doc.image.At(0, 2), (segmo::Bgr{128, 128, 128}));
  EXPECT_EQ(doc.image.At(3, 1), (segmo::Bgr{255, 255, 255}));
  doc.SelectElementAt(0, 2);  // a free element selected: yellow
  EXPECT_EQ(doc.image.At(0, 2), (segmo::Bgr{0, 255, 255}));
  // Emulation: lit in the definition colour, else the display colour.
  const paneldb::CChipDB* chip = db.FindChip("VFD4X7");
  const uint8_t data[] = {0x01, 0x01};  // grid 0 (group 0), segment 8 + 2 = 10 (group 1)
  const uint8_t grid0seg10[] = {0x01, 0x04};
  doc.SetDisplayState({chip, 1, data});
  doc.SetMode(segmo::kEmulation);
  EXPECT_EQ(doc.image.At(0, 0), (segmo::Bgr{255, 255, 255}));  // pin 8 is no segment pin: unlit
  doc.SetDisplayState({chip, 1, grid0seg10});
  doc.RefreshPanel(1);
  EXPECT_EQ(doc.image.At(0, 0), (segmo::Bgr{0, 0, 255}));       // lit red
  EXPECT_EQ(doc.image.At(2, 0), (segmo::Bgr{255, 255, 255}));   // digit 1 not driven
  EXPECT_EQ(doc.image.At(0, 2), (segmo::Bgr{255, 255, 255}));   // not connected
  doc.SetDisplayState({chip, 4, grid0seg10});                    // RESET: dark
  doc.RefreshPanel(1);
  EXPECT_EQ(doc.image.At(0, 0), (segmo::Bgr{255, 255, 255}));
  EXPECT_GT(refreshes, 0);
}

TEST_F(PanelDoc, ShortsAreKeptInTheirTriangles) {
  doc.SetShort(true, 3, 1, true);    // digit pins 1 and 3
  doc.SetShort(false, 0, 2, true);   // segment pins 10 and 12
  EXPECT_EQ(doc.shorts[1][3], 1);
  EXPECT_EQ(doc.shorts[12][10], 1);
  EXPECT_TRUE(doc.IsShorted(true, 1, 3));
  EXPECT_TRUE(doc.IsShorted(false, 2, 0));
  doc.SetShort(true, 2, 2, true);    // the diagonal changes nothing
  doc.SetShort(true, 1, 9, true);    // nor a position past the table
  int set = 0;
  for (auto& row : doc.shorts) for (uint8_t v : row) set += v;
  EXPECT_EQ(set, 2);
}

TEST_F(PanelDoc, CsvRoundTripAndAbsurdLines) {
  ASSERT_TRUE(doc.ApplyDefinitionPicture(PictureOf({"r.r.", "r.r.", "...."})));
  doc.UnassignAll();
  ASSERT_TRUE(doc.AssignElement(3, 16, 2, 1));
  ASSERT_TRUE(doc.AssignElement(0, 10, 0, 0));
  const std::string csv = doc.ExportConnectionsCsv();
  EXPECT_EQ(csv, "Digit,Segment,X,Y\r\n 0,10,  0,  0\r\n 3,16,  2,  1\r\n");
  doc.UnassignAll();
  doc.ImportConnectionsCsv(csv);
  EXPECT_EQ(doc.ExportConnectionsCsv(), csv);

  doc.UnassignAll();
  doc.ImportConnectionsCsv(
      "Digit,Segment,X,Y\n"
      "1,11,99999999999999999999,0\n"       // far outside the panel
      "1,11,0,4294967296\n"
      "1,11,-0,-0\n"                          // signs are not numbers: 1, 11, 0, 0
      "2,12,2,0,7\n"                          // five numbers: skipped
      "999,12,2,0\n"                          // no such pin
      "2,999999999999,2,0\n"
      "2,12\n" +
      std::string(300, ' ') + "2,12,2,1\n"  // past 255 characters the line goes on in a new piece
  );
  bool connected, selected;
  doc.QueryPair(1, 11, connected, selected);
  EXPECT_TRUE(connected);
  EXPECT_EQ(doc.elements[0].digit, 1);
  doc.QueryPair(2, 12, connected, selected);
  EXPECT_TRUE(connected);
  EXPECT_EQ(doc.elements[1].y, 1);
}

// A new panel's list of connections, exported and imported again after
// Delete All Connection, connects every pair as before: each is listed at
// its element's first cell. Delete All leaves every element without pair
// and position.
TEST_F(PanelDoc, ANewPanelsConnectionsComeBackFromTheirCsvList) {
  const std::string csv = doc.ExportConnectionsCsv();
  EXPECT_NE(csv.find("\r\n 2,13, 21, 31\r\n"), std::string::npos) << csv;
  doc.UnassignAll();
  const std::string file = doc.WritePanelFile();
  ASSERT_GE(file.size(), 256u + 6 * 28);
  EXPECT_EQ(file.substr(256, 6 * 28), std::string(6 * 28, '\xFF'));
  EXPECT_EQ(doc.ExportConnectionsCsv(), "Digit,Segment,X,Y\r\n");
  doc.ImportConnectionsCsv(csv);
  EXPECT_EQ(doc.ExportConnectionsCsv(), csv);
  for (int k = 0; k < doc.element_count; ++k) EXPECT_TRUE(doc.elements[k].Connected()) << k;
}

// A definition picture drawn over a new panel starts without connections:
// the new panel's positions are all 0, 0, background in the picture.
TEST_F(PanelDoc, APictureOverANewPanelStartsUnconnected) {
  std::vector<std::string> rows(70, std::string(40, '.'));
  for (int y = 21; y <= 28; ++y)
    for (int x = 11; x <= 18; ++x) rows[y][x] = 'r';
  ASSERT_TRUE(doc.ApplyDefinitionPicture(PictureOf(rows)));
  ASSERT_EQ(doc.element_count, 1);
  EXPECT_FALSE(doc.elements[0].Connected());
}

}  // namespace
