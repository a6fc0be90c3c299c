// QorQnt's windows under a private Xvfb display keep what the user set in
// them: each window kind, changed by its window words or a click, shows the
// same after it is closed and opened again, and after a restart of the
// program. Screenshots go to the test's artefact folder.
#include <algorithm>
#include <functional>
#include <utility>

#include "debugger/app/tests/qorqnt_session.h"
#include "debugger/app/tests/qorqnt_window_state_session.h"

namespace {

using namespace window_state;

// One setting per window kind: window words, or a click that moves the
// pane's cursor (the x and the row below the work area's top); the profile
// keys it lands in, under the window's title, and what they must hold.
struct Setting {
  const char* kind;
  const char* words;
  int clickX, clickY;
  const char* title;
  const char* key;       // a 4-byte value that must be `value`, or null
  int value;
  bool screen;           // the setting shows the same on screen each time
  // WATCH's table is not read back at the first restore of a run (the
  // program's load brings it), so its cursor has no line after a restart.
  bool restart = true;
};
const Setting kSettings[] = {
    {"CODE", "CODE ASSEMBLE\nCODE MIX ON\n", 0, 0, "CODE:1", "=Mode", 1, true},
    {"RAM", "RAM MODE1\n", 0, 0, "RAM:1", "/Mode", 1, true},
    {"ROM", "ROM MODE1\n", 0, 0, "ROM:1", "/Mode", 1, true},
    {"CWATCH", "CWP HEX\n", 10, 25 + 10, "C-Watchpoint:1", nullptr, 0, true},
    {"REGISTER", "", 4 + 14 * 10 + 5, 2 + 4 * 19 + 9, "REGISTER", nullptr, 0, false},
    {"TRACE", "", 200, 20 + 3 * 19 + 9, "TRACE:1", nullptr, 0, false},
    {"BREAK", "", 100, 2 * 30 + 2 * 19 + 9, "Break Condition", nullptr, 0, false},
    {"WATCH", "WP level\nWP setup\n", 100, 36 + 19 + 9, "Watch Point", nullptr, 0, false, false},
    {"PORT", "", 100, 20 + 3 * 19 + 9, "PORT", nullptr, 0, false},
    {"ZEM", "", 200, 40 + 3 * 19 + 9, "ZEM:1", nullptr, 0, false},
    {"TEST", "", 200, 3 * 19 + 9, "TEST:1", nullptr, 0, false},
    {"STACK", "", 100, 2 + 9, "STACK", nullptr, 0, false},
};

// What the profile holds for a window: its pane's cursor and origin, its
// own value, the C-watch switches.
std::vector<int32_t> StoredState(CProfile& profile, const Setting& s) {
  std::vector<int32_t> out;
  for (const char* suffix : {"/TextCursor", "/TextOrigin"}) {
    int32_t cell[2] = {-1, -1};
    profile.GetProfile(std::string(s.title) + suffix, cell, sizeof cell);
    out.insert(out.end(), {cell[0], cell[1]});
  }
  int32_t config[3] = {-1, -1, -1};
  if (std::string(s.kind) == "CWATCH") profile.GetProfile(std::string(s.title) + "=ConfigInfo", config, sizeof config);
  out.insert(out.end(), {config[0], config[1], config[2]});
  int32_t value = -1;
  if (s.key != nullptr) profile.GetProfile(std::string(s.title) + s.key, &value, sizeof value);
  out.push_back(value);
  return out;
}

// Every kind changed once keeps the change when it is closed and opened
// again, and after the program restarts: the profile holds it under the
// window's title both times (a window that did not read it back would
// have saved its defaults over it), and the kinds whose setting shows
// without the keyboard focus look the same each time.
TEST_F(WindowStateSession, EveryWindowKeepsItsSettingAcrossReopenAndRestart) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  std::vector<std::string> looks;
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(s.kind);
    ASSERT_NO_FATAL_FAILURE(OpenAlone(s.kind));
    const std::string fresh = Pane(Settled());
    if (*s.words != '\0') {
      ASSERT_NO_FATAL_FAILURE(Run(s.words));
    }
    if (s.clickY > 0) {
      ASSERT_NO_FATAL_FAILURE(Click(s.clickX, kAreaTop + s.clickY));
    }
    const std::string now = Pane(Settled());
    if (s.screen) {
      EXPECT_TRUE(now != fresh) << "the setting shows";
    }
    Shot(std::string("state-") + s.kind + "-set");
    looks.push_back(now);
    // Closed and opened again in the same run, then closed once more.
    ASSERT_NO_FATAL_FAILURE(OpenAlone(s.kind));
    if (s.screen) {
      EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return Pane(i) == looks.back(); }, kTimeoutMs));
    }
    Shot(std::string("state-") + s.kind + "-reopened");
  }
  ASSERT_NO_FATAL_FAILURE(Run("WINDOW CLOSE ALL\n"));
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  std::vector<std::vector<int32_t>> stored;
  {
    CProfile profile;
    ASSERT_TRUE(profile.Open(Profile(), true, false));
    for (const Setting& s : kSettings) {
      SCOPED_TRACE(s.kind);
      stored.push_back(StoredState(profile, s));
      const std::vector<int32_t>& v = stored.back();
      if (std::string(s.kind) != "CWATCH") {
        EXPECT_GE(v[0], 0) << "the pane's cursor is kept";
      }
      if (s.key != nullptr) {
        EXPECT_EQ(v[7], s.value);
      }
      if (s.clickY > 0 && std::string(s.kind) != "STACK" && std::string(s.kind) != "CWATCH") {
        EXPECT_GT(v[1], 0) << "the cursor is on the clicked line";
      }
    }
    EXPECT_EQ(stored[3][6], 1) << "C-watch shows hexadecimal";
  }

  ASSERT_NO_FATAL_FAILURE(Launch());
  for (size_t k = 0; k < std::size(kSettings); ++k) {
    SCOPED_TRACE(kSettings[k].kind);
    ASSERT_NO_FATAL_FAILURE(OpenAlone(kSettings[k].kind));
    if (kSettings[k].screen) {
      EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return Pane(i) == looks[k]; }, kTimeoutMs));
    }
    Shot(std::string("state-") + kSettings[k].kind + "-restarted");
  }
  ASSERT_NO_FATAL_FAILURE(Run("WINDOW CLOSE ALL\n"));
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  CProfile profile;
  ASSERT_TRUE(profile.Open(Profile(), true, false));
  for (size_t k = 0; k < std::size(kSettings); ++k)
    if (kSettings[k].restart) {
      EXPECT_EQ(StoredState(profile, kSettings[k]), stored[k]) << kSettings[k].kind;
    }
}

// The break-condition window opens on the breakpoints already set.
TEST_F(WindowStateSession, TheBreakWindowOpensOnTheExistingBreakpoints) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("BREAK"));
  // Two lines of text below the two control rows, nothing below them (the
  // window no wider than its 37 cells).
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return TextRows(i, 10, 370, kAreaTop + 78, kAreaTop + 400) == 2; }, kTimeoutMs));
  Shot("break-opened");
}

// The condition and mode lists of the dialog bars: four items, "Cond1" to
// "Cond4" and "MODE0" to "MODE3", each setting the number it shows.
TEST_F(WindowStateSession, EveryDialogBarItemSetsWhatItShows) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("BREAK"));
  SettledArea();
  // The last item, "Cond4", is condition 4; the first, "Cond1", condition 1.
  ASSERT_NO_FATAL_FAILURE(PickInCombo(227, 126, "End"));
  ASSERT_NO_FATAL_FAILURE(Run("HBP LIST\n"));
  EXPECT_TRUE(LogHas("Condition Number : 4")) << Log();
  const std::string four = SettledArea();
  Shot("bar-break-condition-4");
  ASSERT_NO_FATAL_FAILURE(PickInCombo(227, 126, "Home"));
  EXPECT_FALSE(SettledArea() == four);
  Shot("bar-break-condition-1");
  const size_t before = Log().size();
  ASSERT_NO_FATAL_FAILURE(Run("HBP LIST\n"));
  EXPECT_NE(Log().find("Condition Number : 1", before), std::string::npos) << Log();

  // RAM and ROM: the list's "MODE3" gives what the MODE3 word gives, the
  // selector shows the mode the word set, and the first item is MODE0.
  for (const char* kind : {"RAM", "ROM"}) {
    SCOPED_TRACE(kind);
    ASSERT_NO_FATAL_FAILURE(OpenAlone(kind));
    ASSERT_NO_FATAL_FAILURE(Run(std::string(kind) + " MODE3\n"));
    // The header and the pane; the selector's text inside its frame.
    const auto selector = [](const Image& i) { return Region(i, 210, 275, kAreaTop + 9, kAreaTop + 25); };
    const Image byWords = Settled();
    Shot(std::string("bar-") + kind + "-mode-3-by-words");
    ASSERT_NO_FATAL_FAILURE(Run(std::string(kind) + " MODE0\n"));
    EXPECT_FALSE(Pane(Settled()) == Pane(byWords));
    ASSERT_NO_FATAL_FAILURE(PickInCombo(297, 90, "End"));
    const Image picked = Settled();
    Shot(std::string("bar-") + kind + "-mode-3-picked");
    EXPECT_TRUE(Pane(picked) == Pane(byWords));
    EXPECT_TRUE(selector(picked) == selector(byWords));
    ASSERT_NO_FATAL_FAILURE(Run(std::string(kind) + " MODE0\n"));
    const Image zero = Settled();
    ASSERT_NO_FATAL_FAILURE(Run(std::string(kind) + " MODE3\n"));
    Settled();
    ASSERT_NO_FATAL_FAILURE(PickInCombo(297, 90, "Home"));
    const Image first = Settled();
    Shot(std::string("bar-") + kind + "-mode-0-picked");
    EXPECT_TRUE(Pane(first) == Pane(zero)) << "the first item is MODE0";
    EXPECT_TRUE(selector(first) == selector(zero));
  }
}

// WP MODIFY opens the new-watch-point form on the entry's symbol, and OK
// takes it at once; an entry given as a plain address selects nothing, so
// OK waits. The form's wild-card pattern filters its symbol list.
TEST_F(WindowStateSession, TheWatchPointFormModifiesAndFiltersItsSymbols) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("WATCH"));
  ASSERT_NO_FATAL_FAILURE(Run("WP level\nWP LEN:2 0200\n"));
  ASSERT_TRUE(Send("WP MODIFY 1").has_value());
  const bool formUp = display_->WaitFor([](const Image& i) { return FormTop(i) > kAreaTop; }, kTimeoutMs);
  if (!formUp) Shot("wps-modify-no-form");
  ASSERT_TRUE(formUp) << Log();
  Settled();
  Shot("wps-modify-symbol");
  ASSERT_TRUE(Send("@OK").has_value());
  EXPECT_TRUE(display_->WaitFor([](const Image& i) { return FormTop(i) < 0; }, kTimeoutMs)) << "OK took the symbol";

  ASSERT_TRUE(Send("WP MODIFY 2").has_value());
  ASSERT_TRUE(display_->WaitFor([](const Image& i) { return FormTop(i) > kAreaTop; }, kTimeoutMs)) << Log();
  const Image plain = Settled();
  Shot("wps-modify-address");
  ASSERT_TRUE(Send("@OK").has_value());
  ASSERT_TRUE(Send("? 77").has_value());
  ASSERT_TRUE(LogHas("(0077)h")) << Log();
  EXPECT_TRUE(Area(Settled()) == Area(plain)) << "nothing chosen: the form stays as it was";

  // The symbol list's text rows: all data symbols, then only those the
  // pattern takes.
  // The form's left edge is its title bar's; the list lies below the five
  // field rows and above OK and CANCEL, its names left of cell 15.
  const int top = FormTop(plain);
  int left = 500;
  while (left > 0 && plain.Near(left - 1, top + 1, Rgb{0, 0, 0x80}, 8)) --left;
  const auto listRows = [&](const Image& i) { return TextRows(i, left + 4, left + 150, top + 200, top + 320); };
  const int all = listRows(plain);
  EXPECT_GT(all, 2);
  // The pattern field, from cell 11.
  ASSERT_NO_FATAL_FAILURE(Click(left + 150, top + 37));
  ASSERT_TRUE(display_->Xdotool({"key", "End", "BackSpace", "BackSpace"}));
  ASSERT_NO_FATAL_FAILURE(Type("lev*"));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return listRows(i) == 1; }, kTimeoutMs)) << all;
  Shot("wps-pattern");
}

// The background of C-watch's value and alias edits.
constexpr Rgb kEditBlue{166, 202, 240};

// USER's output is cream; C-watch's check boxes come in the order Static,
// Auto, Hex-dec, and a negative width is reported (as an invalid line).
TEST_F(WindowStateSession, UserOutputColourAndTheCWatchControls) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("USER"));
  EXPECT_TRUE(display_->WaitFor([](const Image& i) { return i.Near(800, 300, Rgb{255, 251, 240}, 1); }, kTimeoutMs));
  Shot("user-output");
  ASSERT_NO_FATAL_FAILURE(OpenAlone("CWATCH"));
  Settled();
  // The first box is Static's: it clears the static flag.
  ASSERT_NO_FATAL_FAILURE(Click(16, kAreaTop + 16));
  Settled();
  Shot("cwatch-static-off");
  // The error box reports the line (the screenshot shows its code, 21050);
  // it closes with Escape.
  ASSERT_TRUE(Send("CWP WIDTH -1").has_value());
  EXPECT_TRUE(CloseErrorBox("cwatch-width-error"));
  ASSERT_TRUE(Send("@WINDOW CLOSE ALL").has_value());
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  CProfile profile;
  ASSERT_TRUE(profile.Open(Profile(), true, false));
  int32_t config[3] = {-1, -1, -1};
  ASSERT_GE(profile.GetProfile("C-Watchpoint:1=ConfigInfo", config, sizeof config), 0);
  EXPECT_EQ(config[0], 0) << "static";
  EXPECT_EQ(config[1], 1) << "auto";
}

// C-watch's words show at once while another window is active, and CWP
// ALIAS without arguments opens the alias edit on the selected watch entry.
TEST_F(WindowStateSession, CWatchWordsShowWhileInactiveAndTheAliasEditOpens) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("CWATCH"));
  ASSERT_NO_FATAL_FAILURE(Run("CWP STATIC OFF\nCWP AUTO OFF\nCWP ADD level\nCWP HEX\n"));
  Settled();
  // The entry's row, selected by a press on its name.
  constexpr int kRowY = kAreaTop + 25 + 10;
  ASSERT_NO_FATAL_FAILURE(Click(40, kRowY));
  Settled();
  Shot("cwatch-entry-hex");
  // REGISTER opens beside it and becomes the active window.
  ASSERT_NO_FATAL_FAILURE(Run("WINDOW NEW REGISTER\nWINDOW TILE\n"));
  const Image tiled = Settled();
  ASSERT_TRUE(Send("CWP DECIMAL").has_value());
  // The entry's value cell in the lower, inactive window.
  const auto value = [](const Image& i) { return Region(i, 158, 400, 410, 430); };
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return value(i) != value(tiled); }, kTimeoutMs))
      << "the value shows in decimal";
  Shot("cwatch-inactive-decimal");
  // The first double click on the inactive window's value opens its edit.
  ASSERT_TRUE(display_->Xdotool({"mousemove", "300", "420", "click", "--repeat", "2", "--delay", "80", "1"}));
  EXPECT_TRUE(display_->WaitFor([](const Image& i) { return i.Near(500, 420, kEditBlue, 1); }, kTimeoutMs));
  Shot("cwatch-inactive-double-click");
  ASSERT_TRUE(Send("@CANCEL").has_value());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("CWATCH"));
  Settled();
  ASSERT_NO_FATAL_FAILURE(Click(40, kRowY));
  Settled();
  // The alias edit: a pale blue field over the name column of the row.
  const auto editShown = [&](const Image& i) { return i.Near(60, kRowY, kEditBlue, 1); };
  ASSERT_TRUE(Send("CWP ALIAS").has_value());
  EXPECT_TRUE(display_->WaitFor(editShown, kTimeoutMs));
  Shot("cwatch-alias-edit");
  ASSERT_NO_FATAL_FAILURE(Type("speed"));
  ASSERT_TRUE(Key("Return"));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return !editShown(i); }, kTimeoutMs));
  Shot("cwatch-alias-set");
  // A double click on the value opens its edit with nothing selected.
  ASSERT_TRUE(display_->Xdotool({"mousemove", "300", std::to_string(kRowY), "click", "--repeat", "2", "--delay", "80", "1"}));
  const auto selectionBlue = [&](const Image& i) {
    int blue = 0;
    for (int y = kRowY - 8; y <= kRowY + 8; ++y)
      for (int x = 158; x < 600; ++x) {
        const Rgb c = i.At(x, y);
        blue += c.b > 180 && c.r < 120 && c.g > 80 && c.g < 180;
      }
    return blue;
  };
  Image edit;
  EXPECT_TRUE(display_->WaitFor([](const Image& i) { return i.Near(500, kRowY, kEditBlue, 1); }, kTimeoutMs, &edit));
  Settled();
  Shot("cwatch-value-edit");
  const Image opened = Settled();
  // (A few edge pixels of the text on the edit's pale blue count too.)
  EXPECT_LT(selectionBlue(opened), 10);
  // The edit is one row high: the field's blue ends within the row.
  int white = 0;
  for (int y = kRowY; y < kRowY + 40 && opened.Near(500, y, kEditBlue, 1); ++y) ++white;
  EXPECT_LT(white, 12) << "rows below the middle of the entry's row";
  ASSERT_TRUE(Send("@CANCEL").has_value());
  // The selected entry's bar stays left of a narrow split bar.
  ASSERT_TRUE(Send("CWP WIDTH 30").has_value());
  const auto barPastSplit = [&](const Image& i) {
    int bar = 0;
    for (int y = kRowY - 5; y <= kRowY + 5; ++y)
      for (int x = 36; x < 140; ++x) bar += i.Near(x, y, Rgb{0xC0, 0xC0, 0xC0}, 2) || i.Near(x, y, Rgb{0, 0, 0x80}, 2);
    return bar;
  };
  const Image narrow = Settled();
  Shot("cwatch-narrow-split");
  EXPECT_EQ(barPastSplit(narrow), 0);
  EXPECT_EQ(AliasesKept(), (std::vector<std::string>{"speed"}));
}

// C-watch's menu on a watch entry: "Set Alias of This Watchpoint" opens the
// alias edit on the entry; the alias typed there is the entry's name.
TEST_F(WindowStateSession, TheCWatchMenuSetsTheAliasOfAnEntry) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("CWATCH"));
  ASSERT_NO_FATAL_FAILURE(Run("CWP STATIC OFF\nCWP AUTO OFF\nCWP ADD level\n"));
  constexpr int kRowY = kAreaTop + 25 + 10;
  ASSERT_NO_FATAL_FAILURE(Click(40, kRowY));
  const auto name = [](const Image& i) { return Region(i, 20, 150, kRowY - 8, kRowY + 8); };
  const Image before = Settled();
  const auto editShown = [&](const Image& i) { return i.Near(60, kRowY, kEditBlue, 1); };
  ASSERT_FALSE(editShown(before));
  // The entry's menu by a right click on it; "i" picks the item.
  const size_t menus = MenusShown();
  bool open = false;
  for (int press = 0; press < 3 && !open; ++press) {
    ASSERT_TRUE(display_->Xdotool({"mousemove", "40", std::to_string(kRowY), "click", "3"}));
    open = testing_gui::WaitUntil([&] { return MenusShown() > menus; }, 5000);
  }
  ASSERT_TRUE(open);
  Shot("cwatch-entry-menu");
  ASSERT_TRUE(Key("i"));
  ASSERT_TRUE(display_->WaitFor(editShown, kTimeoutMs));
  Shot("cwatch-menu-alias-edit");
  ASSERT_NO_FATAL_FAILURE(Type("speed"));
  ASSERT_TRUE(Key("Return"));
  Image named;
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return !editShown(i) && name(i) != name(before); }, kTimeoutMs,
                                &named));
  Shot("cwatch-menu-alias-set");
  EXPECT_EQ(AliasesKept(), (std::vector<std::string>{"speed"}));
}

// With line numbers on, every text row of a source file has its number in
// CODE's gutter: the comments, directives and labels of counter.S that
// have no address too, not only the instructions.
TEST_F(WindowStateSession, CodeNumbersEveryTextRowOfASourceFile) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("CODE"));
  ASSERT_NO_FATAL_FAILURE(Run("CODE MODULE COUNTER.S 1\nCODE LINENUMBER ON\n"));
  const Image shown = Settled();
  Shot("code-line-numbers");
  // Row by row of pixels below the header: a row with text right of the
  // gutter has the number's ink in the gutter's cells 4 to 10 beside it.
  int textRows = 0, unnumbered = 0, first = -1;
  for (int y = kAreaTop + 40; y < shown.height - 80; ++y) {
    if (qorqnt_session::DarkShare(shown, qorqnt_session::kCodeTextX, qorqnt_session::kCodeTextX + 300, y, y + 1) == 0)
      continue;
    ++textRows;
    if (qorqnt_session::DarkShare(shown, 4 + 4 * 10, 4 + 11 * 10, y - 6, y + 7) == 0) {
      if (unnumbered++ == 0) first = y;
    }
  }
  EXPECT_GT(textRows, 100) << "CODE shows no source";
  EXPECT_EQ(unnumbered, 0) << "text rows without a number, the first at y " << first;
}

// CODE's module selector follows a jump into another module.
TEST_F(WindowStateSession, CodeModuleSelectorFollowsAJumpIntoAnotherModule) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("CODE"));
  const auto selector = [](const Image& i) { return Region(i, 16, 215, kAreaTop + 10, kAreaTop + 24); };
  ASSERT_NO_FATAL_FAILURE(Run("CODE MODULE COUNT_STEP.S\n"));
  const Image chosen = Settled();
  Shot("code-module-chosen");
  ASSERT_NO_FATAL_FAILURE(Run("CODE MODULE COUNTER.S\n"));
  EXPECT_FALSE(selector(Settled()) == selector(chosen));
  // add_step, in COUNT_STEP.S.
  ASSERT_NO_FATAL_FAILURE(Run("JUMP 8016\n"));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return selector(i) == selector(chosen); }, kTimeoutMs));
  Shot("code-module-jumped");
}

// The left and right end of the pixels in a rectangle that `is` takes,
// or {-1, -1}.
std::pair<int, int> Span(const Image& i, int x0, int x1, int y0, int y1, const std::function<bool(Rgb)>& is) {
  std::pair<int, int> out{-1, -1};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (is(i.At(x, y))) {
        out.first = out.first < 0 ? x : std::min(out.first, x);
        out.second = std::max(out.second, x);
      }
  return out;
}

// CODE's gutter, tiled alone (4 pixels in, cells of 10 by 19): on the PC's
// line (0x8004, breakpoint 1) the number in cells 0-1, the triangle from
// 7/3 cells one cell wide, the address centred in cells 4-9 and the red
// circle centred on cell 11's left border; two lines below (0x800A) the
// same for breakpoint 2 without the circle; the gutter on the window's
// cream, the pane's text from cell 12.
TEST_F(WindowStateSession, CodesGutterPutsItsMarksInTheirColumns) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("CODE"));
  constexpr int kLeft = 4, kCell = 10, kLine = 19;
  const auto red = [](Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; };
  const auto navy = [](Rgb c) { return c.r < 40 && c.g < 40 && c.b > 90 && c.b < 170; };
  const auto ink = [](Rgb c) { return c.r < 90 && c.g < 90 && c.b < 90; };
  const auto pcLine = [&](const Image& i) {
    int first = -1, last = -1;
    for (int y = kAreaTop + 40; y < i.height - 60; ++y)
      if (Span(i, kLeft, kLeft + 12 * kCell, y, y + 1, red).first >= 0) {
        if (first < 0) first = y;
        last = y;
      }
    return first < 0 ? -1 : (first + last) / 2;
  };
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return pcLine(i) > 0; }, kTimeoutMs));
  const Image code = Settled();
  Shot("code-gutter");
  const int pc = pcLine(code);
  ASSERT_GT(pc, 0);
  // The circle: radius (cell width + line height) / 5.
  const auto circle = Span(code, kLeft, kLeft + 12 * kCell + 20, pc - kLine, pc + kLine, red);
  EXPECT_NEAR((circle.first + circle.second) / 2.0, kLeft + 11 * kCell, 1.5);
  EXPECT_NEAR(circle.second - circle.first, 2 * ((kCell + kLine) / 5), 2);
  for (const int y : {pc, pc + 2 * kLine}) {
    SCOPED_TRACE(y == pc ? "breakpoint 1, at the PC" : "breakpoint 2");
    const int y0 = y - kLine / 2 + 1, y1 = y + kLine / 2;
    const auto triangle = Span(code, kLeft, kLeft + 6 * kCell, y0, y1, navy);
    EXPECT_NEAR(triangle.first, kLeft + 7 * kCell / 3, 1);
    EXPECT_NEAR(triangle.second, kLeft + 7 * kCell / 3 + kCell, 1);
    const auto number = Span(code, kLeft, kLeft + 7 * kCell / 3, y0, y1, ink);
    EXPECT_GE(number.first, kLeft);
    EXPECT_LE(number.second, kLeft + 2 * kCell);
    EXPECT_NEAR((number.first + number.second) / 2.0, kLeft + kCell, 2);
    const auto address = Span(code, kLeft + 7 * kCell / 3 + kCell + 2, kLeft + 11 * kCell, y0, y1, ink);
    EXPECT_GE(address.first, kLeft + 4 * kCell);
    EXPECT_LE(address.second, kLeft + 10 * kCell);
    EXPECT_NEAR((address.first + address.second) / 2.0, kLeft + 7 * kCell, 2);
  }
  // The PC's line "1:  callf ..." starts in the pane's first cell.
  const auto text = Span(code, kLeft + 11 * kCell + 8, kLeft + 14 * kCell, pc - kLine / 2 + 1, pc + kLine / 2, ink);
  EXPECT_GE(text.first, kLeft + 12 * kCell);
  EXPECT_LT(text.first, kLeft + 13 * kCell);
  EXPECT_TRUE(code.Near(kLeft + 35, pc + kLine, Rgb{255, 251, 240}, 2));
}

// A click into CODE right after it was tiled below WATCH and told to show
// a line lands on the line the screen showed when it was made: "level:
// .2byte 1234" (a label in its first cells, nothing after cell 19), found
// in the first frame that shows it, gets the cursor (the pale blue band,
// a dark block behind its last character) and stays where it was. Made
// afresh a few times.
TEST_F(WindowStateSession, AClickIntoCodeRightAfterItsLayoutTakesTheLineShown) {
  using qorqnt_session::CodeCursorBand;
  using qorqnt_session::CodeLevelLine;
  ASSERT_NO_FATAL_FAILURE(Launch());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(
        Run("WINDOW CLOSE ALL\nWINDOW NEW CODE\nWINDOW NEW WATCH\nWINDOW TILE\nCODE MODULE VARS.S 17\n"));
    Image seen;
    ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return CodeLevelLine(i) > 0; }, kTimeoutMs, &seen));
    const int y = CodeLevelLine(seen);
    ASSERT_NO_FATAL_FAILURE(Click(700, y));
    const bool onTheLine =
        display_->WaitFor([&](const Image& i) { return qorqnt_session::CodeCursorBehindLevel(i, y); }, kTimeoutMs);
    if (!onTheLine) Shot("code-click-missed-" + std::to_string(round));
    ASSERT_TRUE(onTheLine) << "clicked at " << y << ", cursor band at " << CodeCursorBand(Settled());
    EXPECT_EQ(CodeLevelLine(Settled()), y);
  }
  Shot("code-clicked");
}

// CODE's keyboard goes to its pane when the window is activated (by its
// title bar): Down moves the cursor's pale blue band a line down and
// leaves the display-mode selector as it was.
TEST_F(WindowStateSession, CodeActivatedByItsTitleTakesKeysInItsPane) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("CODE"));
  const auto band = [](const Image& i) {
    int first = -1, last = -1;
    for (int y = kAreaTop + 40; y < i.height - 60; ++y)
      if (i.Near(700, y, Rgb{166, 202, 240}, 6)) {
        if (first < 0) first = y;
        last = y;
      }
    return first < 0 ? -1 : (first + last) / 2;
  };
  const auto selector = [](const Image& i) { return Region(i, 16, 215, kAreaTop + 10, kAreaTop + 24); };
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return band(i) > 0; }, kTimeoutMs));
  ASSERT_NO_FATAL_FAILURE(Click(300, kAreaTop - 10));
  const Image before = Settled();
  ASSERT_GT(band(before), 0);
  ASSERT_TRUE(Key("Down"));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return band(i) == band(before) + 19; }, kTimeoutMs))
      << (Shot("code-down-not-taken"), "");
  EXPECT_EQ(selector(Settled()), selector(before));
  Shot("code-down");
}

// TRACE's header: B, PC, Code, OPC, then the entry number on pale green;
// the PC cell turns red once the mask cares about the PC, the B cell once
// it cares about a bit the rows mark (INTERRUPT's 27), not for the BRANCH
// field's bit 28.
TEST_F(WindowStateSession, TheTraceHeaderLaysOutItsCellsAndMarksTheMask) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("TRACE"));
  const auto count = [](const Image& i, Rgb colour, int x0, int x1) {
    int n = 0;
    for (int y = kAreaTop; y < kAreaTop + 20; ++y)
      for (int x = x0; x < x1; ++x) n += i.Near(x, y, colour, 2);
    return n;
  };
  constexpr Rgb kPaleGreen{192, 220, 192}, kRed{255, 0, 0};
  // The number's cell starts 29 cells in (2 + 8 + 11 + 8).
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return count(i, kPaleGreen, 4 + 290, 4 + 350) > 100; }, kTimeoutMs));
  EXPECT_EQ(count(Settled(), kRed, 0, 400), 0);
  Shot("trace-header");
  ASSERT_TRUE(Send("TRACE MASK PC:1X").has_value());
  // The PC cell, 2 cells in: a red field, not only red letters.
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return count(i, kRed, 4 + 20, 4 + 45) > 150; }, kTimeoutMs));
  Shot("trace-header-masked");
  // The B cell, the first: BRANCH alone leaves it as it is, INTERRUPT lights it.
  ASSERT_TRUE(Send("TRACE MASK CLEAR").has_value());
  ASSERT_TRUE(Send("TRACE MASK BRANCH:1").has_value());
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return count(i, kRed, 0, 400) == 0; }, kTimeoutMs));
  EXPECT_EQ(count(Settled(), kRed, 0, 20), 0);
  ASSERT_TRUE(Send("TRACE MASK INTERRUPT:0").has_value());
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return count(i, kRed, 0, 20) > 30; }, kTimeoutMs));
  Shot("trace-header-b-cell");
}

// A window opened from USER's command line or from the View menu takes the
// keyboard: what is typed next edits REGISTER's R0 (Page Up takes the
// cursor there from where the window kept it), not USER's line.
TEST_F(WindowStateSession, AWindowOpenedFromTheCommandLineOrTheMenuTakesTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  const struct {
    const char* how;
    const char* menuKey;  // null: typed into USER's line
    const char* kind;
    const char* typed;
    const char* check;
    const char* want;
  } ways[] = {{"command-line", nullptr, "REGISTER", "1234", "R", "R0=1234"},
              {"view-menu", "r", "REGISTER", "4321", "R", "R0=4321"}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    ASSERT_NO_FATAL_FAILURE(OpenAlone("USER"));
    // The line once the window has settled (opened and tiled).
    SettledArea();
    int lineY = -1;
    ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return (lineY = CommandLineY(i)) > 0; }, kTimeoutMs));
    ASSERT_NO_FATAL_FAILURE(Click(300, lineY));
    Image before;
    ASSERT_TRUE(display_->Grab(before));
    if (way.menuKey == nullptr) {
      ASSERT_NO_FATAL_FAILURE(Type(std::string("WINDOW NEW ") + way.kind));
      ASSERT_TRUE(Key("Return"));
    } else {
      const size_t shown = MenusShown();
      ASSERT_TRUE(Key("alt+v"));
      ASSERT_TRUE(testing_gui::WaitUntil([&] { return MenusShown() > shown; }, kTimeoutMs));
      ASSERT_TRUE(Key(way.menuKey));
      ASSERT_TRUE(testing_gui::WaitUntil([&] { return MenusShown() == 0; }, kTimeoutMs));
    }
    // The window shows over USER's output.
    ASSERT_TRUE(display_->WaitFor(
        [&](const Image& i) {
          int changed = 0;
          for (int y = kAreaTop + 40; y < kAreaTop + 200; y += 2)
            for (int x = 40; x < 250; x += 2) changed += !(i.At(x, y) == before.At(x, y));
          return changed > 500;
        },
        kTimeoutMs))
        << (Shot(std::string("focus-") + way.how + "-not-opened"), Log());
    Shot(std::string("focus-") + way.how + "-opened");
    ASSERT_TRUE(Key("Prior"));
    ASSERT_NO_FATAL_FAILURE(Type(way.typed));
    ASSERT_TRUE(Key("Return"));
    EXPECT_TRUE(testing_gui::WaitUntil(
        [&] {
          Send(way.check);
          if (Log().find(way.want) != std::string::npos) return true;
          std::this_thread::sleep_for(std::chrono::milliseconds(1000));
          return false;
        },
        kTimeoutMs))
        << Log();
    Shot(std::string("focus-") + way.how + "-typed");
  }
}

// WATCH on a full table of 32 entries names a target that is neither a
// symbol nor an address, as it does on a table with room.
TEST_F(WindowStateSession, AFullWatchTableStillNamesABadTarget) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("WATCH"));
  std::string lines = "ERROR USER\n";
  for (int i = 0; i < 32; ++i) lines += "WP counter\n";
  ASSERT_NO_FATAL_FAILURE(Run(lines));
  ASSERT_TRUE(Send("WP nosuchname+").has_value());
  EXPECT_TRUE(LogHas("Code:21051")) << Log();
  Shot("watch-full-bad-target");
}

}  // namespace
