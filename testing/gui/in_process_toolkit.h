// The toolkit started inside the test's own process on a private Xvfb
// display, for tests that drive windows of their own: the display's
// environment is taken over, a plain application object is made and the
// toolkit is started; the destructor cleans it up. Header only, so that the
// harness itself needs no toolkit. Test code only.
#pragma once

#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "testing/gui/xvfb_display.h"

namespace testing_gui {

class InProcessToolkit {
 public:
  // `root` is the test's scratch folder; `name` the program name shown.
  InProcessToolkit(const std::string& root, const char* name) : display_(root) {
    if (!display_.Ok()) return;
    for (const std::string& entry : display_.Environment()) {
      const size_t eq = entry.find('=');
      if (eq != std::string::npos) setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    name_ = name;
    argv_[0] = name_.data();
    wxApp::SetInstance(new wxApp);
    int argc = 1;
    started_ = wxEntryStart(argc, argv_) && wxTheApp->CallOnInit();
  }
  ~InProcessToolkit() {
    if (started_) wxEntryCleanup();
  }
  InProcessToolkit(const InProcessToolkit&) = delete;
  InProcessToolkit& operator=(const InProcessToolkit&) = delete;

  bool Ok() const { return started_; }
  std::string Error() const { return display_.Ok() ? "the toolkit did not start" : display_.Error(); }
  XvfbDisplay& Display() { return display_; }

 private:
  XvfbDisplay display_;
  std::string name_;
  char* argv_[2] = {nullptr, nullptr};
  bool started_ = false;
};

}  // namespace testing_gui
