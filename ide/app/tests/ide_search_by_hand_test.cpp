// Searches in a project's files on the delivered IdeQnts, as a user makes
// them: the word typed into the search box and the Search button clicked,
// the results read as the user copies them from the results window, a
// double click on a row that opens the editor there, chosen rows copied by
// the window's keys and by Edit > Copy, and a large result set scrolled to
// its end. What is checked comes from the screen, the clipboard after the
// user's own copy keys, and the files.
#include <algorithm>

#include "ide/app/tests/ide_by_hand.h"

namespace {

using namespace ide_by_hand;

constexpr const char* kComplete = "    ======== Complete ========\n";
// The rows the results window of the IDE's first frame shows.
constexpr int kRowsInView = 6;

// Searches of the project Demo whose source names include files.
class IdeSearch : public SessionHands {
 protected:
  // Writes the include files (names under the project folder, texts), opens
  // the project as a desktop opens its file and searches for add_step by
  // hand; the IDE's frame.
  std::string SearchIncludes(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::string> names;
    for (const auto& [name, text] : files) {
      temp_.Write("projects/Demo/" + name, text);
      names.push_back(name);
    }
    temp_.Write("projects/Demo/Demo.zpx", DemoProject(Project("Demo"), names));
    temp_.Write("projects/Demo/Demo.S", "        .text\n");
    StartIdeWith({Project("Demo") + "/Demo.zpx"});
    if (HasFatalFailure()) return "";
    const std::string frame = Frame("Demo");
    EXPECT_FALSE(frame.empty());
    SearchByHand(frame, "add_step");
    return HasFatalFailure() ? "" : frame;
  }
  // A double click on the results window's row `row` (from its top row).
  // The pointer may be there already, where a move waited for would never
  // come.
  bool DoubleClickRow(const std::string& frame, int row) {
    const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(frame);
    return r && display_->Xdotool({"mousemove", std::to_string(r->x + kFirstResultX),
                                   std::to_string(r->y + kFirstResultY + row * kResultPitch), "click", "--repeat",
                                   "2", "--delay", "80", "1"});
  }
};

// Five include files with a hit each, on lines 3 to 7: a double click on a
// row of the results window opens its file in the editor at its line.
TEST_F(IdeSearch, ADoubleClickOnAResultRowOpensTheEditorAtItsLine) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 5; ++i) {
    std::string text;
    for (int line = 1; line <= 10; ++line) text += line == 3 + i ? "        callf   add_step\n" : "        nop\n";
    files.emplace_back("inc/f" + std::to_string(i) + ".inc", text);
  }
  const std::string frame = SearchIncludes(files);
  ASSERT_FALSE(frame.empty());
  // The fourth row is f3.inc's hit on line 6; the double click goes to it
  // once the search has ended.
  std::istringstream rows(ResultsCopied(frame));
  std::string row;
  for (int i = 0; i < 4; ++i) std::getline(rows, row);
  ASSERT_EQ(row, Project("Demo") + "/inc/f3.inc(6):        callf   add_step") << ResultsCopied(frame);
  ASSERT_TRUE(DoubleClickRow(frame, 3));
  Shot("search-row-double-clicked");
  const std::string editor = Shown("^f3\\.inc - Scrivo$");
  ASSERT_FALSE(editor.empty());
  // The caret's line is the file's one hit: its sixth line.
  EXPECT_EQ(CopiedLine(editor), "callf   add_step");
  Shot("search-row-in-the-editor");
}

// A file whose name is not UTF-8 (a Latin-1 e): its row shows a replacement
// character, and a double click hands the editor the file's own name: the
// editor shows the file's text, and what is saved there goes into it.
TEST_F(IdeSearch, ADoubleClickOnTheRowOfAFileWhoseNameIsNotUtf8OpensThatFile) {
  const std::string name = "caf\xE9.inc";
  const std::string frame = SearchIncludes({{name, "        nop\n        nop\n        callf   add_step\n"}});
  ASSERT_FALSE(frame.empty());
  EXPECT_EQ(ResultsCopied(frame),
            Project("Demo") + "/caf\xEF\xBF\xBD.inc(3):        callf   add_step\n" + kComplete);
  ASSERT_TRUE(DoubleClickRow(frame, 0));
  const std::string editor = Shown(" - Scrivo$");
  ASSERT_FALSE(editor.empty());
  EXPECT_EQ(CopiedLine(editor), "callf   add_step");
  Shot("search-latin1-name-in-the-editor");
  ASSERT_TRUE(Keys(editor, {"End", "Return"}));
  ASSERT_TRUE(Type("        ret"));
  ASSERT_TRUE(Keys(editor, {"ctrl+s"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    return ReadFile(Project("Demo") + "/" + name) == "        nop\n        nop\n        callf   add_step\n        ret\n";
  }, kTimeoutMs)) << ReadFile(Project("Demo") + "/" + name);
  // No other file was made in the project's folder, and the IDE told of no
  // fault.
  int files = 0;
  for (const auto& e : fs::directory_iterator(Project("Demo"))) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 3);
  EXPECT_TRUE(display_->ShownWindowsNamed("^IDE for Qentra$").empty());
}

// The results are text to copy from: rows chosen with a click and
// Shift+Down go to the clipboard with Ctrl+C, as shown, a line each; Edit >
// Copy with the window's keyboard copies them too.
TEST_F(IdeSearch, ChosenResultRowsCopyToTheClipboard) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 3; ++i) files.emplace_back("inc/f" + std::to_string(i) + ".inc", "        callf   add_step\n");
  const std::string frame = SearchIncludes(files);
  ASSERT_FALSE(frame.empty());
  const std::string rows = Project("Demo") + "/inc/f1.inc(1):        callf   add_step\n" + Project("Demo") +
                           "/inc/f2.inc(1):        callf   add_step\n";
  EXPECT_EQ(CopiedFromRow(frame, 1, {"shift+Down", "ctrl+c"}, "f2.inc"), rows);
  // The clipboard changes hands; Edit > Copy takes the rows again.
  platform::Process owner;
  ASSERT_TRUE(display_->Start(owner, {"sh", "-c", "printf other | xclip -i -selection clipboard"}, temp_.Path(),
                              temp_.File("xclip.log")));
  owner.Wait(kTimeoutMs);
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return display_->Clipboard() == "other"; }, kTimeoutMs));
  ASSERT_TRUE(Keys(frame, {"alt+e", "c"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return display_->Clipboard() == rows; }, kTimeoutMs))
      << display_->Clipboard();
}

// 30,000 hits in one file: the results window lists every one, read from
// the top, and End in it brings the completion line into view.
TEST_F(IdeSearch, ALargeResultSetShowsItsLastLine) {
  std::string big;
  for (int i = 1; i <= 30000; ++i) big += "        callf   add_step ; " + std::to_string(i) + "\n";
  const std::string frame = SearchIncludes({{"Big.inc", big}});
  ASSERT_FALSE(frame.empty());
  // The top row in view is the first hit, while the rows come and after.
  const std::string first = Project("Demo") + "/Big.inc(1):        callf   add_step ; 1\n";
  EXPECT_EQ(CopiedFromRow(frame, 0, {"ctrl+c"}, "Big.inc"), first);
  // Every hit, in the file's order.
  const std::string all = ResultsCopied(frame);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 30001);
  EXPECT_EQ(all.rfind(first, 0), 0u) << all.substr(0, 200);
  const std::string end = Project("Demo") + "/Big.inc(30000):        callf   add_step ; 30000\n" + kComplete;
  EXPECT_TRUE(all.size() > end.size() && all.compare(all.size() - end.size(), end.size(), end) == 0)
      << all.substr(all.size() - std::min(all.size(), end.size()));
  // Back to the top by Home, then End: the window's lowest row drawn is
  // the completion line, the last hit above it.
  EXPECT_EQ(CopiedFromRow(frame, 0, {"Home", "ctrl+c"}, "Big.inc"), first);
  ASSERT_TRUE(Keys(frame, {"End"}));
  const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(frame);
  ASSERT_TRUE(r);
  // The row in view lowest in the window that is drawn (its text, or the
  // chosen row's colour, on the window's white), once the window has moved
  // to its end.
  int lowest = -1;
  const auto lowest_drawn = [&](const testing_gui::Image& i) {
    lowest = -1;
    for (int row = 0; row < kRowsInView; ++row) {
      int drawn = 0;
      const int y0 = r->y + kFirstResultY + row * kResultPitch - 7;
      for (int y = y0; y < y0 + 14; ++y)
        for (int x = r->x + 250; x < r->x + 500; ++x) drawn += i.Near(x, y, {0xFF, 0xFF, 0xFF}, 60) ? 0 : 1;
      if (drawn > 20) lowest = row;
    }
    return lowest;
  };
  ASSERT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return lowest_drawn(i) > 0; }, kTimeoutMs));
  Shot("search-large-last-line");
  EXPECT_EQ(CopiedFromRow(frame, lowest, {"ctrl+c"}, "\n"), kComplete);
  EXPECT_EQ(CopiedFromRow(frame, lowest - 1, {"ctrl+c"}, "\n"),
            Project("Demo") + "/Big.inc(30000):        callf   add_step ; 30000\n");
}

}  // namespace
