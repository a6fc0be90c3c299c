// Zem71, the debugger launcher: finds the adapters, lets the user confirm a
// description record and an adapter, configures it, records the choice in
// the shared INI file and runs the debugger until it ends.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "launcher/console_ui.h"
#include "launcher/zem71_app.h"
#include "platform/path.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  launcher::ConsoleUi ui(STDIN_FILENO, stdout);
  launcher::CZem71App app(ui);
  app.Run(platform::ProgramPath(), args);
  // The launcher's own result carries nothing.
  return 0;
}
