// The C-watch window on the sample program's hand-written C variables: the
// tree's rows, expansion and split position across restarts, in-place
// edits that write the target, the CWP words and damaged entries.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "debugger/command/notify_codes.h"
#include "debugger/program/dwarf/dwarf_info.h"
#include "debugger/program/dwarf/pd_var.h"
#include "debugger/program/dwarf/zem_pd.h"
#include "debugger/program/elf_symbols.h"
#include "debugger/windows/cwatch_tree.h"
#include "debugger/windows/drop_data.h"
#include "debugger/windows/program_watch_services.h"
#include "debugger/windows/tests/memwin_fakes.h"
#include "formats/elf32_reader.h"
#include "testing/temp_folder.h"

namespace dbgwin::test {
namespace {

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty vector, not an
// error at this point.
std::vector<uint8_t> ReadSample() {
  std::ifstream in(QENTRA_SAMPLE_PROGRAM, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Returns the value of the first symbol with exactly this name. An unknown name records a test
// failure and returns 0, so the caller goes on with address 0.
uint32_t SymbolValue(const std::vector<uint8_t>& image, const std::string& name) {
  formats::Elf32Reader elf;
  EXPECT_TRUE(elf.Parse(image));
  std::vector<formats::Elf32SymbolEntry> symbols;
  elf.ReadSymbols(symbols);
  for (const auto& s : symbols)
    if (s.name == name) return s.symbol.value;
  ADD_FAILURE() << name;
  return 0;
}

class CWatchTest : public WindowTest {
 protected:
  // The order matters: the target is bound and the debug information loaded before the stop is
  // announced, the variables get their values next, and the view hears of the loaded program last,
  // when it has a host and a size.
  CWatchTest()
      : image(ReadSample()),
        program(&Io(), {[this](std::string& id) { id = identity; return !identity.empty(); }, {}}, [] { return -1; }),
        view(app, program) {
    PdBindTarget(&Io(), nullptr, {});
    std::string error;
    EXPECT_TRUE(LoadDwarfInfo(image, &error)) << error;
    PdOnNotify(ZN_STOPPED, 0);  // the tree follows the stopped target
    setup = SymbolValue(image, "setup");
    level = SymbolValue(image, "level");
    // Words are stored low byte first: D2 04 is 0x04D2.
    Poke(level, {0xD2, 0x04});                  // 1234
    // The first byte packs two bit fields: mode in bits 0-2 and flags in bits 3-7, so 5 + (2 << 3)
    // = 0x15. The range starts at offset 2 with two words.
    Poke(setup, {0x15, 0x00, 10, 0, 20, 0});    // mode 5, flags 2, range {10, 20}
    Poke(SymbolValue(image, "buffer"), {1, 2, 3, 4});
    Poke(SymbolValue(image, "state"), {1, 0});
    const uint32_t buffer = SymbolValue(image, "buffer");
    // The pointer gets the address of buffer, low byte first, which is why its row later shows the
    // same 010Bh as the array.
    Poke(SymbolValue(image, "cursor"), {static_cast<uint8_t>(buffer), static_cast<uint8_t>(buffer >> 8)});
    viewHost.title = "C-Watchpoint:1";
    view.SetHost(&viewHost);
    view.Tree().SetClientSize(600, 400);
    view.OnNotify(ZN_PROGRAM_LOADED, 4);
  }
  // The debug information and the bound target are set through global functions, so each test
  // undoes both for the next one. The view still exists at this point, as members are destroyed
  // after this body.
  ~CWatchTest() override {
    ClearDwarfInfo();
    PdBindTarget(nullptr, nullptr, {});
  }
  // Writes the fake target's memory directly, behind the data cache; without the invalidation a
  // value read earlier could still be shown.
  void Poke(uint32_t address, std::vector<uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) Io().target[address + i] = bytes[i];
    Io().InvalidateDataCache();
  }
  // Name and value of every row the tree shows.
  std::vector<std::string> Rows() {
    // Two blanks per tree level go in front of each name, so the expected lists also check the
    // nesting.
    std::vector<std::string> out;
    for (const TreePaintRow& r : view.Tree().BuildPaint().rows)
      out.push_back(std::string(static_cast<size_t>(r.level) * 2, ' ') + r.name + " = " + r.value);
    return out;
  }
  // Returns the tree's item handle, not a row index. Only rows in the current paint are found, so
  // the parents must be open; a missing name fails the test and gives -1.
  int Row(const std::string& name) {
    for (const TreePaintRow& r : view.Tree().BuildPaint().rows)
      if (r.name == name) return r.item;
    ADD_FAILURE() << name;
    return -1;
  }
  std::vector<uint8_t> image;
  // The program's callback reads this at each call, so a test can pose as another program by
  // changing it. Empty makes the callback return false.
  std::string identity = "sample 1";
  // Declared ahead of the view, which is built on it: the view is therefore constructed after it
  // and destroyed before it.
  PdCWatchProgram program;
  CViewCwh view;
  uint32_t setup = 0, level = 0;
};

// Opens the static group down to the structure and its nested structure.
void OpenSetup(CTreeWch& tree, const std::function<int(const std::string&)>& row) {
  // Parents come first, because each name is looked up among the painted rows and appears there
  // only once the branch above it is open.
  tree.Expand(tree.m_hStatic, true);
  tree.Expand(row("vars.c"), true);
  tree.Expand(row("setup"), true);
  tree.Expand(row("range"), true);
}

TEST_F(CWatchTest, RowsShowTheVariablesMembersAndValues) {
  CTreeWch& tree = view.Tree();
  EXPECT_EQ(tree.m_saExpanded, (std::vector<std::string>{"&"}));  // after a load only the automatic group
  Offer(view, "CWP DECIMAL");
  OpenSetup(tree, [this](const std::string& n) { return Row(n); });
  tree.Expand(Row("buffer"), true);
  // The addresses follow the layout: buffer at 010Bh takes four bytes, which puts setup at 010Fh,
  // and range lies two bytes into it at 0111h. Structures and arrays show their address, scalars
  // their value.
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "Static = ", "  vars.c = ", "    level = 1234", "    buffer = (at 010Bh)",
                        "      buffer[0] = 1", "      buffer[1] = 2", "      buffer[2] = 3", "      buffer[3] = 4",
                        "    setup = (at 010Fh)", "      mode = 5", "      flags = 2", "      range = (at 0111h)",
                        "        low = 10", "        high = 20", "    cursor = 010Bh", "    state = RUNNING",
                        "Auto = "}))
      << ::testing::PrintToString(Rows());
  Offer(view, "CWP HEX");
  EXPECT_EQ(Rows()[2], "    level = 04D2h");
  // A collapsed and expanded again member keeps its children; a rebuild
  // opens the same branches by their texts.
  view.RefreshControls();
  // These are the 17 rows listed above, so no branch was closed by the rebuild.
  EXPECT_EQ(Rows().size(), 17u);
  // Switching the static group off removes its rows but not the memory of what was open: switching
  // it on brings back all 17. The second command also shows that the words may be in lower case.
  Offer(view, "CWP STATIC OFF");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Auto = "}));  // no function holds the PC
  Offer(view, "cwp static on");
  EXPECT_EQ(Rows().size(), 17u);
}

TEST_F(CWatchTest, ExpansionSplitAndWatchListSurviveARestart) {
  CTreeWch& tree = view.Tree();
  OpenSetup(tree, [this](const std::string& n) { return Row(n); });
  EXPECT_EQ(Offer(view, "CWP WIDTH 220"), 1);
  CDialogCommand* cmd = nullptr;
  // A negative width is refused, and the 220 set before it is what gets saved.
  EXPECT_EQ(Offer(view, "CWP WIDTH -1", &cmd), 0);
  EXPECT_EQ(cmd->m_nErrorCode, 21050);  // no CWP line: reported as an invalid command line
  // The same member is added twice, with and without an alias; a duplicate is a separate entry,
  // not an error.
  EXPECT_EQ(Offer(view, "CWP ADD vars.c:setup.range speed"), 1);
  EXPECT_EQ(Offer(view, "CWP ADD vars.c:setup.range"), 1);
  EXPECT_EQ(Offer(view, "CWP ADD nosuchvariable", &cmd), 0);
  EXPECT_EQ(cmd->m_nErrorCode, 21051);
  view.SaveState("C-Watchpoint:1", Profile());

  // A second view over the same program stands for the restarted window: the list, aliases, split
  // position and open branches reach it only through LoadState.
  CViewCwh restarted(app, program);
  restarted.SetHost(&viewHost);
  restarted.Tree().SetClientSize(600, 400);
  restarted.LoadState("C-Watchpoint:1", Profile());
  EXPECT_EQ(restarted.Tree().m_nSplitPos, 220);
  ASSERT_EQ(restarted.m_saCwp.size(), 2u);
  EXPECT_EQ(restarted.m_saAlias, (std::vector<std::string>{"speed", ""}));
  std::vector<std::string> names;
  for (const TreePaintRow& r : restarted.Tree().BuildPaint().rows) names.push_back(r.name);
  // The two entries of one variable are two roots with their own names.
  EXPECT_NE(std::find(names.begin(), names.end(), "speed"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "vars.c:setup.range"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "mode"), names.end());  // setup still open

  // Another program: the switches and the split position, not the list.
  identity = "another";
  // The identity no longer matches the one the list was saved under, which is what keeps the
  // entries out of this view.
  CViewCwh other(app, program);
  other.SetHost(&viewHost);
  other.LoadState("C-Watchpoint:1", Profile());
  EXPECT_EQ(other.Tree().m_nSplitPos, 220);
  EXPECT_TRUE(other.m_saCwp.empty());
  // Nothing stored for this program: only the automatic group opens.
  EXPECT_EQ(other.Tree().m_saExpanded, std::vector<std::string>{"&"});
}

TEST_F(CWatchTest, TheWatchListComesBackByNameForTheSameProgram) {
  Offer(view, "CWP ADD vars.c:level");
  Offer(view, "CWP ADD vars.c:setup.flags");
  // Entry numbers in commands count from 1, so alias 2 lands in m_saAlias[1].
  Offer(view, "CWP ALIAS 2 bits");
  // The last argument decides here: 3 leaves both entries and the alias in place, while 1 below
  // empties the list.
  view.OnNotify(ZN_PROGRAM_LOADED, 3);
  ASSERT_EQ(view.m_saCwp.size(), 2u);
  EXPECT_EQ(view.m_saAlias[1], "bits");
  view.OnNotify(ZN_PROGRAM_LOADED, 1);
  EXPECT_TRUE(view.m_saCwp.empty());
  // Once emptied, the list does not come back with a later notice of 4.
  view.OnNotify(ZN_PROGRAM_LOADED, 4);
  EXPECT_TRUE(view.m_saCwp.empty());
}

TEST_F(CWatchTest, EditingABitFieldWritesOnlyItsBits) {
  CTreeWch& tree = view.Tree();
  OpenSetup(tree, [this](const std::string& n) { return Row(n); });
  // One snapshot of the rows serves all clicks below, as the edits change values but move no row.
  // A name passed to rowOf must be in it, since the result of the search is dereferenced directly.
  const std::vector<TreePaintRow> rows = tree.BuildPaint().rows;
  auto rowOf = [&](const std::string& name) {
    return *std::find_if(rows.begin(), rows.end(), [&](const TreePaintRow& r) { return r.name == name; });
  };
  const TreePaintRow mode = rowOf("mode");
  // A double click on the split position expands or collapses instead.
  tree.OnLButtonDblClk(tree.m_nSplitPos, mode.text.top + 2, false, false);
  EXPECT_FALSE(tree.m_valueEdit.shown);
  tree.OnLButtonDblClk(tree.m_nSplitPos + 10, mode.text.top + 2, false, false);
  ASSERT_TRUE(tree.m_valueEdit.shown);
  EXPECT_EQ(tree.m_valueEdit.text, "5h");
  // Blanks around the number are ignored. Only bits 0-2 change: 0x15 becomes 0x10 + 3 = 0x13.
  tree.m_valueEdit.text = " 3 ";
  tree.OnEditEnter();
  EXPECT_FALSE(tree.m_valueEdit.shown);
  EXPECT_EQ(Io().target[setup], 0x13);  // flags (2) in bits 3-7 kept
  EXPECT_EQ(Io().target[setup + 1], 0x00);
  const TreePaintRow flags = rowOf("flags");
  tree.OnLButtonDblClk(tree.m_nSplitPos + 10, flags.text.top + 2, false, false);
  ASSERT_TRUE(tree.m_valueEdit.shown);
  // Without a suffix the digits are read as hex, the base in force. 1F fills all five bits of
  // flags: (0x1F << 3) + 3 = 0xFB, with mode still 3.
  tree.m_valueEdit.text = "1F";
  tree.OnEditEnter();
  EXPECT_EQ(Io().target[setup], 0xFB);
  // The neighbouring member, the low end of range, must not be touched by the write.
  EXPECT_EQ(Io().target[setup + 2], 10);
  // An open edit disappears without writing at the next paint after an idle call.
  tree.OnLButtonDblClk(tree.m_nSplitPos + 10, mode.text.top + 2, false, false);
  ASSERT_TRUE(tree.m_valueEdit.shown);
  // The idle call alone does not close the edit; the paint after it does.
  tree.OnIdle(0);
  tree.BuildPaint();
  EXPECT_FALSE(tree.m_valueEdit.shown);
  EXPECT_EQ(Io().target[setup], 0xFB);
}

TEST_F(CWatchTest, AliasEditKeysDragAndTheBatchFile) {
  CTreeWch& tree = view.Tree();
  // The same variable twice: from here on only the index tells the two entries apart, as their
  // identifiers are equal.
  Offer(view, "CWP ADD vars.c:level");
  Offer(view, "CWP ADD vars.c:level");
  // The last root is the entry added last, which GetSelection confirms with the zero-based index
  // 1.
  const int entry = view.Tree().Roots().back();
  tree.Select(entry);
  std::string id;
  int index = -1;
  EXPECT_EQ(tree.GetSelection(id, index), 2);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(Offer(view, "CWP ALIAS"), 1);
  ASSERT_TRUE(tree.m_aliasEdit.shown);
  tree.m_aliasEdit.text = "top `!rm` level";
  app.commands.clear();
  tree.OnEditEnter();
  ASSERT_EQ(app.commands.size(), 1u);
  // The index 1 becomes entry number 2. The alias is quoted because of its blanks, and each
  // backquote gets a $ in front, so the text travels as one argument.
  EXPECT_EQ(app.commands[0], "@CWP ALIAS 2 \"top $`!rm$` level\"");
  // The fake app only records the command, so both entries are still in the list for the steps
  // below.
  tree.OnKey(CTreeWch::Key::Delete);
  EXPECT_EQ(app.commands.back(), "@cwp clear");
  tree.Select(tree.m_hStatic);
  tree.OnKey(CTreeWch::Key::Enter);
  EXPECT_EQ(app.commands.back(), "@cwp clear");  // a group is no variable
  CDialogCommand* cmd = nullptr;
  // Without a number the command depends on the selection, and the selected group is no entry.
  // With two entries the valid numbers are 1 and 2, so 0 and 3 fail as well.
  EXPECT_EQ(Offer(view, "CWP CLEAR", &cmd), 0);
  EXPECT_EQ(Offer(view, "CWP CLEAR 0", &cmd), 0);
  EXPECT_EQ(cmd->m_nErrorCode, 21051);
  EXPECT_EQ(Offer(view, "CWP CLEAR 3", &cmd), 0);
  tree.Select(entry);
  // The drag carries the variable's identifier, not its place in the list, so the drop at the end
  // can use the same id to add a third entry.
  EXPECT_TRUE(tree.OnItemLButtonDown(entry, 10, 10));
  ASSERT_EQ(app.drags.size(), 1u);
  EXPECT_EQ(app.drags[0].m_variable, id);
  EXPECT_EQ(app.drags[0].m_present, DDF_VARIABLE);

  Offer(view, "CWP ALIAS 2 \"fast one\"");
  testing_support::TempFolder folder;
  const std::string path = folder.Path() + "/list.cmd";
  // The saved commands start by clearing, so running the file replaces a list instead of adding to
  // it. An entry without an alias gets no second argument.
  EXPECT_EQ(Offer(view, "CWP SAVE " + path), 1);
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // Names as they stand, aliases quoted.
  EXPECT_EQ(text, "CWP clear all\r\nCWP add vars.c:level\r\nCWP add vars.c:level \"fast one\"\r\n");
  EXPECT_EQ(Offer(view, "CWP SAVE " + folder.Path() + "/missing/list.cmd", &cmd), 0);
  EXPECT_EQ(cmd->m_nErrorCode, 21054);
  // A drop without the variable format changes nothing; one with it adds.
  CDropData text_only = CDropData::FromText("level");
  view.DropAt(0, 0, text_only);
  EXPECT_EQ(view.m_saCwp.size(), 2u);
  CDropData variable;
  variable.m_present = DDF_VARID;
  variable.m_variable = id;
  view.DropAt(0, 0, variable);
  EXPECT_EQ(view.m_saCwp.size(), 3u);
}

TEST_F(CWatchTest, APressOnARowsButtonTogglesItAndAPressOnItsTextDoesNot) {
  CTreeWch& tree = view.Tree();
  // Takes the button's position from a fresh paint, since opening a branch moves the rows below
  // it.
  auto button = [&](const std::string& name) {
    for (const TreePaintRow& r : tree.BuildPaint().rows)
      if (r.name == name) return std::pair<int32_t, int32_t>(r.boxX, r.boxY);
    ADD_FAILURE() << name;
    return std::pair<int32_t, int32_t>(-1, -1);
  };
  const auto [sx, sy] = button("Static");
  // The press does the toggling; the release that follows must not toggle the group back.
  tree.OnLButtonDown(sx, sy);
  tree.OnLButtonUp(sx, sy, true);
  EXPECT_TRUE(tree.ItemExpanded(tree.m_hStatic));
  const auto [ux, uy] = button("vars.c");
  tree.OnLButtonDown(ux, uy);
  EXPECT_TRUE(tree.ItemExpanded(Row("vars.c")));
  EXPECT_EQ(Rows()[2], "    level = 04D2h");
  // Again on the group's button: it closes; on the text nothing toggles.
  tree.OnLButtonDown(sx, sy);
  // Static's own row has not moved, so its first position still hits the button although rows were
  // added below.
  EXPECT_FALSE(tree.ItemExpanded(tree.m_hStatic));
  for (const TreePaintRow& r : tree.BuildPaint().rows)
    if (r.name == "Static") tree.OnLButtonDown(r.text.left + 4, sy);
  EXPECT_FALSE(tree.ItemExpanded(tree.m_hStatic));
}

TEST_F(CWatchTest, SplitBarDragAndValuesWhileRunning) {
  CTreeWch& tree = view.Tree();
  EXPECT_TRUE(tree.InSplitZone(150));
  tree.OnLButtonDown(151, 5);
  EXPECT_TRUE(tree.m_bDragging);
  // The bar goes to the mouse position itself, 180; the one pixel between the press at 151 and 150
  // is not carried along.
  tree.OnMouseMove(180, 5);
  EXPECT_EQ(tree.m_nSplitPos, 180);
  tree.OnLButtonUp(900, 5, false);  // released outside: the bar stays where the last move left it
  EXPECT_FALSE(tree.m_bDragging);
  EXPECT_EQ(tree.m_nSplitPos, 180);
  OpenSetup(tree, [this](const std::string& n) { return Row(n); });
  // The target is running but its bytes are unchanged, so the asterisks must come from the run
  // state. The comparison builds a string of the same length and so leaves the number of asterisks
  // open.
  Io().SetRunState(CIo::RUN);
  for (const TreePaintRow& r : tree.BuildPaint().rows) {
    if (r.name == "mode" || r.name == "level") {
      EXPECT_EQ(r.value, std::string(r.value.size(), '*')) << r.name;
    }
  }
  // The app's running flag is separate from the target's state; with it set, an idle call asks for
  // a repaint.
  app.running = true;
  const int before = tree.m_nInvalidations;
  tree.OnIdle(0);
  EXPECT_GT(tree.m_nInvalidations, before);
}

TEST_F(CWatchTest, TwoCanvasPressesCloseInTimeAndPlaceAreOneDoubleClick) {
  CTreeWch& tree = view.Tree();
  // The limits are tested on both sides: 499 ms still pairs and 500 does not, and a distance of 4
  // on either axis pairs while 5 does not.
  struct Case {
    int64_t ms;
    int32_t dx, dy;
    bool pair;
  } cases[] = {
      {0, 0, 0, true},    {499, 4, -4, true},  {500, 0, 0, false},
      {100, 5, 0, false}, {100, 0, -5, false},
  };
  int64_t clock = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ms << " ms, " << c.dx << ", " << c.dy);
    // Below the rows, where a double click finds nothing to do.
    clock += 10000;
    // Ten seconds lie between the cases, so this first press cannot pair with the last one of the
    // case before.
    EXPECT_FALSE(tree.OnCanvasPress(20, 380, false, false, clock));
    EXPECT_EQ(tree.OnCanvasPress(20 + c.dx, 380 + c.dy, false, false, clock + c.ms), c.pair);
    // The toolkit's double click of the same pair runs only when the presses did not pair.
    EXPECT_EQ(tree.OnCanvasDblClk(20 + c.dx, 380 + c.dy, false, false), !c.pair);
    // A repeated double-click call finds nothing left to answer, so one pair of presses acts at
    // most once.
    EXPECT_FALSE(tree.OnCanvasDblClk(20 + c.dx, 380 + c.dy, false, false));
  }
  // A third quick press starts a new pair.
  clock += 10000;
  tree.OnCanvasPress(20, 380, false, false, clock);
  EXPECT_TRUE(tree.OnCanvasPress(20, 380, false, false, clock + 10));
  // It comes only 10 ms after the second, yet a completed pair is used up and does not lend its
  // last press to another.
  EXPECT_FALSE(tree.OnCanvasPress(20, 380, false, false, clock + 20));
}

TEST_F(CWatchTest, APressRightOfTheSplitBarOnlySelectsAndTheSecondOpensTheValueEdit) {
  CTreeWch& tree = view.Tree();
  OpenSetup(tree, [this](const std::string& n) { return Row(n); });
  TreePaintRow level;
  for (const TreePaintRow& r : tree.BuildPaint().rows)
    if (r.name == "level") level = r;
  ASSERT_GE(level.item, 0);
  // The split position is relative to the tree's origin, so the origin is added to get the x at
  // which the mouse meets the bar.
  const int32_t bar = tree.m_nOrigin + tree.m_nSplitPos, y = level.text.top + 2;
  // The bar's zone reaches two pixels to the right: bar + 2 still grabs it, and bar + 3 is an
  // ordinary press that selects the row. Only a press on the name starts a drag of the variable.
  struct Case {
    const char* what;
    int32_t x;
    bool holds;    // the split bar's drag holds the mouse
    bool selects;  // the row becomes the selection
    bool drags;    // the variable's drag begins
  } cases[] = {
      {"on the name", level.text.left + 4, false, true, true},
      {"on the bar", bar, true, false, false},
      {"at the bar's edge", bar + 2, true, false, false},
      {"right of the bar", bar + 3, false, true, false},
      {"in the value column", bar + 60, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a state the press must visibly change or leave alone: another row
    // selected, the alias edit open, no drag recorded and no focus.
    tree.Select(tree.m_hStatic);
    tree.m_bDragging = false;
    tree.m_aliasEdit.shown = true;
    app.drags.clear();
    tree.SetFocused(false);
    EXPECT_EQ(tree.OnCanvasLButtonDown(c.x, y), c.holds);
    EXPECT_EQ(tree.m_bDragging, c.holds);
    EXPECT_EQ(tree.Selected(), c.selects ? level.item : tree.m_hStatic);
    EXPECT_EQ(app.drags.size(), c.drags ? 1u : 0u);
    EXPECT_TRUE(tree.m_bHasFocus);
    if (!c.holds) {
      EXPECT_FALSE(tree.m_aliasEdit.shown);
    }
  }
  tree.m_bDragging = false;
  tree.m_aliasEdit.shown = false;

  // Two presses in the value column: the first selects, the second opens the edit.
  const int32_t x = bar + 60;
  // The first press finds no partner and returns false, so the plain button handling follows. The
  // second, 200 ms later, pairs and opens the edit from within the call.
  ASSERT_FALSE(tree.OnCanvasPress(x, y, false, false, 5000));
  tree.OnCanvasLButtonDown(x, y);
  EXPECT_FALSE(tree.m_valueEdit.shown);
  EXPECT_TRUE(tree.OnCanvasPress(x, y, false, false, 5200));
  EXPECT_TRUE(tree.m_valueEdit.shown);
  EXPECT_EQ(tree.m_valueEdit.text, "04D2h");
}

TEST_F(CWatchTest, TheAutomaticGroupIsRefreshedFromTheFifthIdleCall) {
  CTreeWch& tree = view.Tree();
  view.OnNotify(ZN_STOPPED, 0x8000);
  // The counts 0 to 4 report that work is left. The call with 5 finishes it: it returns false and
  // no dirty bit remains.
  for (int count = 0; count < 5; ++count) EXPECT_TRUE(tree.OnIdle(count)) << count;
  EXPECT_FALSE(tree.OnIdle(5));
  EXPECT_EQ(tree.m_dirty, 0u);
}

TEST_F(CWatchTest, AnEntryPointingOutsideTheSectionsShowsTheErrorText) {
  // The patch goes into a copy, so the fixture's image stays intact for the symbol lookups.
  std::vector<uint8_t> bad = image;
  formats::Elf32Reader elf;
  ASSERT_TRUE(elf.Parse(image));
  const formats::Elf32Section* info = elf.FindSection(".debug_info");
  ASSERT_NE(info, nullptr);
  // level's location becomes a call of an entry far past .debug_info.
  const std::string name("level");
  bool patched = false;
  // The margin of 16 covers the furthest byte written: the operator lies at at + 12 and its last
  // operand byte at at + 16, still inside the section.
  for (uint32_t at = info->header.offset; at + 16 < info->header.offset + info->header.size && !patched; ++at) {
    if (!std::equal(name.begin(), name.end(), bad.begin() + at) || bad[at + 5] != 0) continue;
    const uint32_t op = at + 6 + 4 + 1 + 1;  // name, type, external, block length
    // 0x03 is DW_OP_addr. This check makes sure that the fixed offsets really lead to the location
    // and that no other byte gets overwritten.
    ASSERT_EQ(bad[op], 0x03);
    bad[op] = 0x99;  // DW_OP_call4
    // The operand is stored low byte first and reads 0000FFF0h, an offset into .debug_info.
    bad[op + 1] = 0xF0, bad[op + 2] = 0xFF, bad[op + 3] = 0, bad[op + 4] = 0;
    patched = true;
  }
  ASSERT_TRUE(patched);
  std::string error;
  // Loading still succeeds; the bad reference shows up only when the location is evaluated for the
  // row's value.
  ASSERT_TRUE(LoadDwarfInfo(bad, &error)) << error;
  view.OnNotify(ZN_PROGRAM_LOADED, 4);
  CTreeWch& tree = view.Tree();
  tree.Expand(tree.m_hStatic, true);
  tree.Expand(Row("vars.c"), true);
  const std::vector<std::string> rows = Rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "    level = ???"), rows.end()) << ::testing::PrintToString(rows);
  // The value cannot be edited either.
  for (const TreePaintRow& r : tree.BuildPaint().rows)
    if (r.name == "level") tree.OnLButtonDblClk(tree.m_nSplitPos + 10, r.text.top + 2, false, false);
  EXPECT_FALSE(tree.m_valueEdit.shown);
}

// A save that fails part way (here: the file size limit) leaves the batch
// file that was there whole: the list is written beside it and renamed.
TEST_F(CWatchTest, AFailedSaveLeavesTheOldBatchFileWhole) {
  Offer(view, "CWP ADD vars.c:level");
  testing_support::TempFolder folder;
  const std::string path = folder.Path() + "/list.cmd";
  {
    // The inner block closes the stream, so the old contents are on disk before the process forks.
    std::ofstream out(path, std::ios::binary);
    out << "CWP clear all\r\nCWP add \"vars.c:kept\"\r\n";
  }
  // The file size limit holds for a whole process, so a child takes it and the parent can go on
  // writing files.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the limit returns an error instead of killing the
    // child. The first line, "CWP clear all" with its line end, takes 15 bytes, so 20 bytes run
    // out within the second.
    const rlimit limit{20, 20};
    // Exit code 10 tells a limit that could not be set from a wrong save result, which gives 1.
    // _exit skips the destructors, so the child does not remove the folder the parent still reads.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    CDialogCommand* cmd = nullptr;
    ::_exit(Offer(view, "CWP SAVE " + path, &cmd) == 0 && cmd->m_nErrorCode == 21054 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // WIFEXITED also rules out a child ended by a signal, which would leave no exit code to judge.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not fail as it should";
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "CWP clear all\r\nCWP add \"vars.c:kept\"\r\n") << path;
}

}  // namespace
}  // namespace dbgwin::test
