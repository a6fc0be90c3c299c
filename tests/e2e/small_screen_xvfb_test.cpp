// The windowed programs of the tool folder started for the first time (no
// placement stored) on a small screen of a private Xvfb display, with and
// without a window manager: each main window, with its frame, lies wholly
// on the screen, so its menus, bars and edges can be reached.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "platform/process.h"
#include "testing/gui/xvfb_display.h"
#include "testing/linked_folder.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTimeoutMs = 30000;
constexpr int kScreenWidth = 640, kScreenHeight = 480;

std::string Text(const testing_gui::ScreenRect& r) {
  std::ostringstream s;
  s << r.width << "x" << r.height << " at " << r.x << "," << r.y;
  return s.str();
}

// The largest shown window of `pid` (its main window; a splash or a menu is
// smaller) once its rectangle held still for a second: a window manager may
// still move or size it after it first shows.
std::optional<testing_gui::ScreenRect> SettledMainWindow(const testing_gui::XvfbDisplay& display, int pid) {
  std::optional<testing_gui::ScreenRect> last;
  std::chrono::steady_clock::time_point since;
  const bool settled = testing_gui::WaitUntil(
      [&] {
        std::optional<testing_gui::ScreenRect> largest;
        for (const std::string& id : display.ShownWindowsOfProcess(pid)) {
          const auto r = display.FrameRect(id);
          if (r && (!largest || long(r->width) * r->height > long(largest->width) * largest->height)) largest = r;
        }
        // The main windows are all larger than this.
        if (!largest || largest->width < 200 || largest->height < 150) return false;
        const auto now = std::chrono::steady_clock::now();
        if (largest != last) since = now;
        last = largest;
        return now - since >= std::chrono::seconds(1);
      },
      kTimeoutMs);
  return settled ? last : std::nullopt;
}

class SmallScreen : public ::testing::TestWithParam<bool> {};

// The programs whose main window opens at a fixed first size.
const char* const kPrograms[] = {"Scrivo", "IdeQnts", "Glf2", "Segmo", "QorQnt"};

TEST_P(SmallScreen, EveryProgramOpensWhollyOnTheScreen) {
  const bool manager = GetParam();
  for (const std::string program : kPrograms) {
    SCOPED_TRACE(program);
    // A display of its own for each program: nothing stored, nothing left.
    testing_support::TempFolder temp;
    testing_gui::XvfbDisplay display(temp.Path(), kScreenWidth, kScreenHeight);
    ASSERT_TRUE(display.Ok()) << display.Error();
    if (manager) {
      ASSERT_TRUE(display.StartWindowManager()) << display.Error();
    }
    fs::create_directories(temp.File("work"));
    // A tool folder of its own: the IDE writes its chip headers beside itself.
    testing_support::LinkFolder(QENTRA_SUITE_FOLDER, temp.File("tool"));
    platform::Process process;
    ASSERT_TRUE(display.Start(process, {temp.File("tool") + "/" + program}, temp.File("work"),
                              temp.File("program.log")));
    const std::optional<testing_gui::ScreenRect> frame = SettledMainWindow(display, process.Pid());
    display.SavePng(testing_gui::ArtefactPath(program + (manager ? "-managed" : "-bare") + ".png"));
    EXPECT_TRUE(frame.has_value()) << "no main window: " << temp.Read("program.log");
    if (frame) {
      EXPECT_GE(frame->x, 0) << Text(*frame);
      EXPECT_GE(frame->y, 0) << Text(*frame);
      EXPECT_LE(frame->x + frame->width, kScreenWidth) << Text(*frame);
      EXPECT_LE(frame->y + frame->height, kScreenHeight) << Text(*frame);
    }
    process.Terminate(9);
    process.Wait(kTimeoutMs);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, SmallScreen, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Managed") : std::string("Bare");
                         });

}  // namespace
