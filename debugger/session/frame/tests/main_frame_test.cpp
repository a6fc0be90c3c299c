// The main frame's layout in a profile, the records of other programs and
// the close with its confirmation and closing sequence.
#include "debugger/session/frame/main_frame.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "debugger/command/notify_codes.h"
#include "debugger/command/run_state.h"
#include "debugger/command/string_table.h"
#include "debugger/session/frame/tests/frame_fixture.h"
#include "debugger/core/settings/profile.h"

namespace frame_test {
namespace {

// Drives the main frame on FrameRig, whose fake frame host and MDI client record what the frame
// does: saving and restoring the window layout, queueing commands that other programs send,
// polling the target on the timer and closing. The fixture starts one rig per test. Windows are
// opened through the window manager, and rig.Idle() lets deferred work such as titles and queued
// commands run before the results are read. Tests that need a state per case or two sessions in a
// row build their own rigs.
class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.Start()); }
  // The search result is dereferenced unchecked, so `kind` must name a registered template.
  // FindTemplateByName is used because it also finds a single-window kind that is already open.
  CDocBas* Open(const std::string& kind) {
    return rig.windows->OpenWindow(*rig.windows->FindTemplateByName(kind));
  }
  FrameRig rig;
};

TEST_F(MainFrameTest, LayoutRoundTripKeepsOrderNumbersAndPlacesButNoForms) {
  Open("REGISTER");
  Open("CODE");
  Open("CODE");
  Open("_HBP");  // a form: never saved
  // OpenWindow leaves the title empty and renumbering sets it later, so the searches for CODE:1
  // and CODE:2 below depend on this call.
  rig.Idle();
  // From the top the windows stood as _HBP, CODE:2, CODE:1, REGISTER. Raising CODE:1 makes the
  // saved order differ from both the opening order and its reverse, so entry 0 must be CODE number
  // 1 and entry 2 REGISTER.
  rig.mdi.BringChildToTop(rig.windows->FindOpenWindow("CODE:1")->frame, false);
  rig.d.app->RebuildViewList();
  FakeMdi::Child* code2 = rig.mdi.Find(rig.windows->FindOpenWindow("CODE:2")->frame);
  WindowPlacement moved = code2->placement;
  moved.normal = {5, 6, 405, 306};
  // Only CODE:2 gets a place of its own, which lets the check after the restore tell whether each
  // placement went back to the right window.
  code2->placement = moved;

  CProfile profile;
  profile.Open(rig.d.folder.File("layout.zpf"), true, false);
  rig.frame->SaveLayout(profile, true);
  int32_t count = 0;
  ASSERT_GE(profile.GetProfile(kKeyWindowCount, &count, 4), 0);
  // Four windows are open and the form is left out, which also means the stored entries are
  // numbered 0 to 2 without a gap.
  EXPECT_EQ(count, 3);
  char name[101] = {};
  ASSERT_GE(profile.GetProfile("ChildWindowName0", name, -100), 0);
  EXPECT_STREQ(name, "CODE");
  int32_t number = 0;
  profile.GetProfile("ChildWindowNum0", &number, 4);
  EXPECT_EQ(number, 1);
  profile.GetProfile("ChildWindowName2", name, -100);
  EXPECT_STREQ(name, "REGISTER");

  // Moves the frame away from the place that was saved, so finding {10, 20, 810, 620} afterwards
  // proves that the restore put it back.
  rig.frame_host.placement.normal = {0, 0, 100, 100};
  // Cleared first, so the 1 expected at the end must have been set after this point.
  rig.d.app->m_bAutoPopup = 0;
  ASSERT_TRUE(rig.frame->RestoreLayout(profile, true));
  rig.Idle();
  // The four windows open before the restore, the _HBP form among them, are gone. Only the three
  // saved ones remain, in their saved order from the top.
  EXPECT_EQ(rig.mdi.Titles(), (std::vector<std::string>{"CODE:1", "CODE:2", "REGISTER"}));
  // Child 1 from the top is CODE:2, the window that was given its own rectangle.
  EXPECT_EQ(rig.mdi.children[1]->placement, moved);
  EXPECT_EQ(rig.frame_host.placement.normal, (FrameRect{10, 20, 810, 620}));
  EXPECT_EQ(rig.frame_host.placement.show, kShowNormal);
  // Hidden while the windows were made, shown with its own command after.
  ASSERT_GE(rig.frame_host.placements_set.size(), 2u);
  EXPECT_EQ(rig.frame_host.placements_set.front().show, kShowHide);
  EXPECT_EQ(rig.d.app->m_bAutoPopup, 1);
}

TEST_F(MainFrameTest, AFirstStartWithoutALayoutTouchesNothing) {
  Open("CODE");
  CProfile empty;
  // The refusal has to come before anything is closed or placed: the open CODE window survives and
  // the frame host receives no placement at all.
  EXPECT_FALSE(rig.frame->RestoreLayout(empty, true));
  EXPECT_EQ(rig.mdi.children.size(), 1u);
  EXPECT_TRUE(rig.frame_host.placements_set.empty());
}

TEST_F(MainFrameTest, GarbageLayoutEntriesRestoreASaneLayout) {
  CProfile profile;
  profile.Open(rig.d.folder.File("garbage.zpf"), true, false);
  auto set32 = [&](const std::string& key, int32_t v) { profile.SetProfile(key, &v, 4); };
  auto setName = [&](int i, const std::string& name) {
    // The added 1 stores the terminating zero along with the name.
    profile.SetProfile("ChildWindowName" + std::to_string(i), name.c_str(), name.size() + 1);
  };
  auto setPos = [&](int i, FrameRect r) {
    WindowPlacement p;
    p.normal = r;
    const auto b = p.Encode();
    profile.SetProfile("ChildWindowPos" + std::to_string(i), b.data(), b.size());
  };
  WindowPlacement frame;
  frame.show = 77;                        // no show command
  frame.normal = {500, 500, -300, -300};  // corners swapped
  const auto fb = frame.Encode();
  profile.SetProfile(kKeyFramePlacement, fb.data(), fb.size());
  // Only entries 0 to 6 exist behind this count, so the restore also has to cope with entries that
  // cannot be read.
  set32(kKeyWindowCount, 1000000);  // far more than can be open
  setName(0, "CODE");
  setPos(0, {10, 10, 310, 210});
  set32("ChildWindowNum0", -5);  // no window number
  setName(1, "NOSUCHKIND");
  setPos(1, {0, 0, 10, 10});
  setName(2, "_SBP");  // forms are never stored
  setPos(2, {0, 0, 10, 10});
  setName(3, std::string(300, 'R'));  // too long for a name
  setPos(3, {0, 0, 10, 10});
  setName(4, "REGISTER");
  profile.SetProfile("ChildWindowPos4", "short", 5);  // not a placement
  setName(5, "RAM");
  setPos(5, {0x7fffff00, 0, 0x7fffffff, 10});           // absurd rectangle
  // The explicit 6 counts C, O, the inner zero, D, E and the literal's own final zero. Read as
  // text this is "CO", which is no registered kind, so the entry must not open a CODE window.
  profile.SetProfile("ChildWindowName6", "CO\0DE", 6);  // cut at its zero
  setPos(6, {1, 1, 100, 100});

  ASSERT_TRUE(rig.frame->RestoreLayout(profile, true));
  rig.Idle();
  // A bad number or an absurd rectangle does not cost a window its place in the list: CODE and RAM
  // both open. The unknown kind, the form, the overlong name, the name cut to "CO" and REGISTER
  // with its undecodable placement are dropped.
  EXPECT_EQ(rig.mdi.Kinds(), (std::vector<std::string>{"CODE", "RAM"}));
  // The stored number -5 is not used; CODE gets 1 from the ordinary numbering.
  EXPECT_EQ(rig.mdi.Titles(), (std::vector<std::string>{"CODE:1", "RAM:1"}));
  EXPECT_EQ(rig.mdi.children[0]->placement.normal, (FrameRect{10, 10, 310, 210}));
  // The frame stays where it was and is shown.
  EXPECT_EQ(rig.frame_host.placement.normal, (FrameRect{10, 20, 810, 620}));
  EXPECT_EQ(rig.frame_host.placement.show, kShowNormal);
}

// The close's question by run state, planted software breakpoints and the
// quiet-exit flag.
TEST_F(MainFrameTest, CloseAsksByStateAndRunsTheClosingSequence) {
  // `answer` is what the fake box returns. `closes` is both the expected result of OnClose and
  // whether the closing sequence must have run.
  struct Case {
    bool quiet;
    int run_state;
    bool flash_breaks;
    bool answer;
    int text;  // 0: no box
    MessageBoxKind kind;
    bool closes;
  };
  // Text 21004 needs both a running target and breakpoints in flash; either one alone gives the
  // plain question 21003. With quiet exit the plain question is dropped, while 21004 still appears
  // as a box with OK only, and the close goes on even though `answer` is false. In the last row no
  // box appears, so its kind is not checked.
  const Case cases[] = {
      {false, kRunBreak, true, true, 21003, MessageBoxKind::kOkCancelQuestion, true},
      {false, kRunRun, false, true, 21003, MessageBoxKind::kOkCancelQuestion, true},
      {false, kRunRun, true, true, 21004, MessageBoxKind::kOkCancelQuestion, true},
      {false, kRunBreak, false, false, 21003, MessageBoxKind::kOkCancelQuestion, false},
      {true, kRunRun, true, false, 21004, MessageBoxKind::kOkExclamation, true},
      {true, kRunBreak, true, false, 0, MessageBoxKind::kOkExclamation, true},
  };
  for (const Case& c : cases) {
    // Each row gets a fresh rig, so boxes, calls and events recorded for one close cannot satisfy
    // the checks of the next.
    FrameRig r;
    ASSERT_TRUE(r.Start());
    r.d.host.target->state.run_state = c.run_state;
    r.d.host.target->breaks_in_flash = c.flash_breaks;
    r.frame_host.answer_ok = c.answer;
    r.frame->SetQuietExit(c.quiet);
    CDocBas* doc = r.windows->OpenWindow(*r.windows->FindTemplateByName("CODE"));
    SCOPED_TRACE(testing::Message() << "quiet " << c.quiet << " state " << c.run_state);
    EXPECT_EQ(r.frame->OnClose(), c.closes);
    if (c.text == 0) {
      EXPECT_TRUE(r.frame_host.boxes.empty());
    } else {
      ASSERT_EQ(r.frame_host.boxes.size(), 1u);
      EXPECT_EQ(r.frame_host.boxes[0].text, LoadStringText(c.text));
      EXPECT_EQ(r.frame_host.boxes[0].caption, "Confirmation");
      EXPECT_EQ(r.frame_host.boxes[0].kind, c.kind);
    }
    const auto& calls = r.d.host.target->calls;
    // The target is prepared only once the close is certain; a refused question must leave it
    // untouched.
    const bool prepared = std::find(calls.begin(), calls.end(), "PrepareClose") != calls.end();
    EXPECT_EQ(prepared, c.closes);
    // Destroying the frame has to be the last host call, since saving the bars still needs the
    // frame.
    const bool destroyed = !r.frame_host.calls.empty() && r.frame_host.calls.back() == "destroy";
    EXPECT_EQ(destroyed, c.closes);
    // The open CODE window must receive the closing notification, and must not receive it when the
    // user cancels.
    const bool told =
        std::find(r.mdi.events.begin(), r.mdi.events.end(),
                  headless::EventRecord{"CODE", ZN_FRAME_CLOSING, 0}) != r.mdi.events.end();
    EXPECT_EQ(told, c.closes);
    if (c.closes) {
      // Starts at -1, so a read that stores nothing cannot pass for the expected count of 1.
      int32_t count = -1;
      EXPECT_GE(r.d.app->m_pProfile->GetProfile(kKeyWindowCount, &count, 4), 0);
      EXPECT_EQ(count, 1);
      // No buffer is passed, as only the presence of the entry matters here.
      EXPECT_GE(r.d.app->m_pProfile->GetProfile(kKeyFramePlacement, nullptr, 44), 0);
      // 7106 is the size of the encoded key table, the same number that the PfKeyTable test
      // checks.
      EXPECT_GE(r.d.app->m_pProfile->GetProfile(kPfKeyProfileKey, nullptr, 7106), 0);
      EXPECT_NE(std::find(r.frame_host.calls.begin(), r.frame_host.calls.end(),
                          std::string("save bars ") + kBarStateSection),
                r.frame_host.calls.end());
    }
    (void)doc;
  }
}

// The end of the session asks nothing, not even about breakpoints left in
// flash while the target runs, and closes as any close does.
TEST_F(MainFrameTest, TheEndOfTheSessionClosesWithoutAsking) {
  FrameRig r;
  ASSERT_TRUE(r.Start());
  r.d.host.target->state.run_state = kRunRun;
  r.d.host.target->breaks_in_flash = true;
  // In this state OnClose would show box 21004, and this answer would keep the frame open.
  // Reaching "destroy" therefore shows that no answer was asked for.
  r.frame_host.answer_ok = false;
  r.windows->OpenWindow(*r.windows->FindTemplateByName("CODE"));
  r.frame->OnEndSession();
  EXPECT_TRUE(r.frame_host.boxes.empty());
  const auto& calls = r.d.host.target->calls;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "PrepareClose"), calls.end());
  ASSERT_FALSE(r.frame_host.calls.empty());
  EXPECT_EQ(r.frame_host.calls.back(), "destroy");
  int32_t count = -1;
  EXPECT_GE(r.d.app->m_pProfile->GetProfile(kKeyWindowCount, &count, 4), 0);
  EXPECT_EQ(count, 1);
  EXPECT_GE(r.d.app->m_pProfile->GetProfile(kPfKeyProfileKey, nullptr, 7106), 0);
}

// A session closed with its windows and keys comes back at the next start.
TEST(DebuggerFrame, TheNextStartRestoresTheLastSession) {
  // Declared outside the inner block, so the copied profile outlives the first rig.
  testing_support::TempFolder keep;
  const std::string saved = keep.File("last.zpf");
  {
    FrameRig first;
    ASSERT_TRUE(first.Start());
    EXPECT_FALSE(first.debugger_frame->OnMainFrameCreated(nullptr));  // no profile yet
    first.Idle();
    // REGISTER is opened before CODE, so CODE lies on top and must be first again after the
    // restart.
    first.Run("WIN REGISTER");
    first.Run("WIN CODE");
    first.Run("KD F2 STEP T");
    first.Idle();
    ASSERT_TRUE(first.frame->OnClose());
    // Has to come before the copy, which takes the file written here.
    first.d.app.reset();  // writes the default profile
    std::filesystem::copy_file(first.d.folder.File("QorQnt.ZPF"), saved);
  }
  headless::HeadlessDebugger::Options options;
  options.profile_file = saved;
  FrameRig next;
  ASSERT_TRUE(next.Start(options));
  // True this time, because the profile holds a layout; the first session got false from the same
  // call.
  EXPECT_TRUE(next.debugger_frame->OnMainFrameCreated(nullptr));
  next.Idle();
  EXPECT_EQ(next.mdi.Titles(), (std::vector<std::string>{"CODE:1", "REGISTER"}));
  // F2 is entry 1, as the table counts keys from 0.
  EXPECT_EQ(next.guide->Table().commands[1], "T");
  // The lower-case name shows that template names are matched without regard to case.
  EXPECT_TRUE(next.debugger_frame->HasWindowTemplate("trace"));
  // REGISTER allows a single window and the restored one is open, whereas CODE is numbered and can
  // always open another.
  EXPECT_FALSE(next.debugger_frame->CanOpenNewWindow("REGISTER"));
  EXPECT_TRUE(next.debugger_frame->CanOpenNewWindow("CODE"));
}

TEST_F(MainFrameTest, CommandTextsFromAnotherProgramQueueAndRunInArrivalOrder) {
  rig.Idle();
  EXPECT_TRUE(rig.frame->OnCopyData(kCopyDataCommand, "ECHO first"));
  // The length 16 covers "ECHO second" (11), the zero and "junk" (4). Without it the view would
  // end at the zero and the cut made by the frame would go untested.
  EXPECT_TRUE(rig.frame->OnCopyData(kCopyDataCommand, std::string_view("ECHO second\0junk", 16)));
  rig.Idle();
  // Held by reference, so the counts after the later Idle calls include the lines added by then.
  const auto& lines = rig.d.script->lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ECHO first"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ECHO second"), 1);
  const auto first = std::find(lines.begin(), lines.end(), "ECHO first");
  EXPECT_LT(first, std::find(lines.begin(), lines.end(), "ECHO second"));

  // Longer than a command line, or a subscription without a panel target.
  EXPECT_FALSE(rig.frame->OnCopyData(kCopyDataCommand, std::string(5000, 'A')));
  EXPECT_FALSE(rig.frame->OnCopyData(1, "abcd"));
  // A refused text must leave nothing behind in the queue.
  EXPECT_TRUE(rig.d.app->m_externalCommands.empty());

  // The queue is bounded: a text beyond the limit is refused, the rest run.
  for (size_t i = 0; i < CZemApp::kMaxExternalCommands; ++i)
    EXPECT_TRUE(rig.frame->OnCopyData(kCopyDataCommand, "ECHO queued"));
  // Idle has not run since the loop began, so the queue is still full and this text is one too
  // many.
  EXPECT_FALSE(rig.frame->OnCopyData(kCopyDataCommand, "ECHO dropped"));
  rig.Idle();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ECHO queued"),
            static_cast<std::ptrdiff_t>(CZemApp::kMaxExternalCommands));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ECHO dropped"), 0);
}

TEST_F(MainFrameTest, TheTimerPollsTheTargetAndTheAsyncMessageTakesItsLock) {
  // Taken as a baseline, so polls made while the rig started do not matter.
  const int polls = rig.d.host.target->run_state_polls;
  rig.frame->OnTimer();
  EXPECT_EQ(rig.d.host.target->run_state_polls, polls + 1);
  EXPECT_EQ(rig.frame->OnAsyncMessage(), 0);
  // The lock taken for the message must be released again by the time the handler returns.
  EXPECT_FALSE(rig.d.host.target->lock.HeldByCurrentThread());
  platform::WindowMessage close;
  close.message = platform::kWmClose;
  rig.frame->OnWindowMessage(close);
  // The close message is posted on rather than carried out inside the handler.
  EXPECT_EQ(rig.frame_host.calls.back(), "post close");

  // The exit command from another program, with a notification code in the
  // high word, is posted like the menu's.
  platform::WindowMessage exit;
  exit.message = platform::kWmCommand;
  // The whole value is 123201. Only its low 16 bits, 57665, are the command and may reach the
  // posted list.
  exit.wparam = (1u << 16) | 57665u;
  rig.frame->OnWindowMessage(exit);
  ASSERT_FALSE(rig.frame_host.posted.empty());
  EXPECT_EQ(rig.frame_host.posted.back(), 57665);
}

}  // namespace
}  // namespace frame_test
