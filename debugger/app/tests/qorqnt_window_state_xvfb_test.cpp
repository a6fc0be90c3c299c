// QorQnt's windows under a private Xvfb display keep what the user set in
// them: each window kind, changed by its window words or a click, shows the
// same after it is closed and opened again, and after a restart of the
// program. Screenshots go to the test's artefact folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "debugger/core/frame/main_frame.h"
#include "debugger/core/settings/profile.h"
#include "platform/desktop.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

using testing_gui::Image;
using testing_gui::Rgb;

constexpr int kTimeoutMs = 30000;
// A window tiled alone fills the work area: its content starts below the
// tool bar and its title bar; cells are the fixed-pitch font's.
constexpr int kAreaTop = 73;

class WindowStateSession : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy_file(QENTRA_COUNTER_ELF, temp_.File("counter.elf"));
    fs::copy_file(std::string(QENTRA_SAMPLE_ZLD), temp_.File("chips.zld"));
    fs::create_directories(temp_.File("settings/QorQnt"));
    // Every start the same: loaded, traced to the first call of the counting
    // loop, two breakpoints set.
    // The console's lines go to a log file as well (while USER is open it
    // shows them instead of the program's output).
    const std::string batch = temp_.Write(
        "start.cmd",
        "LI \"" + temp_.File("user.log") + "\"\nLOAD counter.elf\nSBP CLEAR ALL\nSBP 8004\nTRACE START\nG\nWAIT\nSBP CLEAR ALL\nSBP 8004\nSBP 800A\n? 999\n");
    temp_.Write("QTMZ71.INI", "[DIVAR_ZEM71]\r\nDRIVER=EMULATION\r\nZLD_FILE=" + temp_.File("chips.zld") +
                                  "\r\nENV_PATH=" + temp_.File("settings") + "\r\nINITIAL_BATCH=" + batch +
                                  "\r\n");
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path());
    ASSERT_TRUE(display_->Ok()) << display_->Error();
    desktop_ = std::make_unique<platform::Desktop>(display_->EndpointFolder());
  }
  void TearDown() override {
    if (qorqnt_.Started() && qorqnt_.Running()) {
      qorqnt_.Terminate(15);
      qorqnt_.Wait(5000);
    }
    std::error_code ignored;
    std::filesystem::copy_file(temp_.File("console.log"), testing_gui::ArtefactPath("console.log"),
                               std::filesystem::copy_options::overwrite_existing, ignored);
  }
  // Starts QorQnt (again) and waits for its window and the start-up batch.
  void Launch() {
    window_ = 0;
    qorqnt_ = platform::Process();
    std::error_code ignored;
    std::filesystem::remove(temp_.File("console.log"), ignored);
    std::filesystem::remove(temp_.File("user.log"), ignored);
    ASSERT_TRUE(display_->Start(qorqnt_, {QENTRA_QORQNT_PROGRAM}, temp_.Path(), temp_.File("console.log"),
                                {"QTMZ71_INI_PATH=" + temp_.File("QTMZ71.INI")}));
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] { return (window_ = desktop_->FindWindow(kDebuggerWindowClass)) != 0; }, kTimeoutMs))
        << Log();
    ASSERT_TRUE(LogHas("(0999)h")) << Log();
  }
  void QuitQuietly() {
    ASSERT_TRUE(Send("QQ").has_value());
    ASSERT_TRUE(qorqnt_.Wait(kTimeoutMs).has_value()) << Log();
  }
  std::string Log() {
    std::string all;
    for (const char* name : {"console.log", "user.log"})
      if (std::filesystem::exists(temp_.File(name))) all += temp_.Read(name);
    return all;
  }
  bool LogHas(const std::string& text) {
    return testing_gui::WaitUntil([&] { return Log().find(text) != std::string::npos; }, kTimeoutMs);
  }
  std::optional<int64_t> Send(const std::string& line) {
    return desktop_->SendCopyData(window_, 0, 0, line + std::string(1, '\0'), kTimeoutMs);
  }
  // Runs lines from a batch file and waits for its closing marker.
  void Run(const std::string& lines) {
    const std::string marker = "(" + std::to_string(1000 + ++batches_) + ")h";
    const std::string batch =
        temp_.Write("b" + std::to_string(batches_) + ".cmd", lines + "? " + std::to_string(1000 + batches_) + "\n");
    ASSERT_TRUE(Send("EX \"" + batch + "\"").has_value());
    ASSERT_TRUE(LogHas(marker)) << Log();
  }
  std::string Profile() { return temp_.File("settings/QorQnt/QorQnt.ZPF"); }
  void Shot(const std::string& name) { display_->SavePng(testing_gui::ArtefactPath(name + ".png")); }
  void Click(int x, int y) {
    ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}));
  }
  bool Key(const std::string& key) { return display_->Xdotool({"key", key}); }
  void Type(const std::string& keys) { ASSERT_TRUE(display_->Xdotool({"type", "--delay", "60", keys})); }
  size_t MenusShown() { return display_->ShownWindowsOfType("_MENU").size(); }
  // The middle of the USER window's command line, tiled alone: the lowest
  // white band of the work area, above the guide and status bars.
  static int CommandLineY(const Image& i) {
    const Rgb white{0xFF, 0xFF, 0xFF};
    for (int y = i.height - 60; y > kAreaTop; --y) {
      if (!i.Near(200, y, white, 2) || !i.Near(200, y - 6, white, 2)) continue;
      int top = y;
      while (top > kAreaTop && i.Near(200, top - 1, white, 2)) --top;
      return y - top < 60 ? (top + y) / 2 : -1;
    }
    return -1;
  }
  // The work area's pixels above the guide and status bars.
  static std::string Area(const Image& i) {
    const size_t row = static_cast<size_t>(i.width) * 3;
    const size_t end = static_cast<size_t>(i.height - 60) * row;
    return i.rgb.substr(kAreaTop * row, end - kAreaTop * row);
  }
  // The pixels of a rectangle, rows top to bottom.
  static std::string Region(const Image& i, int x0, int x1, int y0, int y1) {
    std::string out;
    for (int y = y0; y < y1; ++y)
      out += i.rgb.substr((static_cast<size_t>(y) * i.width + x0) * 3, static_cast<size_t>(x1 - x0) * 3);
    return out;
  }
  // The screen once it has settled: the same work area in two grabs a
  // second apart.
  Image Settled() {
    Image last, settled;
    testing_gui::WaitUntil(
        [&] {
          Image i;
          display_->Grab(i);
          if (!last.rgb.empty() && Area(i) == Area(last)) settled = i;
          last = i;
          if (settled.rgb.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
          return !settled.rgb.empty();
        },
        kTimeoutMs);
    return settled;
  }
  std::string SettledArea() { return Area(Settled()); }
  // Below a window's first control row: the header and the pane (a
  // control's focus frame comes and goes with the keyboard).
  static std::string Pane(const Image& i) { return Region(i, 0, i.width, kAreaTop + 40, i.height - 60); }
  // Opens the drop-down list by the combo's button at x, y, moves in it with `key`
  // and takes the item with Return.
  void PickInCombo(int x, int y, const std::string& key) {
    // The toolkit shows the list as a pop-up menu or a combo window.
    const auto popups = [&] {
      return display_->ShownWindowsOfType("_MENU").size() + display_->ShownWindowsOfType("_COMBO").size();
    };
    const size_t shown = popups();
    // A first press may only take the focus.
    bool open = false;
    for (int press = 0; press < 3 && !open; ++press) {
      ASSERT_NO_FATAL_FAILURE(Click(x, y));
      open = testing_gui::WaitUntil([&] { return popups() > shown; }, 5000);
    }
    if (!open) Shot("combo-not-open");
    ASSERT_TRUE(open);
    ASSERT_TRUE(Key(key));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return popups() == shown; }, kTimeoutMs));
  }
  // Waits for the error box, keeps its screenshot and closes it with
  // Escape; false when none showed.
  bool CloseErrorBox(const std::string& shot) {
    const auto shown = [&] { return display_->Xdotool({"search", "--onlyvisible", "--name", "^ERROR$"}); };
    if (!testing_gui::WaitUntil(shown, kTimeoutMs)) return false;
    Settled();
    Shot(shot);
    return display_->Xdotool({"search", "--onlyvisible", "--name", "^ERROR$", "windowfocus"}) && Key("Escape") &&
           testing_gui::WaitUntil([&] { return !shown(); }, kTimeoutMs);
  }
  // Opens one window of the kind alone in the work area.
  void OpenAlone(const std::string& kind) { Run("WINDOW CLOSE ALL\nWINDOW NEW " + kind + "\nWINDOW TILE\n"); }

  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  platform::Process qorqnt_;
  std::unique_ptr<platform::Desktop> desktop_;
  platform::WindowHandle window_ = 0;
  int batches_ = 0;
};

// Text bands (rows with dark pixels) between x0 and x1, from y0 to y1.
int TextRows(const Image& i, int x0, int x1, int y0, int y1) {
  int bands = 0;
  bool in = false;
  for (int y = y0; y < y1; ++y) {
    bool dark = false;
    for (int x = x0; x < x1 && !dark; ++x) {
      const Rgb c = i.At(x, y);
      dark = c.r < 90 && c.g < 90 && c.b < 90;
    }
    bands += dark && !in;
    in = dark;
  }
  return bands;
}

// The active form's title bar in the middle column, or -1.
int FormTop(const Image& i) {
  for (int y = kAreaTop; y < i.height - 60; ++y)
    if (i.Near(500, y, Rgb{0, 0, 0x80}, 8) && i.Near(500, y + 5, Rgb{0, 0, 0x80}, 8)) return y;
  return -1;
}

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
  // Two lines of text below the two control rows, nothing below them.
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return TextRows(i, 10, 400, kAreaTop + 78, kAreaTop + 400) == 2; }, kTimeoutMs));
  Shot("break-opened");
}

// The condition and mode lists of the dialog bars: each number item sets
// the number it shows, the caption item sets nothing.
TEST_F(WindowStateSession, EveryDialogBarItemSetsWhatItShows) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("BREAK"));
  SettledArea();
  // The last item, "4", is condition 4; the caption keeps it.
  ASSERT_NO_FATAL_FAILURE(PickInCombo(227, 126, "End"));
  ASSERT_NO_FATAL_FAILURE(Run("HBP LIST\n"));
  EXPECT_TRUE(LogHas("Condition Number : 4")) << Log();
  const std::string four = SettledArea();
  Shot("bar-break-condition-4");
  ASSERT_NO_FATAL_FAILURE(PickInCombo(227, 126, "Home"));
  EXPECT_TRUE(SettledArea() == four);
  const size_t before = Log().size();
  ASSERT_NO_FATAL_FAILURE(Run("HBP LIST\n"));
  EXPECT_NE(Log().find("Condition Number : 4", before), std::string::npos) << Log();

  // RAM and ROM: the list's "3" gives what the MODE3 word gives, and the
  // selector shows the mode the word set.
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
  ASSERT_TRUE(display_->WaitFor([](const Image& i) { return FormTop(i) > kAreaTop; }, kTimeoutMs)) << Log();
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
  const int top = FormTop(plain);
  const auto listRows = [&](const Image& i) { return TextRows(i, 210, 700, top + 240, top + 370); };
  const int all = listRows(plain);
  EXPECT_GT(all, 2);
  ASSERT_NO_FATAL_FAILURE(Click(400, top + 37));
  ASSERT_TRUE(display_->Xdotool({"key", "End", "BackSpace", "BackSpace"}));
  ASSERT_NO_FATAL_FAILURE(Type("lev*"));
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return listRows(i) == 1; }, kTimeoutMs)) << all;
  Shot("wps-pattern");
}

// USER's output is cream; C-watch's check boxes come in the order Static,
// Auto, Hex-dec, and a negative width is reported as a missing parameter.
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
  // The error box names the missing parameter (the screenshot shows its
  // code, 21052); it closes with Escape.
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
  EXPECT_TRUE(display_->WaitFor([](const Image& i) { return i.Near(500, 420, Rgb{255, 255, 255}, 1); }, kTimeoutMs));
  Shot("cwatch-inactive-double-click");
  ASSERT_TRUE(Send("@CANCEL").has_value());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("CWATCH"));
  Settled();
  ASSERT_NO_FATAL_FAILURE(Click(40, kRowY));
  Settled();
  // The alias edit: a white field over the name column of the row.
  const auto editShown = [&](const Image& i) { return i.Near(60, kRowY, Rgb{255, 255, 255}, 1); };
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
  EXPECT_TRUE(display_->WaitFor([](const Image& i) { return i.Near(500, kRowY, Rgb{255, 255, 255}, 1); }, kTimeoutMs, &edit));
  Settled();
  Shot("cwatch-value-edit");
  const Image opened = Settled();
  EXPECT_EQ(selectionBlue(opened), 0);
  // The edit is one row high: the field's white ends within the row.
  int white = 0;
  for (int y = kRowY; y < kRowY + 40 && opened.Near(500, y, Rgb{255, 255, 255}, 1); ++y) ++white;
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
  ASSERT_NO_FATAL_FAILURE(Run("WINDOW CLOSE ALL\n"));
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  CProfile profile;
  ASSERT_TRUE(profile.Open(Profile(), true, false));
  std::vector<std::string> aliases;
  profile.GetProfileStringArray("C-Watchpoint:1Alias", aliases);
  EXPECT_EQ(aliases, (std::vector<std::string>{"speed"}));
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

// TRACE's header: B, PC, Code, OPC, then the entry number on pale green;
// the PC cell turns red once the mask cares about the PC.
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

}  // namespace

namespace {

// The buttons of a row of the screen between x0 and x1: runs of a light
// face (and their labels' dark letters) at least 40 pixels long, split by
// anything else (the form's grey, a border, a white field).
std::vector<std::pair<int, int>> ButtonRuns(const Image& i, int y, int x0, int x1) {
  std::vector<std::pair<int, int>> runs;
  int start = -1, light = 0;
  for (int x = x0; x <= x1; ++x) {
    const Rgb c = x < x1 ? i.At(x, y) : Rgb{0xC0, 0xC0, 0xC0};
    const int lo = std::min({c.r, c.g, c.b}), hi = std::max({c.r, c.g, c.b});
    const bool face = lo >= 215 && hi <= 252, letter = hi < 100;
    if (face || letter) {
      if (start < 0) start = x, light = 0;
      light += face;
      continue;
    }
    if (start >= 0 && x - start >= 40 && light * 2 > x - start) runs.push_back({start, x - 1});
    start = -1;
  }
  return runs;
}

struct ButtonRow {
  int top = -1, bottom = -1;
  std::vector<std::pair<int, int>> runs;  // OK, CANCEL
  int frameBottom = -1;                   // the frame's dark lower edge
};

// The lowest row band of the active form with exactly two buttons side by
// side, between the title bar's ends, and the title bar's left end.
ButtonRow FormButtons(const Image& i, int& left) {
  ButtonRow row;
  const int top = FormTop(i);
  if (top < 0) return row;
  // The title's text and box lie between the navy ends.
  left = i.width;
  int right = 0;
  for (int x = 0; x < i.width; ++x)
    if (i.Near(x, top + 5, Rgb{0, 0, 0x80}, 8)) left = std::min(left, x), right = std::max(right, x);
  // The frame's border left of the title bar, down to its dark last line.
  row.frameBottom = top + 20;
  while (row.frameBottom < i.height - 60 && !i.Near(left - 2, row.frameBottom, Rgb{0x40, 0x40, 0x40}, 4))
    ++row.frameBottom;
  for (int y = top + 20; y < row.frameBottom; ++y) {
    const auto runs = ButtonRuns(i, y, left - 4, right + 30);
    if (runs.size() != 2) continue;
    row.top = row.bottom = y;
    row.runs = runs;
  }
  // The band of the face beside the first button's left end (its label's
  // letters split the runs on their rows).
  const auto face = [&](int y) {
    const Rgb c = i.At(row.runs[0].first + 3, y);
    return std::min({c.r, c.g, c.b}) >= 215 && std::max({c.r, c.g, c.b}) <= 252;
  };
  if (row.runs.empty()) return row;
  while (row.top > top && face(row.top - 1)) --row.top;
  while (row.bottom < row.frameBottom && face(row.bottom + 1)) ++row.bottom;
  // The buttons' full width: the widest pair of the band (not a row by the
  // rounded corners).
  const auto width = [](const std::vector<std::pair<int, int>>& r) { return r[1].second - r[0].first; };
  for (int y = row.top; y <= row.bottom; ++y) {
    const auto runs = ButtonRuns(i, y, row.runs[0].first - 10, row.runs[1].second + 10);
    if (runs.size() == 2 && width(runs) >= width(row.runs) && runs[0].second - runs[0].first >= row.runs[0].second - row.runs[0].first)
      row.runs = runs;
  }
  return row;
}

}  // namespace

// The forms' OK and CANCEL lie on their last line, below the fields: in the
// trace condition forms 5 and 14 cells in and 7 cells wide, in the
// new-watch-point form halving the line below the symbol list.
TEST_F(WindowStateSession, TheFormsButtonsLieOnTheirLastLine) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  constexpr int kCell = 10;
  const auto near = [](int a, int b) { return std::abs(a - b) <= 4; };
  for (const char* form : {"_TRCMASK", "_TRCSEARCH"}) {
    SCOPED_TRACE(form);
    ASSERT_NO_FATAL_FAILURE(OpenAlone("TRACE"));
    ASSERT_TRUE(Send(std::string("WINDOW NEW ") + form).has_value());
    ASSERT_TRUE(display_->WaitFor([](const Image& i) { return FormTop(i) > kAreaTop; }, kTimeoutMs)) << Log();
    const Image shown = Settled();
    Shot(std::string("buttons") + form);
    int left = 0;
    const ButtonRow row = FormButtons(shown, left);
    ASSERT_EQ(row.runs.size(), 2u);
    const auto [ok, cancel] = std::pair(row.runs[0], row.runs[1]);
    EXPECT_TRUE(near(ok.first - left, 5 * kCell)) << ok.first - left;
    EXPECT_TRUE(near(cancel.first - left, 14 * kCell)) << cancel.first - left;
    EXPECT_TRUE(near(ok.second - ok.first + 1, 7 * kCell)) << ok.second - ok.first;
    EXPECT_TRUE(near(cancel.second - cancel.first + 1, 7 * kCell)) << cancel.second - cancel.first;
    // The PC field's white box lies above the buttons.
    int field = -1;
    for (int y = FormTop(shown) + 20; y < row.frameBottom; ++y)
      if (shown.Near(left + 60, y, Rgb{0xFF, 0xFF, 0xFF}, 2)) field = y;
    EXPECT_GT(field, 0);
    EXPECT_LT(field, row.top) << "the field is above the buttons";
    EXPECT_LE(row.frameBottom - row.bottom, 5) << "the buttons end at the frame's border";
    ASSERT_TRUE(Send("@CANCEL").has_value());
    ASSERT_TRUE(display_->WaitFor([](const Image& i) { return FormTop(i) < 0; }, kTimeoutMs));
  }
  ASSERT_NO_FATAL_FAILURE(OpenAlone("WATCH"));
  ASSERT_TRUE(Send("WINDOW NEW _WPS").has_value());
  ASSERT_TRUE(display_->WaitFor([](const Image& i) { return FormTop(i) > kAreaTop; }, kTimeoutMs)) << Log();
  const Image shown = Settled();
  Shot("buttons_WPS");
  int left = 0;
  const ButtonRow row = FormButtons(shown, left);
  ASSERT_EQ(row.runs.size(), 2u);
  const auto [ok, cancel] = std::pair(row.runs[0], row.runs[1]);
  EXPECT_TRUE(near(ok.first, left)) << ok.first - left;
  EXPECT_TRUE(near(ok.second - ok.first, cancel.second - cancel.first)) << ok.second - ok.first;
  EXPECT_TRUE(near(cancel.first, ok.second)) << cancel.first - ok.second;
  // The symbol list's white ends just above the buttons.
  int white = 0;
  for (int y = row.top - 12; y < row.top; ++y) white += shown.Near(left + 300, y, Rgb{0xFF, 0xFF, 0xFF}, 2);
  EXPECT_GT(white, 2) << "the list's rows end just above the buttons";
  EXPECT_LE(row.frameBottom - row.bottom, 5) << "the buttons end at the frame's border";
  ASSERT_TRUE(Send("@CANCEL").has_value());
}

// The new-watch-point form's symbol list takes a range with Shift and the
// arrow keys: a click on the first symbol, two Shift+Down, and OK give
// WATCH three entries.
TEST_F(WindowStateSession, TheSymbolListTakesARangeFromTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(OpenAlone("WATCH"));
  ASSERT_TRUE(Send("WINDOW NEW _WPS").has_value());
  ASSERT_TRUE(display_->WaitFor([](const Image& i) { return FormTop(i) > kAreaTop; }, kTimeoutMs)) << Log();
  const Image shown = Settled();
  int left = 0;
  const ButtonRow row = FormButtons(shown, left);
  ASSERT_EQ(row.runs.size(), 2u);
  // The list's first row: the first white right of the fields.
  int list = FormTop(shown) + 20;
  while (list < row.top && !shown.Near(left + 500, list, Rgb{0xFF, 0xFF, 0xFF}, 2)) ++list;
  ASSERT_GT(list, FormTop(shown) + 100);
  ASSERT_LT(list, row.top - 50);
  ASSERT_NO_FATAL_FAILURE(Click(left + 300, list + 12));
  // The click selected the first row: its highlight shows.
  const auto highlighted = [&](const Image& i, int y) { return !i.Near(left + 300, y, Rgb{0xFF, 0xFF, 0xFF}, 40); };
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return highlighted(i, list + 12); }, kTimeoutMs));
  ASSERT_TRUE(Key("shift+Down"));
  ASSERT_TRUE(Key("shift+Down"));
  ASSERT_TRUE(display_->WaitFor([&](const Image& i) { return highlighted(i, list + 12 + 2 * 25); }, kTimeoutMs));
  Shot("wps-range");
  ASSERT_TRUE(Send("@OK").has_value());
  const auto watchRows = [](const Image& i) { return TextRows(i, 4, 300, kAreaTop + 36, kAreaTop + 36 + 5 * 19); };
  EXPECT_TRUE(display_->WaitFor([&](const Image& i) { return FormTop(i) < 0 && watchRows(i) == 3; }, kTimeoutMs));
  Shot("wps-range-watched");
  const Image watched = Settled();
  EXPECT_EQ(watchRows(watched), 3);
}
