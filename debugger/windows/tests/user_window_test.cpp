// The USER window: the console hand-over, the output pane's line limit,
// the command line's clipboard operations, dropped files, the system
// clipboard boundary, the base view's forwarding and the symbol list.
#include <gtest/gtest.h>

#include "debugger/command/command_text.h"
#include "debugger/command/console.h"
#include "debugger/windows/tests/window_fakes.h"
#include "debugger/windows/user_window.h"
#include "platform/codepage.h"

namespace dbgwin::test {
namespace {

class UserWindowTest : public ::testing::Test {
 protected:
  UserWindowTest() : view(app, app.bridge, console) { view.OnSize(400, 240); }
  ~UserWindowTest() override { platform::SetAnsiCodePage(0); }
  FakeApp app;
  CConsole console;
  CViewUsr view;
};

TEST_F(UserWindowTest, OutputPrintedBeforeTheFirstPaintComesFirstAndSurvivesAReopen) {
  console.Write("* early\n");
  EXPECT_TRUE(view.Output().Text().empty());
  view.OnPaint();
  EXPECT_EQ(console.m_pUserView, &view);
  console.Write("* later\n");  // straight to the pane now
  EXPECT_EQ(view.Output().Text(), "* early\n* later\n");
  view.OnDestroyWindow();
  EXPECT_EQ(console.m_pUserView, nullptr);
  console.Write("* closed\n");
  CViewUsr reopened(app, app.bridge, console);
  reopened.OnSize(400, 240);
  reopened.OnPaint();
  EXPECT_EQ(reopened.Output().Text(), "* early\n* later\n* closed\n");
  // A second USER window does not take the console from the first.
  CViewUsr second(app, app.bridge, console);
  second.OnPaint();
  EXPECT_EQ(console.m_pUserView, &reopened);
  EXPECT_TRUE(second.Output().Text().empty());
}

TEST_F(UserWindowTest, TheOutputKeepsItsLineLimitAndFollowsTheLastLine) {
  CRichUsr& out = view.Output();
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "x\n";  // 10001 lines: the last is empty
  out.AppendText(text.substr(0, text.size() - 2) + "x");
  ASSERT_EQ(out.LineCount(), 10000u);
  out.AppendText("\n");  // exactly 10000 before the append: nothing removed
  ASSERT_EQ(out.LineCount(), 10001u);
  out.m_nFirstVisible = 0;  // the user scrolled up
  out.AppendText("y");
  EXPECT_EQ(out.LineCount(), 10001u - 2000u);
  EXPECT_EQ(out.Line(out.LineCount() - 1), "y");
  EXPECT_EQ(out.m_nFirstVisible + out.m_nVisibleLines, static_cast<int32_t>(out.LineCount()));
  EXPECT_EQ(out.TextLength(), out.Text().size());
}

TEST_F(UserWindowTest, DragOfTheSelectionStartsOnlyInsideIt) {
  // Selection from (10, 0) to (30, 16) with 8 x 16 cells.
  struct Case {
    int32_t x, y;
    bool inside;
  } cases[] = {{10, 0, true}, {9, 5, false}, {100, 5, true}, {100, 20, false}, {37, 16, true}, {39, 16, false},
               {5, 31, true}, {5, 32, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(CRichUsr::PointInSelection(c.x, c.y, 10, 0, 30, 16, 8, 16), c.inside) << c.x << "," << c.y;
  }
  console.Write("");
  view.Output().AppendText("LOAD x\n");
  view.Output().SetSelection(5, 6);
  EXPECT_TRUE(view.Output().OnLButtonDown(true, 300, 200));
  ASSERT_EQ(app.drags.size(), 1u);
  EXPECT_EQ(app.drags[0].m_text, "x");
  EXPECT_EQ(app.drags[0].m_present, uint32_t{DDF_TEXT});
  EXPECT_FALSE(view.Output().OnLButtonDown(false, 300, 200));
}

TEST_F(UserWindowTest, EditOperationsWorkOnTheCommandLineAndTheOutput) {
  const Rect line = view.CommandLineRect();
  EXPECT_EQ(view.CanDropAt(line.x + 1, line.y + 1), uint32_t{DDF_TEXT});
  EXPECT_EQ(view.CanDropAt(1, 1), 0u);  // the output takes no drops
  CDropData range;
  range.m_ramStart = 0x100;
  range.m_ramEnd = 0x10F;
  range.m_present = DDF_RAM_RANGE;
  range.m_text = " 100 L10";  // as derivation leaves it
  range.m_present |= DDF_TEXT;
  view.DropAt(line.x + 1, line.y + 1, range);
  EXPECT_EQ(view.CommandLine().m_strText, " 100 L10");
  // Copy prefers the command line's selection; else the output's goes to
  // the system clipboard only.
  view.Output().AppendText("* 12 34");
  view.Output().SetSelection(2, 4);
  EXPECT_TRUE(view.CanCopy());
  view.Copy();
  EXPECT_EQ(app.clipboard.text, "12");
  EXPECT_FALSE(app.ClipboardItem().Has(DDF_TEXT));
  view.CommandLine().m_nEditStart = 1;
  view.CommandLine().m_nEditEnd = 4;
  view.Copy();
  EXPECT_EQ(app.ClipboardItem().m_text, "100");
  // Paste with nothing on the clipboard item leaves the line unchanged.
  CDropData empty;
  app.bridge.Item() = empty;
  view.Paste();
  EXPECT_EQ(view.CommandLine().m_strText, " 100 L10");
}

TEST_F(UserWindowTest, PastedTextWithControlBytesStopsAtTheFirstOne) {
  app.clipboard.has_text = true;
  app.clipboard.text = "D 100\r\nG\x07rm -rf\x1b[2J";
  app.bridge.Intake();
  view.Paste();
  EXPECT_EQ(view.CommandLine().m_strText, "D 100 |G");
}

TEST_F(UserWindowTest, AMegabyteOfClipboardTextEntersWholeAndMoreIsCut) {
  app.clipboard.has_text = true;
  app.clipboard.text = std::string(1000000, 'a');
  app.bridge.Intake();
  view.Paste();
  EXPECT_EQ(view.CommandLine().m_strText.size(), 1000000u);
  app.clipboard.text = std::string(3u << 20, 'b');
  app.bridge.Intake();
  EXPECT_EQ(app.ClipboardItem().m_text.size(), ClipboardBridge::kMaxIntake);
  // The program's own long copy keeps its typed formats when the intake sees it.
  CDropData own;
  own.m_ramList.assign(400, 0x12);
  own.m_present = DDF_RAM_DATALIST;
  own.m_wanted = DDF_TEXT;
  app.CopyDropDataToClipboard(own);
  app.bridge.Intake();
  EXPECT_TRUE(app.ClipboardItem().Has(DDF_RAM_DATALIST));
}

TEST_F(UserWindowTest, DoubleByteTextCrossesTheClipboardAsUtf8) {
  platform::SetAnsiCodePage(932);
  EXPECT_EQ(AnsiToUtf8("\x82\xa0"), "\xe3\x81\x82");  // あ
  // A double-byte character cut at the end becomes '?' and the rest is kept.
  EXPECT_EQ(AnsiToUtf8("ab\x82"), "ab?");
  EXPECT_EQ(Utf8ToAnsi("\xe3\x81\x82x"), "\x82\xa0x");
  EXPECT_EQ(Utf8ToAnsi("\xf0\x9f\x98\x80!"), "?!");  // no CP932 form
  app.clipboard.has_text = true;
  app.clipboard.text = "\xe3\x81\x82";
  app.bridge.Intake();
  EXPECT_EQ(app.ClipboardItem().m_text, "\x82\xa0");
}

TEST_F(UserWindowTest, ADroppedFileLoadsExactlyThatFileAndRunsNothingElse) {
  for (const char* path : {"/tmp/my prog.elf", "/tmp/a\"b.elf", "/tmp/x`!rm -rf ~`.elf",
                           "/tmp/$HOME.elf"}) {
    app.commands.clear();
    view.DropFiles({path});
    ASSERT_EQ(app.commands.size(), 1u) << path;
    const std::string& line = app.commands[0];
    // The executor's split sees one command, the LOAD of one token.
    EXPECT_EQ(SplitCommandLine(line, 1252).size(), 1u) << line;
    std::string token;
    ASSERT_TRUE(QuoteCommandToken(path, token));
    EXPECT_EQ(line, "LOAD " + token);
  }
  app.commands.clear();
  view.DropFiles({"/tmp/bad\nname.elf"});
  EXPECT_TRUE(app.commands.empty());
}

TEST(SymbolListTest, SelectingByTextAddsAMissingEntryOnce) {
  CListWps list;
  list.SelectExact("main");
  list.SelectExact("count");
  list.SelectExact("main");
  EXPECT_EQ(list.m_items, (std::vector<std::string>{"count", "main"}));
  EXPECT_EQ(list.m_selected, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace dbgwin::test
