// The text pane model: layout, painting preparation (cells, colours, runs,
// double-byte cells, selection and cursor marks), scrolling, cursor motion,
// drag selection, drops, idle refresh and the saved state.
#include <gtest/gtest.h>

#include "debugger/command/notify_codes.h"
#include "debugger/core/settings/profile.h"
#include "debugger/windows/colour_letters.h"
#include "debugger/windows/tests/window_fakes.h"
#include "platform/codepage.h"

namespace dbgwin::test {
namespace {

// 8 x 16 cells and 2-pixel edges: a pane of C x L cells needs 8C + 4 by
// 16L + 4 pixels.
class PaneTest : public ::testing::Test {
 protected:
  PaneTest() : pane(app) {
    pane.SetHost(&host);
    Size(10, 5, 84, 84);
  }
  ~PaneTest() override { platform::SetAnsiCodePage(0); }
  void Size(int32_t cols, int32_t lines, int32_t w, int32_t h) {
    host.width = w;
    host.height = h;
    pane.SetTextSize(cols, lines);
    pane.Layout();
  }
  const PaintRow& Row(const PaintPlan& plan, int32_t r) { return plan.rows.at(static_cast<size_t>(r)); }

  FakeApp app;
  FakePaneHost host;
  GridPane pane;
};

TEST_F(PaneTest, VisibleSizeFollowsTheFourLayoutCases) {
  struct Case {
    int32_t w, h, cols, lines;
  } cases[] = {
      {84, 84, 10, 5},    // everything fits
      {100, 60, 10, 3},   // as wide as text and vertical bar, too low: vertical bar only
      {60, 100, 7, 5},    // too narrow, high enough for text and bar: horizontal bar only
      {60, 60, 5, 2},     // both too small: both bars take their room
      {2, 2, 0, 0},       // negative counts become 0
  };
  for (const Case& c : cases) {
    Size(10, 5, c.w, c.h);
    pane.m_bLayoutDirty = true;
    pane.Layout();
    EXPECT_EQ(pane.m_nVisibleCols, c.cols) << c.w << "x" << c.h;
    EXPECT_EQ(pane.m_nVisibleLines, c.lines) << c.w << "x" << c.h;
  }
  Size(10, 5, 100, 60);
  EXPECT_EQ(host.h.range, 0);  // hidden
  EXPECT_EQ(host.v.range, 5000);
  EXPECT_EQ(host.v.page, 3 * 5000 / 5 + 1);
}

TEST_F(PaneTest, CellsCarryTextAndColoursAndRunsSplitOnColour) {
  pane.text_[0] = std::string("AB\x01", 3) + "C";
  pane.fg_[0] = "AAMMA";
  pane.bg_[0] = "PPPPh";
  pane.SetTextSize(5, 2);
  const PaintPlan plan = pane.PrepareFullPaint();
  ASSERT_EQ(plan.rows.size(), 2u);
  EXPECT_EQ(Row(plan, 0).text, "AB C ");  // a control byte shows as a blank
  EXPECT_EQ(Row(plan, 0).fg, "AAMMA");
  EXPECT_EQ(Row(plan, 0).bg, "PPPPh");
  const auto& runs = Row(plan, 0).runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].bytes, "AB");
  EXPECT_EQ(runs[1].bytes, " C");
  EXPECT_EQ(runs[1].fg, 'M');
  EXPECT_FALSE(runs[2].draw);  // a lower-case background is left undrawn
  EXPECT_TRUE(runs[0].draw);
  EXPECT_EQ(Row(plan, 1).text, "     ");
}

TEST_F(PaneTest, RowsPastTheTextAreBlankAndAnEmptyGridPutsTheCursorLineAtMinusOne) {
  GridPane fresh(app);  // the first paint lays the pane out before it picks rows
  fresh.SetHost(&host);
  EXPECT_EQ(fresh.PrepareFullPaint().rows.size(), 4u);  // 100 x 100 cells: both bars
  pane.text_[0] = "XXXXX";
  Size(5, 1, 44, 84);
  PaintPlan plan = pane.PreparePaint(0, 4);
  ASSERT_EQ(plan.rows.size(), 1u);  // only visible rows are asked
  Size(5, 0, 44, 84);
  pane.m_bLayoutDirty = true;
  plan = pane.PrepareFullPaint();
  EXPECT_TRUE(plan.rows.empty());
  EXPECT_EQ(pane.m_ptCursor.line, -1);
}

TEST_F(PaneTest, DoubleByteCellsUnderCodePage932) {
  platform::SetAnsiCodePage(932);
  // "X", "あ" (0x82 0xA0), then a lead byte cut by the line end.
  pane.text_[0] = "X\x82\xa0\x82";
  Size(4, 1, 36, 20);
  pane.m_bHasFocus = true;
  PaintPlan plan = pane.PrepareFullPaint();
  const PaintRow& row = Row(plan, 0);
  EXPECT_EQ(row.kind, (std::vector<uint8_t>{kSingleCell, kLeadCell, kTrailCell, kSingleCell}));
  ASSERT_EQ(row.runs.size(), 2u);
  EXPECT_EQ(row.runs[1].col, 1);  // the character starts a run, so it lands on its cell
  EXPECT_EQ(row.runs[1].bytes, "\x82\xa0\x82");
  // The cursor on the trail cell: a two-cell caret from the lead cell.
  pane.m_ptCursor = {2, 0};
  plan = pane.PrepareFullPaint();
  EXPECT_EQ(plan.caretCol, 1);
  EXPECT_EQ(plan.caretWidth, 2);
  // Only the trail cell selected: the whole character is highlighted.
  pane.m_bSelection = true;
  pane.m_ptAnchor = {2, 0};
  pane.m_ptSelEnd = {3, 0};
  plan = pane.PrepareFullPaint();
  EXPECT_EQ(Row(plan, 0).fg, "APPA");
  EXPECT_EQ(Row(plan, 0).bg, "PAAP");
  EXPECT_EQ(plan.caretWidth, 0);  // no cursor mark while a selection exists
  // Under a single-byte code page the same bytes are four single cells.
  platform::SetAnsiCodePage(1252);
  plan = pane.PrepareFullPaint();
  EXPECT_EQ(Row(plan, 0).kind, std::vector<uint8_t>(4, kSingleCell));
}

TEST_F(PaneTest, SelectionIsHalfOpenInReadingOrder) {
  Size(10, 3, 84, 84);
  pane.m_bSelection = true;
  pane.m_ptAnchor = {5, 1};
  pane.m_ptSelEnd = {2, 0};  // made backwards
  EXPECT_TRUE(pane.IsCellSelected(2, 0));
  EXPECT_TRUE(pane.IsCellSelected(9, 0));
  EXPECT_TRUE(pane.IsCellSelected(4, 1));
  EXPECT_FALSE(pane.IsCellSelected(5, 1));
  EXPECT_FALSE(pane.IsCellSelected(1, 0));
  EXPECT_TRUE(pane.IsLineSelected(1));
  EXPECT_FALSE(pane.IsLineSelected(2));
  const TextCell start = pane.GetSelectionStart();
  EXPECT_EQ(start.column, 2);
  EXPECT_EQ(start.line, 0);
  // The trimmed highlight ends after the text.
  pane.text_[0] = "abcd";
  pane.m_bTrimLineSelection = true;
  const PaintPlan plan = pane.PrepareFullPaint();
  EXPECT_EQ(Row(plan, 0).bg, "PPAAPPPPPP");
}

TEST_F(PaneTest, CursorKeysFollowTheStops) {
  // Stops: line 0 at 0 and 4; line 1 at 8 and 12 (wider pane); line 2 none;
  // line 3 at 10.
  Size(16, 4, 132, 68);
  pane.stops_ = {{0, "#...#"}, {1, "........#...#"}, {3, "..........#"}};
  struct Case {
    Cell from;
    PaneKey key;
    Cell to;
  } cases[] = {
      {{0, 0}, PaneKey::Left, {0, 0}},     // nothing before the first stop
      {{8, 1}, PaneKey::Left, {4, 0}},     // wraps to the last stop of the line above
      {{10, 3}, PaneKey::Up, {8, 1}},      // nearest above: left first
      {{10, 0}, PaneKey::Down, {12, 1}},   // nearest below: right first
      {{10, 3}, PaneKey::Right, {10, 3}},  // nothing after the last stop
      {{12, 1}, PaneKey::Home, {8, 1}},
      {{8, 1}, PaneKey::End, {12, 1}},
      {{10, 3}, PaneKey::PageUp, {8, 1}},  // up 4 lines to (10, 0), then the next stop
  };
  for (const Case& c : cases) {
    pane.m_ptCursor = c.from;
    pane.OnKeyDown(c.key, false);
    EXPECT_EQ(pane.m_ptCursor, c.to) << static_cast<int>(c.key) << " from " << c.from.col << "," << c.from.line;
  }
  // Page Up on line 0 with the cursor on a stop does nothing, not even a repaint.
  pane.m_ptCursor = {0, 0};
  const int before = host.repaints;
  pane.OnKeyDown(PaneKey::PageUp, false);
  EXPECT_EQ(host.repaints, before);
}

TEST_F(PaneTest, ShiftExtendsAndSingleLineSelectionStaysOnTheAnchorLine) {
  Size(5, 3, 84, 84);
  pane.m_bSingleLineSelection = true;
  pane.m_ptCursor = pane.m_ptAnchor = {4, 0};
  pane.OnKeyDown(PaneKey::Right, true);
  EXPECT_EQ(pane.m_ptCursor, (Cell{0, 0}));  // the next line's first stop, on the anchor's line
  EXPECT_TRUE(pane.m_bSelection);
  pane.OnKeyDown(PaneKey::Down, false);
  EXPECT_FALSE(pane.m_bSelection);
}

// Select All runs from the first stop to the last, whatever the cursor;
// a single-line pane takes its cursor's line; a pane that selects nothing
// (or has no stop) refuses and keeps its state.
TEST_F(PaneTest, SelectAllSpansTheStopsOrTheCursorLine) {
  Size(16, 4, 132, 68);
  pane.stops_ = {{0, "..#...#"}, {1, "........#...#"}, {3, "..........#"}};
  pane.m_ptCursor = pane.m_ptAnchor = {8, 1};
  ASSERT_TRUE(pane.SelectAll());
  EXPECT_TRUE(pane.m_bSelection);
  EXPECT_EQ(pane.m_ptAnchor, (Cell{2, 0}));
  EXPECT_EQ(pane.m_ptSelEnd, (Cell{10, 3}));
  EXPECT_EQ(pane.m_ptCursor, (Cell{10, 3}));
  EXPECT_TRUE(pane.IsCellSelected(2, 0));
  EXPECT_TRUE(pane.IsCellSelected(15, 2));

  pane.m_bSingleLineSelection = true;
  pane.m_ptCursor = pane.m_ptAnchor = {8, 1};
  pane.m_bSelection = false;
  ASSERT_TRUE(pane.SelectAll());
  EXPECT_EQ(pane.m_ptAnchor, (Cell{8, 1}));
  EXPECT_EQ(pane.m_ptSelEnd, (Cell{12, 1}));
  // A line without a stop has nothing to select.
  pane.m_ptCursor = pane.m_ptAnchor = {0, 2};
  pane.m_bSelection = false;
  EXPECT_FALSE(pane.SelectAll());
  EXPECT_FALSE(pane.m_bSelection);

  pane.m_bSingleLineSelection = false;
  pane.m_bSelectable = false;
  EXPECT_FALSE(pane.CanSelectAll());
  EXPECT_FALSE(pane.SelectAll());
  EXPECT_FALSE(pane.m_bSelection);
}

TEST_F(PaneTest, TabMovesBetweenUnitsAndHandsTheEndToTheView) {
  pane.units_ = {{0, "#..#"}, {1, ".#"}};
  pane.m_ptCursor = {0, 0};
  pane.OnKeyDown(PaneKey::Tab, false);
  EXPECT_EQ(pane.m_ptCursor, (Cell{3, 0}));
  pane.OnKeyDown(PaneKey::Tab, false);
  EXPECT_EQ(pane.m_ptCursor, (Cell{1, 1}));
  pane.OnKeyDown(PaneKey::Tab, false);
  EXPECT_EQ(pane.m_ptCursor, (Cell{1, 1}));
  pane.m_ptCursor = {0, 0};
  pane.OnKeyDown(PaneKey::Tab, true);
  EXPECT_EQ(host.tabs, (std::vector<bool>{false, true}));
}

TEST_F(PaneTest, ScrollingClampsAndNeverMovesTheCursor) {
  Size(10, 100, 84, 84);  // both bars: 8 x 4 cells visible
  pane.m_ptCursor = {3, 50};
  pane.GotoCell(false, true, -1, -1);
  pane.Layout();
  EXPECT_EQ(pane.m_ptOrigin.line, 48);  // centred
  pane.OnScroll(true, ScrollCode::ThumbTrack, 5000, false);
  pane.Layout();
  EXPECT_EQ(pane.m_ptOrigin.line, 96);  // past the last page, clamped by the layout
  EXPECT_EQ(pane.m_ptCursor, (Cell{3, 50}));
  pane.OnScroll(true, ScrollCode::PageUp, 0, false);
  pane.OnScroll(true, ScrollCode::LineUp, 0xFFFF, true);
  pane.Layout();
  EXPECT_EQ(pane.m_ptOrigin.line, 91);
  EXPECT_EQ(host.v.pos, 91 * 5000 / 100);
  // A shrunk grid puts the cursor on its last cell at the next layout.
  pane.SetTextSize(2, 10);
  pane.Layout();
  EXPECT_EQ(pane.m_ptCursor, (Cell{1, 9}));
  EXPECT_EQ(pane.m_ptOrigin.line, 5);
}

TEST_F(PaneTest, ScrollBarPositionOfAVeryLongPaneDoesNotOverflow) {
  Size(10, 507904, 84, 84);
  pane.OnScroll(true, ScrollCode::ThumbPosition, 4999, false);
  pane.Layout();
  EXPECT_EQ(pane.m_ptOrigin.line, static_cast<int32_t>(507904LL * 4999 / 5000));
  EXPECT_EQ(host.v.pos, static_cast<int32_t>(int64_t{pane.m_ptOrigin.line} * 5000 / 507904));
}

TEST_F(PaneTest, PointToCellFlagsAgainstTheVisibleText) {
  Size(20, 20, 84, 84);  // 8 x 3 cells visible (both bars)
  int32_t out = 0;
  EXPECT_EQ(pane.PointToCell(-7, 0, out), (Cell{0, 0}));
  EXPECT_EQ(out, 0);  // less than one width left counts as column 0
  pane.PointToCell(-8, 0, out);
  EXPECT_EQ(out, kOutLeft);
  pane.PointToCell(8 * pane.m_nVisibleCols, 0, out);
  EXPECT_EQ(out, kOutRight);
  pane.PointToCell(0, 16 * pane.m_nVisibleLines, out);
  EXPECT_EQ(out, kOutBelow);
}

TEST_F(PaneTest, APressHitsTheLineTheLastPaintShowed) {
  Size(10, 20, 84, 84);
  int32_t out = 0;
  // Not painted yet: the model's origin.
  pane.m_ptOrigin = {0, 4};
  EXPECT_EQ(pane.PointToCell(20, 20, out), (Cell{2, 5}));
  pane.PrepareFullPaint();
  // A scroll not painted yet: the press is on what the screen still shows.
  pane.OnScroll(true, ScrollCode::LineDown, 0, false);
  ASSERT_EQ(pane.m_ptOrigin.line, 5);
  EXPECT_EQ(pane.PointToCell(20, 20, out), (Cell{2, 5}));
  pane.OnLButtonDown(20, 20);
  EXPECT_EQ(pane.m_ptCursor, (Cell{2, 5}));
  pane.OnLButtonUp();
  pane.PrepareFullPaint();
  EXPECT_EQ(pane.PointToCell(20, 20, out), (Cell{2, 6}));
}

TEST_F(PaneTest, DragSelectionCollapsesOnThePressPointAndScrollsPerTick) {
  Size(10, 20, 84, 84);
  pane.m_ptOrigin = {0, 10};
  pane.m_ptCursor = {0, 12};
  pane.m_bLayoutDirty = true;
  pane.Layout();
  pane.OnLButtonDown(20, 20);  // cell (2, 11)
  EXPECT_EQ(pane.m_ptCursor, (Cell{2, 11}));
  pane.OnMouseMove(44, 36);
  EXPECT_TRUE(pane.m_bSelection);
  pane.OnMouseMove(20, 20);
  EXPECT_FALSE(pane.m_bSelection);
  pane.OnMouseMove(20, -30);  // above the pane
  for (int tick = 0; tick < 20; ++tick) pane.OnIdle(tick);
  pane.Layout();
  EXPECT_EQ(pane.m_ptCursor.line, 0);
  EXPECT_EQ(pane.m_ptOrigin.line, 0);
  EXPECT_TRUE(pane.m_bSelection);
  pane.OnLButtonUp();
  EXPECT_FALSE(pane.m_bDragSelecting);
}

TEST_F(PaneTest, PressInsideTheSelectionDragsTheCopyAndKeepsTheSelection) {
  pane.copy_formats = DDF_TEXT;
  pane.m_bSelection = true;
  pane.m_ptAnchor = {1, 0};
  pane.m_ptSelEnd = {4, 0};
  pane.OnLButtonDown(17, 3);  // cell (2, 0)
  ASSERT_EQ(app.drags.size(), 1u);
  EXPECT_EQ(app.drags[0].m_text, "cell 2,0");
  EXPECT_EQ(app.drags[0].m_originX, 1017);  // the screen point
  EXPECT_TRUE(pane.m_bSelection);
}

TEST_F(PaneTest, DropsOutsideTheTextAreRefusedUnlessThePaneTakesAnyPoint) {
  pane.paste_formats = DDF_TEXT;
  Size(10, 2, 84, 84);  // the text ends above the window's bottom
  EXPECT_EQ(pane.CanDropAt(8, 8), uint32_t{DDF_TEXT});
  EXPECT_EQ(pane.CanDropAt(8, 70), 0u);
  pane.m_bDropInTextOnly = false;
  pane.DropAt(8, 70, CDropData::FromText("x"));
  ASSERT_EQ(pane.pastes.size(), 1u);
  EXPECT_EQ(pane.pastes[0], (Cell{1, 2}));  // clamped one past the last line
}

TEST_F(PaneTest, IdleRefreshFollowsTheMode) {
  struct Case {
    int mode;
    bool running, focused;
    int repaintsIn20Ticks;
  } cases[] = {{0, true, true, 0}, {1, true, false, 0}, {2, false, true, 0},
               {2, true, false, 2}, {2, true, true, 20}, {3, false, false, 2}};
  for (const Case& c : cases) {
    pane.m_nRefreshMode = c.mode;
    pane.m_nIdleTicks = 0;
    pane.m_bHasFocus = c.focused;
    app.running = c.running;
    host.repaints = 0;
    for (int t = 0; t < 20; ++t) pane.OnIdle(t);
    EXPECT_EQ(host.repaints, c.repaintsIn20Ticks) << c.mode << c.running << c.focused;
  }
  host.repaints = 0;
  pane.m_nRefreshMode = 1;
  pane.OnNotify(ZN_STOPPED, 0);
  pane.m_nRefreshMode = 0;
  pane.OnNotify(ZN_STOPPED, 0);
  pane.m_notifyCodes = {ZN_MEMORY_CHANGED};
  pane.OnNotify(ZN_MEMORY_CHANGED, 0);
  EXPECT_EQ(host.repaints, 2);
}

TEST_F(PaneTest, ALayoutMadeDirtyIsMadeAtIdleBeforeThePaint) {
  // A new size is laid out by the next idle call, whose header redraw then
  // goes out with the pane's own; the paint finds nothing left to do.
  pane.SetTextSize(10, 50);
  host.header_redraws = 0;
  pane.OnIdle(0);
  EXPECT_EQ(host.header_redraws, 1);
  EXPECT_EQ(host.v.range, 5000);  // the scroll bar came with it
  pane.PrepareFullPaint();
  pane.OnIdle(1);
  EXPECT_EQ(host.header_redraws, 1);
}

TEST_F(PaneTest, StateRoundTripsAndAWronglySizedValueIsIgnored) {
  CProfile profile;
  profile.m_bLoaded = 1;  // writes reach the loaded set too
  pane.m_ptOrigin = {1, 2};
  pane.m_ptCursor = {3, 4};
  pane.SaveState("RAM:1", profile);
  GridPane other(app);
  other.LoadState("RAM:1", profile);
  EXPECT_EQ(other.m_ptOrigin, (Cell{1, 2}));
  EXPECT_EQ(other.m_ptCursor, (Cell{3, 4}));
  const int32_t wrong[3] = {7, 7, 7};
  profile.SetProfile("RAM:1/TextCursor", wrong, sizeof wrong);
  GridPane third(app);
  third.LoadState("RAM:1", profile);
  EXPECT_EQ(third.m_ptCursor, (Cell{0, 0}));
  EXPECT_EQ(third.m_ptOrigin, (Cell{1, 2}));
}

TEST_F(PaneTest, CreatePutsTheCursorOnTheNearestStop) {
  pane.stops_ = {{1, "..#"}};
  pane.m_ptCursor = {0, 0};
  ASSERT_TRUE(pane.Create(&host));
  EXPECT_EQ(pane.m_ptCursor, (Cell{2, 1}));
  EXPECT_EQ(pane.m_ptAnchor, (Cell{2, 1}));
}

}  // namespace
}  // namespace dbgwin::test

namespace dbgwin::test {
namespace {

TEST(ColourLetterTest, LettersIndexTheTableAndBadBytesDrawNothing) {
  struct Case {
    char letter;
    int index;
    bool drawnAsBackground;
    Rgb foreground;
  } cases[] = {{'A', 0, true, {0, 0, 0}},       {'n', 13, false, {255, 0, 255}},
               {'S', 18, true, {255, 251, 240}}, {'T', 19, true, {160, 160, 164}},
               {'Z', 25, true, {0, 0, 0}},       {'`', 31, false, {0, 0, 0}},
               {' ', -1, false, {0, 0, 0}},      {'\0', -1, false, {0, 0, 0}},
               {'7', -1, false, {0, 0, 0}}};
  for (const Case& c : cases) {
    EXPECT_EQ(ColourIndex(c.letter), c.index) << int(c.letter);
    EXPECT_EQ(BackgroundDrawn(c.letter), c.drawnAsBackground) << int(c.letter);
    EXPECT_EQ(ForegroundColour(c.letter), c.foreground) << int(c.letter);
  }
  EXPECT_EQ(PaletteColours()[17], (Rgb{166, 202, 240}));  // 'R'
}

}  // namespace
}  // namespace dbgwin::test
