// The delivered IDE's project dialog and first frame, driven by keys and
// clicks: the fields read as they are typed, OK follows the name's rule, and
// the frames of the suite's programs started one after the other do not
// hide each other.
#include "ide/app/tests/ide_by_hand.h"

namespace {

using namespace ide_by_hand;

// Where the project dialog's chip list arrow sits in its frame, and how far
// below it the list's first entry is.
constexpr int kChipArrowX = 563, kChipRowY = 111, kChipEntryDy = 36;
// Whether a pixel belongs to a highlighted list entry (blue, fading in).
bool Highlighted(testing_gui::Rgb c) { return c.b > 200 && c.r < 170 && c.g < 210; }
// The status bar's CAP and NUM panes, off the IDE frame's bottom right
// corner.
constexpr int kCapLeft = 142, kCapRight = 104, kNumLeft = 80, kNumRight = 40, kBarTop = 22, kBarBottom = 4;

// How many pixels of the window `id` are drawn in the text colour in the
// band from `left` to `right` pixels off its right edge and from `top` to
// `bottom` pixels off its bottom edge.
std::optional<int> DarkPixels(const testing_gui::XvfbDisplay& display, const std::string& id, int left, int right,
                              int top, int bottom) {
  const std::optional<testing_gui::ScreenRect> r = display.FrameRect(id);
  testing_gui::Image screen;
  if (!r || !display.Grab(screen)) return std::nullopt;
  int dark = 0;
  for (int y = r->y + r->height - top; y < r->y + r->height - bottom; ++y)
    for (int x = r->x + r->width - left; x < r->x + r->width - right; ++x)
      dark += screen.Near(x, y, {0x2E, 0x34, 0x36}, 24) ? 1 : 0;
  return dark;
}

// Whether the OK button of the dialog `id` is enabled, from its label's
// pixels: the buttons sit at the bottom right, OK the rightmost; an enabled
// label is drawn dark, a disabled one grey.
std::optional<bool> OkEnabled(const testing_gui::XvfbDisplay& display, const std::string& id) {
  const std::optional<int> dark = DarkPixels(display, id, 90, 8, 50, 4);
  if (!dark) return std::nullopt;
  return *dark > 10;
}

TEST_F(IdeByHand, TheProjectDialogsFieldsReadAsTheyAreTyped) {
  ASSERT_NO_FATAL_FAILURE(StartIde());
  const std::string ide = Shown("IDE for Qentra");
  ASSERT_TRUE(Keys(ide, {"alt+f", "n"}));
  const std::string dialog = Shown("^Create New Project$");
  ASSERT_FALSE(dialog.empty());
  // The chip typed in lower case into its box (three fields on from the
  // name) shows in upper case; then back to the name.
  ASSERT_TRUE(Keys(dialog, {"Tab", "Tab", "Tab"}));
  ASSERT_TRUE(Type("tq71f000 (qentra core, 32 kb flash rom)"));
  EXPECT_EQ(FieldText(dialog), "TQ71F000 (QENTRA CORE, 32 KB FLASH ROM)");
  ASSERT_TRUE(Keys(dialog, {"shift+Tab", "shift+Tab", "shift+Tab"}));

  // Each case from an empty name field: its keys, what the field then
  // shows, the folder that follows it ("" not looked at) and whether OK
  // may be pressed (no blank, nothing but the allowed characters; blanks at
  // the end do not count).
  struct Case {
    std::vector<std::vector<std::string>> steps;  // {"type", text} or one key
    std::string shown, folder;
    bool ok;
  };
  // The default folder: Project beside the tool folder.
  const std::string projects = temp_.File("Project");
  const Case cases[] = {
      {{{"type", "a b"}}, "a b", projects + "/a b", false},
      {{{"type", "ab "}}, "ab ", projects + "/ab", true},
      {{{"type", "ab"}, {"Home"}, {"type", " "}}, " ab", "", false},
      {{{"type", "a  b"}}, "a  b", "", false},
      {{{"type", "my project"}}, "my project", projects + "/my project", false},
      {{{"type", "my project"}, {"Home"}, {"Delete"}, {"Delete"}, {"Delete"}}, "project", projects + "/project",
       true},
      {{{"type", "ab c"}, {"BackSpace"}, {"BackSpace"}}, "ab", "", true},
      {{{"type", "xy"}, {"Home"}, {"type", "a"}, {"End"}, {"type", "b"}}, "axyb", projects + "/axyb", true},
      {{{"type", "Demo"}, {"BackSpace"}, {"type", "o "}, {"End"}, {"BackSpace"}}, "Demo", projects + "/Demo",
       true},
  };
  int index = 0;
  for (const Case& c : cases) {
    std::string what = std::to_string(index++) + ":";
    ASSERT_TRUE(Keys(dialog, {"ctrl+a", "BackSpace"}));
    for (const std::vector<std::string>& step : c.steps) {
      what += " " + step.back();
      ASSERT_TRUE(step[0] == "type" ? Type(step[1]) : Keys(dialog, {step[0]})) << what;
    }
    EXPECT_EQ(FieldText(dialog), c.shown) << what;
    std::optional<bool> ok;
    EXPECT_TRUE(testing_gui::WaitUntil([&] { return (ok = OkEnabled(*display_, dialog)) == c.ok; }, 5000))
        << what << ": OK " << (ok ? (*ok ? "enabled" : "disabled") : "not seen");
    if (!c.folder.empty()) {
      // The folder field, the next one, shows the name appended.
      ASSERT_TRUE(Keys(dialog, {"Tab"}));
      EXPECT_EQ(FieldText(dialog), c.folder) << what;
      ASSERT_TRUE(Keys(dialog, {"shift+Tab"}));
    }
  }
  Shot("name-typed");
  // The customer code in upper case, four characters at most, the caret
  // where the user put it (six fields on: folder, Browse, the chip's text
  // and list button, package, code).
  ASSERT_TRUE(Keys(dialog, {"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "ctrl+a", "BackSpace"}));
  ASSERT_TRUE(Type("a1b"));
  ASSERT_TRUE(Keys(dialog, {"Home"}));
  ASSERT_TRUE(Type("x"));
  ASSERT_TRUE(Keys(dialog, {"End"}));
  ASSERT_TRUE(Type("yz"));
  EXPECT_EQ(FieldText(dialog), "XA1B");
  // OK by its key: the project made is named as typed, without the blank
  // typed at its end.
  ASSERT_TRUE(Keys(dialog, {"shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab",
                            "ctrl+a", "BackSpace"}));
  ASSERT_TRUE(Type("Demo "));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return OkEnabled(*display_, dialog) == true; }, 5000));
  ASSERT_TRUE(Keys(dialog, {"Return"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return fs::exists(projects + "/Demo/Demo.zpx"); }, kTimeoutMs));
  EXPECT_FALSE(fs::exists(projects + "/Demo /Demo .zpx"));
  Shot("project-made");
}

// The chip picked from its list with the mouse, Return presses OK: the
// keyboard went back to the chip's text, not to the list's arrow.
TEST_F(IdeByHand, ReturnAfterAChipPickedWithTheMousePressesOk) {
  ASSERT_NO_FATAL_FAILURE(StartIde());
  ASSERT_TRUE(Keys(Shown("IDE for Qentra"), {"alt+f", "n"}));
  const std::string dialog = Shown("^Create New Project$");
  ASSERT_FALSE(dialog.empty());
  ASSERT_TRUE(Type("Demo"));
  const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(dialog);
  ASSERT_TRUE(r);
  // The chip's list arrow at the right end of its row, the third; the
  // list opens below it, its first entry in the row under the box.
  const int entry_x = r->x + kChipArrowX - 100, entry_y = r->y + kChipRowY + kChipEntryDy;
  ASSERT_TRUE(display_->Click(r->x + kChipArrowX, r->y + kChipRowY));
  // The list is open once its entry is drawn highlighted.
  ASSERT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return Highlighted(i.At(entry_x, entry_y)); },
                                kTimeoutMs));
  Shot("chip-list-open");
  ASSERT_TRUE(display_->Click(entry_x, entry_y));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return OkEnabled(*display_, dialog) == true; }, kTimeoutMs));
  Shot("chip-picked");
  ASSERT_TRUE(display_->Xdotool({"key", "Return"}));
  const std::string projects = temp_.File("Project");
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return fs::exists(projects + "/Demo/Demo.zpx"); }, kTimeoutMs));
  Shot("chip-return");
}

// The status bar's CAP and NUM panes follow the lock keys.
TEST_F(IdeByHand, TheStatusBarShowsTheLockKeys) {
  ASSERT_NO_FATAL_FAILURE(StartIde());
  const std::string ide = Shown("IDE for Qentra");
  // The two panes at the bar's right end.
  const auto cap = [&] { return DarkPixels(*display_, ide, kCapLeft, kCapRight, kBarTop, kBarBottom); };
  const auto num = [&] { return DarkPixels(*display_, ide, kNumLeft, kNumRight, kBarTop, kBarBottom); };
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return cap() == 0 && num() == 0; }, kTimeoutMs)) << *cap() << " " << *num();
  Shot("locks-off");
  ASSERT_TRUE(Keys(ide, {"Caps_Lock"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return cap() > 10 && num() == 0; }, kTimeoutMs));
  ASSERT_TRUE(Keys(ide, {"Num_Lock"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return cap() > 10 && num() > 10; }, kTimeoutMs));
  Shot("locks-on");
  ASSERT_TRUE(Keys(ide, {"Caps_Lock", "Num_Lock"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return cap() == 0 && num() == 0; }, kTimeoutMs));
}

// The first frames of the suite's programs, started one after the other
// with nothing stored: the debugger's opens beside the IDE's or where it
// hides the least of it, not wholly over it, and the IDE's title and menu
// bar stay in sight.
TEST_F(IdeByHand, FirstFramesDoNotHideEachOther) {
  ASSERT_NO_FATAL_FAILURE(StartIde());
  fs::create_directories(temp_.File("settings/QorQnt"));
  const std::string ini = temp_.Write("QTMZ71.INI", "[DIVAR_ZEM71]\r\nDRIVER=EMULATION\r\nZLD_FILE=" + tool_ +
                                                        "/DEBUGGER/TQ71F000.ZLD\r\nENV_PATH=" +
                                                        temp_.File("settings") + "\r\n");
  platform::Process qorqnt;
  const std::string ide = Shown("IDE for Qentra");
  std::optional<testing_gui::ScreenRect> ide_rect;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return (ide_rect = display_->FrameRect(ide)) && ide_rect->width > 600; },
                                     kTimeoutMs));
  ASSERT_TRUE(display_->Start(qorqnt, {tool_ + "/QorQnt"}, temp_.Path(), temp_.File("qorqnt.log"),
                              {"QTMZ71_INI_PATH=" + ini}));
  const std::string debugger = Shown("^ZEM Debugger$");
  ASSERT_FALSE(debugger.empty());
  const auto inside = [](const testing_gui::ScreenRect& a, const testing_gui::ScreenRect& b) {
    return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
  };
  const auto covers = [](const testing_gui::ScreenRect& a, int x, int y) {
    return x >= a.x && y >= a.y && x < a.x + a.width && y < a.y + a.height;
  };
  // Each frame is where it settles once the window manager has mapped it.
  std::vector<testing_gui::ScreenRect> frames;
  EXPECT_TRUE(testing_gui::WaitUntil([&] {
    frames.clear();
    for (const std::string& id : {ide, debugger})
      if (const auto r = display_->FrameRect(id)) frames.push_back(*r);
    if (frames.size() != 2 || inside(frames[0], frames[1]) || inside(frames[1], frames[0])) return false;
    // The IDE's title and its File menu: its top left corner.
    return !covers(frames[1], frames[0].x + 20, frames[0].y + 30);
  }, kTimeoutMs)) << [&] {
    std::string shown;
    for (const testing_gui::ScreenRect& r : frames)
      shown += std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
               std::to_string(r.height) + "; ";
    return shown;
  }();
  Shot("first-frames");
  qorqnt.Terminate(SIGTERM);
  qorqnt.Wait(kTimeoutMs);
}

}  // namespace
