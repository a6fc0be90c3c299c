/*
 * Tests how a command error is built from the string table and where it is shown.
 * ReportCommandError fills a report format with code, message, command and parameter, then the
 * console's error mode and capture flag choose between console, dialog and capture buffer. Side
 * effects are checked through the fakes: ended batches, beeps and traces. The tests at the end
 * cover the table itself, its formatter and the choice of language.
 */
#include "debugger/command/error_report.h"

#include <gtest/gtest.h>

#include "debugger/command/string_table.h"
#include "debugger/command/tests/command_fakes.h"
#include "gui/string_tables.h"

namespace {

class ErrorReportTest : public CommandTest {
 protected:
  CConsole& console = TheConsole();
  const std::string report_ =
      "Code:21051\n\nThis paramater is invalid.\n\n  Command : D\n  Paramater : zz\n";
  // Format 21008 has a place for the parameter, which is why `report_` ends in a Paramater line;
  // the tests using 21007 have none.
  void Report(int modal = 0, int keep = 0, int both = 0) {
    ReportCommandError(21008, 21051, "D", "zz", modal, keep, both);
  }
};

TEST_F(ErrorReportTest, ModesChooseConsoleAndDialog) {
  struct Case {
    int mode;
    int console_and_dialog;
    bool console;
    bool dialog;
  };
  // The extra flag matters only in user mode, where it adds a dialog to the console text. Popup
  // mode never writes to the console, and both mode shows both anyway.
  const Case cases[] = {
      {kErrorModePopup, 0, false, true}, {kErrorModePopup, 1, false, true},
      {kErrorModeUser, 0, true, false},  {kErrorModeUser, 1, true, true},
      {kErrorModeBoth, 0, true, true},   {kErrorModeBoth, 1, true, true},
  };
  for (const Case& c : cases) {
    console.m_strConsole.clear();
    ui.dialogs.clear();
    console.m_nErrorMode = c.mode;
    Report(0, 0, c.console_and_dialog);
    // The console adds a heading and a closing newline around the report; the dialog gets the bare
    // report.
    std::string shown = c.console ? "\n<< ERROR >>\n" + report_ + "\n" : "";
    EXPECT_EQ(console.m_strConsole, shown) << c.mode << c.console_and_dialog;
    ASSERT_EQ(ui.dialogs.size(), c.dialog ? 1u : 0u) << c.mode << c.console_and_dialog;
    if (c.dialog) {
      EXPECT_EQ(ui.dialogs[0].text, report_);
      EXPECT_FALSE(ui.dialogs[0].modal);
    }
  }
}

TEST_F(ErrorReportTest, ReportEndsBatchesBeepsAndTraces) {
  Report(1);
  EXPECT_EQ(batch.end_all, 1);
  EXPECT_EQ(ui.beeps, 1);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_TRUE(ui.dialogs[0].modal);
  // Lowered only after the first report, so exactly one trace is expected, from the second.
  console.SetDebugLevel(0);
  Report(0, 1);  // keepBatches: no end, no beep
  EXPECT_EQ(batch.end_all, 1);
  EXPECT_EQ(ui.beeps, 1);
  EXPECT_EQ(traces, (std::vector<std::string>{"ERROR-MESSAGE : 21051 This paramater is invalid."}));
}

TEST_F(ErrorReportTest, CaptureKeepsOnlyTheLastReport) {
  console.m_bCapture = true;
  PrintConsole("* earlier output\n");
  ReportCommandError(21007, 21050, "X", "", 0, 0, 0);
  Report();
  // The second report replaces both the earlier output and the first report, so whoever reads the
  // capture sees just the last failure. Dialogs and beeps are held back, but each report still
  // ends the batches, hence 2.
  EXPECT_EQ(console.m_strCapture, "<< ERROR >> " + report_);
  EXPECT_EQ(console.m_nCaptureError, 21051);
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(ui.beeps, 0);
  EXPECT_EQ(batch.end_all, 2);
}

// A number without a row leaves its place empty; the report is still shown with its code and
// command.
TEST_F(ErrorReportTest, UnknownMessageGivesAnEmptyText) {
  ReportCommandError(21007, 29999, "X", "", 0, 0, 0);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Code:29999\n\n\n\n  Command : X\n\n");
}

TEST_F(ErrorReportTest, FlashEraseConfirmation) {
  // The scripted answer becomes the return value, 1 or 0. Each question beeps once, whatever the
  // answer.
  ui.confirm_answer = true;
  EXPECT_EQ(ConfirmFlashErase(), 1);
  ui.confirm_answer = false;
  EXPECT_EQ(ConfirmFlashErase(), 0);
  ASSERT_EQ(ui.dialogs.size(), 2u);
  EXPECT_EQ(ui.dialogs[0].code, 21556);
  EXPECT_EQ(ui.dialogs[0].text,
            "Code:21556\n\nIn order to load new program, debugger erases whole FLASH-ROM.");
  EXPECT_EQ(ui.beeps, 2);
}

TEST(StringTable, RowsAreSortedAndFormatsFill) {
  for (auto rows : {EnglishStringTable(), JapaneseStringTable()}) {
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].id, rows[i].id);
  }
  EXPECT_EQ(LoadStringText(21052), "Required parameter has not been specified.");
  EXPECT_EQ(LoadStringText(1), "");
  // `%%` gives one percent sign, the second `%s` has no argument and stays empty, leaving two
  // blanks, and the unsupported `%x` is copied as it stands.
  EXPECT_EQ(FormatMessageText("%d%% %s %s %x", {int64_t{5}, "a"}), "5% a  %x");
}

// Both languages have the same numbers, and the program's language picks
// the table.
TEST(StringTable, TheJapaneseTableHasTheEnglishNumbers) {
  auto en = EnglishStringTable();
  auto ja = JapaneseStringTable();
  ASSERT_EQ(en.size(), ja.size());
  for (size_t i = 0; i < en.size(); ++i) EXPECT_EQ(en[i].id, ja[i].id);
  EXPECT_EQ(LoadStringText(21009), "This Selection is Valid after Restart ZEM.");
  EXPECT_EQ(LoadStringText(21010), "Select Font");
  // The language is process-wide, so it is set back below; otherwise later tests would read
  // Japanese texts.
  gui::SetCurrentLanguage(gui::Language::kJapanese);
  EXPECT_EQ(LoadStringText(21010), "フォントの選択");
  gui::SetCurrentLanguage(gui::Language::kEnglish);
}

}  // namespace
