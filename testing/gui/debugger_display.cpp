/*
 * Brings up a test's screen and then the debugger on it, in two steps. OpenDebuggerDisplay makes
 * the display and the desktop, which the caller owns and hands to StartDebugger; that launches the
 * program and polls the desktop until the frame window has a handle.
 */
#include "testing/gui/debugger_display.h"

#include "platform/file.h"
#include "testing/debugger_setup.h"

namespace testing_gui {

::testing::AssertionResult OpenDebuggerDisplay(const std::string& root, bool managed,
                                               std::unique_ptr<XvfbDisplay>& display,
                                               std::unique_ptr<platform::Desktop>& desktop, int width,
                                               int height) {
  display = std::make_unique<XvfbDisplay>(root, width, height);
  if (!display->Ok()) return ::testing::AssertionFailure() << display->Error();
  // Built from the running display's endpoint folder, so the display has to be up first.
  desktop = std::make_unique<platform::Desktop>(display->EndpointFolder());
  if (managed && !display->StartWindowManager())
    return ::testing::AssertionFailure() << display->Error();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult StartDebugger(XvfbDisplay& display, platform::Desktop& desktop,
                                         platform::Process& process,
                                         const std::vector<std::string>& argv,
                                         const testing_support::TempFolder& folder,
                                         const std::string& log, const std::string& windowClass,
                                         platform::WindowHandle& window, int timeoutMs) {
  // Cleared first, so a failed start leaves 0 and not an earlier handle.
  window = 0;
  if (!display.Start(process, argv, folder.Path(), log,
                     {testing_support::DebuggerIniVariable(folder)}))
    return ::testing::AssertionFailure() << "cannot start " << argv.front();
  if (WaitUntil([&] { return (window = desktop.FindWindow(windowClass)) != 0; }, timeoutMs))
    return ::testing::AssertionSuccess();
  // Reached on a timeout; the process is not stopped here and stays with the caller's `process`.
  std::string text;
  platform::ReadWholeFile(log, text);
  return ::testing::AssertionFailure() << text;
}

}  // namespace testing_gui
