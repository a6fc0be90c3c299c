// A Glf2 session on a private Xvfb display: the program, its log, the
// screenshots, the IDE's /Q create call and the clipboard read back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/process.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace glf2_test {

using testing_gui::Image;
using testing_gui::Rgb;

constexpr int kTimeoutMs = 30000;
const Rgb kOutline{166, 201, 240};
const Rgb kWhite{255, 255, 255};
const Rgb kBlack{0, 0, 0};

// The delivered chip at the default magnification: 4-pixel dots, cells of
// 26 x 55 pixels, dot (0, 0) 3 pixels right of and 5 below the cell corner.
constexpr int kDot = 4, kCellHeight = 55, kDotLeft = 3, kDotTop = 5;

class Glf2Session : public ::testing::Test {
 public:
  // Where the program keeps its profile on the test display.
  std::string StoreFile() { return temp_.Path() + "/config/qentra/Glf2/settings.ini"; }

 protected:
  void SetUp() override {
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path());
    ASSERT_TRUE(display_->Ok()) << display_->Error();
  }
  void TearDown() override {
    if (glf2_.Started() && glf2_.Running()) {
      glf2_.Terminate(15);
      glf2_.Wait(5000);
    }
  }
  std::string Log() { return temp_.Read("glf2.log"); }
  void Shot(const std::string& name) { display_->SavePng(testing_gui::ArtefactPath(name + ".png")); }
  bool WindowVisible() { return display_->Xdotool({"search", "--onlyvisible", "--name", "GLF2"}); }

  // Runs the IDE's create call and waits for the program to end.
  void CreateWithQuit(const std::string& path, bool* window_seen) {
    platform::Process glf2_;
    ASSERT_TRUE(display_->Start(glf2_, {QENTRA_GLF2_PROGRAM, "-IDE", "-TDTQ71F000", "-Q", path},
                                temp_.Path(), temp_.File("glf2.log")));
    bool seen = false;
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] {
          seen |= WindowVisible();
          return !glf2_.Running();
        },
        kTimeoutMs));
    ASSERT_TRUE(glf2_.Wait(kTimeoutMs).has_value());
    EXPECT_EQ(glf2_.ExitCode().value_or(-1), 0) << Log();
    if (window_seen) *window_seen = seen;
  }
  std::string ReadClipboard() {
    platform::Process xclip;
    std::string out = temp_.File("clip.txt");
    if (!display_->Start(xclip, {"xclip", "-o", "-selection", "clipboard"}, temp_.Path(), out)) return {};
    xclip.Wait(kTimeoutMs);
    return temp_.Read("clip.txt");
  }

  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  platform::Process glf2_;
};

// The top-left corner of the first cell: the first outline pixel.
inline bool FindFirstCell(const Image& image, int& x, int& y) {
  for (y = 0; y < image.height; ++y) {
    for (x = 0; x < image.width; ++x) {
      if (image.Near(x, y, kOutline, 2)) return true;
    }
  }
  return false;
}

}  // namespace glf2_test
