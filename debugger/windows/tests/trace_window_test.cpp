// The TRACE window and the condition forms on a trace the simulator
// captured: rows equal to the TRACE SAVE file, the mask and the search, the
// TRACE window words, a wrapped trace, and the trigger and breakpoint forms.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/command/dialog_command.h"
#include "debugger/command/notify_codes.h"
#include "debugger/families/debug1_command.h"
#include "debugger/families/family_context.h"
#include "debugger/core/settings/profile.h"
#include "debugger/target/tests/sim_target_fixture.h"
#include "debugger/windows/break_forms.h"
#include "debugger/windows/tests/window_fakes.h"
#include "debugger/windows/trace_forms.h"
#include "debugger/windows/trace_pane.h"
#include "platform/strformat.h"
#include "testing/temp_folder.h"

namespace dbgwin::test {
namespace {

struct Services : IDebugServices {
  void PostNotify(int code, intptr_t lParam, const void*) override {
    posted.push_back({code, lParam});
  }
  void SendNotify(int code, intptr_t lParam) override {
    if (trace != nullptr) trace->OnNotify(code, lParam);
  }
  void StatusText(const std::string& text) override { status = text; }
  void Beep() override { ++beeps; }
  bool CheckAbortKey() override { return abort_key; }
  void CloseFrame(const void* view) override { closed.push_back(view); }
  std::vector<std::pair<int, intptr_t>> posted;
  CViewTrc* trace = nullptr;
  std::string status;
  int beeps = 0;
  bool abort_key = false;
  std::vector<const void*> closed;
};

class TraceWindowTest : public SimTargetTest {
 protected:
  void SetUp() override {
    SimTargetTest::SetUp();
    ResetToBreak();
    context_ = {io_.get(), nullptr, &services_};
    view_ = std::make_unique<CViewTrc>(app_, context_);
    services_.trace = view_.get();
    host_pane_.width = 80 * 8 + 4;
    host_pane_.height = 20 * 16 + 4;
    view_->TracePane().Create(&host_pane_);
  }
  // Runs `lines` from 0x8000 to their BRK with the trace armed, then lets
  // the window take the new trace.
  void Capture(const std::vector<std::string>& lines) {
    Assemble(0x8000, lines);
    ASSERT_EQ(io_->ArmTrace(1), 1);
    SetPC(0x8000);
    ASSERT_EQ(io_->StartExecution(0, 0, 0, 0, 0), 1);
    ASSERT_TRUE(WaitUntilStopped(*io_));
    view_->OnNotify(ZN_TRACE_CHANGED, 0);
    Idle();
  }
  void Idle() {
    for (int i = 0; i < 100 && view_->OnIdle(0) != 0; ++i) {
    }
  }
  int Command(const std::string& line) {
    CDialogCommand c(line, 0);
    return view_->OnCommand(c);
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    CTextTrc& pane = view_->TracePane();
    for (int32_t r = 0; r < pane.RowCount(); ++r) {
      std::string text(80, ' '), fg(80, 'A'), bg(80, 'P');
      pane.GetLineText(r, text.data(), fg.data(), bg.data());
      text.erase(text.find_last_not_of(' ') + 1);
      rows.push_back(text);
    }
    return rows;
  }
  // The entry lines of a TRACE SAVE file, after its two header lines.
  std::vector<std::string> SavedLines() {
    FamilyContext family;
    family.io = io_.get();
    CDebug1Command debug1(family);
    const std::string path = folder_.File("saved.trc");
    CDialogCommand save("TRACE SAVE " + path, 0);
    EXPECT_NE(debug1.Execute(save), 0);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      line.erase(line.find_last_not_of(" \r") + 1);  // CR LF line ends
      lines.push_back(line);
    }
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() >= 2) lines.erase(lines.begin(), lines.begin() + 2);
    return lines;
  }
  std::vector<uint32_t> RowAddresses() {
    std::vector<uint32_t> out;
    CTextTrc& pane = view_->TracePane();
    for (int32_t r = 0; r < pane.RowCount(); ++r) {
      uint32_t word = 0;
      if (view_->ReadEntry(pane.EntryOfRow(r), word) && word >> 28 == 15)
        out.push_back(word & 0xFFFFFF);
    }
    return out;
  }

  testing_support::TempFolder folder_;
  FakeApp app_;
  FakePaneHost host_pane_;
  Services services_;
  DebugContext context_;
  std::unique_ptr<CViewTrc> view_;
};

const std::vector<std::string> kBranches = {"NOP",     "BR 8006", "NOP", "NOP",
                                            "BR 800E", "NOP",     "NOP", "BRK"};

// BRANCH tests bit 28, which a decoded list sets in every instruction
// entry: BRANCH:1 keeps every row, BRANCH:0 none. The header's B cell
// follows the bits the rows mark (26 and 27): INTERRUPT's bit 27 lights it,
// the BRANCH field's bit 28 does not.
TEST_F(TraceWindowTest, BranchFieldSelectsByTheInstructionBitAndTheHeaderFollowsTheRowBits) {
  Capture(kBranches);
  const std::vector<uint32_t> all = RowAddresses();
  ASSERT_EQ(view_->TracePane().RowCount(), static_cast<int32_t>(all.size()));
  for (const bool wanted : {true, false}) {
    SCOPED_TRACE(wanted);
    ASSERT_EQ(Command("TRACE MASK CLEAR"), 1);
    EXPECT_FALSE(view_->Header().branchCared);
    ASSERT_EQ(Command(wanted ? "TRACE MASK BRANCH:1" : "TRACE MASK BRANCH:0"), 1);
    EXPECT_EQ(view_->m_mask.care, 1u << 28);
    Idle();
    ASSERT_TRUE(view_->m_bFilteredValid);
    EXPECT_EQ(RowAddresses(), wanted ? all : std::vector<uint32_t>{});
    EXPECT_EQ(view_->TracePane().RowCount(), wanted ? static_cast<int32_t>(all.size()) : 0);
    EXPECT_FALSE(view_->Header().branchCared);
    EXPECT_FALSE(view_->Header().pcCared);
  }
  ASSERT_EQ(Command("TRACE MASK INTERRUPT:0"), 1);
  EXPECT_TRUE(view_->Header().branchCared);
}

TEST_F(TraceWindowTest, RowsAreTheTraceSaveLines) {
  Capture(kBranches);
  const std::vector<std::string> rows = Rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows, SavedLines());
  EXPECT_NE(rows[1].find("B 008002"), std::string::npos) << rows[1];
  // Branch rows are drawn in 'C', the cursor row one letter on.
  CTextTrc& pane = view_->TracePane();
  std::string text(80, ' '), fg(80, 'A'), bg(80, 'P');
  pane.GotoCell(false, false, 0, 0);
  pane.GetLineText(1, text.data(), fg.data(), bg.data());
  EXPECT_EQ(fg[0], 'C');
  pane.GetLineText(0, text.data(), fg.data(), bg.data());
  EXPECT_EQ(fg[0], 'B');
  std::string number;
  pane.OnNotify(ZN_QUERY_TRACE_NUMBER, reinterpret_cast<intptr_t>(&number));
  EXPECT_EQ(number, "1");
}

TEST_F(TraceWindowTest, MaskFiltersInSlicesAndSearchFindsTheNextMatch) {
  Capture(kBranches);
  const std::vector<uint32_t> all = RowAddresses();
  ASSERT_EQ(all, (std::vector<uint32_t>{0x8000, 0x8002, 0x8006, 0x8008, 0x800E}));
  // PC bit 1 must be 1; the other PC bits are don't care.
  ASSERT_EQ(Command("TRACE MASK PC:1X"), 1);
  EXPECT_EQ(view_->m_mask.care, 0x2u);
  EXPECT_EQ(view_->m_mask.value, 0x2u);
  EXPECT_EQ(view_->m_mask.enabled, 1u);
  EXPECT_FALSE(view_->m_bFilteredValid);  // filtering runs at idle
  Idle();
  EXPECT_TRUE(view_->m_bFilteredValid);
  EXPECT_EQ(RowAddresses(), (std::vector<uint32_t>{0x8002, 0x8006, 0x800E}));
  // The queries answer the entry's own number, not the row.
  CTextTrc& pane = view_->TracePane();
  pane.GotoCell(false, false, 0, 1);
  std::string number;
  pane.OnNotify(ZN_QUERY_TRACE_NUMBER, reinterpret_cast<intptr_t>(&number));
  EXPECT_EQ(number, std::to_string(pane.EntryOfRow(1) + 1));
  EXPECT_EQ(view_->Header().number, "[" + std::string(4 - number.size(), ' ') + number + "]");
  EXPECT_TRUE(view_->Header().pcCared);
  EXPECT_FALSE(view_->Header().branchCared);

  // Edits are cumulative: INTERRUPT tests bit 27, which the rows set on
  // branches (stored conditions rely on these bit numbers).
  ASSERT_EQ(Command("TRACE MASK INTERRUPT:1"), 1);
  EXPECT_EQ(view_->m_mask.care, 0x08000002u);
  Idle();
  EXPECT_EQ(RowAddresses(), (std::vector<uint32_t>{0x8002}));
  // A field that is none of the three changes nothing.
  CDialogCommand bad("TRACE MASK FOO:1", 0);
  EXPECT_EQ(view_->OnCommand(bad), 0);
  EXPECT_EQ(bad.m_nErrorCode, 21051);
  EXPECT_EQ(view_->m_mask.care, 0x08000002u);
  // "#" cares about every PC bit.
  ASSERT_EQ(Command("TRACE MASK INTERRUPT:X PC#8006"), 1);
  EXPECT_EQ(view_->m_mask.care, 0xFFFFFFu);
  Idle();
  EXPECT_EQ(RowAddresses(), (std::vector<uint32_t>{0x8006}));
  // All X turns the filter off.
  ASSERT_EQ(Command("TRACE MASK PC:XXXXXXXXXXXXXXXXXXXXXXXX"), 1);
  EXPECT_EQ(view_->m_mask.enabled, 0u);
  EXPECT_EQ(RowAddresses(), all);
  ASSERT_EQ(Command("TRACE MASK CLEAR"), 1);

  // Search: from the cursor row on, not in the start row.
  ASSERT_EQ(Command("TRACE SEARCH PC#8008"), 1);
  EXPECT_EQ(view_->m_mask.care, 0u);  // a search condition is only stored
  EXPECT_EQ(RowAddresses(), all);
  pane.GotoCell(false, false, 0, 0);
  ASSERT_EQ(Command("TRACE SEARCH FORWARD"), 1);
  EXPECT_EQ(pane.m_ptCursor.line, 3);
  ASSERT_EQ(Command("TRACE SEARCH FORWARD"), 1);
  EXPECT_EQ(pane.m_ptCursor.line, 3);  // no further match
  pane.GotoCell(false, false, 0, 0);
  ASSERT_EQ(Command("TRACE SEARCH BACKWARD"), 1);
  EXPECT_EQ(pane.m_ptCursor.line, 0);
  // A key press stops a search where it is.
  services_.abort_key = true;
  ASSERT_EQ(Command("TRACE SEARCH FORWARD"), 1);
  EXPECT_EQ(pane.m_ptCursor.line, 0);
}

TEST_F(TraceWindowTest, WordsSyncAndStateAcrossRestores) {
  Capture(kBranches);
  EXPECT_EQ(Command("TRACE"), 0);
  EXPECT_EQ(Command("TRACE START"), 0);  // the families' word
  ASSERT_EQ(Command("TRACE MASK"), 1);
  EXPECT_EQ(app_.commands.back(), "@window _trcmask");
  ASSERT_EQ(Command("TRACE SYNC 3"), 1);
  ASSERT_EQ(services_.posted.size(), 2u);
  EXPECT_EQ(services_.posted[0], (std::pair<int, intptr_t>{ZN_TRACE_SYNC, 2}));
  EXPECT_EQ(services_.posted[1], (std::pair<int, intptr_t>{ZN_GOTO_CODE, 0x8006}));
  for (const char* out_of_range : {"TRACE SYNC 0", "TRACE SYNC 999"})
    EXPECT_EQ(Command(out_of_range), 1);
  EXPECT_EQ(services_.posted.size(), 2u);
  // A sync to an entry the mask hides goes to the nearest row probed.
  ASSERT_EQ(Command("TRACE MASK PC:1X"), 1);
  Idle();
  CTextTrc& pane = view_->TracePane();
  pane.OnNotify(ZN_TRACE_SYNC, 3);
  pane.OnIdle(0);
  EXPECT_GE(pane.m_ptCursor.line, 0);
  EXPECT_LT(pane.m_ptCursor.line, pane.RowCount());

  // The first restore of the process keeps the conditions empty.
  CProfile profile;
  profile.Open(folder_.File("state.zpf"), true, false);
  view_->SaveState("TRACE", profile);
  CViewTrc::ResetFirstLoad();
  CViewTrc first(app_, context_);
  first.LoadState("TRACE", profile);
  EXPECT_EQ(first.m_mask.care, 0u);
  CViewTrc later(app_, context_);
  later.LoadState("TRACE", profile);
  EXPECT_EQ(later.m_mask.care, 0x2u);
  EXPECT_EQ(later.m_mask.enabled, 1u);
}

TEST_F(TraceWindowTest, AWrappedTraceShowsItsMarkerAndStaysInTheList) {
  // More taken branches than the trace ring holds.
  std::vector<std::string> lines;
  for (uint32_t at = 0x8000; at < 0x8000 + 2 * 300; at += 2)
    lines.push_back(platform::StrPrintf("BR %X", at + 2));
  lines.push_back("BRK");
  Capture(lines);
  const std::vector<std::string> rows = Rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_LE(rows.size(), static_cast<size_t>(kTraceListEntries));
  // The oldest entries are gone: the list starts inside the run.
  EXPECT_LT(rows.size(), lines.size());
  EXPECT_EQ(rows.front().substr(0, 2), "B ");
  EXPECT_NE(rows.front().substr(2, 6), "008000");
  EXPECT_EQ(rows, SavedLines());
  EXPECT_EQ(rows.back().substr(0, 8), "  008258") << rows.back();
}

TEST_F(TraceWindowTest, MaskFormLoadsFromTheTraceWindowAndSendsItsFields) {
  CViewMsk form(app_, context_);
  ASSERT_TRUE(form.OnCreate("_TRCMASK"));
  for (uint32_t s : form.m_states) EXPECT_EQ(s, 0u);
  // Only bit 28 wanted set.
  form.m_states[28] = 2;
  EXPECT_EQ(form.OkCommand(), "+TRACE MASK  BRANCH:1 INTERRUPT:X PC:" + std::string(24, 'X'));
  CDialogCommand ok("OK", 0);
  EXPECT_EQ(form.OnCommand(ok), 1);
  EXPECT_EQ(app_.commands.back(), form.OkCommand());
  ASSERT_EQ(services_.closed.size(), 1u);

  // The search form reads the search condition of the trace window.
  ASSERT_EQ(Command("TRACE SEARCH PC:10X1"), 1);
  CViewMsk search(app_, context_);
  ASSERT_TRUE(search.OnCreate("_TRCSEARCH"));
  EXPECT_EQ(search.m_states[0], 2u);
  EXPECT_EQ(search.m_states[1], 0u);
  EXPECT_EQ(search.m_states[2], 1u);
  EXPECT_EQ(search.m_states[3], 2u);
  EXPECT_EQ(search.OkCommand().substr(0, 21), "+TRACE SEARCH  BRANCH");
  // Typing: X, 0, 1 store and move on, space cycles, anything else does nothing.
  CTextMsk& pane = search.MaskPane();
  host_pane_.width = 33 * 8 + 4;
  pane.Create(&host_pane_);
  ASSERT_TRUE(pane.SetCursorCell(false, 31, 1));  // PC bit 0
  EXPECT_TRUE(pane.OnChar('0'));
  EXPECT_EQ(search.m_states[0], 1u);
  ASSERT_TRUE(pane.SetCursorCell(false, 7, 0));
  EXPECT_TRUE(pane.OnChar(' '));
  EXPECT_EQ(search.m_states[28], 1u);
  EXPECT_TRUE(pane.OnChar('q'));
  EXPECT_EQ(search.m_states[28], 1u);
  std::string text(33, ' '), fg(33, 'A'), bg(33, 'P');
  pane.GetLineText(1, text.data(), fg.data(), bg.data());
  EXPECT_EQ(text, "PC XXXX-XXXX-XXXX-XXXX-XXXX-10X0 ");
  CDialogCommand cancel("CANCEL", 0);
  EXPECT_EQ(search.OnCommand(cancel), 1);
  EXPECT_EQ(services_.closed.size(), 2u);
}

TEST_F(TraceWindowTest, TriggerFormLayoutTypingAndCommands) {
  ::DtIodTcn record{};
  record.group[0] = {2, 0x00008123, 0x00A5, 0x00FF};
  record.group[1] = {1, 0x12345678, 0x8000, 0x8000};
  record.bBreakOddAddress = 1;
  CTextHbp pane(app_, context_);  // the built-in chip has one trigger group
  EXPECT_EQ(pane.Layout(), 0);
  pane.LoadCondition(record);
  auto line = [&pane](int32_t l) {
    std::string text(46, ' '), fg(46, 'A'), bg(46, 'P');
    pane.GetLineText(l, text.data(), fg.data(), bg.data());
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  EXPECT_EQ(line(0), "    Mode   Address  Data   00008123  00008122");
  EXPECT_EQ(line(1), " TG0 Write 00008123       XXXX-XXXX 1010-0101");
  EXPECT_EQ(line(3), " Access Out of Memory          Ignore");
  EXPECT_EQ(line(4), " Access Odd Address as Word    Break");
  // OK submits both triggers; the hidden TG1 keeps what was loaded.
  EXPECT_EQ(pane.ConditionCommands(),
            (std::vector<std::string>{"+hbp tg0 write address:00008123 data:xxxxxxxx10100101",
                                      "+hbp tg1 read address:12345678 data:1xxxxxxxxxxxxxxx",
                                      "+hbp outrange ignore", "+hbp oddaddress break",
                                      "+hbp udinstruction ignore", "+hbp wait ignore"}));
  // "Disable" runs into the gap and the address overwrites the rest of the
  // cells; the mode's box carries the whole word, which the canvas shows.
  pane.m_values[0] = 0;
  EXPECT_EQ(line(1).substr(0, 19), " TG0 Disabl00008123");
  const std::vector<FieldBox> boxes = pane.PaintExtra();
  ASSERT_EQ(boxes.size(), 8u);  // the trigger line's four, the four options
  EXPECT_EQ(boxes[0].label, "Disable");
  EXPECT_EQ(boxes[0].firstCol, 5);
  EXPECT_EQ(boxes[0].lastCol, 10);
  for (size_t b = 1; b < 4; ++b) EXPECT_TRUE(boxes[b].label.empty()) << b;
  EXPECT_EQ(boxes[4].label, "Ignore");
  EXPECT_EQ(boxes[5].label, "Break");

  host_pane_.width = 46 * 8 + 4;
  pane.Create(&host_pane_);
  ASSERT_TRUE(pane.SetCursorCell(false, 5, 1));
  EXPECT_FALSE(pane.OnChar('Q'));  // not a mode letter: the grid's
  EXPECT_TRUE(pane.OnChar('r'));
  EXPECT_EQ(pane.m_values[0], 1);
  EXPECT_EQ(pane.m_ptCursor, (Cell{11, 1}));  // on to the next stop
  EXPECT_EQ(pane.GetCellType(6, 1, 0), 2);    // inside the label: back to its start
  // Pasting a value into the address shows its digits.
  CDropData value;
  value.m_value = 0x123456;
  value.m_present = DDF_VALUE;
  pane.PasteAt({14, 1}, value);
  EXPECT_EQ(line(1).substr(11, 8), "00123456");
  CDropData copied;
  pane.CopyAt({12, 1}, copied);
  EXPECT_EQ(copied.m_present, DDF_VALUE);
  EXPECT_EQ(copied.m_value, 0x123456u);
  // Tri-state cells: '1' must be one, '0' must be zero, 'X' don't care.
  ASSERT_TRUE(pane.SetCursorCell(false, 44, 1));
  EXPECT_TRUE(pane.OnChar('x'));
  pane.CopyAt({44, 1}, copied);
  EXPECT_EQ(copied.m_present, DDF_MASKED_VALUE);
  EXPECT_EQ(copied.m_mask, 0xFEu);
  EXPECT_EQ(copied.m_maskedValue, 0xA4u);

  // The form: the condition number first, then the fields.
  CViewHbp form(app_, context_);
  ASSERT_TRUE(form.OnCreate());
  app_.commands.clear();
  form.m_combo.Select(2);
  CDialogCommand ok("OK", 0);
  EXPECT_EQ(form.OnCommand(ok), 1);
  ASSERT_EQ(app_.commands.size(), 7u);
  EXPECT_EQ(app_.commands[0], "+hbp condition:3");
  EXPECT_EQ(app_.commands[1].substr(0, 9), "+hbp tg0 ");
  EXPECT_EQ(app_.commands[6], "+hbp wait ignore");
}

TEST_F(TraceWindowTest, BreakpointFormNamesASymbolWithADotAndRefusesBackquotes) {
  CViewSbp form(app_, context_);
  ASSERT_TRUE(form.OnCreate());
  form.m_combo.SetItems({"main", "add`!run"});
  form.m_combo.SetText("8100");
  EXPECT_EQ(form.OkCommand(), "+sbp 8100");
  form.m_combo.Select(0);
  EXPECT_EQ(form.OkCommand(), "+sbp .main");
  form.m_combo.Select(1);
  EXPECT_EQ(form.OkCommand(), "");
  CDialogCommand ok("OK", 0);
  EXPECT_EQ(form.OnCommand(ok), 1);
  EXPECT_TRUE(app_.commands.empty());
  EXPECT_TRUE(services_.closed.empty());
  EXPECT_EQ(services_.beeps, 1);
  CDialogCommand other("G", 0);
  EXPECT_EQ(form.OnCommand(other), 0);
}

}  // namespace
}  // namespace dbgwin::test
