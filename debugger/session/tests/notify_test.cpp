// Event delivery, the view list, AFTER and the form raise against
// recording fake views on the headless host.
#include <gtest/gtest.h>

#include "debugger/session/tests/headless_host.h"
#include "debugger/command/executor.h"
#include "debugger/command/menu_ids.h"
#include "debugger/command/notify_codes.h"

namespace {

using headless::EventRecord;
using headless::FakeView;
using headless::HeadlessDebugger;

// Puts three recording views on a started debugger. They share one log, so the order of deliveries
// across views can be compared directly.
class NotifyTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(d.Start({}));
    // The start-up script runs before the views are listed, so its events don't reach the log.
    // Each view's pointer also fills the frame and document places of its entry, and false marks
    // the frame as no form.
    d.RunStartupScript();
    for (auto* v : {&a, &b, &c}) d.host.windows.frames.push_back({v, false, v, v});
    d.app->RebuildViewList();
  }
  // The frame is removed first, so that the rebuild at the end can't list the view again.
  void Close(FakeView& view) {
    std::erase_if(d.host.windows.frames, [&](const auto& f) { return f.view == &view; });
    d.app->ViewDestroyed(&view);
    d.app->RebuildViewList();
  }
  // Codes are printed relative to 0x5000, so ZN_STOPPED seen by A reads "A:16" and ZN_RUNNING
  // reads "A:32".
  std::vector<std::string> Order() {
    std::vector<std::string> out;
    for (const EventRecord& r : log) out.push_back(r.view + ":" + std::to_string(r.code - 0x5000));
    return out;
  }
  HeadlessDebugger d;
  std::vector<EventRecord> log;
  FakeView a{"A", log}, b{"B", log}, c{"C", log};  // A topmost
};

TEST_F(NotifyTest, SentEventsArriveAtOnceBottomFirstPostedOnesLaterTopFirst) {
  using Op = std::function<void(CZemApp&, NotifyTest&)>;
  // before_delivery is the log right after the operation; after_delivery is the whole log once
  // posted events are delivered, so it repeats what was sent at once.
  struct Case {
    const char* what;
    Op op;
    std::vector<std::string> before_delivery;
    std::vector<std::string> after_delivery;
  };
  // In the mixed case ZN_RUNNING is posted first, yet the sent ZN_RESET reaches C, B and A before
  // delivery starts; ZN_RUNNING then follows in the order A, B, C.
  const Case cases[] = {
      {"posted", [](CZemApp& app, NotifyTest&) { app.Notify(ZN_RUNNING, 0, false); },
       {}, {"A:32", "B:32", "C:32"}},
      {"sent", [](CZemApp& app, NotifyTest&) { app.Notify(ZN_TARGET_STATE, 0, true); },
       {"C:0", "B:0", "A:0"}, {"C:0", "B:0", "A:0"}},
      {"posted, sender skipped", [](CZemApp& app, NotifyTest& t) { app.Notify(ZN_STOPPED, 1, false, &t.a); },
       {}, {"B:16", "C:16"}},
      {"sent, sender skipped", [](CZemApp& app, NotifyTest& t) { app.Notify(ZN_STOPPED, 1, true, &t.b); },
       {"C:16", "A:16"}, {"C:16", "A:16"}},
      {"posted then sent: the sent one first",
       [](CZemApp& app, NotifyTest&) {
         app.Notify(ZN_RUNNING, 0, false);
         app.Notify(ZN_RESET, 0, true);
       },
       {"C:48", "B:48", "A:48"}, {"C:48", "B:48", "A:48", "A:32", "B:32", "C:32"}},
      {"posted events keep their order",
       [](CZemApp& app, NotifyTest&) {
         app.Notify(ZN_RESET, 0, false);
         app.Notify(ZN_STOPPED, 0, false);
       },
       {}, {"A:48", "B:48", "C:48", "A:16", "B:16", "C:16"}},
      {"a view closed before its posted event arrives is skipped",
       [](CZemApp& app, NotifyTest& t) {
         app.Notify(ZN_RUNNING, 0, false);
         t.Close(t.b);
       },
       {}, {"A:32", "C:32"}},
  };
  for (const Case& c : cases) {
    log.clear();
    c.op(*d.app, *this);
    EXPECT_EQ(Order(), c.before_delivery) << c.what;
    d.app->DeliverPostedEvents();
    EXPECT_EQ(Order(), c.after_delivery) << c.what;
    // The case that closes B leaves two frames. B goes back in at index 1, restoring A, B, C for
    // any case added after it.
    if (d.host.windows.frames.size() < 3) {
      d.host.windows.frames.insert(d.host.windows.frames.begin() + 1, {&b, false, &b, &b});
      d.app->RebuildViewList();
    }
  }
}

TEST_F(NotifyTest, PostedEventsReachTheViewsBeforeTheNextIdleCall) {
  const int wakes = d.host.posted_wakes;
  d.app->Notify(ZN_MEMORY_CHANGED, 0, false);
  d.app->Notify(ZN_MEMORY_CHANGED, 0, false);
  EXPECT_EQ(d.host.posted_wakes, wakes + 1);  // one wake per empty queue
  // An event handled by a view may post another; it arrives in the same pass.
  a.on_event = [this](int code, intptr_t) {
    if (code == ZN_MEMORY_CHANGED) d.app->Notify(ZN_REGISTERS_CHANGED, 0, false, &a);
  };
  d.RunUntilIdle(1);
  EXPECT_FALSE(d.app->PostedEventsPending());
  // The two posted changes reach three views each, which makes 6. A answers each with an event
  // that skips A itself, so B and C get two each, which makes 4.
  EXPECT_EQ(log.size(), 6u + 4u);
}

// The query carries the address of the caller's string in lParam, so it is sent, not posted. A
// string no view writes to keeps its preset.
TEST_F(NotifyTest, AQueryIsAnsweredBeforeNotifyReturnsOrKeepsItsPreset) {
  std::string text = "<Address>";
  d.app->Notify(ZN_QUERY_ADDRESS, reinterpret_cast<intptr_t>(&text), true);
  EXPECT_EQ(text, "<Address>");
  b.on_event = [](int code, intptr_t lParam) {
    if (code == ZN_QUERY_ADDRESS) *reinterpret_cast<std::string*>(lParam) = "8010";
  };
  d.app->Notify(ZN_QUERY_ADDRESS, reinterpret_cast<intptr_t>(&text), true);
  EXPECT_EQ(text, "8010");
}

// The events are posted but never delivered here, so the hooks and the flash update must run
// inside Notify itself. The target state event with code 3 adds nothing to either list.
TEST_F(NotifyTest, AProgramLoadRestoresSavedSetsAndUpdatesFlashUnderTheLock) {
  // Both restores see every comparison code; each decides what it restores.
  std::vector<int> conditions, breakpoints;
  d.app->SetLoadRestoreHooks([&](int code) { conditions.push_back(code); },
                             [&](int code) { breakpoints.push_back(code); });
  d.app->Notify(ZN_PROGRAM_LOADED, 0, false);
  d.app->Notify(ZN_PROGRAM_LOADED, 4, false);
  d.app->Notify(ZN_TARGET_STATE, 3, false);
  EXPECT_EQ(conditions, (std::vector<int>{0, 4}));
  EXPECT_EQ(breakpoints, (std::vector<int>{0, 4}));
  // The fake target writes "(locked)" only if the calling thread holds its lock, so the count
  // checks the locking as well as the two updates.
  EXPECT_EQ(std::count(d.host.target->calls.begin(), d.host.target->calls.end(),
                       "FlashUpdate(locked)"),
            2);
}

// The cases build on each other and can't be reordered: each expects the slots left by the one
// before.
TEST_F(NotifyTest, AfterStoresCommandsInItsSlots) {
  struct Case {
    const char* line;
    std::array<const char*, 10> slots;  // expected texts of slots 0-9
    const char* report;                  // expected parameter of a report, or null
  };
  // STOP fills slots 1 to 5, RESET only slot 1, LOAD slot 6 and ALL slots 1 to 9, while slot 0
  // stays empty throughout. A surplus word, such as 8000 after D, is reported and leaves every
  // slot as it was. CLEAR HBP empties slot 3 alone.
  const Case cases[] = {
      {"AFTER STOP \"ECHO two words\"", {"", "ECHO two words", "ECHO two words", "ECHO two words",
                                         "ECHO two words", "ECHO two words", "", "", "", ""}, nullptr},
      {"AFTER RESET X", {"", "X", "ECHO two words", "ECHO two words", "ECHO two words",
                         "ECHO two words", "", "", "", ""}, nullptr},
      {"AFTER STOP D 8000", {"", "X", "ECHO two words", "ECHO two words", "ECHO two words",
                             "ECHO two words", "", "", "", ""}, "8000"},
      {"AFTER LOAD L", {"", "X", "ECHO two words", "ECHO two words", "ECHO two words",
                        "ECHO two words", "L", "", "", ""}, nullptr},
      {"AFTER CLEAR STOP X", {"", "X", "ECHO two words", "ECHO two words", "ECHO two words",
                              "ECHO two words", "L", "", "", ""}, "X"},
      {"AFTER ALL Y", {"", "Y", "Y", "Y", "Y", "Y", "Y", "Y", "Y", "Y"}, nullptr},
      {"AFTER CLEAR HBP", {"", "Y", "Y", "", "Y", "Y", "Y", "Y", "Y", "Y"}, nullptr},
      {"AFTER CLEAR ALL", {"", "", "", "", "", "", "", "", "", ""}, nullptr},
  };
  for (const Case& c : cases) {
    // The console keeps growing, so only the text added by this command is searched.
    const size_t before = d.Console().size();
    ExecuteCommand(c.line);
    for (int slot = 0; slot < kAfterSlots; ++slot) {
      EXPECT_EQ(d.app->m_strAfter[slot], c.slots[slot]) << c.line << " slot " << slot;
    }
    const std::string added = d.Console().substr(before);
    if (c.report != nullptr) {
      EXPECT_NE(added.find(std::string("Paramater : ") + c.report + "\n"), std::string::npos) << added;
    } else {
      EXPECT_EQ(added.find("ERROR"), std::string::npos) << added;
    }
  }
}

// AFTER STOP fills slot 5 among others, and the handler queues that slot when the stop event
// arrives. The batch pushed next competes with the pending command for the idle calls.
TEST_F(NotifyTest, AnAfterCommandQueuedByAnEventRunsOutsideResetAndEndsThatIdleCall) {
  ExecuteCommand("AFTER STOP \"ECHO stopped here\"");
  a.on_event = [this](int code, intptr_t) {
    if (code == ZN_STOPPED) d.app->QueueAfterCommand(5);
  };
  d.app->m_pBatch->Push(false, d.WriteBatch("b.cmd", "ECHO batch line\n"),
                        std::vector<std::string>{});
  d.host.target->state.run_state = kRunReset;
  d.app->Notify(ZN_STOPPED, 0x8000, false);
  d.app->DeliverPostedEvents();
  EXPECT_EQ(d.app->m_strPendingCommand, "ECHO stopped here");
  // In RESET the pending command waits and the idle call goes on.
  d.app->OnIdle(30);
  EXPECT_EQ(d.script->lines.back(), "ECHO batch line");
  d.app->m_pBatch->Push(false, d.WriteBatch("c.cmd", "ECHO second batch\n"),
                        std::vector<std::string>{});
  // Out of RESET, the pending command runs first and the call returns 1 without touching the
  // batch. The second batch line therefore needs the next idle call.
  d.host.target->state.run_state = kRunBreak;
  EXPECT_EQ(d.app->OnIdle(31), 1);
  EXPECT_EQ(d.script->lines.back(), "ECHO stopped here");
  EXPECT_TRUE(d.app->m_strPendingCommand.empty());
  d.app->OnIdle(32);
  EXPECT_EQ(d.script->lines.back(), "ECHO second batch");
}

// Form frames carry no view, so adding two of them leaves the view count at three. Of the two, the
// one nearer the top is chosen.
TEST_F(NotifyTest, TheViewListFollowsTheFramesAndFindsTheFirstForm) {
  EXPECT_EQ(d.app->m_views, (std::vector<CViewBas*>{&a, &b, &c}));
  EXPECT_EQ(d.app->m_docs[1], &b);
  EXPECT_EQ(d.app->m_pFormFrame, nullptr);
  // Cleared by hand, so that a 1 seen later can only come from the rebuilds below.
  d.app->m_bRenumberTitles = 0;
  // Only the addresses matter; they serve as frame handles.
  int form1 = 0, form2 = 0;
  d.host.windows.frames.insert(d.host.windows.frames.begin() + 1, {&form1, true, nullptr, nullptr});
  d.host.windows.frames.push_back({&form2, true, nullptr, nullptr});
  d.app->m_nQuietTicks = 7;
  d.app->RebuildViewList();
  EXPECT_EQ(d.app->m_pFormFrame, &form1);
  // The rebuild also restarts the quiet count, which was set to 7 above.
  EXPECT_EQ(d.app->m_nQuietTicks, 0);
  EXPECT_EQ(d.app->m_bRenumberTitles, 0);  // same number of views
  // Dropping to two views sets the renumber flag, and the next idle call renumbers once and clears
  // it.
  Close(c);
  EXPECT_EQ(d.app->m_bRenumberTitles, 1);
  const int renumbers = d.host.windows.renumbers;
  d.app->OnIdle(40);
  EXPECT_EQ(d.host.windows.renumbers, renumbers + 1);
  EXPECT_EQ(d.app->m_bRenumberTitles, 0);
}

TEST_F(NotifyTest, AFormComesToTheTopOnceAfterSixteenQuietTicks) {
  int form = 0;
  d.host.windows.frames.push_back({&form, true, nullptr, nullptr});
  d.app->RebuildViewList();
  // Fifteen calls raise nothing and the sixteenth does; the 40 calls after that must not raise the
  // form again.
  for (int tick = 1; tick <= 15; ++tick) d.app->BringFormToTop();
  EXPECT_TRUE(d.host.windows.raised.empty());
  d.app->BringFormToTop();
  EXPECT_EQ(d.host.windows.raised, std::vector<FrameHandle>{&form});
  for (int tick = 0; tick < 40; ++tick) d.app->BringFormToTop();
  EXPECT_EQ(d.host.windows.raised.size(), 1u);
  // Input or a held mouse button starts the count again.
  d.app->PreTranslateInput(InputKind::kMouseMove);
  // The call with the button held puts the count back to zero. Had the first 10 ticks survived,
  // the form would rise within the 15 that follow.
  for (int tick = 0; tick < 10; ++tick) d.app->BringFormToTop();
  d.host.mouse_down = true;
  d.app->BringFormToTop();
  d.host.mouse_down = false;
  for (int tick = 0; tick < 15; ++tick) d.app->BringFormToTop();
  EXPECT_EQ(d.host.windows.raised.size(), 1u);
  d.app->BringFormToTop();
  EXPECT_EQ(d.host.windows.raised.size(), 2u);
  // A double click is no input for the count; without auto-popup nothing rises.
  d.app->PreTranslateInput(InputKind::kDoubleClick);
  // The count is still the 16 reached by the last raise, so the double click didn't reset it.
  EXPECT_EQ(d.app->m_nQuietTicks, 16);
  d.app->m_bAutoPopup = 0;
  d.app->m_nQuietTicks = 0;
  // Twenty ticks are more than the sixteen needed, so only the cleared auto-popup flag holds the
  // form back.
  for (int tick = 0; tick < 20; ++tick) d.app->BringFormToTop();
  EXPECT_EQ(d.host.windows.raised.size(), 2u);
}

// A takes the word G, so the go command's text shows up in its taken list, without the leading
// plus sign.
TEST_F(NotifyTest, MenuCommandsRunTheirTextAndTheirStateComesFromTheApplication) {
  a.words = {"G"};
  d.app->OnMenuCommand(kIdGoProgram);  // "+G NOMSG" while stopped
  EXPECT_EQ(a.taken, std::vector<std::string>{"G NOMSG"});
  d.app->OnMenuCommand(30999);  // no string: nothing
  EXPECT_EQ(a.taken.size(), 1u);
  EXPECT_EQ(d.app->OnUpdateMenuCommand(31199), (MenuItemState{false, -1}));
  // With the menu state off, stop is enabled although the target is stopped; it is switched on
  // again for the checks below.
  d.app->m_bMenuState = 0;
  EXPECT_EQ(d.app->OnUpdateMenuCommand(31199), (MenuItemState{true, -1}));
  d.app->m_bMenuState = 1;
  // A is the topmost view, and its can_copy flag decides the state of the copy item.
  a.can_copy = true;
  EXPECT_EQ(d.app->OnUpdateMenuCommand(41085), (MenuItemState{true, 0}));
  // The checks come from the host's bars array: 41002 reads index 2, which is false, and 41003
  // reads index 3, which is true.
  EXPECT_EQ(d.app->OnUpdateMenuCommand(41002), (MenuItemState{true, 0}));
  EXPECT_EQ(d.app->OnUpdateMenuCommand(41003), (MenuItemState{true, 1}));
}

}  // namespace
