// The suite's delivered programs driven as a user drives them: the tool
// folder's own IdeQnts, Scrivo, Zem71, QorQnt and Segmo (the build's tool
// folder, linked file by file, without what a run left in it) on a private
// X display of 1280 x 1024 under a window manager (openbox), every step a
// key or a click sent through XTest with xdotool, and what the test checks
// read from the screen (pixels, window titles and geometry from the X
// server), the clipboard after the user's own copy keys, and the files on
// disk. Test code only.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ide/app/tests/ide_tool_folder.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "testing/gui/by_hand.h"
#include "testing/gui/xvfb_display.h"
#include "testing/linked_folder.h"
#include "testing/temp_folder.h"

namespace ide_by_hand {

namespace fs = std::filesystem;
inline constexpr int kTimeoutMs = 60000;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class IdeByHand : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path(), 1280, 1024);
    ASSERT_TRUE(display_->Ok()) << display_->Error();
    ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
    desktop_ = std::make_unique<platform::Desktop>(display_->EndpointFolder());
    tool_ = temp_.File("tool");
    testing_support::LinkFolder(QENTRA_BUILT_SUITE, tool_);
    ide_testing::LeaveOutWhatTheIdeWrote(tool_);
    fs::create_directories(temp_.File("projects"));
  }
  void TearDown() override {
    // The programs the IDE started end with the test, however it ends.
    for (const platform::WindowInfo& w : desktop_->EnumWindows())
      if (ide_ && w.pid != ide_->Pid()) ::kill(w.pid, SIGTERM);
    if (ide_ && ide_->Running()) {
      ide_->Terminate(SIGTERM);
      ide_->Wait(kTimeoutMs);
    }
  }

  // The delivered IDE, started as from a desktop's menu; its frame shown.
  void StartIde(const std::string& log = "ide.log") {
    ide_ = std::make_unique<platform::Process>();
    ASSERT_TRUE(display_->Start(*ide_, {tool_ + "/IdeQnts"}, temp_.File("projects"), temp_.File(log)));
    ASSERT_FALSE(Shown("IDE for Qentra").empty()) << ReadFile(temp_.File(log));
  }
  // The id of a shown window whose title matches `name`, once there is one
  // (empty when none came).
  std::string Shown(const std::string& name) { return testing_gui::ShownWindow(*display_, name, kTimeoutMs); }
  bool Gone(const std::string& name) {
    return testing_gui::WaitUntil([&] { return display_->ShownWindowsNamed(name).empty(); }, kTimeoutMs);
  }
  // Keys pressed one after the other in the window `id`, activated first
  // as a click on it would.
  bool Keys(const std::string& id, const std::vector<std::string>& keys) {
    return testing_gui::KeysIn(*display_, id, keys);
  }
  // A text typed key by key into whatever has the keyboard.
  bool Type(const std::string& text) { return display_->Xdotool({"type", "--delay", "60", text}); }
  // What the text field with the keyboard shows, as the user copies it:
  // all of it selected and copied; the clipboard is emptied first, so an
  // old text never passes for the field's.
  std::string FieldText(const std::string& id) {
    return testing_gui::CopiedBy(*display_, id, {"ctrl+a", "ctrl+c"}, kEmptied, kTimeoutMs);
  }
  void Shot(const std::string& name) { display_->SavePng(testing_gui::ArtefactPath(name + ".png")); }
  std::string Project(const std::string& name) const { return temp_.File("projects/" + name); }

  static constexpr const char* kEmptied = "(emptied by the test)";
  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  std::unique_ptr<platform::Desktop> desktop_;
  std::string tool_;
  std::unique_ptr<platform::Process> ide_;
  // Whether the OK button of the dialog `id` is drawn enabled: OK is the
  // rightmost of the buttons at its bottom; an enabled label is dark.
  std::optional<bool> DialogOk(const std::string& id) {
    const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(id);
    testing_gui::Image screen;
    if (!r || !display_->Grab(screen)) return std::nullopt;
    int dark = 0;
    for (int y = r->y + r->height - 50; y < r->y + r->height - 4; ++y)
      for (int x = r->x + r->width - 90; x < r->x + r->width - 8; ++x)
        dark += screen.Near(x, y, {0x2E, 0x34, 0x36}, 24) ? 1 : 0;
    return dark > 10;
  }
};

}  // namespace ide_by_hand

#include <algorithm>
#include <string_view>

// The IDE's sessions by hand: its frame found by the project its title
// names, its question boxes read as the user copies their text and answered
// by a click on a button, the build console's coloured lines found on the
// screen, and the editor's caret line copied. Test code only.
namespace ide_by_hand {

inline constexpr const char* kChipName = "TQ71F000 (Qentra core, 32 KB flash ROM)";

// A text as a window-title pattern matches it: each mark of the pattern
// language taken as itself.
inline std::string TitlePattern(const std::string& text) { return testing_gui::TitlePattern(text); }

// A row of the screen's text drawn in one colour: where it begins and its
// middle.
struct ShownRow {
  int x, y;
};

class IdeHands : public IdeByHand {
 protected:
  void SetUp() override {
    IdeByHand::SetUp();
    if (HasFatalFailure()) return;
    temp_.Write("config/qentra/IdeQnts.ini", "[DIVAR_IDE]\nPROJECT_DIRECTORY=" + temp_.File("projects") + "\n");
  }
  std::string Ini() const { return temp_.File("config/qentra/IdeQnts.ini"); }
  // The delivered IDE started with `args`, as a desktop opens a project
  // file with it.
  void StartIdeWith(const std::vector<std::string>& args, const std::string& log = "ide.log",
                    const std::vector<std::string>& env = {}) {
    ide_ = std::make_unique<platform::Process>();
    std::vector<std::string> argv{tool_ + "/IdeQnts"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(display_->Start(*ide_, argv, temp_.File("projects"), temp_.File(log), env));
    ASSERT_FALSE(Shown("IDE for Qentra").empty()) << ReadFile(temp_.File(log));
  }
  // A program of the tool folder replaced by the shell script `body`.
  void WriteScript(const std::string& name, const std::string& body) {
    const std::string path = tool_ + "/" + name;
    fs::remove(path);
    temp_.Write("tool/" + name, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
  }
  // A click at `x`, `y` inside the frame `id` (from its top left corner),
  // the frame activated first.
  bool ClickIn(const std::string& id, int x, int y) {
    const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(id);
    return r && display_->Xdotool({"windowactivate", "--sync", id}) && display_->Click(r->x + x, r->y + y);
  }
  // The window named `name` that the keys `keys` in the window `id` bring,
  // the keys sent again while none comes: keys that reach a frame still
  // ending a modal box are lost.
  std::string Brought(const std::string& id, const std::vector<std::string>& keys, const std::string& name) {
    std::string shown;
    testing_gui::WaitUntil([&] {
      if (!Keys(id, keys)) return false;
      return testing_gui::WaitUntil([&] {
        const std::vector<std::string> ids = display_->ShownWindowsNamed(name);
        if (!ids.empty()) shown = ids.back();
        return !shown.empty();
      }, 10000);
    }, kTimeoutMs);
    return shown;
  }
  // The IDE's frame once its title names the project `name`.
  std::string Frame(const std::string& name) { return Shown("^" + TitlePattern(name) + " - IDE for Qentra$"); }
  // A box of the IDE (its title the program's name), once one is shown.
  std::string Box() { return Shown("^IDE for Qentra$"); }
  bool BoxGone() { return Gone("^IDE for Qentra$"); }
  // What the keys `keys` in the window `id` copy to the clipboard (emptied
  // first, so an old text never passes for the new one).
  std::string Copied(const std::string& id, const std::vector<std::string>& keys) {
    return testing_gui::CopiedBy(*display_, id, keys, kEmptied, kTimeoutMs);
  }
  // The text of the box `id`, as the user copies it: the keyboard moved on
  // to the text (off the default button), all of it copied.
  std::string BoxText(const std::string& id) { return Copied(id, {"Tab", "ctrl+a", "ctrl+c"}); }
  // The buttons in the bottom row of the box `id`, counted by the lines
  // drawn between them (none when it is not drawn yet).
  std::optional<int> BoxButtons(const std::string& id) { return testing_gui::MessageBoxButtons(*display_, id); }
  // The question in a box of the IDE, the buttons it offers ("[yes/no]" or
  // "[yes/no/cancel]") after it, as IdeSession's tests name them, and the
  // box's window.
  std::string Question(std::string* box = nullptr) {
    const std::string id = Box();
    if (id.empty()) return "(no box)";
    if (box) *box = id;
    std::optional<int> buttons;
    testing_gui::WaitUntil([&] { return (buttons = BoxButtons(id)).has_value(); }, kTimeoutMs);
    const std::string text = BoxText(id);
    return text + (buttons == 3 ? " [yes/no/cancel]" : buttons == 2 ? " [yes/no]" : buttons == 1 ? " [ok]" : " [?]");
  }
  // A click on the button `answer` ("yes", "no", "cancel" or "ok") of the
  // box `id`; the buttons share its bottom row, No first, Yes last.
  void Answer(const std::string& id, const std::string& answer) {
    std::optional<int> buttons;
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return (buttons = BoxButtons(id)).has_value(); }, kTimeoutMs));
    ASSERT_TRUE(testing_gui::ClickMessageBoxButton(*display_, id, *buttons, answer)) << answer;
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return display_->FrameRect(id) == std::nullopt ||
                                                    display_->ShownWindowsNamed("^IDE for Qentra$").empty() ||
                                                    display_->ShownWindowsNamed("^IDE for Qentra$").back() != id; },
                                       kTimeoutMs));
  }
  // The question of the box shown next, answered by a click on `answer`.
  std::string AskedAndAnswered(const std::string& answer) {
    std::string box;
    const std::string asked = Question(&box);
    if (!box.empty()) Answer(box, answer);
    return asked;
  }
  // The rows of the frame `id`'s right part (the console's side, right of
  // the project tree, which takes less than a quarter of its width, above the status bar) drawn in `colour`, top to
  // bottom: bands of lines that hold the colour, a one-line gap inside a
  // band taken as part of it, and a band too low for a line of text (the
  // dots of a line's marks) left out.
  std::vector<ShownRow> RowsIn(const std::string& id, testing_gui::Rgb colour) {
    std::vector<ShownRow> rows;
    const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(id);
    testing_gui::Image screen;
    if (!r || !display_->Grab(screen)) return rows;
    int top = -1, bottom = -1, left = 0;
    const auto band_ends = [&] {
      if (top >= 0 && bottom - top >= 5) rows.push_back({left, (top + bottom) / 2});
      top = -1;
    };
    for (int y = r->y + r->height / 3; y < r->y + r->height - 30; ++y) {
      int first = -1;
      for (int x = r->x + r->width / 4; x < r->x + r->width && first < 0; ++x)
        if (screen.Near(x, y, colour, 40)) first = x;
      if (first < 0) {
        if (top >= 0 && y - bottom > 2) band_ends();
        continue;
      }
      if (top < 0) top = y, left = first;
      left = std::min(left, first);
      bottom = y + 1;
    }
    band_ends();
    return rows;
  }
  static constexpr testing_gui::Rgb kBlue{0, 0, 255}, kRed{255, 0, 0};
  // A double click on the row `row` of the frame `id`, a little into its
  // text.
  bool DoubleClick(const ShownRow& row) {
    return display_->Xdotool({"mousemove", "--sync", std::to_string(row.x + 30), std::to_string(row.y), "click",
                              "--repeat", "2", "--delay", "80", "1"});
  }
  // What the build wrote to its log once it ended (its completion line
  // there), in the project folder `project`.
  std::string BuildLog(const std::string& project, const std::string& before = "") {
    std::string log;
    EXPECT_TRUE(testing_gui::WaitUntil([&] {
      log = ReadFile(project + "/Debug/Build.log");
      return log != before && log.find("=====") != std::string::npos;
    }, kTimeoutMs)) << log;
    return log;
  }
  // Build by its key in the frame `frame`; the log of the build it ran.
  std::string BuildByKey(const std::string& frame, const std::string& project) {
    const std::string log = project + "/Debug/Build.log";
    fs::remove(log);
    EXPECT_TRUE(Keys(frame, {"ctrl+b"}));
    return BuildLog(project);
  }
  // File > Create New Project in the frame `frame`: the name and the chip
  // typed key by key, OK by Return once it may be pressed; the frame then
  // names the new project.
  void NewProjectByHand(const std::string& frame, const std::string& name, const std::string& shot = "") {
    ASSERT_TRUE(Keys(frame, {"alt+f", "n"}));
    NewProjectDialogByHand(name, shot);
  }
  // The same in a Create New Project dialog already open.
  // `frame_follows`: the frame is waited on to name the new project.
  void NewProjectDialogByHand(const std::string& name, const std::string& shot = "", bool frame_follows = true) {
    const std::string dialog = Shown("^Create New Project$");
    ASSERT_FALSE(dialog.empty());
    ASSERT_TRUE(Keys(dialog, {"ctrl+a", "BackSpace"}));
    ASSERT_TRUE(Type(name));
    ASSERT_TRUE(Keys(dialog, {"Tab", "Tab", "Tab", "ctrl+a", "BackSpace"}));
    ASSERT_TRUE(Type(kChipName));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return DialogOk(dialog) == true; }, kTimeoutMs));
    if (!shot.empty()) Shot(shot);
    ASSERT_TRUE(Keys(dialog, {"Return"}));
    ASSERT_TRUE(Gone("^Create New Project$"));
    if (!frame_follows) return;
    ASSERT_NO_FATAL_FAILURE(SkeletonMade(name));
    ASSERT_FALSE(Frame(name).empty()) << name;
  }
  // The box that names the skeleton source made for the new project
  // `name`, taken by its OK.
  void SkeletonMade(const std::string& name) {
    std::string box;
    const std::string told = Question(&box);
    EXPECT_NE(told.find("Create the following files as the skelton."), std::string::npos) << told;
    EXPECT_NE(told.find(Project(name) + "/" + name + ".S"), std::string::npos) << told;
    ASSERT_FALSE(box.empty());
    ASSERT_NO_FATAL_FAILURE(Answer(box, "ok"));
  }
  // Option > Debugger Configuration: Emulation Mode (the first box) ticked
  // by its keys and OK clicked; the setting is then in the user's settings.
  void ChooseTheSimulatorByHand(const std::string& frame, const std::string& shot = "") {
    ASSERT_TRUE(Keys(frame, {"alt+o", "d"}));
    const std::string dialog = Shown("^Debugger Configuration$");
    ASSERT_FALSE(dialog.empty());
    // The keyboard starts on OK, the last control: Tab goes round to the
    // first box.
    ASSERT_TRUE(Keys(dialog, {"Tab", "space"}));
    std::optional<testing_gui::ScreenRect> r;
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return (r = display_->FrameRect(dialog)).has_value(); }, kTimeoutMs))
        << dialog;
    // The box drawn ticked (its face the theme's blue) before OK: keys that
    // reach a dialog still taking the keyboard are lost, and then a click
    // on the box ticks it.
    const auto ticked = [&](const testing_gui::Image& i) {
      for (int y = r->y + 50; y < r->y + 63; ++y)
        for (int x = r->x + 22; x < r->x + 35; ++x) {
          const testing_gui::Rgb c = i.At(x, y);
          if (c.b > 200 && c.r < 170 && c.g < 210) return true;
        }
      return false;
    };
    ASSERT_TRUE(testing_gui::WaitUntil([&] {
      if (display_->WaitFor(ticked, 10000)) return true;
      display_->Click(r->x + 28, r->y + 56);
      return false;
    }, kTimeoutMs));
    if (!shot.empty()) Shot(shot);
    ASSERT_TRUE(display_->Click(r->x + r->width - 45, r->y + r->height - 25));
    ASSERT_TRUE(Gone("^Debugger Configuration$"));
    EXPECT_TRUE(testing_gui::WaitUntil(
        [&] { return ReadFile(Ini()).find("USE_EMULATION=YES") != std::string::npos; }, kTimeoutMs))
        << ReadFile(Ini());
  }
  // Debug > Execute Debugger by its key, the launcher's dialog taken by
  // Return (once a dialog: pressed again only while that dialog stays); the
  // debugger's frame, shown without an error box.
  std::string ExecuteDebuggerByHand(const std::string& frame, const std::string& shot = "") {
    EXPECT_TRUE(Keys(frame, {"ctrl+d"}));
    std::string debugger;
    const auto debugger_shown = [&] {
      const std::vector<std::string> shown = display_->ShownWindowsNamed("^ZEM Debugger$");
      if (!shown.empty()) debugger = shown.back();
      return !debugger.empty();
    };
    EXPECT_TRUE(testing_gui::WaitUntil([&] {
      if (debugger_shown()) return true;
      const std::vector<std::string> loader = display_->ShownWindowsNamed("^ZEM71 Program Loader$");
      if (loader.empty()) return false;
      if (!shot.empty()) Shot(shot);
      Keys(loader.back(), {"Return"});
      return testing_gui::WaitUntil([&] {
        return debugger_shown() || display_->ShownWindowsNamed("^ZEM71 Program Loader$").empty();
      }, 5000) && testing_gui::WaitUntil(debugger_shown, 20000);
    }, kTimeoutMs));
    EXPECT_TRUE(display_->ShownWindowsNamed("^ERROR$").empty());
    return debugger;
  }
  // The line with the keyboard (a one-line text box, or the editor's caret
  // line from its first character that is no blank), as the user copies
  // it where Ctrl+A is a menu's key: from its end to its start, copied.
  std::string CopiedLine(const std::string& id) { return Copied(id, {"End", "shift+Home", "ctrl+c"}); }
  // Project > Add Existing File in the frame `frame`, the file's path typed
  // and taken by Return.
  void AddExistingFileByHand(const std::string& frame, const std::string& path) {
    ASSERT_TRUE(Keys(frame, {"alt+p", "x"}));
    const std::string chooser = Shown("^Add Existing File$");
    ASSERT_FALSE(chooser.empty());
    // The pointer away from the completion list that opens under the name.
    ASSERT_TRUE(display_->Xdotool({"mousemove", "1200", "10"}));
    ASSERT_TRUE(Type(path));
    ASSERT_TRUE(Keys(chooser, {"Return"}));
    ASSERT_TRUE(Gone("^Add Existing File$"));
  }
  // The debugger closed from its File menu.
  void ExitDebuggerByHand(const std::string& debugger) {
    ASSERT_TRUE(Keys(debugger, {"alt+f", "x"}));
    ASSERT_TRUE(Gone("^ZEM Debugger$"));
  }
};

}  // namespace ide_by_hand

// ---- The IDE's sessions on files and folders by hand --------------------
// The IDE started without waiting for its frame (a batch build, a start it
// refuses), or as another user; the build console's text as the user copies
// it; the frame closed from its File menu; a file dropped onto a window as a
// file manager drops one. Test code only.
#include <functional>

#include "platform/process.h"
#include "testing/test_user.h"

namespace ide_by_hand {

// In the IDE's first frame, from its top left corner: the menu bar's row,
// the Edit menu's title and its Copy item, and a place in the build
// console's text; the project tree's rows (the project, the sources'
// folder, the first source and what its expander shows below it).
inline constexpr int kMenuRowY = 29, kEditTitleX = 62, kEditCopyY = 77, kConsoleX = 600, kConsoleY = 520;
inline constexpr int kTreeRowX = 110, kTreeTopY = 95, kTreeStep = 20, kSourceExpanderX = 46;
// The search box and its button, the first row of the search results, and
// the project tree's second source, in the same frame.
inline constexpr int kSearchButtonX = 297, kSearchButtonY = 102, kFirstResultX = 400, kFirstResultY = 170,
                     kSecondSourceX = 110, kSecondSourceY = 155, kSearchBoxX = 500, kSearchBoxY = 138;

class IdeSessionHands : public IdeHands {
 protected:
  // The delivered IDE started with `args`; what comes of it is the test's
  // to wait for.
  void Launch(const std::vector<std::string>& args, const std::string& log = "ide.log",
              const std::vector<std::string>& env = {}) {
    ide_ = std::make_unique<platform::Process>();
    std::vector<std::string> argv{tool_ + "/IdeQnts"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(display_->Start(*ide_, argv, temp_.File("projects"), temp_.File(log), env));
  }
  // The delivered IDE, its own copy in the tool folder, started as `user`
  // with `args`: the user's own folders and `own` are given to it, the rest
  // of the tool folder stays the build's files, linked: root's.
  void LaunchAs(const testing_support::TestUser& user, std::vector<std::string> own,
                const std::vector<std::string>& args) {
    for (const char* folder : {"projects", "config", "cache", "home", "user-run"}) own.push_back(temp_.File(folder));
    for (const std::string& folder : own) {
      fs::create_directories(folder);
      ASSERT_TRUE(user.Own(folder)) << folder;
    }
    fs::permissions(temp_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    fs::remove(tool_ + "/IdeQnts");
    fs::copy_file(std::string(QENTRA_BUILT_SUITE) + "/IdeQnts", tool_ + "/IdeQnts");
    std::vector<std::string> argv = user.RunAs();
    argv.push_back(tool_ + "/IdeQnts");
    argv.insert(argv.end(), args.begin(), args.end());
    ide_ = std::make_unique<platform::Process>();
    ASSERT_TRUE(display_->Start(*ide_, argv, temp_.File("projects"), temp_.File("projects/ide.log"),
                                {"XDG_RUNTIME_DIR=" + temp_.File("user-run")}));
  }
  // The item at `item_y` of the menu whose title is at `title_x` on the
  // menu bar of the frame `id`, by two clicks.
  bool MenuPick(const std::string& id, int title_x, int item_y) {
    testing_gui::WaitUntil([&] { return display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs);
    if (!ClickIn(id, title_x, kMenuRowY)) return false;
    if (!testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs))
      return false;
    const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(id);
    return r && display_->Click(r->x + title_x + 60, r->y + item_y);
  }
  // What the build console of the frame `id` holds, as the user copies it:
  // a click in its text, all of it chosen by keys that move about it (no
  // key that a running build would read), and Edit > Copy by the mouse.
  std::string ConsoleText(const std::string& id) {
    std::string copied;
    testing_gui::WaitUntil([&] {
      display_->SetClipboard(kEmptied);
      if (!ClickIn(id, kConsoleX, kConsoleY) ||
          !display_->Xdotool({"key", "--delay", "60", "ctrl+Home", "ctrl+shift+End"}) ||
          !MenuPick(id, kEditTitleX, kEditCopyY))
        return false;
      // Megabytes of text take the toolkit a while to choose and hand over.
      return testing_gui::WaitUntil([&] { return (copied = display_->Clipboard()) != kEmptied; }, 30000);
    }, kTimeoutMs);
    return copied;
  }
  // The console's text once `test` holds for it (waited for `timeout_ms`).
  bool ConsoleBecomes(const std::string& id, const std::function<bool(const std::string&)>& test,
                      std::string* text = nullptr, int timeout_ms = kTimeoutMs) {
    std::string seen;
    const bool held = testing_gui::WaitUntil([&] { return test(seen = ConsoleText(id)); }, timeout_ms);
    if (text) *text = seen;
    return held;
  }
  // The rows of the project tree of the frame `id` that show a name,
  // counted from the screen: drawing right of the deepest rows' marks.
  int TreeRows(const std::string& id) {
    const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(id);
    testing_gui::Image screen;
    if (!r || !display_->Grab(screen)) return -1;
    int rows = 0;
    for (int row = 0; row < 12; ++row) {
      int drawn = 0;
      const int y0 = r->y + kTreeTopY + row * kTreeStep - 6;
      for (int y = y0; y < y0 + 12; ++y)
        for (int x = r->x + 84; x < r->x + 220; ++x) drawn += screen.Near(x, y, {255, 255, 255}, 60) ? 0 : 1;
      rows += drawn > 10 ? 1 : 0;
    }
    return rows;
  }
  // The search results of the frame `id` once they end with the completion
  // line, as the user copies them: the first row clicked, the rest chosen
  // to the last by Shift+End, copied.
  std::string CopiedResults(const std::string& id) {
    std::string results;
    testing_gui::WaitUntil([&] {
      display_->SetClipboard(kEmptied);
      ClickIn(id, kFirstResultX, kFirstResultY);
      display_->Xdotool({"key", "shift+End", "ctrl+c"});
      return testing_gui::WaitUntil(
          [&] { return (results = display_->Clipboard()).find("Complete") != std::string::npos; }, 3000);
    }, kTimeoutMs);
    return results;
  }
  // The IDE started on the project file `project`, built by its key: the
  // console's text once the build has ended ("" when it never did).
  std::string BuildByKeyShows(const std::string& project) {
    StartIdeWith({project});
    if (::testing::Test::HasFatalFailure()) return "";
    const std::string frame = Frame(fs::path(project).stem().string());
    EXPECT_FALSE(frame.empty());
    if (frame.empty() || !Keys(frame, {"ctrl+b"})) return "";
    std::string out;
    EXPECT_TRUE(ConsoleBecomes(frame, [](const std::string& c) { return c.find("Build complete") != std::string::npos; },
                               &out)) << out;
    return out;
  }
  // The IDE closed from the File menu of the frame `id`; it has ended.
  void CloseByHand(const std::string& id) {
    ASSERT_TRUE(Keys(id, {"alt+f", "x"}));
    ASSERT_TRUE(ide_->Wait(kTimeoutMs).has_value());
  }
#ifdef QENTRA_XDND_DROP
  // The file or folder `path` dropped at `x`, `y` inside the frame `id`
  // (from its top left corner); false when the window did not take it.
  bool DropIn(const std::string& id, int x, int y, const std::string& path) {
    const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(id);
    if (!r) return false;
    platform::ProcessOptions o;
    o.argv = {QENTRA_XDND_DROP, std::to_string(r->x + x), std::to_string(r->y + y), "file://" + path};
    o.env = display_->Environment();
    std::string said;
    return platform::RunAndCapture(o, said) == 0;
  }
#endif
};

}  // namespace ide_by_hand
// ---- end of the sessions on files and folders by hand -------------------
// ---- The search pane, the sample project in the debugger and the panel
// emulator, by hand: the IdeSearch tests and the sample sessions of the
// IdeSession suite. The suite's one fixture class for this binary is here,
// shared by every file that holds IdeSession tests.
#include <chrono>
#include <thread>

namespace ide_by_hand {

// The pitch of the rows of the results window, below its first row.
inline constexpr int kResultPitch = 23;

// The project file of a project Demo in `folder` for the chip `chip`: one
// assembler source and the include files named.
inline std::string DemoProject(const std::string& folder, const std::vector<std::string>& includes,
                               const std::string& chip = "TQ71F000") {
  std::string text = "; Project Database generated by IdeQnts.EXE\n"
                     "Project_Name \"Demo\"\n"
                     "Directory \"" + folder + "\"\n"
                     "CPU_Type " + chip + "\n"
                     "Customer_Code 9999\n"
                     "Release NO\n"
                     "Begin_Source\n\tFile_Type .S\n\tSource_File \"" + folder + "/Demo.S\"\n\tUnique_Option NO\n";
  for (const std::string& name : includes) text += "\tInclude \"" + folder + "/" + name + "\"\n";
  return text + "End_Source\n";
}

class SessionHands : public IdeSessionHands {
 protected:
  // A search in the project's files for `word`: the word typed over what
  // the search box held, the Search button clicked.
  void SearchByHand(const std::string& frame, const std::string& word) {
    ASSERT_TRUE(ClickIn(frame, kSearchBoxX, kSearchBoxY));
    ASSERT_TRUE(Keys(frame, {"End", "shift+Home", "BackSpace"}));
    ASSERT_TRUE(Type(word));
    ASSERT_TRUE(ClickIn(frame, kSearchButtonX, kSearchButtonY));
  }
  // What the keys `keys` copy after a click at `x`, `y` in the window `id`
  // (the clipboard emptied first), once the copy holds `until`.
  std::string CopiedAfterClick(const std::string& id, int x, int y, const std::vector<std::string>& keys,
                               const std::string& until) {
    std::string copied;
    std::vector<std::string> args{"key", "--delay", "60"};
    args.insert(args.end(), keys.begin(), keys.end());
    testing_gui::WaitUntil([&] {
      display_->SetClipboard(kEmptied);
      if (!ClickIn(id, x, y) || !display_->Xdotool(args)) return false;
      return testing_gui::WaitUntil([&] { return (copied = display_->Clipboard()).find(until) != std::string::npos; },
                                    3000);
    }, kTimeoutMs);
    return copied;
  }
  // The same after a click on the results window's row `row` (counted from
  // its top row in view).
  std::string CopiedFromRow(const std::string& frame, int row, const std::vector<std::string>& keys,
                            const std::string& until) {
    return CopiedAfterClick(frame, kFirstResultX, kFirstResultY + row * kResultPitch, keys, until);
  }
  // The results from the first row to the last, as the user copies them
  // (a click on a row, Home, Shift+End), once the completion line is among
  // them.
  std::string ResultsCopied(const std::string& frame) {
    return CopiedFromRow(frame, 0, {"Home", "shift+End", "ctrl+c"}, "======== Complete ========");
  }
  // The tool folder's sample project, as the test's own copy (the build
  // writes into it); its project file.
  std::string SampleCopy() {
    const fs::path sample = fs::path(tool_) / "Project/Sample";
    for (const auto& e : fs::directory_iterator(sample)) {
      const fs::path copy = e.path().string() + ".copy";
      fs::copy_file(e.path(), copy);
      fs::rename(copy, e.path());
    }
    return (sample / "Sample.zpx").string();
  }
  // The sample project opened as a desktop opens its file, built by its
  // key, the simulator chosen and the debugger started from the Debug
  // menu's key; the IDE's frame goes to `frame`, the debugger's is returned.
  std::string SampleInTheDebugger(std::string& frame) {
    const std::string zpx = SampleCopy();
    StartIdeWith({zpx});
    if (::testing::Test::HasFatalFailure()) return "";
    frame = Frame("Sample");
    EXPECT_FALSE(frame.empty());
    const std::string folder = fs::path(zpx).parent_path().string();
    const std::string log = BuildByKey(frame, folder);
    EXPECT_NE(log.find("Build complete without error"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(folder + "/Debug/Sample.elf"));
    ChooseTheSimulatorByHand(frame);
    if (::testing::Test::HasFatalFailure()) return "";
    return ExecuteDebuggerByHand(frame);
  }
  // The middle of the command line of the debugger's USER window: the
  // lowest white band of a text line's height in the frame's column x;
  // -1 when there is none.
  int CommandLineY(const std::string& debugger, int x = 200) {
    const std::optional<testing_gui::ScreenRect> r = display_->FrameRect(debugger);
    testing_gui::Image i;
    if (!r || !display_->Grab(i)) return -1;
    const testing_gui::Rgb white{0xFF, 0xFF, 0xFF};
    for (int y = std::min(i.height, r->y + r->height) - 60; y > r->y + 60; --y) {
      if (!i.Near(r->x + x, y, white, 2) || !i.Near(r->x + x, y - 6, white, 2)) continue;
      int top = y;
      while (top > r->y + 60 && i.Near(r->x + x, top - 1, white, 2)) --top;
      return y - top < 60 ? (top + y) / 2 - r->y : -1;
    }
    return -1;
  }
  // View > User by its keys in the debugger `debugger`; the row of its
  // command line in the frame, once it is drawn and stays.
  int UserWindowByHand(const std::string& debugger) {
    EXPECT_TRUE(Keys(debugger, {"alt+v", "u"}));
    return SettledCommandLineY(debugger);
  }
  // The row of USER's command line once the windows are laid out: the
  // same in two looks half a second apart; -1 if it never is.
  int SettledCommandLineY(const std::string& debugger) {
    // Polled half a second apart: the windows may still be laid out.
    int last = -1, settled = -1;
    testing_gui::WaitUntil([&] {
      const int now = CommandLineY(debugger);
      if (now > 0 && now == last) settled = now;
      last = now;
      if (settled < 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
      return settled > 0;
    }, kTimeoutMs);
    return settled;
  }
  // A line typed into the USER window's command line (at the frame's row
  // `line_y`) after a click on it, and Return.
  void TypeInUser(const std::string& debugger, int line_y, const std::string& line) {
    ASSERT_TRUE(ClickIn(debugger, 200, line_y));
    ASSERT_TRUE(Type(line));
    ASSERT_TRUE(display_->Xdotool({"key", "Return"}));
  }
  // The USER window's output as the user copies it (Edit > Select All,
  // Edit > Copy with the output clicked), once it holds `text`.
  std::string UserShows(const std::string& debugger, int line_y, const std::string& text) {
    std::string shown;
    testing_gui::WaitUntil([&] {
      display_->SetClipboard(kEmptied);
      if (!ClickIn(debugger, 200, line_y - 60) || !Keys(debugger, {"alt+e", "a", "alt+e", "c"})) return false;
      return testing_gui::WaitUntil([&] { return (shown = display_->Clipboard()).find(text) != std::string::npos; },
                                    3000);
    }, kTimeoutMs);
    return shown;
  }
  // The shown window of the process `pid` whose title is `title`, once
  // there is one (empty when none came): the title as the window manager
  // reads it (_NET_WM_NAME), which a title that is not Latin-1 is alone in.
  std::string ShownTitled(int pid, const std::string& title) {
    std::string id;
    testing_gui::WaitUntil([&] {
      for (const std::string& w : display_->ShownWindowsOfProcess(pid)) {
        platform::ProcessOptions o;
        o.argv = {"xprop", "-id", w, "_NET_WM_NAME"};
        o.env = display_->Environment();
        o.err = platform::StreamMode::kNull;
        std::string shown;
        if (platform::RunAndCapture(o, shown) == 0 && shown == "_NET_WM_NAME(UTF8_STRING) = \"" + title + "\"\n")
          id = w;
      }
      return !id.empty();
    }, kTimeoutMs);
    return id;
  }
  // Where `text` is drawn in the rectangle `area` of `screen` as the
  // programs draw their labels (the pinned sans face at 10 points, the
  // Gothic face for Japanese), dark on a light ground: the text drawn apart
  // by pango-view, and its dark pixels and the screen's found at the same
  // places, within a pixel, nine in ten both ways (antialiasing and hinting
  // differ a little). Nothing when it is not there.
  std::optional<testing_gui::ScreenRect> LabelAt(const testing_gui::Image& screen,
                                                 const testing_gui::ScreenRect& area, const std::string& text) {
    const std::string png = temp_.File("label.png"), ppm = temp_.File("label.ppm");
    platform::ProcessOptions o;
    o.argv = {"pango-view", "--no-display", "--font", "Sans 10", "--dpi", "96", "--language", "ja", "--margin",
              "0", "--hinting", "full", "--antialias", "gray", "--text", text, "-o", png};
    o.env = display_->Environment();
    std::string out;
    if (platform::RunAndCapture(o, out) != 0) return std::nullopt;
    o.argv = {"convert", png, "-depth", "8", ppm};
    if (platform::RunAndCapture(o, out) != 0) return std::nullopt;
    std::istringstream in(ReadFile(ppm));
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    std::string label(static_cast<size_t>(w) * h * 3, '\0');
    if (magic != "P6" || w <= 0 || h <= 0 || !in.read(label.data(), static_cast<std::streamsize>(label.size())))
      return std::nullopt;
    const auto dark = [](unsigned char r, unsigned char g, unsigned char b) { return r + g + b < 3 * 140; };
    const auto label_dark = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= w || y >= h) return false;
      const size_t i = 3 * (static_cast<size_t>(y) * w + x);
      return dark(label[i], label[i + 1], label[i + 2]);
    };
    const auto screen_dark = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return false;
      const testing_gui::Rgb c = screen.At(x, y);
      return dark(c.r, c.g, c.b);
    };
    const auto near = [](const auto& is_dark, int x, int y) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (is_dark(x + dx, y + dy)) return true;
      return false;
    };
    std::vector<std::pair<int, int>> inked;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (label_dark(x, y)) inked.emplace_back(x, y);
    if (inked.empty()) return std::nullopt;
    for (int oy = area.y; oy + h <= area.y + area.height; ++oy)
      for (int ox = area.x; ox + w <= area.x + area.width; ++ox) {
        if (!near(screen_dark, ox + inked[0].first, oy + inked[0].second)) continue;
        size_t found = 0;
        for (const auto& [x, y] : inked) found += near(screen_dark, ox + x, oy + y) ? 1 : 0;
        if (10 * found < 9 * inked.size()) continue;
        size_t shown = 0, matched = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            if (screen_dark(ox + x, oy + y)) {
              ++shown;
              matched += near(label_dark, x, y) ? 1 : 0;
            }
        if (10 * matched >= 9 * shown) return testing_gui::ScreenRect{ox, oy, w, h};
      }
    return std::nullopt;
  }
};

// The fixture of the IdeSession tests, shared by the files of the program
// that holds them (a test suite has one fixture in a program).
class IdeSession : public SessionHands {};

}  // namespace ide_by_hand
// ---- end of the search, sample and panel block
