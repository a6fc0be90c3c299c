// The code, break, register, stack and test windows on the simulator with
// the stand-in programs loaded: where the code cursor goes, mixed rows, the
// gutter, the breakpoint lines and keys, register editing and the stack.
#include <cstring>

#include "debugger/command/dialog_command.h"
#include "debugger/command/notify_codes.h"
#include "debugger/program/elf_symbols.h"
#include "debugger/windows/break_pane.h"
#include "debugger/windows/code_pane.h"
#include "debugger/windows/reg_pane.h"
#include "debugger/windows/stack_pane.h"
#include "debugger/windows/test_pane.h"
#include "debugger/windows/tests/debug_window_fixture.h"
#include "platform/strformat.h"

namespace dbgwin::test {
namespace {

constexpr uint32_t kAddStep = 0x8016;  // count_step.S line 8 (add r3, #STEP)

class CodeWindowTest : public DebugWindowTest {
 protected:
  void SetUp() override {
    DebugWindowTest::SetUp();
    Load(QENTRA_COUNTER_ELF);
    view_ = std::make_unique<CViewCod>(app_, context_);
    view_->CodePane().Create(&pane_host_);
    view_->OnCreate();
    view_->OnNotify(ZN_PROGRAM_LOADED, 1);
    view_->OnIdle(0);
    main_ = prg_->FindSourceFile("COUNTER.S");
    step_ = prg_->FindSourceFile("COUNT_STEP.S");
    ASSERT_GE(main_, 0);
    ASSERT_GE(step_, 0);
  }
  int Command(const std::string& line) {
    CDialogCommand c(line, 0);
    return view_->OnCommand(c);
  }
  std::string CursorText() {
    std::string text;
    Pane().RowText(Pane().m_ptCursor.line, text);
    return text;
  }
  CTextCod& Pane() { return view_->CodePane(); }

  std::unique_ptr<CViewCod> view_;
  int main_ = -1, step_ = -1;
};

TEST_F(CodeWindowTest, AStopInAutoModeMovesTheCursorToThePcSourceLine) {
  // After the load the program's start shows in its source file.
  EXPECT_EQ(Pane().ShownModule(), main_);
  EXPECT_EQ(Pane().m_ptCursor.line, 12);
  EXPECT_EQ(CursorText(), "        mov     r3, #0");

  view_->OnNotify(ZN_STOPPED, kAddStep);
  view_->OnIdle(0);
  EXPECT_EQ(Pane().ShownModule(), step_);
  EXPECT_EQ(Pane().m_ptCursor.line, 7);
  EXPECT_EQ(CursorText(), "        add     r3, #STEP");
  EXPECT_NE(view_->HeaderText().find("Display Code:COUNT_STEP.S"), std::string::npos);

  // An address without a source line shows in the address list.
  view_->OnNotify(ZN_STOPPED, 0x8030);
  view_->OnIdle(0);
  EXPECT_EQ(Pane().ShownModule(), -1);
  EXPECT_EQ(Pane().RowAddress(Pane().m_ptCursor.line), 0x8030);

  // ASSEMBLE and MODULE do not follow the PC.
  for (const char* mode : {"CODE ASSEMBLE", "CODE MODULE COUNTER.S"}) {
    ASSERT_EQ(Command(mode), 1) << mode;
    view_->OnIdle(0);
    const Cell before = Pane().m_ptCursor;
    const int shown = Pane().ShownModule();
    view_->OnNotify(ZN_STOPPED, kAddStep);
    view_->OnIdle(0);
    EXPECT_EQ(Pane().m_ptCursor, before) << mode;
    EXPECT_EQ(Pane().ShownModule(), shown) << mode;
  }
  // JUMP goes there in every mode.
  view_->OnNotify(ZN_GOTO_CODE_DIRECT, kAddStep);
  view_->OnIdle(0);
  EXPECT_EQ(Pane().ShownModule(), step_);
}

TEST_F(CodeWindowTest, MixedRowsShowInstructionsUnderTheirLineAndKeepTheCursorAddress) {
  view_->OnNotify(ZN_STOPPED, 0x8004);
  view_->OnIdle(0);
  ASSERT_EQ(Pane().ShownModule(), main_);
  const int32_t plain = Pane().RowCount();
  ASSERT_EQ(Command("CODE MIX ON"), 1);
  EXPECT_GT(Pane().RowCount(), plain);
  // The cursor returns to the remembered address: the call's instruction
  // row, under the text row of its line.
  const int32_t row = Pane().m_ptCursor.line;
  EXPECT_EQ(Pane().RowAddress(row), 0x8004);
  EXPECT_EQ(CursorText(), "0116 0080     CALLF   add_step(0008016h)");
  std::string text;
  EXPECT_EQ(Pane().RowText(row - 1, text), 14);
  EXPECT_EQ(text, "1:      callf   add_step");
  // Instruction rows are drawn 'C', the cursor row on 'R'.
  EXPECT_EQ(Colours(Pane(), row, false).substr(0, 4), "CCCC");
  EXPECT_EQ(Colours(Pane(), row, true).substr(0, 4), "RRRR");
  EXPECT_EQ(Colours(Pane(), row - 1, false).substr(0, 4), "AAAA");
  EXPECT_EQ(Colours(Pane(), row - 1, true).substr(0, 4), "PPPP");
  EXPECT_EQ(view_->m_nMix, 1);
  EXPECT_TRUE(view_->m_checkMix.Display().checked);

  // MODULE with a line finds that line's text row in the mixed list.
  ASSERT_EQ(Command("CODE MODULE counter.s 15"), 1);
  EXPECT_EQ(CursorText(), "1:      callf   add_step");
  // A line number the file lacks, a line of 0 or an unknown file change
  // nothing; an unknown file alone is an error.
  const Cell before = Pane().m_ptCursor;
  for (const char* line :
       {"CODE MODULE counter.s 0", "CODE MODULE nofile.c 3", "CODE MODULE counter.s 9999"})
    EXPECT_EQ(Command(line), 1) << line;
  EXPECT_EQ(Pane().m_ptCursor, before);
  CDialogCommand bad("CODE MODULE nofile.c", 0);
  EXPECT_EQ(view_->OnCommand(bad), 0);
  EXPECT_EQ(bad.m_nErrorCode, 21051);
  EXPECT_EQ(bad.m_strErrorParam, "NOFILE.C");
  // A name is a file name only: one with folders names no file.
  for (const char* path : {"CODE MODULE programs/counter.s", "CODE MODULE ..\\counter.s"}) {
    CDialogCommand folders(path, 0);
    EXPECT_EQ(view_->OnCommand(folders), 0) << path;
    EXPECT_EQ(folders.m_nErrorCode, 21051) << path;
  }
  EXPECT_EQ(Pane().m_ptCursor, before);
}

TEST_F(CodeWindowTest, GutterShowsThePcCircleAndBreakpointTriangles) {
  SetRegisters(0x8004, 0x400);
  DtIodBptEntry add{};
  add.dwAddress = 0x8008;
  ASSERT_EQ(io_->DtIodBpt(CIo::kBptAdd, &add), 1);
  add.dwAddress = 0x800A;
  ASSERT_EQ(io_->DtIodBpt(CIo::kBptAdd, &add), 1);
  add.dwAddress = 0x800A;
  ASSERT_EQ(io_->DtIodBpt(CIo::kBptDisable, &add), 1);  // the second one disabled
  ::DtIodBcn bcn{};
  io_->DtIodBcn(&bcn, CIo::kOpGet);
  bcn.bSoftwareBreaks = 1;
  ASSERT_EQ(io_->DtIodBcn(&bcn, CIo::kOpSet), 1);

  // counter.S lines 13-16 (zero-based 12-15): 0x8000, 0x8002, 0x8004 (call), 0x8008.
  std::vector<GutterRow> rows = view_->Gutter(12, 5);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].text, "008000");
  EXPECT_FALSE(rows[0].pc);
  EXPECT_TRUE(rows[2].pc);
  EXPECT_FALSE(rows[2].breakpoint);
  EXPECT_TRUE(rows[3].breakpoint);
  EXPECT_EQ(rows[3].number, 1);
  EXPECT_TRUE(rows[3].filled);
  EXPECT_TRUE(rows[4].breakpoint);
  EXPECT_EQ(rows[4].number, 2);
  EXPECT_FALSE(rows[4].filled);
  ASSERT_EQ(Command("CODE LINENUMBER ON"), 1);
  rows = view_->Gutter(12, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text, "   13:");
  // With breakpoints not in force every triangle is hollow.
  bcn.bSoftwareBreaks = 0;
  ASSERT_EQ(io_->DtIodBcn(&bcn, CIo::kOpSet), 1);
  rows = view_->Gutter(15, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].filled);

  // A comment line has no address: no circle, no double-click command; its
  // line number all the same.
  rows = view_->Gutter(0, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text, "    1:");
  EXPECT_FALSE(rows[0].breakpoint);
  view_->OnGutterDblClk(4, app_.metrics.formLineHeight + 1);
  EXPECT_TRUE(app_.commands.empty());
  // Space and a gutter double click on a line with an address toggle it.
  Pane().GotoCell(false, false, 0, 14);
  EXPECT_TRUE(Pane().OnChar(' '));
  EXPECT_EQ(app_.commands.back(), "+sbp toggle 8004");
}

TEST_F(CodeWindowTest, WordsRewriteStepsAndSearchAndGoBackWithPcref) {
  struct {
    const char* mode;
    const char* step;
    const char* rewritten;
  } const cases[] = {
      {"CODE ASSEMBLE", "T", "TA"},
      {"CODE MODULE COUNTER.S", "P", "PA"},  // an assembler file
      {"CODE AUTO", "t", "tA"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Command(c.mode), 1);
    CDialogCommand step(c.step, 0);
    EXPECT_EQ(view_->OnCommand(step), 0);
    EXPECT_EQ(step.m_astrTokens[0], c.rewritten) << c.mode;
  }
  EXPECT_EQ(Command("PCREF 3"), 0);
  EXPECT_EQ(Command("CODE NOSUCHWORD"), 0);

  // Search wraps, skips the start line and reports what it does not find.
  ASSERT_EQ(Command("CODE MODULE COUNTER.S"), 1);
  view_->OnIdle(0);
  Pane().GotoCell(false, false, 0, 15);
  ASSERT_EQ(Command("CODE SEARCHFORWARD callf"), 1);
  EXPECT_EQ(Pane().m_ptCursor.line, 14);  // wrapped round
  EXPECT_EQ(Pane().m_ptCursor.col, 8);
  ASSERT_EQ(Command("CODE SEARCHBACKWARD callf"), 1);
  EXPECT_EQ(services_.beeps, 1);  // only the start line holds it
  EXPECT_EQ(services_.status, "The word not found");
  ASSERT_EQ(Command("CODE ASSEMBLE"), 1);
  ASSERT_EQ(Command("CODE SEARCHFORWARD mov"), 1);
  EXPECT_EQ(services_.status, "Search is unavailable in assemble mode");

  // PCREF twice comes back.
  ASSERT_EQ(Command("CODE AUTO"), 1);
  view_->OnIdle(0);
  Pane().GotoCell(false, false, 0, 15);
  SetRegisters(kAddStep, 0x400);
  const int before_module = Pane().ShownModule();
  ASSERT_EQ(Command("PCREF"), 1);
  view_->OnIdle(0);
  EXPECT_EQ(Pane().ShownModule(), step_);
  ASSERT_EQ(Command("PCREF"), 1);
  EXPECT_EQ(Pane().ShownModule(), before_module);
  EXPECT_EQ(Pane().m_ptCursor.line, 15);
}

TEST_F(CodeWindowTest, ClicksQueriesAndDroppedFiles) {
  ASSERT_EQ(Command("CODE MODULE COUNTER.S"), 1);
  // An identifier runs VarVal scoped at the first row below with an address.
  Pane().OnCellClick(18, 14);  // "add_step"
  EXPECT_EQ(app_.commands.back(), "@VarVal add_step 8004");
  const size_t n = app_.commands.size();
  Pane().OnCellClick(21, 12);  // the digit 0 of "#0"
  EXPECT_EQ(app_.commands.size(), n);
  std::string answer;
  Pane().GotoCell(false, false, 0, 14);
  Pane().OnNotify(ZN_QUERY_ADDRESS, reinterpret_cast<intptr_t>(&answer));
  EXPECT_EQ(answer, "8004");
  Pane().OnNotify(ZN_QUERY_LINE, reinterpret_cast<intptr_t>(&answer));
  EXPECT_EQ(answer, "15");
  // A dropped file travels as one quoted token; other files are ignored.
  Pane().OnDropFiles({"/tmp/x/other.c", "/some where/count_step.s"});
  EXPECT_EQ(app_.commands.back(), "@code module \"count_step.s\"");
  // A moved cursor tells the other windows.
  Pane().OnCursorMoved();
  ASSERT_FALSE(services_.posted.empty());
  EXPECT_EQ(services_.posted.back().code, ZN_GOTO_CODE);
  EXPECT_EQ(services_.posted.back().lParam, 0x8004);
}

TEST_F(CodeWindowTest, AProgramLoadResetsAModuleWindowAndStateRoundTrips) {
  ASSERT_EQ(Command("CODE MODULE COUNT_STEP.S"), 1);
  ASSERT_EQ(Command("CODE MIX ON"), 1);
  view_->SaveState("CODE:1", profile_);
  CViewCod other(app_, context_);
  other.CodePane().Create(&pane_host_);
  other.LoadState("CODE:1", profile_);
  EXPECT_EQ(other.m_nMode, kCodeModule);
  EXPECT_EQ(other.m_nModule, step_);
  EXPECT_EQ(other.m_nMix, 1);
  view_->OnNotify(ZN_PROGRAM_LOADED, 1);
  EXPECT_EQ(view_->m_nMode, kCodeAuto);
  EXPECT_EQ(view_->m_nModule, -1);
}

// The window's control shows the mode combo's model from the window's
// creation on: a load refills that model's list in place instead of making
// a new one under the control.
TEST_F(CodeWindowTest, TheModeComboStaysOneModelAcrossCreateAndLoads) {
  struct CountingHost : IComboHost {
    int changes = 0;
    void Changed() override { ++changes; }
  } host;
  CComboChoice* combo = view_->m_comboModule.get();
  combo->SetHost(&host);
  view_->OnCreate();
  Load(QENTRA_COUNTER_ELF);
  view_->OnNotify(ZN_PROGRAM_LOADED, 1);
  EXPECT_EQ(view_->m_comboModule.get(), combo);
  EXPECT_GT(host.changes, 0);
  ASSERT_EQ(combo->m_items.size(), 3 + prg_->SourceFileCount());
  EXPECT_NE(std::find(combo->m_items.begin(), combo->m_items.end(), "COUNT_STEP.S"), combo->m_items.end());
  combo->SetHost(nullptr);
}

// The "Refer" pop-up as the frame hands it over: its items after the
// first are replaced by the program's modules, each a sub-menu of its
// functions, and a chosen function's id jumps there.
struct FakePopup : IMenuPopup {
  int FirstItemId() override { return first; }
  void RemoveAfterFirst() override { groups.clear(); }
  void AppendSubMenu(const std::string& name, const std::vector<std::pair<std::string, int>>& items) override {
    groups.push_back({name, items});
  }
  int first = kIdRefer;
  std::vector<JumpMenuGroup> groups;
};

TEST_F(CodeWindowTest, TheReferPopupListsEachModulesFunctionsAndItsIdsJump) {
  FakePopup popup;
  popup.groups.push_back({"left from before", {}});
  view_->OnFrameCommand(&popup, 3);
  std::vector<std::string> modules;
  int addStep = 0;
  for (const JumpMenuGroup& g : popup.groups) {
    modules.push_back(g.name);
    for (const auto& [name, id] : g.items)
      if (name == "add_step") addStep = id;
  }
  EXPECT_EQ(modules, (std::vector<std::string>{"count_step.S", "counter.S"}));
  ASSERT_NE(addStep, 0);
  // Opened again, the pop-up holds the same entries once.
  const std::vector<JumpMenuGroup> first = popup.groups;
  view_->OnFrameCommand(&popup, 3);
  ASSERT_EQ(popup.groups.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(popup.groups[i].items, first[i].items) << i;

  const size_t before = app_.commands.size();
  view_->OnFrameCommand(nullptr, addStep);
  ASSERT_EQ(app_.commands.size(), before + 1);
  EXPECT_EQ(app_.commands.back(), platform::StrPrintf("@JUMP %X", kAddStep));
  // A module's own entry (index 0), ids past the list and outside the
  // range jump nowhere.
  for (int id : {int{kIdJumpFirst}, kIdJumpFirst + 4000, kIdJumpLast + 1, kIdJumpFirst - 1}) {
    view_->OnFrameCommand(nullptr, id);
    EXPECT_EQ(app_.commands.size(), before + 1) << id;
  }
  // Any other pop-up is left as it is.
  FakePopup other;
  other.first = kIdModeAuto;
  other.groups.push_back({"kept", {}});
  view_->OnFrameCommand(&other, 0);
  ASSERT_EQ(other.groups.size(), 1u);
  EXPECT_EQ(other.groups[0].name, "kept");
}

// The jump-target list into sub-menus: entries before the first module
// are passed over, a module without functions still shows, and only the
// first 5000 entries count, a module at the last of them ending the list.
TEST(JumpTargetGroups, ModulesStartGroupsWithinTheFirst5000Entries) {
  constexpr uint32_t kModule = 0xFFFFFFFFu;
  struct Case {
    const char* what;
    std::vector<uint32_t> addresses;
    std::vector<std::pair<std::string, std::vector<int>>> groups;  // name, item ids
  };
  const auto names = [](size_t n) {
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i) out.push_back("e" + std::to_string(i));
    return out;
  };
  std::vector<uint32_t> longList(5003, 0x8000);
  longList[0] = kModule;
  std::vector<uint32_t> moduleAtCap = longList;
  moduleAtCap[4999] = kModule;
  const Case cases[] = {
      {"empty", {}, {}},
      {"functions before any module", {0x8000, kModule, 0x8002}, {{"e1", {kIdJumpFirst + 2}}}},
      {"a module without functions", {kModule, kModule, 0x8004}, {{"e0", {}}, {"e1", {kIdJumpFirst + 2}}}},
  };
  for (const Case& c : cases) {
    const std::vector<JumpMenuGroup> got = GroupJumpTargets(names(c.addresses.size()), c.addresses);
    ASSERT_EQ(got.size(), c.groups.size()) << c.what;
    for (size_t g = 0; g < got.size(); ++g) {
      EXPECT_EQ(got[g].name, c.groups[g].first) << c.what;
      std::vector<int> ids;
      for (const auto& item : got[g].items) ids.push_back(item.second);
      EXPECT_EQ(ids, c.groups[g].second) << c.what;
    }
  }
  const std::vector<JumpMenuGroup> capped = GroupJumpTargets(names(longList.size()), longList);
  ASSERT_EQ(capped.size(), 1u);
  ASSERT_EQ(capped[0].items.size(), 4999u);
  EXPECT_EQ(capped[0].items.back().second, kIdJumpFirst + 4999);
  const std::vector<JumpMenuGroup> ended = GroupJumpTargets(names(moduleAtCap.size()), moduleAtCap);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].items.size(), 4998u);
}

// Source files as users leave them: huge lines, NUL bytes, missing or
// edited after the build. The pane never writes past its grid.
TEST_F(CodeWindowTest, HostileSourceFilesShowWithoutHarm) {
  PrgSourceFile* file = prg_->GetSourceFile(main_, true);
  ASSERT_NE(file, nullptr);
  std::string text(10u << 20, 'x');
  text += "\nab";
  text += '\0';
  text += "cd\n";
  const std::string path = WriteFile("hostile.S", text);
  file->ClearText();
  ASSERT_TRUE(ReadSourceText(path, *file));
  file->widest_line = -1;
  ASSERT_EQ(Command("CODE MODULE COUNTER.S"), 1);
  EXPECT_LT(Pane().m_nCols, CWndText::kMaxColumns);
  EXPECT_EQ(Line(Pane(), 1), "ab");  // cut at the control character
  pane_host_.width = 200;
  Pane().m_bLayoutDirty = true;
  PaintPlan plan = Pane().PrepareFullPaint();
  EXPECT_FALSE(plan.rows.empty());
  // Rows past a shortened file are empty, not stale.
  EXPECT_EQ(Line(Pane(), 50), "");
  EXPECT_EQ(Pane().RowAddress(50), -1);
}

class BreakWindowTest : public DebugWindowTest {
 protected:
  void SetUp() override {
    DebugWindowTest::SetUp();
    Load(QENTRA_COUNTER_ELF);
    view_ = std::make_unique<CViewBrk>(app_, context_);
    view_->BreakPane().Create(&pane_host_);
    view_->OnCreate();
  }
  void Add(uint32_t address) {
    DtIodBptEntry e{};
    e.dwAddress = address;
    ASSERT_EQ(io_->DtIodBpt(CIo::kBptAdd, &e), 1);
  }
  std::unique_ptr<CViewBrk> view_;
};

TEST_F(BreakWindowTest, LinesKeysAndClipboard) {
  CTextBrk& pane = view_->BreakPane();
  EXPECT_EQ(pane.Count(), 0);
  EXPECT_EQ(pane.CanCopyAt({0, 0}), 0u);
  EXPECT_EQ(pane.GetContextMenuId(0, 0), 0);
  Add(kAddStep);
  Add(0x8004);
  view_->OnNotify(ZN_SBP_CHANGED, 0);
  ASSERT_EQ(pane.Count(), 2);
  EXPECT_EQ(Line(pane, 0), "  1 [008016] Enb    add_step");
  EXPECT_EQ(Line(pane, 1), "  2 [008004] Enb");
  // Double click on the state toggles, on the number or address clears.
  pane.OnCellAction(15, 0);
  pane.OnCellAction(3, 1);
  EXPECT_EQ(app_.commands, (std::vector<std::string>{"+sbp disable 8016", "+sbp clear 8004"}));
  pane.GotoCell(false, false, 0, 1);
  pane.OnDeleteKey();
  EXPECT_EQ(app_.commands.back(), "+sbp clear 8004");
  CDropData item;
  pane.CutAt({0, 0}, item);
  EXPECT_EQ(item.m_romAddress, kAddStep);
  EXPECT_EQ(item.m_present, DDF_ROM_ADDRESS);
  EXPECT_EQ(app_.commands.back(), "+sbp clear 8016");
  pane.PasteAt({0, 0}, item);
  EXPECT_EQ(app_.commands.back(), "+sbp enable 8016");
  EXPECT_EQ(pane.GetContextMenuId(0, 16), kBreakPaneMenu);
  std::string answer;
  pane.OnNotify(ZN_QUERY_PARAMETER1, reinterpret_cast<intptr_t>(&answer));
  EXPECT_EQ(answer, "8004");
  // The controls follow the break-condition block.
  ::DtIodBcn bcn{};
  io_->DtIodBcn(&bcn, CIo::kOpGet);
  bcn.bSoftwareBreaks = 0;
  ASSERT_EQ(io_->DtIodBcn(&bcn, CIo::kOpSet), 1);
  view_->OnNotify(ZN_HBP_WINDOW, 0);
  EXPECT_EQ(view_->m_comboEnable.m_nSelection, 0);
  bcn.bSoftwareBreaks = 1;
  bcn.dwCondition = 2;
  ASSERT_EQ(io_->DtIodBcn(&bcn, CIo::kOpSet), 1);
  view_->OnNotify(ZN_HBP_WINDOW, 0);
  EXPECT_EQ(view_->m_comboEnable.m_nSelection, 1);
  EXPECT_EQ(view_->m_comboCondition.m_nSelection, 2);  // "Cond3": CONDITION:3
}

class RegisterWindowTest : public DebugWindowTest {
 protected:
  void SetUp() override {
    DebugWindowTest::SetUp();
    view_ = std::make_unique<CViewReg>(app_, context_);
    view_->RegisterPane().Create(&pane_host_);
  }
  std::unique_ptr<CViewReg> view_;
};

TEST_F(RegisterWindowTest, FormLinesAndTypingByNibble) {
  CTextReg& pane = view_->RegisterPane();
  SetRegisters(0x123456, 0x0400, 0x0123);
  EXPECT_EQ(Line(pane, 0), "CPU:TQ710000");
  EXPECT_EQ(Line(pane, 1), " BREAK    R0 =0000");
  EXPECT_EQ(Line(pane, 2), "PC=123456 R1 =0000");
  EXPECT_EQ(Line(pane, 3), "PSW =0123 R2 =0000");
  EXPECT_EQ(Line(pane, 4), " Z8 =1    R3 =0000");
  EXPECT_EQ(Line(pane, 12), " IL =1    R11=0000");
  EXPECT_EQ(Line(pane, 15), "SP  =0400 EXTIN=" + Line(pane, 15).substr(16));
  EXPECT_EQ(Colours(pane, 2, true).substr(0, 10), "SSSPPPPPPS");

  struct {
    Cell at;
    char key;
    const char* command;
  } const typed[] = {
      {{5, 2}, 'a', "+r pc=12A456"},  // the third PC digit: bits 12-15
      {{5, 4}, '9', "+r z8=1"},       // flags take the digit masked
      {{5, 12}, '9', "+r il=1"},     {{5, 14}, 'F', "+r n=F"},
      {{17, 1}, 'C', "+r r0=C"},     {{6, 15}, '7', "+r sp=700"},  // the second of four digits
  };
  for (const auto& t : typed) {
    ASSERT_TRUE(pane.SetCursorCell(false, t.at.col, t.at.line)) << t.command;
    EXPECT_TRUE(pane.OnChar(t.key)) << t.command;
    EXPECT_EQ(app_.commands.back(), t.command);
  }
  // After a digit the cursor moves to the next stop, wrapping to the next line.
  ASSERT_TRUE(pane.SetCursorCell(false, 8, 2));
  pane.OnChar('1');
  EXPECT_EQ(pane.m_ptCursor, (Cell{14, 2}));
  ASSERT_TRUE(pane.SetCursorCell(false, 17, 2));
  pane.OnChar('1');
  EXPECT_EQ(pane.m_ptCursor, (Cell{5, 3}));
  // Not a hex digit, or a cell that takes no typing: the grid's.
  EXPECT_FALSE(pane.OnChar('g'));
  ASSERT_TRUE(pane.SetCursorCell(false, 5, 2));
  EXPECT_EQ(pane.GetCellType(16, 15, 0), 0);  // EXTIN is shown only
  EXPECT_EQ(pane.GetCellType(3, 2, 1), 1);
  EXPECT_EQ(pane.GetCellType(4, 2, 1), 0);
}

TEST_F(RegisterWindowTest, AStopRepaintsAtOnce) {
  const int before = pane_host_.repaints;
  view_->RegisterPane().OnNotify(ZN_STOPPED, 0x8004);
  EXPECT_EQ(pane_host_.repaints, before + 1);
  view_->RegisterPane().OnNotify(ZN_RUNNING, 0);  // running shows with the idle ticks
  EXPECT_EQ(pane_host_.repaints, before + 1);
}

class NoR8RegisterTest : public RegisterWindowTest {
 protected:
  void AdjustChips(ChipTables& chips) override { chips.records[0].wRegMask = 0xFEFF; }
};

TEST_F(NoR8RegisterTest, AChipWithoutR8AndAsterisksWhileRunning) {
  CTextReg& pane = view_->RegisterPane();
  SetRegisters(0x8000, 0x0400, 0x0001);
  EXPECT_EQ(Line(pane, 9), " PT =0");
  EXPECT_EQ(pane.GetCellType(14, 9, 0), 0);
  EXPECT_EQ(pane.CanPasteAt({14, 9}), 0u);
  ASSERT_TRUE(pane.SetCursorCell(false, 14, 8));
  EXPECT_EQ(pane.TypedCommand('1'), "+r r7=1000");
  EXPECT_NE(pane.CanPasteAt({14, 8}), 0u);

  io_->ForceRunState(CIo::RUN);
  EXPECT_EQ(Line(pane, 1), " RUN      R0 =****");
  EXPECT_EQ(Line(pane, 3), "PSW =**** R2 =****");
  EXPECT_EQ(Line(pane, 4), " Z8 =*    R3 =****");
  EXPECT_EQ(Line(pane, 15).substr(0, 9), "SP  =****");
  EXPECT_EQ(pane.CanPasteAt({14, 8}), 0u);  // only while stopped
  io_->ForceRunState(CIo::BREAK);
}

class StackWindowTest : public DebugWindowTest {
 protected:
  void SetUp() override {
    DebugWindowTest::SetUp();
    Load(QENTRA_SAMPLE_PROGRAM);
    ElfSymbol symbol;
    symbol.name = "add_step";
    ASSERT_TRUE(ElfSymFindName(symbol));
    add_step_ = symbol.value;
    view_ = std::make_unique<CViewStk>(app_, context_);
    view_->StackPane().Create(&pane_host_);
  }
  // Return addresses into add_step below `sp`, as if it had called itself
  // `depth` times (the stack grows upwards: the caller's SP is 4 lower).
  void Recursion(uint16_t sp, int depth) {
    for (int i = 1; i <= depth; ++i) {
      const uint32_t ret = add_step_ + 2;
      uint8_t bytes[4] = {static_cast<uint8_t>(ret), static_cast<uint8_t>(ret >> 8),
                          static_cast<uint8_t>(ret >> 16), 0};
      ASSERT_EQ(io_->AccessMemory(CIo::kOpSet, bytes, sp - 4u * static_cast<uint32_t>(i), 4), 1);
    }
  }
  std::unique_ptr<CViewStk> view_;
  uint32_t add_step_ = 0;
};

TEST_F(StackWindowTest, UnwindsThroughTheFrameInformationUpToTheCap) {
  CTextStk& pane = view_->StackPane();
  Recursion(0x700, 3);
  SetRegisters(add_step_, 0x700);
  // Three unwound frames, then a return address of zero ends the walk.
  uint8_t zero[4] = {};
  ASSERT_EQ(io_->AccessMemory(CIo::kOpSet, zero, 0x700 - 16, 4), 1);
  pane.OnNotify(ZN_STOPPED, 0);
  pane.OnIdle(0);
  ASSERT_GE(pane.FrameCount(), 4);
  EXPECT_EQ(pane.Frame(0).kind, 1u);
  EXPECT_EQ(pane.Frame(0).functionStart, add_step_);
  EXPECT_EQ(Line(pane, 0), platform::StrPrintf("%06X : add_step", add_step_));
  EXPECT_EQ(Line(pane, 1), platform::StrPrintf("%06X : add_step + 000002", add_step_ + 2));
  EXPECT_EQ(pane.Frame(1).registers.awR[15], 0x6FC);

  // Deeper than the cap: 99 unwound frames and the last.
  Recursion(0x700, 120);
  pane.OnNotify(ZN_MEMORY_CHANGED, 0);
  pane.OnIdle(0);
  ASSERT_EQ(pane.FrameCount(), CTextStk::kMaxFrames);
  EXPECT_EQ(pane.m_nLines, CTextStk::kMaxFrames);
  EXPECT_EQ(pane.Frame(98).kind, 1u);
  EXPECT_EQ(pane.Frame(99).kind, 0u);
  EXPECT_EQ(pane.Frame(99).functionStart, add_step_);
  EXPECT_EQ(pane.Frame(99).registers.awR[15], 0x700 - 4 * 99);

  // A double click shows the frame in the code windows.
  pane.OnCellAction(0, 5);
  ASSERT_FALSE(services_.posted.empty());
  EXPECT_EQ(services_.posted.back().code, ZN_SHOW_IN_CODE);
  EXPECT_EQ(reinterpret_cast<const ::DtIodReg*>(services_.posted.back().lParam)->dwPC,
            add_step_ + 2);

  // Running empties the list at once; the stop rebuilds it at idle only.
  pane.OnNotify(ZN_RUNNING, 0);
  EXPECT_EQ(pane.FrameCount(), 0);
  io_->ForceRunState(CIo::RUN);
  pane.OnNotify(ZN_STOPPED, 0);
  pane.OnIdle(0);
  EXPECT_EQ(pane.FrameCount(), 0);  // still running: nothing to unwind
  io_->ForceRunState(CIo::BREAK);
}

TEST_F(DebugWindowTest, TestPaneShowsDecodedBranchesAndNoAddressOnLabels) {
  Load(QENTRA_COUNTER_ELF);
  CViewTst view(app_, context_);
  CTextTst& pane = view.TestPane();
  EXPECT_EQ(Line(pane, 0), "        _start:");
  EXPECT_EQ(Line(pane, 1).substr(0, 8), "008000: ");
  const std::string call = Line(pane, 3);
  EXPECT_EQ(call.substr(0, 8), "008004: ");
  ASSERT_GT(call.size(), 60u);
  EXPECT_EQ(call.substr(60, 7), "Size=4 ");
  EXPECT_NE(call.find("NextPc=008016"), std::string::npos);
  EXPECT_EQ(Line(pane, 1).substr(60), "Size=2");
}

}  // namespace
}  // namespace dbgwin::test
