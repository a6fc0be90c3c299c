// Zem71, the debugger launcher: finds the adapters, lets the user confirm a
// description record and an adapter, configures it, records the choice in
// the shared INI file and runs the debugger until it ends. With a display
// it shows its dialogs as windows, else on the console.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "launcher/console_ui.h"
#include "launcher/zem71_app.h"
#include "platform/env.h"
#include "platform/path.h"

#ifdef QENTRA_LAUNCHER_WX
#include <wx/app.h>
#include <wx/init.h>

#include "gui/toolkit_asserts.h"
#include "launcher/wx/wx_loader_ui.h"
#endif

namespace {

bool HasDisplay() {
  return !platform::GetEnvOr("DISPLAY").empty() || !platform::GetEnvOr("WAYLAND_DISPLAY").empty();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef QENTRA_LAUNCHER_WX
  if (HasDisplay()) {
    int wx_argc = 1;
    char* wx_argv[] = {argv[0], nullptr};
    // A GUI application object, so that the toolkit opens the display.
    wxApp::SetInstance(new wxApp());
    gui::ReportToolkitAssertsOnStderr();
    if (wxEntryStart(wx_argc, wx_argv)) {
      wxTheApp->CallOnInit();
      {
        launcher::WxLoaderUi ui;
        launcher::CZem71App app(ui);
        app.modifierState = launcher::WxModifiersHeld;
        app.Run(platform::ProgramPath(), args);
        ui.FinishHelp();
      }
      wxEntryCleanup();
      return 0;  // the launcher's own result carries nothing
    }
  }
#endif
  launcher::ConsoleUi ui(STDIN_FILENO, stdout);
  launcher::CZem71App app(ui);
  app.Run(platform::ProgramPath(), args);
  return 0;
}
