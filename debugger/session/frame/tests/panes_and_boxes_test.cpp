// The status bar's state texts and the error and confirmation boxes.
#include <gtest/gtest.h>

#include <string>

#include "debugger/session/frame/error_dialog.h"
#include "debugger/session/frame/status_texts.h"

namespace {

// Checks the status texts and the box logic without a frame or a real window. State numbers go
// through plain lookups that give a text, or null for a number without one. A CDialogErr is fed
// button presses and then asked whether it was confirmed; the first button that ends the box
// settles the answer.
TEST(StatusPanes, StateTextsAndValuesWithoutOne) {
  const char* runs[] = {"CPU BREAK", "CPU RUN",   "CPU HALT",    "CPU HOLD",
                        "CPU RESET", "CPU ERROR", "CPU RESTART", "CPU HOLDX"};
  for (uint32_t s = 0; s < 8; ++s) EXPECT_STREQ(RunStatePaneText(s), runs[s]);
  EXPECT_EQ(RunStatePaneText(8), nullptr);  // the pane keeps its text
  EXPECT_STREQ(TraceStatePaneText(0), "TRACE STOP");
  EXPECT_STREQ(TraceStatePaneText(1), "TRACE WAIT");
  EXPECT_STREQ(TraceStatePaneText(2), "TRACE RUN");
  // The largest 32-bit value must also yield null instead of being used as an index.
  EXPECT_EQ(TraceStatePaneText(0xFFFFFFFF), nullptr);
}

TEST(ErrorBoxes, WhichBoxAndHowItEnds) {
  struct Case {
    bool confirmation;
    DialogButton button;
    bool confirmed;
  };
  // Closing a confirmation box by its close button counts as Cancel, not as OK.
  for (const Case& c :
       {Case{true, DialogButton::kOk, true}, Case{true, DialogButton::kCancel, false},
        Case{true, DialogButton::kClose, false}, Case{false, DialogButton::kOk, true}}) {
    CDialogErr box(21556, "text", c.confirmation);
    EXPECT_EQ(box.DialogId(), c.confirmation ? kDialogConfirmation : kDialogError);
    EXPECT_EQ(std::string(box.Caption()), c.confirmation ? "CONFIRMATION" : "ERROR");
    EXPECT_EQ(box.HasCancel(), c.confirmation);
    EXPECT_TRUE(box.Modal());
    // Pressed before the deciding button, so the check of Confirmed() also shows that Help does
    // not settle the answer.
    EXPECT_FALSE(box.OnButton(DialogButton::kHelp));  // Help leaves it open
    EXPECT_TRUE(box.OnButton(c.button));
    EXPECT_EQ(box.Confirmed(), c.confirmed);
    // A second press changes nothing.
    box.OnButton(DialogButton::kOk);
    // Matters for the Cancel and Close rows, where the late OK must not turn the refusal into a
    // confirmation.
    EXPECT_EQ(box.Confirmed(), c.confirmed);
  }
  const CDialogErr modeless = CDialogErr::Modeless(21050, "Code:21050");
  EXPECT_FALSE(modeless.Modal());
  EXPECT_EQ(modeless.DialogId(), kDialogError);
  EXPECT_EQ(modeless.HelpId(), 21050);
  EXPECT_EQ(modeless.Text(), "Code:21050");
}

}  // namespace
