// Our MDI area under a private Xvfb display, driven from outside as a user
// and another program would: commands through the demo's window endpoint,
// clicks with xdotool, and checks on the screen's pixels and the demo's
// reported state.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/desktop.h"
#include "testing/gui/xvfb_display.h"
#include "testing/read_number.h"
#include "testing/temp_folder.h"

namespace {

using testing_gui::Image;
using testing_gui::Rgb;

constexpr int kTimeoutMs = 15000;
// Below the title bar of a child (its height depends on the font).
constexpr int kBelowTitle = 30;
const Rgb kRed{0xFF, 0, 0}, kGreen{0, 0xC0, 0}, kBlue{0, 0, 0xFF};

struct ChildState {
  std::string title, state;
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ChildState&) const = default;
};

class MdiDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path());
    ASSERT_TRUE(display_->Ok()) << display_->Error();
    ASSERT_TRUE(display_->Start(demo_, {QENTRA_GUI_DEMO}, temp_.Path(), temp_.File("demo.log")));
    desktop_ = std::make_unique<platform::Desktop>(display_->EndpointFolder());
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] { return (window_ = desktop_->FindWindow("QentraGuiDemoClass")) != 0; }, kTimeoutMs))
        << temp_.Read("demo.log");
  }
  void TearDown() override {
    if (demo_.Started()) {
      demo_.Terminate(15);
      demo_.Wait(5000);
    }
  }

  void Send(const std::string& command) {
    auto result = desktop_->SendCopyData(window_, 0, 0, command, kTimeoutMs);
    ASSERT_TRUE(result.has_value()) << command;
    ASSERT_EQ(*result, 1) << command;
  }

  // The children as the demo writes them, one line each. A file that does
  // not hold at least `atLeast` whole lines fails the test with what it
  // held, and the missing entries read as empty ones.
  std::vector<ChildState> State(size_t atLeast = 1) {
    const std::string path = temp_.File("state.txt");
    Send("state " + path);
    const std::string text = temp_.Read("state.txt");
    std::istringstream in(text);
    std::vector<ChildState> out;
    ChildState s;
    while (in >> s.title >> s.state >> s.x >> s.y >> s.w >> s.h) out.push_back(s);
    in.clear();
    in >> std::ws;
    if (out.size() < atLeast || !in.eof()) {
      ADD_FAILURE() << path << " held \"" << text << "\"";
      out.resize(std::max(out.size(), atLeast));
    }
    return out;
  }

  // Waits until the pixel at (x, y) shows `colour`; keeps a screenshot.
  void ExpectPixel(int x, int y, Rgb colour, const std::string& shot) {
    Image last;
    const bool ok = display_->WaitFor([&](const Image& i) { return i.Near(x, y, colour); },
                                      kTimeoutMs, &last);
    display_->SavePng(testing_gui::ArtefactPath(shot + ".png"));
    const Rgb seen = last.At(x, y);
    EXPECT_TRUE(ok) << shot << ": at " << x << "," << y << " saw " << int(seen.r) << ","
                    << int(seen.g) << "," << int(seen.b);
  }

  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  platform::Process demo_;
  std::unique_ptr<platform::Desktop> desktop_;
  platform::WindowHandle window_ = 0;
};

TEST_F(MdiDemo, AClickRaisesAChildAndItIsDrawnOnTop) {
  Send("open A FF0000");
  Send("open B 00C000");
  Send("open C 0000FF");
  auto state = State();
  ASSERT_EQ(state.size(), 3u);
  EXPECT_EQ(state[0].title, "C");
  const ChildState a = state[2];
  // A point inside all three: the last opened is on top.
  const int px = a.x + 200, py = a.y + 150;
  ExpectPixel(px, py, kBlue, "three-open");
  // A's title bar still shows above B's: clicking it brings A up, and A is
  // then painted over the others where they overlap.
  ASSERT_TRUE(display_->Click(a.x + 40, a.y + 10));
  ExpectPixel(px, py, kRed, "a-raised");
  state = State();
  ASSERT_EQ(state.size(), 3u);
  EXPECT_EQ(state[0].title, "A");
  EXPECT_EQ(state[1].title, "C");
}

TEST_F(MdiDemo, MinimiseAndRestoreKeepTheNormalRectangle) {
  Send("open A FF0000");
  Send("open B 0000FF");
  const ChildState before = State(2)[1];  // A, under B
  Send("top A");
  ExpectPixel(before.x + 150, before.y + 150, kRed, "a-top");
  Send("min A");
  auto state = State();
  ASSERT_EQ(state.size(), 2u);
  const auto& minimised = state[0].title == "A" ? state[0] : state[1];
  EXPECT_EQ(minimised.state, "min");
  EXPECT_LT(minimised.h, before.h);
  ExpectPixel(before.x + 150, before.y + 150, kBlue, "a-minimised");
  Send("top A");  // restores a minimised child
  state = State();
  EXPECT_EQ(state[0].title, "A");
  EXPECT_EQ(state[0].state, "normal");
  EXPECT_EQ(state[0].x, before.x);
  EXPECT_EQ(state[0].w, before.w);
  ExpectPixel(before.x + 150, before.y + 150, kRed, "a-restored");
}

TEST_F(MdiDemo, CascadeStacksAndTileSharesTheArea) {
  Send("open A FF0000");
  Send("open B 00C000");
  Send("open C 0000FF");
  Send("cascade");
  auto state = State();
  ASSERT_EQ(state.size(), 3u);
  // Topmost furthest down the stack, all the same size, a constant step.
  const int step = state[1].x - state[2].x;
  EXPECT_GT(step, 0);
  EXPECT_EQ(state[0].x - state[1].x, step);
  EXPECT_EQ(state[0].y - state[1].y, step);
  EXPECT_EQ(state[0].w, state[2].w);
  ExpectPixel(state[0].x + state[0].w / 2, state[0].y + state[0].h / 2, kBlue, "cascaded");

  Send("tile");
  state = State();
  ASSERT_EQ(state.size(), 3u);
  const Rgb colours[] = {kBlue, kGreen, kRed};  // topmost first: C, B, A
  for (size_t i = 0; i < state.size(); ++i) {
    for (size_t j = i + 1; j < state.size(); ++j) {
      const bool overlap = state[i].x < state[j].x + state[j].w && state[j].x < state[i].x + state[i].w &&
                           state[i].y < state[j].y + state[j].h && state[j].y < state[i].y + state[i].h;
      EXPECT_FALSE(overlap) << state[i].title << " " << state[j].title;
    }
    // Every tiled window shows its own colour in its middle.
    ExpectPixel(state[i].x + state[i].w / 2, state[i].y + state[i].h / 2 + 10, colours[i],
                "tiled-" + state[i].title);
  }
}

TEST_F(MdiDemo, PlacementsSurviveASaveAndALoad) {
  Send("open A FF0000");
  Send("open B 00C000");
  Send("open C 0000FF");
  Send("tile");
  Send("top B");
  Send("min A");
  const auto before = State();
  const std::string file = temp_.File("layout.txt");
  Send("save " + file);
  Send("cascade");
  Send("close C");
  EXPECT_EQ(State().size(), 2u);
  Send("load " + file);
  const auto after = State();
  EXPECT_EQ(after, before);
  ExpectPixel(after[0].x + after[0].w / 2, after[0].y + after[0].h / 2 + 10,
              after[0].title == "B" ? kGreen : kBlue, "reloaded");
}

TEST_F(MdiDemo, AWheelNotchScrollsTheCellCanvasThreeLines) {
  Send("open A FF0000");
  Send("cells T");
  const auto state = State();
  ASSERT_EQ(state[0].title, "T");
  const ChildState t = state[0];
  // The canvas draws its cells: the first cells of the top row, ROW 0, on
  // blue (even rows blue, odd rows green).
  const int cx = t.x + 12, cy = t.y + kBelowTitle + 10;
  ExpectPixel(cx, cy, kBlue, "cells");
  // The canvas's top row as the demo writes it; what the file held is kept
  // for the message when it holds no number.
  std::string held;
  auto top = [&]() -> std::optional<int64_t> {
    const std::string path = temp_.File("top.txt");
    Send("cellstate " + path);
    held = temp_.Read("top.txt");
    return testing_support::NumberIn(held);
  };
  const auto heldText = [&] { return temp_.File("top.txt") + " held \"" + held + "\""; };
  EXPECT_EQ(top(), 0) << heldText();
  // One notch down over the canvas: three lines, and what is drawn follows:
  // ROW 3 at the top, on green.
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(t.x + 100), std::to_string(t.y + 100),
                                 "click", "5"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return top() == 3; }, kTimeoutMs)) << heldText();
  ExpectPixel(cx, cy, kGreen, "after-wheel");
  // Over the empty work area nothing happens; back up over the canvas.
  ASSERT_TRUE(display_->Xdotool({"mousemove", "850", "600", "click", "5"}));
  ASSERT_TRUE(display_->Xdotool({"mousemove", std::to_string(t.x + 100), std::to_string(t.y + 100),
                                 "click", "4"}));
  EXPECT_TRUE(testing_gui::WaitUntil([&] { return top() == 0; }, kTimeoutMs)) << heldText();
  ExpectPixel(cx, cy, kBlue, "after-wheel-up");
}

}  // namespace
