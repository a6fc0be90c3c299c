// Window kinds, numbers, titles, the window limit and the searches by name.
#include "debugger/session/frame/window_manager.h"

#include <gtest/gtest.h>

#include "debugger/session/frame/tests/frame_fixture.h"

namespace frame_test {
namespace {

// Tests the window manager through the fake MDI client: which template a name finds, how windows
// are numbered and titled, the limit of 30 and what a refused open leaves behind. Opening and
// closing change the document list at once, while titles, saved state and the limit wait for the
// renumbering, so the tests call rig.Idle() before checking those. The fake puts a new window on
// top, which makes its list the reverse of the opening order.
class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.Start()); }
  CDocBas* Open(const std::string& kind) {
    // Null can mean two things here: no template may open another window of this kind, or the host
    // refused the frame.
    const WindowTemplate* tmpl = rig.windows->FindWindowTemplate(kind);
    return tmpl != nullptr ? rig.windows->OpenWindow(*tmpl) : nullptr;
  }
  FrameRig rig;
};

TEST(WindowTemplates, TitlesMenusAndKinds) {
  struct Case {
    int id;
    const char* title2;
    const char* menu;
    bool form;
  };
  // A kind with a single window ignores the number passed to Title, so REGISTER stays REGISTER
  // even for 2.
  for (const Case& c :
       {Case{2200, "CODE:2", "CODE&.", false}, Case{2300, "REGISTER", "REGISTER&.", false},
        Case{4100, "C-Watchpoint:2", "C-Watchpoint&.", false},
        Case{5000, "Mask Condition", "Mask Condition&.", true}}) {
    const WindowTemplate* t = WindowTemplateById(c.id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Title(2), c.title2);
    EXPECT_EQ(t->MenuTitle(), c.menu);
    EXPECT_EQ(t->IsForm(), c.form);
  }
  EXPECT_EQ(WindowTemplateById(2700)->DocumentString(), "\nTRACE:\nTRACE\n\n\n\n");
  // Compares only the sizes, which catches a template added to the table but left out of the
  // registration order.
  EXPECT_EQ(WindowTemplateRegistrationOrder().size(), WindowTemplateTable().size());
}

TEST_F(WindowManagerTest, RegistersEveryKindInTheDebuggersOrder) {
  ASSERT_EQ(rig.windows->Templates().size(), 18u);
  EXPECT_EQ(rig.windows->Templates()[0]->id, 2000);
  EXPECT_EQ(rig.windows->Templates()[1]->id, 2400);
  EXPECT_EQ(rig.windows->Templates()[17]->id, 9900);
}

TEST_F(WindowManagerTest, NumbersTitlesDenselyAndLoadsStateOnce) {
  CDocBas* code1 = Open("CODE");
  CDocBas* code2 = Open("code");
  CDocBas* code3 = Open("Code");
  ASSERT_NE(code3, nullptr);
  Open("REGISTER");
  rig.Idle();
  EXPECT_EQ(rig.mdi.Titles(), (std::vector<std::string>{"REGISTER", "CODE:3", "CODE:2", "CODE:1"}));
  // A single-window kind that is open gives no template for another.
  EXPECT_EQ(rig.windows->FindWindowTemplate("REGISTER"), nullptr);
  EXPECT_NE(rig.windows->FindTemplateByName("register"), nullptr);

  rig.windows->CloseWindow(*code2);
  rig.Idle();
  // With CODE:2 gone the numbers 1 and 3 close up to 1 and 2, and the older window keeps its
  // number.
  EXPECT_EQ(code3->title, "CODE:2");
  EXPECT_EQ(code1->title, "CODE:1");
  auto* view = static_cast<FrameView*>(code3->view);
  // Loaded under its first title, once, not again after the renumbering.
  EXPECT_EQ(view->calls, (std::vector<std::string>{"load CODE:3"}));
  // The next window takes the free number.
  CDocBas* again = Open("CODE");
  rig.Idle();
  EXPECT_EQ(again->title, "CODE:3");
  // Two CODE windows survive the close; REGISTER and the new CODE make four.
  EXPECT_EQ(rig.d.app->m_views.size(), 4u);
}

TEST_F(WindowManagerTest, FindsOpenWindowsByTitleOrKind) {
  Open("CODE");
  Open("CODE");
  Open("REGISTER");
  rig.Idle();
  struct Case {
    const char* name;
    const char* title;
  };
  // "code" matches both windows by kind, and the topmost, CODE:2, wins. "CODE:1" can match only by
  // its title, although it lies further down.
  for (const Case& c : {Case{"code", "CODE:2"}, Case{"CODE:1", "CODE:1"},
                        Case{"register", "REGISTER"}, Case{"TRACE", nullptr}}) {
    CDocBas* doc = rig.windows->FindOpenWindow(c.name);
    if (c.title == nullptr) {
      EXPECT_EQ(doc, nullptr) << c.name;
    } else {
      ASSERT_NE(doc, nullptr) << c.name;
      EXPECT_EQ(doc->title, c.title) << c.name;
    }
  }
}

TEST_F(WindowManagerTest, TheThirtyFirstWindowClosesTheBottomMost) {
  CDocBas* first = Open("CODE");
  for (int i = 0; i < 30; ++i) Open("RAM");
  // Opening does not enforce the limit; the 31st window stays until the renumbering at idle.
  EXPECT_EQ(rig.mdi.children.size(), 31u);
  rig.Idle();
  EXPECT_EQ(rig.mdi.children.size(), 30u);
  EXPECT_EQ(rig.windows->DocumentOf(first), nullptr);
  // The only CODE window was opened first and lay at the bottom, so after the close a RAM window
  // is the last one.
  EXPECT_EQ(rig.mdi.Kinds().back(), "RAM");
  EXPECT_EQ(rig.d.app->m_views.size(), 30u);
}

TEST_F(WindowManagerTest, FormWindowsAreMarkedAndAFailedOpenLeavesNothing) {
  Open("_TRCMASK");
  std::vector<FrameEntry> frames = rig.windows->FramesTopFirst();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].is_form);
  rig.mdi.refuse_open = true;
  EXPECT_EQ(Open("CODE"), nullptr);
  // The document is made only after the host has delivered a frame, so only the form is listed.
  EXPECT_EQ(rig.windows->FramesTopFirst().size(), 1u);
}

}  // namespace
}  // namespace frame_test
