#include "ide/app/ide_app.h"

#include <vector>

#include "gui/program_identity.h"
#include "gui/screen_placement.h"
#include "gui/toolkit_asserts.h"
#include "gui/toolkit_start.h"
#include "ide/app/ide_frame.h"
#include "ide/core/ide_paths.h"
#include "platform/file_types.h"
#include "platform/path.h"

namespace ideapp {

namespace {

// The project file type, registered at every start, with the IDE the
// program that opens project files.
platform::DocumentType ProjectFileType() {
  return {.id = "qentra-ideqnts",
          .program = platform::ProgramPath(),
          .name = "IdeQnts",
          .comment = "IDE for Qentra",
          .mime_type = "application/x-qentra-zpx",
          .type_name = "Qentra Project File",
          .patterns = {"*.zpx"},
          .icon_svg = {},
          .default_application = true};
}

}  // namespace

IdeFrame* IdeApp::MakeFrame(const StartOptions& options) { return new IdeFrame(options); }

bool IdeApp::OnInit() {
  gui::ReportToolkitAssertsOnStderr();
  StartOptions options;
  options.program_path = ide::GetModulePath();
  const std::vector<std::string> args = gui::ArgumentBytes(argc, argv);
  options.command = ide::ParseIdeCommandLine(args);

  IdeFrame* frame = MakeFrame(options);
  if (!frame->Start()) {
    frame->Destroy();
    return false;
  }
  gui::RegisterProgramDocuments(ProjectFileType());
  // A plain argument names a project file; the toolkit's own switches are
  // not ours to read.
  for (const std::string& a : options.command.rest) {
    if (a.empty() || a[0] == '-' || a[0] == '/') continue;
    if (!ide::IsExistingFile(a) && !ide::IsExistingFile(ide::NormalisePath(a))) {
      frame->Destroy();
      return false;
    }
  }
  if (!frame->RestorePlacement()) {
    // The first size no larger than the work area, centred in it.
    const wxSize first = frame->GetSize();
    const gui::Rect r = gui::FirstFrameRect({0, 0, first.x, first.y}, {320, 240});
    frame->SetSize(r.w, r.h);
    frame->Centre();
  }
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
