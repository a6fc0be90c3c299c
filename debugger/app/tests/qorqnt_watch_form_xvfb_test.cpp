// The new-watch-point form of QorQnt under a private Xvfb display, on a
// program with 20,000 data symbols: the form opens with all of them listed
// within the command that opens it, and the debugger goes on answering.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "debugger/app/tests/sample_setup.h"
#include "debugger/session/frame/main_frame.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "testing/gui/debugger_display.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

constexpr int kTimeoutMs = 30000;

TEST(WatchForm, OpensOnAProgramOfTwentyThousandDataSymbols) {
  testing_support::TempFolder temp;
  std::filesystem::copy_file(QENTRA_SYMBOLS_ELF, temp.File("symbols.elf"));
  // The chip's boot program, which the debugger loads at start, comes with
  // the setup (counter.elf).
  qorqnt_tests::SimulatorSetup(temp, "LOAD symbols.elf\nWINDOW NEW WATCH\n? 999\n").Write(temp);
  std::unique_ptr<testing_gui::XvfbDisplay> display;
  std::unique_ptr<platform::Desktop> desktop;
  ASSERT_TRUE(testing_gui::OpenDebuggerDisplay(temp.Path(), false, display, desktop));
  platform::Process qorqnt;
  // Ended however the test ends.
  struct Ender {
    platform::Process& p;
    ~Ender() {
      if (p.Started() && p.Running()) {
        p.Terminate(15);
        p.Wait(5000);
      }
    }
  } ender{qorqnt};
  platform::WindowHandle window = 0;
  ASSERT_TRUE(testing_gui::StartDebugger(*display, *desktop, qorqnt, {QENTRA_QORQNT_PROGRAM}, temp,
                                         temp.File("console.log"), kDebuggerWindowClass, window,
                                         kTimeoutMs));
  const auto logHas = [&](const std::string& text) {
    return testing_gui::WaitUntil([&] { return temp.Read("console.log").find(text) != std::string::npos; },
                                  kTimeoutMs);
  };
  ASSERT_TRUE(logHas("(0999)h")) << temp.Read("console.log");
  const auto send = [&](const std::string& line) {
    return desktop->SendCopyData(window, 0, 0, line + std::string(1, '\0'), kTimeoutMs);
  };
  // The form is made, its list filled, within the command.
  ASSERT_TRUE(send("WINDOW NEW _WPS").has_value());
  ASSERT_TRUE(send("? 998").has_value());
  EXPECT_TRUE(logHas("(0998)h")) << temp.Read("console.log");
  display->SavePng(testing_gui::ArtefactPath("wps-twenty-thousand.png"));
  send("QQ");
  EXPECT_TRUE(qorqnt.Wait(10000).has_value());
}

}  // namespace
