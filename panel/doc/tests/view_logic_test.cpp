// The views' logic: points to cells and pairs at each zoom, scroll sizes,
// and the mouse actions of the definition and short modes.
#include <gtest/gtest.h>

#include "panel/doc/tests/doc_fixture.h"
#include "panel/doc/view_logic.h"

namespace {

using segmo::Cell;
using segmo::CPanelEditor;
using segmo::CSegmoDoc;
using segmo::Pair;

class Views : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(doc.NewPanelLayout(db.FindChip("VFD4X7"))); }
  paneldb::CPanelDatabase db = segmo_test::TestDatabase();
  CSegmoDoc doc{db};
  CPanelEditor editor{doc};
  segmo::GridMetrics m{7, 14};
};

TEST_F(Views, PointsBecomeCellsByTheZoom) {
  std::vector<std::string> rows(200, std::string(200, 'r'));
  rows[0][199] = '.';
  ASSERT_TRUE(doc.ApplyDefinitionPicture(segmo_test::PictureOf(rows)));
  struct Case {
    int zoom, x, y;
    std::optional<Cell> cell;
    segmo::Size scroll;
  } cases[] = {
      {2, 40, 40, Cell{10, 10}, {800, 800}},  {-2, 40, 40, Cell{160, 160}, {50, 50}},
      {1, 41, 3, Cell{20, 1}, {400, 400}},    {0, 199, 199, Cell{199, 199}, {200, 200}},
      {0, 200, 0, std::nullopt, {200, 200}},  {-1, 400, 0, std::nullopt, {100, 100}},
      {0, -1, 0, std::nullopt, {200, 200}},
  };
  for (const Case& c : cases) {
    doc.zoom = c.zoom;
    EXPECT_EQ(segmo::PanelPointToCell(doc, c.x, c.y), c.cell) << c.zoom << " " << c.x;
    EXPECT_EQ(segmo::LeftScrollSize(doc, m), c.scroll) << c.zoom;
  }
  EXPECT_EQ(segmo::RightScrollSize(doc, m), (segmo::Size{4 * 14 + 21, 7 * 14 + 21}));
  doc.mode = segmo::kShortDefinition;
  EXPECT_EQ(segmo::LeftScrollSize(doc, m), (segmo::Size{7 + 7 * 14, 7 * 14}));
  EXPECT_EQ(segmo::RightScrollSize(doc, m), (segmo::Size{7 + 4 * 14, 4 * 14}));
  CSegmoDoc empty(db);
  EXPECT_EQ(segmo::LeftScrollSize(empty, m), (segmo::Size{1, 1}));
}

TEST_F(Views, GridPointsBecomePins) {
  // Origin (3w, 3w) = (21, 21); columns are digit positions, rows segment positions.
  EXPECT_EQ(segmo::GridPointToPair(doc, m, 21, 21), (Pair{0, 10}));
  EXPECT_EQ(segmo::GridPointToPair(doc, m, 21 + 3 * 14 + 13, 21 + 6 * 14), (Pair{3, 16}));
  EXPECT_EQ(segmo::GridPointToPair(doc, m, 20, 21), std::nullopt);
  EXPECT_EQ(segmo::GridPointToPair(doc, m, 21 + 4 * 14, 21), std::nullopt);
  EXPECT_EQ(segmo::GridPointToPins(doc, m, 21, 21 + 7 * 14), (Pair{0, -1}));
  EXPECT_EQ(segmo::ActionCode(segmo::kLeftDown, true, true), 10);  // Shift is tested first
  EXPECT_EQ(segmo::ActionCode(segmo::kMouseMove, false, true), 23);
}

TEST_F(Views, DragsConnectOnlyWhenReleasedOnTheOtherView) {
  doc.UnassignAll();
  // From a panel element to the grid.
  EXPECT_TRUE(editor.LeftDefinition(0, Cell{1, 1}, std::nullopt));
  EXPECT_EQ(doc.selected_element, 0);
  editor.LeftDefinition(2, Cell{1, 1}, Pair{2, 12});
  EXPECT_EQ(doc.elements[0].digit, 2);
  EXPECT_EQ(doc.selected_element, -1);
  // Released outside the grid: nothing connected, the selection kept.
  EXPECT_TRUE(editor.LeftDefinition(0, Cell{11, 1}, std::nullopt));
  editor.LeftDefinition(2, std::nullopt, std::nullopt);
  EXPECT_FALSE(doc.elements[7].Connected());
  EXPECT_EQ(doc.selected_element, 7);
  // A press on the background starts no drag.
  EXPECT_FALSE(editor.LeftDefinition(0, Cell{0, 0}, std::nullopt));
  // From a grid pair to the panel.
  EXPECT_TRUE(editor.RightDefinition(0, Pair{3, 16}, std::nullopt));
  editor.RightDefinition(2, Pair{}, Cell{31, 61});
  EXPECT_EQ(doc.elements[3 * 7 + 6].digit, 3);
  EXPECT_FALSE(editor.RightDefinition(0, Pair{9, 16}, std::nullopt));  // no such pin
  // Right button (or Alt + right drag) disconnects.
  editor.LeftDefinition(1, Cell{1, 1}, std::nullopt);
  EXPECT_FALSE(doc.elements[0].Connected());
  editor.RightDefinition(3, Pair{3, 16}, std::nullopt);
  EXPECT_FALSE(doc.elements[3 * 7 + 6].Connected());
}

TEST_F(Views, ShiftAndCtrlClicksConnectAndStep) {
  doc.UnassignAll();
  doc.SelectPair(0, 15);
  // Shift: down the segment pins, then on to the next digit pin.
  editor.LeftDefinition(10, Cell{1, 1}, std::nullopt);
  editor.LeftDefinition(10, Cell{1, 11}, std::nullopt);
  editor.LeftDefinition(10, Cell{1, 21}, std::nullopt);
  EXPECT_EQ(doc.elements[0].segment, 15);
  EXPECT_EQ(doc.elements[1].segment, 16);
  EXPECT_EQ(doc.elements[2].digit, 1);
  EXPECT_EQ(doc.elements[2].segment, 10);
  EXPECT_EQ(doc.selected_digit, 1);
  EXPECT_EQ(doc.selected_segment, 11);
  // Ctrl + Alt drag (23): free elements only, stepping right.
  editor.LeftDefinition(23, Cell{1, 1}, std::nullopt);  // connected: skipped
  EXPECT_EQ(doc.selected_digit, 1);
  editor.LeftDefinition(23, Cell{11, 11}, std::nullopt);
  EXPECT_EQ(doc.elements[8].digit, 1);
  EXPECT_EQ(doc.elements[8].segment, 11);
  EXPECT_EQ(doc.selected_digit, 2);
  EXPECT_EQ(doc.selected_segment, 11);
}

TEST_F(Views, ShortsAreSetOnlyBelowTheDiagonal) {
  doc.mode = segmo::kShortDefinition;
  editor.Short(true, 0, m, 0, 2 * 14 + 1);        // column 0, row 2: digit pins 0 and 2
  EXPECT_TRUE(doc.IsShorted(true, 0, 2));
  editor.Short(true, 0, m, 2 * 14, 2 * 14);       // on the diagonal
  editor.Short(true, 0, m, 3 * 14, 1 * 14);       // above it
  editor.Short(true, 0, m, 0, 4 * 14);            // past the table
  editor.Short(false, 0, m, 14, 6 * 14);          // segment positions 1 and 6
  int set = 0;
  for (auto& row : doc.shorts) for (uint8_t v : row) set += v;
  EXPECT_EQ(set, 2);
  EXPECT_EQ(doc.shorts[16][11], 1);
  editor.Short(true, 1, m, 0, 2 * 14 + 1);        // right button clears
  EXPECT_FALSE(doc.IsShorted(true, 0, 2));
}

}  // namespace
