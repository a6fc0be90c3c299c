// QorQnt's frames kept where a user can reach them: stored placements of
// any size and place come back on the window area, no window grows past its
// content, and the main frame comes back whole on the screen.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

#include "debugger/app/tests/qorqnt_session.h"
#include "debugger/session/frame/main_frame.h"
#include "debugger/core/settings/profile.h"

namespace {

using namespace qorqnt_session;

struct Stored {
  std::string name;
  FrameRect rect;
};

// The placements a profile holds: the frame's and every window's, as the
// program saved them at its end.
class SavedLayout {
 public:
  explicit SavedLayout(const std::string& path) {
    CProfile profile;
    if (!profile.Open(path, true, false)) {
      error = path + ": cannot be read";
      return;
    }
    std::array<uint8_t, WindowPlacement::kBytes> bytes{};
    if (profile.GetProfile(kKeyFramePlacement, bytes.data(), static_cast<int>(bytes.size())) >= 0) {
      if (auto p = WindowPlacement::Decode(bytes)) frame = p->normal;
    }
    int32_t count = 0;
    if (profile.GetProfile(kKeyWindowCount, &count, sizeof count) < 0) {
      error = path + ": holds no " + kKeyWindowCount;
      return;
    }
    for (int i = 0; i < count; ++i) {
      char name[101] = {};
      if (profile.GetProfile("ChildWindowName" + std::to_string(i), name, -100) < 0 ||
          profile.GetProfile("ChildWindowPos" + std::to_string(i), bytes.data(), static_cast<int>(bytes.size())) < 0)
        continue;
      if (auto p = WindowPlacement::Decode(bytes)) windows.push_back({name, p->normal});
    }
  }
  const Stored* Find(const std::string& name) const {
    for (const Stored& s : windows)
      if (s.name == name) return &s;
    return nullptr;
  }
  std::string Text() const {
    std::string out = error + " frame " + Show(frame);
    for (const Stored& s : windows) out += "; " + s.name + " " + Show(s.rect);
    return out;
  }
  static std::string Show(const FrameRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  }

  std::string error;
  FrameRect frame{};
  std::vector<Stored> windows;
};

void StorePlacement(CProfile& profile, const std::string& key, FrameRect r) {
  WindowPlacement p;
  p.normal = r;
  const auto b = p.Encode();
  profile.SetProfile(key, b.data(), b.size());
}

// A profile holding the frame's placement and the windows' names and
// placements, as the program saves them; false when it cannot be written.
bool StoreLayout(const std::string& path, FrameRect frame, const std::vector<Stored>& stored) {
  CProfile profile;
  profile.Open(path, false, true);
  StorePlacement(profile, kKeyFramePlacement, frame);
  for (size_t i = 0; i < stored.size(); ++i) {
    const std::string& name = stored[i].name;
    profile.SetProfile("ChildWindowName" + std::to_string(i), name.c_str(), name.size() + 1);
    StorePlacement(profile, "ChildWindowPos" + std::to_string(i), stored[i].rect);
  }
  const int32_t count = static_cast<int32_t>(stored.size());
  profile.SetProfile(kKeyWindowCount, &count, sizeof count);
  return profile.Close();
}

// A layout damaged in every way a rectangle can be: far too large, a few
// pixels of it far off the screen, far too large and off the screen, the
// frame off the screen.
TEST_F(QorQntSession, HugeAndOffScreenWindowsComeBackOnTheWindowArea) {
  const std::vector<Stored> stored = {
      {"TRACE", {0, 0, 100000, 100000}},
      {"STACK", {-5000, -5000, -4990, -4990}},
      {"RAM", {3000, 3000, 8000, 8000}},
      {"BREAK", {0, 0, 5000, 5000}},
  };
  ASSERT_TRUE(StoreLayout(Profile(), {3000, 3000, 4000, 3720}, stored));
  ASSERT_NO_FATAL_FAILURE(Launch());
  // The frame comes back at the screen's lower right corner, a window's
  // title bar showing in it.
  Image shot;
  const int x = display_->Width() - 1000 + 60;
  const bool titled = display_->WaitFor([&](const Image& i) { return TitleBands(i, x) >= 1; }, kTimeoutMs, &shot);
  Shot("damaged-layout-restored");
  EXPECT_TRUE(titled);
  ASSERT_TRUE(Send("? 66").has_value());
  EXPECT_TRUE(LogHas("(0066)h")) << Log();
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());

  const SavedLayout saved(Profile());
  ASSERT_TRUE(saved.error.empty()) << saved.Text();
  // The frame whole on the screen, at its stored size.
  const FrameRect& f = saved.frame;
  EXPECT_TRUE(f.left >= 0 && f.top >= 0 && f.right <= display_->Width() && f.bottom <= display_->Height())
      << saved.Text();
  EXPECT_EQ(f.right - f.left, 1000) << saved.Text();
  EXPECT_EQ(f.bottom - f.top, 720) << saved.Text();
  // Each window inside the frame's window area, no larger than it.
  for (const Stored& s : stored) {
    const Stored* back = saved.Find(s.name);
    ASSERT_NE(back, nullptr) << s.name << ": " << saved.Text();
    const FrameRect& r = back->rect;
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 1000 && r.bottom <= 720 && r.right > r.left &&
                r.bottom > r.top)
        << s.name << ": " << saved.Text();
  }
  // TRACE no larger than its 80 columns and 100 lines.
  const FrameRect& trace = saved.Find("TRACE")->rect;
  EXPECT_LT(trace.right - trace.left, 1000) << saved.Text();
}

// The frame cannot be made smaller than its least size (title and menu bar
// alone), and no smaller placement is kept for the next start.
TEST_F(ManagedSession, TheMainFrameKeepsItsLeastSize) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_TRUE(display_->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger", "windowsize", "355", "25"}));
  std::pair<int, int> size;
  // The window manager has taken the request once the frame is narrower.
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return (size = FrameSize(*display_)).first > 0 && size.first < 600; },
                                     kTimeoutMs))
      << size.first << "x" << size.second;
  Shot("frame-made-small");
  EXPECT_GE(size.first, 200);
  EXPECT_GE(size.second, 150) << "the frame is " << size.first << "x" << size.second;
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  const SavedLayout saved(Profile());
  EXPECT_GE(saved.frame.right - saved.frame.left, 200) << saved.Text();
  EXPECT_GE(saved.frame.bottom - saved.frame.top, 150) << saved.Text();
}

// A frame stored partly off the screen, or smaller than its least size,
// comes back under a window manager wholly on the screen at the nearest
// place it fits (its lower right corner in the screen's), and at least its
// least size; and that is what the next start finds.
TEST_F(ManagedSession, AFramePartlyOffTheScreenComesBackWhereItFitsNearest) {
  const int w = display_->Width(), h = display_->Height();
  struct Case {
    FrameRect stored;
    FrameRect back;
  };
  const Case cases[] = {
      // 1000 x 720 reaching 520 pixels past the right edge and 296 below.
      {{800, 600, 1800, 1320}, {w - 1000, h - 720, w, h}},
      // Title and menu bar alone, partly off the left: the least size.
      {{-100, 40, 255, 65}, {0, 40, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SavedLayout::Show(c.stored));
    {
      CProfile profile;
      profile.Open(Profile(), false, true);
      StorePlacement(profile, kKeyFramePlacement, c.stored);
      ASSERT_TRUE(profile.Close());
    }
    ASSERT_NO_FATAL_FAILURE(Launch());
    std::pair<int, int> size;
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return (size = FrameSize(*display_)).first > 0; }, kTimeoutMs));
    Shot("frame-stored-off-screen");
    ASSERT_NO_FATAL_FAILURE(QuitQuietly());
    const SavedLayout saved(Profile());
    const FrameRect& f = saved.frame;
    EXPECT_TRUE(f.left >= 0 && f.top >= 0 && f.right <= w && f.bottom <= h) << saved.Text();
    EXPECT_GE(f.right - f.left, 200) << saved.Text();
    EXPECT_GE(f.bottom - f.top, 150) << saved.Text();
    if (c.back.right > 0) {
      EXPECT_EQ(f.left, c.back.left) << saved.Text();
      EXPECT_EQ(f.top, c.back.top) << saved.Text();
      EXPECT_EQ(f.right, c.back.right) << saved.Text();
      EXPECT_EQ(f.bottom, c.back.bottom) << saved.Text();
    } else {
      EXPECT_EQ(f.left, c.back.left) << saved.Text();
      EXPECT_EQ(f.top, c.back.top) << saved.Text();
    }
  }
}

// Neither Tile nor Cascade makes REGISTER larger than its 26 by 17 cells.
TEST_F(QorQntSession, NoArrangementGrowsAWindowPastItsContent) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  RunBatch("register.cmd", "WINDOW CLOSE ALL\nWINDOW NEW REGISTER\nWINDOW TILE\n? 77\n", "(0077)h");
  Image tiled;
  display_->WaitFor([&](const Image& i) { return TitleBands(i, 60) == 1; }, kTimeoutMs, &tiled);
  Shot("register-tiled");
  // The grey window area shows right of it and below it.
  EXPECT_TRUE(tiled.Near(900, 300, Rgb{0x80, 0x80, 0x80}, 4)) << "REGISTER fills the area across";
  EXPECT_TRUE(tiled.Near(100, 600, Rgb{0x80, 0x80, 0x80}, 4)) << "REGISTER fills the area down";
  // Cascaded under CODE it stays as small.
  RunBatch("cascade.cmd", "WINDOW NEW CODE\nWINDOW REGISTER\nWINDOW CASCADE\n? 78\n", "(0078)h");
  Shot("register-cascaded");
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  const SavedLayout saved(Profile());
  const Stored* reg = saved.Find("REGISTER");
  ASSERT_NE(reg, nullptr) << saved.Text();
  EXPECT_LT(reg->rect.right - reg->rect.left, 500) << saved.Text();
  EXPECT_LT(reg->rect.bottom - reg->rect.top, 500) << saved.Text();
}

// Cascaded, RAM and ROM are no wider than their address column and 64
// columns, PORT no wider than its names and bits; each still shows its
// content whole (cells 10 pixels wide). (WATCH's and the word space's
// limits lie beyond the screen.)
TEST_F(QorQntSession, TheMemoryAndPortWindowsStopAtTheirContentsWidth) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  RunBatch("memory.cmd",
           "WINDOW CLOSE ALL\nWINDOW NEW RAM\nWINDOW NEW ROM\nWINDOW NEW PORT\nWINDOW NEW WATCH\n"
           "WINDOW NEW ZEM\nWINDOW CASCADE\n? 79\n",
           "(0079)h");
  Shot("memory-windows-cascaded");
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  const SavedLayout saved(Profile());
  struct Case {
    const char* name;
    int least, most;  // the frame's width
  };
  // RAM and ROM: 72 cells; PORT: the sample chip's 8-letter names and 14
  // cells more; each with its scroll bar, edges and border. Cascaded, the
  // others take the area's width less their steps.
  const Case cases[] = {{"RAM", 720, 780}, {"ROM", 720, 780}, {"PORT", 220, 280}, {"WATCH", 860, 1000}};
  for (const Case& c : cases) {
    const Stored* s = saved.Find(c.name);
    ASSERT_NE(s, nullptr) << c.name << ": " << saved.Text();
    const int width = s->rect.right - s->rect.left;
    EXPECT_GE(width, c.least) << c.name << ": " << saved.Text();
    EXPECT_LE(width, c.most) << c.name << ": " << saved.Text();
  }
}

// Under a window manager the frame is laid out only once the manager has
// mapped it, after the layout was restored: a window stored far too large
// or far off comes back inside the window area the frame then has (not the
// screen's), within its own limit, its boxes in reach; and that is what the
// next start finds.
TEST_F(ManagedSession, AStoredWindowComesBackInsideTheFramesWindowArea) {
  const std::vector<Stored> stored = {
      {"RAM", {0, 0, 100000, 100000}},
      {"TRACE", {3000, 3000, 4000, 4000}},
      {"PORT", {-400, 200, 99000, 500}},
  };
  ASSERT_TRUE(StoreLayout(Profile(), {10, 10, 1010, 730}, stored));
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_TRUE(Send("? 67").has_value());
  EXPECT_TRUE(LogHas("(0067)h")) << Log();
  Shot("stored-windows-restored");
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  const SavedLayout saved(Profile());
  ASSERT_TRUE(saved.error.empty()) << saved.Text();
  // The window area: the frame's width less its borders, its height less
  // at least the menu, tool, guide and status bars.
  const int areaWidth = saved.frame.right - saved.frame.left - 2;
  const int areaHeight = saved.frame.bottom - saved.frame.top - 100;
  for (const Stored& s : stored) {
    const Stored* back = saved.Find(s.name);
    ASSERT_NE(back, nullptr) << s.name << ": " << saved.Text();
    const FrameRect& r = back->rect;
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= areaWidth && r.bottom <= areaHeight && r.right > r.left &&
                r.bottom > r.top)
        << s.name << ": " << saved.Text();
  }
  // RAM and PORT within their content's width.
  EXPECT_LE(saved.Find("RAM")->rect.right - saved.Find("RAM")->rect.left, 780) << saved.Text();
  EXPECT_LE(saved.Find("PORT")->rect.right - saved.Find("PORT")->rect.left, 280) << saved.Text();
}

// Under a window manager, with the start-up batch opening a window before
// the frame is laid out.
class EarlyWindowSession : public ManagedSession {
 protected:
  void SetUp() override {
    Open(qorqnt_tests::SimulatorSetup(temp_, "LI \"" + temp_.File("session.log") +
                                                 "\"\nWINDOW CLOSE ALL\nWINDOW NEW TRACE\nLOAD counter.elf\nR\n"),
         true);
  }
};

// A window the start-up batch opens comes up as one opened later does:
// three fifths of the window area the frame has once it shows, not a
// sliver of it.
TEST_F(EarlyWindowSession, AWindowOpenedAtStartTakesItsShareOfTheWindowArea) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_TRUE(Send("? 68").has_value());
  EXPECT_TRUE(LogHas("(0068)h")) << Log();
  Shot("trace-opened-at-start");
  ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  const SavedLayout saved(Profile());
  const Stored* trace = saved.Find("TRACE");
  ASSERT_NE(trace, nullptr) << saved.Text();
  const int frameWidth = saved.frame.right - saved.frame.left;
  const int frameHeight = saved.frame.bottom - saved.frame.top;
  EXPECT_GE(trace->rect.right - trace->rect.left, frameWidth / 2) << saved.Text();
  EXPECT_GE(trace->rect.bottom - trace->rect.top, frameHeight / 3) << saved.Text();
}

}  // namespace

namespace {

using namespace qorqnt_session;

// Under a window manager on a 1280 x 1024 screen, the sample program loaded
// by the start-up batch and not run.
class WideScreenSession : public ManagedSession {
 protected:
  void SetUp() override {
    Open(qorqnt_tests::SimulatorSetup(temp_, "LI \"" + temp_.File("session.log") + "\"\nLOAD counter.elf\nR\n"), true,
         1280, 1024);
  }
  // The frame's outer size once the start has settled: a command line sent
  // by another program has run.
  std::pair<int, int> SettledFrameSize(const std::string& marker) {
    EXPECT_TRUE(Send("? " + marker).has_value());
    EXPECT_TRUE(LogHas("(00" + marker + ")h")) << Log();
    std::pair<int, int> size;
    testing_gui::WaitUntil([&] { return (size = FrameSize(*display_)).first > 0; }, kTimeoutMs);
    return size;
  }
  // A key to the frame, as a user's hand presses it.
  bool Key(const std::string& key) {
    return display_->Xdotool({"search", "--onlyvisible", "--name", "^ZEM Debugger", "windowactivate", "--sync"}) &&
           display_->Xdotool({"key", "--delay", "120", key});
  }
  // A menu item by its keys: the menu's, then the item's once it shows.
  void MenuItem(const std::string& menu, const std::string& item) {
    ASSERT_TRUE(Key(menu));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return !display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
    ASSERT_TRUE(display_->Xdotool({"key", item}));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return display_->ShownWindowsOfType("MENU").empty(); }, kTimeoutMs));
  }
};

// A session as the first hour has it (View > Code, View > C-Watch Point, F5
// and F6, File > Exit) keeps the frame's and the
// windows' sizes: every later start shows the frame as large as the first,
// and what it saves is that again.
TEST_F(WideScreenSession, AFrameThatRanTheTargetComesBackAtItsSizeAtEveryStart) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  const std::pair<int, int> first = SettledFrameSize("70");
  ASSERT_GT(first.first, 900);
  ASSERT_GT(first.second, 600);
  ASSERT_NO_FATAL_FAILURE(MenuItem("alt+v", "c"));
  ASSERT_NO_FATAL_FAILURE(MenuItem("alt+v", "h"));
  ASSERT_TRUE(Key("F5"));
  ASSERT_TRUE(Send("? 71").has_value());
  ASSERT_TRUE(LogHas("(0071)h")) << Log();
  ASSERT_TRUE(Key("F6"));
  ASSERT_TRUE(Send("? 72").has_value());
  ASSERT_TRUE(LogHas("(0072)h")) << Log();
  Shot("ran-before-exit");
  // Exit closes without asking.
  ASSERT_NO_FATAL_FAILURE(MenuItem("alt+f", "x"));
  ASSERT_TRUE(qorqnt_.Wait(kTimeoutMs).has_value()) << Log();
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start + 1));
    const SavedLayout saved(Profile());
    ASSERT_TRUE(saved.error.empty()) << saved.Text();
    EXPECT_EQ(saved.frame.right - saved.frame.left, 1000) << saved.Text();
    EXPECT_EQ(saved.frame.bottom - saved.frame.top, 720) << saved.Text();
    for (const char* name : {"CODE", "CWATCH"}) {
      const Stored* s = saved.Find(name);
      ASSERT_NE(s, nullptr) << name << ": " << saved.Text();
      EXPECT_GE(s->rect.right - s->rect.left, 500) << name << ": " << saved.Text();
      EXPECT_GE(s->rect.bottom - s->rect.top, 300) << name << ": " << saved.Text();
    }
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_EQ(SettledFrameSize("73"), first);
    Shot("restarted-" + std::to_string(start + 1));
    ASSERT_NO_FATAL_FAILURE(QuitQuietly());
  }
}

// Nine windows restored with a frame of 1000 x 720, start after start, the
// end each time by the session's end (SIGTERM): the frame shows at its size
// and saves it again.
TEST_F(WideScreenSession, NineWindowsRestoredKeepTheFrameAtItsSizeAtEveryStart) {
  std::vector<Stored> stored;
  int step = 0;
  for (const char* name : {"CWATCH", "REGISTER", "STACK", "TRACE", "WATCH", "PORT", "ROM", "RAM", "CODE"}) {
    stored.push_back({name, {step, step, step + 600, step + 350}});
    step += 26;
  }
  ASSERT_TRUE(StoreLayout(Profile(), {0, 0, 1000, 720}, stored));
  for (int start = 0; start < 4; ++start) {
    SCOPED_TRACE("start " + std::to_string(start + 1));
    ASSERT_NO_FATAL_FAILURE(Launch());
    const std::pair<int, int> size = SettledFrameSize("74");
    EXPECT_GT(size.first, 900) << size.first << "x" << size.second;
    EXPECT_GT(size.second, 600) << size.first << "x" << size.second;
    Shot("nine-windows-" + std::to_string(start + 1));
    EndQorQnt();
    const SavedLayout saved(Profile());
    ASSERT_TRUE(saved.error.empty()) << saved.Text();
    EXPECT_EQ(saved.frame.right - saved.frame.left, 1000) << saved.Text();
    EXPECT_EQ(saved.frame.bottom - saved.frame.top, 720) << saved.Text();
    EXPECT_EQ(saved.windows.size(), stored.size()) << saved.Text();
  }
}

// A start that restores a layout, and the window list of the Window menu
// (More Windows, with more windows open than the menu lists), leave on
// standard error none of the toolkit's complaints about widgets given too
// little room (the frame was once laid out as a sliver at its first show,
// the list made shorter than its own scroll bar).
TEST_F(WideScreenSession, AStartAndTheWindowListLeaveNoToolkitComplaints) {
  std::vector<Stored> stored;
  int step = 0;
  for (const char* name : {"CWATCH", "REGISTER", "STACK", "TRACE", "WATCH", "PORT", "ROM", "RAM", "CODE", "CODE"}) {
    stored.push_back({name, {step, step, step + 600, step + 350}});
    step += 26;
  }
  ASSERT_TRUE(StoreLayout(Profile(), {0, 0, 1000, 720}, stored));
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_GT(SettledFrameSize("75").first, 900);
  ASSERT_NO_FATAL_FAILURE(MenuItem("alt+w", "m"));
  std::vector<std::string> list;
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return !(list = display_->ShownWindowsNamed("^Windows$")).empty(); },
                                     kTimeoutMs));
  Shot("window-list");
  ASSERT_TRUE(display_->Xdotool({"windowfocus", "--sync", list.front(), "key", "Escape"}));
  ASSERT_TRUE(testing_gui::WaitUntil([&] { return display_->ShownWindowsNamed("^Windows$").empty(); }, kTimeoutMs));
  ASSERT_TRUE(Send("? 76").has_value());
  ASSERT_TRUE(LogHas("(0076)h")) << Log();
  const std::string log = Log();
  for (const char* noise : {"gtk_box_gadget_distribute", "gtk_distribute_natural_allocation", "Gtk-CRITICAL",
                            "Gtk-WARNING", "Debug: "}) {
    EXPECT_EQ(log.find(noise), std::string::npos) << noise << " in\n" << log;
  }
}

}  // namespace
