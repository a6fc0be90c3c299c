#include "editor/app/scrivo_app.h"

#include <cstdio>
#include <string>
#include <vector>

#include "editor/app/scrivo_frame.h"
#include "gui/common_dialogs.h"
#include "gui/toolkit_asserts.h"
#include "gui/toolkit_start.h"
#include "platform/codepage.h"

namespace scrivo {

bool ScrivoApp::OnInit() {
  gui::ReportToolkitAssertsOnStderr();
  StartOptions options;
  const std::vector<std::string> args = gui::ArgumentBytes(argc, argv);
  options.command = editor::ParseCommandLine(args);
  options.code_page = platform::AnsiCodePage();
  // Without its own runtime folder the editor could not be steered safely.
  const std::string runtime = gui::SessionFolderOrExplain("Scrivo");
  if (runtime.empty()) return false;

  // A file the IDE names may not exist yet: it starts empty. A failure is
  // left to the open, which reports it.
  if (!options.command.file.empty()) editor::CreateEmptyFileIfMissing(options.command.file, nullptr);

  auto* frame = new ScrivoFrame(options);
  if (options.command.file.empty()) {
    frame->NewDocument();
  } else if (!frame->OpenFile(options.command.file)) {
    frame->Destroy();
    return false;
  }
  std::string error;
  if (!frame->Connect(runtime, &error)) std::fprintf(stderr, "Scrivo: no window endpoint: %s\n", error.c_str());
  frame->Show();
  // The line is taken once the window has its size, so that it is centred.
  frame->Layout();
  frame->InitialUpdate(options.command.line);
  OnFrameReady(*frame);
  return true;
}

}  // namespace scrivo
