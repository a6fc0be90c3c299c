// The tool folder's sample project on the delivered programs, as a user
// works with it: opened in IdeQnts, built by its key, the simulator chosen
// and QorQnt started from the Debug menu; commands typed into the
// debugger's USER window; the panel emulator started from the IDE showing
// the display bytes as digits; a C variable of the sample in the C-watch
// window. What is checked comes from the screen (pixels, window titles),
// the texts the user copies, and the files.
#include "ide/app/tests/ide_by_hand.h"
#include "platform/ini.h"

namespace {

using namespace ide_by_hand;

// The C-watch window tiled above USER in the debugger's first frame, from
// the frame's top left corner: its third root row, a point on its name and
// where its value column begins.
constexpr int kWatchRowY = 166, kWatchNameX = 60, kValueLeft = 160;

// The sample project opens in the IDE, builds as it is delivered, and the
// debugger starts on it on the simulator, with the project's batch file,
// without an error box.
TEST_F(IdeSession, TheSampleProjectOpensBuildsAndDebugs) {
  std::string frame;
  const std::string debugger = SampleInTheDebugger(frame);
  ASSERT_FALSE(debugger.empty());
  EXPECT_EQ(platform::IniGetString(Ini(), "DIVAR_ZEM71", "INITIAL_BATCH", ""),
            tool_ + "/Project/Sample/Sample.cmd");
  Shot("sample-debugger");
  // An error box may come a moment after the start-up: the debugger has
  // run a later command, typed by the user, when none has come.
  const int line = UserWindowByHand(debugger);
  ASSERT_GT(line, 0);
  ASSERT_NO_FATAL_FAILURE(TypeInUser(debugger, line, "? 5A5A07"));
  const std::string shown = UserShows(debugger, line, "(5A5A07)h");
  EXPECT_NE(shown.find("(5A5A07)h"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("ERROR"), std::string::npos) << shown;
  EXPECT_TRUE(display_->ShownWindowsNamed("^ERROR$").empty());
  Shot("sample-debugged");
  ASSERT_NO_FATAL_FAILURE(ExitDebuggerByHand(debugger));
  ASSERT_TRUE(Keys(frame, {"alt+f", "x"}));
  EXPECT_TRUE(ide_->Wait(kTimeoutMs).has_value());
}

// The sample project's panel: Segmo, started from the IDE's Debug menu,
// opens the project's panel file and shows the display bytes the debugger
// holds as seven-segment digits, 0 to 7.
TEST_F(IdeSession, TheSamplePanelShowsTheDisplayBytesAsDigits) {
  std::string frame;
  const std::string debugger = SampleInTheDebugger(frame);
  ASSERT_FALSE(debugger.empty());
  const int line = UserWindowByHand(debugger);
  ASSERT_GT(line, 0);
  for (const char* typed : {"F 700 707 0", "E 700 3F 06 5B 4F 66 6D 7D 07", "? 5A5A"})
    ASSERT_NO_FATAL_FAILURE(TypeInUser(debugger, line, typed));
  ASSERT_NE(UserShows(debugger, line, "(5A5A)h").find("(5A5A)h"), std::string::npos);
  ASSERT_TRUE(Keys(frame, {"alt+d", "p"}));
  const std::string panel = Shown("ZEM Panel Emulator$");
  ASSERT_FALSE(panel.empty());
  // The lit segments of 0 to 7 (36 of them, 30 pixels each) and the unlit
  // rest of the 64 elements (the points are 9 pixels), in the panel's left
  // part (the key matrix, drawn in the same grey, is at its right).
  const testing_gui::Rgb lit{0xFF, 0xFF, 0x80}, unlit{0x40, 0x40, 0x40};
  int lit_pixels = 0, unlit_pixels = 0;
  EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) {
    const std::optional<testing_gui::ScreenRect> p = display_->FrameRect(panel);
    lit_pixels = unlit_pixels = 0;
    if (!p) return false;
    for (int y = std::max(p->y, 0); y < std::min(i.height, p->y + p->height); ++y) {
      for (int x = std::max(p->x, 0); x < std::min(i.width, p->x + 400); ++x) {
        lit_pixels += i.Near(x, y, lit, 2) ? 1 : 0;
        unlit_pixels += i.Near(x, y, unlit, 2) ? 1 : 0;
      }
    }
    return lit_pixels == 36 * 30 && unlit_pixels == 20 * 30 + 8 * 9;
  }, kTimeoutMs)) << lit_pixels << " " << unlit_pixels;
  Shot("sample-panel");
}

// A C variable of the sample in the C-watch window: put on the watch list,
// copied by name from the Edit keys, and its value column follows the
// variable's memory.
TEST_F(IdeSession, TheCWatchWindowShowsASampleVariable) {
  std::string frame;
  const std::string debugger = SampleInTheDebugger(frame);
  ASSERT_FALSE(debugger.empty());
  // View > User, View > C-Watch Point and Window > Tile: the two windows
  // one above the other, USER's command line at the frame's foot.
  ASSERT_GT(UserWindowByHand(debugger), 0);
  ASSERT_TRUE(Keys(debugger, {"alt+v", "h"}));
  ASSERT_TRUE(Keys(debugger, {"alt+w", "t"}));
  const int line = SettledCommandLineY(debugger);
  ASSERT_GT(line, 0);
  for (const char* typed : {"E .level 2A 00", "CWP ADD level", "? 5A5A"})
    ASSERT_NO_FATAL_FAILURE(TypeInUser(debugger, line, typed));
  ASSERT_NE(UserShows(debugger, line, "(5A5A)h").find("(5A5A)h"), std::string::npos);
  EXPECT_TRUE(display_->ShownWindowsNamed("^ERROR$").empty());
  const std::optional<testing_gui::ScreenRect> q = display_->FrameRect(debugger);
  ASSERT_TRUE(q);
  // The watch entry is the third root, below Static and Auto; its value
  // column begins at the split.
  const auto value_pixels = [&](const testing_gui::Image& i) {
    std::string pixels;
    for (int y = q->y + kWatchRowY - 8; y < q->y + kWatchRowY + 8; ++y)
      for (int x = q->x + kValueLeft; x < q->x + kValueLeft + 200; ++x)
        pixels += i.Near(x, y, {0, 0, 0}, 90) ? '#' : '.';
    return pixels;
  };
  testing_gui::Image tree;
  ASSERT_TRUE(display_->WaitFor(
      [&](const testing_gui::Image& i) { return value_pixels(i).find('#') != std::string::npos; }, kTimeoutMs,
      &tree));
  Shot("cwatch-level");
  const std::string shown = value_pixels(tree);
  // The entry's name, copied by Ctrl+Insert after a click on it.
  EXPECT_EQ(CopiedAfterClick(debugger, kWatchNameX, kWatchRowY, {"ctrl+Insert"}, "level"), "level");
  // Its memory changed from USER: the value drawn changes.
  ASSERT_NO_FATAL_FAILURE(TypeInUser(debugger, line, "E .level 2B 00"));
  EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return value_pixels(i) != shown; }, kTimeoutMs));
  Shot("cwatch-level-changed");
  EXPECT_TRUE(display_->ShownWindowsNamed("^ERROR$").empty());
}

}  // namespace
