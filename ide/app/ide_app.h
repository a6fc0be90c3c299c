// The IDE's application object: reads the command line, makes the main
// frame, starts it (settings, chip database, headers, endpoint), opens the
// project file the command line names and restores the window placement.
#pragma once

#include <wx/app.h>

namespace ideapp {

class IdeFrame;
struct StartOptions;

class IdeApp : public wxApp {
 public:
  bool OnInit() override;

 protected:
  // Makes the frame; the tests' build makes one with a probe.
  virtual IdeFrame* MakeFrame(const StartOptions& options);
  // After the frame is shown.
  virtual void OnFrameReady(IdeFrame& /*frame*/) {}
};

}  // namespace ideapp
