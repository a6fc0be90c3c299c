// The base view's forwarding, context menu, Tab and Enter; the drag the main
// frame tracks; the wheel mark's accumulators.
#include <gtest/gtest.h>

#include "debugger/windows/drag_tracker.h"
#include "debugger/windows/tests/window_fakes.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/wheel_mark.h"

namespace dbgwin::test {
namespace {

// Runs the base view, the drag tracker and the wheel mark against in-memory hosts, with no real
// window behind them. The view tests send points and characters through a view to its pane, then
// read what the fakes recorded: menu ids, the focused child, commands and pastes. The drag test
// feeds pointer positions to a tracker, which asks the fake targets for the view under the
// pointer. The wheel tests call the mark's start and timer by hand, or give a pane the kind of
// scroll the mark produces.
struct FakeViewHost : IViewHost {
  std::vector<ViewChild> Children() override { return children; }
  int FocusedChild() override { return focused; }
  void FocusChild(int id) override { focused = id; }
  bool PaneRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) override {
    x = 0, y = 24, w = 84, h = 84;  // below a one-line dialog bar
    return true;
  }
  // The view's origin is at screen (100, 100) and the pane starts 24 pixels lower: screen (110,
  // 150) is view (10, 50) and y 26 in the pane.
  void ScreenToView(int32_t& x, int32_t& y) override { x -= 100, y -= 100; }
  void PopupMenu(int id, int32_t, int32_t) override { menus.push_back(id); }
  bool IsFormFrame() override { return form; }
  void SetMaxClientSize(int32_t, int32_t) override {}
  std::string DocumentTitle() override { return "RAM:1"; }
  int TemplateId() override { return 2400; }
  CProfile* DefaultProfile() override { return nullptr; }
  std::vector<ViewChild> children{{2410, true, false}, {2412, true, false}, {1, true, true}};
  int focused = 2410;
  bool form = false;
  std::vector<int> menus;
};

class MenuPane : public GridPane {
 public:
  using GridPane::GridPane;
  // The value is wider than 16 bits, and the view hands the host its low word, 0x2430. 0 means the
  // pane has no menu of its own there.
  int GetContextMenuId(int32_t, int32_t y) override { return y < 16 ? 0x12430 : 0; }
};

class ViewTest : public ::testing::Test {
 protected:
  // 84 pixels are 10 columns of 8 or 5 lines of 16 plus 4 pixels of edges, so the grid fits
  // without scroll bars. The host's size must be set before Layout, which works from it.
  ViewTest() : pane(app), view(app) {
    pane.SetHost(&paneHost);
    paneHost.width = paneHost.height = 84;
    pane.SetTextSize(10, 5);
    pane.Layout();
    view.SetHost(&host);
    view.SetPane(&pane);
  }
  FakeApp app;
  FakePaneHost paneHost;
  MenuPane pane;
  FakeViewHost host;
  CViewBas view;
};

TEST_F(ViewTest, ContextMenuIsThePanesElseTheTemplatesAndNoneDuringStartUp) {
  view.OnContextMenu(110, 130);  // pane row 0
  view.OnContextMenu(110, 150);  // pane row 1: the pane answers 0
  app.startup_busy = true;
  view.OnContextMenu(110, 130);
  EXPECT_EQ(host.menus, (std::vector<int>{0x2430, 2400}));
}

TEST_F(ViewTest, TabWrapsOverTabStopsAndEnterBecomesOkOnlyInForms) {
  EXPECT_TRUE(view.PreTranslateChar(CViewBas::kTabChar, false, false));
  EXPECT_EQ(host.focused, 2412);
  // A cursor away from (0, 0) shows that entering the pane moves it; otherwise the check below
  // would pass by itself.
  pane.m_ptCursor = {5, 3};
  EXPECT_TRUE(view.PreTranslateChar(CViewBas::kTabChar, false, false));
  EXPECT_EQ(host.focused, 1);
  EXPECT_EQ(pane.m_ptCursor, (Cell{0, 0}));  // entering the pane forwards: its first stop
  EXPECT_FALSE(view.PreTranslateChar(CViewBas::kTabChar, false, true));  // the pane's own
  host.focused = 2410;
  EXPECT_TRUE(view.PreTranslateChar(CViewBas::kTabChar, true, false));
  EXPECT_EQ(host.focused, 1);
  // With no stops table every cell of a GridPane is a stop, so the last one is the corner of the
  // 10 x 5 grid.
  EXPECT_EQ(pane.m_ptCursor, (Cell{9, 4}));  // backwards: its last stop
  host.children = {{1, true, true}};
  EXPECT_FALSE(view.PreTranslateChar(CViewBas::kTabChar, false, false));  // the only stop keeps it
  EXPECT_EQ(host.focused, 1);

  EXPECT_FALSE(view.PreTranslateChar(CViewBas::kEnterChar, false, false));
  host.form = true;
  EXPECT_TRUE(view.PreTranslateChar(CViewBas::kEnterChar, false, false));
  // A single @OK after two Enters also proves that the first, outside a form, sent nothing.
  EXPECT_EQ(app.commands, (std::vector<std::string>{"@OK"}));
}

TEST_F(ViewTest, DropsForwardToThePaneInsideItAndAViewWithoutPaneDoesNothing) {
  pane.paste_formats = DDF_RAM_RANGE;
  EXPECT_EQ(view.CanDropAt(10, 30), uint32_t{DDF_RAM_RANGE});
  EXPECT_EQ(view.CanDropAt(10, 10), 0u);  // over the dialog bar
  view.DropAt(10, 10, CDropData::FromText("x"));
  // y 30 is 6 below the pane's top, hence row 0, and x 10 falls in the second 8-pixel column.
  view.DropAt(10, 30, CDropData::FromText("x"));
  ASSERT_EQ(pane.pastes.size(), 1u);
  EXPECT_EQ(pane.pastes[0], (Cell{1, 0}));
  CViewBas bare(app);
  EXPECT_EQ(bare.OnIdle(0), 0);
  EXPECT_FALSE(bare.CanCut());
  EXPECT_FALSE(bare.CanCopy());
  EXPECT_EQ(bare.CanPaste(), 0u);
}

// A view that takes what is dropped on it, anywhere.
class DropView : public CViewBas {
 public:
  DropView(IWindowApp& app, uint32_t accepts) : CViewBas(app), accepts_(accepts) {}
  uint32_t CanDropAt(int32_t, int32_t) override { return accepts_; }
  void DropAt(int32_t x, int32_t y, const CDropData& item) override {
    got.push_back(item.m_text + "@" + std::to_string(x) + "," + std::to_string(y));
  }
  std::vector<std::string> got;

 private:
  uint32_t accepts_;
};

struct FakeTargets : IDragTargets {
  CViewBas* ViewFromPoint(int32_t x, int32_t y, int32_t& vx, int32_t& vy) override {
    // The window covers x from 500 on. The view point is written even when no view is returned, so
    // the return value alone tells whether it counts.
    vx = x - 500, vy = y - 500;
    return x >= 500 ? view : nullptr;
  }
  void BringToTop(CViewBas* v) override { raised.push_back(v); }
  CViewBas* view = nullptr;
  std::vector<CViewBas*> raised;
};

TEST(DragTest, TheItemReachesTheWindowUnderThePointerOnlyOnceTheDragStarted) {
  FakeApp app;
  DropView target(app, DDF_TEXT);
  FakeTargets targets;
  targets.view = &target;
  DragTracker drag;
  const FontMetrics& m = app.metrics;
  // Released inside the start rectangle: nothing.
  drag.BeginDrag(CDropData(600, 600, m.dragX, m.dragY, m.cellWidth, m.cellHeight));
  // (601, 601) is over the target, so the refusal is not for want of a window: the pointer moved
  // one pixel each way and the drag has not started.
  EXPECT_FALSE(drag.OnLButtonUp(601, 601, targets));
  // A text drag from a pane at (100, 100) onto the other window.
  CDropData item(100, 100, m.dragX, m.dragY, m.cellWidth, m.cellHeight);
  item.m_text = "main";
  item.m_present = DDF_TEXT;
  drag.BeginDrag(item);
  EXPECT_EQ(drag.OnMouseMove(300, 100, targets), DragCursor::NoEntry);  // over no window
  EXPECT_EQ(drag.OnMouseMove(520, 510, targets), DragCursor::DropAllowed);
  EXPECT_TRUE(drag.OnLButtonUp(520, 510, targets));
  // Screen (520, 510) less the window's origin (500, 500) gives the view point (20, 10).
  EXPECT_EQ(target.got, (std::vector<std::string>{"main@20,10"}));
  EXPECT_EQ(targets.raised.size(), 1u);
  EXPECT_FALSE(drag.Capturing());
  // A window that takes none of the item's formats gets nothing.
  DropView other(app, DDF_WATCHPOINT);
  targets.view = &other;
  drag.BeginDrag(item);
  drag.OnMouseMove(520, 510, targets);
  EXPECT_EQ(drag.OnMouseMove(520, 510, targets), DragCursor::NoEntry);
  EXPECT_FALSE(drag.OnLButtonUp(520, 510, targets));
  EXPECT_TRUE(other.got.empty());
}

struct FakeWheelHost : IWheelHost {
  bool ClassNameAt(int32_t, int32_t, std::string& name) override {
    name = class_name;
    return readable;
  }
  bool CreateMark(int32_t, int32_t) override { return ++marks, true; }
  bool TargetAlive() override { return alive; }
  void SendScroll(const WheelScroll&) override {}
  void RepaintTarget() override { ++target_repaints; }
  void RepaintMark() override {}
  void CloseMark() override { ++closes; }
  std::string class_name = "QentraPane";
  bool readable = true, alive = true;
  int marks = 0, closes = 0, target_repaints = 0;
};

TEST(WheelTest, TheMarkStartsOverWindowsButNotOverTheBareBackground) {
  FakeWheelHost host;
  CWndWheel wheel(host);
  EXPECT_EQ(wheel.Start(10, 10), 1);
  host.class_name = "mdiclient";
  EXPECT_EQ(wheel.Start(10, 10), 0);
  host.readable = false;
  // This name is not the background's, so the refusal rests on the unreadable window alone.
  host.class_name = "x";
  EXPECT_EQ(wheel.Start(10, 10), 0);
  EXPECT_EQ(host.marks, 1);
  wheel.OnKillFocus();
  EXPECT_EQ(host.closes, 1);
}

TEST(WheelTest, TheOffsetSetsTheSpeed) {
  using S = WheelScroll;
  struct Case {
    int32_t dx, dy, ticks;
    std::vector<S> sent;
  } cases[] = {
      {10, -10, 50, {}},  // inside the dead zone
      // 20 pixels right for ten ticks: 300 units, two line scrolls (100 left is not above 100).
      {20, 0, 10, {{false, ScrollCode::LineDown, 0xFFFF}, {false, ScrollCode::LineDown, 0xFFFF}}},
      // 150 pixels up: 2240 in one tick, a page up and two lines up.
      {0, -150, 1, {{true, ScrollCode::PageUp, 0}, {true, ScrollCode::LineUp, 0xFFFF},
                    {true, ScrollCode::LineUp, 0xFFFF}}},
  };
  for (const Case& c : cases) {
    // A new wheel per case starts with empty accumulators; units left over from one case would
    // otherwise shift the next one's scrolls.
    FakeWheelHost host;
    CWndWheel wheel(host);
    ASSERT_EQ(wheel.Start(500, 500), 1);
    std::vector<S> all;
    for (int t = 0; t < c.ticks; ++t) {
      for (const S& s : wheel.OnTimer(500 + c.dx, 500 + c.dy)) all.push_back(s);
    }
    EXPECT_EQ(all, c.sent) << c.dx << "," << c.dy;
  }
  FakeWheelHost host;
  CWndWheel wheel(host);
  wheel.Start(0, 0);
  // 500 pixels is far past the dead zone, so the empty result comes from the dead target, which
  // also closes the mark.
  host.alive = false;
  EXPECT_TRUE(wheel.OnTimer(0, 500).empty());
  EXPECT_EQ(host.closes, 1);
}

TEST(WheelTest, LineScrollsFromTheMarkRepaintTheWholePane) {
  FakeApp app;
  FakePaneHost paneHost;
  paneHost.width = paneHost.height = 84;
  GridPane pane(app);
  pane.SetHost(&paneHost);
  pane.SetTextSize(10, 50);
  pane.Layout();
  const int erased = paneHost.erased;
  const WheelScroll s{true, ScrollCode::LineDown, 0xFFFF};
  // Position 0xFFFF marks a scroll from the wheel mark and turns on the last argument, which asks
  // for an erasing repaint.
  pane.OnScroll(s.vertical, s.code, s.position, s.position == 0xFFFF);
  EXPECT_EQ(pane.m_ptOrigin.line, 1);
  EXPECT_EQ(paneHost.erased, erased + 1);
}

}  // namespace
}  // namespace dbgwin::test
