// QorQnt on a private Xvfb display without a window manager, on the
// simulator with the sample program stopped in its counting loop (F2 a
// single step), for the benchmarks that watch what reaches the screen.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/process.h"
#include "testing/debugger_setup.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace screen_bench {

inline constexpr int kTimeoutMs = 30000;

struct Session {
  testing_support::TempFolder temp;
  std::unique_ptr<testing_gui::XvfbDisplay> display;
  platform::Process qorqnt;

  // Starts QorQnt stopped at the sample's counting loop, F2 a single step;
  // true once its start-up batch has run.
  bool Start() {
    testing_support::DebuggerSetup::OnSimulator(
        temp, QENTRA_COUNTER_ELF, QENTRA_SAMPLE_ZLD,
        "LOAD counter.elf\nSBP 8004\nG\nWAIT\nSBP CLEAR ALL\nKD F2 STEP T\n? 999\n")
        .Write(temp);
    display = std::make_unique<testing_gui::XvfbDisplay>(temp.Path());
    if (!display->Ok()) return false;
    // Another build of the program may be named for a comparison.
    const char* program = std::getenv("QORQNT_PROGRAM");
    std::vector<std::string> env = {testing_support::DebuggerIniVariable(temp)};
#ifdef QENTRA_PAINT_LOG_MODULE
    // What the toolkit asks the windows to paint, logged from inside.
    env.push_back(std::string("LD_PRELOAD=") + QENTRA_PAINT_LOG_MODULE);
    env.push_back("QENTRA_PAINT_LOG=" + temp.File("paint.log"));
#endif
    if (!display->Start(qorqnt, {program != nullptr ? program : QENTRA_QORQNT_PROGRAM}, temp.Path(),
                        temp.File("console.log"), env)) {
      return false;
    }
    return testing_gui::WaitUntil(
        [&] { return Log().find("(0999)h") != std::string::npos; },
        kTimeoutMs);
  }
  std::string Log() const {
    return std::filesystem::exists(temp.File("console.log")) ? temp.Read("console.log") : "";
  }
  // Runs `lines` as a batch file sent from another program; true once
  // `marker` is in the console log.
  bool Run(const std::string& lines, const std::string& marker) {
    platform::Desktop desktop(display->EndpointFolder());
    const platform::WindowHandle window = desktop.FindWindow("KiwanVavZemDebuggerClass");
    if (window == 0) return false;
    const std::string batch = temp.Write("windows.cmd", lines);
    if (!desktop.SendCopyData(window, 0, 0, "EX \"" + batch + "\"" + std::string(1, '\0'), kTimeoutMs))
      return false;
    return testing_gui::WaitUntil(
        [&] { return Log().find(marker) != std::string::npos; },
        kTimeoutMs);
  }
  // The rectangles the toolkit was asked to paint since the last call (none
  // when the paint log is not built in): x, y, width, height on the screen.
  struct PaintRect {
    long long ns = 0;  // CLOCK_MONOTONIC, as steady_clock here
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::vector<PaintRect> TakePainted() {
    std::vector<PaintRect> out;
    std::ifstream in(temp.File("paint.log"));
    if (!in) return out;
    in.seekg(paintRead_);
    std::string line;
    while (std::getline(in, line)) {
      if (in.eof()) break;  // a line still being written
      PaintRect r;
      if (std::sscanf(line.c_str(), "%lld %d %d %d %d", &r.ns, &r.x, &r.y, &r.width, &r.height) == 5) out.push_back(r);
      paintRead_ = in.tellg();
    }
    return out;
  }
  std::streamoff paintRead_ = 0;
  ~Session() {
    if (qorqnt.Started()) {
      qorqnt.Terminate(15);
      qorqnt.Wait(5000);
    }
  }
};

// The six windows the on-screen figures are taken with, tiled.
inline bool OpenSixWindows(Session& s) {
  return s.Run("WINDOW NEW CODE\nWINDOW NEW REGISTER\nWINDOW NEW RAM\nWINDOW NEW TRACE\n"
               "WINDOW NEW WATCH\n? 998\nWINDOW NEW USER\nWINDOW TILE\n",
               "(0998)h");
}

}  // namespace screen_bench
