// A symbol carried out of the CODE window with the mouse, on the sample
// program: selected up to the end of its line (the last character
// included), pressed again and dropped on WATCH (a watch point) and on
// C-watch (a watch entry), with the program's own drag services.
#include <algorithm>
#include <memory>

#include "debugger/command/dialog_command.h"
#include "debugger/command/notify_codes.h"
#include "debugger/program/dwarf/pd_var.h"
#include "debugger/program/elf_symbols.h"
#include "debugger/windows/code_pane.h"
#include "debugger/windows/cwatch_tree.h"
#include "debugger/windows/drag_tracker.h"
#include "debugger/windows/program_drop_services.h"
#include "debugger/windows/program_watch_services.h"
#include "debugger/windows/tests/debug_window_fixture.h"
#include "debugger/windows/watch_pane.h"

namespace dbgwin::test {
namespace {

// One view under every screen point, at the point itself.
struct OneTarget : IDragTargets {
  CViewBas* ViewFromPoint(int32_t x, int32_t y, int32_t& vx, int32_t& vy) override {
    vx = x, vy = y;
    return view;
  }
  void BringToTop(CViewBas*) override {}
  CViewBas* view = nullptr;
};

class CodeDragTest : public DebugWindowTest {
 protected:
  void SetUp() override {
    DebugWindowTest::SetUp();
    Load(QENTRA_SAMPLE_PROGRAM);
    drop_ = std::make_unique<ProgramDropServices>(*io_, [] { return -1; });
    SetDropServices(drop_.get());
    code_ = std::make_unique<CViewCod>(app_, context_);
    Pane().Create(&pane_host_);
    code_->OnCreate();
    code_->OnNotify(ZN_PROGRAM_LOADED, 1);
    code_->OnIdle(0);
  }
  void TearDown() override {
    SetDropServices(nullptr);
    code_.reset();
    DebugWindowTest::TearDown();
  }
  CTextCod& Pane() { return code_->CodePane(); }
  // A paint as the canvas makes it: the pane lays out its visible cells.
  void Paint() { Pane().FinishPaint(Pane().PrepareFullPaint()); }
  // Shows a source file and finds the row holding `text`, and the column
  // where it begins.
  void Find(const std::string& module, const std::string& text, int32_t& row, int32_t& col) {
    CDialogCommand c("CODE MODULE " + module, 0);
    ASSERT_EQ(code_->OnCommand(c), 1);
    code_->OnIdle(0);
    Paint();
    for (row = 0; row < Pane().m_nLines; ++row) {
      std::string line;
      Pane().RowText(row, line);
      if (const size_t at = line.find(text); at != std::string::npos) {
        col = static_cast<int32_t>(at);
        return;
      }
    }
    FAIL() << text << " not in " << module;
  }
  // Pane pixels of a cell, a little right of its left edge.
  int32_t X(int32_t col) const { return (col - code_->CodePane().m_ptOrigin.col) * 8 + 2; }
  int32_t Y(int32_t row) const {
    return (row - code_->CodePane().m_ptOrigin.line) * code_->CodePane().m_nLineHeight + 4;
  }
  std::string Selected() {
    CDropData item;
    Pane().CopyAt({}, item);
    return item.m_text;
  }
  // Presses on the selection: the drag the pane starts.
  CDropData PressOnSelection(int32_t col, int32_t row) {
    const size_t before = app_.drags.size();
    Pane().OnLButtonDown(X(col), Y(row));
    Pane().OnLButtonUp();
    EXPECT_EQ(app_.drags.size(), before + 1);
    return app_.drags.empty() ? CDropData{} : app_.drags.back();
  }
  // The frame's part: the item followed away from its start and released
  // over `view`.
  bool Carry(const CDropData& item, CViewBas& view) {
    DragTracker tracker;
    OneTarget target;
    target.view = &view;
    tracker.BeginDrag(item);
    tracker.OnMouseMove(100, 100, target);
    return tracker.OnLButtonUp(100, 100, target);
  }

  std::unique_ptr<ProgramDropServices> drop_;
  std::unique_ptr<CViewCod> code_;
};

TEST_F(CodeDragTest, ADragToTheEndOfALineTakesItsLastCharacter) {
  int32_t row = 0, col = 0;
  Find("COUNTER.S", "#counter", row, col);
  ++col;  // the name after '#'
  std::string line;
  Pane().RowText(row, line);
  ASSERT_EQ(line.substr(static_cast<size_t>(col)), "counter");  // the line's last word
  const int32_t end = static_cast<int32_t>(line.size());
  struct Case {
    const char* what;
    int32_t col, row;
    const char* selected;
  };
  const Case cases[] = {
      {"onto the last character", end - 1, row, "counte"},
      {"onto the cell after it", end, row, "counter"},
      {"well past the end", end + 6, row, "counter"},
      {"past the end on the line below", end + 2, row + 1, "counter"},
      {"past the end on the line above", end + 2, row - 1, "counter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A press outside the last selection (a press on it would drag it).
    Pane().OnLButtonDown(X(0), Y(row));
    Pane().OnLButtonUp();
    Pane().OnLButtonDown(X(col), Y(row));
    Pane().OnMouseMove(X(col + 2), Y(row));
    Pane().OnMouseMove(X(c.col), Y(c.row));
    Pane().OnLButtonUp();
    EXPECT_EQ(Selected(), c.selected);
    EXPECT_EQ(Pane().m_ptCursor.line, row);
  }
  // The keyboard reaches the same end: Shift+End from the name's start.
  Pane().OnLButtonDown(X(0), Y(row));
  Pane().OnLButtonUp();
  Pane().OnLButtonDown(X(col), Y(row));
  Pane().OnLButtonUp();
  Pane().OnKeyDown(PaneKey::End, true);
  EXPECT_EQ(Selected(), "counter");
  EXPECT_EQ(Pane().m_ptCursor.col, end);
  // A click beyond a line's end puts the cursor behind its last character.
  Pane().OnLButtonDown(X(end + 10), Y(row));
  Pane().OnLButtonUp();
  EXPECT_EQ(Pane().m_ptCursor.col, end);
}

TEST_F(CodeDragTest, ASymbolDroppedOnWatchBecomesAWatchPoint) {
  int32_t row = 0, col = 0;
  Find("COUNTER.S", "#counter", row, col);
  ++col;
  std::string line;
  Pane().RowText(row, line);
  Pane().OnLButtonDown(X(col), Y(row));
  Pane().OnMouseMove(X(static_cast<int32_t>(line.size()) + 3), Y(row));
  Pane().OnLButtonUp();
  ASSERT_EQ(Selected(), "counter");
  const CDropData item = PressOnSelection(col + 2, row);
  EXPECT_EQ(item.m_text, "counter");
  EXPECT_TRUE(Pane().m_bSelection);  // the press on it keeps the selection

  ElfWatchProgram program({[](std::string& id) { id = "sample"; return true; }, {}});
  CViewWch watch(app_, *io_, program);
  ProfileViewHost host;
  watch.SetHost(&host);
  ASSERT_TRUE(watch.OnCreate(&pane_host_));
  ASSERT_TRUE(Carry(item, watch));
  ASSERT_EQ(watch.Table().count, 1);
  ElfSymbol counter;
  counter.name = "counter";
  ASSERT_TRUE(ElfSymFindName(counter));
  ASSERT_EQ(counter.size, 0u);  // an assembler label without a size
  const WatchPointEntry& e = watch.Table().entries[0];
  EXPECT_EQ(e.symbol, static_cast<int32_t>(counter.index));
  EXPECT_EQ(e.address, counter.value);
  EXPECT_EQ(e.length, 1);
  // Text that names no symbol is not a watch point: nothing dropped.
  Pane().OnLButtonDown(X(0), Y(row));
  Pane().OnMouseMove(X(3), Y(row));
  Pane().OnLButtonUp();
  ASSERT_FALSE(Selected().empty());
  EXPECT_FALSE(Carry(PressOnSelection(1, row), watch));
  EXPECT_EQ(watch.Table().count, 1);
}

TEST_F(CodeDragTest, AVariableDroppedOnCWatchBecomesAWatchEntry) {
  int32_t row = 0, col = 0;
  Find("VARS.S", "level:", row, col);
  Pane().OnLButtonDown(X(col), Y(row));
  Pane().OnMouseMove(X(col + 5), Y(row));  // up to the colon, which stays out
  Pane().OnLButtonUp();
  ASSERT_EQ(Selected(), "level");
  const CDropData item = PressOnSelection(col + 1, row);

  PdCWatchProgram program(io_.get(), {[](std::string& id) { id = "sample"; return true; }, {}},
                          [] { return -1; });
  CViewCwh cwatch(app_, program);
  ProfileViewHost host;
  host.title = "C-Watchpoint:1";
  cwatch.SetHost(&host);
  cwatch.Tree().SetClientSize(600, 400);
  cwatch.OnNotify(ZN_PROGRAM_LOADED, 4);
  ASSERT_TRUE(Carry(item, cwatch));
  ASSERT_EQ(cwatch.m_saCwp.size(), 1u);
  std::string name;
  uint32_t address = 0, size = 0;
  ASSERT_TRUE(ThePdVar().GetVarAddress(cwatch.m_saCwp[0], name, address, size));
  EXPECT_EQ(name, "level");
  ElfSymbol level;
  level.name = "level";
  ASSERT_TRUE(ElfSymFindName(level));
  EXPECT_EQ(address, level.value);
}

}  // namespace
}  // namespace dbgwin::test
