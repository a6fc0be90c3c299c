// The README's first hour on the tool folder's own programs (IdeQnts,
// Scrivo, Zem71, QorQnt, Segmo), under openbox on a 1280 x 1024 screen,
// every step a key or a click sent through XTest with xdotool: a new project
// from the File menu, the chip picked from its list, the name and the folder
// typed; a file added through the Add File dialog and code typed into
// Scrivo; a build with an error, the error line double-clicked, the fix
// typed and saved, a build without; the simulator chosen in the debugger
// dialog; QorQnt's keys, CODE and its gutter, the C-watch window; the panel
// emulator following the running program; everything closed from the menus
// and the project reopened from the File menu's recent list. What it checks
// is what the user sees or gets: the screen, the windows' titles and
// geometry, the files and the build log. The screenshots are the README's.
//
// With QENTRA_FIRST_HOUR_TIMES naming a file, each step's time from its key
// or click until the screen settled is appended to it ("step<TAB>ms"), for
// the first-hour benchmark (bench/first_hour_bench.cpp).
#include <chrono>
#include <cstdlib>
#include <functional>

#include "ide/app/tests/ide_by_hand.h"

namespace {

using namespace ide_by_hand;
using Clock = std::chrono::steady_clock;

// Where things are, in pixels from a frame's top left corner (the fonts
// and the theme are pinned, so they stay put).
constexpr int kMenuBarY = 29;
// The IDE's menu titles and the items used.
constexpr int kIdeFile = 21, kIdeProject = 117, kIdeDebug = 231, kIdeOption = 338;
constexpr int kAddExistingY = 77, kDebuggerConfigY = 77, kExecuteDebuggerY = 53, kPanelEmulatorY = 132;
constexpr int kRecentFirstY = 151, kIdeExitY = 175;
// The project dialog: the chip list's arrow and its first entry below it,
// the assembler skeleton's radio button.
constexpr int kChipArrowX = 563, kChipRowY = 111, kChipEntryDy = 36, kAsmSkeletonX = 25, kAsmSkeletonY = 294;
// The project tree's first source file; the build console's text.
constexpr int kTreeFirstFileX = 110, kTreeFirstFileY = 135;
constexpr int kConsoleLeft = 250, kConsoleRight = 960, kConsoleTop = 330, kConsoleBottom = 690;
// The debugger dialog's Emulation Mode box.
constexpr int kEmulationX = 28, kEmulationY = 56;
// QorQnt: its File and View menus; CODE (the first child window) with its
// gutter and rows; the C-watch window's tree (the second, cascaded).
constexpr int kDbgFile = 20, kDbgView = 171, kDbgQuitY = 370, kViewCodeY = 77, kViewCWatchY = 269;
constexpr int kCodeLeft = 120, kCodeRight = 550, kCodeTop = 116, kCodeBottom = 380, kGutterX = 114,
              kMarkLeft = 3, kMarkRight = 40, kRowPitch = 19;
constexpr int kCodeTitleX = 12, kCodeTitleY = 80;
constexpr int kTreeLeft = 30, kTreeRight = 165, kTreeTop = 140, kTreeBottom = 390;
constexpr int kStaticX = 35, kStaticY = 149, kVarsX = 54, kVarsY = 170, kSetupX = 73, kSetupY = 233;
// Segmo's and Scrivo's File > Exit.
constexpr int kSegmoExitY = 174, kScrivoFile = 20, kScrivoExitY = 223;

// The colours the programs draw with.
constexpr testing_gui::Rgb kPcRow{0xA6, 0xCA, 0xF0}, kLit{0xFF, 0xFF, 0x80}, kBlueText{0, 0, 255};
bool Highlighted(testing_gui::Rgb c) { return c.b > 200 && c.r < 170 && c.g < 210; }
bool Dark(testing_gui::Rgb c) { return c.r < 90 && c.g < 90 && c.b < 90; }
bool MarkBlue(testing_gui::Rgb c) { return c.b > 90 && c.r < 60 && c.g < 60; }

// The step times for the benchmark, when asked for.
class StepTimes {
 public:
  explicit StepTimes(const testing_gui::XvfbDisplay& display) : display_(display) {
    if (const char* path = std::getenv("QENTRA_FIRST_HOUR_TIMES")) path_ = path;
  }
  void Begin(const std::string& name) {
    name_ = name;
    start_ = Clock::now();
  }
  // The step's input is the click or key about to be sent (what came
  // before it was the test's own waiting).
  void Restart() {
    if (!name_.empty()) start_ = Clock::now();
  }
  // The step's state is on the screen: with times asked for, the screen is
  // grabbed until two grabs in a row show the same picture (a caret's
  // blink aside); the step took until the first of them.
  // The step's state is on a screen that keeps changing (the running
  // program's panel): the step took until the state was seen.
  void Reached() {
    if (path_.empty() || name_.empty()) return;
    Write(Clock::now());
  }
  void Settled() {
    if (path_.empty() || name_.empty()) return;
    testing_gui::Image last, now;
    Clock::time_point last_at = Clock::now();
    display_.Grab(last);
    const Clock::time_point until = last_at + std::chrono::seconds(30);
    while (Clock::now() < until) {
      const Clock::time_point at = Clock::now();
      if (!display_.Grab(now)) break;
      if (Differing(last, now) <= 64) break;
      last = std::move(now);
      last_at = at;
    }
    Write(last_at);
  }

 private:
  void Write(Clock::time_point at) {
    std::ofstream(path_, std::ios::app)
        << name_ << '\t' << std::chrono::duration<double, std::milli>(at - start_).count() << '\n';
    name_.clear();
  }
  static long Differing(const testing_gui::Image& a, const testing_gui::Image& b) {
    if (a.rgb.size() != b.rgb.size()) return 1L << 30;
    long n = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3) n += a.rgb.compare(i, 3, b.rgb, i, 3) != 0 ? 1 : 0;
    return n;
  }
  const testing_gui::XvfbDisplay& display_;
  std::string path_, name_;
  Clock::time_point start_;
};

class FirstHour : public IdeByHand {
 protected:
  std::optional<testing_gui::ScreenRect> Rect(const std::string& id) {
    std::optional<testing_gui::ScreenRect> r;
    testing_gui::WaitUntil([&] { return (r = display_->FrameRect(id)).has_value(); }, kTimeoutMs);
    return r;
  }
  bool ClickAt(const std::string& id, int dx, int dy, int clicks = 1) {
    const auto r = Rect(id);
    if (!r) return false;
    return display_->Xdotool({"mousemove", std::to_string(r->x + dx), std::to_string(r->y + dy), "click",
                              "--repeat", std::to_string(clicks), "--delay", "80", "1"});
  }
  // A menu of the frame `id` opened by a click on its title, and its item
  // in the row `item_y` clicked.
  bool Menu(const std::string& id, int title_x, int item_y) {
    // A menu still shown from the last pick goes first.
    testing_gui::WaitUntil([&] { return display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs);
    if (!display_->Xdotool({"windowactivate", "--sync", id}) || !ClickAt(id, title_x, kMenuBarY)) return false;
    if (!testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs))
      return false;
    // The step is timed from the click on the item.
    if (times_) times_->Restart();
    return ClickAt(id, title_x + 60, item_y);
  }
  // The button `index` of `count` along a message box's bottom edge.
  bool ClickBoxButton(const std::string& id, int index, int count) {
    const auto r = Rect(id);
    if (!r) return false;
    return display_->Click(r->x + r->width * (2 * index + 1) / (2 * count), r->y + r->height - 20);
  }
  // The picture inside the rectangle of the frame `id`, for comparisons.
  std::string Area(const testing_gui::Image& i, const testing_gui::ScreenRect& r, int left, int top, int right,
                   int bottom) {
    std::string out;
    for (int y = r.y + top; y < std::min(i.height, r.y + bottom); ++y)
      out += i.rgb.substr(3 * (y * i.width + r.x + left), 3 * (right - left));
    return out;
  }
  // The first row (screen y) in the band where `test` holds for a pixel.
  static int FirstRow(const testing_gui::Image& i, int x0, int x1, int y0, int y1,
                      const std::function<bool(testing_gui::Rgb)>& test) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (test(i.At(x, y))) return y;
    return -1;
  }
  // How many pixel rows of the band hold a pixel for which `test` holds.
  static int RowsWith(const testing_gui::Image& i, int x0, int x1, int y0, int y1,
                      const std::function<bool(testing_gui::Rgb)>& test) {
    int rows = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (test(i.At(x, y))) {
          ++rows;
          break;
        }
    return rows;
  }
  // Waits for a picture of the screen that `test` takes; the step settles.
  bool See(const std::function<bool(const testing_gui::Image&)>& test, testing_gui::Image* last = nullptr) {
    const bool seen = display_->WaitFor(test, kTimeoutMs, last);
    if (seen) times_->Settled();
    return seen;
  }
  bool Until(const std::function<bool()>& test) {
    const bool held = testing_gui::WaitUntil(test, kTimeoutMs);
    if (held) times_->Settled();
    return held;
  }
  void Step(const std::string& name) { times_->Begin(name); }
  std::string Active() {
    platform::ProcessOptions o;
    o.argv = {"xdotool", "getactivewindow", "getwindowname"};
    o.env = display_->Environment();
    o.err = platform::StreamMode::kNull;
    std::string name;
    platform::RunAndCapture(o, name);
    return name;
  }
  std::unique_ptr<StepTimes> times_;
};

TEST_F(FirstHour, FromTheMenusOnTheDeliveredPrograms) {
  times_ = std::make_unique<StepTimes>(*display_);
  ASSERT_NO_FATAL_FAILURE(StartIde());
  std::string ide = Shown("IDE for Qentra");

  // File > Create New Project by the menu's keys; the name typed with a
  // blank, which the field keeps and OK does not take; the blank and what
  // follows it taken back.
  Step("new-project-dialog");
  ASSERT_TRUE(Keys(ide, {"alt+f", "n"}));
  const std::string dialog = Shown("^Create New Project$");
  ASSERT_FALSE(dialog.empty());
  times_->Settled();
  ASSERT_TRUE(Type("Demo 1"));
  EXPECT_EQ(FieldText(dialog), "Demo 1");
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return DialogOk(dialog) == false; }, kTimeoutMs));
  Shot("01-name-with-a-blank");
  ASSERT_TRUE(Keys(dialog, {"End", "BackSpace", "BackSpace"}));
  EXPECT_EQ(FieldText(dialog), "Demo");
  // The folder typed over the one the name gave.
  const std::string folder = temp_.File("mine/Demo");
  ASSERT_TRUE(Keys(dialog, {"Tab", "ctrl+a"}));
  ASSERT_TRUE(Type(folder));
  EXPECT_EQ(FieldText(dialog), folder);
  // The chip from its list, the assembler skeleton; OK clicked, and the
  // box that lists the skeleton's files answered.
  Step("chip-list");
  ASSERT_TRUE(ClickAt(dialog, kChipArrowX, kChipRowY));
  const auto d = Rect(dialog);
  ASSERT_TRUE(d);
  ASSERT_TRUE(See([&](const testing_gui::Image& i) {
    return Highlighted(i.At(d->x + kChipArrowX - 100, d->y + kChipRowY + kChipEntryDy));
  }));
  ASSERT_TRUE(ClickAt(dialog, kChipArrowX - 100, kChipRowY + kChipEntryDy));
  ASSERT_TRUE(ClickAt(dialog, kAsmSkeletonX, kAsmSkeletonY));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return DialogOk(dialog) == true; }, kTimeoutMs));
  Shot("02-new-project");
  Step("project-made");
  ASSERT_TRUE(ClickAt(dialog, d->width - 66, d->height - 33));
  const std::string made = Shown("^IDE for Qentra$");
  ASSERT_FALSE(made.empty());
  ASSERT_TRUE(ClickBoxButton(made, 0, 1));
  ASSERT_TRUE(Until([&] { return !display_->ShownWindowsNamed("^Demo - IDE for Qentra$").empty(); }));
  EXPECT_TRUE(fs::exists(folder + "/Demo.zpx"));
  ASSERT_TRUE(fs::exists(folder + "/Demo.S"));
  ide = Shown("^Demo - IDE for Qentra$");

  // The sample's C variables (vars.S, a structure among them) through
  // Project > Add Existing File, the path typed into the file dialog.
  Step("add-file");
  ASSERT_TRUE(Menu(ide, kIdeProject, kAddExistingY));
  const std::string chooser = Shown("^Add Existing File$");
  ASSERT_FALSE(chooser.empty());
  times_->Settled();
  ASSERT_TRUE(Type(tool_ + "/Project/Sample/vars.S"));
  const auto c = Rect(chooser);
  ASSERT_TRUE(c);
  ASSERT_TRUE(ClickAt(chooser, c->width - 53, c->height - 29));
  ASSERT_TRUE(Gone("^Add Existing File$"));

  // Demo.S opened in Scrivo by a double click in the tree; the code typed:
  // a stop after the start, then each round of the loop writes the count
  // into the display memory, with a misspelt instruction.
  Step("editor-opens");
  ASSERT_TRUE(ClickAt(ide, kTreeFirstFileX, kTreeFirstFileY, 2));
  const std::string editor = Shown("^Demo.S - Scrivo$");
  ASSERT_FALSE(editor.empty());
  times_->Settled();
  ASSERT_TRUE(Keys(editor, {"ctrl+Home", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"}));
  ASSERT_TRUE(Type("        brk\n"));
  ASSERT_TRUE(Keys(editor, {"Down", "Down", "Down"}));
  ASSERT_TRUE(Type("        mov     r2, #0x700\n        mvo     (r2), r1\n"));
  Step("editor-save");
  ASSERT_TRUE(Keys(editor, {"ctrl+s"}));
  ASSERT_TRUE(Until([&] { return ReadFile(folder + "/Demo.S").find("        mvo     (r2), r1\n") != std::string::npos; }));
  Shot("03-code-typed");

  // Build by its key: the log says it failed, the console shows the error
  // line in blue.
  const std::string log = folder + "/Debug/Build.log";
  Step("build-with-error");
  ASSERT_TRUE(Keys(ide, {"ctrl+b"}));
  const auto r = Rect(ide);
  ASSERT_TRUE(r);
  int error_y = -1;
  ASSERT_TRUE(See([&](const testing_gui::Image& i) {
    error_y = FirstRow(i, r->x + kConsoleLeft, r->x + kConsoleRight, r->y + kConsoleTop, r->y + kConsoleBottom,
                       [](testing_gui::Rgb p) { return p == kBlueText; });
    return error_y >= 0 && ReadFile(log).find("Build complete with error") != std::string::npos;
  })) << ReadFile(log);
  EXPECT_NE(ReadFile(log).find("Demo.S:14: error"), std::string::npos) << ReadFile(log);
  Shot("04-build-error");
  // A double click on it brings Scrivo to the line: the fix typed there
  // and saved lands on line 14.
  Step("error-line-to-editor");
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(r->x + kConsoleLeft + 60), std::to_string(error_y + 4),
                                 "click", "--repeat", "2", "--delay", "80", "1"}));
  ASSERT_TRUE(Until([&] { return Active().find("Demo.S - Scrivo") != std::string::npos; })) << Active();
  Shot("05-editor-at-error");
  ASSERT_TRUE(Keys(editor, {"End", "shift+Home"}));
  ASSERT_TRUE(Type("mov     (r2), r1"));
  ASSERT_TRUE(Keys(editor, {"ctrl+s"}));
  std::vector<std::string> lines;
  ASSERT_TRUE(testing_gui::WaitUntil([&] {
    lines.clear();
    std::istringstream in(ReadFile(folder + "/Demo.S"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines.size() > 14 && lines[13] == "        mov     (r2), r1";
  }, kTimeoutMs)) << ReadFile(folder + "/Demo.S");
  Step("build-fixed");
  ASSERT_TRUE(Keys(ide, {"ctrl+b"}));
  ASSERT_TRUE(Until([&] { return ReadFile(log).find("Build complete without error") != std::string::npos; }))
      << ReadFile(log);
  EXPECT_TRUE(fs::exists(folder + "/Debug/Demo.elf"));
  EXPECT_NE(ReadFile(log).find("vars.S"), std::string::npos) << ReadFile(log);
  Shot("06-fixed");

  // Option > Debugger Configuration > Emulation Mode, by clicks.
  Step("debugger-configuration");
  ASSERT_TRUE(Menu(ide, kIdeOption, kDebuggerConfigY));
  const std::string config = Shown("^Debugger Configuration$");
  ASSERT_FALSE(config.empty());
  times_->Settled();
  const auto cr = Rect(config);
  ASSERT_TRUE(cr);
  ASSERT_TRUE(ClickAt(config, kEmulationX, kEmulationY));
  ASSERT_TRUE(display_->WaitFor(
      [&](const testing_gui::Image& i) {
        return FirstRow(i, cr->x + kEmulationX - 6, cr->x + kEmulationX + 6, cr->y + kEmulationY - 6,
                        cr->y + kEmulationY + 6, Highlighted) >= 0;
      },
      kTimeoutMs));
  ASSERT_TRUE(ClickAt(config, cr->width - 64, cr->height - 28));
  ASSERT_TRUE(Gone("^Debugger Configuration$"));

  // Debug > Execute Debugger: QorQnt on the simulator, no error box, its
  // frame wholly on the screen.
  Step("execute-debugger");
  ASSERT_TRUE(Menu(ide, kIdeDebug, kExecuteDebuggerY));
  const std::string debugger = Shown("^ZEM Debugger$");
  ASSERT_FALSE(debugger.empty());
  std::optional<testing_gui::ScreenRect> q;
  ASSERT_TRUE(Until([&] { return (q = display_->FrameRect(debugger)) && q->width > 600 && q->height > 400; }));
  EXPECT_TRUE(q->x >= 0 && q->y >= 0 && q->x + q->width <= 1280 && q->y + q->height <= 1024)
      << q->x << "," << q->y << " " << q->width << "x" << q->height;
  EXPECT_TRUE(display_->ShownWindowsNamed("^ERROR$").empty());
  Shot("07-debugger");

  // View > Code: the PC's row is highlighted. F5 runs to the stop, F8 and
  // F10 step: each moves the program's rows under the PC's bar.
  Step("view-code");
  ASSERT_TRUE(Menu(debugger, kDbgView, kViewCodeY));
  // The top of the PC's bar in CODE's rows, or -1.
  const auto pc_row = [&](const testing_gui::Image& i) {
    return FirstRow(i, q->x + kCodeLeft + 100, q->x + kCodeLeft + 101, q->y + kCodeTop, q->y + kCodeBottom,
                    [](testing_gui::Rgb p) { return testing_gui::ColourDistance(p, kPcRow) <= 12; });
  };
  int pc_y = -1;
  testing_gui::Image code;
  ASSERT_TRUE(See([&](const testing_gui::Image& i) { return (pc_y = pc_row(i)) >= 0; }, &code));
  Shot("08-code");
  for (const char* key : {"F5", "F8", "F10"}) {
    const std::string before = Area(code, *q, kCodeLeft, kCodeTop, kCodeRight, kCodeBottom);
    Step(std::string("key-") + key);
    ASSERT_TRUE(Keys(debugger, {key}));
    ASSERT_TRUE(See([&](const testing_gui::Image& i) {
      return Area(i, *q, kCodeLeft, kCodeTop, kCodeRight, kCodeBottom) != before && (pc_y = pc_row(i)) >= 0;
    }, &code)) << key;
  }
  Shot("09-stepped");
  // A double click in the gutter on the row below the PC's sets a
  // breakpoint there (its mark in the gutter); F5 runs to it: the mark and
  // the PC's bar share the row.
  const int mark_y = pc_y + kRowPitch;
  const auto mark_in = [&](const testing_gui::Image& i, int y) {
    return FirstRow(i, q->x + kMarkLeft, q->x + kMarkRight, y, y + kRowPitch - 2, MarkBlue) >= 0;
  };
  Step("gutter-breakpoint");
  ASSERT_TRUE(display_->Xdotool({"windowactivate", "--sync", debugger}));
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(q->x + kGutterX), std::to_string(mark_y + 6), "click",
                                 "--repeat", "2", "--delay", "80", "1"}));
  ASSERT_TRUE(See([&](const testing_gui::Image& i) { return mark_in(i, mark_y - 4); }));
  Shot("10-breakpoint");
  Step("run-to-breakpoint");
  ASSERT_TRUE(Keys(debugger, {"F5"}));
  ASSERT_TRUE(See([&](const testing_gui::Image& i) { return mark_in(i, pc_y - 4) && !mark_in(i, mark_y + 2); }));
  Shot("11-at-breakpoint");

  // View > C-Watch Point: the program's static variables; a click on each
  // expander opens the next level, the last one the structure `setup`,
  // whose members then show.
  Step("view-cwatch");
  ASSERT_TRUE(Menu(debugger, kDbgView, kViewCWatchY));
  const auto tree_rows = [&](const testing_gui::Image& i) {
    return RowsWith(i, q->x + kTreeLeft, q->x + kTreeRight, q->y + kTreeTop, q->y + kTreeBottom, Dark);
  };
  int rows = 0;
  ASSERT_TRUE(See([&](const testing_gui::Image& i) { return (rows = tree_rows(i)) > 0; }));
  for (const auto& [x, y] : {std::pair{kStaticX, kStaticY}, std::pair{kVarsX, kVarsY}, std::pair{kSetupX, kSetupY}}) {
    const int before = rows;
    Step("expand-" + std::to_string(y));
    // The tree may still be filled again after it first shows (a slow
    // machine, a sanitizer build), closing what a click opened: a click
    // that opened nothing within a while is given again.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
      ASSERT_TRUE(ClickAt(debugger, x, y));
      opened = display_->WaitFor([&](const testing_gui::Image& i) { return (rows = tree_rows(i)) > before; },
                                 kTimeoutMs / 3);
    }
    if (!opened) Shot("expand-" + std::to_string(y) + "-failed");
    ASSERT_TRUE(See([&](const testing_gui::Image& i) { return (rows = tree_rows(i)) > before; })) << y;
  }
  Shot("12-cwatch");

  // Debug > Execute Panel Emulator: Segmo linked to the debugger. The
  // breakpoint turned off by a double click on its mark, F5: the lit
  // elements change while the program runs.
  Step("panel-emulator");
  ASSERT_TRUE(Menu(ide, kIdeDebug, kPanelEmulatorY));
  const std::string panel = Shown("ZEM Panel Emulator$");
  ASSERT_FALSE(panel.empty());
  const auto lit = [&](const testing_gui::Image& i) {
    const auto p = display_->FrameRect(panel);
    std::string shown;
    if (p)
      for (int y = p->y; y < std::min(i.height, p->y + p->height); ++y)
        for (int x = p->x; x < std::min(i.width, p->x + p->width); ++x) shown += i.Near(x, y, kLit, 2) ? '#' : '.';
    return shown;
  };
  std::string lit_before;
  ASSERT_TRUE(See([&](const testing_gui::Image& i) {
    lit_before = lit(i);
    return lit_before.find('#') != std::string::npos;
  }));
  // CODE in front again by a click on its title, above the C-watch window.
  ASSERT_TRUE(display_->Xdotool({"windowactivate", "--sync", debugger}));
  ASSERT_TRUE(ClickAt(debugger, kCodeTitleX, kCodeTitleY));
  ASSERT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return mark_in(i, pc_y - 4); }, kTimeoutMs));
  // The breakpoint is kept, disabled: its mark drawn hollow.
  const auto mark_pixels = [&](const testing_gui::Image& i) {
    int n = 0;
    for (int y = pc_y - 4; y < pc_y + kRowPitch - 6; ++y)
      for (int x = q->x + kMarkLeft; x < q->x + kMarkRight; ++x) n += MarkBlue(i.At(x, y)) ? 1 : 0;
    return n;
  };
  testing_gui::Image marked;
  ASSERT_TRUE(display_->Grab(marked));
  const int filled = mark_pixels(marked);
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(q->x + kGutterX), std::to_string(pc_y + 6), "click",
                                 "--repeat", "2", "--delay", "80", "1"}));
  ASSERT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return 2 * mark_pixels(i) < filled; }, kTimeoutMs))
      << filled;
  Step("panel-follows-the-run");
  ASSERT_TRUE(Keys(debugger, {"F5"}));
  ASSERT_TRUE(display_->Xdotool({"windowactivate", "--sync", panel}));
  std::string lit_running;
  ASSERT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return (lit_running = lit(i)) != lit_before; },
                                kTimeoutMs));
  times_->Reached();
  EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return lit(i) != lit_running; }, kTimeoutMs));
  Shot("13-panel-running");

  // Everything closed from the menus, the boxes answered by their buttons.
  Step("quit-debugger");
  ASSERT_TRUE(Menu(debugger, kDbgFile, kDbgQuitY));
  const std::string confirm = Shown("^Confirmation$");
  ASSERT_FALSE(confirm.empty());
  ASSERT_TRUE(ClickBoxButton(confirm, 1, 2));
  ASSERT_TRUE(Gone("^ZEM Debugger$"));
  times_->Settled();
  Step("exit-panel");
  ASSERT_TRUE(Menu(panel, kDbgFile, kSegmoExitY));
  ASSERT_TRUE(Gone("ZEM Panel Emulator$"));
  times_->Settled();
  Step("exit-editor");
  ASSERT_TRUE(Menu(editor, kScrivoFile, kScrivoExitY));
  ASSERT_TRUE(Gone("Scrivo$"));
  times_->Settled();
  Step("exit-ide");
  ASSERT_TRUE(Menu(ide, kIdeFile, kIdeExitY));
  ASSERT_TRUE(Gone("IDE for Qentra"));
  ASSERT_TRUE(ide_->Wait(kTimeoutMs));
  times_->Settled();
  ASSERT_NE(ReadFile(folder + "/Demo.zpx").find("vars.S"), std::string::npos);

  // The IDE again, the project from the File menu's recent list.
  Step("restart-ide");
  ASSERT_NO_FATAL_FAILURE(StartIde("ide-again.log"));
  ide = Shown("IDE for Qentra");
  times_->Settled();
  Step("reopen-recent");
  ASSERT_TRUE(Menu(ide, kIdeFile, kRecentFirstY));
  ASSERT_TRUE(Until([&] { return !display_->ShownWindowsNamed("^Demo - IDE for Qentra$").empty(); }));
  Shot("14-reopened");
}

}  // namespace
