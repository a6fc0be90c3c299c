// KD, WINdow, the clipboard words and the display switches as a user types
// them, with a frame and without one.
#include "debugger/session/frame/frame_words.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "debugger/command/console.h"
#include "debugger/session/frame/tests/frame_fixture.h"
#include "debugger/core/settings/ini_info.h"
#include "debugger/core/settings/profile.h"
#include "platform/desktop.h"
#include "platform/file.h"

namespace frame_test {
namespace {

// A plain substring search: pass the full code, since 2105 would also match "Code:21051".
bool Reported(const std::string& console, int code) {
  return console.find("Code:" + std::to_string(code)) != std::string::npos;
}

// A line nobody took: the executor reported it, whatever the code.
bool Refused(const std::string& console) {
  return console.find("<< ERROR >>") != std::string::npos;
}

// Each test gets its own rig; a failed start in SetUp keeps the test body from running.
class FrameWordsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.Start()); }
  FrameRig rig;
};

TEST_F(FrameWordsTest, WindowFormsReachTheWindowLayer) {
  struct Case {
    const char* line;
    const char* call;  // the MDI client's record, "" for none
    bool taken;
  };
  // The word WINDOW may be shortened, as WIN and WINDO show, but CASC is refused for CASCADE. A
  // missing or surplus argument is refused too.
  const Case cases[] = {
      {"WINDOW", "window list", true},     {"WIN NEXT", "next", true},
      {"WINDO CASCADE", "cascade", true},  {"WINDOW TILE", "tile", true},
      {"WINDOW ARRANGE", "arrange", true}, {"WINDOW NEXT 1", "", false},
      {"WINDOW CASC", "", false},          {"WINDOW AUTOPOPUP", "", false},
      {"WINDOW CLOSE", "", false},  // no window open
  };
  for (const Case& c : cases) {
    // Without this, a refused line would still show the call of the case before it.
    rig.mdi.calls.clear();
    const std::string out = rig.Run(c.line);
    EXPECT_EQ(Refused(out), !c.taken) << c.line << "\n" << out;
    EXPECT_EQ(rig.mdi.calls.empty() ? "" : rig.mdi.calls.back(), std::string(c.call)) << c.line;
  }
  rig.Run("WINDOW XGASIZE");
  // The edges are left, top, right, bottom; with the origin at 0, 0 the last two equal the width
  // and height.
  EXPECT_EQ(rig.frame_host.placement.normal, (FrameRect{0, 0, 1024, 730}));
  rig.Run("WINDOW VGASIZE");
  EXPECT_EQ(rig.frame_host.placement.normal, (FrameRect{0, 0, 640, 480}));
  // DISABLE comes first so that the toggle has a known 0 to turn into 1.
  rig.Run("WINDOW AUTOPOPUP DISABLE");
  EXPECT_EQ(rig.d.app->m_bAutoPopup, 0);
  rig.Run("WINDOW AUTOPOPUP TOGGLE");
  EXPECT_EQ(rig.d.app->m_bAutoPopup, 1);
}

TEST_F(FrameWordsTest, WindowNamesOpenRaiseAndClose) {
  rig.Run("WIN CODE");  // none open: opens one
  rig.Run("WINDOW NEW CODE");
  rig.Run("WINDOW NEW REGISTER");
  EXPECT_TRUE(Refused(rig.Run("WINDOW NEW REGISTER")));  // a single window is open
  // Titles are numbered in the idle pass, so it must run before they are compared. A window kind
  // that opens only once carries no number.
  rig.Idle();
  EXPECT_EQ(rig.mdi.Titles(), (std::vector<std::string>{"REGISTER", "CODE:2", "CODE:1"}));
  // Index 2 is the bottom child, CODE:1, the first one opened. Minimising it makes the raise go
  // through the restoring form.
  rig.mdi.children[2]->minimised = true;
  rig.Run("WIN CODE:1");
  EXPECT_EQ(rig.mdi.calls.back(), "raise restored CODE:1");
  const std::string out = rig.Run("WIN NOWINDOW");
  EXPECT_TRUE(Reported(out, 21051)) << out;
  EXPECT_NE(out.find("NOWINDOW"), std::string::npos) << out;

  // The order is now CODE:1, REGISTER, CODE:2, and PREVIOUS brings the bottom one up. The bare
  // CLOSE further down then takes CODE:2, the topmost, and leaves CODE:1.
  rig.Run("WINDOW PREVIOUS");
  EXPECT_EQ(rig.mdi.Titles().front(), "CODE:2");
  rig.Run("WINDOW CLOSE REGISTER");
  rig.Run("WINDOW CLOSE");
  rig.Idle();
  EXPECT_EQ(rig.mdi.Titles(), (std::vector<std::string>{"CODE:1"}));
  rig.Run("WINDOW CLOSE ALL");
  EXPECT_TRUE(rig.mdi.children.empty());
  // The application keeps its own list of views, which must empty along with the frames.
  EXPECT_TRUE(rig.d.app->m_views.empty());
}

TEST_F(FrameWordsTest, WindowStyleFilesKeepTheFrameAndTheAutoPopupSwitch) {
  rig.Run("WIN CODE");
  rig.Run("WIN TRACE");
  rig.Idle();
  const std::string file = rig.d.folder.File("style.zws");
  EXPECT_EQ(rig.Run("WINDOW SAVE " + file).find("Code:"), std::string::npos);
  CProfile saved;
  ASSERT_TRUE(saved.Open(file, true, false));
  // A negative result is taken to mean that the key is absent: a style file holds neither the
  // frame's placement nor the switch.
  EXPECT_LT(saved.GetProfile(kKeyFramePlacement, nullptr, 44), 0);
  EXPECT_LT(saved.GetProfile(kKeyAutoPopup, nullptr, 4), 0);

  // The state is made to differ from the saved one: other windows, and the switch at 0 where it
  // was 1 on saving. The restore must bring back the windows and leave the switch alone.
  rig.Run("WINDOW CLOSE ALL");
  rig.Run("WIN REGISTER");
  rig.d.app->m_bAutoPopup = 0;
  const WindowPlacement frameBefore = rig.frame_host.placement;
  rig.Run("WINDOW RES " + file);
  rig.Idle();
  // REGISTER is gone and the saved Z order is back, with TRACE, opened last, on top.
  EXPECT_EQ(rig.mdi.Titles(), (std::vector<std::string>{"TRACE:1", "CODE:1"}));
  EXPECT_EQ(rig.frame_host.placement, frameBefore);
  EXPECT_EQ(rig.d.app->m_bAutoPopup, 0);

  const std::string missing = rig.Run("WINDOW RESTORE " + rig.d.folder.File("none.zws"));
  EXPECT_TRUE(Reported(missing, 21053)) << missing;
  rig.d.folder.Write("junk.zws", "not a profile");
  EXPECT_TRUE(Reported(rig.Run("WINDOW RESTORE " + rig.d.folder.File("junk.zws")), 21053));
  // The folders in this path do not exist, so the file cannot be created; saving has a code of its
  // own, 21054.
  const std::string unwritable = rig.Run("WINDOW SAVE " + rig.d.folder.File("no/such/dir/a.zws"));
  EXPECT_TRUE(Reported(unwritable, 21054)) << unwritable;
}

TEST_F(FrameWordsTest, StatusFilesCarryTheWindowsAndTheirState) {
  rig.Run("WIN RAM");
  rig.Run("WIN CODE");
  rig.Idle();
  // The cast holds because the fake MDI client creates only FrameView objects. The pointer dangles
  // once WINDOW CLOSE ALL has run, so it is read before that.
  auto* code = static_cast<FrameView*>(rig.d.app->m_views.front());
  const std::string file = rig.d.folder.File("session.zds");
  const std::string saved = rig.Run("SAVE " + file);
  EXPECT_FALSE(Refused(saved)) << saved;
  EXPECT_EQ(code->calls.back(), "save CODE:1");
  rig.Run("WINDOW CLOSE ALL");
  rig.Run("WIN REGISTER");
  const std::string reloaded = rig.Run("RELOAD " + file);
  EXPECT_FALSE(Refused(reloaded)) << reloaded;
  rig.Idle();
  EXPECT_EQ(rig.mdi.Titles(), (std::vector<std::string>{"CODE:1", "RAM:1"}));
  auto* again = static_cast<FrameView*>(rig.d.app->m_views.front());
  // The reload made a new view, so its record holds the load alone, matched by the title used on
  // saving.
  EXPECT_EQ(again->calls, (std::vector<std::string>{"load CODE:1"}));
}

TEST_F(FrameWordsTest, ClipboardWordsGoToTheTopmostView) {
  EXPECT_TRUE(Refused(rig.Run("COPY")));  // no view open
  rig.Run("WIN CODE");
  rig.Run("WIN RAM");
  rig.Run("CUT");
  rig.Run("COPY");
  rig.Run("PASTE");
  EXPECT_TRUE(Refused(rig.Run("COPY ALL")));
  auto* top = static_cast<FrameView*>(rig.d.app->m_views.front());
  EXPECT_EQ(top->Name(), "RAM");
  // Compares only the last three calls, so earlier ones do not matter. It also shows that the
  // refused COPY ALL reached no view, as that would have added a fourth.
  EXPECT_EQ(std::vector<std::string>(top->calls.end() - 3, top->calls.end()),
            (std::vector<std::string>{"cut", "copy", "paste"}));
}

TEST_F(FrameWordsTest, FontSizesAndSwitches) {
  // Just outside the limits; 8 and 36, accepted below, are the ends of the range.
  for (const char* line : {"FONT 7", "FONT 37"}) {
    const std::string out = rig.Run(line);
    EXPECT_TRUE(Reported(out, 21051)) << line << out;
  }
  EXPECT_TRUE(Refused(rig.Run("FONT BIG")));
  EXPECT_FALSE(Reported(rig.Run("FONT 36"), 21051));
  // Text after the number is ignored. This is the last size accepted, hence the 8 looked for in
  // the file.
  EXPECT_FALSE(Reported(rig.Run("FONT 8 and more"), 21051));
  // The size is written for the next start; the one in force stays.
  const char* ini = std::getenv("QTMZ71_INI_PATH");
  ASSERT_NE(ini, nullptr);
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(ini, text));
  EXPECT_NE(text.find("FONT_SIZE=8"), std::string::npos) << text;
  EXPECT_EQ(rig.d.app->m_pIniInfo->m_nFontSize, 0);

  rig.Run("ERROR BOTH");
  EXPECT_EQ(TheConsole().m_nErrorMode, kErrorModeBoth);
  rig.Run("ERROR USER");
  EXPECT_EQ(TheConsole().m_nErrorMode, kErrorModeUser);
  rig.Run("MENUUI OFF");
  EXPECT_EQ(rig.d.app->m_bMenuState, 0);
  // Unlike TOOL and STATUS, MENUUI has no ONOFF form.
  EXPECT_TRUE(Refused(rig.Run("MENUUI ONOFF")));
  rig.Run("MENUUI ON");
  EXPECT_EQ(rig.d.app->m_bMenuState, 1);
}

TEST_F(FrameWordsTest, ToolAndStatusBars) {
  // Points into the fake host, so each check reads the current state of the bars.
  bool* bars = rig.frame_host.bars;
  bars[0] = false;
  bars[1] = true;
  bars[2] = false;
  // TOOL without a number flips each of the three bars from its own state: off, on, off becomes
  // on, off, on. TOOL2 and TOOL3 address bars[1] and bars[2].
  rig.Run("TOOL ONOFF");
  EXPECT_TRUE(bars[0]);
  EXPECT_FALSE(bars[1]);
  EXPECT_TRUE(bars[2]);
  rig.Run("TOOL2 ON");
  rig.Run("TOOL3 OFF");
  EXPECT_TRUE(bars[1]);
  EXPECT_FALSE(bars[2]);
  EXPECT_TRUE(Refused(rig.Run("TOOL1 SHOW")));

  // The status bar is switched by its framework command, only when needed.
  rig.Run("STATUS ON");
  // The bar starts visible, so ON has nothing to post. The fake only records posted commands and
  // never hides the bar, so OFF and ONOFF both find it visible and each post once.
  EXPECT_TRUE(rig.frame_host.posted.empty());
  rig.Run("STATUS OFF");
  rig.Run("STATUS ONOFF");
  EXPECT_EQ(rig.frame_host.posted, (std::vector<int>{0xE801, 0xE801}));
}

TEST_F(FrameWordsTest, FindTextWithoutAnIdeOnlyBeeps) {
  // A handle left in the environment would make the word look for an IDE window.
  unsetenv("IdeQntWindowHandle");
  const int beeps = rig.d.host.ui.beeps;
  rig.Run("FINDTEXT main loop");
  EXPECT_EQ(rig.d.host.ui.beeps, beeps + 1);
  EXPECT_FALSE(rig.clipboard.text.has_value());
}

TEST(FrameWordsIde, FindTextPutsTheJoinedWordsOnTheClipboardAndTellsTheIde) {
  testing_support::TempFolder runtime;
  platform::Desktop desktop(runtime.Path());
  platform::PollLoop loop;
  std::vector<platform::WindowMessage> got;
  auto ide = desktop.CreateEndpoint("KiwanVavZemIdeClass", "IDE", loop,
                                    [&](const platform::WindowMessage& m) {
                                      got.push_back(m);
                                      return 0;
                                    });
  ASSERT_NE(ide, nullptr);
  setenv("IdeQntWindowHandle", platform::FormatWindowHandle(ide->Handle()).c_str(), 1);
  FrameRig rig;
  // Must precede Start, which hands this pointer to the frame logic.
  rig.desktop = &desktop;
  ASSERT_TRUE(rig.Start());
  rig.Run("FINDTEXT   count_step    loop");
  // Runs of blanks between the words shrink to one, and those before the first word are dropped.
  EXPECT_EQ(rig.clipboard.text, "count_step loop");
  EXPECT_EQ(rig.frame_host.raised, (std::vector<platform::WindowHandle>{ide->Handle()}));
  ASSERT_TRUE(loop.RunUntil([&] { return !got.empty(); }, 10000));
  EXPECT_EQ(got[0].message, platform::kWmCommand);
  EXPECT_EQ(got[0].wparam, 49001u);

  // Alone it leaves the clipboard and still hands over.
  rig.clipboard.text = "kept";
  rig.Run("FINDTEXT");
  // The first message is still in `got`, so the second hand-over brings the count to 2.
  ASSERT_TRUE(loop.RunUntil([&] { return got.size() == 2; }, 10000));
  EXPECT_EQ(rig.clipboard.text, "kept");
  // The endpoint ends with this test, so its handle must not stay behind for later ones.
  unsetenv("IdeQntWindowHandle");
}

// The console front end has no windows or bars: their words change nothing
// but are taken, the others work.
TEST(FrameWordsConsole, WordsWorkWithoutWindows) {
  FrameRig rig(false);
  ASSERT_TRUE(rig.Start());
  rig.Idle();  // past the start-up script: profiles are written from here on
  for (const char* line : {"TOOL ON", "STATUS ONOFF", "WINDOW CASCADE", "WINDOW", "KD ON",
                           "KD F1 GO G", "ERROR BOTH", "MENUUI OFF", "WINDOW AUTOPOPUP DISABLE"}) {
    const std::string out = rig.Run(line);
    EXPECT_EQ(out.find("Code:"), std::string::npos) << line << "\n" << out;
  }
  // Entry 0 is plain F1: state 0 * 10 + 1 - 1. GO is not part of the command.
  EXPECT_EQ(rig.guide->Table().commands[0], "G");
  EXPECT_EQ(rig.d.app->m_bAutoPopup, 0);
  // ERROR BOTH in the loop changed the mode; it is set back before the checks that look for
  // printed errors.
  TheConsole().m_nErrorMode = kErrorModeUser;
  EXPECT_TRUE(Reported(rig.Run("WINDOW CODE"), 21051));
  EXPECT_TRUE(Refused(rig.Run("CUT")));
  const std::string file = rig.d.folder.File("none.zws");
  // With no windows open the save still succeeds, and the restore accepts the file it wrote.
  const std::string saved = rig.Run("WINDOW SAVE " + file);
  EXPECT_EQ(saved.find("Code:"), std::string::npos) << saved;
  const std::string restored = rig.Run("WINDOW REST " + file);
  EXPECT_FALSE(Reported(restored, 21053)) << restored;
}

}  // namespace
}  // namespace frame_test
