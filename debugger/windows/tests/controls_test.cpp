// Buttons, check boxes and combo boxes: the command lines they emit, their
// filters and histories, and their clipboard operations.
#include <gtest/gtest.h>

#include "debugger/core/settings/profile.h"
#include "debugger/windows/buttons.h"
#include "debugger/windows/combos.h"
#include "debugger/windows/tests/window_fakes.h"
#include "platform/strformat.h"

namespace dbgwin::test {
namespace {

TEST(ButtonTest, RunsItsCommandOnlyOnAReleaseOverItOrASpace) {
  FakeApp app;
  CButtonWch button(app);
  button.OnLButtonUp(false);  // released outside
  button.OnKeyUp(false);
  EXPECT_TRUE(app.commands.empty());
  button.OnLButtonUp(true);
  button.OnKeyUp(true);
  // One command comes from the mouse release and one from the key release; the two calls with
  // false added nothing.
  EXPECT_EQ(app.commands, (std::vector<std::string>{"@WP", "@WP"}));
  EXPECT_EQ(CButtonOk::kSpec.id, 1);
  EXPECT_STREQ(CButtonCancel(app).m_strCommand.c_str(), "@CANCEL");
}

TEST(CheckTest, ShowsTheHostStateAndIssuesTheCommandForIt) {
  FakeApp app;
  int32_t state = 0;
  // The box keeps a pointer to the state, so the changes made in the loop reach it without a
  // further call.
  CCheckHex box(app, &state);
  struct Case {
    int32_t state;
    CheckDisplay display;
    const char* command;  // null: nothing issued
  } cases[] = {{-1, {false, false}, nullptr}, {0, {true, false}, "@CWP HEX"},
               {1, {true, true}, "@CWP DECIMAL"}, {7, {true, true}, "@CWP DECIMAL"}};
  // State 0 issues HEX and state 1 DECIMAL, so the command asks for the other base. -1 issues
  // nothing, and 7 is handled like 1.
  for (const Case& c : cases) {
    state = c.state;
    app.commands.clear();
    EXPECT_EQ(box.Display(), c.display) << c.state;
    box.OnLButtonUp();
    EXPECT_EQ(app.commands, c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{});
  }
  // A click does not toggle the box: it shows the state until the host changes it.
  state = 0;
  box.OnLButtonUp();
  EXPECT_EQ(box.Display(), (CheckDisplay{true, false}));
}

TEST(ComboTest, EditFiltersCutAtTheFirstCharacterNotAllowed) {
  FakeApp app;
  CComboZem bank(app);
  // The g is no hex digit, so the text is cut there and the 2 behind it is lost too.
  bank.OnEditUpdate("1g2");
  EXPECT_EQ(bank.m_strText, "1");
  // All three are hex digits, but only the last two are kept, in upper case.
  bank.OnEditUpdate("abc");
  EXPECT_EQ(bank.m_strText, "BC");
  // An empty field issues nothing: the list below holds just the two earlier commands.
  bank.OnEditUpdate("");
  EXPECT_EQ(app.commands, (std::vector<std::string>{"@#D 1:0", "@#D BC:0"}));
  // The picked index is written as a hex digit, 15 as F.
  bank.OnPick(15);
  EXPECT_EQ(app.commands.back(), "@#D F:0");

  CComboDigits length = MakeComboWps5(app);
  length.OnEditUpdate("12x5");
  EXPECT_EQ(length.m_strText, "12");
  EXPECT_EQ(length.SelectedText(), "12");
  CComboDigits offset = MakeComboWps6(app);
  // This field takes hex digits, cuts at the G and leaves the case as typed, unlike the bank field
  // above.
  offset.OnEditUpdate("1fG");
  EXPECT_EQ(offset.m_strText, "1f");
}

TEST(ComboTest, AChoiceShowsTheStateTheCommandLeft) {
  FakeApp app;
  // Condition 2 in a list that counts from 1 is index 1, the item "Cond2".
  int condition = ComboNumberIndex(2, 1);  // the host's state: condition 2
  CComboChoice combo(app, ComboBrk2Spec(), [&] { return condition; });
  EXPECT_EQ(combo.m_items[static_cast<size_t>(combo.m_nSelection)], "Cond2");
  // Index 3 stands for condition 4. The fake app runs nothing, so condition is unchanged and the
  // box goes back to what its getter reports.
  combo.OnPick(3);  // the command fails: the state stays
  EXPECT_EQ(app.commands, (std::vector<std::string>{"+hbp condition:4"}));
  EXPECT_EQ(combo.m_items[static_cast<size_t>(combo.m_nSelection)], "Cond2");
  // This getter reports MODE0 at every call, so the MODE2 shown after the pick can come only from
  // the pick itself.
  CComboChoice ram(app, ComboRam1Spec(), [] { return ComboNumberIndex(0, 0); });
  EXPECT_EQ(ram.m_items[static_cast<size_t>(ram.m_nSelection)], "MODE0");
  ram.OnPick(2);
  EXPECT_EQ(app.commands.back(), "@RAM MODE2");
  EXPECT_EQ(ram.m_items[static_cast<size_t>(ram.m_nSelection)], "MODE2");  // not read again
  // In a list counting from 0 the number 4 would be index 4, one past the four items, hence -1.
  EXPECT_EQ(ComboNumberIndex(4, 0), -1);
  EXPECT_EQ(ComboBrk1Index(1), 0);
  EXPECT_EQ(ComboBrk1Index(5), -1);
}

// Every number item of the condition and mode lists runs the command for
// the number it shows.
TEST(ComboTest, EveryNumberItemSetsTheNumberItShows) {
  FakeApp app;
  const struct {
    ChoiceSpec choices;
    const char* format;
    int first;
    const char* word;
  } lists[] = {{ComboBrk2Spec(), "+hbp condition:%d", 1, "Cond"},
               {ComboRam1Spec(), "@RAM MODE%d", 0, "MODE"},
               {ComboRom1Spec(), "@ROM MODE%d", 0, "MODE"}};
  for (const auto& list : lists) {
    ASSERT_EQ(list.choices.items.size(), 4u);
    for (size_t i = 0; i < list.choices.items.size(); ++i) {
      // Conditions count from 1 and modes from 0: item 2 is "Cond3" in the first list but "MODE2"
      // in the others.
      const int number = list.first + static_cast<int>(i);
      EXPECT_EQ(list.choices.items[i], platform::StrPrintf("%s%d", list.word, number));
      EXPECT_EQ(list.choices.commands[i], platform::StrPrintf(list.format, number));
      EXPECT_EQ(ComboNumberIndex(number, list.first), static_cast<int>(i));
    }
  }
}

TEST(ComboTest, FormFieldsHoldTheirDefaultsAndTheCodeSymbolsAtInstructions) {
  FakeApp app;
  EXPECT_EQ(MakeComboWps3(app).m_strText, "CHAR");
  EXPECT_EQ(MakeComboWps4(app).m_strText, "HEX");
  EXPECT_EQ(MakeComboHbp1(app, 2).m_strText, "3");
  struct Sym {
    const char* name;
    uint32_t kind, value;
  } table[] = {{"main", 2, 0x8100}, {"count", 1, 0x100}, {"mid", 2, 0x8101}, {"loop", 2, 0x8104}};
  // Two filters apply: "count" drops out for its kind 1, and "mid" because 0x8101 is odd and the
  // last callback accepts only even addresses. "main" and "loop" pass both.
  CComboField sbp = MakeComboSbp2(
      app,
      [&](uint32_t i, std::string& name, uint32_t& kind, uint32_t& value) {
        // Returning false past the last symbol is what ends the enumeration.
        if (i >= std::size(table)) return false;
        name = table[i].name, kind = table[i].kind, value = table[i].value;
        return true;
      },
      [](uint32_t a) { return a % 2 == 0; });
  EXPECT_EQ(sbp.m_items, (std::vector<std::string>{"main", "loop"}));
  sbp.OnPick(1);
  EXPECT_TRUE(app.commands.empty());  // a form field issues nothing
}

TEST(ComboTest, ASourceFileNameIsQuotedIntoTheModuleCommand) {
  FakeApp app;
  CComboChoice code(app, ComboCodSpec({"MAIN.S", "MY `X`.S"}), [] { return -1; });
  // Index 3 gives the first file name, so three other items stand ahead of the files in this list.
  code.OnPick(3);
  code.OnPick(4);
  ASSERT_EQ(app.commands.size(), 2u);
  EXPECT_EQ(app.commands[0], "@CODE MODULE \"MAIN.S\"");
  // The first backquote must sit one place behind the first "$`"; an unescaped one further left
  // would make the two positions differ.
  EXPECT_EQ(app.commands[1].find('`'), app.commands[1].find("$`") + 1);  // escaped, no split
}

TEST(ComboTest, SearchHistoryMovesTheMatchToTheFrontAndRoundTrips) {
  FakeApp app;
  CComboCds search(app);
  // Slot 9 - i receives the text "e" with that same number, so the history starts as e0 to e9 in
  // order.
  for (int i = 9; i >= 0; --i) search.m_history[static_cast<size_t>(9 - i)] = "e" + std::to_string(9 - i);
  std::string text;
  search.SetText("e4");
  // The match moves from slot 4 to the front and e0 to e3 shift down by one; the list stays at ten
  // entries.
  ASSERT_TRUE(search.AddToHistory(text));
  EXPECT_EQ(search.m_history, (std::vector<std::string>{"e4", "e0", "e1", "e2", "e3", "e5", "e6", "e7", "e8", "e9"}));
  search.SetText("e9");  // only in the last entry: one copy, at the front
  search.AddToHistory(text);
  EXPECT_EQ(std::count(search.m_history.begin(), search.m_history.end(), "e9"), 1);
  EXPECT_EQ(search.m_history[0], "e9");
  search.SetText("");
  // An empty search text is refused and does not enter the history.
  EXPECT_FALSE(search.AddToHistory(text));

  CProfile profile;
  profile.m_bLoaded = 1;
  search.SaveHistory(profile, "CODE:1");
  EXPECT_GE(profile.GetProfile("CODE:1=SearchHistory", nullptr, 2570), 0);
  CComboCds other(app);
  other.LoadHistory(profile, "CODE:1");
  EXPECT_EQ(other.m_history, search.m_history);
  EXPECT_EQ(other.m_strText, "e9");  // a search has run, so the last one shows
  // The argument true selects the backward search.
  EXPECT_TRUE(other.OnEnter(true));
  EXPECT_EQ(app.commands.back(), "@code searchbackward");
}

TEST(ComboTest, TheCommandLineRunsLinesAndKeepsTheLastTen) {
  FakeApp app;
  CComboUsr line(app);
  // Eleven lines go into a list of ten: the newest stands in front and the oldest, "D 1", falls
  // out.
  for (int i = 1; i <= 11; ++i) {
    line.SetText("D " + std::to_string(i));
    line.OnEnter(false);
  }
  ASSERT_EQ(line.m_items.size(), 10u);
  EXPECT_EQ(line.m_items.front(), "D 11");
  EXPECT_EQ(line.m_items.back(), "D 2");
  EXPECT_EQ(app.commands.size(), 11u);
  EXPECT_EQ(line.m_strText, "");
  app.startup_busy = true;
  line.SetText("G");
  // The key counts as handled, yet the line is neither run nor cleared, so it can be entered again
  // once start-up is over.
  EXPECT_TRUE(line.OnEnter(false));  // swallowed
  EXPECT_EQ(line.m_strText, "G");
  EXPECT_EQ(app.commands.size(), 11u);
  line.OnFocus();
  EXPECT_EQ(line.SelectedText(), "G");
}

TEST(ComboTest, ClipboardOperationsMoveTextThroughTheClipboardItem) {
  FakeApp app;
  CComboUsr line(app);
  line.SetText("LOAD prog");
  // The end is exclusive: 5 to 9 covers the four characters of "prog" and leaves the blank in the
  // line.
  line.m_nEditStart = 5;
  line.m_nEditEnd = 9;
  line.ClipCut();
  EXPECT_EQ(line.m_strText, "LOAD ");
  EXPECT_EQ(app.ClipboardItem().m_text, "prog");
  EXPECT_EQ(app.clipboard.text, "prog");
  line.ClipPaste();
  EXPECT_EQ(line.m_strText, "LOAD prog");
  EXPECT_EQ(line.SelectedText(), "prog");  // the pasted text is selected
  line.ClipPaste();                        // and a second paste replaces it
  EXPECT_EQ(line.m_strText, "LOAD prog");
  // "prog" is still selected here, but a drop does not replace the selection as a paste does; the
  // text goes to the end of the line.
  line.ClipDrop(CDropData::FromText(" x"));
  EXPECT_EQ(line.m_strText, "LOAD prog x");
}

}  // namespace
}  // namespace dbgwin::test
