#include "ide/app/ide_app.h"

#include <vector>

#include "gui/toolkit_asserts.h"
#include "ide/app/ide_frame.h"
#include "ide/core/ide_paths.h"

namespace ideapp {

IdeFrame* IdeApp::MakeFrame(const StartOptions& options) { return new IdeFrame(options); }

bool IdeApp::OnInit() {
  gui::ReportToolkitAssertsOnStderr();
  StartOptions options;
  options.program_path = ide::GetModulePath();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(argv[i].utf8_string());
  options.command = ide::ParseIdeCommandLine(args);

  IdeFrame* frame = MakeFrame(options);
  if (!frame->Start()) {
    frame->Destroy();
    return false;
  }
  // A plain argument names a project file; the toolkit's own switches are
  // not ours to read.
  for (const std::string& a : options.command.rest) {
    if (a.empty() || a[0] == '-' || a[0] == '/') continue;
    if (!ide::IsExistingFile(a) && !ide::IsExistingFile(ide::NormalisePath(a))) {
      frame->Destroy();
      return false;
    }
  }
  if (!frame->RestorePlacement()) frame->Centre();
  frame->Show();
  for (const std::string& a : options.command.rest) {
    if (a.empty() || a[0] == '-') continue;
    frame->OpenProjectFile(a);
    break;
  }
  OnFrameReady(*frame);
  return true;
}

}  // namespace ideapp
