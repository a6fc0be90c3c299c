// The toolkit started in the test's own process on a private Xvfb display,
// for tests and benchmarks that draw through it without a program of their
// own. Test code only; header-only, so the harness itself needs no toolkit.
#pragma once

#include <wx/app.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace testing_gui {

class WxInProcess {
 public:
  // Starts Xvfb, points this process at it and starts the toolkit.
  WxInProcess() : display_(std::make_unique<XvfbDisplay>(temp_.Path())) {
    if (!display_->Ok()) {
      error_ = "no display: " + display_->Error();
      return;
    }
    for (const std::string& entry : display_->Environment()) {
      const size_t eq = entry.find('=');
      if (eq != std::string::npos) ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    wxApp::SetInstance(new wxApp);
    static int argc = 1;
    static char name[] = "qentra-test";
    static char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
      error_ = "the toolkit did not start";
      return;
    }
    started_ = true;
  }
  ~WxInProcess() {
    if (started_) wxEntryCleanup();
  }
  WxInProcess(const WxInProcess&) = delete;
  WxInProcess& operator=(const WxInProcess&) = delete;

  bool Ok() const { return started_; }
  const std::string& Error() const { return error_; }
  const XvfbDisplay& Display() const { return *display_; }

 private:
  testing_support::TempFolder temp_;
  std::unique_ptr<XvfbDisplay> display_;
  bool started_ = false;
  std::string error_;
};

}  // namespace testing_gui
