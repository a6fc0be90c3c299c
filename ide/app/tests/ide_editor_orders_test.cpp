// The IDE's orders to the editor it started, on the delivered IdeQnts and
// Scrivo, every step a key or a click: a build first saves the change typed
// in the editor and left unsaved (the editor asks nothing), and the IDE's
// exit closes the editor, which asks before a change is dropped. What it
// checks comes from the screen, the clipboard after the user's own copy
// keys, the build log and the files.
#include "ide/app/tests/ide_by_hand.h"

namespace {

using namespace ide_by_hand;

class EditorOrders : public IdeHands {};

TEST_F(EditorOrders, ABuildSavesTheEditorsChangeAndTheExitAsksBeforeDroppingOne) {
  ASSERT_NO_FATAL_FAILURE(StartIde());
  ASSERT_NO_FATAL_FAILURE(NewProjectByHand(Shown("IDE for Qentra"), "Demo"));
  const std::string project = Project("Demo");
  const std::string source = project + "/Demo.S";
  const std::string frame = Frame("Demo");
  ASSERT_FALSE(frame.empty());

  // An error in the source, written by another program; its line,
  // double-clicked in the build's output, opens the editor there.
  const std::string skeleton = ReadFile(source);
  ASSERT_FALSE(skeleton.empty());
  temp_.Write("projects/Demo/Demo.S", skeleton + "        bogus   r1, r2\n");
  std::string out = BuildByKey(frame, project);
  EXPECT_NE(out.find("Build complete with error"), std::string::npos) << out;
  std::vector<ShownRow> blue;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !(blue = RowsIn(frame, kBlue)).empty(); }, kTimeoutMs));
  ASSERT_TRUE(DoubleClick(blue.front()));
  const std::string editor = Shown("^Demo\\.S - Scrivo$");
  ASSERT_FALSE(editor.empty());
  EXPECT_EQ(CopiedLine(editor), "bogus   r1, r2");

  // The line deleted in the editor and not saved: Build saves it first,
  // without a question, and builds the text the editor shows.
  ASSERT_TRUE(Keys(editor, {"End", "shift+Home", "Delete"}));
  out = BuildByKey(frame, project);
  EXPECT_NE(out.find("Build complete without error"), std::string::npos) << out;
  EXPECT_EQ(ReadFile(source).find("bogus"), std::string::npos) << ReadFile(source);
  EXPECT_EQ(ReadFile(source).rfind(skeleton, 0), 0u) << ReadFile(source);
  EXPECT_TRUE(display_->ShownWindowsNamed("^Scrivo$").empty()) << "the editor asked";
  Shot("01-saved-by-the-build");

  // A new change, then File > Exit: the IDE closes the editor, which asks
  // first; Yes saves it, and both programs end.
  ASSERT_TRUE(Keys(editor, {"ctrl+Home"}));
  ASSERT_TRUE(Type("; kept"));
  ASSERT_TRUE(Keys(frame, {"alt+f", "x"}));
  const std::string box = Shown("^Scrivo$");
  ASSERT_FALSE(box.empty()) << "the editor did not ask";
  EXPECT_EQ(BoxText(box), "Save changes to Demo.S?");
  Shot("02-asked-at-exit");
  ASSERT_NO_FATAL_FAILURE(Answer(box, "yes"));
  EXPECT_TRUE(Gone("^Demo\\.S - Scrivo$"));
  EXPECT_EQ(ReadFile(source).rfind("; kept", 0), 0u) << ReadFile(source);
  EXPECT_TRUE(ide_->Wait(kTimeoutMs).has_value()) << "the IDE did not end";
}

}  // namespace
