// The window adapters under a private Xvfb display, driven from outside as
// a user would: typed commands and their output in the USER window, copy
// and paste through the real clipboard, a drag from one pane onto another,
// the wheel mark's pan, Tab order, files dropped by name, and bad clipboard
// texts from another program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "platform/desktop.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

using testing_gui::Image;
using testing_gui::Rgb;

constexpr int kTimeoutMs = 30000;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The demo's state file: one "key value" a line; repeated keys collect.
struct State {
  std::map<std::string, std::vector<std::string>> values;
  std::string Get(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() || it->second.empty() ? std::string() : it->second.front();
  }
  const std::vector<std::string>& All(const std::string& key) const {
    static const std::vector<std::string> none;
    auto it = values.find(key);
    return it == values.end() ? none : it->second;
  }
  Rect GetRect(const std::string& key) const {
    Rect r;
    std::istringstream(Get(key)) >> r.x >> r.y >> r.w >> r.h;
    return r;
  }
  int Int(const std::string& key) const { return std::atoi(Get(key).c_str()); }
};

class WindowsDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path());
    ASSERT_TRUE(display_->Ok()) << display_->Error();
    ASSERT_TRUE(display_->Start(demo_, {QENTRA_WINDOWS_DEMO}, temp_.Path(), temp_.File("demo.log")));
    desktop_ = std::make_unique<platform::Desktop>(display_->EndpointFolder());
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] { return (window_ = desktop_->FindWindow("QentraWindowsDemoClass")) != 0; }, kTimeoutMs))
        << temp_.Read("demo.log");
    state_ = Read();
    cell_w_ = std::atoi(state_.Get("cell").c_str());
    cell_h_ = std::atoi(state_.Get("cell").substr(state_.Get("cell").find(' ') + 1).c_str());
    ASSERT_GT(cell_w_, 0);
    ASSERT_GT(cell_h_, 0);
  }
  void TearDown() override {
    StopOwner();
    if (demo_.Started() && demo_.Running()) {
      demo_.Terminate(15);
      demo_.Wait(5000);
    }
    std::filesystem::copy_file(temp_.File("demo.log"), testing_gui::ArtefactPath("demo.log"),
                               std::filesystem::copy_options::overwrite_existing);
  }

  State Read() {
    const std::string path = temp_.File("state.txt");
    std::filesystem::remove(path);
    State s;
    auto sent = desktop_->SendCopyData(window_, 0, 0, "state " + path + std::string(1, '\0'), kTimeoutMs);
    if (!sent.has_value() || *sent != 1) return s;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      const size_t blank = line.find(' ');
      s.values[line.substr(0, blank)].push_back(blank == std::string::npos ? "" : line.substr(blank + 1));
    }
    return s;
  }
  // Polls the state until `test` holds.
  bool WaitState(const std::function<bool(const State&)>& test, State* last = nullptr,
                 int timeoutMs = kTimeoutMs) {
    State s;
    const bool ok = testing_gui::WaitUntil([&] { return test(s = Read()); }, timeoutMs);
    if (last != nullptr) *last = s;
    return ok;
  }
  // The screen centre of a pane's cell.
  std::pair<int, int> CellPoint(const std::string& pane, int col, int row) {
    const Rect r = state_.GetRect(pane + ".rect");
    return {r.x + col * cell_w_ + cell_w_ / 2, r.y + row * cell_h_ + cell_h_ / 2};
  }
  bool Move(int x, int y) { return display_->Xdotool({"mousemove", std::to_string(x), std::to_string(y)}); }
  bool Key(const std::string& key) { return display_->Xdotool({"key", key}); }
  bool ClickCommandLine() {
    const Rect r = state_.GetRect("command.rect");
    return display_->Click(r.x + 20, r.y + r.h / 2);
  }
  // Another program puts `bytes` on the clipboard and keeps owning it.
  bool OwnClipboard(const std::string& bytes) {
    StopOwner();
    const std::string n = std::to_string(++owners_);
    std::ofstream(temp_.File("clip" + n + ".bin"), std::ios::binary) << bytes;
    owner_ = std::make_unique<platform::Process>();
    const std::string log = temp_.File("owner" + n + ".log");
    if (!display_->Start(*owner_, {QENTRA_WINDOWS_DEMO, "--own-clipboard", temp_.File("clip" + n + ".bin")},
                         temp_.Path(), log)) {
      return false;
    }
    return testing_gui::WaitUntil([&] { return temp_.Read("owner" + n + ".log").find("owned") != std::string::npos; },
                                  kTimeoutMs);
  }
  void StopOwner() {
    if (owner_ && owner_->Started() && owner_->Running()) {
      owner_->Terminate(15);
      owner_->Wait(5000);
    }
    owner_.reset();
  }
  void Shot(const std::string& name) { display_->SavePng(testing_gui::ArtefactPath(name + ".png")); }

  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  platform::Process demo_;
  std::unique_ptr<platform::Process> owner_;
  int owners_ = 0;
  std::unique_ptr<platform::Desktop> desktop_;
  platform::WindowHandle window_ = 0;
  State state_;
  int cell_w_ = 0, cell_h_ = 0;
};

bool HasLine(const State& s, const std::string& line) {
  for (const std::string& l : s.All("user.out")) {
    if (l == line) return true;
  }
  return false;
}

TEST_F(WindowsDemo, TypedCommandRunsAndItsOutputAppears) {
  ASSERT_TRUE(ClickCommandLine());
  ASSERT_TRUE(WaitState([](const State& s) { return s.Get("focus") == "command"; }));
  ASSERT_TRUE(display_->Xdotool({"type", "--delay", "20", "? 1+2"}));
  ASSERT_TRUE(WaitState([](const State& s) { return s.Get("user.command") == "? 1+2"; }));
  ASSERT_TRUE(Key("Return"));
  State s;
  ASSERT_TRUE(WaitState([](const State& st) { return HasLine(st, " * Result : (0003)h"); }, &s))
      << s.Get("user.lines");
  EXPECT_TRUE(HasLine(s, "> ? 1+2"));
  EXPECT_EQ(s.Get("user.command"), "");  // the line went, into the history
  // The output shows it: dark text pixels in the output's first rows.
  const Rect out = state_.GetRect("output.rect");
  Image image;
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& im) {
        int dark = 0;
        for (int y = out.y; y < out.y + 3 * cell_h_; ++y) {
          for (int x = out.x; x < out.x + 20 * cell_w_; ++x) dark += im.Near(x, y, Rgb{0, 0, 0}, 90);
        }
        return dark > 20;
      },
      kTimeoutMs, &image));
  Shot("typed");
}

TEST_F(WindowsDemo, CopyFromAPanePastesIntoTheCommandLineThroughTheClipboard) {
  auto [x, y] = CellPoint("LEFT", 4, 2);
  ASSERT_TRUE(display_->Click(x, y));
  ASSERT_TRUE(WaitState([](const State& s) { return s.Get("focus") == "LEFT"; }));
  ASSERT_TRUE(Key("ctrl+c"));
  ASSERT_TRUE(ClickCommandLine());
  ASSERT_TRUE(WaitState([](const State& s) { return s.Get("focus") == "command"; }));
  ASSERT_TRUE(Key("ctrl+v"));
  State s;
  EXPECT_TRUE(WaitState([](const State& st) { return st.Get("user.command") == "LEFT02"; }, &s))
      << s.Get("user.command");
  Shot("pasted");
}

TEST_F(WindowsDemo, AnotherProgramsClipboardTextIsTakenAsOneBoundedLine) {
  // Control bytes: line breaks join into one line, the first other control
  // byte ends the text; the line runs as one command and nothing else.
  ASSERT_TRUE(OwnClipboard(std::string("? 1+2\nQQ\n\x01\x1B[2J", 15)));
  ASSERT_TRUE(ClickCommandLine());
  ASSERT_TRUE(WaitState([](const State& s) { return s.Get("focus") == "command"; }));
  ASSERT_TRUE(Key("ctrl+v"));
  State s;
  ASSERT_TRUE(WaitState([](const State& st) { return st.Get("user.command") == "? 1+2|QQ|"; }, &s))
      << s.Get("user.command");
  ASSERT_TRUE(Key("Return"));
  ASSERT_TRUE(WaitState([](const State& st) { return HasLine(st, "> ? 1+2|QQ|"); }, &s));
  EXPECT_FALSE(HasLine(s, "> QQ"));

  // A text of more than a megabyte: cut, and the program stays responsive.
  ASSERT_TRUE(OwnClipboard(std::string(1536 * 1024, 'A') + "\nQQ"));
  ASSERT_TRUE(ClickCommandLine());
  ASSERT_TRUE(Key("ctrl+a"));
  ASSERT_TRUE(Key("ctrl+v"));
  // A megabyte through the X selection is slow in the sanitizer build under load.
  ASSERT_TRUE(WaitState([](const State& st) { return st.Int("user.command.length") > 0; }, &s,
                        4 * kTimeoutMs));
  EXPECT_LE(s.Int("user.command.length"), 1 << 20);
  Shot("megabyte");
}

TEST_F(WindowsDemo, ADragFromOnePaneDeliversTheItemToTheOther) {
  auto [sx, sy] = CellPoint("LEFT", 4, 4);    // "LEFT04"
  auto [tx, ty] = CellPoint("RIGHT", 3, 6);   // over "RIGHT06"
  ASSERT_TRUE(Move(sx, sy));
  ASSERT_TRUE(display_->Xdotool({"mousedown", "1"}));
  // Out of the start rectangle, then over the target in steps.
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(Move(sx + (tx - sx) * i / 10, sy + (ty - sy) * i / 10));
  ASSERT_TRUE(display_->Xdotool({"mouseup", "1"}));
  State s;
  EXPECT_TRUE(WaitState([](const State& st) { return st.Get("RIGHT.6").rfind("06 LEFT04", 0) == 0; }, &s))
      << s.Get("RIGHT.6");
  EXPECT_EQ(s.Get("LEFT.4"), "04 LEFT04");  // the source keeps its item
  // The target's cells show it: dark glyph pixels where "LEFT04" now is.
  Image image;
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& im) {
        int dark = 0;
        for (int y = ty - cell_h_ / 2; y < ty + cell_h_ / 2; ++y) {
          for (int x = tx - cell_w_ / 2; x < tx + 6 * cell_w_; ++x) dark += im.Near(x, y, Rgb{0, 0, 0}, 90);
        }
        return dark > 10;
      },
      kTimeoutMs, &image));
  Shot("dropped");
}

TEST_F(WindowsDemo, TheWheelMarkAppearsOnAMiddlePressAndPans) {
  auto [x, y] = CellPoint("RIGHT", 10, 3);
  ASSERT_TRUE(Move(x, y));
  // The pan lasts while the middle button is held.
  ASSERT_TRUE(display_->Xdotool({"mousedown", "2"}));
  ASSERT_TRUE(WaitState([](const State& s) { return s.Get("mark") == "1"; }));
  // The mark's arrows in colour 'J' around the press point.
  Image image;
  EXPECT_TRUE(display_->WaitFor(
      [&](const Image& im) {
        int marked = 0;
        for (int dy = -10; dy < 10; ++dy) {
          for (int dx = -10; dx < 10; ++dx) marked += !im.Near(x + dx, y + dy, Rgb{255, 255, 255}, 30) &&
                                                      !im.Near(x + dx, y + dy, Rgb{0, 0, 0}, 30);
        }
        return marked > 20;
      },
      kTimeoutMs, &image));
  Shot("mark");
  // The pointer below the mark: the pane scrolls down, a line at a time.
  ASSERT_TRUE(Move(x, y + 60));
  State s;
  EXPECT_TRUE(WaitState([](const State& st) { return st.Int("RIGHT.origin") > 0; }, &s));
  Shot("panned");
  // Letting the button go ends it.
  ASSERT_TRUE(display_->Xdotool({"mouseup", "2"}));
  EXPECT_TRUE(WaitState([](const State& st) { return st.Get("mark") == "0"; }));
  const int stopped = Read().Int("RIGHT.origin");
  EXPECT_EQ(Read().Int("RIGHT.origin"), stopped);
}

TEST_F(WindowsDemo, TabMovesTheFocusThroughTheUserWindowsChildren) {
  ASSERT_TRUE(ClickCommandLine());
  ASSERT_TRUE(WaitState([](const State& s) { return s.Get("focus") == "command"; }));
  ASSERT_TRUE(Key("Tab"));
  EXPECT_TRUE(WaitState([](const State& s) { return s.Get("focus") == "output"; }));
  ASSERT_TRUE(Key("Tab"));
  EXPECT_TRUE(WaitState([](const State& s) { return s.Get("focus") == "command"; }));
  ASSERT_TRUE(Key("shift+Tab"));
  EXPECT_TRUE(WaitState([](const State& s) { return s.Get("focus") == "output"; }));
}

TEST_F(WindowsDemo, AFileDroppedByNameLoadsExactlyThatFile) {
  // The dropped name travels as one quoted token: blanks, quotes, backquotes
  // and '$' stay part of the name and run nothing.
  for (const std::string name : {"a b.elf", "it's \"q\".elf", "`touch x`.elf", "$(touch y)$HOME.elf"}) {
    const std::string path = temp_.Write(name, "x");
    auto sent = desktop_->SendCopyData(window_, 0, 0, "drop " + path + std::string(1, '\0'), kTimeoutMs);
    ASSERT_TRUE(sent.has_value());
    State s;
    EXPECT_TRUE(WaitState([&](const State& st) { return st.Get("loaded") == path; }, &s))
        << name << " -> " << s.Get("loaded");
  }
  EXPECT_FALSE(std::filesystem::exists(temp_.File("x")));
  EXPECT_FALSE(std::filesystem::exists(temp_.File("y")));
}

}  // namespace
