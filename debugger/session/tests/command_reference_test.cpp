// The command reference as the manual and HELP show it: the families in the
// executor's order, words as a user types them with their run-state guard,
// markup escaped.
#include "debugger/session/command_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CommandReference, TheManualListsTheFamiliesInDispatchOrder) {
  const std::string html = CommandReferenceHtml();
  size_t last = 0;
  for (const char* family : {"Other commands", "Debug commands 1", "Debug commands 2",
                             "Program data", "Line assembler", "Target", "Executor", "Windows"}) {
    // Searching from the start with the heading tags included means each position is the family's
    // first heading, so rising positions prove the order.
    const size_t at = html.find(std::string("<h2>") + family + "</h2>");
    ASSERT_NE(at, std::string::npos) << family;
    EXPECT_GT(at, last) << family;
    last = at;
  }
  // One heading per family, though its words come from two tables.
  EXPECT_EQ(html.find("<h2>Debug commands 2</h2>"), html.rfind("<h2>Debug commands 2</h2>"));
  // The third cell holds the run-state guard and is empty for a word without one. Rows cut off
  // after the first cell check only that the word is listed.
  for (const char* row : {
           "<tr><td><code>G</code></td><td><code>[start] [, break...]</code></td><td>stopped</td>",
           "<tr><td><code>STOP</code></td><td><code>[NOMSG]</code></td><td>running</td>",
           "<tr><td><code>HELP</code></td>",
           "<tr><td><code>CWP</code></td>",
           "<tr><td><code>&lt;&lt;</code></td><td><code>text</code></td><td></td>",
           "<tr><td><code>address:</code></td><td><code>instruction</code></td><td>stopped</td>",
       }) {
    EXPECT_NE(html.find(row), std::string::npos) << row;
  }
}

TEST(CommandReference, HelpTextNamesEachWordOnceAndTheManual) {
  const std::string text = CommandWordsText("/tool/Manuals/EQorQnt.html");
  // Searching backwards from position 0 can match only there, which makes this a prefix test.
  EXPECT_EQ(text.rfind("* Other commands: ! ? CALL DELAY EX HELP", 0), 0u) << text;
  EXPECT_EQ(text.find(" TRACEDIAG"), text.rfind(" TRACEDIAG")) << text;
  const std::string tail = "\n* Manual : /tool/Manuals/EQorQnt.html\n";
  // Has to stop the test: with a shorter text the subtraction below would wrap and substr would
  // throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace

namespace {

TEST(CommandReference, TheWindowWordsComeAfterTheFamilies) {
  const std::string html = CommandReferenceHtml();
  const size_t windows = html.find("<h2>Windows</h2>");
  ASSERT_NE(windows, std::string::npos);
  // A missing Executor heading fails here as well, since npos is larger than any position.
  EXPECT_GT(windows, html.find("<h2>Executor</h2>"));
  // The search starts at the Windows heading, so a row with the same word in an earlier family
  // does not count.
  for (const char* word : {"<tr><td><code>PCREF</code>", "<tr><td><code>TRACE MASK</code>",
                           "<tr><td><code>CODE</code>", "<tr><td><code>OK</code>"})
    EXPECT_NE(html.find(word, windows), std::string::npos) << word;
}

}  // namespace
