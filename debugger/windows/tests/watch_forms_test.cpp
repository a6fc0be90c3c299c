// The new-watch-point form: wild cards, the lines OK sends (and that the
// watch window takes), the WPMOD fill.
#include <gtest/gtest.h>

#include <algorithm>

#include "debugger/windows/tests/memwin_fakes.h"
#include "debugger/windows/watch_forms.h"

namespace dbgwin::test {
namespace {

// Checks the name matcher first, then the new-watch-point form together with a real watch window.
// Form and window share one fake application and one symbol list, and they talk through command
// lines: what either sends lands in app.commands with a leading '@', and the test strips that sign
// and offers the line to the other side. OK on the form yields WP lines for the window; WP MODIFY
// on the window yields a WPMOD line that fills the form. Tests clear app.commands between steps,
// since old lines would be delivered again.
TEST(WildcardMatch, StarQuestionMarkAndCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // A '*' accepts the whole rest of the name and ends the comparison: "AB*XY" takes "abz" although
  // no XY follows. A '?' needs one character, so "count?" refuses "count". An empty pattern takes
  // the empty name alone.
  const Case cases[] = {
      {"*", "anything", true},   {"CNT?", "cnt1", true},  {"CNT?", "CNTA", true},  {"CNT?", "cnt10", false},
      {"AB*XY", "abz", true},    {"AB*XY", "xab", false}, {"", "", true},          {"", "a", false},
      {"a", "", false},          {"count", "COUNT", true}, {"count?", "count", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

struct FormProgram : IWatchProgram {
  bool ProgramId(std::string& id) override { return (id = "p", true); }
  bool SymbolTableLoaded() override { return true; }
  // The caller passes the index in s and gets the whole symbol back in it; on a miss s stays as it
  // was.
  bool SymbolByIndex(ElfSymbol& s) override {
    for (const ElfSymbol& e : symbols)
      if (e.index == s.index) return (s = e, true);
    return false;
  }
  bool SymbolByName(ElfSymbol& s) override {
    for (const ElfSymbol& e : symbols)
      if (e.name == s.name) return (s = e, true);
    return false;
  }
  std::vector<ElfSymbol> DataSymbols() override { return symbols; }
  std::vector<std::string> SourceFiles() override { return {}; }
  std::vector<ElfSymbol> symbols = {{1, "cnt1", kSymData, 2, 0x100},   {2, "CNTA", kSymData, 1, 0x102},
                                    {3, "cnt10", kSymData, 2, 0x104},  {4, "ab`!x", kSymData, 1, 0x106},
                                    {5, "", kSymData, 1, 0x107}};
};

class FormTest : public WindowTest {
 protected:
  FormTest() : form(app, program), watch(app, Io(), program) {
    // The skip flag belongs to the class, not to one window, so it is reset here to keep tests
    // independent of their order.
    CViewWch::ResetTableSkip();
    form.m_closeFrame = [this] { ++closes; };
    form.OnCreate();
  }
  // Runs the lines the form sent through the watch window.
  void Deliver() {
    for (const std::string& line : app.commands) EXPECT_EQ(Offer(watch, line.substr(1)), 1) << line;
  }
  FormProgram program;
  CViewWps form;
  CViewWch watch;
  int closes = 0;
};

TEST_F(FormTest, ThePatternFiltersTheListAtTheNextIdleTick) {
  // The list is sorted by byte value, which puts capitals before small letters and the unnamed
  // symbol first. The flags in m_selected follow the same positions.
  EXPECT_EQ(form.m_list.m_items, (std::vector<std::string>{"", "CNTA", "ab`!x", "cnt1", "cnt10"}));
  form.m_comboPattern.OnEditUpdate("CNT?");
  form.OnPatternChanged();
  EXPECT_EQ(form.m_list.m_items.size(), 5u);
  form.OnIdle(0);
  EXPECT_EQ(form.m_list.m_items, (std::vector<std::string>{"CNTA", "cnt1"}));
  form.m_comboPattern.OnEditUpdate("");
  form.FillSymbolList();
  EXPECT_EQ(form.m_list.m_items, (std::vector<std::string>{""}));
}

TEST_F(FormTest, OkSendsOneLinePerSymbolInListOrderAndTheWatchWindowTakesThem) {
  // Positions 1 to 3 are CNTA, ab`!x and cnt1. The backquote is sent as $` and comes back as the
  // plain name when the window reads the line.
  form.m_list.m_selected = {false, true, true, true, false};
  EXPECT_EQ(Offer(form, "OK"), 1);
  EXPECT_EQ(app.commands, (std::vector<std::string>{
                              "@wp LEN:AUTO OFFSET:0 DISPLAY:HEX TYPE:CHAR \"CNTA\"",
                              "@wp LEN:AUTO OFFSET:0 DISPLAY:HEX TYPE:CHAR \"ab$`!x\"",
                              "@wp LEN:AUTO OFFSET:0 DISPLAY:HEX TYPE:CHAR \"cnt1\"",
                          }));
  EXPECT_EQ(closes, 1);
  Deliver();
  ASSERT_EQ(watch.Table().count, 3);
  // Type 1 is CHAR and display 0 is HEX. LEN:AUTO became the symbol's size: 1 for CNTA, 2 for cnt1
  // below.
  EXPECT_EQ(watch.Table().entries[0], (WatchPointEntry{2, 0x102, 1, 0, 1, 0}));
  EXPECT_EQ(watch.Table().entries[2], (WatchPointEntry{1, 0x100, 1, 0, 2, 0}));
}

TEST_F(FormTest, NothingIsSentWhileTheChoiceIsIncomplete) {
  // The form takes the command, hence 1, but sends nothing and stays open.
  EXPECT_EQ(Offer(form, "OK"), 1);  // nothing selected
  form.m_list.m_selected[3] = true;
  form.m_comboType.Select(-1);
  form.SendWatchPoints();
  EXPECT_TRUE(app.commands.empty());
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(Offer(form, "CANCEL"), 1);
  EXPECT_EQ(closes, 1);
}

TEST_F(FormTest, ModifyFillsTheFormAndOkReplacesTheEntry) {
  Offer(watch, "WP cnt1");
  Offer(watch, "WP LEN:2 OFFSET:10 7F0");
  app.commands.clear();
  Offer(watch, "WP MODIFY 1");
  ASSERT_EQ(app.commands.size(), 2u);
  EXPECT_EQ(Offer(form, app.commands[1].substr(1)), 1);
  EXPECT_EQ(form.m_nReplace, 1);
  // The entry's symbol is selected: OK replaces the entry at once.
  const auto at = std::find(form.m_list.m_items.begin(), form.m_list.m_items.end(), "cnt1");
  ASSERT_NE(at, form.m_list.m_items.end());
  EXPECT_TRUE(form.m_list.m_selected[static_cast<size_t>(at - form.m_list.m_items.begin())]);
  // The combo position is not the stored code: position 2 ends up as display 3 in the table.
  form.m_comboDisplay.Select(2);  // DEC
  app.commands.clear();
  form.SendWatchPoints();
  Deliver();
  ASSERT_EQ(watch.Table().count, 2);
  EXPECT_EQ(watch.Table().entries[0].display, 3);  // DEC
  // A plain-address entry fills the fields but adds nothing to the symbol
  // list and selects nothing: OK waits for a symbol.
  Offer(watch, "WP MODIFY 2");
  EXPECT_EQ(Offer(form, app.commands.back().substr(1)), 1);
  EXPECT_EQ(form.m_nReplace, 2);
  EXPECT_EQ(form.m_comboType.m_strText, "BYTE");
  EXPECT_EQ(form.m_comboLength.m_strText, "2");
  EXPECT_EQ(form.m_comboOffset.m_strText, "10");
  EXPECT_EQ(form.m_list.m_items, (std::vector<std::string>{"", "CNTA", "ab`!x", "cnt1", "cnt10"}));
  EXPECT_EQ(std::count(form.m_list.m_selected.begin(), form.m_list.m_selected.end(), true), 0);
  app.commands.clear();
  form.SendWatchPoints();
  EXPECT_TRUE(app.commands.empty());
  CDialogCommand* cmd = nullptr;
  // A number that is not one, or missing fields, makes the form refuse the line.
  EXPECT_EQ(Offer(form, "WPMOD x cnt1 BYTE HEX 1 0", &cmd), 0);
  EXPECT_EQ(Offer(form, "WPMOD 1 cnt1 BYTE", &cmd), 0);
}

}  // namespace
}  // namespace dbgwin::test
