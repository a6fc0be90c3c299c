// Scrivo's application object: reads the tab list and the command line,
// creates a missing file named on it, opens the file (or a new document)
// in the frame and registers the frame's window endpoint.
#pragma once

#include <wx/app.h>

namespace scrivo {

class ScrivoFrame;

class ScrivoApp : public wxApp {
 public:
  bool OnInit() override;

 protected:
  // After the frame is shown and its first update ran.
  virtual void OnFrameReady(ScrivoFrame& /*frame*/) {}
};

}  // namespace scrivo
