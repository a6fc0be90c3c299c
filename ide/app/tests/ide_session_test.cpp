// The IDE under a private X display: the search and the dialogs' language.
// The frame is read and its dialogs are filled through the test build's
// probe endpoint; commands reach it as other programs send them, through its
// window. The main session and the sessions among files and folders, driven
// by hand on the delivered IDE, are in ide_session_by_hand_test.cpp and
// ide_session_files_by_hand_test.cpp.
#include "ide/app/tests/ide_session_fixture.h"
#include "ide/app/tests/ide_session_projects.h"
#include "ide/core/ide_settings.h"

#include <unistd.h>

namespace {

using namespace ide_session;
using ide_testing::kForeignProject, ide_testing::SampleProject;

// A running process's command line, word by word.
std::vector<std::string> ProcessArguments(int pid) {
  const std::string all = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> words;
  for (size_t start = 0; start < all.size();) {
    const size_t end = all.find('\0', start);
    words.push_back(all.substr(start, end - start));
    start = end == std::string::npos ? all.size() : end + 1;
  }
  return words;
}

// Searches of the project Demo whose source names include files.
class IdeSearch : public IdeSession {
 protected:
  // Writes the include files (names under the project folder, texts), opens
  // the project and searches for add_step until the completion line is in
  // the results window.
  void SearchIncludes(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string project = SampleProject();
    for (const auto& [name, text] : files) {
      temp_.Write("projects/Demo/" + name, text);
      project.insert(project.find("End_Source"), "\tInclude \"" + Project() + "/" + name + "\"\n");
    }
    temp_.Write("projects/Demo/Demo.zpx", project);
    temp_.Write("projects/Demo/Demo.S", "        .text\n");
    StartIde({Project() + "/Demo.zpx"});
    // The tree shows the last file's name; what it makes of bytes that are
    // not UTF-8 is its own business.
    std::string last = files.back().first.substr(files.back().first.rfind('/') + 1);
    last = last.substr(0, std::find_if(last.begin(), last.end(), [](char c) { return c & 0x80; }) - last.begin());
    ASSERT_TRUE(QueryBecomes("tree", [&](const std::string& t) { return t.find(last) != std::string::npos; }))
        << Query("messages");
    ASSERT_EQ(Order("setsearch add_step"), 0);
    Command(kSearch);
    ASSERT_TRUE(QueryBecomes("results-end", [](const std::string& r) { return r == "    ======== Complete ========"; }))
        << Query("results-end");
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
  ASSERT_NO_FATAL_FAILURE(SearchIncludes(files));
  // The fourth row is f3.inc's hit on line 6.
  std::istringstream rows(Query("results"));
  std::string row;
  for (int i = 0; i < 4; ++i) std::getline(rows, row);
  ASSERT_EQ(row, Project() + "/inc/f3.inc(6):        callf   add_step") << Query("results");
  const std::optional<testing_gui::ScreenRect> r = ResultRowOnScreen(3);
  ASSERT_TRUE(r) << Query("results-view");
  const std::string x = std::to_string(r->x + r->width / 4), y = std::to_string(r->y + r->height / 2);
  ASSERT_TRUE(display_->Xdotool({"mousemove", "--sync", x, y, "click", "--repeat", "2", "--delay", "60", "1"}));
  Shot("search-row-double-clicked");
  platform::WindowHandle editor = 0;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return (editor = desktop_->FindWindow("ScrivoProbeClass")) != 0; },
                                     kTimeoutMs))
      << Query("messages");
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return desktop_->SendCopyData(editor, 0, 0, "line", kTimeoutMs).value_or(-1) == 6; }, kTimeoutMs));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsNamed("f3\\.inc").empty(); }, kTimeoutMs));
}

// A file whose name is not UTF-8 (a Latin-1 e): its row shows a replacement
// character, and a double click hands the editor the file's own name.
TEST_F(IdeSearch, ADoubleClickOnTheRowOfAFileWhoseNameIsNotUtf8OpensThatFile) {
  ASSERT_NO_FATAL_FAILURE(SearchIncludes({{"caf\xE9.inc", "        nop\n        nop\n        callf   add_step\n"}}));
  const std::optional<testing_gui::ScreenRect> r = ResultRowOnScreen(0);
  ASSERT_TRUE(r) << Query("results-view");
  ASSERT_TRUE(display_->Xdotool({"mousemove", "--sync", std::to_string(r->x + r->width / 4),
                                 std::to_string(r->y + r->height / 2), "click", "--repeat", "2", "--delay", "60", "1"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return desktop_->FindWindow("ScrivoProbeClass") != 0; }, kTimeoutMs))
      << Query("messages");
  // The editor's command line names the file itself.
  std::vector<std::string> argv;
  for (const platform::WindowInfo& w : desktop_->EnumWindows())
    if (w.window_class == "ScrivoProbeClass") argv = ProcessArguments(w.pid);
  EXPECT_FALSE(argv.empty());
  EXPECT_EQ(argv.empty() ? "" : argv.back(), Project() + "/caf\xE9.inc");
  EXPECT_EQ(Query("messages"), "");
}

// The results are text to copy from: rows chosen with a click and
// Shift+Down go to the clipboard with Ctrl+C, as shown, a line each; Edit >
// Copy with the window's keyboard copies them too.
TEST_F(IdeSearch, ChosenResultRowsCopyToTheClipboard) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 3; ++i) files.emplace_back("inc/f" + std::to_string(i) + ".inc", "        callf   add_step\n");
  ASSERT_NO_FATAL_FAILURE(SearchIncludes(files));
  const std::optional<testing_gui::ScreenRect> r = ResultRowOnScreen(1);
  ASSERT_TRUE(r) << Query("results-view");
  ASSERT_TRUE(display_->Xdotool({"mousemove", "--sync", std::to_string(r->x + 20),
                                 std::to_string(r->y + r->height / 2), "click", "1"}));
  const std::string rows = Project() + "/inc/f1.inc(1):        callf   add_step\n" + Project() +
                           "/inc/f2.inc(1):        callf   add_step\n";
  const auto clipboard = [&] { return display_->Clipboard(); };
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    display_->Xdotool({"key", "shift+Down", "ctrl+c"});
    return clipboard() == rows;
  }, kTimeoutMs)) << clipboard();
  // The clipboard changes hands; Edit > Copy takes the rows again.
  platform::Process owner;
  ASSERT_TRUE(display_->Start(owner, {"sh", "-c", "printf other | xclip -i -selection clipboard"}, temp_.Path(),
                              temp_.File("xclip.log")));
  owner.Wait(kTimeoutMs);
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return clipboard() == "other"; }, kTimeoutMs));
  Command(kCopy);
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return clipboard() == rows; }, kTimeoutMs)) << clipboard();
}

// 30,000 hits in one file: the results window lists every one, read from
// the top, and End in it brings the completion line into view.
TEST_F(IdeSearch, ALargeResultSetShowsItsLastLine) {
  std::string big;
  for (int i = 1; i <= 30000; ++i) big += "        callf   add_step ; " + std::to_string(i) + "\n";
  ASSERT_NO_FATAL_FAILURE(SearchIncludes({{"Big.inc", big}}));
  const std::string complete = "    ======== Complete ========";
  const std::string first = Project() + "/Big.inc(1):        callf   add_step ; 1\n";
  EXPECT_EQ(Query("results-view").rfind(first, 0), 0u) << Query("results-view");
  // The window takes the keys after a click on its first row.
  const std::optional<testing_gui::ScreenRect> top = ResultRowOnScreen(0);
  ASSERT_TRUE(top) << Query("results-view");
  ASSERT_TRUE(display_->Xdotool({"mousemove", "--sync", std::to_string(top->x + 20),
                                 std::to_string(top->y + top->height / 2), "click", "1"}));
  ASSERT_TRUE(display_->Xdotool({"key", "End"}));
  ASSERT_TRUE(QueryBecomes("results-view", [&](const std::string& v) {
    return v.size() > complete.size() && v.substr(v.size() - complete.size() - 1) == complete + "\n";
  })) << Query("results-view");
  const std::string view = Query("results-view");
  EXPECT_NE(view.find(Project() + "/Big.inc(30000):        callf   add_step ; 30000\n"), std::string::npos) << view;
  // The completion line is drawn: its row on the screen holds text, pixels
  // unlike the row's ground at its right end.
  const std::optional<testing_gui::ScreenRect> last = ResultRowOnScreen(30000);
  ASSERT_TRUE(last) << view;
  EXPECT_TRUE(display_->WaitFor(
      [&](const testing_gui::Image& image) {
        const testing_gui::Rgb ground = image.At(last->x + last->width - 4, last->y + last->height / 2);
        for (int x = last->x; x < last->x + std::min(last->width, 400); ++x)
          for (int y = last->y; y < last->y + last->height; ++y)
            if (!image.Near(x, y, ground, 100)) return true;
        return false;
      },
      kTimeoutMs));
  Shot("search-large-last-line");
}

// A chip whose projects have a character-ROM file, made by the chip's editor.
const char kGlfChip[] =
    "BEGIN_PROJECT\n"
    "  VERSION         V1.00\n"
    "  REQUIREDIDE     V2.02\n"
    "  CHIP_TYPE       TQ71F000\n"
    "  PACKAGE_TYPE    QFP64\n"
    "  ASM_ONLY\n"
    "  NEED_GLF\n"
    "  INCLUDE         TQ71F000\n"
    "  SKELTON_ASM     \"Qentra.S\"\n"
    "  DESCRIPTION     \"A chip with a character ROM\"\n"
    "  DECLARE         GLFCHIP\n"
    "END\n";

TEST_F(IdeSession, EditOnAMissingCharacterRomFileLetsItsEditorMakeIt) {
  temp_.Write("tool/IDE_DB/GLFCHIP.ZPD", kGlfChip);
  fs::create_directories(Project());
  temp_.Write("projects/Demo/Demo.zpx", SampleProject("GLFCHIP"));
  temp_.Write("projects/Demo/Demo.S", "        .text\n");
  // The chip's editor: with /Q it makes the file, then stays until the test
  // lets it end; without /Q it opens the file and ends at once. With the
  // file "fail" there it makes nothing.
  const std::string log = temp_.File("glf.log");
  WriteScript("Glf2",
              "echo \"$@\" >> '" + log + "'\n"
              "for last; do :; done\n"
              "[ \"$3\" = /Q ] || exit 0\n"
              "[ -e '" + temp_.File("fail") + "' ] && exit 1\n"
              "head -c 300 /dev/zero > \"$last\"\n"
              "while [ ! -e '" + temp_.File("go") + "' ]; do sleep 0.05; done\n");
  const std::string crd = Project() + "/Demo.crd";
  const std::string create = "/IDE /TDTQ71F000 /Q " + crd + "\n";
  StartIde({Project() + "/Demo.zpx"});
  ASSERT_TRUE(QueryBecomes("tree", [](const std::string& t) { return t.find("Configuration Files") != std::string::npos; }))
      << Query("tree") << Query("messages");

  // The editor ends without a file: the IDE says so and the project stays.
  temp_.Write("fail", "");
  ASSERT_EQ(Order("select "), 0);  // the character-ROM item, which has no name yet
  Command(40110);                  // Edit
  EXPECT_TRUE(QueryBecomes("messages", [&](const std::string& m) {
    return m.find("! Fail to create file\n" + crd) != std::string::npos;
  })) << Query("messages") << ReadFile(log);
  EXPECT_EQ(Query("tree").find("Demo.crd"), std::string::npos);

  fs::remove(temp_.File("fail"));
  ASSERT_EQ(Order("select "), 0);
  Command(40110);
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return fs::exists(crd); }, kTimeoutMs)) << ReadFile(log);
  // The file is there, but the editor has not ended: the project waits.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Query("tree").find("Demo.crd"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  Shot("chipfile-01-editor-running");
  temp_.Write("go", "");
  ASSERT_TRUE(QueryBecomes("tree", [](const std::string& t) { return t.find("Demo.crd") != std::string::npos; }))
      << Query("tree") << Query("messages");
  // Then the editor opens on it.
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return ReadFile(log) == create + create + "/IDE /TDTQ71F000 " + crd + "\n"; }, kTimeoutMs))
      << ReadFile(log);
  Shot("chipfile-02-taken-in");
}

TEST_F(IdeSession, TheDialogsSpeakTheUsersLanguage) {
  StartIde({}, {"LC_ALL=ja_JP.UTF-8"});
  EXPECT_NE(Query("menu0").find("新規プロジェクトの作成(&N)"), std::string::npos) << Query("menu0");
  const struct {
    int command;
    const char* title;
    std::vector<std::string> labels;
  } dialogs[] = {
      {kNewProject, "新規プロジェクトの作成", {"プロジェクト名", "初期ソースファイル", "C のスケルトンを作成"}},
      {kDebuggerConfig, "デバッガの設定", {"エミュレーションモード", "起動済みのデバッガを確認しない"}},
      {kEditorConfig, "外部エディタの設定", {"参照...", "通常は外部エディタを使う"}},
  };
  int shot = 0;
  for (const auto& d : dialogs) {
    Command(d.command);
    ASSERT_TRUE(DialogOpen(d.title)) << d.title << ": " << Query("dialog");
    const std::string labels = Query("labels");
    for (const std::string& l : d.labels) EXPECT_NE(labels.find(l + "\n"), std::string::npos) << l << "\n" << labels;
    Shot("japanese-0" + std::to_string(++shot));
    ASSERT_EQ(Order("press 5101"), 0);  // Cancel
    ASSERT_TRUE(QueryBecomes("dialog", [](const std::string& t) { return t.empty(); }));
  }
}

}  // namespace
