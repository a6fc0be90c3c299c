/*
 * Tests where console text goes and how it is limited. PrintConsole output can end up in the
 * capture, the USER window, or the buffer with its front-end copy and log file, depending on
 * fields that each test sets on the shared console. The file also covers trace levels, the polling
 * of the abort key and the fixed-width hex writers. CommandTest resets the console before each
 * test, but the abort poll counter and the error count run on.
 */
#include "debugger/command/console.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "debugger/command/tests/command_fakes.h"

namespace {

class ConsoleTest : public CommandTest {
 protected:
  CConsole& console = TheConsole();
};

// Each line is 100 characters, so 3000 of them fill the buffer to its limit without a cut. One
// more line triggers the cut down to at most kKeepChars; the size stays a multiple of 100 because
// the cut moves on to the next line start.
TEST_F(ConsoleTest, BufferIsCutBackToALineStart) {
  std::string line(99, 'x');
  line += '\n';
  for (int i = 0; i < 3000; ++i) PrintConsole("%s", line.c_str());  // exactly the limit
  EXPECT_EQ(console.m_strConsole.size(), CConsole::kMaxChars);
  PrintConsole("%s", line.c_str());
  EXPECT_LE(console.m_strConsole.size(), CConsole::kKeepChars);
  EXPECT_GE(console.m_strConsole.size(), CConsole::kKeepChars - 100);
  EXPECT_EQ(console.m_strConsole.size() % 100, 0u);  // whole lines only

  std::string block;
  // A single write larger than the whole buffer must be cut the same way. Every line starts with
  // `y`, so the first character shows that no partial line is left.
  for (int i = 0; i < 3500; ++i) block += "y" + line.substr(1);  // 350000 characters at once
  console.m_strConsole.clear();
  console.Write(block);
  EXPECT_LE(console.m_strConsole.size(), CConsole::kKeepChars);
  EXPECT_EQ(console.m_strConsole.front(), 'y');
  EXPECT_EQ(console.m_strConsole.size() % 100, 0u);
}

TEST_F(ConsoleTest, UserWindowTakesTheTextWhenItIsTheTarget) {
  // A front end's copy gets what the buffer gets, and only that.
  FakeUserView user, copy;
  console.m_pCopyWithoutUser = &copy;
  PrintConsole("banner\n");
  // From here on text goes to the USER window instead of the buffer, and so the copy receives
  // nothing more either.
  console.m_pUserView = &user;
  PrintConsole("* Result : (%04X)h %5d\n", 0x12, 18);
  EXPECT_EQ(console.m_strConsole, "banner\n");
  EXPECT_EQ(copy.output, "banner\n");
  EXPECT_EQ(user.output, "* Result : (0012)h    18\n");
  SetCommandLineText("008000: ");
  EXPECT_EQ(user.command_line, "008000: ");
  console.m_pUserView = nullptr;
  SetCommandLineText("ignored");  // no USER window: nothing happens
}

TEST_F(ConsoleTest, LogFileGetsExactlyTheConsoleLines) {
  std::string log = settings.File("session.log");
  // Existing content shows that the log is appended to. Line ends become CR LF in the file, while
  // the buffer keeps plain LF.
  settings.Write("session.log", "earlier\r\n");
  console.m_strLogFile = log;
  PrintConsole("* one\n");
  PrintConsole("* two\n* three\n");
  EXPECT_EQ(settings.Read("session.log"), "earlier\r\n* one\r\n* two\r\n* three\r\n");
  EXPECT_EQ(console.m_strConsole, "* one\n* two\n* three\n");
}

TEST_F(ConsoleTest, LogStopsWithAReportWhenItCannotBeWritten) {
  console.m_strLogFile = settings.File("no/such/folder/x.log");
  // The count is never reset between tests, so only the difference is meaningful.
  const int reported = console.m_nErrorsReported;
  PrintConsole("* line\n");
  // Clearing the file name switches logging off, so later output does not fail and report again.
  // The printed line itself still reaches the console, ahead of the report.
  EXPECT_EQ(console.m_strLogFile, "");
  EXPECT_EQ(console.m_strConsole.rfind("* line\n", 0), 0u) << console.m_strConsole;
  EXPECT_EQ(console.m_nErrorsReported, reported + 1);
}

TEST_F(ConsoleTest, CaptureTakesEverythingEvenWithALog) {
  console.m_strLogFile = settings.File("c.log");
  console.m_bCapture = true;
  PrintConsole("* captured\n");
  EXPECT_EQ(console.m_strCapture, "* captured\n");
  EXPECT_EQ(console.m_strConsole, "");
  struct stat st;
  // stat must fail: while capturing, the log file is not even created.
  EXPECT_NE(::stat(console.m_strLogFile.c_str(), &st), 0);
}

TEST_F(ConsoleTest, LongTextsAreNotCut) {
  std::string big(20000, 'y');
  PrintConsole("%s", big.c_str());
  EXPECT_EQ(console.m_strConsole, big);
  // The fixture's threshold of 3 would drop this level 0 trace.
  console.SetDebugLevel(0);
  DebugTrace(0, "%s", big.c_str());
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0], big);
}

TEST_F(ConsoleTest, TraceLevelsAgainstTheThreshold) {
  for (int threshold = 0; threshold <= 3; ++threshold) {
    traces.clear();
    console.SetDebugLevel(threshold);
    for (int level = 0; level <= 3; ++level) DebugTrace(level, "level %d\n", level);
    std::vector<std::string> expected;
    // A line passes when its level is at least the threshold: with 2, levels 2 and 3 appear. The
    // newline at the end is gone when the line reaches the sink.
    for (int level = threshold; level <= 3; ++level) {
      expected.push_back("level " + std::to_string(level));
    }
    EXPECT_EQ(traces, expected) << "DEBUG_LEVEL " << threshold;
  }
}

TEST_F(ConsoleTest, AbortKeyIsPolledOnEveryTwentiethCall) {
  // Find the poll phase: the counter is process-wide and never reset.
  while (ui.polls == 0) CheckAbortKey();
  ui.keys_pending = 1;
  for (int i = 1; i < CConsole::kAbortPollInterval; ++i) EXPECT_EQ(CheckAbortKey(), 0);
  EXPECT_EQ(ui.polls, 1);
  EXPECT_EQ(CheckAbortKey(), 1);
  EXPECT_EQ(console.m_strConsole, "\n\n* Command Aborted\n");
  for (int i = 0; i < CConsole::kAbortPollInterval; ++i) EXPECT_EQ(CheckAbortKey(), 0);
  EXPECT_EQ(ui.polls, 3);
}

TEST(FormatHex, WidthsAndOverflow) {
  struct Case {
    void (*format)(uint32_t, char*);
    uint32_t value;
    const char* text;
  };
  // A value too wide for its field becomes asterisks of the same width, so columns stay aligned
  // and no digits are lost silently: 0x1FF in two digits gives `**`.
  const Case cases[] = {
      {FormatHex1, 0xA, "A"},           {FormatHex1, 0x10, "*"},
      {FormatHex2, 0x1FF, "**"},        {FormatHex2, 0x5, "05"},
      {FormatHex4, 0xBEEF, "BEEF"},     {FormatHex4, 0x10000, "****"},
      {FormatHex6, 0x123456, "123456"}, {FormatHex6, 0x1000000, "******"},
  };
  for (const Case& c : cases) {
    // The filler shows that exactly the field width is written, with no terminating zero, so
    // callers must end the string themselves.
    char out[8] = "zzzzzzz";
    c.format(c.value, out);
    std::string want = c.text;
    EXPECT_EQ(std::string(out, want.size()), want);
    EXPECT_EQ(out[want.size()], 'z');  // nothing written after the digits
  }
}

}  // namespace
