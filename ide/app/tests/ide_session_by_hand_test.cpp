// The IDE's main session on the delivered IdeQnts, as a user works with it,
// every step a key or a click: a new project for the sample chip, a second
// source added through Add Existing File, builds with and without an error,
// the error line found on the screen and double-clicked, the fix typed in
// the editor and saved, the debugger on the simulator started through the
// launcher and its start-up word in the search box, a search, the
// properties dialogs looked at and left, and a restart that brings the
// project and the frame back. What it checks comes from the screen, the
// clipboard after the user's own copy keys, and the files.
#include "ide/app/tests/ide_by_hand.h"
#include "platform/ini.h"

namespace {

using namespace ide_by_hand;

const char kCountSource[] =
    "#include \"Count.inc\"\n"
    "        .text\n"
    "        .global add_step\n"
    "add_step:\n"
    "        add     r3, #STEP\n"
    "        ret\n";

// Where the project tree's second source is in the IDE's first frame.
constexpr int kSecondSourceX = 110, kSecondSourceY = 155;

TEST_F(IdeSession, NewProjectBuildErrorEditorSearchAndRestart) {
  ASSERT_NO_FATAL_FAILURE(StartIde());
  Shot("01-empty");

  // New project for the sample chip, through the project dialog: OK only
  // once the name and the chip are there.
  ASSERT_TRUE(Keys(Shown("IDE for Qentra"), {"alt+f", "n"}));
  const std::string dialog = Shown("^Create New Project$");
  ASSERT_FALSE(dialog.empty());
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return DialogOk(dialog) == false; }, kTimeoutMs))
      << "OK before a name and a chip";
  ASSERT_NO_FATAL_FAILURE(NewProjectDialogByHand("Demo", "02-new-project-dialog"));
  const std::string project = Project("Demo");
  EXPECT_TRUE(fs::exists(project + "/Demo.zpx"));
  EXPECT_TRUE(fs::exists(project + "/Demo.S"));
  std::string frame = Frame("Demo");

  // A second assembler source with an include, added through Project > Add
  // Existing File.
  temp_.Write("projects/Demo/Count.inc", "#define STEP 2\n");
  temp_.Write("projects/Demo/Count.S", kCountSource);
  ASSERT_NO_FATAL_FAILURE(AddExistingFileByHand(frame, project + "/Count.S"));

  std::string out = BuildByKey(frame, project);
  EXPECT_NE(out.find("Build complete without error"), std::string::npos) << out;
  EXPECT_NE(out.find("Count.S -o Debug/Count.o"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(project + "/Debug/Demo.elf"));
  Shot("03-built");

  // An error: its line is coloured blue and a double click on it opens the
  // editor there.
  temp_.Write("projects/Demo/Count.S", std::string(kCountSource) + "        bogus   r1, r2\n");
  out = BuildByKey(frame, project);
  EXPECT_NE(out.find("Build complete with error"), std::string::npos) << out;
  EXPECT_NE(out.find("Count.S:7:"), std::string::npos) << out;
  std::vector<ShownRow> blue;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !(blue = RowsIn(frame, kBlue)).empty(); }, kTimeoutMs));
  Shot("04-error");
  ASSERT_TRUE(DoubleClick(blue.front()));
  const std::string editor = Shown("^Count\\.S - Scrivo$");
  ASSERT_FALSE(editor.empty());
  EXPECT_EQ(CopiedLine(editor), "bogus   r1, r2");
  Shot("05-editor-at-error");

  // Fixed in the editor (the line's text selected and deleted) and saved
  // by its key: the build is clean again.
  ASSERT_TRUE(Keys(editor, {"End", "shift+Home", "Delete", "ctrl+s"}));
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return ReadFile(project + "/Count.S").find("bogus") == std::string::npos; }, kTimeoutMs));
  EXPECT_EQ(ReadFile(project + "/Count.S").rfind(kCountSource, 0), 0u) << ReadFile(project + "/Count.S");
  out = BuildByKey(frame, project);
  EXPECT_NE(out.find("Build complete without error"), std::string::npos) << out;
  Shot("06-fixed");

  // The editor goes by its window's close key; the rest of the session is
  // the IDE's.
  ASSERT_TRUE(Keys(editor, {"alt+F4"}));
  ASSERT_TRUE(Gone(" - Scrivo$"));

  // The debugger on the simulator, through the debugger dialog and the
  // launcher; its start-up batch hands a word to the IDE's search box.
  ASSERT_NO_FATAL_FAILURE(ChooseTheSimulatorByHand(frame, "07-debugger-configuration"));
  EXPECT_EQ(platform::IniGetString(Ini(), "DIVAR_IDE", "USE_EMULATION", ""), "YES");
  {
    std::ofstream batch(project + "/Demo.cmd", std::ios::app);
    batch << "FINDTEXT add_step\n";
  }
  const std::string debugger = ExecuteDebuggerByHand(frame, "08-launcher");
  ASSERT_FALSE(debugger.empty());
  EXPECT_EQ(platform::IniGetString(Ini(), "DIVAR_ZEM71", "INITIAL_BATCH", ""), project + "/Demo.cmd");
  std::optional<testing_gui::ScreenRect> r = display_->FrameRect(frame);
  ASSERT_TRUE(r);
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    display_->Xdotool({"windowactivate", "--sync", frame});
    display_->Click(r->x + kSearchBoxX, r->y + kSearchBoxY);
    return CopiedLine(frame) == "add_step";
  }, kTimeoutMs)) << CopiedLine(frame);
  Shot("09-findtext");

  // Search in the project's files for the word the debugger handed over,
  // by the Search button; the results, chosen from the first row to the
  // last, copied.
  ASSERT_TRUE(display_->Click(r->x + kSearchButtonX, r->y + kSearchButtonY));
  std::string results;
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    display_->SetClipboard(kEmptied);
    display_->Click(r->x + kFirstResultX, r->y + kFirstResultY);
    display_->Xdotool({"key", "shift+End", "ctrl+c"});
    return testing_gui::WaitUntil([&] { return (results = display_->Clipboard()).find("Complete") != std::string::npos; },
                                  3000);
  }, kTimeoutMs)) << results;
  EXPECT_NE(results.find("Count.S(3):        .global add_step\n"), std::string::npos) << results;
  EXPECT_EQ(results.find("Complete"), results.rfind("Complete")) << results;
  Shot("10-search");
  ASSERT_NO_FATAL_FAILURE(ExitDebuggerByHand(debugger));

  // The project's and a file's properties and the editor settings, looked
  // at and left as they were by Escape. The Project menu's F is also Change
  // Link Order Forward's: the first press picks Properties of File and
  // Return takes it.
  ASSERT_TRUE(display_->Xdotool({"windowactivate", "--sync", frame}));
  ASSERT_TRUE(display_->Click(r->x + kSecondSourceX, r->y + kSecondSourceY));
  const struct {
    std::vector<std::string> keys;
    const char* title;
    const char* shot;
  } dialogs[] = {{{"alt+f", "p"}, "^Properties of Project$", "11-project-properties"},
                 {{"alt+p", "f", "Return"}, "^Source File Properties$", "12-file-properties"},
                 {{"alt+o", "e"}, "^External Editor Configuration$", "13-editor-configuration"}};
  const std::string project_file = ReadFile(project + "/Demo.zpx");
  for (const auto& d : dialogs) {
    ASSERT_TRUE(Keys(frame, d.keys));
    const std::string shown = Shown(d.title);
    ASSERT_FALSE(shown.empty()) << d.title;
    Shot(d.shot);
    ASSERT_TRUE(Keys(shown, {"Escape"}));
    ASSERT_TRUE(Gone(d.title)) << d.title;
  }
  ASSERT_TRUE(Keys(frame, {"ctrl+s"}));
  EXPECT_FALSE(Frame("Demo").empty());
  EXPECT_EQ(ReadFile(project + "/Demo.zpx"), project_file);

  // Closed from the File menu and started again with the project: the
  // project and the frame's place come back.
  const std::optional<testing_gui::ScreenRect> before = display_->FrameRect(frame);
  ASSERT_TRUE(Keys(frame, {"alt+f", "x"}));
  ASSERT_TRUE(ide_->Wait(kTimeoutMs).has_value());
  ASSERT_NO_FATAL_FAILURE(StartIdeWith({project + "/Demo.zpx"}, "ide-again.log"));
  frame = Frame("Demo");
  ASSERT_FALSE(frame.empty());
  std::optional<testing_gui::ScreenRect> after;
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return (after = display_->FrameRect(frame)) == before; }, kTimeoutMs));
  EXPECT_EQ(ReadFile(project + "/Demo.zpx"), project_file);
  Shot("14-reopened");
}

// Without a project a search has no files: the window is emptied (the
// prompt goes) and nothing comes, not even the completion line.
TEST_F(IdeSession, ASearchWithoutAProjectEmptiesTheResults) {
  ASSERT_NO_FATAL_FAILURE(StartIde());
  const std::string frame = Shown("IDE for Qentra");
  std::optional<testing_gui::ScreenRect> r;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return (r = display_->FrameRect(frame)).has_value(); }, kTimeoutMs));
  // What the results window below the search box draws on its white: its
  // rows' text, or a chosen row's colour.
  const auto results_text = [&] {
    testing_gui::Image screen;
    if (!display_->Grab(screen)) return -1;
    int drawn = 0;
    for (int y = r->y + kFirstResultY - 10; y < r->y + kFirstResultY + 100; ++y)
      for (int x = r->x + kSearchButtonX - 40; x < r->x + r->width - 60; ++x)
        drawn += screen.Near(x, y, {255, 255, 255}, 60) ? 0 : 1;
    return drawn;
  };
  // The prompt, as the user copies it from the window.
  std::string prompt;
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    display_->SetClipboard(kEmptied);
    ClickIn(frame, kFirstResultX, kFirstResultY);
    display_->Xdotool({"key", "shift+End", "ctrl+c"});
    return testing_gui::WaitUntil([&] { return (prompt = display_->Clipboard()).find("Enter the text") == 0; }, 3000);
  }, kTimeoutMs)) << prompt;
  EXPECT_GT(results_text(), 50);
  ASSERT_TRUE(ClickIn(frame, kSearchBoxX, kSearchBoxY));
  ASSERT_TRUE(Type("add_step"));
  ASSERT_TRUE(ClickIn(frame, kSearchButtonX, kSearchButtonY));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return results_text() == 0; }, kTimeoutMs)) << results_text();
  Shot("search-without-a-project");
  // A search box's history still takes the text.
  ASSERT_TRUE(ClickIn(frame, kSearchBoxX, kSearchBoxY));
  EXPECT_EQ(CopiedLine(frame), "add_step");
}

}  // namespace
