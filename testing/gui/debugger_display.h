// The windowed debugger on a private display for one test: Xvfb (under a
// window manager or not) with the desktop the program's windows register
// with, and the program started from a folder a DebuggerSetup wrote and
// waited for until its frame window is there. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/process.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace testing_gui {

// Starts Xvfb in `root` (a screen of `width` x `height`), and openbox on it
// when `managed`; the desktop of its runtime folder in `desktop`.
::testing::AssertionResult OpenDebuggerDisplay(const std::string& root, bool managed,
                                               std::unique_ptr<XvfbDisplay>& display,
                                               std::unique_ptr<platform::Desktop>& desktop,
                                               int width = XvfbDisplay::kWidth,
                                               int height = XvfbDisplay::kHeight);

// Starts `argv` on `display` in `folder`, with the INI written there named
// to it and its output to `log`, and waits up to `timeoutMs` for its frame
// window (of `windowClass`), whose handle goes to `window`. The log tells
// why when it fails.
::testing::AssertionResult StartDebugger(XvfbDisplay& display, platform::Desktop& desktop,
                                         platform::Process& process,
                                         const std::vector<std::string>& argv,
                                         const testing_support::TempFolder& folder,
                                         const std::string& log, const std::string& windowClass,
                                         platform::WindowHandle& window, int timeoutMs);

}  // namespace testing_gui
